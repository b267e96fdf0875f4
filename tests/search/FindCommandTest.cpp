// FindText, ReplaceText and RepeatFind through the dispatcher on small
// marked texts ('|' cursor, '[' ']' block): options, scope, origin,
// direction, prompt answers from a fake prompt, repeat counts, histories,
// the undo step of a replace and the journal's limit.
#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <random>

#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "search/FindCommands.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "tests/commands/CommandRunner.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/QueueShell.h"

namespace tev::test {
namespace {

using V = std::vector<std::string>;

struct FindFixture {
    const char* name;
    const char* options;  // CommandRunner options
    const char* before;
    V commands;           // "Find=text/opts", "Replace=text/repl/opts", or a CommandRunner command
    const char* after;
    const char* answers = "";  // the prompt's answers in order: Y(es) N(o) A(ll) C(ancel)
    const char* status = "done";
};

void PrintTo(const FindFixture& f, std::ostream* os)
{
    *os << f.name;
}

std::vector<std::string> split(const std::string& s)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t slash = s.find('/', at);
        parts.push_back(s.substr(at, slash - at));
        if (slash == std::string::npos) return parts;
        at = slash + 1;
    }
}

CommandStatus runCommand(EditBuffer& b, const std::string& command)
{
    for (const auto& [prefix, id] : {std::pair<const char*, CommandId>{"Find=", cmd::FindText}, {"Replace=", cmd::ReplaceText}}) {
        const std::string p = prefix;
        if (command.rfind(p, 0) != 0) continue;
        CommandArgs args;
        for (const std::string& part : split(command.substr(p.size()))) args.addText(part);
        return ExecuteCommand(b, ArgumentRequest(id, args));
    }
    return RunNamed(b, command);
}

// The shell of these tests: work posted for the main thread waits until the
// test drains it, as the program's event loop would run it later.
QueueShell* gShell = nullptr;

// Runs a command; a run it starts on a worker ends (its end on this, the
// main thread) before the next command, as in the batch mode.
CommandStatus run(EditBuffer& b, const std::string& command)
{
    const CommandStatus s = runCommand(b, command);
    gShell->queue.runUntil([&b] {
        std::lock_guard<std::recursive_mutex> g(b.lock);
        return !IsBufferBusy(b);
    });
    return s;
}

class FindCommands : public ::testing::TestWithParam<FindFixture> {
protected:
    void SetUp() override
    {
        ResetProgramState();
        RegisterSearchCommands();
        gShell = &shell_;
    }
    QueueShell shell_;
    ShellScope scope_{shell_};
    void TearDown() override
    {
        UnregisterSearchCommands();
        ResetProgramState();
    }
};

