// Commands that rewrite the lines or bytes of the block in place: indent
// and unindent, case conversion, and the conversion of blank runs to
// spaces only or to tabs where a tab stop lies inside them. Each works on
// normal and column blocks, keeps the cursor where it was and is one undo
// step; without a block none changes anything.
#pragma once

#include <string>

#include "text/EditBuffer.h"

namespace tev {

// Shifts the block's lines right by IndentSteps columns (left for
// Unindent, never below the line start or the block's left column). Lines
// with nothing to shift (empty, blank, or too short for a column block)
// are left alone.
int IndentBlock(EditBuffer& b);
int UnindentBlock(EditBuffer& b);

enum class CaseChange { Upper, Lower, Toggle };
// Only the ASCII letters change; toggling turns lower case to upper and
// everything else to lower.
void ChangeCase(std::string& bytes, CaseChange how);
int ChangeBlockCase(EditBuffer& b, CaseChange how);

// A blank conversion in steps of lines, so that a large block can be
// converted by a worker that takes the document's lock per step.
struct BlankConversion {
    bool useTabs = false;
    bool column = false;
    LineNo line = 0;       // the next line to convert
    LineNo last = 0;       // the block's last line
    Pos lineStart = 0;     // where the next line starts
    Column left = 0, right = 0;  // a column block's columns
    bool started = false;  // its undo group is open
    LineNo cursorLine = 0;  // where the cursor goes back to
    Column cursorColumn = 0;
};
// Where the block's conversion starts; line 0 when there is no block.
BlankConversion StartBlankConversion(const EditBuffer& b, bool useTabs);
// Converts up to `lines` lines, fewer once kBlankSliceBytes are read;
// true when the block is done. The caller holds the lock.
bool BlankConversionStep(EditBuffer& b, BlankConversion& job, std::int32_t lines);
// Closes the undo group.
void FinishBlankConversion(EditBuffer& b, BlankConversion& job);
// The bytes of a blank run from column `from` up to `to`: spaces, or tabs
// wherever a whole tab fits and spaces for the rest.
std::string BlankFill(Column from, Column to, bool useTabs);

// BlockSpaceFix (useTabs false) and BlockTabFix: a small block is
// converted at once; a large one by a worker of the document
// (commands/BufferJobs.h), which keeps it busy, shows its progress and stops
// on Esc. Returns 0 without a block or while a conversion runs.
int ConvertBlockBlanks(EditBuffer& b, bool useTabs);

// Blocks of more bytes than this are converted by a worker; one
// conversion runs on a document at a time, and the cursor and the block
// keep to their text without a position slot.
constexpr Pos kBlankConversionInline = 256 * 1024;
// The bytes one step of a conversion reads at most (beyond one line): a
// worker's slice under the lock stays well under a millisecond.
constexpr std::size_t kBlankSliceBytes = 64 * 1024;

}  // namespace tev
