#include "documents/Loader.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

#include "settings/CodePages.h"
#include "settings/SettingsSnapshot.h"
#include "settings/Settings.h"
#include "text/TextStore.h"
#include "documents/Utf8Check.h"
#include "commands/WindowCatchUp.h"
#include "documents/Autosave.h"
#include "documents/Documents.h"
#include "documents/DocumentWindows.h"
#include "documents/FileErrors.h"
#include "documents/RecentFiles.h"
#include "documents/Saving.h"
#include "commands/BufferHost.h"
#include "platform/FileIo.h"
#include "platform/Memory.h"
#include "platform/Shell.h"

namespace tev {

namespace {

// Chunk buffers filled by one read call: 64 chunks, 640 KB.
constexpr int kReadBatch = 64;

struct OpenedFile {
    int fd = -1;
    std::int64_t size = 0;
};

struct ReadOutcome {
    int error = 0;
    bool cancelled = false;
};

std::mutex gLoadersLock;
std::vector<std::shared_ptr<LoadJob>> gLoaders;

void makeUnnamed(DocumentRecord& r)
{
    r.fileName = kNoName;
    r.named = 0;
    if (r.hasWindow) RefreshTitle(r.slot);
}

int ownerOf(const DocumentRecord& r)
{
    return r.hasWindow ? r.slot : -1;
}

// Shows a load error in the document's window, and keeps its text for a
// run without one.
void reportLoadError(DocumentRecord& r, const std::string& title, int code)
{
    r.fileError = FileErrorText(code);
    if (r.hasWindow) ShowFileError(r.slot, title, code);
}

// A question from whatever thread loads: questions belong to the main thread.
Answer askOnMainThread(int owner, const std::string& title, const std::string& text)
{
    if (shell().onMainThread()) return shell().ask(owner, title, text, QuestionButtons::YesNo);
    Answer a = Answer::No;
    shell().send([&] { a = shell().ask(owner, title, text, QuestionButtons::YesNo); });
    return a;
}

// The steps before the first byte is read: recent files, the name, the
// syntax, opening the file and deciding whether to read it.
OpenedFile beginLoad(DocumentRecord& r, const std::string& name)
{
    const bool window = r.hasWindow != 0;
    if (window && r.slot != kViewerSlot) UpdateRecentFiles(name, r.named != 0);
    r.fileName = name;
    r.loadIncomplete = 0;
    r.fileError.clear();
    r.diskStamp = r.diskSeen = DiskStamp{};
    if (window) windows().bindSyntax(r.slot, name);
    if (!r.named) return {};

    // Non-blocking, so that opening a FIFO never waits for a writer.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT) {  // a new file of that name
            r.diskStamp = r.diskSeen = StampOf(name);
            return {};
        }
        reportLoadError(r, "File load error:", e);
        makeUnnamed(r);
        return {};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        reportLoadError(r, "Couldn't determine file length:", e);
        r.loadIncomplete = 1;  // the file may hold text we never read
        return {};
    }
    r.diskStamp = r.diskSeen = StampOf(st);
    int refusal = 0;
    if (S_ISDIR(st.st_mode)) refusal = EISDIR;
    else if (!S_ISREG(st.st_mode)) refusal = kErrNotRegularFile;
    if (!refusal) {
        // Refused only when it cannot be held: before a byte is read, and
        // saying how much it would take.
        const std::int64_t needed = MemoryToHold(st.st_size);
        const std::int64_t available = AvailableMemoryBytes();
        if (needed > available) {
            ::close(fd);
            char need[32];
            char have[32];
            r.fileError = std::string("File too large: holding it takes ") + FormatByteSize(needed, need) +
                          " of memory, and " + FormatByteSize(available, have) + " are available";
            if (r.hasWindow) ShowFileError(r.slot, "File load error:", r.fileError);
            makeUnnamed(r);
            return {};
        }
    }
    if (refusal) {
        ::close(fd);
        reportLoadError(r, "File load error:", refusal);
        makeUnnamed(r);
        return {};
    }
    const int mb = std::clamp<int>(CurrentSettings().WarnFileSizeMb, 1, 2000);
    if (st.st_size >= static_cast<std::int64_t>(mb) * 1000000) {
        if (askOnMainThread(ownerOf(r), "File size warning!", SizeWarningText(mb)) != Answer::Yes) {
            ::close(fd);
            makeUnnamed(r);
            return {};
        }
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return OpenedFile{fd, static_cast<std::int64_t>(st.st_size)};
}

// A filled chunk buffer on its way into the chain.
struct Piece {
    unsigned char* bytes;
    std::int32_t count;
    std::int32_t capacity;
};

unsigned char* newChunkBuffer()
{
    auto* p = static_cast<unsigned char*>(std::malloc(kChunkSize));
    if (!p) throw std::bad_alloc();
    return p;
}

// Reads from the start of the file until its end (never trusting the size:
// a short read only means that more is to come) into chunk buffers, each
// full but the last, and hands every filled one to `sink`, which takes it
// over. Stops at an error or on cancel.
template <class Sink>
ReadOutcome readFile(int fd, const std::atomic<bool>* cancel, Sink&& sink)
{
    ReadOutcome out;
    std::vector<unsigned char*> bufs;
    std::int32_t fill = 0;  // bytes already in bufs[0]
    iovec iov[kReadBatch];
    try {
        while (fd >= 0) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                out.cancelled = true;
                break;
            }
            while (bufs.size() < kReadBatch) bufs.push_back(newChunkBuffer());
            iov[0] = iovec{bufs[0] + fill, static_cast<std::size_t>(kChunkSize - fill)};
            for (int i = 1; i < kReadBatch; ++i) iov[i] = iovec{bufs[static_cast<std::size_t>(i)], kChunkSize};
            const ssize_t r = ::readv(fd, iov, kReadBatch);
            if (r < 0) {
                if (errno == EINTR) continue;
                out.error = errno;
                break;
            }
            if (r == 0) break;
            const std::int64_t total = fill + r;
            const auto full = static_cast<std::size_t>(total / kChunkSize);
            for (std::size_t i = 0; i < full; ++i) sink(Piece{bufs[i], kChunkSize, kChunkSize});
            bufs.erase(bufs.begin(), bufs.begin() + static_cast<std::ptrdiff_t>(full));
            fill = static_cast<std::int32_t>(total % kChunkSize);
        }
    } catch (const std::bad_alloc&) {
        out.error = ENOMEM;
    }
    if (fill > 0) {
        // The last chunk gets the capacity rule's room: its length + 1000.
        const std::int32_t cap = std::min(fill + 1000, kChunkSize);
        auto* p = static_cast<unsigned char*>(std::realloc(bufs[0], static_cast<std::size_t>(cap)));
        if (p) bufs[0] = p;
        sink(Piece{bufs[0], fill, p ? cap : kChunkSize});
        bufs.erase(bufs.begin());
    }
    for (unsigned char* p : bufs) std::free(p);
    return out;
}

