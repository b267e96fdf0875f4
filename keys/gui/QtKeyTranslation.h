// The one place where a Qt key event becomes the input of the key lookup:
// event flags, the character and a virtual-key number.
#pragma once

#include <cstdint>

class QKeyEvent;

namespace tev {

struct KeyEventInput {
    unsigned flags = 0;       // KeyEventFlags
    char16_t character = 0;
    std::uint8_t virtualKey = 0;
    bool valid = false;       // false: a lone modifier or a key we do not handle
};

KeyEventInput TranslateQtKey(const QKeyEvent& event);

}  // namespace tev
