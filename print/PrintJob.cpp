/*
 * Runs a print on a worker of the document and writes its pages to a file or device, a print queue
 * or a PDF. StartPrint checks the request, copies the text and block into shared job state, makes
 * a PDF renderer from the registered factory when one is needed, and starts a buffer job. That
 * job's work is runPrint; its done callback drops the renderer and calls the request's finished on
 * the main thread. runPrint picks a Sink, formats pages with PageFormatter and writes them one at
 * a time, checking for a stop before each page and updating the progress counters.
 */
#include "print/PrintJob.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "text/TextStore.h"
#include "commands/BufferJobs.h"
#include "platform/ProgramReset.h"
#include "print/ProgramRun.h"
#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"

namespace tev {

namespace {

// Every read and write of gFactory, including the reset's, takes this lock.
std::mutex gFactoryMutex;
PageRendererFactory gFactory;

// Printing's place in the layer order (after documents and search).
constexpr int kLayerPrint = 7;

// The callback drops the factory. From then on CanPrintPdf is false and PDF prints are refused
// until a factory is set again.
const ResetRegistration kReset{kLayerPrint, [] {
    std::lock_guard<std::mutex> g(gFactoryMutex);
    gFactory = nullptr;
}};

// The renderer of a PDF print: made, used and destroyed on the main thread
// only; the worker reaches it through JobControl::ask.
struct RendererHolder {
    std::unique_ptr<PageRenderer> renderer;
};

// Shared by the job's work and done callbacks through one shared_ptr, so it lives until both are
// gone.
struct PrintJobState {
    PrintSnapshot snapshot;
    PageSetup setup;
    PrintTarget target;
    std::shared_ptr<PrintProgress> progress;
    std::shared_ptr<RendererHolder> pdf;
    PrintOutcome outcome;  // written by the worker, read by `done` after it ended
    std::function<void(EditBuffer&, const PrintOutcome&)> finished;
};

// Where the worker writes the stream.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool open(std::string& error) = 0;
    virtual bool write(std::string_view bytes, std::string& error) = 0;
    virtual bool close(bool anything, std::string& error) = 0;
};

class FileSink : public Sink {
public:
    // File output turns line feeds into CR LF. Its wait on a full device ends when the print is
    // stopped or cancelled.
    FileSink(std::string path, std::function<bool()> stop) : path_(std::move(path)), writer_(true, std::move(stop)) {}
    bool open(std::string& error) override { return writer_.open(path_, error); }
    bool write(std::string_view bytes, std::string& error) override { return writer_.write(bytes, error); }
    bool close(bool, std::string& error) override { return writer_.close(error); }

private:
    std::string path_;
    PortWriter writer_;
};

// A queue prints the finished stream: it is gathered in an unlinked
// temporary file, then handed to lp as its standard input.
class QueueSink : public Sink {
public:
    explicit QueueSink(std::string queue) : queue_(std::move(queue)) {}
    ~QueueSink() override
    {
        if (fd_ >= 0) ::close(fd_);
    }
    bool open(std::string& error) override
    {
        const char* dir = std::getenv("TMPDIR");
        // TMPDIR is used when it is set and not empty, otherwise /tmp. mkostemp replaces the six
        // X's with a unique name and opens the file.
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/tev-print-XXXXXX";
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) {
            error = std::string("Could not make a temporary file for the print: ") + std::strerror(errno);
            return false;
        }
        ::unlink(pattern.c_str());
        // Since the name was unlinked, the file exists only through fd_ and vanishes once that
        // descriptor is closed.
        return true;
    }
    bool write(std::string_view bytes, std::string& error) override
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // Loops over partial writes and retries on EINTR. A write of zero bytes counts as a
            // failure.
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = std::string("Could not write the print's temporary file: ") + std::strerror(errno);
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool close(bool anything, std::string& error) override
    {
        // A print with no pages written, or one whose writing failed, is never handed to lp.
        if (!anything) return true;
        ::lseek(fd_, 0, SEEK_SET);
        // The descriptor was rewound to the start, so lp reads the whole stream written through
        // it.
        const ProgramOutcome r = RunProgram({"lp", "-d", queue_}, fd_, 0);
        if (!r.started) {
            error = "The print program lp could not be started: " + r.error;
            return false;
        }
        if (r.exitCode != 0) {
            // lp's output loses its trailing line ends so that it fits at the end of one message.
            std::string text = r.output;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            error = "lp could not print to " + queue_ + (text.empty() ? std::string(".") : ": " + text);
            return false;
        }
        return true;
    }

private:
    std::string queue_;
    int fd_ = -1;
};

