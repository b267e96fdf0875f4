// The batch mode, end to end: the real program runs on files in a
// temporary folder and the bytes it leaves behind are compared.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef TEV_PROGRAM
#error "TEV_PROGRAM must name the program under test"
#endif

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // -2: killed, the run had not ended
    std::string err;
};

constexpr int kRunBoundMs = 60 * 1000;

class BatchModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("tev-batch-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name)
    {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs the program in the folder with the arguments; stderr is kept.
    Outcome run(const std::vector<std::string>& args)
    {
        const fs::path errFile = dir / "stderr.txt";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::chdir(dir.c_str());
            ::setenv("TEV_HOME", (dir / "home").c_str(), 1);
            ::unsetenv("DISPLAY");
            FILE* e = std::freopen(errFile.c_str(), "w", stderr);
            (void)e;
            std::vector<char*> argv{const_cast<char*>(TEV_PROGRAM)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(TEV_PROGRAM, argv.data());
            ::_exit(127);
        }
        Outcome r;
        int status = 0;
        // A run that does not end within a generous bound is killed, so
        // that it fails as a test instead of hanging the suite.
        bool ended = false;
        for (int waited = 0; waited < kRunBoundMs && !ended; waited += 10) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) ::usleep(10000);
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            r.status = -2;
            return r;
        }
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(errFile);
        std::getline(in, r.err, '\0');
        return r;
    }

    fs::path dir;
};

TEST_F(BatchModeTest, EditsAndSavesTheBytes)
{
    struct Case {
        const char* name;
        std::string before;
        std::string body;
        std::string after;
    };
    const Case cases[] = {
        {"type at end", "one\ntwo\n", "CursorDocEnd \"three\" NewLine SaveText", "one\ntwo\nthree\n"},
        {"move and delete", "abc\ndef\n", "CursorDown CursorRight Delete SaveText", "abc\ndf\n"},
        {"delete line, undo, redo", "a\nb\nc\n", "CursorDown DeleteLine Undo Redo SaveText", "a\nc\n"},
        {"CR LF kept byte for byte", "x\r\ny\r\n", "CursorDown \"z\" SaveText", "x\r\nzy\r\n"},
        {"word motion and delete to line end", "alpha beta gamma\n", "CursorWordRight DeleteToEOL SaveText", "alpha \n"},
        {"jump, format a paragraph, type a date format", "aa\nbb\ncc\n\ndd\n",
         "JumpToLine(2) FormatParagraph InsertDate(\"x-y \") SaveText", "aa\nbb cc\n\nx-y dd\n"},
        {"bracket match and a marker", "f(a(b)c)\n", "SetMarker2 CursorRight BracketMatch \"!\" MoveToMarker2 \"<\" SaveText",
         "<f(a(b)c!)\n"},
        {"a replace-all is one undo step, and the steps before it stay", "a b a\n",
         "\"Z\" ReplaceText(\"a\" \"QQ\" \"NA\") Undo CursorDocEnd \"!\" Undo Undo SaveText", "a b a\n"},
        {"a count given to RepeatNextCommand", "x\n", "RepeatNextCommand(2) RepeatNextCommand(3) \"ab\" SaveText",
         "abababx\n"},
        {"a typed string of any length", "x\n", "\"" + std::string(3000, 'a') + "\" SaveText",
         std::string(3000, 'a') + "x\n"},
        {"binary bytes survive", std::string("\0\xff\n\x01", 4), "CursorDocEnd \"!\" SaveText", std::string("\0\xff\n\x01!", 5)},
    };
    for (const Case& c : cases) {
        write("f.txt", c.before);
        const Outcome r = run({"--exec", c.body, "f.txt"});
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(read("f.txt"), c.after) << c.name;
    }
}

// The locale's character set makes the code page setting's default UTF-8:
// a valid UTF-8 file is edited a character at a time, any other file a
// byte at a time, and a locale without UTF-8 keeps bytes.
TEST_F(BatchModeTest, AUtf8LocaleEditsCharacters)
{
    struct Case {
        const char* name;
        const char* locale;
        std::string before;
        std::string body;
        std::string after;
    };
    const Case cases[] = {
        {"CursorRight over a two-byte character", "C.UTF-8", "\xC3\xA9x\n", "CursorRight \"!\" SaveText", "\xC3\xA9!x\n"},
        {"BackSpace after a three-byte character", "C.UTF-8", "a\xE2\x86\x92", "CursorDocEnd BackSpace SaveText", "a"},
        {"a file that is not UTF-8 is bytes", "C.UTF-8", "\xE9x\n", "CursorRight \"!\" SaveText", "\xE9!x\n"},
        {"a locale without UTF-8 is bytes", "C", "\xC3\xA9x\n", "CursorRight \"!\" SaveText", "\xC3!\xA9x\n"},
    };
    for (const Case& c : cases) {
        write("f.txt", c.before);
        ::setenv("LC_ALL", c.locale, 1);
        const Outcome r = run({"--exec", c.body, "f.txt"});
        ::unsetenv("LC_ALL");
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(read("f.txt"), c.after) << c.name;
    }
}

