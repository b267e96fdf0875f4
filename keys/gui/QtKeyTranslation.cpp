/*
 * Maps a Qt key press to the editor's KeyEventInput: modifier flags plus a virtual key, a
 * character, or both. TranslateQtKey tries its cases in a fixed order and returns at the first
 * match. The order is typing keypad keys, virtual keys, Ctrl/Alt letters, other printable Ctrl/Alt
 * keys, then plain text. An event that matches none of them comes back without valid being set.
 */
#include "keys/gui/QtKeyTranslation.h"

#include <QKeyEvent>

#include "keys/KeyCode.h"

namespace tev {

namespace {

// Virtual keys by Qt key; 0 when the key is not a virtual key of ours.
std::uint8_t virtualKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Backspace: return vk::BackSpace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Return: return vk::NewLine;
    case Qt::Key_Enter: return vk::Enter;
    case Qt::Key_Escape: return vk::Esc;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::PageUp;
    case Qt::Key_PageDown: return vk::PageDown;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    default:
        // Qt's F1 to F12 codes are consecutive, so F5 gives vk::F1 + 4; keys past F12 give 0.
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<std::uint8_t>(vk::F1 + (key - Qt::Key_F1));
        // 0 means there is no virtual key, which lets the caller test the result directly.
        return 0;
    }
}

}  // namespace

KeyEventInput TranslateQtKey(const QKeyEvent& event)
{
    KeyEventInput in;
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (mods & Qt::ShiftModifier) in.flags |= kEventShift;
    if (mods & Qt::ControlModifier) in.flags |= kEventCtrl;
    if (mods & Qt::AltModifier) in.flags |= kEventAlt;

    const int key = event.key();
    const QString text = event.text();
    // Backtab is how Qt reports Shift+Tab.
    if (key == Qt::Key_Backtab) in.flags |= kEventShift;

    // Keypad keys that type (Num Lock on) are their characters.
    if ((mods & Qt::KeypadModifier) && text.size() == 1 && (text[0].isDigit() || text[0] == QLatin1Char('.'))) {
        in.flags |= kEventChar;
        in.character = text[0].unicode();
        in.valid = true;
        return in;
    }
    if (const std::uint8_t v = virtualKeyOf(key)) {
        in.flags |= kEventVirtualKey;
        in.virtualKey = v;
        // Space counts as both a virtual key and the character ' '.
        if (v == vk::Space) {
            in.flags |= kEventChar;
            in.character = u' ';
        }
        in.valid = true;
        return in;
    }
    // Ctrl and Alt letters: Qt delivers control characters or nothing as
    // text; the binding table wants the letter.
    if ((mods & (Qt::ControlModifier | Qt::AltModifier)) && key >= Qt::Key_A && key <= Qt::Key_Z) {
        in.flags |= kEventChar;
        // Example: Ctrl+Shift+A gives 'a', not 'A'; Shift is still reported in the flags.
        in.character = static_cast<char16_t>(u'a' + (key - Qt::Key_A));
        in.valid = true;
        return in;
    }
    // Other printable keys use the key code itself, for example Ctrl+'[' (0x5B) gives '['.
    if ((mods & (Qt::ControlModifier | Qt::AltModifier)) && key >= 0x20 && key < 0x7F) {
        in.flags |= kEventChar;
        in.character = static_cast<char16_t>(key);
        in.valid = true;
        return in;
    }
    // Only the first UTF-16 unit of the text is used. Control characters and DEL are refused,
    // which leaves the event invalid.
    if (!text.isEmpty() && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7F) {
        in.flags |= kEventChar;
        in.character = text[0].unicode();
        in.valid = true;
    }
    return in;
}

}  // namespace tev
