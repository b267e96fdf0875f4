// The runner of key binding file macros, on a buffer without a window:
// steps in order, one undo step, and a nesting limit that stops the whole
// run and says so once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/Dispatcher.h"
#include "keys/BindingMacroRunner.h"
#include "platform/ProgramReset.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingShell.h"

namespace tev {
namespace {

// Each test starts and ends with ResetProgramState, and the runner's problem messages are
// collected into problems, so a test can count how many times a run was reported.
class BindingMacroRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        // The callback receives every message the runner gives for a buffer; the nesting tests
        // check its size to show a stopped run is told exactly once.
        InstallBindingMacroRunner([this](EditBuffer&, const std::string& message) { problems.push_back(message); });
    }
    void TearDown() override { ResetProgramState(); }

    // Parses the text into a catalogue-only set and puts it in force; an ASSERT inside a void
    // helper returns only from the helper, so a parse error fails the test while the caller goes
    // on.
    void install(const std::string& text)
    {
        KeyBindingSet set = KeyBindingSet::CatalogueOnly();
        const auto err = ParseKeyBindings(text, set);
        ASSERT_FALSE(err) << err->message;
        InstallKeyBindings(std::move(set));
    }
    // Yields -1 when no command has the name, so a misspelt name runs an id that starts no macro
    // rather than throwing.
    CommandId idOf(const std::string& name) { return KeyBindings().findCommand(name).value_or(-1); }

    std::vector<std::string> problems;
};

// Macro M0 types "x"; each Mi calls M(i-1), then types "y".
std::string chain(int count)
{
    // For count 3 the text defines M0 "x", M1 M0 "y" and M2 M1 "y"; running M2 types x, then M1's
    // y, then M2's y, giving "xyy" at three levels of nesting.
    std::string text = "MACRO M0 \"x\" END\n";
    for (int i = 1; i < count; ++i) text += "MACRO M" + std::to_string(i) + " M" + std::to_string(i - 1) + " \"y\" END\n";
    return text;
}

TEST_F(BindingMacroRunnerTest, StepsRunInOrderAsOneUndoStep)
{
    // Outer types a, then runs Inner, which types b and steps right over the 1, then types c: "12"
    // becomes "ab1c2", and a single Undo must bring back "12".
    install("MACRO Inner \"b\" CursorRight END\nMACRO Outer \"a\" Inner \"c\" END\n");
    EditBuffer b;
    test::LoadText(b, "12");
    EXPECT_EQ(ExecuteCommand(b, idOf("Outer")), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), "ab1c2");
    EXPECT_EQ(b.busy.bindingMacros, 0);
    Undo(b);
    EXPECT_EQ(TextOf(b), "12");
    EXPECT_TRUE(problems.empty());
}

TEST_F(BindingMacroRunnerTest, IdsThatStartNoMacroAreUnknown)
{
    // Macro A takes ids 500 to 502 (two steps and its end step), so only 500 starts a macro.
    install("MACRO A CursorUp CursorDown END\n");
    EditBuffer b;
    test::LoadText(b, "");
    EXPECT_EQ(ExecuteCommand(b, 501), CommandStatus::Unknown);  // mid-macro
    EXPECT_EQ(ExecuteCommand(b, 503), CommandStatus::Unknown);  // past the end
}

TEST_F(BindingMacroRunnerTest, NestingBeyondTheLimitStopsTheWholeRunAndIsToldOnce)
{
    struct Case {
        int chain;
        CommandStatus status;
        std::string text;
    };
    // A chain of exactly kMaxBindingMacroNesting levels runs and types x followed by one y per
    // level above the first; one level more is stopped with the text left empty; 20000 levels must
    // be stopped the same way.
    const Case cases[] = {
        {kMaxBindingMacroNesting, CommandStatus::Done, "x" + std::string(kMaxBindingMacroNesting - 1, 'y')},
        {kMaxBindingMacroNesting + 1, CommandStatus::NestingTooDeep, ""},
        {20000, CommandStatus::NestingTooDeep, ""},
    };
    for (const Case& c : cases) {
        install(chain(c.chain));
        problems.clear();
        EditBuffer b;
        test::LoadText(b, "");
        // The top macro is the last one in the chain, the one that reaches every other.
        const std::string top = "M" + std::to_string(c.chain - 1);
        EXPECT_EQ(ExecuteCommand(b, idOf(top)), c.status) << c.chain;
        EXPECT_EQ(TextOf(b), c.text) << c.chain;
        EXPECT_EQ(b.busy.bindingMacros, 0) << c.chain;
        if (c.status == CommandStatus::Done) {
            EXPECT_TRUE(problems.empty()) << c.chain;
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << c.chain;
        EXPECT_EQ(problems[0], "Command macro \"" + top + "\" stopped: its macros call macros more than " +
                                   std::to_string(kMaxBindingMacroNesting) + " levels deep.");
        // The count starts again at the next run.
        problems.clear();
        // M1 needs only two levels, so it runs to completion on the emptied buffer; this shows the
        // depth count does not carry over from the stopped run.
        EXPECT_EQ(ExecuteCommand(b, idOf("M1")), CommandStatus::Done) << c.chain;
        EXPECT_EQ(TextOf(b), "xy") << c.chain;
        EXPECT_TRUE(problems.empty()) << c.chain;
    }
}

TEST_F(BindingMacroRunnerTest, AStoppedMacroCalledTwiceInOneRunIsToldOnce)
{
    // Twice calls the too-deep macro twice; the first call stops the whole run, so one message
    // comes and it names Twice, the macro that was run, not the one that went too deep.
    install(chain(kMaxBindingMacroNesting + 1) + "MACRO Twice M" + std::to_string(kMaxBindingMacroNesting) + " M" +
            std::to_string(kMaxBindingMacroNesting) + " END\n");
    EditBuffer b;
    test::LoadText(b, "");
    EXPECT_EQ(ExecuteCommand(b, idOf("Twice")), CommandStatus::NestingTooDeep);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("\"Twice\""), std::string::npos) << problems[0];
}

TEST_F(BindingMacroRunnerTest, WithoutAReportProblemsGoToTheShellOverTheDocument)
{
    test::RecordingShell sh;
    test::ScopedShell scoped(sh);
    // Installed without a callback, the runner sends its problems to the shell, and the message
    // carries the buffer's slot as its owner.
    InstallBindingMacroRunner();
    install(chain(kMaxBindingMacroNesting + 1));
    EditBuffer b;
    test::LoadText(b, "");
    b.slot = 3;
    EXPECT_EQ(ExecuteCommand(b, idOf("M" + std::to_string(kMaxBindingMacroNesting))), CommandStatus::NestingTooDeep);
    ASSERT_EQ(sh.messages.size(), 1u);
    EXPECT_EQ(sh.messages[0].ownerSlot, 3);
    EXPECT_EQ(sh.messages[0].title, "Error");
}

}  // namespace
}  // namespace tev