TEST_F(BatchModeTest, SeveralBodiesRunInOrderOnEveryFile)
{
    write("a.txt", "1\n");
    write("b.txt", "2\n");
    write("body.mac", "CursorDocEnd \"end\"\nSaveText\n");
    const Outcome r = run({"--exec", "\"start \"", "--exec-file", "body.mac", "a.txt", "b.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("a.txt"), "start 1\nend");
    EXPECT_EQ(read("b.txt"), "start 2\nend");
}

// Recording and playing need no window; nor do documents opened, switched
// and closed: the commands go to the current one.
TEST_F(BatchModeTest, MacrosAndDocumentsWorkWithoutAWindow)
{
    struct Case {
        const char* name;
        std::string body;
        std::string a, b, n;  // a.txt, b.txt and n.txt afterwards ("" for no n.txt)
    };
    const Case cases[] = {
        {"record and play", "RecordMacro \"ab\" CursorLeft RecordMacro PlayMacro PlayMacro SaveText", "aaabbbA\n", "B\n", ""},
        {"load, switch and save each", "LoadFile(\"b.txt\") \"1\" SaveText NextFile \"2\" SaveText PrevFile \"3\" SaveText",
         "2A\n", "13B\n", ""},
        {"a file already open becomes current", "LoadFile(\"b.txt\") LoadFile(\"a.txt\") \"x\" SaveText", "xA\n", "B\n", ""},
        {"save and quit goes back to the one before", "LoadFile(\"b.txt\") \"1\" SaveAndQuit \"2\" SaveText", "2A\n", "1B\n", ""},
        {"a new document named by SaveAs", "NewFile \"new\" SaveAs(\"n.txt\") Quit \"z\" SaveText", "zA\n", "B\n", "new"},
        {"another file in the same document", "LoadFileInSameBuffer(\"b.txt\") \"x\" SaveText", "A\n", "xB\n", ""},
        {"quitting the last document ends the commands", "Quit \"x\" SaveText", "A\n", "B\n", ""},
    };
    for (const Case& c : cases) {
        write("a.txt", "A\n");
        write("b.txt", "B\n");
        fs::remove(dir / "n.txt");
        const Outcome r = run({"--exec", c.body, "a.txt"});
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(read("a.txt"), c.a) << c.name;
        EXPECT_EQ(read("b.txt"), c.b) << c.name;
        EXPECT_EQ(read("n.txt"), c.n) << c.name;
    }
}

TEST_F(BatchModeTest, NothingIsSavedUnlessACommandSaves)
{
    write("f.txt", "keep\n");
    const Outcome r = run({"--exec", "DeleteLine \"gone\"", "f.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("f.txt"), "keep\n");
    EXPECT_FALSE(fs::exists(dir / "f.BAK"));
}

TEST_F(BatchModeTest, FailuresSayWhatAndLeaveTheFileAlone)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    write("f.txt", "original\n");
    const Case cases[] = {
        {"unknown command", {"--exec", "CursorDown Frobnicate SaveText", "f.txt"}, 2, "Command \"Frobnicate\" not recognized."},
        {"argument on a command without", {"--exec", "CursorUp(3) SaveText", "f.txt"}, 2, "Argument not allowed"},
        {"a dialog of its own", {"--exec", "\"x\" ASCIITable SaveText", "f.txt"}, 1,
         "f.txt: ASCIITable: needs the window (it works through a dialog)"},
        {"quit with unsaved changes", {"--exec", "\"x\" Quit", "f.txt"}, 1, "Quit: "},
        {"a new document saved without a name", {"--exec", "NewFile \"x\" SaveText", "f.txt"}, 1,
         "SaveText: the new document has no name"},
        {"dialog without argument", {"--exec", "\"x\" JumpToLine SaveText", "f.txt"}, 1, "f.txt: JumpToLine"},
        {"missing file", {"--exec", "SaveText", "nosuch.txt"}, 1, "nosuch.txt: File not found"},
        {"folder", {"--exec", "SaveText", "home"}, 1, "home:"},
        {"no file", {"--exec", "SaveText"}, 2, "needs at least one file"},
        {"other option", {"--exec", "SaveText", "-R", "f.txt"}, 2, "cannot be used with --exec"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        // One line says it; a usage error adds the pointer to --help.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.status == 2 && r.err.find("--help") != std::string::npos ? 2 : 1)
            << c.name << ": " << r.err;
        EXPECT_EQ(read("f.txt"), "original\n") << c.name;
    }
}

// A key binding file in the program's data folder: macro M0 types "x", and
// each Mi calls M(i-1) and then types "y", so a run that was stopped types
// nothing after the call it stopped at.
std::string macroChain(int count)
{
    std::string text = "MACRO M0 \"x\" END\n";
    for (int i = 1; i < count; ++i) text += "MACRO M" + std::to_string(i) + " M" + std::to_string(i - 1) + " \"y\" END\n";
    return text;
}

TEST_F(BatchModeTest, MacrosNestedTooDeeplyStopWithAMessage)
{
    struct Case {
        int chain;
        int status;
        std::string after;  // "" when the file is left alone
    };
    const Case cases[] = {
        {100, 0, "x" + std::string(99, 'y') + "text\n"},  // the deepest nesting that runs
        {101, 1, ""},
        {20000, 1, ""},  // used to run out of stack
    };
    for (const Case& c : cases) {
        write("home/STANDARD.KBD", macroChain(c.chain));
        write("f.txt", "text\n");
        const std::string top = "M" + std::to_string(c.chain - 1);
        const Outcome r = run({"--exec", top + " SaveText", "f.txt"});
        EXPECT_EQ(r.status, c.status) << c.chain << ": " << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "") << c.chain;
            EXPECT_EQ(read("f.txt"), c.after) << c.chain;
            continue;
        }
        // One line, naming the file, the macro and the limit.
        EXPECT_EQ(r.err, "tev: f.txt: Command macro \"" + top + "\" stopped: its macros call macros more than 100 levels deep.\n")
            << c.chain;
        EXPECT_EQ(read("f.txt"), "text\n") << c.chain;
    }
}

TEST_F(BatchModeTest, AKeyBindingFileThatCannotBeUsedIsNamedAndTheBuiltInsWork)
{
    const std::string file = (dir / "home" / "STANDARD.KBD").string();
    const std::string fallback = " The built-in key bindings are used instead.";
    struct Case {
        const char* name;
        std::string bindings;
        std::string err;
    };
    const Case cases[] = {
        {"unknown command on line 3", "CursorUp UpArrow\n\nBogus F5\n",
         "tev: Error " + file + ":3: Command \"Bogus\" not recognized." + fallback + "\n"},
        {"over the size limit", "CursorUp UpArrow\n" + std::string(4 << 20, ' '),
         "tev: Error " + file + ": the file is larger than the limit of 4 MiB (4194304 bytes) for key binding files." + fallback + "\n"},
        {"byte-order mark", "\xEF\xBB\xBF" "MACRO CursorDocEnd CursorDocStart END\n", ""},
    };
    for (const Case& c : cases) {
        write("home/STANDARD.KBD", c.bindings);
        write("f.txt", "a\nb\n");
        // With the built-ins CursorDocEnd goes to the end; the file with the
        // mark makes it a macro that goes to the start.
        const Outcome r = run({"--exec", "CursorDocEnd \"!\" SaveText", "f.txt"});
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(read("f.txt"), c.err.empty() ? "!a\nb\n" : "a\nb\n!") << c.name;
    }
}

TEST_F(BatchModeTest, HelpDescribesTheBatchMode)
{
    const fs::path out = dir / "out.txt";
    const std::string cmd = std::string(TEV_PROGRAM) + " --help > " + out.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out);
    std::ostringstream s;
    s << in.rdbuf();
    EXPECT_NE(s.str().find("--exec"), std::string::npos);
}

}  // namespace

