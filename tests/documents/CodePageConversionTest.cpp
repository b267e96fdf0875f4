// Code page conversion: the translation of every pair of the offered code
// pages, round trips where both pages have the characters, bytes without
// a counterpart and control bytes kept, invalid sequences byte by byte, an
// unknown code page, and Undo of a conversion as one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "text/TextStore.h"
#include "commands/Dispatcher.h"
#include "documents/CodePageConversion.h"
#include "platform/ProgramReset.h"
#include "settings/ProgramState.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingShell.h"

namespace tev {
namespace {

using test::LoadText;

// The nine single-byte pages that EveryPairRoundTripsWhatBothPagesHave crosses with each other, 81
// ordered pairs in all, including each page with itself.
constexpr std::array<int, 9> kPages = {863, 1004, 861, 850, 852, 865, 860, 857, 437};

// Each test starts from a reset program state with the code page command registered, and ends by
// unregistering it and resetting again, so that LastCodePageChoice and gProgram flags do not carry
// over into the next test.
class CodePageConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        RegisterCodePageCommand();
    }
    void TearDown() override
    {
        UnregisterCodePageCommand();
        ResetProgramState();
    }
    test::RecordingShell shell_;
    // scope_ is declared after shell_, so it is built from a finished shell and destroyed before
    // the shell is; the tests read the messages it records from shell_.messages.
    ShellScope scope_{shell_};
};

// Byte i sits at index i, so after a length-preserving conversion converted[i] is exactly what
// byte i became.
std::string everyByte()
{
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

TEST_F(CodePageConversionTest, KnownCharactersMoveToTheirPlaceInTheOtherPage)
{
    struct Case {
        int from, to;
        unsigned char byte, expected;
    } cases[] = {
        {437, 850, 0x9B, 0xBD},   // cent sign
        {850, 1004, 0x82, 0xE9},  // e acute
        {1004, 437, 0xE9, 0x82},
        {860, 857, 0x84, 0xC6},   // a tilde
        {437, 852, 0x8A, 0x8A},   // e grave: not in Latin 2, kept
        {863, 437, 0x86, 0x86},   // pilcrow: not in 437, kept
        {850, 437, 0x0A, 0x0A},   // controls pass
        {437, 850, 'A', 'A'},
    };
    for (const Case& c : cases) {
        std::string error;
        // Make yields a value that tests as false on failure, with the reason in error; when it
        // succeeds it is called with one byte and returns that byte's counterpart.
        const auto t = CodePageTranslation::Make(c.from, c.to, error);
        ASSERT_TRUE(t) << error;
        EXPECT_EQ((*t)(c.byte), c.expected) << c.from << " -> " << c.to << " byte " << int(c.byte);
    }
}

TEST_F(CodePageConversionTest, EveryPairRoundTripsWhatBothPagesHave)
{
    const std::string all = everyByte();
    for (int from : kPages) {
        for (int to : kPages) {
            std::string error;
            const auto there = CodePageTranslation::Make(from, to, error);
            const auto back = CodePageTranslation::Make(to, from, error);
            ASSERT_TRUE(there && back) << from << " " << to << ": " << error;
            EditBuffer b;
            LoadText(b, all);
            // The buffer is converted by ConvertCodePage; the translations from Make serve only to
            // check the result, and back is used to map moved bytes home.
            ASSERT_TRUE(ConvertCodePage(b, from, to, error));
            const std::string converted = TextOf(b);
            // Between two single-byte pages every byte maps to exactly one byte, so the length
            // stays 256.
            ASSERT_EQ(converted.size(), 256u);
            int moved = 0;
            for (int i = 0; i < 256; ++i) {
                const auto x = static_cast<unsigned char>(i);
                const auto y = static_cast<unsigned char>(converted[static_cast<std::size_t>(i)]);
                // The first twenty bytes must stay where they are for every pair.
                if (i < 20) {
                    EXPECT_EQ(y, x);
                }
                // A byte that moved belongs to a character both pages have.
                if (y != x) {
                    ++moved;
                    // Only bytes that moved are checked going back, so a byte the target page
                    // lacks, which stays in place, passes without a round trip.
                    EXPECT_EQ((*back)(y), x) << from << " -> " << to << " byte " << i;
                }
            }
            if (from == to) {
                EXPECT_EQ(moved, 0);
            } else if (from != 861 && to != 861 && (from == 1004 || to == 1004)) {
                EXPECT_GT(moved, 20) << from << " " << to;
            }
        }
    }
}

TEST_F(CodePageConversionTest, CharactersTheOtherSinglebytePageLacksAreCounted)
{
    struct Case {
        const char* name;
        int from, to;
        std::string before, after;
        std::int64_t unmapped;
        LineNo firstLine;
    };
    const Case cases[] = {
        {"alpha and gamma are not in 850", 437, 850, "x\n\x9B\n\xE0\xE1\xE2", "x\n\xBD\n\xE0\xE1\xE2", 2, 3},
        {"all of them are in 437", 850, 437, "\x82\x9C", "\x82\x9C", 0, 0},
        {"e grave is not in Latin 2", 437, 852, "\x8A", "\x8A", 1, 1},
        {"lead bytes are no characters", 932, 437, "a\x82\xa0z\x81", "a\x82\xa0z\x81", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBuffer b;
        LoadText(b, c.before);
        std::string error;
        Unmapped unmapped;
        ASSERT_TRUE(ConvertCodePage(b, c.from, c.to, error, &unmapped)) << error;
        EXPECT_EQ(TextOf(b), c.after);
        EXPECT_EQ(unmapped.count, c.unmapped);
        // firstLine is compared only when something was counted; the 0 given for cases without
        // unmapped characters is never checked.
        if (c.unmapped) EXPECT_EQ(unmapped.firstLine, c.firstLine);
    }
    // The command says so, as it does for UTF-8.
    EditBuffer b;
    LoadText(b, "\xE0");
    // The command takes the source and target pages as two 16-bit arguments and reports the count
    // as one message, here in the singular form.
    EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::ConvertCodepage, CommandArgs().addInt16(437).addInt16(850))), CommandStatus::Done);
    ASSERT_EQ(shell_.messages.size(), 1u);
    EXPECT_EQ(shell_.messages[0].text, "1 character could not be converted; it is in line 1.");
}

