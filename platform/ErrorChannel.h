// Compiler messages for the edit windows. `tev --error-server [LOG]` reads
// a build log (GCC/Clang style: "file:line:col: error: text", as make,
// ninja and cmake print them) and serves, on a socket in the runtime
// folder, the messages of each file to the editor, which colours those
// lines and walks them with NextError and PrevError.
//
// Exchange: the server checks that the peer is the same user and greets
// with the 10 bytes of kErrorGreeting; the client sends one frame with the
// full path of its document; the server answers with one frame of lines
// "LINE<TAB>COLUMN<TAB>TEXT". Every step has a time-out.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tev {

constexpr std::string_view kErrorGreeting = "TEV-ERRS-1";
constexpr std::size_t kMaxErrorEntries = 10000;
constexpr std::size_t kMaxErrorText = 200;

struct BuildMessage {
    std::string file;  // absolute
    int line = 0;
    int column = 0;
    std::string text;  // "error: ...", "warning: ...", "note: ..."
};

// Reads a build log piece by piece. Relative file names are taken against
// the folder make says it entered, else against `folder`.
class BuildLogParser {
public:
    explicit BuildLogParser(std::string folder);
    void feed(std::string_view bytes);
    void finish();  // a last line without a line feed
    const std::vector<BuildMessage>& messages() const { return messages_; }
    // The messages of one file, in line order.
    std::vector<BuildMessage> messagesOf(const std::string& file) const;

private:
    void line(std::string_view text);

    std::vector<std::string> folders_;
    std::string pending_;
    std::vector<BuildMessage> messages_;
};

struct ErrorEntry {
    int line = 0;
    int column = 0;
    std::string text;
};

std::string EncodeErrorList(const std::vector<BuildMessage>& messages);
// Malformed lines are skipped; at most kMaxErrorEntries entries, texts cut
// to kMaxErrorText bytes.
std::vector<ErrorEntry> DecodeErrorList(std::string_view bytes);

// The socket's path in a runtime folder.
std::string ErrorSocketPath(const std::string& folder);
// Client: the messages of `file`; nullopt when no server answered in time.
std::optional<std::vector<ErrorEntry>> FetchErrorList(const std::string& folder, const std::string& file,
                                                      int timeoutMs = 500);

// Server: reads the log from `logFd` while it serves, until `stop` is set
// (checked at least every `pollMs`). Returns 0, or an errno when the socket
// could not be made.
// Each client is served on a small thread of its own with
// `clientTimeoutMs` for its whole exchange, so that silent clients hold up
// only themselves.
int ServeBuildErrors(const std::string& folder, int logFd, const std::string& logFolder, const std::atomic<bool>& stop,
                     int pollMs = 200, int clientTimeoutMs = 2000);

}  // namespace tev
