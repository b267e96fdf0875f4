/*
 * Holds back repeats of one mergeable command on one buffer and runs them as a single request
 * whose count is the extra keystrokes.
 */
#include "commands/RepeatMerger.h"

#include <limits>

#include "commands/CommandTable.h"

namespace tev {

bool RepeatMerger::hold(EditBuffer& b, CommandId id)
{
    if (!HasTrait(id, kMergesRepeats)) {
        flush();
        return false;
    }
    if (buffer_ == &b && id_ == id) {
        // Saturates at the int32 maximum instead of overflowing.
        if (count_ < std::numeric_limits<std::int32_t>::max()) ++count_;
        return true;
    }
    flush();
    buffer_ = &b;
    id_ = id;
    count_ = 1;
    return true;
}

CommandStatus RepeatMerger::flush()
{
    if (!buffer_) return CommandStatus::Done;
    EditBuffer& b = *buffer_;
    const CommandId id = id_;
    const std::int32_t merged = count_ - 1;
    // State is cleared before the command runs, so a hold or flush reached from inside it finds
    // nothing held; four keystrokes give count 4 and a request count of 3.
    buffer_ = nullptr;
    count_ = 0;
    return ExecuteCommand(b, CommandRequest{id, merged});
}

void RepeatMerger::discard(const EditBuffer& b)
{
    if (buffer_ != &b) return;
    buffer_ = nullptr;
    count_ = 0;
}

}  // namespace tev
