// The program's command line, turned into a command string.
//
// A command string is a NUL-free byte string of items separated by one
// byte 0x01; an item starting with "-" is an option, any other item a file
// name. The command line's string starts with "-D" and the current
// directory. Options (letters compared without regard to case):
//   -3        the older settings notebook layout
//   -C<col>   column to go to in the first document loaded
//   -D<dir>   current directory for the file names
//   -H        show documents in the hexadecimal view
//   -L<line>  line to go to in the first document loaded
//   -R        read-only mode
//   -I<file>  settings profile name (start-up only, not in the string)
//   -M<file>  macro store name (start-up only, not in the string)
// Besides these, the usual Linux manners: --help, --version, "--" ends the
// options, a value may also be the next argument, "+LINE" (also
// "+LINE:COL" and "+LINE,COL") and "file:LINE[:COL]" for a name that is
// not itself an existing file become -L and -C. A bad option is an error
// with a message, never ignored; so is a -D folder that is not there.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tev {

constexpr char kItemSeparator = '\x01';
constexpr int kMaxCommandLineFiles = 10;
// -I and -M name files inside fixed 260-byte fields.
constexpr std::size_t kMaxProfileNameLength = 259;

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string commandString;
    std::string profileName;    // from -I; "" when not given
    std::string macroFileName;  // from -M; "" when not given
    int fileCount = 0;
    std::string error;          // for Action::Error
};

// Whether a file of that name exists (relative names against `cwd`).
using FileExists = std::function<bool(const std::string&)>;

// `args` without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& cwd, const FileExists& exists = {});

std::string HelpText();
std::string VersionText();

}  // namespace tev
