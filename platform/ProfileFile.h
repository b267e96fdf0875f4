// The profile file: a small key/value store for settings, standing in for
// the system profile services. Each value is a string of raw bytes filed
// under an application name and a key.
//
// File format (plain text, lines end with LF):
//
//   TEV-PROFILE 1
//   <application> <key> <value>
//   ...
//
// - The first line is "TEV-PROFILE 1". A first line "TEV-PROFILE n" with
//   a larger n is a newer format this program cannot read.
// - Every entry is one line: the application name, one space, the key,
//   one space, and the value as two hexadecimal digits per byte (upper or
//   lower case; an empty value has no digits, the line then ends with the
//   space). Application names and keys are 1 to 64 bytes of printable
//   ASCII other than space and "#".
// - Empty lines and lines starting with "#" are comments.
// - A CR before a line's LF and a UTF-8 byte-order mark at the start of
//   the file are ignored: editors on other systems add them, and neither
//   can be part of a name or of a value's digits.
// - A malformed line is skipped; a later line for the same application
//   and key replaces an earlier one. An empty file is an empty profile.
//   A file without the first line, of a newer format, or larger than
//   kMaxProfileBytes cannot be read (an error code, never a silently
//   empty profile: whoever writes the profile back would lose it).
// Entries are written in the order in which they were first set. The file
// is replaced atomically (platform/SafeFile.h) and a new one is private to
// its owner (mode 0600).
//
// Example: the 4-byte little-endian value 1057 under "YAX" / "Revision":
//   YAX Revision 21040000
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tev {

constexpr std::size_t kMaxProfileBytes = 64u << 20;

// Error codes beyond errno (and beyond those of platform/FileIo.h).
constexpr int kErrNotAProfile = 10101;     // no "TEV-PROFILE" first line
constexpr int kErrNewerProfile = 10102;    // "TEV-PROFILE n" with n above ours

// Why a profile could not be read, as a phrase for a message: the system's
// text for an errno value, or ours.
std::string ProfileErrorText(int code);

// Renames a profile that cannot be read out of the way, to its name with
// ".unreadable" appended (".unreadable-2", "-3" ... when that is taken),
// never replacing a file. Returns 0 with the new name in `keptAs`, or the
// error of the rename.
int SetProfileAside(const std::string& path, std::string& keptAs);

class ProfileFile {
public:
    using Bytes = std::vector<unsigned char>;

    // Reads a file. Returns 0; ENOENT when there is none; another errno,
    // EFBIG, kErrNotAProfile or kErrNewerProfile when it cannot be read.
    // The profile is empty unless 0 is returned.
    int read(const std::string& path);
    // The same from an open descriptor (left open).
    int readFrom(int fd);
    // Replaces the contents by what a profile text holds: 0, or
    // kErrNotAProfile / kErrNewerProfile with the profile left empty.
    int parse(std::string_view text);

    // The value, or null when the application has no such key.
    const Bytes* find(std::string_view application, std::string_view key) const;
    // Sets a value; false (and nothing stored) for an unusable name.
    bool set(std::string_view application, std::string_view key, Bytes value);
    bool set(std::string_view application, std::string_view key, std::string_view text);

    std::string serialise() const;
    // Replaces the file with this profile; 0 or an error code.
    int write(const std::string& path) const;

    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

    static bool isValidName(std::string_view name);

private:
    struct Entry {
        std::string application;
        std::string key;
        Bytes value;
    };
    std::vector<Entry> entries_;
};

}  // namespace tev
