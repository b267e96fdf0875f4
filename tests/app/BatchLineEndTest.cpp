// The batch mode converts line ends and types line breaks of the file's
// own kind; the bytes saved are compared.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/BatchMode.h"
#include "tests/app/BatchFolderTest.h"

namespace tev {
namespace {

namespace fs = std::filesystem;

// Adds nothing of its own: BatchFolderTest gives each test a fresh program state and a folder of
// its own.
class BatchLineEndTest : public test::BatchFolderTest {};

TEST_F(BatchLineEndTest, ConvertsAndSavesTheBytes)
{
    struct Case {
        const char* before;
        const char* body;
        const char* after;
        int status;
    };
    // Without an argument ConvertLineEnds switches the kind, so LF becomes CR LF and CR LF becomes
    // LF; NewLine types the kind the document has at that moment; "CR" fails and the saved bytes
    // stay as they were.
    const Case cases[] = {
        {"a\r\nb\r\n", "ConvertLineEnds(\"LF\") SaveText", "a\nb\n", 0},
        {"a\nb\r\n", "ConvertLineEnds(\"CRLF\") SaveText", "a\r\nb\r\n", 0},
        {"a\nb\n", "ConvertLineEnds SaveText", "a\r\nb\r\n", 0},
        {"a\r\nb\r\n", "ConvertLineEnds SaveText", "a\nb\n", 0},
        {"a\r\nb", "CursorDocEnd NewLine \"x\" SaveText", "a\r\nb\r\nx", 0},
        {"a\nb", "CursorDocEnd NewLine \"x\" SaveText", "a\nb\nx", 0},
        {"a\r\nb", "ConvertLineEnds CursorDocEnd NewLine \"x\" SaveText", "a\nb\nx", 0},
        {"a\r\nb\r\n", "ConvertLineEnds(\"CR\") SaveText", "a\r\nb\r\n", kBatchFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const fs::path file = dir / "f.txt";
        // Truncating matters because every case reuses f.txt, and a shorter text must not keep
        // bytes from the case before.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.before;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunBatchMode(BatchRequest{{c.body}, {file.string()}}, out, err), c.status) << err.str();
        // Checked on failure too, which proves a failed run left the file untouched.
        EXPECT_EQ(read(file), c.after);
    }
}

}  // namespace
}  // namespace tev
