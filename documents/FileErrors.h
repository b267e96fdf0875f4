// The file error box: a beep and a message with the text of an error code.
#pragma once

#include <string>

namespace tev {

// The text shown for an error code (an errno value or one of the codes of
// platform/FileIo.h). A code without a short text of its own has the
// system's text for it (strerror).
std::string FileErrorText(int code);

// Beeps (1000 Hz, 100 ms) and shows the code's text under `title`, owned
// by the frame of ownerSlot (-1: no owner).
void ShowFileError(int ownerSlot, const std::string& title, int code);
// The same for a text of its own (a refusal that says more than a code).
void ShowFileError(int ownerSlot, const std::string& title, const std::string& text);

}  // namespace tev
