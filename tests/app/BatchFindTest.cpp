// Find and replace in the batch mode: FindText and ReplaceText take their
// texts and option letters as arguments, run as workers of the document,
// and finish before the next command runs.
#include <gtest/gtest.h>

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

class BatchFindTest : public test::BatchFolderTest {
protected:
    // Runs one body on a file holding `text`; the file's text afterwards.
    std::string runOn(const std::string& text, const std::string& body, int expectStatus = kBatchOk)
    {
        const fs::path file = dir / "f.c";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunBatchMode(BatchRequest{{body}, {file.string()}}, out, err), expectStatus) << err.str();
        errors = err.str();
        return read(file);
    }

    std::string errors;
};

TEST_F(BatchFindTest, ScriptsSearchAndReplace)
{
    const struct {
        const char* text;
        const char* body;
        const char* after;
    } cases[] = {
        // Whole words, every hit, without prompting.
        {"int value = value_x + value;\n", "ReplaceText(\"value\", \"datum\", \"WNA\") SaveText",
         "int datum = value_x + datum;\n"},
        // Adjacent hits and a hit at offset 0.
        {"aaaa", "ReplaceText(\"a\", \"b\", \"NA\") SaveText", "bbbb"},
        {"aaaa", "CursorDocEnd ReplaceText(\"a\", \"b\", \"GNAD\") SaveText", "bbbb"},
        // The next command sees where the find left the cursor.
        {"one two three", "FindText(\"two\", \"\") \"!\" SaveText", "one two! three"},
        {"x one two", "CursorDocEnd FindText(\"o\", \"B\") \"<\" SaveText", "x one tw<o"},
        // A count, then RepeatFind repeats the replace with its options.
        {"a a a a", "ReplaceText(\"a\", \"b\", \"N2\") RepeatFind SaveText", "b b b b"},
        // Case folding and escapes.
        {"A\tb", "ReplaceText(\"a\\009B\", \"-\", \"UENA\") SaveText", "-"},
        // With prompting the batch mode answers the first button: yes.
        {"ab ab", "ReplaceText(\"ab\", \"x\", \"\") SaveText", "x ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(runOn(c.text, c.body), c.after) << c.body;
}

TEST_F(BatchFindTest, LargeReplaceAllOverwritesInPlace)
{
    std::string text;
    std::string want;
    for (int i = 0; i < 20000; ++i) {
        text += "value = f(value_" + std::to_string(i) + ");\n";
        want += "datum = f(value_" + std::to_string(i) + ");\n";
    }
    EXPECT_EQ(runOn(text, "ReplaceText(\"value\", \"datum\", \"WNA\") SaveText"), want);
    EXPECT_EQ(errors, "");  // nothing to ask: a document without a window keeps no undo
}

TEST_F(BatchFindTest, MalformedArgumentsEndTheRun)
{
    EXPECT_EQ(runOn("ab", "ReplaceText(\"a\", \"b\", \"N\", \"x\") SaveText", kBatchUsage), "ab");
}

}  // namespace
}  // namespace tev
