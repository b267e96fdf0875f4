// Start-up, the run and shutdown of the program.
//
// Until the window system is wired in, the run opens the documents the
// command line names, waits for their loads, reports what it holds and
// shuts down as the program does after its last window has closed:
// settings written back, documents destroyed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tev {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitAbandoned = 1;  // more than ten files
constexpr int kExitUsage = 2;      // a bad option

// `args` without the program name; normal output to `out`, messages and
// errors to `err`.
int RunProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tev
