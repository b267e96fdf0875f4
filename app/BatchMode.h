// The batch mode: editor commands run on files without any window.
//
//   tev --exec 'BODY' [--exec 'BODY'...] [--exec-file PATH] FILE...
//
// A body uses the macro grammar of key binding files: command names, each
// with its arguments in parentheses where it takes any, and quoted texts
// that are typed. Each file is loaded as the editor loads it, the bodies
// run on it in order through the dispatcher, and nothing is written unless
// a command saves. The first failure (a body that does not parse, a file
// that cannot be read, a command that is refused or not available, a save
// that fails) ends the run with a one-line message and a non-zero exit.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tev {

struct BatchRequest {
    std::vector<std::string> bodies;  // in the order given
    std::vector<std::string> files;
};

// Exit codes of a batch run.
constexpr int kBatchOk = 0;
constexpr int kBatchFailed = 1;
constexpr int kBatchUsage = 2;

// True when the arguments ask for a batch run (--exec or --exec-file).
bool IsBatchRun(const std::vector<std::string>& args);
// The request, or nothing with `error` set.
std::optional<BatchRequest> ParseBatchArguments(const std::vector<std::string>& args, std::string& error);
int RunBatchMode(const BatchRequest& request, std::ostream& out, std::ostream& err);

std::string BatchHelpText();

}  // namespace tev