TEST_P(FindCommands, Runs)
{
    const FindFixture& f = GetParam();
    EditBuffer b;
    RecordingHost host;
    Prepare(b, f.options, f.before, 0);
    b.host = &host;
    std::deque<int> answers;
    for (const char* a = f.answers; *a; ++a)
        answers.push_back(*a == 'Y' ? kPromptReplace : *a == 'N' ? kPromptSkip : *a == 'A' ? kPromptAll : kPromptCancel);
    int asked = 0;
    SetReplacePrompt([&](EditBuffer& shown, TextMatch m, std::function<void(int)> answer) {
        {
            // The cursor stands at the occurrence, which shows as the block.
            std::lock_guard<std::recursive_mutex> g(shown.lock);
            EXPECT_EQ(shown.cursor.pos, m.start);
            EXPECT_EQ(shown.block.begin.pos, m.start);
            EXPECT_EQ(shown.block.end.pos, m.end);
        }
        ++asked;
        ASSERT_FALSE(answers.empty()) << "asked more often than answered";
        const int a = answers.front();
        answers.pop_front();
        answer(a);
    });
    CommandStatus last = CommandStatus::Done;
    for (const std::string& c : f.commands) last = run(b, c);
    EXPECT_EQ(Marked(b), f.after);
    EXPECT_STREQ(StatusText(last), f.status);
    EXPECT_TRUE(answers.empty()) << "prompt answers left over";
    EXPECT_TRUE(ChainIsSound(b));
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
    b.host = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Find, FindCommands,
    ::testing::Values(
        FindFixture{"ForwardFromTheCursor", "", "x|ab ab", V{"Find=ab/"}, "xab| ab"},
        FindFixture{"OptionsMayBeLeftOut", "", "x|ab ab", V{"Find=ab"}, "xab| ab"},
        FindFixture{"RepeatFindGoesOn", "", "|ab ab", V{"Find=ab/", "RepeatFind"}, "ab ab|"},
        FindFixture{"AdjacentHitsOneAfterAnother", "", "|aaa", V{"Find=a/G", "RepeatFind", "RepeatFind"}, "aaa|"},
        FindFixture{"NotFoundLeavesTheCursor", "", "a|b", V{"Find=zz/"}, "a|b"},
        FindFixture{"EntireScopeFindsAHitAtZero", "", "axa|", V{"Find=a/D"}, "a|xa"},
        FindFixture{"RegexEntireScopeFindsAHitAtZero", "", "axa|", V{"Find=a/GD"}, "a|xa"},
        FindFixture{"RepeatAfterEntireScopeGoesOnFromTheCursor", "", "axa|", V{"Find=a/D", "RepeatFind"}, "axa|"},
        FindFixture{"CaseFolding", "", "|xABC", V{"Find=abc/U"}, "xABC|"},
        FindFixture{"CaseSensitiveMisses", "", "|xABC", V{"Find=abc/"}, "|xABC"},
        FindFixture{"WholeWords", "", "|print int", V{"Find=int/W"}, "print int|"},
        FindFixture{"Backward", "", "ab ab|", V{"Find=ab/B"}, "ab |ab"},
        FindFixture{"BackwardReachesZero", "", "ab ab|", V{"Find=ab/B", "RepeatFind"}, "|ab ab"},
        FindFixture{"BlockScope", "persistent", "|ab [x ab] ab", V{"Find=ab/SD"}, "ab [x ab]| ab"},
        FindFixture{"BlockScopeWithoutHit", "persistent", "|ab [x] ab", V{"Find=ab/S"}, "|ab [x] ab"},
        FindFixture{"WholeTextIgnoresTheBlock", "persistent", "|x [y] ab", V{"Find=ab/"}, "x [y] ab|"},
        FindFixture{"EscapesInTheFindText", "", "|a\tb", V{"Find=a\\009b/E"}, "a\tb|"},
        FindFixture{"FindInReadOnlyMode", "ro", "|ab", V{"Find=b/"}, "ab|"},
        FindFixture{"RepeatFindOfAFindInReadOnlyMode", "", "|abab", V{"Find=b/", "!ro", "RepeatFind"}, "abab|"},
        FindFixture{"RepeatFindBeforeAnyFind", "", "a|b", V{"RepeatFind"}, "a|b"},
        // The empty match on the LF of a CR LF pair would put the cursor
        // back before the CR, where the search stood: it is passed over.
        FindFixture{"RepeatFindMovesOnOverCrLf", "", "|a\r\nb", V{"Find=x*/G", "RepeatFind", "RepeatFind"}, "a\r\n|b"},
        FindFixture{"RepeatFindBackwardMovesOnOverCrLf", "", "a\r\nb|", V{"Find=[^x]/GB", "RepeatFind", "RepeatFind"}, "|a\r\nb"},
        FindFixture{"EmptyFindTextDoesNothing", "", "a|b", V{"Find=/"}, "a|b"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Replace, FindCommands,
    ::testing::Values(
        FindFixture{"OneWithoutPrompt", "", "|ab ab", V{"Replace=ab/x/N"}, "x| ab"},
        FindFixture{"AllAdjacentHits", "", "|aaaa", V{"Replace=a/b/NA"}, "bbbb|"},
        FindFixture{"AllAdjacentRegexHitsFromZero", "", "aaaa|", V{"Replace=a/b/GNAD"}, "bbbb|"},
        FindFixture{"ResumesAfterTheInsertedText", "", "|aaa", V{"Replace=a/aa/NA"}, "aaaaaa|"},
        FindFixture{"ShorterAndLonger", "", "|ab\nab", V{"Replace=ab/xyz/NA"}, "xyz\nxyz|"},
        // In place, the chunk's counts of high bytes follow the bytes.
        FindFixture{"SameLengthHighBytes", "", "|ab ab", V{"Replace=ab/\xC3\xA9/NA"}, "\xC3\xA9 \xC3\xA9|"},
        FindFixture{"SameLengthInUtf8Text", "utf8", "|ab\xC3\xA9 ab", V{"Replace=ab/\xC3\xA9/NA", "CursorLeft"},
                    "\xC3\xA9\xC3\xA9 |\xC3\xA9"},
        FindFixture{"ByNothing", "", "|abcab", V{"Replace=ab//NA"}, "c|"},
        FindFixture{"LineFeedsInTheReplacement", "", "|a-b", V{"Replace=-/\\010/ENA"}, "a\n|b"},
        FindFixture{"CountOfThree", "", "|ab ab ab ab", V{"Replace=ab/x/N3"}, "x x x| ab"},
        FindFixture{"CountThenAll", "", "|ab ab ab ab", V{"Replace=ab/x/AN3"}, "x x x x|"},
        FindFixture{"CountOfThirtyNineDigits", "", "|aaa", V{"Replace=a/b/N999999999999999999999999999999999999999"}, "bbb|"},
        FindFixture{"BackwardAll", "", "ab ab ab|", V{"Replace=ab/x/BNA"}, "|x x x"},
        FindFixture{"BlockScopeAll", "persistent", "ab [ab ab] ab|", V{"Replace=ab/xyz/SDNA"}, "ab [xyz xyz]| ab"},
        FindFixture{"WholeWordsAndCase", "", "|Int print INT", V{"Replace=int/long/UWNA"}, "long print long|"},
        FindFixture{"PromptYesReplacesOne", "", "|ab ab", V{"Replace=ab/x/"}, "x| ab", "Y"},
        FindFixture{"PromptNoThenYes", "", "|ab ab ab", V{"Replace=ab/x/A"}, "ab x x|", "NYY"},
        FindFixture{"PromptAllTakesTheRest", "", "|ab ab ab", V{"Replace=ab/x/"}, "x x x|", "A"},
        FindFixture{"PromptCancelStops", "", "|ab ab ab", V{"Replace=ab/x/A"}, "x |ab ab", "YC"},
        FindFixture{"RepeatOfAReplace", "", "|ab ab", V{"Replace=ab/x/N", "RepeatFind"}, "x x|"},
        FindFixture{"RepeatOfAReplaceRefusedReadOnly", "", "|ab ab", V{"Replace=ab/x/N", "!ro", "RepeatFind"}, "x| ab", "", "refused: read-only"},
        FindFixture{"ReplaceRefusedReadOnly", "ro", "|ab", V{"Replace=ab/x/N"}, "|ab", "", "refused: read-only"}),
    [](const auto& info) { return std::string(info.param.name); });

class FindState : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        RegisterSearchCommands();
        gShell = &shell;
    }
    QueueShell shell;
    ShellScope scope_{shell};
    void TearDown() override
    {
        UnregisterSearchCommands();
        ResetProgramState();
    }
};

