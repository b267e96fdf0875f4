// The undo and redo journal: one ring of bytes per buffer holding a
// record per text change and the marks that bracket multi-step commands.
#pragma once

#include "text/EditBuffer.h"

namespace tev {

enum JournalKind : int { kJournalDeletion = 0, kJournalInsertion = 1, kJournalGroupMark = 2, kJournalSetting = 3 };

// Settings of a document that belong to its text: a conversion changes
// them together with the bytes, so undo and redo must take them back and
// forth with the bytes, wherever the step lies in the journal.
enum class TextSetting : std::int32_t { LineEnd = 1, Utf8 = 2 };

constexpr std::int32_t kJournalHeaderSize = 36;

// Appends a record. Returns 0 when it cannot be stored at all; the journal
// is then empty.
int JournalAppend(EditBuffer& b, Pos position, LineNo line, Pos payloadLength, LineNo lineFeeds,
                  const unsigned char* payload, int kind);
void ResetJournal(EditBuffer& b);

// Sets a text setting (a line end kind, or 0/1 for UTF-8) and journals the
// change, normally inside the group of the conversion that goes with it.
void ChangeTextSetting(EditBuffer& b, TextSetting s, std::int32_t value);

// Every command that changes the text in more than one step brackets the
// steps; however groups nest, the outermost one is one undo step.
void BeginGroup(EditBuffer& b);
void EndGroup(EditBuffer& b);

int Undo(EditBuffer& b);
int Redo(EditBuffer& b);

// Whether anything can be undone or redone (menu states).
bool CanUndo(const EditBuffer& b);
bool CanRedo(const EditBuffer& b);

// Scoped group for command code.
class UndoGroup {
public:
    explicit UndoGroup(EditBuffer& b) : b_(b) { BeginGroup(b_); }
    ~UndoGroup() { EndGroup(b_); }
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

private:
    EditBuffer& b_;
};

// A group only when the command has more than one step to bracket (a group
// around a single change would make its undo repaint the whole window and
// drop the block for nothing).
class UndoGroupIf {
public:
    UndoGroupIf(EditBuffer& b, bool on) : b_(b), on_(on)
    {
        if (on_) BeginGroup(b_);
    }
    ~UndoGroupIf()
    {
        if (on_) EndGroup(b_);
    }
    UndoGroupIf(const UndoGroupIf&) = delete;
    UndoGroupIf& operator=(const UndoGroupIf&) = delete;

private:
    EditBuffer& b_;
    bool on_;
};

}  // namespace tev
