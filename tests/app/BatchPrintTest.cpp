// Print in the batch mode, run as the real program: the settings come from
// the profile; a text file gets the golden pages with carriage returns, a
// PDF shows the same lines with header and footer, a queue gets the pages
// through a stand-in lp on the PATH, and failures end the run with a
// message.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/SettingsStore.h"
#include "platform/Paths.h"
#include "platform/ProgramReset.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "tests/support/TempFiles.h"

#ifndef TEV_PROGRAM
#error "TEV_PROGRAM must name the program under test"
#endif
#ifndef TEV_GOLDEN_DIR
#error "TEV_GOLDEN_DIR must name the folder of the golden pages"
#endif

namespace tev {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The one document most tests print. Its fourth line already ends in "\r\n" and the others end in
// "\n". With the default page length of 9, the PDF test expects "return 1;" on page one and
// "return 0;" on page two.
const char* const kDocument =
    "/* notes */\n"
    "int main(void)\n"
    "{\n"
    "\tif (x)\r\n"
    "\t\treturn 1;\n"
    "\n"
    "\treturn 0;\n"
    "}\n";

// Puts a carriage return before every line feed, so "a\nb" becomes "a\r\nb". Only '\n' is looked
// at, so a "\r\n" already in the input becomes "\r\r\n". A printer port that is a text file is
// expected to hold the golden pages in this form.
std::string withCrLf(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// status is the child's exit code, or -1 when the child did not exit normally; err is what the run
// wrote to stderr.
struct Outcome {
    int status = -1;
    std::string err;
};

class BatchPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ::mkdir((dir_ / "home").c_str(), 0700);
        ::mkdir((dir_ / "bin").c_str(), 0700);
        WriteFile(dir_ / "notes.c", kDocument);
    }
    // Resets again so the settings profile() put into the globals do not reach the next test.
    void TearDown() override { ResetProgramState(); }