TEST_F(CodePageConversionTest, InvalidSequencesAreTranslatedByteByByte)
{
    EditBuffer b;
    const std::string text = "a\x82\xa0z\x81";  // Shift-JIS lead bytes without their partners
    LoadText(b, text);
    std::string error;
    ASSERT_TRUE(ConvertCodePage(b, 932, 437, error)) << error;
    // None of these bytes changes, yet the buffer is still marked modified.
    EXPECT_EQ(TextOf(b), text);
    EXPECT_EQ(b.modified, 1);
}

TEST_F(CodePageConversionTest, TheCommandIsOneUndoStepAndRejectsAnUnknownPage)
{
    EditBuffer b;
    const std::string text = "caf\x82\nna\xa4ve\r\n\x9b";
    LoadText(b, text);
    b.host = nullptr;
    const CommandArgs args = CommandArgs().addInt16(437).addInt16(1004);
    // The conversion produces no message because every byte has a counterpart; this is why the
    // failing command further down leaves exactly one message.
    EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::ConvertCodepage, args)), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), "caf\xe9\nna\xf1ve\r\n\xa2");
    EXPECT_EQ(LastCodePageChoice().from, 437);
    EXPECT_EQ(LastCodePageChoice().to, 1004);
    // A single Undo reverts every converted byte on all three lines, and a single Redo reapplies
    // them all.
    EXPECT_EQ(ExecuteCommand(b, cmd::Undo), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), text);
    EXPECT_EQ(ExecuteCommand(b, cmd::Redo), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), "caf\xe9\nna\xf1ve\r\n\xa2");

    // An unknown target page fails, names the page in its message and leaves the converted text as
    // Redo left it.
    EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::ConvertCodepage, CommandArgs().addInt16(437).addInt16(12345))), CommandStatus::Failed);
    ASSERT_EQ(shell_.messages.size(), 1u);
    EXPECT_NE(shell_.messages[0].text.find("12345"), std::string::npos);
    EXPECT_EQ(TextOf(b), "caf\xe9\nna\xf1ve\r\n\xa2");
}

TEST_F(CodePageConversionTest, RefusedInReadOnlyModeAndWhilePrinting)
{
    EditBuffer b;
    LoadText(b, "caf\x82");
    gProgram.ReadOnlyMode = 1;
    // Read-only mode is checked first; once it is cleared, the printing flag refuses the command
    // too, and the text is untouched in both cases.
    EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::ConvertCodepage, CommandArgs().addInt16(437).addInt16(1004))), CommandStatus::RefusedReadOnly);
    gProgram.ReadOnlyMode = 0;
    b.busy.printing = 1;
    EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::ConvertCodepage, CommandArgs().addInt16(437).addInt16(1004))), CommandStatus::RefusedPrinting);
    EXPECT_EQ(TextOf(b), "caf\x82");
}