// Pieces from the reading thread to the appending one, in order.
class PieceQueue {
public:
    void push(Piece p)
    {
        {
            std::lock_guard<std::mutex> g(m_);
            pieces_.push_back(p);
        }
        cv_.notify_one();
    }
    void close()
    {
        {
            std::lock_guard<std::mutex> g(m_);
            closed_ = true;
        }
        cv_.notify_one();
    }
    // Everything queued so far; empty once the queue is closed and drained.
    std::vector<Piece> take()
    {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [this] { return closed_ || !pieces_.empty(); });
        std::vector<Piece> out;
        out.swap(pieces_);
        return out;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Piece> pieces_;
    bool closed_ = false;
};

// What the settings ask of a loaded text, read on the main thread (the
// settings belong to it): UTF-8 while the bytes allow it, and the line end
// of a text without a line feed.
struct TextWanted {
    bool utf8;
    std::int32_t lineEnd;
};

TextWanted textWanted()
{
    return TextWanted{TextIsUtf8(CurrentSettings().CodePage, true), CurrentSettings().EndOfLine == kEolCrLf ? kEolCrLf : kEolLf};
}

// Puts pieces into the buffer's chain, each under the buffer's lock, so
// the painter can take the lock between chunks; the first piece replaces
// the old text under the same lock, so no reader ever sees a chain
// without chunks. Reports progress in steps of ten percent.
//
// While the setting means UTF-8 the text is read as UTF-8 from its first
// piece on, and each piece is checked as it passes (at memory speed, while
// it is still in the cache); the first invalid byte turns the document to
// the single-byte page for good, so every byte keeps a glyph.
class Appender {
public:
    Appender(EditBuffer& b, std::int64_t expected, const LoadProgress& progress, const TextWanted& wanted)
        : b_(b), expected_(expected), progress_(progress), checking_(wanted.utf8), lineEnd_(wanted.lineEnd)
    {
    }
    void add(const Piece& p)
    {
        if (checking_) validator_.feed(p.bytes, static_cast<std::size_t>(p.count));
        {
            std::lock_guard<std::recursive_mutex> g(b_.lock);
            if (first_) {
                begin();
                first_ = false;
            }
            AppendLoadedChunk(b_, p.bytes, p.count, p.capacity);
            if (checking_ && !validator_.stillValid()) notUtf8();
        }
        loaded_ += p.count;
        if (progress_ && expected_ > 0) {
            const int percent = static_cast<int>(std::min<std::int64_t>(100, loaded_ * 100 / expected_));
            if (percent - lastPercent_ >= 10 && percent < 100) {
                progress_(percent);
                lastPercent_ = percent;
            }
        }
    }
    void finish(const ReadOutcome& outcome)
    {
        {
            std::lock_guard<std::recursive_mutex> g(b_.lock);
            if (first_) begin();
            // A sequence cut short by the end of the file is no character.
            if (checking_ && !validator_.finish()) notUtf8();
            FinishLoading(b_);
        }
        if (progress_ && !outcome.error && !outcome.cancelled) progress_(100);
    }

private:
    void begin()
    {
        BeginLoading(b_);
        b_.utf8 = checking_;
        // The text's first line decides when the loading finishes.
        b_.lineEnd = lineEnd_;
    }
    // Columns cached in the UTF-8 reading no longer hold.
    void notUtf8()
    {
        checking_ = false;
        b_.utf8 = false;
        b_.cursor.columnAnchor = ColumnAnchor{};
    }