TEST_F(FindState, HistoryKeepsTenTextsOldestFirst)
{
    std::array<std::string, 10> h{};
    std::int32_t index = 0;
    for (int i = 0; i < 5; ++i) AddToHistory(h, index, "t" + std::to_string(i));
    EXPECT_EQ(index, 4);
    AddToHistory(h, index, "t1");  // equal to an entry: that entry becomes current
    EXPECT_EQ(index, 1);
    EXPECT_EQ(h[5], "");
    for (int i = 5; i < 11; ++i) AddToHistory(h, index, "t" + std::to_string(i));
    EXPECT_EQ(index, 9);
    EXPECT_EQ(h[0], "t1");
    EXPECT_EQ(h[9], "t10");
}

TEST_F(FindState, ArgumentsFillTheHistoriesAndOptions)
{
    EditBuffer b;
    LoadText(b, "ab");
    ASSERT_EQ(run(b, "Replace=a/b/uwebgds12"), CommandStatus::Done);
    const FindAndReplace& f = gProfile.findAndReplace;
    EXPECT_EQ(CurrentFindText(f), "a");
    EXPECT_EQ(CurrentReplaceText(f), "b");
    EXPECT_EQ(f.CaseSensitive, 0);
    EXPECT_EQ(f.WholeWords, 1);
    EXPECT_EQ(f.EscapeCharacters, 1);
    EXPECT_EQ(f.Direction, 2);
    EXPECT_EQ(f.RegularExpressions, 1);
    EXPECT_EQ(f.Origin, 2);
    EXPECT_EQ(f.Scope, 1);
    EXPECT_EQ(f.RepeatCount, 12);
    EXPECT_EQ(f.PromptOnReplace, 1);
    // The options go back to their defaults with every argument; replace
    // all keeps its value.
    gProfile.findAndReplace.ReplaceAll = 1;
    ASSERT_EQ(run(b, "Find=x/"), CommandStatus::Done);
    EXPECT_EQ(f.CaseSensitive, 1);
    EXPECT_EQ(f.Direction, 1);
    EXPECT_EQ(f.RepeatCount, 1);
    EXPECT_EQ(f.ReplaceAll, 1);
    EXPECT_EQ(CurrentFindText(f), "x");
    EXPECT_EQ(f.FindHistory[0], "a");
}

