// Whether a document is read as UTF-8: decided from the code page setting
// (its default by the locale's character set) and the bytes as they are
// loaded, the same way for every way a document gets its text; and the
// bytes always come back exactly as they were read.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "text/TextStore.h"
#include "documents/Documents.h"
#include "documents/Loader.h"
#include "documents/Saving.h"
#include "documents/Utf8Check.h"
#include "text/Utf8.h"
#include "settings/CodePages.h"
#include "tests/documents/DocumentsTestSupport.h"
#include "tests/support/BufferCheck.h"

namespace tev::test {
namespace {

// Puts the character set of the locale in place for a test, and back.
class LocaleScope {
public:
    explicit LocaleScope(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr))
    {
        ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

class Utf8ModeTest : public DocumentsTest {
protected:
    std::unique_ptr<DocumentRecord> windowless()
    {
        auto r = NewDocumentRecord(kScratchSlot, -1);
        r->hasWindow = 0;
        return r;
    }
    bool loadsAsUtf8(const std::string& bytes)
    {
        WriteFile(home / "f.txt", bytes);
        auto r = windowless();
        EditBuffer b;
        ReadFileIntoBuffer(*r, b, home / "f.txt");
        EXPECT_EQ(TextOf(b), bytes);
        return b.utf8;
    }
};

// A text of several chunks with a sequence across every chunk border.
std::string longUtf8(std::size_t size)
{
    std::string s;
    while (s.size() < size) s += "ab\xE2\x86\x92\xD0\x96 \xF0\x9F\x98\x80\n";
    return s;
}

// The loader's check agrees with the sequence rules wherever the file's
// pieces happen to split the text.
TEST(LoadedUtf8CheckTest, AgreesWithTheSequenceRulesAtEverySplit)
{
    const std::string texts[] = {
        "plain ASCII text that is longer than sixteen bytes",
        "\xC3\xA9\xD0\x96\xE2\x86\x92\xE4\xB8\xAD\xF0\x9F\x98\x80 mixed with ASCII \xC2\x80\xDF\xBF",
        "\xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",  // edges of the ranges
        "\xC0\xAF", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80", "\xFF", "\x80", "a\xC3", "a\xE2\x86", "\xE2\x41\x92", "\xF0\x9F\x98\x41",
        "0123456789abcdef\xC3\xA9" "0123456789abcdef\xE2",
    };
    for (const std::string& t : texts) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(t.data());
        const bool expected = IsValidUtf8(bytes, t.size());
        for (std::size_t a = 0; a <= t.size(); ++a) {
            for (std::size_t b = a; b <= t.size(); ++b) {
              for (const bool vectors : {true, false}) {
                LoadedUtf8Check check(vectors);
                check.feed(bytes, a);
                check.feed(bytes + a, b - a);
                check.feed(bytes + b, t.size() - b);
                EXPECT_EQ(check.finish(), expected) << t << " split at " << a << ", " << b;
              }
            }
        }
    }
}

// Texts of valid and broken pieces at random places, fed in random
// pieces: the check's answer is the sequence rules' answer.
TEST(LoadedUtf8CheckTest, AgreesOnRandomTexts)
{
    const std::string parts[] = {
        "a", "0123456789", "\n", "\xC3\xA9", "\xDF\xBF", "\xE2\x86\x92", "\xE0\xA0\x80", "\xED\x9F\xBF",
        "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE0\x9F\xBF",
        "\xF0\x8F\xBF\xBF", "\x80", "\xBF", "\xC3", "\xE2\x86", "\xF0\x9F\x98", "\xF8", "\xFF",
    };
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    int invalid = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string t;
        const bool clean = next(2) == 0;
        const std::uint32_t length = next(80);
        for (std::uint32_t k = 0; k < length; ++k) t += parts[next(clean ? 10 : 22)];
        const auto* bytes = reinterpret_cast<const unsigned char*>(t.data());
        const bool expected = IsValidUtf8(bytes, t.size());
        invalid += !expected;
        LoadedUtf8Check check;
        LoadedUtf8Check oneByOne(false);
        for (std::size_t at = 0; at < t.size();) {
            const std::size_t n = std::min<std::size_t>(t.size() - at, 1 + next(40));
            check.feed(bytes + at, n);
            oneByOne.feed(bytes + at, n);
            at += n;
        }
        ASSERT_EQ(check.finish(), expected) << round;
        ASSERT_EQ(oneByOne.finish(), expected) << round;
    }
    EXPECT_GT(invalid, 1000);
}

TEST_F(Utf8ModeTest, TheSettingTheLocaleAndTheBytesDecide)
{
    const std::string valid = "caf\xC3\xA9 \xE2\x86\x92\n";
    const std::string latin1 = "caf\xE9\n";
    std::string lateInvalid = longUtf8(30000);
    lateInvalid[25000] = '\xFF';
    struct Case {
        const char* locale;
        int setting;
        std::string bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"C.UTF-8", -1, valid, true},
        {"C.UTF-8", -1, latin1, false},
        {"C.UTF-8", -1, "", true},
        {"C.UTF-8", -1, "ab\xE2\x86", false},  // a sequence cut by the end of the file
        {"C.UTF-8", -1, longUtf8(30000), true},
        {"C.UTF-8", -1, lateInvalid, false},
        {"C.UTF-8", -1, std::string("\0\x01\x7F", 3), true},  // control bytes are ASCII
        {"C.UTF-8", 850, valid, false},
        {"C.UTF-8", 1208, valid, true},
        {"C", -1, valid, false},
        {"C", -1, "", false},
        {"C", 1208, valid, true},
        {"C", 1208, latin1, false},
        {"C", 437, valid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.setting) + " " + std::to_string(c.bytes.size()));
        const LocaleScope locale(c.locale);
        ASSERT_TRUE(locale.ok());
        gSettings.CodePage = static_cast<std::int16_t>(c.setting);
        EXPECT_EQ(loadsAsUtf8(c.bytes), c.utf8);
    }
}

