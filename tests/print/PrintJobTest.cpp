// The print job: a copy of the text taken when it starts, the pages written
// by a worker while the document goes on being edited, Cancel between
// pages, closing the document while it prints, write errors, FIFOs without
// a reader, one print at a time, and queues through a stand-in lp.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "text/TextStore.h"
#include "commands/BufferJobs.h"
#include "platform/ProgramReset.h"
#include "print/PrintJob.h"
#include "print/PrintTarget.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/QueueShell.h"
#include "tests/support/TempFiles.h"

namespace tev {
namespace {

using test::LoadText;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Puts a CR before every LF, so "a\nb" becomes "a\r\nb". File targets are expected to hold the
// formatted print in this form; queue output is compared without it.
std::string withCrLf(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Records the pages it is given on the main thread; `onPage` runs after each.
class FakeRenderer : public PageRenderer {
public:
    // Points at the fixture's vector, set by the factory in SetUp; the renderer does not own it.
    std::vector<std::string>* pages;
    // Gets the number of pages recorded so far, counting the one just added.
    std::function<void(int)> onPage;
    void addPage(std::string_view page) override
    {
        pages->emplace_back(page);
        if (onPage) onPage(static_cast<int>(pages->size()));
    }
    // Writes each recorded page in brackets, which is why a PDF target's output begins with "["
    // followed by the first header. The second string is left untouched and the call always
    // succeeds.
    bool finish(std::string& bytes, std::string&) override
    {
        for (const std::string& p : *pages) bytes += "[" + p + "]";
        return true;
    }
};

class PrintJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        // Every print in these tests draws through a FakeRenderer; the page setup passed in is
        // ignored. The inner lambda reads the fixture's onPage each time it runs, so a test may
        // set onPage after SetUp.
        SetPageRendererFactory([this](const PageSetup&) {
            auto r = std::make_unique<FakeRenderer>();
            r->pages = &pages;
            r->onPage = [this](int n) {
                if (onPage) onPage(n);
            };
            return r;
        });
    }
    void TearDown() override
    {
        // Ends the buffer jobs before the state is reset, because their finished callbacks capture
        // this fixture.
        FinishBufferJobs(nullptr);
        ResetProgramState();
    }

    static std::shared_ptr<EditBuffer> document(int lines)
    {
        auto b = std::make_shared<EditBuffer>();
        std::string text;
        for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\n";
        LoadText(*b, text);
        return b;
    }
    // Five lines a page leave three text lines between the header and the footer: 31 lines make 11
    // pages. The cancel test sees page 3's footer end in "3/11\f".
    static PageSetup smallPages()
    {
        PageSetup s;
        s.pageLength = 5;
        s.header = "&n&l";
        s.footer = "&p/&t&f";
        return s;
    }
    // Returns null when StartPrint refuses, with the reason left in refusal. StartPrint runs under
    // the buffer's lock, the same lock the tests take for edits.
    std::shared_ptr<PrintProgress> start(EditBuffer& b, PrintTarget target, std::string& refusal)
    {
        PrintRequest r;
        r.setup = smallPages();
        r.target = std::move(target);
        r.fileName = "/d/doc.txt";
        r.finished = [this](EditBuffer&, const PrintOutcome& o) {
            outcome = o;
            ++finished;
        };
        std::lock_guard<std::recursive_mutex> g(b.lock);
        return StartPrint(b, std::move(r), refusal);
    }
    // Pages reach the renderer only through work posted to the main-thread queue, so this loop has
    // to keep draining the queue until no job runs for b. Without it the worker would wait
    // forever.
    void waitForEnd(EditBuffer& b)
    {
        shell_.queue.runUntil([&] { return RunningBufferJobs(&b) == 0; });
    }