// A PDF: each page is drawn on the main thread; the finished document is
// written by the worker like any file, without line end changes.
class PdfSink : public Sink {
public:
    PdfSink(std::string path, std::shared_ptr<RendererHolder> holder, JobControl& control)
        : path_(std::move(path)), holder_(std::move(holder)), control_(control),
          writer_(false, [&control] { return control.stopRequested(); })
    {
    }
    bool open(std::string&) override { return true; }
    bool write(std::string_view bytes, std::string&) override
    {
        // The request owns its own copy of the page and the holder. A renderer that was already
        // dropped draws nothing but still answers. The write succeeds only when the answer is 1.
        auto holder = holder_;
        auto page = std::make_shared<std::string>(bytes);
        return control_.ask([holder, page](std::function<void(int)> answer) {
            if (holder->renderer) holder->renderer->addPage(*page);
            answer(1);
        }) == 1;
    }
    bool close(bool, std::string& error) override
    {
        auto holder = holder_;
        struct Result {
            bool ok = false;
            std::string bytes;
            std::string error;
        };
        auto result = std::make_shared<Result>();
        // If the main thread does not answer 1, close returns without writing a file and without
        // an error.
        if (control_.ask([holder, result](std::function<void(int)> answer) {
                if (holder->renderer) result->ok = holder->renderer->finish(result->bytes, result->error);
                answer(1);
            }) != 1)
            return true;
        if (!result->ok) {
            error = "The PDF could not be made: " + result->error;
            return false;
        }
        // The finished bytes go out with no CR LF conversion. This writer's wait stops only on the
        // job's stop request, not on the dialog's cancel.
        return writer_.open(path_, error) && writer_.write(result->bytes, error) && writer_.close(error);
    }

private:
    std::string path_;
    std::shared_ptr<RendererHolder> holder_;
    JobControl& control_;
    PortWriter writer_;
};

void runPrint(PrintJobState& s, JobControl& control)
{
    PrintProgress& progress = *s.progress;
    // A stop is either the job's stop request or the progress dialog's cancel flag.
    auto stopped = [&] { return control.stopRequested() || progress.cancel.load(); };
    std::unique_ptr<Sink> sink;
    switch (s.target.kind) {
    case PrintTargetKind::Queue: sink = std::make_unique<QueueSink>(s.target.name); break;
    case PrintTargetKind::Pdf: sink = std::make_unique<PdfSink>(s.target.name, s.pdf, control); break;
    case PrintTargetKind::File: sink = std::make_unique<FileSink>(s.target.name, stopped); break;
    }
    PageFormatter pages(s.snapshot, s.setup);
    // The page count is published before the sink opens, so the progress shows the total from the
    // start.
    progress.pages.store(pages.pageCount());
    // Sinks write their errors straight into the outcome.
    std::string& error = s.outcome.error;
    // When the sink cannot open, close is never called and the outcome holds only the error.
    if (!sink->open(error)) return;
    bool ok = true;
    // The printer initialisation goes out with the first page (a PDF
    // draws none of it).
    std::string stream = s.target.kind == PrintTargetKind::Pdf ? std::string() : pages.initText();
    // Stops are checked only between pages, so a page already formatted is written in full. A
    // write failure ends the loop with ok false.
    while (!stopped()) {
        if (!pages.nextPage(stream)) break;
        progress.page.store(pages.pagesDone());
        if (!sink->write(stream, error)) {
            ok = false;
            break;
        }
        // The stream is cleared so the next page starts empty; only the first write also carried
        // the initialisation.
        stream.clear();
        ++s.outcome.pagesWritten;
    }
    // The flag reflects a stop seen after the loop, so it can be set even when the last page went
    // out.
    s.outcome.cancelled = stopped();
    std::string closeError;
    // A close error is kept only when no earlier error was recorded.
    if (!sink->close(ok && s.outcome.pagesWritten > 0, closeError) && error.empty()) error = closeError;
}

}  // namespace

void SetPageRendererFactory(PageRendererFactory factory)
{
    std::lock_guard<std::mutex> g(gFactoryMutex);
    gFactory = std::move(factory);
}

bool CanPrintPdf()
{
    std::lock_guard<std::mutex> g(gFactoryMutex);
    return static_cast<bool>(gFactory);
}

PageSetup CurrentPageSetup()
{
    const PrintSettings& p = CurrentProfile().print;
    PageSetup s;
    s.source = p.PrintSource;
    s.fromLine = p.PrintFromLine;
    s.toLine = p.PrintToLine;
    // The left margin is limited to 0 to 100 columns. wrapColumns and utf8 keep their defaults
    // here and are set by StartPrint.
    s.leftMargin = std::clamp(p.PrintLeftMargin, 0, 100);
    s.pageLength = p.PrintPageLength;
    s.init = p.PrinterInit;
    s.header = p.Header;
    s.footer = p.Footer;
    s.tabSize = EffectiveTabSize();
    s.rightMargin = CurrentSettings().RightMargin;
    s.columnBlock = CurrentSettings().ColumnBlocks != 0;
    s.date = Today();
    return s;
}

