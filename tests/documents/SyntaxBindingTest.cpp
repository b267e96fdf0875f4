#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "documents/Documents.h"
#include "documents/Loader.h"
#include "documents/SyntaxBinding.h"
#include "syntax/SyntaxWatcher.h"
#include "tests/documents/DocumentsTestSupport.h"

namespace tev::test {
namespace {

// The window seam binds as the desktop program's does.
class BindingWindows : public RecordingWindows {
public:
    void bindSyntax(int slot, const std::string& name) override
    {
        RecordingWindows::bindSyntax(slot, name);
        BindDocumentSyntax(slot, name);
    }
};

class SyntaxBindingTest : public DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        SetDocumentWindows(&binding_);
    }
    int open(const std::string& name, const std::string& text)
    {
        std::ofstream(name, std::ios::binary) << text;
        const int slot = FirstFreeSlot();
        OpenDocumentWindow(NewDocumentRecord(slot, -1), name, false);
        waitForLoad(slot);
        return slot;
    }
    // The ranges of the slot's document, once no scan is pending, against
    // a whole scan; "" without a binding.
    std::string ranges(int slot)
    {
        EditBuffer& b = *BufferAt(slot);
        shell_.runUntil([&] {
            std::lock_guard lock(b.lock);
            return !SyntaxOf(b) || !SyntaxOf(b)->scanPending();
        });
        std::lock_guard lock(b.lock);
        const SyntaxWatcher* w = SyntaxOf(b);
        if (!w) return "";
        EXPECT_EQ(w->ranges(), ScanAllRanges(w->definition(), b.chunks, w->separators()));
        std::string s;
        for (const SyntaxRange& r : w->ranges()) s += "[" + std::to_string(r.start) + "," + std::to_string(r.end) + ")";
        return s;
    }
    BindingWindows binding_;
};

TEST_F(SyntaxBindingTest, LoadedDocumentsAreBoundByTheirNameAndScanned)
{
    const int c = open(home / "a.c", "int x;\n/* two\nlines */\n");
    EXPECT_EQ(SyntaxOf(*BufferAt(c))->definition().name, "C.SYN");
    EXPECT_EQ(ranges(c), "[7,22)");
    const int txt = open(home / "notes.txt", "/* not a comment */");
    EXPECT_EQ(SyntaxOf(*BufferAt(txt)), nullptr);
    // A new name binds again (a save under another name does this).
    BindDocumentSyntax(txt, home / "notes.cpp");
    EXPECT_EQ(ranges(txt), "[0,19)");
    BindDocumentSyntax(c, home / "a.txt");
    EXPECT_EQ(SyntaxOf(*BufferAt(c)), nullptr);
}

// A text larger than one slice is scanned in slices posted to the main
// thread after the loader thread has read it.
TEST_F(SyntaxBindingTest, LargeTextIsScannedInSlicesOnTheMainThread)
{
    std::string text;
    while (text.size() < (5u << 20)) text += "x /* a\n b */ \"s\" // c /*\n";
    text += "/* open";
    const int slot = open(home / "big.cpp", text);
    const std::string r = ranges(slot);
    EXPECT_EQ(r.substr(0, 12), "[2,12)[27,37");
    EXPECT_NE(r.find("," + std::to_string(text.size()) + ")"), std::string::npos);  // the open one at the end
}

}  // namespace
}  // namespace tev::test