TEST_F(FindState, MalformedArgumentsAreRefused)
{
    EditBuffer b;
    LoadText(b, "ab");
    std::vector<unsigned char> cut = CommandArgs().addText("ab").bytes();
    cut[0] = 200;  // an item longer than its block
    EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::FindText, CommandArgs(cut))), CommandStatus::RefusedBadArgument);
    EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::ReplaceText, CommandArgs().addText("a"))), CommandStatus::RefusedBadArgument);
    EXPECT_EQ(CurrentFindText(gProfile.findAndReplace), "");
}

TEST_F(FindState, NotFoundShowsThePreparedPatternWhenAsked)
{
    gSettings.MsgBoxOnNotFound = 1;
    EditBuffer b;
    LoadText(b, "ab");
    ASSERT_EQ(run(b, "Find=foo/U"), CommandStatus::Done);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].title, "String not found");
    EXPECT_EQ(shell.messages[0].text, "String \"FOO\" not found");
}

TEST_F(FindState, ReplaceAllIsOneUndoStep)
{
    EditBuffer b;
    RecordingHost host;
    const std::string text = "value x value\n\tvalue_y value\n";
    LoadText(b, text);
    b.host = &host;
    ASSERT_EQ(run(b, "Type:("), CommandStatus::Done);
    ASSERT_EQ(run(b, "Replace=value/datum/WNAD"), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), "(datum x datum\n\tvalue_y datum\n");
    ASSERT_EQ(run(b, "Undo"), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), "(" + text);
    ASSERT_EQ(run(b, "Redo"), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), "(datum x datum\n\tvalue_y datum\n");
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
    b.host = nullptr;
}

// A replace-all larger than the journal asks before it gives the way back
// up: "No" stops with what was made undoable as one step; "Yes" goes on and
// leaves nothing to undo rather than half of it.
TEST_F(FindState, ReplaceAllBeyondTheJournalAsksFirst)
{
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        ResetProgramState();
        shell.questions.clear();
        shell.answers = {answer};
        gSettings.UndoBufferSize = kMinUndoBufferSize;
        EditBuffer b;
        RecordingHost host;
        std::string text;
        for (int i = 0; i < 3000; ++i) text += "ab ";
        LoadText(b, text);
        b.host = &host;
        ASSERT_EQ(run(b, "Replace=ab/xyz/NA"), CommandStatus::Done);
        ASSERT_EQ(shell.questions.size(), 1u);
        const std::string replaced = TextOf(b);
        if (answer == Answer::No) {
            EXPECT_NE(replaced.find("ab"), std::string::npos);
            EXPECT_NE(replaced.find("xyz"), std::string::npos);
            ASSERT_EQ(run(b, "Undo"), CommandStatus::Done);
            EXPECT_EQ(TextOf(b), text);
        } else {
            EXPECT_EQ(replaced.find("ab"), std::string::npos);
            EXPECT_FALSE(CanUndo(b));
        }
        EXPECT_TRUE(ChainIsSound(b));
        b.host = nullptr;
    }
}

}  // namespace
}  // namespace tev::test

