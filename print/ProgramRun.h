// Runs a helper program (lp, lpstat) without a shell: the arguments go as
// a list, the program is found on PATH.
#pragma once

#include <string>
#include <vector>

namespace tev {

struct ProgramOutcome {
    bool started = false;
    int exitCode = -1;      // -1: killed or not waited for
    std::string output;     // standard output and standard error
    std::string error;      // why it could not be started
};

// `input` (a file descriptor, or -1 for /dev/null) becomes the program's
// standard input. A program still running after `timeoutMs` (0: no limit)
// is killed.
ProgramOutcome RunProgram(const std::vector<std::string>& argv, int input, int timeoutMs);

}  // namespace tev