    test::QueueShell shell_;
    // Declared after shell_, so it is built after the shell and destroyed before it.
    ShellScope scope_{shell_};
    TempDir dir_;
    std::vector<std::string> pages;
    std::function<void(int)> onPage;
    PrintOutcome outcome;
    int finished = 0;
};

// The old contents are longer than the print, so the exact comparison below also shows that the
// file is cut to the new length. Seven lines give three pages (3, 3 and 1 text lines). The
// printing count is 1 while the job runs, yet IsBufferBusy stays false. File targets get CR LF
// line ends.
TEST_F(PrintJobTest, PrintsIntoAFileWithCarriageReturns)
{
    auto b = document(7);
    const std::string path = dir_ / "out.txt";
    WriteFile(path, "old contents that are longer than the print will be ...................................");
    std::string refusal;
    ASSERT_TRUE(start(*b, {PrintTargetKind::File, path}, refusal)) << refusal;
    EXPECT_EQ(b->busy.printing, 1);
    EXPECT_FALSE(IsBufferBusy(*b));
    waitForEnd(*b);
    EXPECT_EQ(b->busy.printing, 0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.pagesWritten, 3);
    PrintSnapshot snap;
    snap.text = TextOf(*b);
    snap.fileName = "/d/doc.txt";
    EXPECT_EQ(ReadFile(path), withCrLf(FormatPrint(snap, smallPages())));
}

// The snapshot is taken before the start. Each drawn page then inserts a line at the front and
// deletes 7 bytes from the middle, yet the joined pages must still match the snapshot's format.
TEST_F(PrintJobTest, TypingWhileItPrintsLeavesThePagesAsTheTextWasAtTheStart)
{
    auto b = document(30);
    PrintSnapshot snap;
    snap.text = TextOf(*b);
    snap.fileName = "/d/doc.txt";
    onPage = [&](int) {
        // The main thread edits between the worker's pages.
        std::lock_guard<std::recursive_mutex> g(b->lock);
        InsertText(*b, 0, "typed\n", 6, 1);
        DeleteText(*b, b->length() / 2, 7, 1);
    };
    std::string refusal;
    ASSERT_TRUE(start(*b, {PrintTargetKind::Pdf, dir_ / "out.pdf"}, refusal)) << refusal;
    waitForEnd(*b);
    ASSERT_EQ(pages.size(), 11u);  // 31 lines, 3 a page
    std::string joined;
    for (const std::string& p : pages) joined += p;
    EXPECT_EQ(joined, FormatPrint(snap, smallPages()));
    EXPECT_NE(TextOf(*b), snap.text);
    EXPECT_EQ(outcome.error, "");
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(ReadFile(dir_ / "out.pdf").substr(0, 11), "[/d/doc.txt");
}

// A slow reader on a FIFO keeps the worker writing (and waiting for room)
// while the main thread types into the document.
TEST_F(PrintJobTest, TypingWhileTheWorkerWritesToASlowReader)
{
    auto b = document(4000);
    PrintSnapshot snap;
    snap.text = TextOf(*b);
    snap.fileName = "/d/doc.txt";
    const std::string fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader end is opened without blocking before the print starts, so the worker's open
    // finds a reader. 4000 lines are far more than the pipe holds at once.
    const int in = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(in, 0);
    std::string received;
    std::atomic<bool> writerSeen{false};
    std::atomic<bool> printEnded{false};
    std::string refusal;
    ASSERT_TRUE(start(*b, {PrintTargetKind::File, fifo}, refusal)) << refusal;
    std::thread reader([&] {
        char buffer[512];
        for (;;) {
            pollfd p{in, POLLIN, 0};
            ::poll(&p, 1, 50);
            // Until a writer has opened the FIFO, a read returns 0. Such a 0 is only taken as the
            // end once writerSeen is set; printEnded covers a writer that never comes.
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n > 0) {
                writerSeen = true;
                received.append(buffer, static_cast<std::size_t>(n));
                // Slows the reader so that the worker fills the pipe and has to wait for room.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            } else if ((n == 0 && writerSeen) || (n <= 0 && printEnded)) {
                break;  // the writer closed, or never came
            }
        }
    });
    int typed = 0;
    // Types at positions 0 to 49 in turn and drains the queue on each pass, so edits and page
    // hand-offs interleave with the worker's writes.
    while (RunningBufferJobs(b.get()) > 0) {
        {
            std::lock_guard<std::recursive_mutex> g(b->lock);
            InsertText(*b, typed % 50, "x", 1, 1);
        }
        ++typed;
        shell_.queue.runPending();
        std::this_thread::yield();
    }
    // Set only after every job has ended, so it does not stop the reader while the worker may
    // still open the FIFO or write to it.
    printEnded = true;
    reader.join();
    ::close(in);
    EXPECT_EQ(outcome.error, "");
    EXPECT_GT(typed, 0);
    EXPECT_EQ(received, withCrLf(FormatPrint(snap, smallPages())));
}

TEST_F(PrintJobTest, CancelStopsBetweenPages)
{
    auto b = document(30);
    std::shared_ptr<PrintProgress> progress;
    // progress is assigned before any page is drawn, because drawing waits for the queue that
    // waitForEnd drains. Pages stays 11, the total, even though only three are written.
    onPage = [&](int n) {
        if (n == 3) progress->cancel = true;  // while page 3 is being written
    };
    std::string refusal;
    progress = start(*b, {PrintTargetKind::Pdf, dir_ / "out.pdf"}, refusal);
    ASSERT_TRUE(progress) << refusal;
    waitForEnd(*b);
    EXPECT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[2].substr(pages[2].size() - 5), "3/11\f");
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.pagesWritten, 3);
    EXPECT_EQ(progress->pages.load(), 11);
}

