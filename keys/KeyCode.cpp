/*
 * Maps key names to key codes and back, and turns keyboard events into key codes. Name lookups
 * compare words without regard to case, in ASCII only, and search fixed tables in order.
 * TranslateKey packs a virtual key or an upper-cased character into the low byte and then adds the
 * modifier bits.
 */
#include "keys/KeyCode.h"

#include <array>

namespace tev {

namespace {

// One table row: a name and its key code.
struct NamedKey {
    const char* name;
    KeyCode code;
};

// Searched in this order.
constexpr std::array<NamedKey, 29> kKeyNames{{
    {"UpArrow", 0x8016},  {"DownArrow", 0x8018}, {"RightArrow", 0x8017}, {"LeftArrow", 0x8015},
    {"Home", 0x8014},     {"End", 0x8013},       {"PageUp", 0x8011},     {"PageDown", 0x8012},
    {"Enter", 0x801E},    {"NewLine", 0x8008},   {"BackSpace", 0x8005},  {"Tab", 0x8006},
    {"Delete", 0x801B},   {"Insert", 0x801A},    {"Space", 0x8010},      {"Esc", 0x800F},
    {"F1", 0x8020},       {"F2", 0x8021},        {"F3", 0x8022},         {"F4", 0x8023},
    {"F5", 0x8024},       {"F6", 0x8025},        {"F7", 0x8026},         {"F8", 0x8027},
    {"F9", 0x8028},       {"F10", 0x8029},       {"F11", 0x802A},        {"F12", 0x802B},
    {nullptr, 0},
}};

// Searched in the order Ctrl, Shift, Alt.
constexpr std::array<NamedKey, 3> kModifierNames{{{"Ctrl", kKeyCtrl}, {"Shift", kKeyShift}, {"Alt", kKeyAlt}}};

// ASCII only: key names and key codes never depend on the locale.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Both words must end together: "f1" does not match "F10" because the scan stops with '0' left in
// b.
bool sameWord(std::string_view a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        // Stopping at b's end keeps the scan inside b when a is longer.
        if (b[i] == 0) return false;
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return b[i] == 0;
}

// Keypad keys typed with Num Lock on.
char keypadDigit(std::uint8_t virtualKey)
{
    switch (virtualKey) {
    case vk::PageUp: return '9';
    case vk::PageDown: return '3';
    case vk::End: return '1';
    case vk::Home: return '7';
    case vk::Left: return '4';
    case vk::Up: return '8';
    case vk::Right: return '6';
    case vk::Down: return '2';
    case vk::Insert: return '0';
    case vk::Delete: return '.';
    // 0 means the key carries no keypad digit.
    default: return 0;
    }
}

}  // namespace

std::optional<KeyCode> FindKeyName(std::string_view name)
{
    for (const NamedKey& k : kKeyNames)
        if (k.name && sameWord(name, k.name)) return k.code;
    return std::nullopt;
}

std::optional<KeyCode> FindModifierName(std::string_view name)
{
    for (const NamedKey& k : kModifierNames)
        if (sameWord(name, k.name)) return k.code;
    return std::nullopt;
}

// The mask 0x80FF drops the modifier bits and keeps the virtual bit and the low byte, so 0xA005
// becomes 0x8005, "BackSpace".
const char* KeyNameOf(KeyCode code)
{
    const KeyCode bare = code & 0x80FF;
    for (const NamedKey& k : kKeyNames)
        if (k.name && k.code == bare) return k.name;
    return nullptr;
}

TranslatedKey TranslateKey(unsigned flags, char16_t character, std::uint8_t virtualKey)
{
    TranslatedKey t;
    if (flags & kEventVirtualKey) {
        // A keypad key becomes its digit only when the event also carries a character.
        const char digit = (flags & kEventChar) ? keypadDigit(virtualKey) : 0;
        if (digit) {
            t.code = static_cast<KeyCode>(digit);
            t.character = static_cast<char16_t>(digit);
        } else {
            t.code = static_cast<KeyCode>(kKeyVirtual | virtualKey);
            t.character = character;
        }
    } else {
        t.character = character;
        // Only the low byte is kept, upper-cased, so 'a' and 'A' both give 0x41.
        t.code = static_cast<KeyCode>(AsciiUpper(static_cast<unsigned char>(character & 0xFF)));
    }
    if (flags & kEventAlt) t.code |= kKeyAlt;
    if (flags & kEventCtrl) t.code |= kKeyCtrl;
    if (flags & kEventShift) t.code |= kKeyShift;
    return t;
}

}  // namespace tev
