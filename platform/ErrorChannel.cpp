/*
 * Parses compiler messages out of a build log and serves them per file over a local socket.
 * ServeBuildErrors polls the log descriptor and the listening socket together: log bytes go
 * through BuildLogParser::feed, which splits lines and follows make's directory changes, while
 * each accepted client runs on a ClientThreads thread that asks messagesOf for its file under the
 * same mutex. Replies are tab-separated lines inside one frame; FetchErrorList is the client side,
 * reconnecting while the server turns it away, and DecodeErrorList reads the lines back.
 */
#include "platform/ErrorChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <thread>

#include "platform/ClientThreads.h"
#include "platform/Paths.h"
#include "platform/SocketIo.h"

namespace tev {

namespace {

constexpr std::size_t kMaxRequest = 8192;
constexpr std::size_t kMaxReply = 4u << 20;
constexpr std::size_t kMaxLogLine = 64 * 1024;

// Accepts only a whole non-negative decimal: "12" gives 12, while "12a", "-3", "" and values
// beyond int give nullopt.
std::optional<int> number(std::string_view s)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
    return v;
}

// Strips trailing carriage returns and spaces, so CRLF logs parse like LF ones.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.remove_suffix(1);
    return s;
}

// "make[2]: Entering directory '/x/y'" and its Leaving twin.
std::optional<std::string> makeFolder(std::string_view line, bool& entering)
{
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos || line.substr(0, 4) != "make") return std::nullopt;
    std::string_view rest = line.substr(colon + 2);
    if (rest.rfind("Entering directory ", 0) == 0) entering = true;
    else if (rest.rfind("Leaving directory ", 0) == 0) entering = false;
    else return std::nullopt;
    // The opening quote may be a backtick or an apostrophe, the closing one is the last
    // apostrophe: "make[2]: Entering directory '/x/y'" yields "/x/y" with entering set.
    const std::size_t open = rest.find_first_of("'`");
    const std::size_t close = rest.find_last_of('\'');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open) return std::nullopt;
    return std::string(rest.substr(open + 1, close - open - 1));
}

}  // namespace

// The given folder is the base of the stack, which a Leaving line never pops, so folders_.back()
// always exists in line().
BuildLogParser::BuildLogParser(std::string folder) : folders_{std::move(folder)} {}

void BuildLogParser::feed(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        if (nl == std::string_view::npos) {
            // No line feed yet: the piece is kept, but a line is cut at kMaxLogLine bytes and the
            // rest dropped until its line feed arrives.
            if (pending_.size() < kMaxLogLine) pending_.append(bytes.substr(0, kMaxLogLine - pending_.size()));
            return;
        }
        // A line lying whole in this piece is parsed in place; otherwise the kept start is
        // completed, capped, parsed and cleared.
        if (pending_.empty()) {
            line(bytes.substr(0, nl));
        } else {
            if (pending_.size() < kMaxLogLine) pending_.append(bytes.substr(0, std::min(nl, kMaxLogLine - pending_.size())));
            line(pending_);
            pending_.clear();
        }
        bytes.remove_prefix(nl + 1);
    }
}

void BuildLogParser::finish()
{
    // Parses a last line that had no line feed; a later feed starts a fresh line.
    if (!pending_.empty()) line(pending_);
    pending_.clear();
}

