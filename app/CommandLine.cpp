/*
 * Turns the windowed program's arguments into one command string. The string starts with "-D" and
 * the working folder, and each option or file follows as an item after kItemSeparator, so an
 * argument that holds that character is refused. Options are checked as they are read: values,
 * numbers and directories. Line positions written as +LINE or name:LINE[:COL] become -L and -C
 * items placed before their file. --help and --version return at once, and HelpText and
 * VersionText supply the texts.
 */
#include "app/CommandLine.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "text/Types.h"
#include "app/BatchMode.h"
#include "platform/Paths.h"

#ifndef TEV_VERSION
#define TEV_VERSION "0.0.0"
#endif

namespace tev {

namespace {

bool isNumber(const std::string& s)
{
    // An optional sign followed by at least one digit: "-12" passes, while "+" and "-" alone fail.
    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

bool allDigits(const std::string& s)
{
    // No sign is allowed, and the empty string fails, so an empty column or line is rejected.
    if (s.empty()) return false;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// "name:LINE" or "name:LINE:COL", a trailing ":" allowed as compilers print it.
bool splitPosition(const std::string& arg, std::string& name, std::string& line, std::string& column)
{
    std::string s = arg;
    if (!s.empty() && s.back() == ':') s.pop_back();
    std::vector<std::string> tail;
    for (int k = 0; k < 2; ++k) {
        const std::size_t colon = s.rfind(':');
        if (colon == std::string::npos || !allDigits(s.substr(colon + 1))) break;
        tail.insert(tail.begin(), s.substr(colon + 1));
        s.resize(colon);
    }
    // Nothing numeric after a colon, or only digits such as ":12", which would leave no name,
    // means this is not a position.
    if (tail.empty() || s.empty()) return false;
    name = s;
    line = tail[0];
    column = tail.size() > 1 ? tail[1] : "";
    return true;
}

// "+", "+LINE", "+LINE:COL", "+LINE,COL".
bool splitPlus(const std::string& arg, std::string& line, std::string& column)
{
    const std::string rest = arg.substr(1);
    if (rest.empty()) {
        // A bare "+" asks for the last line.
        line = std::to_string(kMaxTextLength);  // as vi: the last line, whatever its number
        column.clear();
        return true;
    }
    const std::size_t sep = rest.find_first_of(":,");
    line = rest.substr(0, sep);
    column = sep == std::string::npos ? "" : rest.substr(sep + 1);
    return allDigits(line) && (sep == std::string::npos || allDigits(column));
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& cwd, const FileExists& exists)
{
    // The default check resolves a relative name against cwd, not against any -D folder given
    // earlier. name[0] is safe because empty arguments are refused before any file is checked.
    const FileExists fileExists = exists ? exists : [&cwd](const std::string& name) {
        struct stat st {};
        const std::string full = name[0] == '/' ? name : JoinPath(cwd, name);
        return ::stat(full.c_str(), &st) == 0;
    };
    CommandLine cl;
    // The first item always sets the folder to the working directory, and later -D items count
    // from it.
    cl.commandString = "-D" + cwd;
    const auto item = [&](const std::string& text) {
        cl.commandString += kItemSeparator;
        cl.commandString += text;
    };
    // Returns the half-filled result, so every error path can end with return fail(...).
    const auto fail = [&](const std::string& message) {
        cl.action = CommandLine::Action::Error;
        cl.error = message;
        return cl;
    };
    const auto addFile = [&](std::string name) -> bool {
        if (name.size() > kMaxPathName) return false;
        // An item starting with "-" would read as an option.
        if (name[0] == '-') name = "./" + name;
        item(name);
        ++cl.fileCount;
        return true;
    };

    bool optionsEnded = false;
    std::string folder = cwd;  // where -D has taken the file names so far
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // This check comes first, so it applies after "--" as well.
        if (arg.find(kItemSeparator) != std::string::npos) return fail("argument contains the control character 0x01: " + arg.substr(0, 80));
        if (arg.empty()) return fail("empty file name");
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg == "-") return fail("reading from standard input is not supported");
        if (!optionsEnded && arg[0] == '-') {
            if (arg == "--help") {
                cl.action = CommandLine::Action::Help;
                return cl;
            }
            if (arg == "--version") {
                cl.action = CommandLine::Action::Version;
                return cl;
            }
            // arg has at least two characters here because a lone "-" was refused above. Any other
            // "--name" is unknown.
            if (arg[1] == '-') return fail("unknown option '" + arg + "'");
            // Letters are case-insensitive, and the item always carries the upper-case letter, so
            // "-r" is passed on as "-R".
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1])));
            std::string value = arg.substr(2);
            // An attached value such as "-L100" is used as it is. Otherwise the next argument is
            // consumed (i moves on) and must be non-empty and free of the separator.
            const auto takeValue = [&]() -> bool {
                if (!value.empty()) return true;
                if (i + 1 >= args.size()) return false;
                value = args[++i];
                return !value.empty() && value.find(kItemSeparator) == std::string::npos;
            };
            switch (letter) {
            case '3':
            case 'H':
            case 'R':
                if (!value.empty()) return fail("option '-" + std::string(1, arg[1]) + "' takes no value");
                item(std::string("-") + letter);
                break;
            case 'L':
            case 'C':
                // isNumber lets a signed value such as "-L+5" through.
                if (!takeValue() || !isNumber(value)) return fail(std::string("option '-") + arg[1] + "' needs a number");
                item(std::string("-") + letter + value);
                break;
            case 'D': {
                if (!takeValue()) return fail("option '-D' needs a directory");
                if (value.size() > kMaxPathName) return fail("directory name too long");
                // Each -D counts from the folder the one before it chose.
                const std::string next = value[0] == '/' ? value : JoinPath(folder, value);
                struct stat st {};
                if (::stat(next.c_str(), &st) != 0) return fail("option '-D': " + value + ": " + std::strerror(errno));
                if (!S_ISDIR(st.st_mode)) return fail("option '-D': " + value + ": " + std::strerror(ENOTDIR));
                folder = next;
                item("-D" + value);
                break;
            }
            case 'I':
            case 'M':
                if (!takeValue()) return fail(std::string("option '-") + arg[1] + "' needs a file name");
                if (value.size() > kMaxProfileNameLength)
                    return fail(std::string("file name of option '-") + arg[1] + "' is longer than " +
                                std::to_string(kMaxProfileNameLength) + " bytes");
                (letter == 'I' ? cl.profileName : cl.macroFileName) = value;
                break;
            default:
                return fail("unknown option '" + arg + "'");
            }
            continue;
        }
        // The +LINE forms count only before "--".
        if (!optionsEnded && arg[0] == '+') {
            std::string line, column;
            if (!splitPlus(arg, line, column)) return fail("bad line position '" + arg + "'");
            item("-L" + line);
            if (!column.empty()) item("-C" + column);
            continue;
        }
        std::string name = arg, line, column;
        // A file that exists under the whole name, such as "a:3", opens as named. Only otherwise
        // is it split, and this also happens after "--".
        if (!fileExists(arg) && splitPosition(arg, name, line, column)) {
            item("-L" + line);
            if (!column.empty()) item("-C" + column);
        }
        // The message shows at most the first 80 characters of the name.
        if (!addFile(name)) return fail("file name too long: " + name.substr(0, 80) + "...");
    }
    return cl;
}