TEST_F(PrintJobTest, ClosingTheDocumentWhileItPrintsStopsThePrint)
{
    auto b = document(30);
    std::weak_ptr<EditBuffer> weak = b;
    std::string refusal;
    ASSERT_TRUE(start(*b, {PrintTargetKind::Pdf, dir_ / "out.pdf"}, refusal)) << refusal;
    // The worker waits for its first page to be drawn; the document closes.
    FinishBufferJobs(b.get());
    b.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(outcome.cancelled);
    shell_.queue.runPending();  // the page handed over meanwhile finds no renderer
    EXPECT_LE(pages.size(), 1u);
}

TEST_F(PrintJobTest, OnePrintAtATimePerDocument)
{
    auto b = document(30);
    auto other = document(3);
    std::string refusal;
    // A second print of the same buffer is refused with a reason while the first runs. Another
    // buffer is not affected, and once the first job ends the same buffer prints again.
    ASSERT_TRUE(start(*b, {PrintTargetKind::Pdf, dir_ / "a.pdf"}, refusal));
    EXPECT_FALSE(start(*b, {PrintTargetKind::File, dir_ / "b.txt"}, refusal));
    EXPECT_NE(refusal, "");
    EXPECT_TRUE(start(*other, {PrintTargetKind::File, dir_ / "c.txt"}, refusal)) << refusal;
    waitForEnd(*b);
    waitForEnd(*other);
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(start(*b, {PrintTargetKind::File, dir_ / "b.txt"}, refusal)) << refusal;
    waitForEnd(*b);
}

TEST_F(PrintJobTest, WriteAndOpenErrorsAreReported)
{
    auto b = document(3);
    std::string refusal;
    // Runs only where /dev/full can be written to; every write to it fails.
    if (::access("/dev/full", W_OK) == 0) {
        ASSERT_TRUE(start(*b, {PrintTargetKind::File, "/dev/full"}, refusal));
        waitForEnd(*b);
        EXPECT_NE(outcome.error.find("Could not write to /dev/full"), std::string::npos) << outcome.error;
    }
    // The missing folder makes the open fail, and the message must begin with the printer-port
    // text.
    ASSERT_TRUE(start(*b, {PrintTargetKind::File, dir_ / "no/such/folder.txt"}, refusal));
    waitForEnd(*b);
    EXPECT_EQ(outcome.error.rfind("Could not open printer port", 0), 0u) << outcome.error;
    // A FIFO without a reader is refused at once instead of hanging.
    const std::string fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(start(*b, {PrintTargetKind::File, fifo}, refusal));
    waitForEnd(*b);
    EXPECT_NE(outcome.error.find("no program reads"), std::string::npos) << outcome.error;
    EXPECT_EQ(b->busy.printing, 0);
}

// A reader that goes away in the middle gives a write error; the program
// is not ended by the broken pipe.
TEST_F(PrintJobTest, AReaderThatGoesAwayGivesAWriteError)
{
    // Enough text that the worker still has much left to write when the reader closes. The loop
    // returns once a single byte has arrived, which proves the writer is open.
    auto b = document(40000);
    const std::string fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int in = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(in, 0);
    std::string refusal;
    ASSERT_TRUE(start(*b, {PrintTargetKind::File, fifo}, refusal)) << refusal;
    char byte;
    pollfd p{in, POLLIN, 0};
    while (::poll(&p, 1, 50) <= 0 || ::read(in, &byte, 1) != 1) {
    }
    ::close(in);
    waitForEnd(*b);
    EXPECT_NE(outcome.error.find("Could not write to"), std::string::npos) << outcome.error;
    EXPECT_NE(outcome.error.find(std::strerror(EPIPE)), std::string::npos) << outcome.error;
}

TEST_F(PrintJobTest, APageLengthWithoutTextLinesOrAMissingBlockIsRefused)
{
    auto b = document(3);
    PrintRequest r;
    r.setup = smallPages();
    // Two lines are taken by the header and the footer, which leaves no text line.
    r.setup.pageLength = 2;
    r.target = {PrintTargetKind::File, dir_ / "x.txt"};
    std::string refusal;
    EXPECT_FALSE(StartPrint(*b, r, refusal));
    EXPECT_NE(refusal.find("page length"), std::string::npos);
    r.setup = smallPages();
    // Printing the block is refused because this document has no block; no job starts and the
    // printing count stays 0.
    r.setup.source = kPrintBlock;
    EXPECT_FALSE(StartPrint(*b, r, refusal));
    EXPECT_EQ(b->busy.printing, 0);
    EXPECT_EQ(RunningBufferJobs(b.get()), 0);
}

