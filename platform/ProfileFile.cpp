/*
 * Reads, holds and writes the settings profile. read opens the file, readFrom checks its type and
 * size, and parse turns the text into entries: pairs of names with a byte value, kept in the order
 * first set. Lookups and updates scan the list linearly; serialise produces the hex text and write
 * replaces the file through ReplaceFile. Each reader starts by clearing the entries, so a failed
 * read leaves the profile empty.
 */
#include "platform/ProfileFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileIo.h"
#include "platform/SafeFile.h"

namespace tev {

namespace {

constexpr std::string_view kHeader = "TEV-PROFILE 1";
constexpr std::string_view kHeaderWord = "TEV-PROFILE ";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// 0 for our header line, else why the text is no profile we can read.
int checkHeader(std::string_view line)
{
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    if (line == kHeader) return 0;
    // With trailing blanks stripped, "TEV-PROFILE 1" passes and "TEV-PROFILE 2" is newer.
    // "TEV-PROFILE 01", "TEV-PROFILE 0" or any non-digit count as no profile.
    if (line.substr(0, kHeaderWord.size()) != kHeaderWord) return kErrNotAProfile;
    const std::string_view number = line.substr(kHeaderWord.size());
    if (number.empty() || number.size() > 9) return kErrNotAProfile;
    int version = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return kErrNotAProfile;
        version = version * 10 + (c - '0');
    }
    return version > 1 ? kErrNewerProfile : kErrNotAProfile;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool decodeHex(std::string_view hex, ProfileFile::Bytes& out)
{
    if (hex.size() % 2 != 0) return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]);
        const int lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // Two digits make one byte, high digit first, so "2a" gives 42.
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

}  // namespace

bool ProfileFile::isValidName(std::string_view name)
{
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        // Bytes outside '!'..'~' fail whether char is signed or not, since high bytes are either
        // negative or above '~'.
        if (c <= ' ' || c > '~' || c == '#') return false;
    }
    return true;
}

int ProfileFile::read(const std::string& path)
{
    entries_.clear();
    // O_NONBLOCK keeps the open of a FIFO from hanging; readFrom then rejects anything that is not
    // a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    const int e = readFrom(fd);
    ::close(fd);
    return e;
}

int ProfileFile::readFrom(int fd)
{
    entries_.clear();
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : kErrNotRegularFile;
    if (static_cast<std::size_t>(st.st_size) > kMaxProfileBytes) return EFBIG;
    std::string text;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > kMaxProfileBytes) return EFBIG;  // grew while read
    }
    return parse(text);
}

int ProfileFile::parse(std::string_view text)
{
    entries_.clear();
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    // A file with nothing in it holds nothing to lose.
    if (std::all_of(text.begin(), text.end(), isBlank)) return 0;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // After the last LF, at reaches the text's size and the loop ends, so a final newline adds
        // no empty line.
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            // Only the first line is checked, even when it is blank or a comment; a header problem
            // ends the parse with entries_ still empty.
            if (const int e = checkHeader(line)) return e;
            first = false;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const std::size_t s1 = line.find(' ');
        if (s1 == std::string_view::npos) continue;
        const std::size_t s2 = line.find(' ', s1 + 1);
        // Names hold no spaces, so the first two spaces split the line: "YAX Revision 21040000"
        // gives YAX, Revision and the bytes 21 04 00 00.
        if (s2 == std::string_view::npos) continue;
        const std::string_view application = line.substr(0, s1);
        const std::string_view key = line.substr(s1 + 1, s2 - s1 - 1);
        Bytes value;
        // A line with a bad name, or an odd count of digits or a non-hex digit, is dropped on its
        // own. A trailing space gives an empty value of no bytes, and set lets the last line for a
        // pair win.
        if (!isValidName(application) || !isValidName(key) || !decodeHex(line.substr(s2 + 1), value)) continue;
        set(application, key, std::move(value));
    }
    return 0;
}

const ProfileFile::Bytes* ProfileFile::find(std::string_view application, std::string_view key) const
{
    for (const Entry& e : entries_) {
        // The returned pointer points into entries_, so a later set that appends may move it.
        if (e.application == application && e.key == key) return &e.value;
    }
    return nullptr;
}

bool ProfileFile::set(std::string_view application, std::string_view key, Bytes value)
{
    if (!isValidName(application) || !isValidName(key)) return false;
    for (Entry& e : entries_) {
        if (e.application == application && e.key == key) {
            e.value = std::move(value);
            return true;
        }
    }
    // Appending only new pairs is what keeps entries in the order first set, as serialise writes
    // them.
    entries_.push_back(Entry{std::string(application), std::string(key), std::move(value)});
    return true;
}

bool ProfileFile::set(std::string_view application, std::string_view key, std::string_view text)
{
    return set(application, key, Bytes(text.begin(), text.end()));
}

std::string ProfileFile::serialise() const
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out(kHeader);
    out += '\n';
    for (const Entry& e : entries_) {
        out += e.application;
        out += ' ';
        out += e.key;
        out += ' ';
        for (unsigned char c : e.value) {
            out += kDigits[c >> 4];
            // Each byte becomes two lowercase digits, high half first, so 0x2A is written as "2a".
            out += kDigits[c & 15];
        }
        out += '\n';
    }
    return out;
}

int ProfileFile::write(const std::string& path) const
{
    ReplaceOptions options;
    // A profile that did not exist yet is created with mode 0600.
    options.privateNewFile = true;
    return ReplaceFile(path, serialise(), options);
}

std::string ProfileErrorText(int code)
{
    switch (code) {
    case kErrNotAProfile: return "it is not a Tev settings file";
    case kErrNewerProfile: return "it was written by a newer version of Tev";
    case kErrNotRegularFile: return "it is not a regular file";
    // Shifting by 20 turns bytes into megabytes: 64 << 20 gives "64 MB".
    case EFBIG: return "it is larger than " + std::to_string(kMaxProfileBytes >> 20) + " MB";
    default: return std::strerror(code);
    }
}

int SetProfileAside(const std::string& path, std::string& keptAs)
{
    for (int n = 1; n <= 1000; ++n) {
        const std::string candidate = path + ".unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n));
        // RENAME_NOREPLACE fails with EEXIST when the candidate is taken, which moves on to the
        // next number; after ".unreadable" the names run "-2", "-3" up to "-1000".
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            keptAs = candidate;
            return 0;
        }
        int e = errno;
        if (e == EINVAL || e == ENOSYS) {
            // A file system without the no-replace rename: a new link fails
            // just as well when the name is taken.
            if (::link(path.c_str(), candidate.c_str()) == 0) {
                ::unlink(path.c_str());
                keptAs = candidate;
                return 0;
            }
            e = errno;
        }
        // Any error other than a taken name stops the search at once; after 1000 taken names,
        // EEXIST is returned.
        if (e != EEXIST) return e;
    }
    return EEXIST;
}

}  // namespace tev
