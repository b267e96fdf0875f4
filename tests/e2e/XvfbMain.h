// The main function of the test programs that picture frames on a private
// X server of a given screen size; listing the tests needs no server.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/e2e/Xvfb.h"

namespace tev::test {

// Runs the tests; `haveDisplay` tells them whether the server came up
// (else they run offscreen and skip what needs a display).
inline int RunTestsOnXvfb(int argc, char** argv, const char* screen, bool& haveDisplay)
{
    // The X server comes first: the toolkit connects to it at start.
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::string(argv[i]) == "--gtest_list_tests";
    std::optional<Xvfb> x;
    if (!listing) x.emplace(screen);
    if (x && !x->display().empty()) {
        ::setenv("DISPLAY", x->display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        haveDisplay = true;
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace tev::test