// Stand-ins for the print system's programs, first on the PATH.
class FakePrintSystem {
public:
    // PATH is saved as an empty string when it is unset. The lp script writes its arguments one to
    // a line into lp-args and its input into lp-input; lpstat lists alpha and beta and names beta
    // as the default.
    explicit FakePrintSystem(const TempDir& dir) : dir_(dir), oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        const std::string bin = dir_ / "bin";
        ::mkdir(bin.c_str(), 0700);
        script("lp", "printf '%s\\n' \"$@\" > '" + (dir_ / "lp-args") + "'\ncat > '" + (dir_ / "lp-input") + "'\n");
        script("lpstat", "case \"$1\" in -e) printf 'alpha\\nbeta\\n' ;; -d) echo 'system default destination: beta' ;; esac\n");
        ::setenv("PATH", (bin + ":" + oldPath_).c_str(), 1);
    }
    ~FakePrintSystem() { ::setenv("PATH", oldPath_.c_str(), 1); }
    // Overwriting an existing script changes the behaviour of later calls, as the failing lp later
    // in this file shows.
    void script(const std::string& name, const std::string& body)
    {
        const std::string path = dir_ / ("bin/" + name);
        WriteFile(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0700);
    }

private:
    // A reference, so this object must not outlive the TempDir it was given.
    const TempDir& dir_;
    std::string oldPath_;
};

TEST_F(PrintJobTest, AQueuePrintsThroughLpWithTheQueueAsAnArgument)
{
    FakePrintSystem lp(dir_);
    const PrintQueues queues = ListPrintQueues();
    // The default queue comes first in the list, ahead of the order lpstat gave.
    EXPECT_EQ(queues.names, (std::vector<std::string>{"beta", "alpha"}));
    EXPECT_EQ(queues.defaultQueue, "beta");
    PrintTarget target;
    std::string error;
    ASSERT_TRUE(ResolvePrintTarget("LPT1", queues, target, error));
    EXPECT_EQ(target.kind, PrintTargetKind::Queue);
    EXPECT_EQ(target.name, "beta");

    auto b = document(7);
    std::string refusal;
    // The name with shell characters reaches lp as one argument after -d. Queue input carries no
    // added CR.
    ASSERT_TRUE(start(*b, {PrintTargetKind::Queue, "alpha; rm -rf x"}, refusal)) << refusal;
    waitForEnd(*b);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(ReadFile(dir_ / "lp-args"), "-d\nalpha; rm -rf x\n");
    PrintSnapshot snap;
    snap.text = TextOf(*b);
    snap.fileName = "/d/doc.txt";
    EXPECT_EQ(ReadFile(dir_ / "lp-input"), FormatPrint(snap, smallPages()));

    // Text that lp writes to stderr ends up in the reported error.
    lp.script("lp", "echo 'lp: The printer or class does not exist.' >&2\nexit 1\n");
    ASSERT_TRUE(start(*b, {PrintTargetKind::Queue, "gone"}, refusal));
    waitForEnd(*b);
    EXPECT_NE(outcome.error.find("does not exist"), std::string::npos) << outcome.error;
}

TEST(PrintTargetTest, NamesResolve)
{
    PrintQueues queues;
    queues.names = {"office", "lab"};
    queues.defaultQueue = "office";
    struct Case {
        const char* port;
        PrintTargetKind kind;
        const char* name;
    };
    // An exact queue name is taken as it stands. lpt plus a digit, in any case, maps to the
    // default queue, and a .PDF suffix in any case means a PDF. Other paths, including
    // "/tmp/LPT7", are files.
    for (const Case& c : {Case{"lab", PrintTargetKind::Queue, "lab"}, Case{"lpt3", PrintTargetKind::Queue, "office"},
                          Case{"/tmp/x.PDF", PrintTargetKind::Pdf, "/tmp/x.PDF"},
                          Case{"/tmp/LPT7", PrintTargetKind::File, "/tmp/LPT7"},
                          Case{"/dev/usb/lp0", PrintTargetKind::File, "/dev/usb/lp0"}}) {
        PrintTarget t;
        std::string error;
        ASSERT_TRUE(ResolvePrintTarget(c.port, queues, t, error)) << c.port;
        EXPECT_EQ(t.kind, c.kind) << c.port;
        EXPECT_EQ(t.name, c.name) << c.port;
    }
    PrintTarget t;
    std::string error;
    // With no queues, the LPT name has nothing to resolve to and reports an error; a blank name is
    // refused as well.
    EXPECT_FALSE(ResolvePrintTarget("LPT1", PrintQueues{}, t, error));
    EXPECT_NE(error, "");
    EXPECT_FALSE(ResolvePrintTarget("  ", queues, t, error));
}

}  // namespace
}  // namespace tev
