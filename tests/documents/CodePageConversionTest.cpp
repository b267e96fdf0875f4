// Code page conversion: the translation of every pair of the offered code
// pages, round trips where both pages have the characters, bytes without
// a counterpart and control bytes kept, invalid sequences byte by byte, an
// unknown code page, and Undo of a conversion as one step.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/Dispatcher.h"
#include "core/TextStore.h"
#include "documents/CodePageConversion.h"
#include "platform/ProgramReset.h"
#include "settings/ProgramState.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingShell.h"

namespace tev {
namespace {

using test::LoadText;

constexpr std::array<int, 9> kPages = {863, 1004, 861, 850, 852, 865, 860, 857, 437};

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
    ShellScope scope_{shell_};
};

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
            ASSERT_TRUE(ConvertCodePage(b, from, to, error));
            const std::string converted = TextOf(b);
            ASSERT_EQ(converted.size(), 256u);
            int moved = 0;
            for (int i = 0; i < 256; ++i) {
                const auto x = static_cast<unsigned char>(i);
                const auto y = static_cast<unsigned char>(converted[static_cast<std::size_t>(i)]);
                if (i < 20) {
                    EXPECT_EQ(y, x);
                }
                // A byte that moved belongs to a character both pages have.
                if (y != x) {
                    ++moved;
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

TEST_F(CodePageConversionTest, InvalidSequencesAreTranslatedByteByByte)
{
    EditBuffer b;
    const std::string text = "a\x82\xa0z\x81";  // Shift-JIS lead bytes without their partners
    LoadText(b, text);
    std::string error;
    ASSERT_TRUE(ConvertCodePage(b, 932, 437, error)) << error;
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
    SetBindingArgument(args.bytes());
    EXPECT_EQ(ExecuteCommand(b, cmd::ConvertCodepage), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), "caf\xe9\nna\xf1ve\r\n\xa2");
    EXPECT_EQ(LastCodePageChoice().from, 437);
    EXPECT_EQ(LastCodePageChoice().to, 1004);
    EXPECT_EQ(ExecuteCommand(b, cmd::Undo), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), text);
    EXPECT_EQ(ExecuteCommand(b, cmd::Redo), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), "caf\xe9\nna\xf1ve\r\n\xa2");

    SetBindingArgument(CommandArgs().addInt16(437).addInt16(12345).bytes());
    EXPECT_EQ(ExecuteCommand(b, cmd::ConvertCodepage), CommandStatus::Failed);
    ASSERT_EQ(shell_.messages.size(), 1u);
    EXPECT_NE(shell_.messages[0].text.find("12345"), std::string::npos);
    EXPECT_EQ(TextOf(b), "caf\xe9\nna\xf1ve\r\n\xa2");
}

TEST_F(CodePageConversionTest, RefusedInReadOnlyModeAndWhilePrinting)
{
    EditBuffer b;
    LoadText(b, "caf\x82");
    gProgram.ReadOnlyMode = 1;
    SetBindingArgument(CommandArgs().addInt16(437).addInt16(1004).bytes());
    EXPECT_EQ(ExecuteCommand(b, cmd::ConvertCodepage), CommandStatus::RefusedReadOnly);
    gProgram.ReadOnlyMode = 0;
    b.printing = 1;
    SetBindingArgument(CommandArgs().addInt16(437).addInt16(1004).bytes());
    EXPECT_EQ(ExecuteCommand(b, cmd::ConvertCodepage), CommandStatus::RefusedPrinting);
    EXPECT_EQ(TextOf(b), "caf\x82");
}

TEST_F(CodePageConversionTest, TheSamePageChangesNothingButMarksTheDocumentModified)
{
    EditBuffer b;
    LoadText(b, "caf\x82\x01");
    std::string error;
    ASSERT_TRUE(ConvertCodePage(b, 850, 850, error));
    EXPECT_EQ(TextOf(b), "caf\x82\x01");
    EXPECT_EQ(b.modified, 1);
}

}  // namespace
}  // namespace tev
