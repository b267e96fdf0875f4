// Helpers for the tests of documents, files and start-up: a temporary
// folder, file helpers, a shell whose posted work waits for the test's
// main thread, a recording stand-in for the document windows, and a
// fixture that puts every global back between tests.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "documents/Autosave.h"
#include "documents/DocumentTable.h"
#include "documents/DocumentWindows.h"
#include "documents/Loader.h"
#include "platform/FileIo.h"
#include "platform/MainThreadQueue.h"
#include "platform/Paths.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TempFiles.h"
#include "platform/ProgramReset.h"

namespace tev::test {

// RecordingShell whose post() queues the work for the test's thread, as a
// window system's message queue does.
class QueuedShell : public RecordingShell {
public:
    void post(std::function<void()> fn) override { queue_.post(std::move(fn)); }
    void send(std::function<void()> fn) override { queue_.send(std::move(fn)); }
    bool onMainThread() const override { return queue_.onMainThread(); }

    // Runs posted work until `done` holds.
    void runUntil(const std::function<bool()>& done) { queue_.runUntil(done); }
    void runPending() { queue_.runPending(); }

private:
    MainThreadQueue queue_;
};

// Records every call of the window seam as a line of text.
class RecordingWindows : public DocumentWindows {
public:
    std::vector<std::string> calls;
    std::deque<std::string> fileNames;  // answers of askFileName, front first; empty: cancelled

    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
    bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    BufferHost* createWindow(int slot, int parent) override
    {
        calls.push_back("createWindow " + std::to_string(slot) + " " + std::to_string(parent));
        return nullptr;
    }
    void destroyWindow(int slot) override { calls.push_back("destroyWindow " + std::to_string(slot)); }
    void setTitle(int slot, const std::string& t) override { calls.push_back("setTitle " + std::to_string(slot) + " " + t); }
    void chooseFile(int slot, const std::string& p) override { calls.push_back("chooseFile " + std::to_string(slot) + " " + p); }
    void loaded(int slot, std::int64_t line, int column) override
    {
        calls.push_back("loaded " + std::to_string(slot) + " " + std::to_string(line) + " " + std::to_string(column));
    }
    void showDuplicate(int slot, std::int64_t line, int column) override
    {
        calls.push_back("showDuplicate " + std::to_string(slot) + " " + std::to_string(line) + " " + std::to_string(column));
    }
    void showStatusMessage(int slot, const std::string& t) override { calls.push_back("status " + std::to_string(slot) + " " + t); }
    void clearStatusMessage(int slot) override { calls.push_back("clearStatus " + std::to_string(slot)); }
    void windowListChanged() override { calls.push_back("windowListChanged"); }
    void recentFilesChanged() override { calls.push_back("recentFilesChanged"); }
    void rememberWindowPos(int slot) override { calls.push_back("rememberWindowPos " + std::to_string(slot)); }
    std::string askFileName(int slot, const std::string& title, const std::string& initial) override
    {
        calls.push_back("askFileName " + std::to_string(slot) + " " + title + " " + initial);
        if (fileNames.empty()) return {};
        std::string n = fileNames.front();
        fileNames.pop_front();
        return n;
    }
    void bindSyntax(int slot, const std::string& name) override { calls.push_back("bindSyntax " + std::to_string(slot) + " " + name); }
    void refreshErrorList(int slot) override { calls.push_back("refreshErrorList " + std::to_string(slot)); }
};

// Every test starts from the defaults with an empty document table, its
// own TEV_HOME and autosave folder, the queued shell and the recording
// windows installed; everything is put back afterwards.
class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Command strings change the current directory; it comes back afterwards.
        cwd_ = std::filesystem::current_path();
        ResetProgramState();
        ::setenv("TEV_HOME", (home / "home").c_str(), 1);
        gProgram.ProgramDir = home / "home/";
        gSettings.AutosavePath.assign(home / "autosave");
        previousShell_ = SetShell(&shell_);
        previousWindows_ = SetDocumentWindows(&windows_);
    }
    void TearDown() override
    {
        StopAllLoaders();
        shell_.runPending();
        ResetProgramState();
        SetDocumentWindows(previousWindows_);
        SetShell(previousShell_);
        ::unsetenv("TEV_HOME");
        std::filesystem::current_path(cwd_);
    }

    // Waits until the slot's load has been reported.
    void waitForLoad(int slot)
    {
        shell_.runUntil([slot] {
            const DocumentRecord* r = DocumentAt(slot);
            return !r || !r->load;
        });
    }

    TempDir home;
    QueuedShell shell_;
    RecordingWindows windows_;

private:
    std::filesystem::path cwd_;
    Shell* previousShell_ = nullptr;
    DocumentWindows* previousWindows_ = nullptr;
};

}  // namespace tev::test