    // Writes the profile the run reads: the golden pages' settings and `port`.
    void profile(const std::string& port, int pageLength = 9)
    {
        // TEV_HOME points at the test's home only while the profile is saved, so ConfigDir and
        // GlobalProfilePath resolve inside the temp folder. The old value, or its absence, is put
        // back afterwards; run sets it again in the child.
        const char* old = std::getenv("TEV_HOME");
        const std::string saved = old ? old : "";
        ::setenv("TEV_HOME", (dir_ / "home").c_str(), 1);
        SetBuiltInDefaults();
        gProgram.ProgramDir = ConfigDir() + "/";
        std::filesystem::create_directories(ConfigDir());
        // The port is the destination: a file name such as "pages.txt", or "LPT1", which the queue
        // test shows going to lp instead of a file.
        gProfile.print.PrintPort = port.c_str();
        gProfile.print.PrintPageLength = pageLength;
        // The PDF test expects these codes to come out as "Notes" at the top and "-- 1/2 --" at
        // the foot of page one.
        gProfile.print.Header = "Notes&l&l";
        gProfile.print.Footer = "&l-- &p/&t --&f";
        // SaveSettings returns 0 when the profile was written.
        ASSERT_EQ(SaveSettings(GlobalProfilePath(), ""), 0);
        if (saved.empty()) ::unsetenv("TEV_HOME");
        else ::setenv("TEV_HOME", saved.c_str(), 1);
    }
    // Writes an executable shell script into bin. Because run puts bin first on PATH, the program
    // finds this script before any system program of the same name.
    void script(const std::string& name, const std::string& body)
    {
        const std::string path = dir_ / ("bin/" + name);
        WriteFile(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0700);
    }
    // Forks and runs the real program in the child. The child works in the temp folder so relative
    // names like "notes.c" resolve there, and it has no DISPLAY. Its stderr goes to a file that
    // the parent reads after waitpid returns.
    Outcome run(const std::vector<std::string>& args)
    {
        const std::string errFile = dir_ / "stderr.txt";
        const pid_t pid = ::fork();
        if (pid == 0) {
            // _exit keeps the child from running the parent's exit handlers and flushing its
            // buffers. 126 marks a setup failure in the child, and 127 marks that execv failed.
            if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
            ::setenv("TEV_HOME", (dir_ / "home").c_str(), 1);
            // When PATH is unset, the child falls back to /usr/bin:/bin behind the script folder.
            const char* path = std::getenv("PATH");
            ::setenv("PATH", ((dir_ / "bin") + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
            ::unsetenv("DISPLAY");
            if (!std::freopen(errFile.c_str(), "w", stderr)) ::_exit(126);
            // argv[0] is the program path and the list ends in nullptr, as execv requires. The
            // casts only meet execv's char* signature.
            std::vector<char*> argv{const_cast<char*>(TEV_PROGRAM)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(TEV_PROGRAM, argv.data());
            ::_exit(127);
        }
        Outcome r;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal reports -1, which fails any status check.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = ReadFile(errFile);
        return r;
    }
    // The golden pages are stored with bare "\n". The text-port test adds carriage returns before
    // comparing, and the lp test compares them unchanged.
    static std::string golden() { return ReadFile(std::string(TEV_GOLDEN_DIR) + "/batch.txt"); }

    // A fresh folder for each test. The "/" operator yields a string path, so it can be
    // concatenated and passed to c_str.
    TempDir dir_;
};

TEST_F(BatchPrintTest, ATextFileGetsTheGoldenPages)
{
    profile("pages.txt");
    // After --exec comes one command string, and then the file it acts on.
    const Outcome r = run({"--exec", "Print", "notes.c"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "pages.txt"), withCrLf(golden()));
    // Typing after the print goes on in the same run; the print was of the text before.
    const Outcome again = run({"--exec", "Print \"typed\" SaveText", "notes.c"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadFile(dir_ / "pages.txt"), withCrLf(golden()));
    // The quoted text is typed at the cursor, at the start of the file, and SaveText writes it.
    // The pages still equal the golden ones, so Print saw the text before the typing.
    EXPECT_EQ(ReadFile(dir_ / "notes.c"), std::string("typed") + kDocument);
}

TEST_F(BatchPrintTest, APdfShowsTheLinesWithHeadersAndFooters)
{
    // Skipped rather than failed when the converter is not installed.
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    profile("pages.pdf");
    const Outcome r = run({"--exec", "Print", "notes.c"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Every PDF begins with "%PDF-".
    ASSERT_EQ(ReadFile(dir_ / "pages.pdf").substr(0, 5), "%PDF-");
    // -layout keeps each printed line on one text line, so the searches below find whole lines.
    const std::string cmd = "pdftotext -layout '" + (dir_ / "pages.pdf") + "' '" + (dir_ / "pages-text.txt") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string text = ReadFile(dir_ / "pages-text.txt");
    for (const char* line : {"Notes", "/* notes */", "int main(void)", "if (x)", "return 1;", "-- 1/2 --", "return 0;",
                             "-- 2/2 --"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Two pages: the form feed pdftotext puts between them.
    EXPECT_NE(text.find('\f'), std::string::npos);
    // Order proves the page break: the footer of page one falls between the last line of page one
    // and the first line of page two.
    EXPECT_LT(text.find("return 1;"), text.find("-- 1/2 --"));
    EXPECT_LT(text.find("-- 1/2 --"), text.find("return 0;"));
}

TEST_F(BatchPrintTest, APdfPrintsEveryCharacterOfALongLine)
{
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    // 253 characters: the words run far past what fits across the paper.
    std::string line;
    // Each word is six characters ("w1000 "), so the loop stops after w1039 at exactly 240
    // characters. "LAST-WORD" brings the line to 249 characters, and resize pads it with four 'z'
    // to 253.
    for (int i = 0; line.size() < 240; ++i) line += "w" + std::to_string(1000 + i) + " ";
    line += "LAST-WORD";
    line.resize(253, 'z');
    WriteFile(dir_ / "long.txt", "short\n" + line + "\nafter\n");
    // A page length of 20 fits all three lines on one page, hence "-- 1/1 --".
    profile("long.pdf", 20);
    const Outcome r = run({"--exec", "Print", "long.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string cmd = "pdftotext -layout '" + (dir_ / "long.pdf") + "' '" + (dir_ / "long-text.txt") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string text = ReadFile(dir_ / "long-text.txt");
    for (const char* piece : {"w1000", "w1020", "w1039", "LAST-WORD", "zzz", "after", "-- 1/1 --"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    // The pieces follow each other, and the line after comes after them.
    EXPECT_LT(text.find("w1000"), text.find("LAST-WORD"));
    EXPECT_LT(text.find("LAST-WORD"), text.find("after"));
}

TEST_F(BatchPrintTest, AnOldPortNamePrintsToTheDefaultQueueThroughLp)
{
    script("lp", "printf '%s\\n' \"$@\" > '" + (dir_ / "lp-args") + "'\ncat > '" + (dir_ / "lp-input") + "'\n");
    script("lpstat", "case \"$1\" in -e) printf 'alpha\\nbeta\\n' ;; -d) echo 'system default destination: beta' ;; esac\n");
    profile("LPT1");
    const Outcome r = run({"--exec", "Print", "notes.c"});
    ASSERT_EQ(r.status, 0) << r.err;
    // lp is called with "-d beta", the default that lpstat reported.
    EXPECT_EQ(ReadFile(dir_ / "lp-args"), "-d\nbeta\n");
    // The queue gets the golden pages with no carriage returns added.
    EXPECT_EQ(ReadFile(dir_ / "lp-input"), golden());
    // "LPT1" was not treated as a file name in the working folder.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "LPT1"));
}

TEST_F(BatchPrintTest, FailuresEndTheRunWithAMessage)
{
    // The port's folder does not exist, so opening it fails.
    profile("no/such/folder/pages.txt");
    Outcome r = run({"--exec", "Print", "notes.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Could not open printer port"), std::string::npos) << r.err;

    // A page length of 4 is refused before the port file is created.
    profile("pages.txt", 4);
    r = run({"--exec", "Print", "notes.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("page length"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pages.txt"));

    profile("pages.txt");
    // Nothing is marked, so PrintBlock has no block to print.
    r = run({"--exec", "PrintBlock", "notes.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no block"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tev

namespace tev {
namespace {

// Code page conversion takes its pages as arguments in the batch mode.
TEST_F(BatchPrintTest, ConvertCodepageTakesItsPagesAsArguments)
{
    WriteFile(dir_ / "cp.txt", "caf\x82\r\n");
    // Converts the file between the two code pages named as arguments, then saves it.
    Outcome r = run({"--exec", "ConvertCodepage(437, 1004) SaveText", "cp.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "cp.txt"), "caf\xe9\r\n");
    // An unknown page ends the run with status 1, and the file keeps what the first run saved.
    r = run({"--exec", "ConvertCodepage(437, 999) SaveText", "cp.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Code page 999 is not known"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "cp.txt"), "caf\xe9\r\n");
}

}  // namespace
}  // namespace tev
