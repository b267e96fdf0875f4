/*
 * Checks the UTF-8 helpers against one another. It decodes single sequences, checks the length and
 * code point of each, and checks that whole-text validation matches. It compares an incremental
 * validator, fed a text in three pieces, with the whole-text check. It also checks the display
 * width of characters, and the decoding and finding of character starts across buffer chunks.
 */
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/BufferCheck.h"

namespace tev {
namespace {

// Reinterprets the string's bytes as unsigned for the byte-based API; the pointer lives only as
// long as the string does.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct SequenceCase {
    const char* name;
    std::string bytes;
    int length;  // 0: not a valid sequence at the first byte
    char32_t code;
};

TEST(Utf8Test, SequencesAreValidatedByTheirLeadAndContinuationBytes)
{
    const SequenceCase cases[] = {
        {"ascii", "a", 1, U'a'},
        {"two bytes", "\xC3\xA9", 2, 0xE9},
        {"three bytes", "\xE2\x86\x92", 3, 0x2192},
        {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
        {"highest scalar", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"stray continuation", "\x80", 0, 0},
        {"overlong two-byte", "\xC0\xAF", 0, 0},
        {"overlong three-byte", "\xE0\x80\xAF", 0, 0},
        {"surrogate", "\xED\xA0\x80", 0, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"cut short", "\xE2\x86", 0, 0},
        {"lead then ascii", "\xC3" "a", 0, 0},
        {"latin-1 byte", "\xE9t\xE9", 0, 0},
    };
    for (const SequenceCase& c : cases) {
        char32_t code = 0;
        // The returned length is that of the sequence at the first byte, so a valid sequence
        // followed by more bytes still reports only its own length.
        EXPECT_EQ(Utf8SequenceAt(U(c.bytes), c.bytes.size(), &code), c.length) << c.name;
        if (c.length > 0) {
            EXPECT_EQ(code, c.code) << c.name;
        }
        // A text is valid exactly when its first sequence covers every byte. For example,
        // "\xE9t\xE9" gives 0, not 3, so it is invalid.
        EXPECT_EQ(IsValidUtf8(U(c.bytes), c.bytes.size()), c.length == static_cast<int>(c.bytes.size())) << c.name;
    }
}

TEST(Utf8Test, TheValidatorAgreesWithAWholeCheckWhereverTheTextIsCut)
{
    const std::string texts[] = {
        "plain ascii text that is long enough for the word steps",
        "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x98\x80 \xD0\x9F\xD1\x80\xD0\xB8 \xE6\xBC\xA2\xE5\xAD\x97",
        "caf\xE9 latin-1",
        "ends cut \xE2\x86",
        "bad second \xE0\x80\xAF",
    };
    for (const std::string& t : texts) {
        const bool whole = IsValidUtf8(U(t), t.size());
        for (std::size_t cut1 = 0; cut1 <= t.size(); ++cut1) {
            // Stepping cut2 by 3 keeps the loops small. The pieces may be empty, and a sequence
            // cut at the text's end, like "\xE2\x86", must still fail at finish().
            for (std::size_t cut2 = cut1; cut2 <= t.size(); cut2 += 3) {
                Utf8Validator v;
                v.feed(U(t), cut1);
                v.feed(U(t) + cut1, cut2 - cut1);
                v.feed(U(t) + cut2, t.size() - cut2);
                ASSERT_EQ(v.finish(), whole) << t << " cut at " << cut1 << "," << cut2;
            }
        }
    }
}

TEST(Utf8Test, WideCharactersTakeTwoColumnsAndNoneTakesNone)
{
    EXPECT_EQ(CharColumns(U'a'), 1);
    EXPECT_EQ(CharColumns(0xE9), 1);
    EXPECT_EQ(CharColumns(0x0301), 1);  // a combining mark still gets its own column
    EXPECT_EQ(CharColumns(0x6F22), 2);  // CJK ideograph
    EXPECT_EQ(CharColumns(0xAC00), 2);  // Hangul syllable
    EXPECT_EQ(CharColumns(0xFF21), 2);  // fullwidth A
    EXPECT_EQ(CharColumns(0x1F600), 2);
    EXPECT_EQ(CharColumns(0x0416), 1);  // Cyrillic
}

TEST(Utf8Test, SequencesAcrossChunksAreReadWholeAndCharacterStartsFound)
{
    EditBuffer b;
    // Nine bytes a round do not divide the chunk size: sequences straddle
    // chunk ends.
    std::string text;
    // Each round is 3 + 4 + 2 = 9 bytes, so 36000 bytes and 4000 * 3 = 12000 characters in all.
    for (int i = 0; i < 4000; ++i) text += "\xE2\x86\x92\xF0\x9F\x98\x80\xC3\xA9";
    test::LoadText(b, text);
    ReadPoint p{b.chunks.head(), 0, 0};
    Pos pos = 0;
    int characters = 0;
    while (pos < b.length()) {
        const Pos start = pos;
        const int n = Utf8SequenceAt(b.chunks, p, pos);
        ASSERT_GT(n, 0) << pos;
        // Every byte inside a sequence, continuation bytes included, must map back to the
        // sequence's first byte.
        for (int i = 0; i < n; ++i) ASSERT_EQ(CharacterStart(b.chunks, p, start + i), start) << start + i;
        pos += n;
        ++characters;
    }
    EXPECT_EQ(characters, 4000 * 3);
}

}  // namespace
}  // namespace tev
