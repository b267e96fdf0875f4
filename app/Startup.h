// Start-up, the run and shutdown of the program.
//
// Start-up reads the command line, the settings profiles and the rest of
// what a run needs before any document opens (PrepareRun). The run then
// opens the documents the command line names: with windows (the desktop
// program, app/gui) or without (RunProgram: the documents are loaded,
// reported and closed again, for tests and runs without a display).
// Shutdown writes the settings back and destroys every document.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tev {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitAbandoned = 1;  // more than ten files, or no window system
constexpr int kExitUsage = 2;      // a bad option

// What start-up hands to the run.
struct PreparedRun {
    bool finished = false;      // nothing to run: exit with exitCode
    int exitCode = kExitOk;
    bool tooManyFiles = false;  // the run must say so and exit with kExitAbandoned
    std::string commandString;  // the documents to open
    std::string globalProfile;  // where the settings are written back
    std::string localProfile;
    // Messages about the settings for the user, shown once the run has a
    // shell (ShowStartupNotices).
    std::vector<std::string> notices;
};

// `args` without the program name. Help, version and usage errors are
// answered here (finished set). Otherwise the program state and the
// settings are set up; the command line's files are not opened yet.
PreparedRun PrepareRun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Shows the run's notices through the installed shell.
void ShowStartupNotices(const PreparedRun& run);

// Shutdown after the last window: settings written, every document
// destroyed. Returns "" or the message of settings that could not be
// written (the caller shows it where the user can see it).
std::string ShutDown(const PreparedRun& run);

// A whole run without a window system: opens the documents, waits for
// their loads, reports what it holds to `out` and shuts down. Messages
// and errors go to `err`.
int RunProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tev
