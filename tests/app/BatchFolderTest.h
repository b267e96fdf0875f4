// A fixture for batch runs in this process: a fresh program state and a
// folder of its own for the files, with TEV_HOME pointed into it, both
// put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ProgramReset.h"

namespace tev::test {

class BatchFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        const std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        dir = std::filesystem::temp_directory_path() / ("tev-" + suite + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "home");
        if (const char* home = std::getenv("TEV_HOME")) savedHome = home;
        ::setenv("TEV_HOME", (dir / "home").c_str(), 1);
    }
    void TearDown() override
    {
        if (savedHome.empty()) ::unsetenv("TEV_HOME");
        else ::setenv("TEV_HOME", savedHome.c_str(), 1);
        std::filesystem::remove_all(dir);
        ResetProgramState();
    }
    static std::string read(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir;
    std::string savedHome;
};

}  // namespace tev::test
