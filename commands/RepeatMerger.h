// Merging the auto-repeats of a held vertical cursor key. A window cannot
// always paint as fast as a key repeats on a large text; rather than run
// every keystroke with its own scroll and repaint, the view holds back a
// CursorDown, CursorUp, MarkDown or MarkUp keystroke, counts further
// keystrokes of the same command that arrive before it paints next, and
// then runs the command once for all of them (the request's count: the
// keystrokes merged into the first), with one repaint.
#pragma once

#include "commands/Dispatcher.h"

namespace tev {

class RepeatMerger {
public:
    // Offers a keystroke's command. A mergeable command is held back (true);
    // the view then arranges a flush before it paints. Any other command
    // first flushes what is held and is left to the caller (false), so the
    // order of commands is kept.
    bool hold(EditBuffer& b, CommandId id);
    // Runs the held-back command once, moving as many lines as keystrokes
    // were merged. Done when nothing was held.
    CommandStatus flush();
    // Forgets a held command of a document that is going away.
    void discard(const EditBuffer& b);

    bool holding() const { return buffer_ != nullptr; }
    std::int32_t heldCount() const { return count_; }

private:
    EditBuffer* buffer_ = nullptr;
    CommandId id_ = 0;
    std::int32_t count_ = 0;
};

}  // namespace tev