void BuildLogParser::line(std::string_view text)
{
    text = trimmed(text);
    bool entering = false;
    if (const std::optional<std::string> f = makeFolder(text, entering)) {
        if (entering) folders_.push_back(*f);
        else if (folders_.size() > 1) folders_.pop_back();
        return;
    }
    // file:line[:col]: kind: text, where kind is one a compiler prints.
    static constexpr std::string_view kinds[] = {"error: ", "warning: ", "note: ", "fatal error: "};
    // kindAt becomes the earliest ": kind: " in the line, so a later one inside the message text
    // does not move the split.
    std::size_t kindAt = std::string_view::npos;
    for (const std::string_view k : kinds) {
        const std::size_t at = text.find(std::string(": ") + std::string(k));
        if (at != std::string_view::npos && at < kindAt) kindAt = at;
    }
    // No more messages are stored once kMaxErrorEntries * 10 have been collected.
    if (kindAt == std::string_view::npos || messages_.size() >= kMaxErrorEntries * 10) return;
    const std::string_view place = text.substr(0, kindAt);
    const std::size_t c2 = place.rfind(':');
    if (c2 == std::string_view::npos) return;
    std::optional<int> lineNo = number(place.substr(c2 + 1));
    std::optional<int> column;
    std::string_view file = place.substr(0, c2);
    if (const std::size_t c1 = file.rfind(':'); c1 != std::string_view::npos) {
        // When the part before the last colon is not a number, the single number is the line and
        // that colon stays in the file name.
        if (const std::optional<int> l = number(file.substr(c1 + 1)); l && lineNo) {
            column = lineNo;
            lineNo = l;
            file = file.substr(0, c1);
        }
    }
    if (!lineNo || file.empty()) return;
    // Relative names are joined to the folder make last entered; the resolved path replaces the
    // joined one only when FullPathName returns 0.
    std::string full = file.front() == '/' ? std::string(file) : JoinPath(folders_.back(), std::string(file));
    std::string resolved;
    if (FullPathName(full, resolved) == 0) full = resolved;
    // The stored text starts at the kind, as in "error: x", without the leading ": ".
    messages_.push_back(BuildMessage{full, *lineNo, column.value_or(1), std::string(text.substr(kindAt + 2))});
}

std::vector<BuildMessage> BuildLogParser::messagesOf(const std::string& file) const
{
    std::vector<BuildMessage> out;
    for (const BuildMessage& m : messages_)
        if (m.file == file) out.push_back(m);
    // stable_sort keeps messages on one line in log order; the cut comes after sorting, so the
    // lowest lines are the ones kept.
    std::stable_sort(out.begin(), out.end(), [](const BuildMessage& a, const BuildMessage& b) { return a.line < b.line; });
    if (out.size() > kMaxErrorEntries) out.resize(kMaxErrorEntries);
    return out;
}

std::string EncodeErrorList(const std::vector<BuildMessage>& messages)
{
    std::string out;
    for (const BuildMessage& m : messages) {
        std::string text = m.text.substr(0, kMaxErrorText);
        std::replace(text.begin(), text.end(), '\n', ' ');
        out += std::to_string(m.line) + '\t' + std::to_string(m.column) + '\t' + text + '\n';
    }
    return out;
}

std::vector<ErrorEntry> DecodeErrorList(std::string_view bytes)
{
    std::vector<ErrorEntry> out;
    while (!bytes.empty() && out.size() < kMaxErrorEntries) {
        const std::size_t nl = bytes.find('\n');
        const std::string_view line = bytes.substr(0, nl);
        // A last line without a line feed is still read; the text after the second tab may itself
        // contain tabs.
        bytes.remove_prefix(nl == std::string_view::npos ? bytes.size() : nl + 1);
        const std::size_t t1 = line.find('\t');
        if (t1 == std::string_view::npos) continue;
        const std::size_t t2 = line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos) continue;
        const std::optional<int> l = number(line.substr(0, t1));
        const std::optional<int> c = number(line.substr(t1 + 1, t2 - t1 - 1));
        // A line number below 1 drops the entry, while a column of 0 is kept.
        if (!l || !c || *l < 1) continue;
        out.push_back(ErrorEntry{*l, *c, std::string(line.substr(t2 + 1, kMaxErrorText))});
    }
    return out;
}

std::string ErrorSocketPath(const std::string& folder)
{
    return JoinPath(folder, "errors.sock");
}

