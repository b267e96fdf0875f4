// The mouse as the engine sees it: which configured action a button event
// performs, and the cursor moved to the cell under the pointer.
#pragma once

#include <functional>

#include "text/EditBuffer.h"

namespace tev {

// The six actions, in the order of the MouseFunctions setting.
enum class MouseAction { MarkWord = 0, MarkLine, MarkBlock, MarkColumnBlock, MarkNormalBlock, LocalMenu, None = -1 };

constexpr int kMouseButtonShift = 0x4000;
constexpr int kMouseButtonAlt = 0x2000;
constexpr int kMouseButtonCtrl = 0x1000;
enum MouseClick { kMousePress = 1, kMouseSingleClick = 2, kMouseDoubleClick = 3 };

// The last record whose button, modifiers (exactly) and click equal the
// event's; None when no record does.
MouseAction MouseActionFor(int button, int modifiers, int click);
// Whether any action is bound to the button (a middle click pastes the
// primary selection only where none is).
bool MouseButtonBound(int button);

enum class MouseMode {
    Click,  // removes the block
    Drag,   // extends the block to the cursor
    Menu,   // leaves the block alone
};
// Moves the cursor to the cell (row and column counted from the window's
// top left; negative or beyond it outside the window, which then scrolls
// towards the pointer) and makes the anchor the cursor. Text mode: the
// cursor may stand in a free column beyond its line's end; hexadecimal
// mode: on the byte or digit under the pointer.
void MouseToCursor(EditBuffer& b, int row, int column, MouseMode mode);

// The cursor lies inside the block: the local menu of the block applies.
bool CursorInBlock(const EditBuffer& b);

// A macro being recorded gets a mouse move as a jump to the cursor's
// position, once per click or drag (not per pointer move or scroll step).
// The macro recorder installs the function; none: nothing is recorded.
using MouseJumpRecorder = std::function<void(EditBuffer&, Pos)>;
void SetMouseJumpRecorder(MouseJumpRecorder recorder);
void RecordMouseJump(EditBuffer& b);

}  // namespace tev