std::shared_ptr<PrintProgress> StartPrint(EditBuffer& b, PrintRequest request, std::string& refusal)
{
    if (b.busy.printing > 0) {
        refusal = "The document is being printed already.";
        return nullptr;
    }
    auto state = std::make_shared<PrintJobState>();
    state->setup = std::move(request.setup);
    // The document's UTF-8 flag decides how wrapping counts characters.
    state->setup.utf8 = b.utf8;
    state->target = std::move(request.target);
    // A drawn page has a fixed width: what would run off it goes on below.
    if (state->target.kind == PrintTargetKind::Pdf) state->setup.wrapColumns = DrawnWrapColumns(state->setup);
    state->finished = std::move(request.finished);
    PrintSnapshot& snap = state->snapshot;
    snap.fileName = std::move(request.fileName);
    snap.hex = b.hexMode != 0;
    snap.block = b.block;
    // The checks run before the text is copied, so a refused print copies nothing. PrintProblem
    // reads only the block, the file name and the setup.
    refusal = PrintProblem(snap, state->setup);
    if (!refusal.empty()) return nullptr;
    if (state->target.kind == PrintTargetKind::Pdf) {
        PageRendererFactory factory;
        {
            std::lock_guard<std::mutex> g(gFactoryMutex);
            // The factory is copied under the lock and called outside it, so making a renderer
            // never holds the mutex.
            factory = gFactory;
        }
        if (factory) {
            state->pdf = std::make_shared<RendererHolder>();
            state->pdf->renderer = factory(state->setup);
        }
        // No factory, or a factory that returned no renderer, refuses the PDF.
        if (!state->pdf || !state->pdf->renderer) {
            refusal = "PDF files cannot be made here.";
            return nullptr;
        }
    }
    snap.text = TextOf(b);
    // A reader that goes away must give a write error, not end the program.
    static const bool pipeIgnored = [] {
        // A function-local static runs this once per process, the first time a print gets this
        // far.
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)pipeIgnored;
    state->progress = std::make_shared<PrintProgress>();
    BufferJob job;
    job.busyField = &BusyState::printing;
    job.work = [state](JobControl& control) { runPrint(*state, control); };
    // Runs on the main thread. It drops the renderer there first, then calls finished with the
    // outcome the worker left.
    job.done = [state](EditBuffer& buffer, bool) {
        if (state->pdf) state->pdf->renderer.reset();  // main thread
        if (state->finished) state->finished(buffer, state->outcome);
    };
    std::shared_ptr<PrintProgress> progress = state->progress;
    StartBufferJob(b, std::move(job));
    return progress;
}

PortWriter::~PortWriter()
{
    // Closes a descriptor that is still open, such as when a failed write skips close.
    if (fd_ >= 0) ::close(fd_);
}

bool PortWriter::open(const std::string& path, std::string& error)
{
    path_ = path;
    // O_NONBLOCK makes opening a FIFO with no reader fail with ENXIO instead of waiting. O_NOCTTY
    // keeps a terminal device from becoming the controlling terminal, and O_TRUNC empties an
    // existing file.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ >= 0) return true;
    if (errno == ENXIO)
        error = "Could not open printer port " + path + ": no program reads from it.";
    else
        error = "Could not open printer port " + path + ": " + std::strerror(errno);
    return false;
}

bool PortWriter::writeRaw(const char* data, std::size_t n, std::string& error)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd_, data + done, n - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        // A full device is waited on in polls of at most 100 ms, with the stop checked before each
        // one.
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The device is full: wait for room, a stop ends the wait.
            if (stop_ && stop_()) return false;
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        // A zero-byte write is reported as EIO.
        error = "Could not write to " + path_ + ": " + std::strerror(w < 0 ? errno : EIO);
        return false;
    }
    return true;
}

bool PortWriter::write(std::string_view bytes, std::string& error)
{
    if (!crlf_) return writeRaw(bytes.data(), bytes.size(), error);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 32);
    for (const char c : bytes) {
        // Each line feed gets a carriage return before it, so "a\nb" becomes "a\r\nb".
        if (c == '\n') out += '\r';
        out += c;
    }
    return writeRaw(out.data(), out.size(), error);
}

bool PortWriter::close(std::string& error)
{
    if (fd_ < 0) return true;
    const int fd = fd_;
    // fd_ is cleared first, so a second close returns true at once and the destructor does not
    // close again.
    fd_ = -1;
    // EINTR from close is not reported as an error.
    if (::close(fd) != 0 && errno != EINTR) {
        error = "Could not write to " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace tev