    EditBuffer& b_;
    std::int64_t expected_;
    const LoadProgress& progress_;
    bool checking_;
    std::int32_t lineEnd_;
    LoadedUtf8Check validator_;
    std::int64_t loaded_ = 0;
    int lastPercent_ = 0;
    bool first_ = true;
};

// Files from this size on are read by a thread of their own while the
// loading thread links the chunks in (and counts their line feeds), so
// the two halves of the work overlap.
constexpr std::int64_t kPipelineBytes = 16 << 20;

ReadOutcome readChunks(EditBuffer& b, int fd, std::int64_t expected, const std::atomic<bool>* cancel, const LoadProgress& progress,
                       const TextWanted& wanted)
{
    Appender appender(b, expected, progress, wanted);
    ReadOutcome outcome;
    if (fd >= 0 && expected >= kPipelineBytes) {
        PieceQueue queue;
        std::thread reader([&] {
            outcome = readFile(fd, cancel, [&](const Piece& p) { queue.push(p); });
            queue.close();
        });
        for (std::vector<Piece> batch = queue.take(); !batch.empty(); batch = queue.take()) {
            for (const Piece& p : batch) appender.add(p);
        }
        reader.join();
    } else {
        outcome = readFile(fd, cancel, [&](const Piece& p) { appender.add(p); });
    }
    appender.finish(outcome);
    return outcome;
}

// The steps after the last byte: messages, the incomplete mark, the
// multi-line ranges.
void endLoad(DocumentRecord& r, EditBuffer& b, const ReadOutcome& outcome)
{
    const bool window = r.hasWindow != 0;
    if (outcome.error) {
        reportLoadError(r, "Read file error:", outcome.error);
        r.loadIncomplete = 1;
    }
    if (outcome.cancelled) r.loadIncomplete = 1;
    if (window) windows().clearStatusMessage(r.slot);
}

std::string progressText(int percent)
{
    return "Loading " + std::to_string(percent) + "%...";
}

bool isCurrent(const std::shared_ptr<LoadJob>& job)
{
    const DocumentRecord* r = DocumentAt(job->slot);
    return r && r->load == job;
}

// On the main thread, once the loader thread is done.
void completeLoad(const std::shared_ptr<LoadJob>& job, ReadOutcome outcome)
{
    if (!isCurrent(job)) return;  // closed or reloaded meanwhile
    DocumentRecord& r = *DocumentAt(job->slot);
    r.load.reset();
    endLoad(r, *job->buffer, outcome);
    {
        std::lock_guard<std::recursive_mutex> g(job->buffer->lock);
        CatchUpWindow(*job->buffer, CatchUp::Repaint);
    }
    ReportLoaded(job->slot);
    // The thread only has to return now: joining it never waits for long.
    ReapLoaders();
}

}  // namespace