namespace {

// Where the key binding file is looked for, as this run would look.
std::string keyBindingFolders()
{
    std::string text =
        "Key binding files (STANDARD.KBD unless the settings name another) are looked\n"
        "for in your configuration folder first ($XDG_CONFIG_HOME/tev, or TEV_HOME when\n"
        "set), then in the installed data folder; the first one found is read. Here:\n";
    const std::string cua = "CUA.KBD, also shipped, has the common desktop keys (Ctrl-C/X/V/Z/Y, Shift-arrows).\n";
    // The folders are listed in the order DataDirs gives them.
    for (const std::string& dir : DataDirs()) text += "  " + dir + "/\n";
    return text + cua;
}

}  // namespace

std::string HelpText()
{
    // The text ends with the key binding folders and the batch mode help.
    return "Usage: tev [OPTION]... [FILE]...\n"
           "Edit up to ten text files, each in a window of its own.\n"
           "\n"
           "  -L LINE, +LINE     go to LINE in the first file loaded\n"
           "  -C COLUMN          go to COLUMN in the first file loaded\n"
           "  +LINE:COLUMN       both at once (also +LINE,COLUMN)\n"
           "  FILE:LINE[:COLUMN] open FILE at that place (unless a file of the whole name exists)\n"
           "  -R                 read-only: the files named cannot be changed or saved\n"
           "  -H                 show the files in the hexadecimal view\n"
           "  -D DIR             take relative file names from DIR\n"
           "  -I FILE            read and write settings in FILE (in the configuration folder)\n"
           "  -M FILE            keep macros in FILE (in the configuration folder)\n"
           "  -3                 use the older layout of the settings notebook\n"
           "  --                 every later argument is a file name\n"
           "      --help         show this help and exit\n"
           "      --version      show the version and exit\n"
           "      --error-server [LOG]  serve the compiler messages of a build log\n"
           "                     (standard input without LOG) to the editor until\n"
           "                     interrupted: make 2>&1 | tev --error-server\n"
           "\n"
           "A second start hands its files to the editor already running for this\n"
           "user (unless MultipleInstances is set in the settings).\n"
           "\n"
           "Option letters may be upper or lower case; a value may follow its letter\n"
           "directly (-L100) or as the next argument (-L 100). One line and column\n"
           "apply to the first file that finishes loading.\n"
           "\n"
           "Settings live in $XDG_CONFIG_HOME/tev, autosave files in $XDG_STATE_HOME/tev;\n"
           "TEV_HOME puts both into one folder.\n"
           "\n" +
           keyBindingFolders() + "\n" + BatchHelpText();
}

std::string VersionText()
{
    // TEV_VERSION falls back to "0.0.0" when the build does not define it.
    return std::string("tev ") + TEV_VERSION + "\n";
}

}  // namespace tev
