// The command line: the editor's own options, the usual Linux manners, and
// the command string built from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "app/CommandLine.h"
#include "text/Types.h"
#include "platform/Paths.h"
#include "tests/support/TempFiles.h"

namespace tev::test {
namespace {

// Replaces each item separator with '|', so the expectations can be written as readable strings.
std::string Items(const std::string& commandString)
{
    std::string s = commandString;
    for (char& c : s) {
        if (c == kItemSeparator) c = '|';
    }
    return s;
}

TEST(CommandLine, ArgumentsBecomeCommandStrings)
{
    // Only these names count as existing files. That is why "odd:12" stays a file name while
    // "main.c:10" is split into a name and a line.
    const std::set<std::string> existing = {"a.c", "odd:12", "-dash"};
    const auto exists = [&](const std::string& n) { return existing.count(n) > 0; };
    struct Case {
        std::vector<std::string> args;
        std::string items;
        int files;
    };
    // Observed rules from these cases. "-D" plus the working folder always comes first. Lower-case
    // and separated options are rewritten as joined upper-case ones ("-l", "100" becomes "-L100").
    // "+N:M" or "+N,M" becomes -L and -C, and a bare "+" goes to the last line. After "--", a
    // leading dash gets "./". -i and -M are taken out of the string.
    const std::vector<Case> cases = {
        {{}, "-D/w", 0},
        {{"a.c", "b.c"}, "-D/w|a.c|b.c", 2},
        {{"-L100", "a.c", "b.c"}, "-D/w|-L100|a.c|b.c", 2},
        {{"-l", "100", "a.c"}, "-D/w|-L100|a.c", 1},
        {{"-C0", "-c99999", "-L-5"}, "-D/w|-C0|-C99999|-L-5", 0},
        {{"-r", "-H", "-3", "a.c"}, "-D/w|-R|-H|-3|a.c", 1},
        {{"-D/tmp", "x"}, "-D/w|-D/tmp|x", 1},
        {{"+42", "a.c"}, "-D/w|-L42|a.c", 1},
        {{"+42:7", "a.c"}, "-D/w|-L42|-C7|a.c", 1},
        {{"+42,7", "a.c"}, "-D/w|-L42|-C7|a.c", 1},
        {{"+", "a.c"}, "-D/w|-L" + std::to_string(kMaxTextLength) + "|a.c", 1},
        {{"main.c:10"}, "-D/w|-L10|main.c", 1},
        {{"main.c:10:4"}, "-D/w|-L10|-C4|main.c", 1},
        {{"+1:123456789", "min.js"}, "-D/w|-L1|-C123456789|min.js", 1},
        {{"min.js:1:2000000000"}, "-D/w|-L1|-C2000000000|min.js", 1},
        {{"main.c:10:4:"}, "-D/w|-L10|-C4|main.c", 1},
        {{"a:b:10"}, "-D/w|-L10|a:b", 1},
        {{"odd:12"}, "-D/w|odd:12", 1},  // a file of that very name
        {{":12"}, "-D/w|:12", 1},
        {{"--", "-dash", "+3"}, "-D/w|./-dash|+3", 2},
        {{"-ifoo.ini", "-Mmy.mac", "a.c"}, "-D/w|a.c", 1},
        {{"-I", "foo.ini"}, "-D/w", 0},
    };
    for (const Case& c : cases) {
        // "/w" is the working folder that becomes the first "-D" item.
        const CommandLine cl = ParseCommandLine(c.args, "/w", exists);
        ASSERT_EQ(cl.action, CommandLine::Action::Run) << cl.error;
        EXPECT_EQ(Items(cl.commandString), c.items);
        EXPECT_EQ(cl.fileCount, c.files) << c.items;
    }
}

TEST(CommandLine, ProfileAndMacroNamesAreTakenByStartUp)
{
    // The profile and macro names are kept in their own fields instead of the command string.
    CommandLine cl = ParseCommandLine({"-ifoo.ini", "-Mmy.mac"}, "/w", [](const std::string&) { return false; });
    EXPECT_EQ(cl.profileName, "foo.ini");
    EXPECT_EQ(cl.macroFileName, "my.mac");
    cl = ParseCommandLine({"-I", "bar.ini"}, "/w", [](const std::string&) { return false; });
    EXPECT_EQ(cl.profileName, "bar.ini");
}

TEST(CommandLine, HelpAndVersion)
{
    // --help wins even after a file name, but after "--" it is just a file name.
    EXPECT_EQ(ParseCommandLine({"a", "--help"}, "/w").action, CommandLine::Action::Help);
    EXPECT_EQ(ParseCommandLine({"--version"}, "/w").action, CommandLine::Action::Version);
    EXPECT_EQ(ParseCommandLine({"--", "--help"}, "/w").action, CommandLine::Action::Run);
    EXPECT_NE(HelpText().find("Usage: tev"), std::string::npos);
    EXPECT_EQ(VersionText().rfind("tev ", 0), 0u);
}

TEST(CommandLine, HelpSaysWhereKeyBindingFilesAreLookedFor)
{
    // TEV_HOME is changed only around the HelpText call and is then restored or unset.
    const char* previous = std::getenv("TEV_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("TEV_HOME", "/tmp/tev-help-home", 1);
    const std::string help = HelpText();
    if (previous) ::setenv("TEV_HOME", saved.c_str(), 1);
    else ::unsetenv("TEV_HOME");

    EXPECT_NE(help.find("Key binding files"), std::string::npos) << help;
    // The user's copy first, then the installed folder.
    const std::size_t own = help.find("  /tmp/tev-help-home/\n");
    const std::size_t installed = help.find("  " + DataDirs()[1] + "/\n");
    ASSERT_NE(own, std::string::npos) << help;
    ASSERT_NE(installed, std::string::npos) << help;
    EXPECT_LT(own, installed);
}

TEST(CommandLine, BadArgumentsAreErrorsWithAMessage)
{
    // Unknown options, options missing their value or with a non-number value, names too long or
    // holding a control byte, and an empty argument are all errors.
    const std::vector<std::vector<std::string>> cases = {
        {"-x"},
        {"--frobnicate"},
        {"-"},
        {"-L"},
        {"-Lten"},
        {"-C", "a.c"},
        {"-R1"},
        {"-I"},
        {"-I" + std::string(260, 'p')},
        {"-M", std::string(300, 'm')},
        {"+abc"},
        {"+3:x"},
        {std::string(5000, 'f')},
        {"a\x01" "b"},
        {""},
    };
    for (const auto& args : cases) {
        const CommandLine cl = ParseCommandLine(args, "/w", [](const std::string&) { return false; });
        // Only the first 20 characters are printed, because some arguments are thousands of
        // characters long.
        EXPECT_EQ(cl.action, CommandLine::Action::Error) << args[0].substr(0, 20);
        EXPECT_FALSE(cl.error.empty());
    }
    // The longest name a profile field holds is accepted.
    EXPECT_EQ(ParseCommandLine({"-I" + std::string(259, 'p')}, "/w").action, CommandLine::Action::Run);
}

TEST(CommandLine, DFolderMustBeThereCountingFromThePreviousOne)
{
    TempDir t;
    std::filesystem::create_directories(t / "src/inner");
    WriteFile(t / "file.txt", "");
    struct Case {
        std::vector<std::string> args;
        const char* error;  // "" when the line is good
    };
    // A relative -D is taken from the previous -D, so "inner" only exists after "-Dsrc", and a
    // second "src" is looked for inside the first.
    const std::vector<Case> cases = {
        {{"-D", "src"}, ""},
        {{"-Dsrc", "-D", "inner"}, ""},
        {{"-D", t / "src/inner"}, ""},
        {{"-D", "nosuch"}, "option '-D': nosuch: No such file or directory"},
        {{"-D", "inner"}, "option '-D': inner: No such file or directory"},  // not below the start
        {{"-D", "src", "-D", "src"}, "option '-D': src: No such file or directory"},
        {{"-D", "file.txt"}, "option '-D': file.txt: Not a directory"},
        {{"-D", t / "nosuch/deeper"}, "No such file or directory"},
    };
    for (const Case& c : cases) {
        const CommandLine cl = ParseCommandLine(c.args, t.path(), [](const std::string&) { return false; });
        // An empty expected error marks a line that must parse.
        if (*c.error == 0) {
            EXPECT_EQ(cl.action, CommandLine::Action::Run) << c.args[1] << ": " << cl.error;
        } else {
            EXPECT_EQ(cl.action, CommandLine::Action::Error) << c.args[1];
            EXPECT_NE(cl.error.find(c.error), std::string::npos) << cl.error;
        }
    }
}

TEST(CommandLine, ElevenFilesAreCounted)
{
    std::vector<std::string> args;
    for (int i = 0; i < 11; ++i) args.push_back("f" + std::to_string(i));
    // The option in front must not be counted, so all 11 names and only they make up the count.
    args.insert(args.begin(), "-L3");
    const CommandLine cl = ParseCommandLine(args, "/w", [](const std::string&) { return false; });
    EXPECT_EQ(cl.fileCount, 11);
}

}  // namespace
}  // namespace tev::test
