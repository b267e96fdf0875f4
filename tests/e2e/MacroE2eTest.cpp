// Recorded macros in the real program on a private X server: a macro
// recorded with the keys in one run is kept in the macro store at the end
// and played with the keys in the next run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/documents/DocumentsTestSupport.h"
#include "tests/e2e/Xvfb.h"

namespace tev::test {
namespace {

class RealProgram {
public:
    RealProgram(const Xvfb& x, const TempDir& dir, const std::string& file) : display_(x.display())
    {
        const std::string home = dir / "home";
        const std::string runtime = dir / "run";
        ::mkdir(home.c_str(), 0700);
        ::mkdir(runtime.c_str(), 0700);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::chdir(dir.path().c_str());
            ::setenv("DISPLAY", display_.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::setenv("TEV_HOME", home.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::execl(TEV_BINARY, "tev", file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // A search can fail outright when a window of the run before goes
        // away under it; it is tried again.
        for (int i = 0; i < 6 && window_.empty(); ++i) {
            const std::string window = xdotool("timeout 10 xdotool search --sync --name 'Tev - " + (dir / file) + "$'");
            window_ = window.substr(0, window.find('\n'));
        }
    }
    ~RealProgram()
    {
        if (pid_ > 0 && waitForExit(1) < 0) ::kill(pid_, SIGKILL);
    }

    bool shown() const { return !window_.empty(); }
    void keys(const std::string& what) { xdotool("xdotool windowfocus --sync " + window_ + " " + what); }
    // The exit status; -1 when the program does not end within the limit
    // (a guard against a hang, not part of what is tested).
    int waitForExit(int limitSeconds)
    {
        for (int i = 0; i < limitSeconds * 20 && pid_ > 0; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

private:
    std::string xdotool(const std::string& command) const
    {
        std::string out;
        if (FILE* p = ::popen(("DISPLAY=" + display_ + " " + command + " 2>/dev/null").c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, p)) out += buf;
            ::pclose(p);
        }
        return out;
    }

    std::string display_;
    pid_t pid_ = -1;
    std::string window_;
};

TEST(MacroE2eTest, AMacroRecordedInOneRunPlaysInTheNext)
{
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
    TempDir dir;
    WriteFile(dir / "a.txt", "one\n");
    WriteFile(dir / "b.txt", "two\n");
    {
        RealProgram tev(x, dir, "a.txt");
        ASSERT_TRUE(tev.shown());
        tev.keys("key ctrl+shift+r type --delay 30 'ab'");
        tev.keys("key ctrl+shift+r key End key F2 key alt+x");
        EXPECT_EQ(tev.waitForExit(60), 0);
    }
    EXPECT_EQ(ReadFile(dir / "a.txt"), "abone\n");
    struct stat st {};
    EXPECT_EQ(::stat((dir / "home/Macros.Tev").c_str(), &st), 0);
    {
        RealProgram tev(x, dir, "b.txt");
        ASSERT_TRUE(tev.shown());
        tev.keys("key ctrl+shift+p");
        // Keys reach a document only once the playback has ended: the save
        // is tried until it lands.
        for (int i = 0; i < 100 && ReadFile(dir / "b.txt") != "abtwo\n"; ++i) {
            tev.keys("key F2");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        tev.keys("key alt+x");
        EXPECT_EQ(tev.waitForExit(60), 0);
    }
    EXPECT_EQ(ReadFile(dir / "b.txt"), "abtwo\n");
}

}  // namespace
}  // namespace tev::test
