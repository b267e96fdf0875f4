#include "app/ErrorServerRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/ErrorChannel.h"
#include "platform/InstanceChannel.h"
#include "platform/Paths.h"

namespace tev {

namespace {

std::atomic<bool> gStop{false};

extern "C" void onSignal(int)
{
    gStop = true;
}

}  // namespace

bool IsErrorServerRun(const std::vector<std::string>& args)
{
    return !args.empty() && args[0] == "--error-server";
}

int RunErrorServer(const std::vector<std::string>& args, std::ostream& err)
{
    if (args.size() > 2) {
        err << "tev: --error-server takes at most one log file\n";
        return 2;
    }
    const std::string folder = RuntimeFolder();
    if (folder.empty()) {
        err << "tev: no private runtime folder (XDG_RUNTIME_DIR) to serve compiler messages in\n";
        return 1;
    }
    // A server that answers keeps its socket: a second one would take the
    // path from under it, and the first could no longer be reached.
    if (FetchErrorList(folder, std::string())) {
        err << "tev: a compiler message server runs already (" << ErrorSocketPath(folder) << ")\n";
        return 1;
    }
    int fd = STDIN_FILENO;
    std::string logFolder;
    if (FullPathName(".", logFolder) != 0) logFolder = "/";
    if (args.size() == 2) {
        std::string full;
        if (FullPathName(args[1], full) != 0) full = args[1];
        fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            err << "tev: " << args[1] << ": " << std::strerror(errno) << "\n";
            return 1;
        }
        // Names in a log are relative to where the build ran: beside the log.
        logFolder = DirName(full);
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    err << "tev: serving the compiler messages of " << (args.size() == 2 ? args[1] : "standard input")
        << " until interrupted\n";
    const int e = ServeBuildErrors(folder, fd, logFolder, gStop);
    if (fd != STDIN_FILENO) ::close(fd);
    if (e != 0) {
        err << "tev: cannot serve compiler messages: " << std::strerror(e) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace tev