TEST_F(Utf8ModeTest, TheDocumentsPageAndItsName)
{
    const LocaleScope locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    char buffer[16];
    struct Case {
        int setting;
        bool utf8;
        int page;
        const char* name;
    } cases[] = {
        {-1, true, 1208, "UTF-8"}, {-1, false, 850, "CP850"}, {1208, false, 850, "CP850"}, {437, false, 437, "CP437"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DocumentCodePage(c.setting, c.utf8), c.page) << c.setting;
        EXPECT_STREQ(CodePageShortName(c.page, buffer), c.name);
    }
}

TEST_F(Utf8ModeTest, OpeningNewAndReloadingDecideAlike)
{
    const LocaleScope locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    WriteFile(home / "u.txt", "\xE4\xB8\xAD\n");
    WriteFile(home / "l.txt", "\xE4\xB8\n");
    const int u = FirstFreeSlot();
    OpenDocumentWindow(NewDocumentRecord(u, -1), home / "u.txt", false);
    waitForLoad(u);
    const int l = FirstFreeSlot();
    OpenDocumentWindow(NewDocumentRecord(l, -1), home / "l.txt", false);
    waitForLoad(l);
    const int n = FirstFreeSlot();
    OpenDocumentWindow(NewDocumentRecord(n, -1), home / "new.txt", false);
    waitForLoad(n);
    EXPECT_TRUE(BufferAt(u)->utf8);
    EXPECT_FALSE(BufferAt(l)->utf8);
    EXPECT_TRUE(BufferAt(n)->utf8);  // a new file is empty

    // Reloading reads the bytes again: the file became valid UTF-8.
    WriteFile(home / "l.txt", "\xE4\xB8\xAD\n");
    ReplaceDocument(l, home / "l.txt");
    waitForLoad(l);
    EXPECT_TRUE(BufferAt(l)->utf8);

    // The scratch document of the searches across files starts empty.
    OpenScratchDocument(NewDocumentRecord(kScratchSlot, -1), kNoName, true);
    EXPECT_TRUE(BufferAt(kScratchSlot)->utf8);
    gSettings.CodePage = 850;
    OpenScratchDocument(NewDocumentRecord(kScratchSlot, -1), kNoName, true);
    EXPECT_FALSE(BufferAt(kScratchSlot)->utf8);
}

TEST_F(Utf8ModeTest, RoundTripsAreByteExact)
{
    const LocaleScope locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    std::string everyByte;
    for (int i = 0; i < 256; ++i) everyByte += static_cast<char>(i);
    const std::string texts[] = {
        "caf\xC3\xA9\r\n\xE4\xB8\xAD\xF0\x9F\x98\x80\n", "caf\xE9\n", everyByte, "\xEF\xBB\xBF" "bom\n",
        "\xC0\xAF overlong, \xED\xA0\x80 surrogate", longUtf8(25000), "",
    };
    for (const std::string& text : texts) {
        WriteFile(home / "in.txt", text);
        auto r = windowless();
        EditBuffer b;
        ReadFileIntoBuffer(*r, b, home / "in.txt");
        r->named = 1;
        ASSERT_EQ(SaveDocument(*r, b, home / "out.txt", false), 1);
        EXPECT_EQ(ReadFile(home / "out.txt"), text) << text.size();
    }
}

}  // namespace
}  // namespace tev::test
