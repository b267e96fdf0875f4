// `tev --error-server [LOG]`: serves the compiler messages of a build log
// (standard input without LOG) to the editors of this user until it is
// interrupted.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tev {

bool IsErrorServerRun(const std::vector<std::string>& args);
int RunErrorServer(const std::vector<std::string>& args, std::ostream& err);

}  // namespace tev
