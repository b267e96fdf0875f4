// A document's compiler messages, from the error server of the build
// (platform/ErrorChannel.h): fetched off the main thread when a document
// has been loaded or is brought forward by a command string, and laid into
// its error marks on the main thread.
#pragma once

#include <vector>

#include "text/EditBuffer.h"
#include "platform/ErrorChannel.h"

namespace tev {

// Main thread. Without an error server the marks are emptied at once.
void RequestErrorList(int slot);
// Replaces the buffer's marks (in line order) and shows the cursor line's
// message; under the buffer's lock.
void ApplyErrorList(EditBuffer& b, const std::vector<ErrorEntry>& entries);

}  // namespace tev
