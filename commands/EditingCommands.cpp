/*
 * Builds the handlers for cursor and marking motions, typing and deletion, mode switches, block,
 * undo and line end commands, as id and handler pairs. EditingCommandHandlers gathers these pairs
 * together with the block and position handlers. Each handler receives the document and the call's
 * count, typed character and argument, and returns a status. Motions go to the hex or text motion
 * according to the document's mode. Handlers that take an argument read it with ArgReader and
 * refuse one that is missing or unreadable.
 */
#include "commands/EditingCommands.h"

#include <limits>

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "text/Journal.h"
#include "text/LineEnds.h"
#include "commands/BlockCommandHandlers.h"
#include "commands/BlockMarking.h"
#include "commands/BufferHost.h"
#include "commands/CommandArgs.h"
#include "commands/CommandSupport.h"
#include "commands/CursorCommands.h"
#include "commands/HexCommands.h"
#include "commands/Paragraphs.h"
#include "commands/PositionCommands.h"
#include "commands/TypingCommands.h"

namespace tev {

namespace {

// With no argument to the other kind than the document's, with "CRLF" or
// "LF" to that kind.
CommandHandler convertLineEndsHandler()
{
    // The default target follows from the current kind: a CRLF document goes to LF and any other
    // kind goes to CRLF. An empty argument counts as none.
    return [](EditBuffer& b, const CommandCall& c) {
        std::int32_t to = b.lineEnd == kEolCrLf ? kEolLf : kEolCrLf;
        if (c.argument && !c.argument->empty()) {
            ArgReader r(*c.argument);
            const std::optional<std::string> name = r.text();
            const std::optional<std::int32_t> kind = name ? LineEndFromName(*name) : std::nullopt;
            // A name LineEndFromName does not know, or an argument that is not text, refuses the
            // command before the document is touched.
            if (!kind) return CommandStatus::RefusedBadArgument;
            to = *kind;
        }
        // The kind is read before converting, so the message names the kind the document started
        // with.
        const std::int32_t from = b.lineEnd;
        const std::int64_t changed = ConvertLineEnds(b, to);
        // A negative count is reported as Failed, and no message is shown.
        if (changed < 0) return CommandStatus::Failed;
        if (BufferHost* w = WindowOf(b)) {
            // Only a count of exactly 1 uses the singular; 0 and every larger count read "line
            // ends changed".
            w->showStatusMessage("Line ends: " + std::string(LineEndName(from)) + " -> " + std::string(LineEndName(to)) +
                                 ", " + std::to_string(changed) + (changed == 1 ? " line end changed" : " line ends changed"));
        }
        return CommandStatus::Done;
    };
}


using Handlers = std::vector<std::pair<CommandId, CommandHandler>>;

// Lines (rows) a vertical motion moves: the keystroke and those merged into it.
std::int32_t motionCount(std::int32_t merged)
{
    // A count of 0 or less means no merged keystrokes, so the motion is one row. Otherwise the
    // merged count gains the keystroke itself, so 3 merged gives 4. INT32_MAX is returned
    // unchanged because adding one would overflow.
    if (merged <= 0) return 1;
    if (merged == std::numeric_limits<std::int32_t>::max()) return merged;
    return merged + 1;
}

void runMotion(EditBuffer& b, CommandId motion, std::int32_t count)
{
    if (b.hexMode) RunHexMotion(b, motion, count);
    else RunTextMotion(b, motion, count);
}

// A command that always succeeds once it has run.
template <class Action>
CommandHandler always(Action action)
{
    // The action's return value and the call's count, character and argument are all ignored.
    return [action](EditBuffer& b, const CommandCall&) {
        action(b);
        return CommandStatus::Done;
    };
}

// Each Mark command moves like its Cursor twin and extends the block over
// the way it went.
struct MarkMotion {
    CommandId mark;
    CommandId motion;
};
// Each pair maps a Mark command to the Cursor motion it reuses; addMotion turns each pair into one
// handler.
constexpr MarkMotion kMarkMotions[] = {
    {cmd::MarkDown, cmd::CursorDown},
    {cmd::MarkUp, cmd::CursorUp},
    {cmd::MarkRight, cmd::CursorRight},
    {cmd::MarkLeft, cmd::CursorLeft},
    {cmd::MarkStartOfLine, cmd::CursorStartOfLine},
    {cmd::MarkEndOfLine, cmd::CursorEndOfLine},
    {cmd::MarkPageDown, cmd::CursorPageDown},
    {cmd::MarkPageUp, cmd::CursorPageUp},
    {cmd::MarkStartOfDoc, cmd::CursorDocStart},
    {cmd::MarkEndOfDoc, cmd::CursorDocEnd},
    {cmd::MarkWordRight, cmd::CursorWordRight},
    {cmd::MarkWordLeft, cmd::CursorWordLeft},
};

void addMotion(Handlers& h)
{
    // Only vertical motion merges repeated keystrokes.
    for (const CommandId id : {cmd::CursorDown, cmd::CursorUp}) {
        // Only these two cursor motions read c.count; the other cursor motions below always move
        // once.
        h.emplace_back(id, [id](EditBuffer& b, const CommandCall& c) {
            runMotion(b, id, motionCount(c.count));
            return CommandStatus::Done;
        });
    }
    for (const CommandId id : {cmd::CursorRight, cmd::CursorLeft, cmd::CursorStartOfLine, cmd::CursorEndOfLine,
                               cmd::CursorPageDown, cmd::CursorPageUp, cmd::CursorDocStart, cmd::CursorDocEnd,
                               cmd::CursorWordRight, cmd::CursorWordLeft})
        h.emplace_back(id, always([id](EditBuffer& b) { runMotion(b, id, 1); }));
    for (const MarkMotion m : kMarkMotions) {
        h.emplace_back(m.mark, [motion = m.motion](EditBuffer& b, const CommandCall& c) {
            // The start is taken before moving, so FinishMark can extend the block over the path
            // from the old cursor to the new one. Every Mark command, horizontal ones included,
            // moves motionCount(c.count) times.
            const MarkStart start = BeginMark(b);
            runMotion(b, motion, motionCount(c.count));
            FinishMark(b, start);
            return CommandStatus::Done;
        });
    }
}

void addTyping(Handlers& h)
{
    h.emplace_back(cmd::TypedCharacter, [](EditBuffer& b, const CommandCall& c) {
        // A byte, or in a UTF-8 text a character; a signed char from the
        // caller is taken as its byte.
        const std::int64_t code = c.character < 0 && c.character >= -128 ? c.character + 256 : c.character;
        if (!TypableCharacter(b, code)) return CommandStatus::RefusedBadArgument;
        TypeCharacter(b, static_cast<char32_t>(code));
        return CommandStatus::Done;
    });
    h.emplace_back(cmd::Space, always([](EditBuffer& b) { TypeCharacter(b, ' '); }));
    h.emplace_back(cmd::Tab, always([](EditBuffer& b) {
                       if (b.hexMode) SwitchHexColumn(b);
                       else TabCommand(b);
                   }));
    h.emplace_back(cmd::BackSpace, always([](EditBuffer& b) {
                       if (b.hexMode) {
                           // When ClearBlockForTyping returns true, nothing more is deleted; only
                           // otherwise is a single byte removed.
                           if (!ClearBlockForTyping(b)) HexBackSpace(b);
                           return;
                       }
                       // UndoGroupIf takes ReflowsAfterDeleting() as its condition and lives until
                       // the end of the lambda, so it spans both the deletion and WrapAfterEdit.
                       const UndoGroupIf group(b, ReflowsAfterDeleting());
                       DeleteLeft(b);
                       WrapAfterEdit(b, false);
                   }));
    h.emplace_back(cmd::Delete, always([](EditBuffer& b) {
                       if (b.hexMode) {
                           if (!ClearBlockForTyping(b)) HexDelete(b);
                           return;
                       }
                       const UndoGroupIf group(b, ReflowsAfterDeleting());
                       DeleteAtCursor(b);
                       WrapAfterEdit(b, false);
                   }));
    h.emplace_back(cmd::NewLine, always(BreakLine));
    h.emplace_back(cmd::InsertNewLine, always(InsertNewLineCommand));
    h.emplace_back(cmd::DeleteWord, always(DeleteWordCommand));
    h.emplace_back(cmd::DeleteLine, always(DeleteLineCommand));
    h.emplace_back(cmd::DeleteToEOL, always(DeleteToLineEnd));
    h.emplace_back(cmd::InsertString, [](EditBuffer& b, const CommandCall& c) {
        // The argument is required, and an argument that is not text is refused rather than
        // inserting nothing.
        if (!c.argument) return CommandStatus::RefusedNoArgument;
        ArgReader reader(*c.argument);
        const std::optional<std::string> text = reader.text();
        if (!text) return CommandStatus::RefusedBadArgument;
        InsertStringCommand(b, *text);
        return CommandStatus::Done;
    });
}

void addSwitches(Handlers& h)
{
    // Main thread only (runs hand them there): workers read the snapshot
    // published here.
    h.emplace_back(cmd::ToggleInsert, always([](EditBuffer&) {
        // The flag flips between 0 and 1, with any nonzero value counting as on. It is published
        // at once so that workers' next steps see it.
        gSettings.InsertMode = gSettings.InsertMode ? 0 : 1;
        PublishSettings();
    }));
    h.emplace_back(cmd::AutoIndent, always([](EditBuffer&) {
        gSettings.AutoIndent = gSettings.AutoIndent ? 0 : 1;
        PublishSettings();
    }));
    h.emplace_back(cmd::HexEdit, always(ToggleHexMode));
    // A counted switch: painting stops until as many ScreenON as ScreenOFF
    // have run; then the window is painted once, in its final state.
    h.emplace_back(cmd::ScreenOFF, always([](EditBuffer& b) { ++b.view.screenOff; }));
    h.emplace_back(cmd::ScreenON, always([](EditBuffer& b) {
                       // A ScreenON with no pending ScreenOFF does nothing. Only the ON that
                       // brings the count back to 0 repaints: two OFF followed by two ON repaint
                       // once, at the second ON.
                       if (b.view.screenOff > 0 && --b.view.screenOff == 0) RequestRepaint(b);
                   }));
    h.emplace_back(cmd::RepeatNextCommand, [](EditBuffer& b, const CommandCall& c) {
        if (!c.argument) return CommandStatus::RefusedNoArgument;
        ArgReader reader(*c.argument);
        const std::optional<std::int64_t> count = reader.number();
        if (!count) return CommandStatus::RefusedBadArgument;
        // The number is clamped before narrowing, so 5000000000 becomes INT32_MAX instead of
        // wrapping. The count stays on the document for the next command.
        b.repeatCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(*count, INT32_MIN, INT32_MAX));
        return CommandStatus::Done;
    });
}

void addBlockAndUndo(Handlers& h)
{
    h.emplace_back(cmd::BeginBlock, always(BeginBlockHere));
    h.emplace_back(cmd::EndBlock, always(EndBlockHere));
    h.emplace_back(cmd::HideBlock, always(ToggleBlockHidden));
    // Id 20 shares this row.
    h.emplace_back(cmd::ClearBlock, always(DeleteBlock));
    h.emplace_back(cmd::Undo, always(Undo));
    h.emplace_back(cmd::Redo, always(Redo));
    h.emplace_back(cmd::ConvertLineEnds, convertLineEndsHandler());
}

}  // namespace

std::vector<std::pair<CommandId, CommandHandler>> EditingCommandHandlers()
{
    Handlers h;
    addMotion(h);
    addTyping(h);
    addSwitches(h);
    addBlockAndUndo(h);
    // The block handlers follow this file's own handlers, and the position handlers come last.
    for (auto& handler : BlockCommandHandlers()) h.push_back(std::move(handler));
    for (auto& handler : PositionCommandHandlers()) h.push_back(std::move(handler));
    return h;
}

}  // namespace tev