namespace tev::test {
namespace {

// A long search is made in parts with the lock let go between them; hits
// far from the start are found either way.
TEST_F(FindState, FarHitsAcrossTheSearchsParts)
{
    EditBuffer b;
    const std::string filler(20 << 20, 'x');
    LoadText(b, "needle" + filler + "needle");
    const Pos end = b.length();
    for (const char* options : {"", "G"}) {
        GotoPosition(b, 1, true, true);
        ASSERT_EQ(run(b, std::string("Find=needle/") + options), CommandStatus::Done);
        EXPECT_EQ(b.cursor.pos, end) << options;
        ASSERT_EQ(run(b, std::string("Find=needle/B") + options), CommandStatus::Done);
        EXPECT_EQ(b.cursor.pos, end - 6) << options;
        ASSERT_EQ(run(b, "RepeatFind"), CommandStatus::Done);
        EXPECT_EQ(b.cursor.pos, 0) << options;
    }
}

// Stopped after its first step, a replace-all leaves a sound text whose
// replacements so far undo as one step.
TEST_F(FindState, AStoppedReplaceAllIsConsistentAndUndoable)
{
    class StopAfterFirstStep : public RunControl {
    public:
        bool stopRequested() const override { return steps > 0; }
        void stepDone() override { ++steps; }
        int ask(std::function<void(std::function<void(int)>)>) override { return kPromptCancel; }
        int steps = 0;
    };
    gSettings.UndoBufferSize = kMaxUndoBufferSize;
    EditBuffer b;
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "ab\n";
    LoadText(b, text);
    SearchRun r = PrepareSearchRun(b, SearchOperation::Replace, true);
    r.pattern = PreparePattern("ab", SearchOptions{}, SeparatorClass(" "));
    r.replacement = "xyz";
    r.prompt = false;
    r.replaceAll = true;
    r.journal = true;
    StopAfterFirstStep control;
    {
        std::lock_guard<std::recursive_mutex> g(b.lock);
        const SearchOutcome out = RunReplace(b, r, control);
        EXPECT_TRUE(out.stopped);
        EXPECT_GT(out.replaced, 0);
        EXPECT_LT(out.replaced, 10000);
    }
    EXPECT_TRUE(ChainIsSound(b));
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
    EXPECT_NE(TextOf(b), text);
    ASSERT_EQ(Undo(b), 1);
    EXPECT_EQ(TextOf(b), text);
}

}  // namespace
}  // namespace tev::test

namespace tev::test {
namespace {

// A terminate request left over from work that has ended (Esc pressed as
// it finished) does not stop the next search before it starts.
TEST_F(FindState, ALeftOverTerminateRequestDoesNotStopTheNextSearch)
{
    EditBuffer b;
    LoadText(b, "x ab");
    TerminateRequested() = true;
    ASSERT_EQ(run(b, "Find=ab/"), CommandStatus::Done);
    EXPECT_EQ(b.cursor.pos, 4);
}

}  // namespace
}  // namespace tev::test

