/*
 * Checks the path from a Qt key press to an editor key code. Each event goes through
 * TranslateQtKey into flags, character and virtual key, and then TranslateKey or LookupKey turns
 * those into a code or command. The tests also check that a bare modifier press yields no key, and
 * that Ctrl+K followed by Ctrl+B reaches the begin-block command.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "keys/KeyBindings.h"
#include "keys/gui/QtKeyTranslation.h"

namespace tev {
namespace {

// Builds a key-press event and requires TranslateQtKey to mark it valid. It then feeds the flags,
// character and virtual key to TranslateKey and returns only the code. The text defaults to empty,
// as for keys that type nothing.
KeyCode codeOf(int key, Qt::KeyboardModifiers mods, const QString& text = {})
{
    const QKeyEvent e(QEvent::KeyPress, key, mods, text);
    const KeyEventInput in = TranslateQtKey(e);
    EXPECT_TRUE(in.valid);
    return TranslateKey(in.flags, in.character, in.virtualKey).code;
}

TEST(QtKeyTranslationTest, KeysBecomeTheCodesOfTheBindingTable)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        KeyCode code;
    };
    // Keypad Up gives the same code as plain Up, and keypad 8 gives the character '8', but keypad
    // Enter gets a code apart from Return. A plain 'a' comes out as 'A', while Shift+A gets a code
    // of its own.
    const Case cases[] = {
        {Qt::Key_Up, Qt::NoModifier, {}, 0x8016},
        {Qt::Key_Return, Qt::NoModifier, "\r", 0x8008},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", 0x801E},
        {Qt::Key_Backtab, Qt::ShiftModifier, {}, 0xC006},
        {Qt::Key_K, Qt::ControlModifier, "\x0b", 0x104B},
        {Qt::Key_X, Qt::AltModifier, {}, 0x2058},
        {Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier, {}, 0xE005},
        {Qt::Key_8, Qt::KeypadModifier, "8", '8'},
        {Qt::Key_Up, Qt::KeypadModifier, {}, 0x8016},
        {Qt::Key_A, Qt::NoModifier, "a", 'A'},
        {Qt::Key_A, Qt::ShiftModifier, "A", 0x4041},
        {Qt::Key_Space, Qt::NoModifier, " ", 0x8010},
        {Qt::Key_F3, Qt::NoModifier, {}, 0x8022},
        {Qt::Key_1, Qt::ControlModifier, "1", 0x1031},
    };
    // Streaming the Qt key value names the failing case in the output.
    for (const Case& c : cases) EXPECT_EQ(codeOf(c.key, c.mods, c.text), c.code) << c.key;
}

TEST(QtKeyTranslationTest, LoneModifierIsNoKey)
{
    const QKeyEvent e(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(TranslateQtKey(e).valid);
}

TEST(QtKeyTranslationTest, CtrlKThenBRunsBeginBlock)
{
    // The bindings are reset first, so the lookups do not see bindings another test left behind.
    ResetKeyBindings(true);
    auto look = [](int key, Qt::KeyboardModifiers mods, const QString& text) {
        const QKeyEvent e(QEvent::KeyPress, key, mods, text);
        const KeyEventInput in = TranslateQtKey(e);
        return LookupKey(in.flags, in.character, in.virtualKey).command;
    };
    // LookupKey keeps state between calls: the first half of the sequence answers
    // kKeySequencePending, and only the next lookup completes it to the bound command.
    EXPECT_EQ(look(Qt::Key_K, Qt::ControlModifier, "\x0b"), kKeySequencePending);
    EXPECT_EQ(look(Qt::Key_B, Qt::ControlModifier, "\x02"), cmd::BeginBlock);
}

}  // namespace
}  // namespace tev
