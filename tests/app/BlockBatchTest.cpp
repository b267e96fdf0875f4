// The block commands in the batch mode: marking, copying, transforming,
// block files, and a conversion that runs as a worker finishing before the
// next command.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/BatchMode.h"
#include "tests/app/BatchFolderTest.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

namespace fs = std::filesystem;

// Runs the batch mode in this process, so the results and messages are read straight from the
// streams.
class BlockBatchTest : public test::BatchFolderTest {
protected:
    // Binary mode writes the bytes as given, with no line-end translation.
    void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    // Wraps a path in double quotes so it reads as one argument of WriteBlock or ReadBlock.
    std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }
    // Empties both streams first, so err holds only this run's messages. Each call passes one
    // command string and one file.
    int run(const std::string& body, const fs::path& file)
    {
        out.str("");
        err.str("");
        return RunBatchMode(BatchRequest{{body}, {file.string()}}, out, err);
    }

    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(BlockBatchTest, BlockCommandsEditTheFile)
{
    struct Case {
        const char* name;
        std::string before;
        std::string body;
        std::string after;
    };
    // Each case starts from before, runs body, and must leave after. In "clear column block", the
    // column block covers the second column of two lines, so "abcd" loses its 'b'. In "spaces to
    // tabs", eight leading spaces become one tab.
    const Case cases[] = {
        {"mark line, upper case", "abc\ndef\n", "MarkLine BlockToUpper SaveText", "ABC\ndef\n"},
        {"mark word, copy after it", "abc def\n", "MarkWord MoveToBlockEnd CopyBlock SaveText", "abcabc def\n"},
        {"toggle", "aB1\n", "MarkLine BlockToggle SaveText", "Ab1\n"},
        {"indent", "abc\ndef\n", "MarkLine IndentBlock SaveText", " abc\ndef\n"},
        {"clear column block", "abcd\nefgh\n", "SetColumnBlock CursorRight MarkDown MarkRight ClearBlock SaveText",
         "acd\negh\n"},
        {"spaces to tabs", "        x\n", "MarkLine BlockTabFix SaveText", "\tx\n"},
        {"copy and paste through the clipboard", "abc\n", "MarkWord CopyBlockToClipbrd CursorEndOfLine PasteBlockFromClipbrd SaveText",
         "abcabc\n"},
    };
    for (const Case& c : cases) {
        // Every case rewrites the same file, so no case depends on the one before it.
        const fs::path file = dir / "f.txt";
        write(file, c.before);
        EXPECT_EQ(run(c.body, file), kBatchOk) << c.name << ": " << err.str();
        EXPECT_EQ(read(file), c.after) << c.name;
    }
}

TEST_F(BlockBatchTest, LargeConversionFinishesBeforeTheSave)
{
    std::string before;
    std::string after;
    // 40000 lines of ten bytes each make 400000 bytes, large enough that BlockTabFix runs as a
    // worker. SaveText must still save the finished conversion.
    for (int i = 0; i < 40000; ++i) {
        before += "        x\n";
        after += "\tx\n";
    }
    const fs::path file = dir / "big.txt";
    write(file, before);
    EXPECT_EQ(run("MarkEndOfDoc BlockTabFix SaveText", file), kBatchOk) << err.str();
    EXPECT_EQ(read(file), after);
}

TEST_F(BlockBatchTest, BlockFilesAreWrittenAndRead)
{
    const fs::path file = dir / "f.txt";
    write(file, "abc\ndef\nghi\n");
    EXPECT_EQ(run("MarkLine WriteBlock(" + quoted(dir / "line.txt") + ")", file), kBatchOk) << err.str();
    EXPECT_EQ(read(dir / "line.txt"), "abc\n");

    // A column block of three lines: two line breaks.
    EXPECT_EQ(run("SetColumnBlock MarkDown MarkDown MarkRight WriteBlock(" + quoted(dir / "col.txt") + ")", file),
              kBatchOk)
        << err.str();
    // Rows of a column block are joined by "\r\n", with no line break after the last row.
    EXPECT_EQ(read(dir / "col.txt"), "a\r\nd\r\ng");

    write(dir / "in.txt", "XY");
    // CursorDown moves to the start of the second line, and ReadBlock inserts "XY" there.
    EXPECT_EQ(run("CursorDown ReadBlock(" + quoted(dir / "in.txt") + ") SaveText", file), kBatchOk) << err.str();
    EXPECT_EQ(read(file), "abc\nXYdef\nghi\n");
}

TEST_F(BlockBatchTest, BlockFileFailuresAreReportedAndChangeNothing)
{
    const fs::path file = dir / "f.txt";
    write(file, "abc\n");
    // Writing into a missing folder fails without creating it, and the run stops before SaveText.
    EXPECT_EQ(run("MarkLine WriteBlock(" + quoted(dir / "no" / "such" / "x.txt") + ") SaveText", file), kBatchFailed);
    EXPECT_NE(err.str().find("WriteBlock"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(dir / "no"));

    EXPECT_EQ(run("ReadBlock(" + quoted(dir / "missing.txt") + ") SaveText", file), kBatchFailed);
    EXPECT_NE(err.str().find("missing.txt"), std::string::npos) << err.str();
    EXPECT_EQ(read(file), "abc\n");

    // A block file never replaces a folder.
    fs::create_directories(dir / "folder");
    // Writing a block to a folder's path fails and leaves the folder in place.
    EXPECT_EQ(run("MarkLine WriteBlock(" + quoted(dir / "folder") + ")", file), kBatchFailed);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

// What is not a regular file is refused with its own reason, before it is
// opened: a FIFO without a writer would block the open, /dev/zero would
// never end.
TEST_F(BlockBatchTest, ReadBlockRefusesWhatIsNotARegularFile)
{
    const fs::path file = dir / "f.txt";
    write(file, "abc\n");
    // A FIFO with no writer: opening it would block, so it must be refused by its type first.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    const struct {
        fs::path source;
        const char* reason;
    } cases[] = {
        {dir / "fifo", "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
        {dir / "folder", "Is a directory"},
        {dir / "missing.txt", "File not found"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run("ReadBlock(" + quoted(c.source) + ") SaveText", file), kBatchFailed) << c.source;
        // The message names the source and then its reason, as "path: reason".
        EXPECT_NE(err.str().find(c.source.string() + ": " + c.reason), std::string::npos) << err.str();
        EXPECT_EQ(read(file), "abc\n");
    }
}

}  // namespace
}  // namespace tev
