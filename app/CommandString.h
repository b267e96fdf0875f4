// Opening the documents a command string names: the command line, a
// command line handed over by a second start, recent-file items, dropped
// files, the file commands and the found-text list all come this way.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tev {

// Modes of ProcessCommandString.
constexpr int kOpenNamed = 0;    // files under their names, with the duplicate check
constexpr int kOpenUnnamed = 2;  // new unnamed documents, no duplicate check

// Applies the options (wherever they stand, before any file) and opens one
// document per file item in the first free slot 0-24, or brings an open
// one forward (NoDuplicateFiles); with 25 documents open the rest are
// skipped. A -D folder that cannot be entered is reported, and the
// relative file names of that string are then not opened. When nothing was opened, a new "NONAME.TXT" opens if a slot is
// free. requestingSlot becomes the new documents' parent (-2: the last
// active one). Always returns 1.
int ProcessCommandString(const std::string& commands, int requestingSlot, int mode);

// The items of a command string.
std::vector<std::string> SplitCommandString(std::string_view commands);

// What a command string asks for, read without acting on any of it.
struct CommandStringRequest {
    // The values of -D options in order, each taken relative to the one
    // before; an option without a value is left out.
    std::vector<std::string> directories;
    // The last -L and -C, already brought into range (line 1 and up,
    // column 1 to 10000).
    std::optional<std::int64_t> line;
    std::optional<std::int32_t> column;
    bool olderLayout = false;  // -3
    bool hexOnOpen = false;    // -H
    bool readOnly = false;     // -R
    // The file items in order: never empty, never starting with "-".
    std::vector<std::string> files;
};

// Reads a command string. The string is NUL-free by its definition; one
// that holds a NUL anyway ends there, as it would for a sender that wrote
// it as a C string, so no name or directory ever carries one.
CommandStringRequest ParseCommandString(std::string_view commands);

// The same for a request already split into its items (a caller that
// holds a file name as it stands, which no separator byte may break).
int ProcessCommandRequest(const CommandStringRequest& request, int requestingSlot, int mode);

// A number as options carry it: leading blanks, one sign, then digits up to
// the first non-digit; no digits give 0; values beyond 32 bits saturate.
std::int32_t ReadOptionNumber(std::string_view text);
// A line as -L carries it, read the same way; lines go past 32 bits, and
// values beyond kMaxTextLength saturate at it.
std::int64_t ReadOptionLine(std::string_view text);

}  // namespace tev
