/*
 * Implements the position commands and builds the table that binds each command id to a handler
 * lambda. Markers and the saved-position stack both go through SaveSlot and RestoreSlot on the
 * buffer's slots, and the stack's size and browse index are kept in the buffer. Bracket matching
 * scans the chunk chain directly, alignment edits the cursor line inside one undo group, and error
 * jumps read the buffer's error marks. The handlers report Done, except where JumpToLine,
 * JumpToPos and InsertDate refuse their argument.
 */
#include "commands/PositionCommands.h"

#include <algorithm>
#include <optional>
#include <string>

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/BufferHost.h"
#include "commands/CommandArgs.h"
#include "commands/CommandSupport.h"
#include "commands/DateFormat.h"
#include "commands/Paragraphs.h"
#include "commands/TypingCommands.h"

namespace tev {

namespace {

// Pushes use slots 0 to kStackDepth - 1; a sixteenth push is refused with a status message and
// stores nothing.
constexpr int kStackDepth = 15;

// E.g. marker 3 gives slot 2 and marker 0 gives slot 9.
int markerSlot(int marker)
{
    return marker == 0 ? 9 : marker - 1;
}

// A buffer without a window shows nothing.
void statusMessage(EditBuffer& b, const std::string& text)
{
    if (BufferHost* h = WindowOf(b)) h->showStatusMessage(text);
}

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

// The partner of a bracket byte and the direction to look for it.
struct Bracket {
    unsigned char self;
    unsigned char partner;
    int direction;
};
std::optional<Bracket> bracketOf(unsigned char c)
{
    switch (c) {
    case '(': return Bracket{c, ')', 1};
    case '[': return Bracket{c, ']', 1};
    case '{': return Bracket{c, '}', 1};
    case ')': return Bracket{c, '(', -1};
    case ']': return Bracket{c, '[', -1};
    case '}': return Bracket{c, '{', -1};
    default: return std::nullopt;
    }
}

CommandStatus done()
{
    return CommandStatus::Done;
}

}  // namespace

void SetMarker(EditBuffer& b, int marker)
{
    SaveSlot(b, markerSlot(marker));
}

void MoveToMarker(EditBuffer& b, int marker)
{
    if (RestoreSlot(b, markerSlot(marker), true)) RequestRepaint(b);
}

void SavePosition(EditBuffer& b)
{
    // The count is also the next free slot, so pushes fill slots 0, 1, 2 in order and never wrap.
    if (b.savedPositionCount >= kStackDepth) {
        statusMessage(b, "Can't push more!");
        return;
    }
    SaveSlot(b, b.savedPositionCount);
    ++b.savedPositionCount;
}

void MoveToSavedPosition(EditBuffer& b, int direction)
{
    if (b.savedPositionCount == 0) {
        statusMessage(b, "Nothing to pop!");
        return;
    }
    // Browsing walks around the saved slots without removing any, and savedPositionCount is never
    // lowered here. With 3 saved and browse at 2, direction +1 gives 3, which wraps to 0; from 0,
    // direction -1 wraps to 2.
    int i = b.savedPositionBrowse + direction;
    if (i >= b.savedPositionCount) i = 0;
    if (i < 0) i = b.savedPositionCount - 1;
    b.savedPositionBrowse = i;
    RestoreSlot(b, i, true);
    RequestRepaint(b);
}

void MatchBracket(EditBuffer& b)
{
    // At or past the end there is no byte to test.
    if (b.cursor.pos >= b.length()) return;
    const std::optional<Bracket> br = bracketOf(CharAt(b, b.cursor.pos));
    if (!br) return;
    // Only the two bytes of this pair stop the scan; everything between
    // them is skipped chunk by chunk.
    ChunkChain::ByteSet others;
    others.fill(true);
    others[br->self] = false;
    others[br->partner] = false;
    ReadPoint& p = b.point;
    // Counts unclosed brackets of this kind: each further self byte adds one, each partner removes
    // one, and the partner that brings it to zero is the match. For "(a(b)c)" with the cursor on
    // the first byte, the scan stops at 2 (depth 2), 4 (depth 1) and 6 (depth 0), so the cursor
    // moves to 6.
    std::int64_t depth = 1;
    Pos pos = b.cursor.pos;
    Pos target;
    for (;;) {
        pos = br->direction > 0 ? b.chunks.skipForward(p, pos + 1, others)
                                : b.chunks.skipBackward(p, 0, pos - 1, others);
        // Running off either end of the text without a match lands on that end.
        if (pos < 0 || pos >= b.length()) {
            target = br->direction > 0 ? b.length() : 0;
            break;
        }
        depth += b.chunks.byteAt(p, pos) == br->partner ? -1 : 1;
        if (depth == 0) {
            target = pos;
            break;
        }
    }
    GotoPosition(b, target, true, true);
    RequestRepaint(b);
}

void AlignLine(EditBuffer& b, LineAlignment how)
{
    // The blank trims and the fill form one undo step.
    UndoGroup group(b);
    GotoPosition(b, b.cursor.lineStart, false, true);
    // Blanks at the start; the last byte of the text is never taken.
    Pos q = b.cursor.lineStart;
    while (q + 1 < b.length() && isBlank(CharAt(b, q))) ++q;
    if (q > b.cursor.lineStart) DeleteText(b, b.cursor.lineStart, static_cast<std::int32_t>(q - b.cursor.lineStart), b.cursor.line);
    // Blanks before the line end.
    Pos end = LineEndOf(b, b.cursor.lineStart);
    // A CR before the line's LF belongs to the line break, so trailing blanks are looked for
    // before it; a last line, whose end is the text length, has no break to step over.
    if (end < b.length() && end > b.cursor.lineStart && CharAt(b, end - 1) == kCarriageReturn) --end;
    Pos first = end;
    while (first > b.cursor.lineStart && isBlank(CharAt(b, first - 1))) --first;
    if (first < end) DeleteText(b, first, static_cast<std::int32_t>(end - first), b.cursor.line);
    // With the blanks gone, the cursor at the content's end stands in the column after its last
    // character.
    GotoPosition(b, first, false, true);
    const Column c = b.cursor.column;
    const Column margin = CurrentSettings().RightMargin;
    Column fill = 0;
    // Columns start at 1. With margin 80 and ten one-column characters, c is 11: Right gives fill
    // 71, so 70 blanks put the text in columns 71 to 80; Center gives (80 - 11 + 3) / 2 = 36, so
    // 35 blanks; Left keeps fill 0 and only trims.
    if (how == LineAlignment::Center) fill = (margin - c + 3) / 2;
    else if (how == LineAlignment::Right) fill = margin - c + 2;
    GotoPosition(b, b.cursor.lineStart, false, true);
    // The fill is inserted from the line start at column 1, so a fill of 1 or less, as for a line
    // already reaching the margin, adds nothing; OptimalFill lets it use tabs.
    if (fill > 1) FillToColumn(b, fill, CurrentSettings().OptimalFill != 0);
    RepaintLines(b, b.cursor.line, b.cursor.line);
}

void GotoErrorLine(EditBuffer& b, int direction)
{
    std::optional<LineNo> target;
    if (direction > 0) {
        // The forward loop takes the first mark in list order past the cursor line and the
        // backward loop the last one before it; these are the nearest only while the marks are in
        // line order. With no such mark the cursor stays.
        for (const ErrorMark& m : b.errorMarks)
            if (m.line > b.cursor.line) {
                target = m.line;
                break;
            }
    } else {
        for (auto it = b.errorMarks.rbegin(); it != b.errorMarks.rend(); ++it)
            if (it->line < b.cursor.line) {
                target = it->line;
                break;
            }
    }
    if (!target) return;
    GotoLine(b, *target, true);
    RequestRepaint(b);
}

std::vector<std::pair<CommandId, CommandHandler>> PositionCommandHandlers()
{
    std::vector<std::pair<CommandId, CommandHandler>> h;
    const CommandId setMarkers[] = {cmd::SetMarker0, cmd::SetMarker1, cmd::SetMarker2, cmd::SetMarker3, cmd::SetMarker4,
                                    cmd::SetMarker5, cmd::SetMarker6, cmd::SetMarker7, cmd::SetMarker8, cmd::SetMarker9};
    const CommandId moveMarkers[] = {cmd::MoveToMarker0, cmd::MoveToMarker1, cmd::MoveToMarker2, cmd::MoveToMarker3,
                                     cmd::MoveToMarker4, cmd::MoveToMarker5, cmd::MoveToMarker6, cmd::MoveToMarker7,
                                     cmd::MoveToMarker8, cmd::MoveToMarker9};
    // Each lambda captures its marker number by value, so command k sets or moves to marker k.
    for (int m = 0; m < 10; ++m) {
        h.emplace_back(setMarkers[m], [m](EditBuffer& b, const CommandCall&) {
            SetMarker(b, m);
            return done();
        });
        h.emplace_back(moveMarkers[m], [m](EditBuffer& b, const CommandCall&) {
            MoveToMarker(b, m);
            return done();
        });
    }
    h.emplace_back(cmd::SavePos, [](EditBuffer& b, const CommandCall&) {
        SavePosition(b);
        return done();
    });
    h.emplace_back(cmd::MoveToNextPos, [](EditBuffer& b, const CommandCall&) {
        MoveToSavedPosition(b, 1);
        return done();
    });
    h.emplace_back(cmd::MoveToPrevPos, [](EditBuffer& b, const CommandCall&) {
        MoveToSavedPosition(b, -1);
        return done();
    });
    h.emplace_back(cmd::BracketMatch, [](EditBuffer& b, const CommandCall&) {
        MatchBracket(b);
        return done();
    });
    h.emplace_back(cmd::NextError, [](EditBuffer& b, const CommandCall&) {
        GotoErrorLine(b, 1);
        return done();
    });
    h.emplace_back(cmd::PrevError, [](EditBuffer& b, const CommandCall&) {
        GotoErrorLine(b, -1);
        return done();
    });
    const std::pair<CommandId, LineAlignment> alignments[] = {{cmd::CenterLine, LineAlignment::Center},
                                                              {cmd::RightAdjustLine, LineAlignment::Right},
                                                              {cmd::LeftAdjustLine, LineAlignment::Left}};
    for (const auto& [id, how] : alignments)
        h.emplace_back(id, [how = how](EditBuffer& b, const CommandCall&) {
            AlignLine(b, how);
            return done();
        });
    h.emplace_back(cmd::JumpToLine, [](EditBuffer& b, const CommandCall& c) {
        ArgReader reader(*c.argument);
        const std::optional<std::int64_t> line = reader.number();
        // A number of -1 is refused as no argument; any lower value or an unreadable number is a
        // bad argument.
        if (!line || *line < -1) return CommandStatus::RefusedBadArgument;
        if (*line == -1) return CommandStatus::RefusedNoArgument;
        GotoLine(b, *line, true);
        RequestRepaint(b);
        return done();
    });
    h.emplace_back(cmd::JumpToPos, [](EditBuffer& b, const CommandCall& c) {
        ArgReader reader(*c.argument);
        const std::optional<std::int64_t> pos = reader.number();
        if (!pos || *pos < -1) return CommandStatus::RefusedBadArgument;
        if (*pos == -1) return CommandStatus::RefusedNoArgument;
        GotoPosition(b, *pos, true, !b.hexMode);
        RequestRepaint(b);
        return done();
    });
    h.emplace_back(cmd::InsertDate, [](EditBuffer& b, const CommandCall& c) {
        ArgReader reader(*c.argument);
        const std::optional<std::string> format = reader.text();
        if (!format) return CommandStatus::RefusedBadArgument;
        const std::string text = FormatDate(*format, Today());
        // Removing a block that typing replaces and typing the date are one undo step; an empty
        // date still removes the block.
        UndoGroup group(b);
        ClearBlockForTyping(b);
        if (!text.empty()) TypeText(b, text);
        return done();
    });
    h.emplace_back(cmd::FormatParagraph, [](EditBuffer& b, const CommandCall&) {
        // With joinFirst true the cursor line itself is reflowed, and keepCursor false moves the
        // cursor on to the next paragraph.
        FormatFrom(b, true, false);
        return done();
    });
    h.emplace_back(cmd::FormatParagraphsInBlock, [](EditBuffer& b, const CommandCall&) {
        FormatParagraphsInBlock(b);
        return done();
    });
    h.emplace_back(cmd::ToggleWordWrap, [](EditBuffer& b, const CommandCall&) {
        // Main thread only (runs hand the switch there).
        gSettings.WordWrap = gSettings.WordWrap ? 0 : 1;
        // Published only after gSettings is changed, so what is published holds the new value.
        PublishSettings();
        return done();
    });
    return h;
}

}  // namespace tev
