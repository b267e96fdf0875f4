// A block on the window system's clipboard and primary selection.
//
// Other programs see the block as plain text, its bytes read through the
// code page of the document it came from: UTF-8 for a UTF-8 document (see
// ClipboardUtf8Scope), else the display code page (made only when one of
// them asks). Tev itself takes
// the block back from a private format that holds its bytes exactly, NUL
// bytes included, and whether it was a column block, so that a column
// block pasted back stays one.
#pragma once

#include <QClipboard>
#include <string>

#include "platform/Shell.h"

class QMimeData;

namespace tev {

// Puts the block on the clipboard (or the selection); false when the
// window system did not take it.
bool PutBlockOnClipboard(const std::string& bytes, bool column, QClipboard::Mode mode);
// The block there: Tev's own exactly, another program's text converted to
// UTF-8 or the display code page; `present` false when there is no text.
Shell::ClipboardBlock TakeBlockFromClipboard(QClipboard::Mode mode);

// The conversions, for tests.
QMimeData* MakeBlockMimeData(const std::string& bytes, bool column, bool utf8 = false);
Shell::ClipboardBlock BlockOfMimeData(const QMimeData* data, bool utf8 = false);

}  // namespace tev