std::optional<std::vector<ErrorEntry>> FetchErrorList(const std::string& folder, const std::string& file, int timeoutMs)
{
    if (folder.empty() || file.size() > kMaxRequest) return std::nullopt;
    // One deadline covers every connection attempt and each step within it.
    const SocketClock::time_point deadline = SocketClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int fd = ConnectLocal(ErrorSocketPath(folder));
        if (fd < 0) return std::nullopt;
        std::optional<std::vector<ErrorEntry>> result;
        char greeting[kErrorGreeting.size()];
        std::string reply;
        const bool greeted = ReadExactly(fd, greeting, sizeof greeting, deadline);
        if (greeted && std::string_view(greeting, sizeof greeting) == kErrorGreeting &&
            WriteExactly(fd, EncodeFrame(file), deadline) && ReadFrame(fd, reply, kMaxReply, deadline))
            result = DecodeErrorList(reply);
        // Closed before the greeting: the server was serving as many
        // clients as it may and turned this one away; try again in time.
        char probe;
        // Turned away means no greeting, time left, and recv reporting an orderly close at once; a
        // silent server or a wrong greeting instead ends the call with nullopt.
        const bool turnedAway = !greeted && SocketClock::now() < deadline && ::recv(fd, &probe, 1, MSG_DONTWAIT) == 0;
        ::close(fd);
        if (!turnedAway) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ServeBuildErrors(const std::string& folder, int logFd, const std::string& logFolder, const std::atomic<bool>& stop,
                     int pollMs, int clientTimeoutMs)
{
    if (folder.empty()) return ENOENT;
    const std::string path = ErrorSocketPath(folder);
    const int listenFd = ListenLocal(path);
    // A failure that left errno at 0 is reported as EIO, so 0 always means the server ran.
    if (listenFd < 0) return errno ? errno : EIO;
    // The log is read here while clients are served on threads of their
    // own, so that one that connects and says nothing delays no other.
    std::mutex parserMutex;
    BuildLogParser parser(logFolder);
    {
        // ClientThreads lives in this block so its destructor joins every client thread, which use
        // parser, parserMutex and clientTimeoutMs by reference, before the socket is closed and
        // its path unlinked.
        ClientThreads clients;
        auto serveClient = [&](int fd) {
            const SocketClock::time_point deadline = SocketClock::now() + std::chrono::milliseconds(clientTimeoutMs);
            std::string file;
            // The peer check comes first, so a peer failing PeerIsSameUser is sent nothing at all.
            if (!PeerIsSameUser(fd) || !WriteExactly(fd, kErrorGreeting, deadline) ||
                !ReadFrame(fd, file, kMaxRequest, deadline))
                return;
            std::string reply;
            {
                std::lock_guard<std::mutex> g(parserMutex);
                // The lock makes the lookup see the parser between two feeds, never partway
                // through one.
                reply = EncodeFrame(EncodeErrorList(parser.messagesOf(file)));
            }
            WriteExactly(fd, reply, deadline);
        };
        bool logOpen = logFd >= 0;
        while (!stop) {
            // poll ignores a negative descriptor, so once the log has ended only the socket is
            // watched.
            pollfd p[2] = {{listenFd, POLLIN, 0}, {logOpen ? logFd : -1, POLLIN, 0}};
            const int r = ::poll(p, 2, pollMs);
            if (r < 0 && errno != EINTR) break;
            // A time-out or EINTR returns to the stop check, which is how stop is noticed within
            // pollMs.
            if (r <= 0) continue;
            if (logOpen && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buf[65536];
                const ssize_t k = ::read(logFd, buf, sizeof buf);
                const int readError = k < 0 ? errno : 0;
                std::lock_guard<std::mutex> g(parserMutex);
                if (k > 0) parser.feed(std::string_view(buf, static_cast<std::size_t>(k)));
                else if (k == 0 || (readError != EINTR && readError != EAGAIN)) {
                    parser.finish();
                    logOpen = false;
                }
            }
            if (!(p[0].revents & POLLIN)) continue;
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            // serve closes fd itself when the client limit is reached.
            if (fd >= 0) clients.serve(fd, serveClient);
        }
    }
    ::close(listenFd);
    ::unlink(path.c_str());
    return 0;
}

}  // namespace tev
