#include "platform/ProfileFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileIo.h"
#include "platform/SafeFile.h"

namespace tev {

namespace {

constexpr std::string_view kHeader = "TEV-PROFILE 1";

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
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

}  // namespace

bool ProfileFile::isValidName(std::string_view name)
{
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        if (c <= ' ' || c > '~' || c == '#') return false;
    }
    return true;
}

int ProfileFile::read(const std::string& path)
{
    entries_.clear();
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
    parse(text);
    return 0;
}

void ProfileFile::parse(std::string_view text)
{
    entries_.clear();
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (line != kHeader) return;
            first = false;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const std::size_t s1 = line.find(' ');
        if (s1 == std::string_view::npos) continue;
        const std::size_t s2 = line.find(' ', s1 + 1);
        if (s2 == std::string_view::npos) continue;
        const std::string_view application = line.substr(0, s1);
        const std::string_view key = line.substr(s1 + 1, s2 - s1 - 1);
        Bytes value;
        if (!isValidName(application) || !isValidName(key) || !decodeHex(line.substr(s2 + 1), value)) continue;
        set(application, key, std::move(value));
    }
}

const ProfileFile::Bytes* ProfileFile::find(std::string_view application, std::string_view key) const
{
    for (const Entry& e : entries_) {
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
            out += kDigits[c & 15];
        }
        out += '\n';
    }
    return out;
}

int ProfileFile::write(const std::string& path) const
{
    ReplaceOptions options;
    options.privateNewFile = true;
    return ReplaceFile(path, serialise(), options);
}

}  // namespace tev
