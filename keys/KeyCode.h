// Key codes: a character key upper-cased, or a virtual key, in the low
// byte, with bits for Ctrl, Alt, Shift and "virtual". The numbering of the
// virtual keys is the one key binding files and stored macros use, so it
// never changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tev {

using KeyCode = std::uint16_t;

constexpr KeyCode kKeyCtrl = 0x1000;
constexpr KeyCode kKeyAlt = 0x2000;
constexpr KeyCode kKeyShift = 0x4000;
constexpr KeyCode kKeyVirtual = 0x8000;
constexpr KeyCode kKeyModifiers = kKeyCtrl | kKeyAlt | kKeyShift;

// Virtual-key numbers.
namespace vk {
enum : std::uint8_t {
    BackSpace = 0x05,
    Tab = 0x06,
    NewLine = 0x08,
    Esc = 0x0F,
    Space = 0x10,
    PageUp = 0x11,
    PageDown = 0x12,
    End = 0x13,
    Home = 0x14,
    Left = 0x15,
    Up = 0x16,
    Right = 0x17,
    Down = 0x18,
    Insert = 0x1A,
    Delete = 0x1B,
    Enter = 0x1E,  // the keypad's Enter
    F1 = 0x20,
    F12 = 0x2B,
};
}  // namespace vk

// Flags of a keyboard event as the translation takes it.
enum KeyEventFlags : unsigned {
    kEventChar = 0x0001,         // the event carries a character
    kEventVirtualKey = 0x0002,   // the event names a virtual key
    kEventShift = 0x0008,
    kEventCtrl = 0x0010,
    kEventAlt = 0x0020,
};

// Upper case of ASCII letters; every other byte unchanged.
constexpr unsigned char AsciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

// A key name of the fixed table ("UpArrow", "F10", ...), any case.
std::optional<KeyCode> FindKeyName(std::string_view name);
// A modifier name ("Ctrl", "Shift", "Alt"), any case.
std::optional<KeyCode> FindModifierName(std::string_view name);
// The name of a key code whose bits beyond the modifiers match the table.
const char* KeyNameOf(KeyCode code);

struct TranslatedKey {
    KeyCode code = 0;
    char16_t character = 0;
};

// Turns a keyboard event into a key code and the character to type.
// Keypad keys that carry a character (Num Lock on) become that digit.
TranslatedKey TranslateKey(unsigned flags, char16_t character, std::uint8_t virtualKey);

}  // namespace tev
