// Loading decides a document's line end from the first line of its text;
// a text without a line feed, and a new file, take the EndOfLine setting.
// Every way a document gets its text decides it alike.
#include <gtest/gtest.h>

#include "text/TextStore.h"
#include "documents/Documents.h"
#include "documents/Loader.h"
#include "platform/FileIo.h"
#include "tests/support/TempFiles.h"
#include "settings/Settings.h"
#include "tests/documents/DocumentsTestSupport.h"

namespace tev::test {
namespace {

struct Case {
    const char* text;  // null: no such file
    std::int32_t setting;
    std::int32_t expected;
};

const Case kCases[] = {
    {"a\r\nb\nc\n", kEolLf, kEolCrLf},
    {"a\nb\r\nc\r\n", kEolCrLf, kEolLf},
    {"\r\n", kEolLf, kEolCrLf},
    {"", kEolCrLf, kEolCrLf},
    {"", kEolLf, kEolLf},
    {"one line\r", kEolCrLf, kEolCrLf},
    {"one line", kEolLf, kEolLf},
    {nullptr, kEolCrLf, kEolCrLf},
    {nullptr, kEolLf, kEolLf},
};

class LineEndLoadTest : public DocumentsTest {
protected:
    // The case's file (or none) under the case's setting; its name.
    std::string prepare(const Case& c);
    int open(const std::string& name)
    {
        const int slot = FirstFreeSlot();
        OpenDocumentWindow(NewDocumentRecord(slot, -1), name, false);
        waitForLoad(slot);
        return slot;
    }
};

std::string describe(const Case& c)
{
    return std::string(c.text ? c.text : "(new)") + " setting " + std::to_string(c.setting);
}

std::string LineEndLoadTest::prepare(const Case& c)
{
    gSettings.EndOfLine = c.setting;
    const std::string name = home / "f.txt";
    std::filesystem::remove(name);
    if (c.text) WriteFile(name, c.text);
    return name;
}

TEST_F(LineEndLoadTest, OpeningInAWindowDecides)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(describe(c));
        const std::string name = prepare(c);
        const int slot = open(name);
        ASSERT_NE(BufferAt(slot), nullptr);
        EXPECT_EQ(BufferAt(slot)->lineEnd, c.expected);
        DestroyDocument(slot);
    }
}

TEST_F(LineEndLoadTest, ReadingWithoutAWindowDecides)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(describe(c));
        const std::string name = prepare(c);
        auto r = NewDocumentRecord(kScratchSlot, -1);
        r->hasWindow = 0;
        EditBuffer b;
        b.lineEnd = c.setting == kEolCrLf ? kEolLf : kEolCrLf;  // what an earlier text left
        ReadFileIntoBuffer(*r, b, name);
        EXPECT_EQ(b.lineEnd, c.expected);
    }
}

TEST_F(LineEndLoadTest, ReloadingDecidesAgain)
{
    const std::string name = home / "f.txt";
    WriteFile(name, "a\r\nb\r\n");
    const int slot = open(name);
    ASSERT_EQ(BufferAt(slot)->lineEnd, kEolCrLf);
    WriteFile(name, "a\nb\n");
    ReplaceDocument(slot, name);
    waitForLoad(slot);
    EXPECT_EQ(BufferAt(slot)->lineEnd, kEolLf);
}

}  // namespace
}  // namespace tev::test