namespace {

// A build log served by `tev --error-server`: a batch run on one of its
// files walks the error lines in order with NextError and PrevError.
TEST_F(BatchModeTest, NextErrorWalksTheLinesOfTheServedBuildLog)
{
    const fs::path runtime = dir / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const std::string savedRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    write("f.txt", "1\n2\n3\n4\n5\n");
    write("g.txt", "x\n");
    write("build.log", "f.txt:4:1: warning: four\ng.txt:1:1: error: other file\nf.txt:2:1: error: two\n");
    const pid_t server = ::fork();
    if (server == 0) {
        ::chdir(dir.c_str());
        ::execl(TEV_PROGRAM, "tev", "--error-server", "build.log", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 200 && !fs::exists(runtime / "tev" / "errors.sock"); ++i) ::usleep(10000);
    const Outcome r = run({"--exec", "NextError \"A\" NextError \"B\" NextError PrevError \"C\" SaveText", "f.txt"});
    ::kill(server, SIGTERM);
    int status = 0;
    ::waitpid(server, &status, 0);
    if (savedRuntime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
    else ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    EXPECT_EQ(r.status, 0) << r.err;
    // The column stays where it was, as GotoLine keeps it.
    EXPECT_EQ(read("f.txt"), "1\nA2C\n3\n4B\n5\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(runtime / "tev" / "errors.sock"));
}

// A second server while one runs says so and leaves the first one serving.
TEST_F(BatchModeTest, ASecondErrorServerLeavesTheFirstServing)
{
    const fs::path runtime = dir / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const std::string savedRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    write("f.txt", "1\n2\n3\n");
    write("build.log", "f.txt:3:1: error: three\n");
    write("other.log", "f.txt:1:1: error: one\n");
    const auto start = [this](const char* log, const fs::path& errors) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::chdir(dir.c_str());
            if (!std::freopen(errors.c_str(), "w", stderr)) ::_exit(126);
            ::alarm(30);  // a second server that took over would serve until stopped
            ::execl(TEV_PROGRAM, "tev", "--error-server", log, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    };
    const pid_t first = start("build.log", dir / "first.txt");
    for (int i = 0; i < 500 && !fs::exists(runtime / "tev" / "errors.sock"); ++i) ::usleep(10000);
    const pid_t second = start("other.log", dir / "second.txt");
    int secondStatus = 0;
    ::waitpid(second, &secondStatus, 0);
    const Outcome r = run({"--exec", "NextError \"A\" SaveText", "f.txt"});
    ::kill(first, SIGTERM);
    int firstStatus = 0;
    ::waitpid(first, &firstStatus, 0);
    if (savedRuntime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
    else ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    ASSERT_TRUE(WIFEXITED(secondStatus)) << secondStatus;
    EXPECT_EQ(WEXITSTATUS(secondStatus), 1);
    EXPECT_NE(read("second.txt").find("runs already"), std::string::npos) << read("second.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("f.txt"), "1\n2\nA3\n");  // the first server's log
    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus;
}

}  // namespace

namespace {

// Finds and replace-alls that used to run on without end (a backward run
// over CR LF text meeting the same empty match again and growing the
// text) or to read each long line again for each start: every run ends
// with the text a step-by-step reading of the dialect gives.
TEST_F(BatchModeTest, SearchesEndOnCrLfTextsAndLongLines)
{
    struct Case {
        const char* name;
        std::string before;
        std::string body;
        std::string after;
    };
    const Case cases[] = {
        // Backward, a match that starts on the LF of a CR LF pair counts
        // from after the LF, where the run stands: it is passed over.
        {"backward '.' over CR LF", "a\r\nb", "CursorDocEnd ReplaceText(\".\" \"@\" \"NAGB\") SaveText", "@\r\n@"},
        // A CR alone leaves an empty match before it (the CR stays out).
        {"backward '[^x]' over CR LF", "ab\r\ncd\r\n", "CursorDocEnd ReplaceText(\"[^x]\" \"@\" \"NAGB\") SaveText",
         "@@@\r\n@@@\r\n"},
        {"backward 'x*' over CR LF", "a\r\n", "CursorDocEnd ReplaceText(\"x*\" \"@\" \"NAGB\") SaveText", "@a@\r\n"},
        // Forward, the empty match on the LF would put the cursor back
        // before the CR, where the find started: it is passed over.
        {"repeated forward 'x*' over CR LF", "a\r\nb", "FindText(\"x*\" \"G\") RepeatFind RepeatFind \"!\" SaveText",
         "a\r\n!b"},
        // The match starts on the LF before "xZ": '.' takes an LF.
        {"'.*Z' after a 256 KB line", std::string(256 * 1024, 'a') + "\nxZ\n", "FindText(\".*Z\" \"G\") \"!\" SaveText",
         std::string(256 * 1024, 'a') + "\nxZ!\n"},
        {"'q*x' after 200 KB of q", std::string(200 * 1000, 'q') + "\nx", "ReplaceText(\"q*x\" \"y\" \"GNA\") SaveText",
         std::string(200 * 1000, 'q') + "\ny"},
    };
    for (const Case& c : cases) {
        write("f.txt", c.before);
        const Outcome r = run({"--exec", c.body, "f.txt"});
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        const std::string after = read("f.txt");
        EXPECT_EQ(after.size(), c.after.size()) << c.name;
        EXPECT_TRUE(after == c.after) << c.name << ": " << ::testing::PrintToString(after.substr(0, 40));
    }
}

}  // namespace
