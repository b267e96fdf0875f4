// MultiFindText and MultiReplaceText in the batch mode: the found list of a
// fixture tree on standard output, compared with the stored listing, and a
// replace that prints the files it wrote and the count.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/BatchMode.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

namespace fs = std::filesystem;

class BatchMultiSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        dir = fs::temp_directory_path() / ("tev-batch-multi-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        if (const char* home = std::getenv("TEV_HOME")) savedHome = home;
        ::setenv("TEV_HOME", (dir / "home").c_str(), 1);
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) savedCwd = cwd;
        // The fixture tree: hits at the start, the middle and the end of
        // lines, tabs, CR LF, a hidden folder, a file in two masks, and a
        // file without hits.
        write("tree/alpha.c", "int needle = 1;\r\n\tcall(needle);\nneedles are not words\nend needle");
        write("tree/alpha.h", "no hits here\n");
        write("tree/sub/beta.c", "/* needle */\n");
        write("tree/sub/deeper/gamma.h", "x\n\n  needle\n");
        write("tree/.git/hidden.c", "needle\n");
        write("tree/notes.txt", "needle\n");
        write("doc.txt", "the document's needle\n");
        ::chdir(dir.c_str());
    }
    void TearDown() override
    {
        ::chdir(savedCwd.c_str());
        if (savedHome.empty()) ::unsetenv("TEV_HOME");
        else ::setenv("TEV_HOME", savedHome.c_str(), 1);
        fs::remove_all(dir);
        ResetProgramState();
    }
    void write(const std::string& name, const std::string& text)
    {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << text;
    }
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int run(const std::string& body, std::ostringstream& out, std::ostringstream& err)
    {
        return RunBatchMode(BatchRequest{{body}, {"doc.txt"}}, out, err);
    }

    fs::path dir;
    std::string savedHome;
    std::string savedCwd;
};

TEST_F(BatchMultiSearchTest, FindListsTheTreeAsStored)
{
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(run("MultiFindText(\"needle\" \"W\" \"tree\" \"*.c;*.h;*.c\" 1)", out, err), kBatchOk) << err.str();
    std::string expected = read(fs::path(TEV_TEST_DATA) / "MultiFindListing.txt");
    // The document is listed under its full name, which lies in a fresh folder.
    const std::string marker = "@DOC@";
    expected.replace(expected.find(marker), marker.size(), (dir / "doc.txt").string());
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(err.str(), "");
}

TEST_F(BatchMultiSearchTest, ReplacePrintsTheWrittenFilesAndTheCount)
{
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(run("MultiReplaceText(\"needle\" \"pin\" \"NW\" \"tree\" \"*.c\" 0)", out, err), kBatchOk) << err.str();
    EXPECT_EQ(out.str(), "tree/alpha.c\nReplaced 4 occurences\n");
    EXPECT_EQ(read(dir / "tree/alpha.c"), "int pin = 1;\r\n\tcall(pin);\nneedles are not words\nend pin");
    EXPECT_EQ(read(dir / "tree/sub/beta.c"), "/* needle */\n");  // no subfolders
    // The document was changed in memory only: the batch saves on SaveText.
    EXPECT_EQ(read(dir / "doc.txt"), "the document's needle\n");
}

}  // namespace
}  // namespace tev