TEST_F(CodePageConversionTest, TheSamePageChangesNothingButMarksTheDocumentModified)
{
    EditBuffer b;
    LoadText(b, "caf\x82\x01");
    std::string error;
    // Converting a page to itself leaves every byte, control bytes included, as it is, but still
    // sets modified to 1.
    ASSERT_TRUE(ConvertCodePage(b, 850, 850, error));
    EXPECT_EQ(TextOf(b), "caf\x82\x01");
    EXPECT_EQ(b.modified, 1);
}

// Between UTF-8 and a single-byte page the text changes length; a
// character the other page lacks keeps its bytes and is counted, and the
// document's mode follows the conversion.
TEST_F(CodePageConversionTest, ToAndFromUtf8ThroughThePagesCharacters)
{
    struct Case {
        const char* name;
        int from, to;
        std::string before, after;
        std::int64_t unmapped;
        LineNo firstLine;
        // This is the expected value of b.utf8 after the conversion, not before it.
        bool utf8;
    };
    const Case cases[] = {
        {"850 to UTF-8", 850, 1208, "caf\x82\r\n\x9B\xC9x", "caf\xC3\xA9\r\n\xC3\xB8\xE2\x95\x94x", 0, 0, true},
        {"UTF-8 to 850", 1208, 850, "caf\xC3\xA9\r\n\xC3\xB8\xE2\x95\x94x", "caf\x82\r\n\x9B\xC9x", 0, 0, false},
        {"UTF-8 to 850, unmappable kept", 1208, 850, "\xC3\xA9\n\xE2\x86\x92x\n\xE4\xB8\xAD", "\x82\n\xE2\x86\x92x\n\xE4\xB8\xAD", 2, 2, false},
        {"UTF-8 to 437, invalid byte stays", 1208, 437, "a\xFF\xC3\xA9", "a\xFF\x82", 0, 0, false},
        {"1004 to UTF-8, byte without a character", 1004, 1208, "\xE9\n\n\x81", "\xC3\xA9\n\n\x81", 1, 3, true},
        {"UTF-8 to UTF-8", 1208, 1208, "\xC3\xA9", "\xC3\xA9", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBuffer b;
        LoadText(b, c.before);
        // The mode must match the source page before converting, because the tests check that the
        // conversion switches it to match the target page.
        b.utf8 = c.from == 1208;
        std::string error;
        Unmapped unmapped;
        ASSERT_TRUE(ConvertCodePage(b, c.from, c.to, error, &unmapped)) << error;
        EXPECT_EQ(TextOf(b), c.after);
        EXPECT_EQ(unmapped.count, c.unmapped);
        if (c.unmapped) {
            EXPECT_EQ(unmapped.firstLine, c.firstLine);
        }
        EXPECT_EQ(b.utf8, c.utf8);
        // The lengths of the lines change, so the line count and the buffer's chain must both be
        // rebuilt correctly: one line more than there are line feeds.
        EXPECT_EQ(b.lineCount, 1 + std::count(c.after.begin(), c.after.end(), '\n'));
        EXPECT_TRUE(test::ChainIsSound(b));
    }
}

TEST_F(CodePageConversionTest, TheCommandReportsUnmappableCharactersAndUndoesInOneStep)
{
    EditBuffer b;
    const std::string text = "\xC3\xA9\n\xE2\x86\x92\xE2\x86\x92";
    LoadText(b, text);
    b.utf8 = true;
    EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::ConvertCodepage, CommandArgs().addInt16(1208).addInt16(850))), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), "\x82\n\xE2\x86\x92\xE2\x86\x92");
    ASSERT_EQ(shell_.messages.size(), 1u);
    EXPECT_EQ(shell_.messages[0].text, "2 characters could not be converted; the first is in line 2.");
    EXPECT_FALSE(b.utf8);
    // The document's reading follows its bytes through undo and redo.
    EXPECT_EQ(ExecuteCommand(b, cmd::Undo), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), text);
    EXPECT_TRUE(b.utf8);
    EXPECT_EQ(ExecuteCommand(b, cmd::Redo), CommandStatus::Done);
    EXPECT_FALSE(b.utf8);
    EXPECT_EQ(ExecuteCommand(b, cmd::Undo), CommandStatus::Done);
    EXPECT_TRUE(b.utf8);

    EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::ConvertCodepage, CommandArgs().addInt16(1208).addInt16(12345))), CommandStatus::Failed);
    EXPECT_EQ(TextOf(b), text);
}

}  // namespace
}  // namespace tev
