// ReadBlock and WriteBlock: a block from and to a file.
//
// WriteBlock writes the way saving does (platform/SafeFile.h): the file
// gets a backup by the backup settings, then its new contents whole or
// not at all. A column block is written as its column text without the
// line break after its last line. ReadBlock inserts a file's bytes at the
// cursor as the new block (a column block in column mode). A file that
// cannot be read or written is reported under the command's title, and
// nothing changes: neither the document nor the file.
#pragma once

#include <string>

#include "text/EditBuffer.h"

namespace tev {

constexpr const char* kReadBlockTitle = "Read block from disk";
constexpr const char* kWriteBlockTitle = "Write block to disk";

// 1 when done, 0 when it failed (the message shown, and left in b.refusal
// so the command is reported as failed).
int ReadBlockFromFile(EditBuffer& b, const std::string& name);
int WriteBlockToFile(EditBuffer& b, const std::string& name);

// Fills in the two commands' handlers (they take the file name as their
// argument); the batch mode and the windowed program call it.
void RegisterBlockFileCommands();

}  // namespace tev