namespace tev::test {
namespace {

std::string replacedAll(std::string s, const std::string& from, const std::string& to)
{
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

// Replacements that split chunks (much longer) or empty and free them
// (deleting whole runs) leave a sound chain with every hit replaced.
TEST_F(FindState, ReplaceAllThatReshapesTheChain)
{
    std::string text;
    for (int i = 0; i < 3000; ++i) text += (i % 7 ? "abc" : std::string(120, '-')) + "xy\n";
    const struct {
        std::string find;
        std::string to;
    } cases[] = {{"xy", std::string(700, '#')}, {std::string(120, '-'), ""}, {"abcxy\n", ""}, {"xy", "\n\n"}};
    for (const auto& c : cases) {
        EditBuffer b;
        LoadText(b, text);
        ASSERT_EQ(run(b, "Replace=" + c.find + "/" + c.to + "/NA"), CommandStatus::Done);
        EXPECT_EQ(TextOf(b), replacedAll(text, c.find, c.to)) << c.find.size() << " by " << c.to.size();
        EXPECT_TRUE(ChainIsSound(b));
        EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
    }
}

// In a UTF-8 text a replacement of the same byte length is written over
// the bytes only where its characters take the same columns; any other
// goes through the store, and every column after it follows.
TEST_F(FindState, Utf8ReplacementsOfTheSameLengthKeepEveryColumnRight)
{
    std::string text;
    // "é": 2 bytes, 1 column; "中": 3 bytes, 2 columns.
    for (int i = 0; i < 3000; ++i) text += "x\xC3\xA9y ab \xE4\xB8\xAD\n";
    const struct {
        std::string find;
        std::string to;
    } cases[] = {{"\xC3\xA9", "\xC3\xBC"}, {"ab", "\xC3\xA9"}, {"\xE4\xB8\xAD", "abc"}, {"y", "z"}, {"ab", "\xC3"}};
    for (const auto& c : cases) {
        EditBuffer b;
        LoadText(b, text);
        b.utf8 = true;
        ASSERT_EQ(run(b, "Replace=" + c.find + "/" + c.to + "/NA"), CommandStatus::Done);
        const std::string after = replacedAll(text, c.find, c.to);
        EXPECT_EQ(TextOf(b), after) << c.to;
        EXPECT_TRUE(ChainIsSound(b)) << c.to;
        EXPECT_TRUE(PositionsAreSound(b, after)) << c.to;
        EXPECT_TRUE(ColumnAnchorIsSound(b, after)) << c.to;
    }
}

}  // namespace
}  // namespace tev::test

namespace tev::test {
namespace {

// The count shows after every 500th replacement.
TEST_F(FindState, ReplaceAllReportsEvery500)
{
    class Recording : public RunControl {
    public:
        bool stopRequested() const override { return false; }
        void stepDone() override {}
        int ask(std::function<void(std::function<void(int)>)>) override { return kPromptCancel; }
        void progress(std::int64_t n) override { shown.push_back(n); }
        std::vector<std::int64_t> shown;
    };
    EditBuffer b;
    LoadText(b, std::string(1200, 'a'));
    SearchRun r = PrepareSearchRun(b, SearchOperation::Replace, true);
    r.pattern = PreparePattern("a", SearchOptions{}, SeparatorClass(" "));
    r.replacement = "b";
    r.prompt = false;
    r.replaceAll = true;
    Recording control;
    std::lock_guard<std::recursive_mutex> g(b.lock);
    EXPECT_EQ(RunReplace(b, r, control).replaced, 1200);
    EXPECT_EQ(control.shown, (std::vector<std::int64_t>{500, 1000}));
}

}  // namespace
}  // namespace tev::test

namespace tev::test {
namespace {

// A run whose stop test answers true once a bound is passed, so that a run
// that would never end shows as stopped instead of hanging the test.
class BoundedControl : public RunControl {
public:
    explicit BoundedControl(std::int64_t bound) : bound_(bound) {}
    bool stopRequested() const override { return ++asked_ > bound_; }
    void stepDone() override {}
    int ask(std::function<void(std::function<void(int)>)>) override { return kPromptCancel; }

private:
    std::int64_t bound_;
    mutable std::int64_t asked_ = 0;
};

// The replace-all loop over a flat string: search, replace, go on after
// the replacement (forward) or from the occurrence's start (backward).
// Each step must move on: forward the text left after the position
// shrinks or the position passes an empty match, backward the position
// falls.
struct ReferenceRun {
    std::string text;
    std::int64_t replaced = 0;
    bool movedOn = true;
};

ReferenceRun replaceAllStepByStep(std::string text, const PreparedPattern& p, const std::string& repl, Pos from,
                                  bool backward, bool skipEmpty)
{
    ReferenceRun r;
    const Matcher m(p);
    for (;;) {
        ChunkChain ch;
        ch.append(reinterpret_cast<const unsigned char*>(text.data()), static_cast<std::int32_t>(text.size()));
        ReadPoint rp{ch.head(), 0, 0};
        const auto n = static_cast<Pos>(text.size());
        const std::optional<TextMatch> hit =
            backward ? m.findBackward(ch, rp, from, 0, n) : m.findForward(ch, rp, from, 0, n, skipEmpty);
        if (!hit) break;
        const Pos restBefore = n - from;
        text.replace(static_cast<std::size_t>(hit->start), static_cast<std::size_t>(hit->end - hit->start), repl);
        ++r.replaced;
        const Pos next = backward ? hit->start : hit->start + static_cast<Pos>(repl.size());
        const Pos restAfter = static_cast<Pos>(text.size()) - next;
        const bool moved = backward ? next < from : restAfter < restBefore || (restAfter == restBefore && skipEmpty);
        if (!moved && !(r.replaced == 1 && !skipEmpty)) {
            r.movedOn = false;
            break;
        }
        from = next;
        skipEmpty = true;
    }
    r.text = std::move(text);
    return r;
}

// Replace-all runs over texts with CR LF, LF and lone CR, both ways, from
// the cursor and from the scope's end, with patterns that match empty and
// plain ones, under each option: every run ends, moves on at every step
// and replaces what a step-by-step loop replaces.
TEST_F(FindState, EveryReplaceAllEndsAndMovesOn)
{
    const struct {
        const char* pattern;
        const char* options;  // G regular expression, U any case, W whole words, E escapes
    } cases[] = {
        {".", "G"}, {"[^x]", "G"}, {"x*", "G"}, {"[^x]*", "GU"}, {".*", "G"}, {"$", "G"}, {"^", "G"},
        {" *$", "GW"}, {"[^a]+", "GU"}, {"a*b*", "G"}, {"\\013*", "GE"}, {"[\\013\\010]", "GE"}, {"B", "GU"},
        {"\r\n", ""}, {"\\013\\010", "E"}, {"a", "W"}, {"A", "U"}, {"b a", "UW"},
    };
    const char* const pieces[] = {"a", "b", "x", " ", "\r\n", "\n", "\r"};
    std::mt19937 rng(291);
    for (int round = 0; round < 150; ++round) {
        std::string text;
        const int count = static_cast<int>(rng() % 12);
        for (int i = 0; i < count; ++i) text += pieces[rng() % std::size(pieces)];
        for (const auto& c : cases) {
            const char* pat = c.pattern;
            const std::string letters = c.options;
            SearchOptions o;
            o.regularExpressions = letters.find('G') != std::string::npos;
            o.caseSensitive = letters.find('U') == std::string::npos;
            o.wholeWords = letters.find('W') != std::string::npos;
            o.escapeCharacters = letters.find('E') != std::string::npos;
            const PreparedPattern prepared = PreparePattern(pat, o, SeparatorClass(" \r\n"));
            const bool backward = rng() % 2;
            const bool fromScopeStart = rng() % 2;
            const std::string repl = rng() % 3 ? "@" : "";
            const auto n = static_cast<Pos>(text.size());
            EditBuffer b;
            LoadText(b, text);
            GotoPosition(b, fromScopeStart ? (backward ? n : 0) : static_cast<Pos>(rng() % (text.size() + 1)), true, true);
            const Pos cursor = b.cursor.pos;  // never between a CR and its LF
            const ReferenceRun want = replaceAllStepByStep(text, prepared, repl, cursor, backward, !fromScopeStart);
            const std::string where = std::string(pat) + " /" + letters + (backward ? " backward" : " forward") +
                                      (fromScopeStart ? " from the scope's end" : " from " + std::to_string(cursor)) +
                                      " by '" + repl + "' in " + testing::PrintToString(text);
            ASSERT_TRUE(want.movedOn) << where;

            SearchRun r = PrepareSearchRun(b, SearchOperation::Replace, true);
            r.pattern = prepared;
            r.replacement = repl;
            r.prompt = false;
            r.replaceAll = true;
            r.backward = backward;
            r.fromScopeStart = fromScopeStart;
            r.journal = false;
            BoundedControl control(100000);
            SearchOutcome out;
            {
                std::lock_guard<std::recursive_mutex> g(b.lock);
                out = RunReplace(b, r, control);
            }
            ASSERT_FALSE(out.stopped) << where;
            EXPECT_EQ(TextOf(b), want.text) << where;
            EXPECT_EQ(out.replaced, want.replaced) << where;
            if (HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace tev::test