std::string SizeWarningText(int megabytes)
{
    std::string digits = std::to_string(std::clamp(megabytes, 0, 9999));
    digits.insert(0, 4 - digits.size(), '0');
    return "The file to be loaded is larger than " + digits + " Mb. Do you want to continue loading?";
}

int ReadFileIntoBuffer(DocumentRecord& record, EditBuffer& b, const std::string& name, const LoadProgress& progress)
{
    const OpenedFile f = beginLoad(record, name);
    const ReadOutcome outcome = readChunks(b, f.fd, f.size, nullptr, progress, textWanted());
    if (f.fd >= 0) ::close(f.fd);
    endLoad(record, b, outcome);
    return 1;
}

void StartLoading(int slot, const std::string& name)
{
    DocumentRecord* r = DocumentAt(slot);
    if (!r) return;
    ReapLoaders();
    const std::shared_ptr<EditBuffer> buffer = gDocuments.buffers[static_cast<std::size_t>(slot)];
    CancelLoad(*r);
    r->busy = 1;
    r->fileName = WithDefaultExtension(name);
    RefreshTitle(slot);
    CreateAutosaveFile(*r);
    const OpenedFile f = beginLoad(*r, r->fileName);

    auto job = std::make_shared<LoadJob>();
    job->slot = slot;
    job->buffer = buffer;
    r->load = job;
    const bool window = r->hasWindow != 0;
    // Decided here: the settings belong to the main thread.
    const TextWanted wanted = textWanted();
    {
        std::lock_guard<std::mutex> g(gLoadersLock);
        gLoaders.push_back(job);
        job->thread = std::thread([job, f, window, wanted, settings = SnapshotForNewThread()] {
            const WorkerThreadScope worker;
            const SettingsScope settingsScope(settings);
            LoadProgress progress;
            if (window) {
                progress = [job](int percent) {
                    shell().post([job, percent] {
                        if (isCurrent(job)) windows().showStatusMessage(job->slot, progressText(percent));
                    });
                };
            }
            const ReadOutcome outcome = readChunks(*job->buffer, f.fd, f.size, &job->cancel, progress, wanted);
            if (f.fd >= 0) ::close(f.fd);
            job->finished = true;
            shell().post([job, outcome] { completeLoad(job, outcome); });
        });
    }
}

void CancelLoad(DocumentRecord& record)
{
    if (!record.load) return;
    const std::shared_ptr<LoadJob> job = std::move(record.load);
    job->cancel = true;
    // The loader stops within one read and never waits for this thread, so
    // waiting for it is short; afterwards nothing but the next load writes
    // into the buffer.
    if (job->thread.joinable() && job->thread.get_id() != std::this_thread::get_id()) job->thread.join();
    std::lock_guard<std::mutex> g(gLoadersLock);
    gLoaders.erase(std::remove(gLoaders.begin(), gLoaders.end(), job), gLoaders.end());
}

void ReapLoaders()
{
    std::vector<std::shared_ptr<LoadJob>> done;
    {
        std::lock_guard<std::mutex> g(gLoadersLock);
        // A shell that runs posted work at once runs it on the loader thread
        // itself, which cannot join itself.
        auto split = std::stable_partition(gLoaders.begin(), gLoaders.end(), [](const auto& j) {
            return !j->finished.load() || j->thread.get_id() == std::this_thread::get_id();
        });
        done.assign(split, gLoaders.end());
        gLoaders.erase(split, gLoaders.end());
    }
    for (const auto& j : done) {
        if (j->thread.joinable()) j->thread.join();
    }
}

void StopAllLoaders()
{
    std::vector<std::shared_ptr<LoadJob>> all;
    {
        std::lock_guard<std::mutex> g(gLoadersLock);
        all.swap(gLoaders);
    }
    for (const auto& j : all) j->cancel = true;
    for (const auto& j : all) {
        if (j->thread.joinable()) j->thread.join();
    }
}

int LoaderCount()
{
    std::lock_guard<std::mutex> g(gLoadersLock);
    return static_cast<int>(gLoaders.size());
}

}  // namespace tev
