// Small helpers shared by the editing commands: whether and what the
// window is to paint, the word separator set, and the line end test.
#pragma once

#include <array>

#include "text/EditBuffer.h"

namespace tev {

// The window when this thread may call it: the buffer has one and the
// thread is not a worker (WindowCatchUp.h); null otherwise.
BufferHost* WindowOf(EditBuffer& b);
// The window when it may be painted now: WindowOf, and painting is not
// switched off by ScreenOFF; null otherwise. Only UpdateWindow paints
// through it; commands ask WindowPaints whether what they record will show.
BufferHost* PaintingHost(EditBuffer& b);
inline bool WindowPaints(EditBuffer& b)
{
    return PaintingHost(b) != nullptr;
}

// Lines first..last of the text are to be painted again (recorded only
// where the window paints).
void RepaintLines(EditBuffer& b, LineNo first, LineNo last);

// The word separator set of the settings as a lookup table, taken once per
// command so that a scan costs one array read per byte. In a UTF-8 text
// every byte of 0x80 and above is a word byte, so that letters of any
// script make words and word motion keeps to character starts.
class WordSeparators {
public:
    explicit WordSeparators(const EditBuffer& b);
    bool contains(unsigned char c) const { return table_[c]; }

private:
    std::array<bool, 256> table_{};
};

// True at or beyond the end of the text, on a line feed, or on a carriage
// return that a line feed follows.
bool IsLineEnd(EditBuffer& b, Pos pos);

}  // namespace tev
