#include "search/MultiSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <thread>
#include <cstdlib>
#include <cstring>

#include "text/DocumentLock.h"
#include "text/TextStore.h"
#include "documents/Autosave.h"
#include "documents/Backup.h"
#include "documents/FileErrors.h"
#include "documents/Saving.h"
#include "platform/FileIo.h"
#include "platform/SafeFile.h"
#include "platform/Shell.h"
#include "search/FileWalker.h"
#include "settings/ProgramState.h"
#include "settings/SettingsSnapshot.h"
#include "settings/Settings.h"

namespace tev {

namespace {

constexpr std::size_t kBatchEntries = 256;

std::mutex gPromptMutex;
FilePromptHandler gFilePrompt;

// A chain of one chunk over bytes it does not own: the matcher reads flat
// bytes this way without a copy (no one edits it, so the chunk size rule
// of edited chains does not matter).
class FlatChain {
public:
    FlatChain(const std::string& bytes)
    {
        chain_.resetEmpty(1);
        TextChunk& c = chain_[chain_.head()];
        std::free(c.data);
        c.data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
        c.length = static_cast<std::int32_t>(bytes.size());
        c.capacity = c.length;
        chain_.setLength(c.length);
        chain_.touch();
    }
    ~FlatChain()
    {
        TextChunk& c = chain_[chain_.head()];
        c.data = nullptr;
        c.length = 0;
    }
    const ChunkChain& chain() const { return chain_; }

private:
    ChunkChain chain_;
};

// The bytes of a text a hit's line is read from: flat bytes, or a
// document's chunk chain (read under its lock).
struct FlatBytes {
    const unsigned char* data;
    Pos size;
    LineNo countLineFeeds(Pos from, Pos to) const
    {
        return CountLineFeeds(data + from, static_cast<std::size_t>(to - from));
    }
    // The last line feed in [from, to), -1 none.
    Pos lastLineFeed(Pos from, Pos to) const
    {
        const void* lf = memrchr(data + from, '\n', static_cast<std::size_t>(to - from));
        return lf ? static_cast<Pos>(static_cast<const unsigned char*>(lf) - data) : -1;
    }
    void copy(Pos from, std::int32_t count, unsigned char* out) const
    {
        std::memcpy(out, data + from, static_cast<std::size_t>(count));
    }
};

struct ChainBytes {
    const ChunkChain& chain;
    ReadPoint point{};
    Pos size;
    LineNo countLineFeeds(Pos from, Pos to) { return chain.countLineFeeds(point, from, to); }
    Pos lastLineFeed(Pos from, Pos to) { return chain.findLineFeedBackward(point, from, to); }
    void copy(Pos from, std::int32_t count, unsigned char* out) { chain.copyOut(point, from, count, out); }
};

// The listed text of the line starting at `from`, read a piece at a time
// (a line may be very long; only its start is listed).
template <class Bytes>
std::string listedLine(Bytes& bytes, Pos from)
{
    std::string out;
    unsigned char piece[512];
    while (out.size() < kFoundLineLimit && from < bytes.size) {
        const auto n = static_cast<std::int32_t>(std::min<Pos>(sizeof piece, bytes.size - from));
        bytes.copy(from, n, piece);
        for (std::int32_t i = 0; i < n; ++i) {
            const unsigned char c = piece[i];
            if (c == '\n') return out;
            if (c == '\r') continue;
            out.push_back(c == '\t' ? ' ' : static_cast<char>(c));
            if (out.size() >= kFoundLineLimit) return out;
        }
        from += n;
    }
    return out;
}

// The display column after the bytes [from, to), counted on from `column`
// (which stops growing at 9999: a long stretch is not read to its end).
template <class Bytes>
std::int32_t columnAfter(Bytes& bytes, std::int32_t column, Pos from, Pos to, std::int32_t tabSize)
{
    unsigned char piece[4096];
    while (from < to && column < 9999) {
        const auto n = static_cast<std::int32_t>(std::min<Pos>(sizeof piece, to - from));
        bytes.copy(from, n, piece);
        column = ContinueColumn(column, piece, static_cast<std::size_t>(n), tabSize);
        from += n;
    }
    return column;
}

// Runs a replace of a whole text from its start, forward.
SearchRun replaceRunOf(const MultiRun& run, bool journal)
{
    SearchRun r;
    r.operation = SearchOperation::Replace;
    r.pattern = run.pattern;
    r.replacement = run.replacement;
    r.fromScopeStart = true;
    r.prompt = run.prompt;
    r.replaceAll = true;
    r.repeatCount = 0;
    r.journal = journal;
    return r;
}

// The replace prompt for a file without a window: the question names the
// file and the line, and is asked through the shell on the main thread.
class FilePromptControl : public RunControl {
public:
    FilePromptControl(RunControl& inner, EditBuffer& b, std::string name, std::int32_t tabSize)
        : inner_(inner), b_(b), name_(std::move(name)), tabSize_(tabSize)
    {
    }
    bool stopRequested() const override { return inner_.stopRequested(); }
    void stepDone() override {}
    int ask(std::function<void(std::function<void(int)>)>) override
    {
        // The buffer is this worker's own: reading it without its lock
        // races with nobody.
        const std::string text = TextOf(b_);
        const Pos at = std::clamp<Pos>(b_.cursor.pos, 0, static_cast<Pos>(text.size()));
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t lineStart = text.rfind('\n', at == 0 ? std::string::npos : static_cast<std::size_t>(at - 1));
        const std::size_t from = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
        std::size_t to = text.find('\n', static_cast<std::size_t>(at));
        if (to == std::string::npos) to = text.size();
        FoundEntry e;
        e.line = 1 + static_cast<std::int32_t>(std::count(text.begin(), text.begin() + at, '\n'));
        e.column = DisplayColumnOf(bytes + from, static_cast<std::size_t>(at) - from, tabSize_);
        e.text = FoundLineText(bytes + from, to - from);
        FilePromptHandler handler;
        {
            std::lock_guard<std::mutex> g(gPromptMutex);
            handler = gFilePrompt;
        }
        const std::string name = name_;
        const int a = inner_.ask([handler, name, e](std::function<void(int)> answer) {
            if (handler) {
                handler(name, e, std::move(answer));
                return;
            }
            const std::string question = "Do you want to replace the string?\n\n" + name + "\n" + FoundHitLine(e);
            switch (shell().ask(-1, "Replace string", question, QuestionButtons::YesNoCancel)) {
            case Answer::Yes:
            case Answer::Ok: answer(kPromptReplace); break;
            case Answer::No: answer(kPromptSkip); break;
            default: answer(kPromptCancel); break;
            }
        });
        // The replace run knows no "skip the rest": it ends the file as a
        // cancel would, and the run goes on with the next file.
        if (a == kPromptSkipRest) {
            skipRest_ = true;
            return kPromptCancel;
        }
        return a;
    }
    bool skipRest() const { return skipRest_; }

private:
    RunControl& inner_;
    EditBuffer& b_;
    std::string name_;
    std::int32_t tabSize_;
    bool skipRest_ = false;
};

// Main thread only.
bool gOfferSkipRest = false;

// The replace prompt of an open document in a run across files: the
// document's own prompt, offering "Skip rest" as well.
class DocumentPromptControl : public RunControl {
public:
    explicit DocumentPromptControl(RunControl& inner) : inner_(inner) {}
    bool stopRequested() const override { return inner_.stopRequested(); }
    void stepDone() override { inner_.stepDone(); }
    int ask(std::function<void(std::function<void(int)>)> question) override
    {
        const int a = inner_.ask([question](std::function<void(int)> answer) {
            gOfferSkipRest = true;
            question(std::move(answer));
            gOfferSkipRest = false;
        });
        // As for a file: the replace run ends this document as a cancel
        // would, and the run goes on with the next.
        if (a == kPromptSkipRest) {
            skipRest_ = true;
            return kPromptCancel;
        }
        return a;
    }
    bool skipRest() const { return skipRest_; }

private:
    RunControl& inner_;
    bool skipRest_ = false;
};

}  // namespace

bool ReplacePromptOffersSkipRest()
{
    return gOfferSkipRest;
}

void SetFilePromptHandler(FilePromptHandler handler)
{
    std::lock_guard<std::mutex> g(gPromptMutex);
    gFilePrompt = std::move(handler);
}

std::string FoundLineText(const unsigned char* line, std::size_t size)
{
    FlatBytes bytes{line, static_cast<Pos>(std::min<std::size_t>(size, static_cast<std::size_t>(kMaxTextLength)))};
    return listedLine(bytes, 0);
}

std::string FoundLineText(const ChunkChain& chain, Pos lineStart)
{
    ChainBytes bytes{chain, ReadPoint{chain.head(), 0, 0}, chain.length()};
    return listedLine(bytes, std::clamp<Pos>(lineStart, 0, chain.length()));
}

std::vector<FoundEntry::Kind> FoundList::kindsFrom(std::size_t first, std::size_t max) const
{
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<FoundEntry::Kind> out;
    if (first >= records_.size()) return out;
    const std::size_t n = std::min(max, records_.size() - first);
    out.reserve(n);
    for (std::size_t i = first; i < first + n; ++i) out.push_back(records_[i].kind);
    return out;
}

FoundList::~FoundList()
{
    if (openFd_ >= 0) ::close(openFd_);
}

void FoundList::file(const std::string& name, std::int32_t slot, bool document)
{
    {
        std::lock_guard<std::mutex> g(mutex_);
        Source source{name, {}, slot, document};
        // The file is read again by this name when shown: a relative one
        // is kept as the run's folder had it.
        if (!document && !name.empty() && name[0] != '/') {
            char here[PATH_MAX];
            if (::getcwd(here, sizeof here)) source.message = std::string(here) + "/" + name;
        }
        sources_.push_back(std::move(source));
        writerSource_ = static_cast<std::uint32_t>(sources_.size() - 1);
    }
    writerKeeps_ = document && slot < 0;
    pending_.push_back(Record{0, 0, 0, writerSource_, FoundEntry::Kind::File});
}

void FoundList::hit(std::int32_t line, std::int32_t column, std::int64_t lineStart, const std::string& text)
{
    pending_.push_back(Record{lineStart, line, column, writerSource_, FoundEntry::Kind::Hit});
    if (writerKeeps_) pendingKept_.emplace_back(pending_.size() - 1, text);
    if (pending_.size() >= kBatchEntries) flush();
}

void FoundList::error(const std::string& name, const std::string& message)
{
    std::lock_guard<std::mutex> g(mutex_);
    sources_.push_back(Source{name, message, -1, false});
    pending_.push_back(Record{0, 0, 0, static_cast<std::uint32_t>(sources_.size() - 1), FoundEntry::Kind::Error});
    flushLocked();
}

void FoundList::flush()
{
    std::lock_guard<std::mutex> g(mutex_);
    flushLocked();
}

void FoundList::flushLocked()
{
    const std::size_t base = records_.size();
    for (auto& [i, text] : pendingKept_) kept_.emplace(base + i, std::move(text));
    records_.insert(records_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    pendingKept_.clear();
}

void FoundList::append(std::vector<FoundEntry>& batch)
{
    std::lock_guard<std::mutex> g(mutex_);
    flushLocked();
    for (FoundEntry& e : batch) {
        Record r{e.lineStart, e.line, e.column, 0, e.kind};
        const Source* last = sources_.empty() ? nullptr : &sources_.back();
        if (e.kind != FoundEntry::Kind::Hit || !last || last->name != e.file || last->slot != e.slot)
            sources_.push_back(Source{e.file, e.kind == FoundEntry::Kind::Error ? e.text : std::string(), e.slot, true});
        r.source = static_cast<std::uint32_t>(sources_.size() - 1);
        if (e.kind == FoundEntry::Kind::Hit) kept_.emplace(records_.size(), std::move(e.text));
        records_.push_back(r);
    }
    batch.clear();
}

void FoundList::setDocumentReader(DocumentLineReader reader)
{
    std::lock_guard<std::mutex> g(mutex_);
    documentReader_ = std::move(reader);
}

std::size_t FoundList::size() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return records_.size();
}

std::vector<FoundEntry> FoundList::entriesFrom(std::size_t first, std::size_t max) const
{
    std::vector<FoundEntry> out;
    const std::size_t n = size();
    if (first >= n) return out;
    const std::size_t count = std::min(max, n - first);
    out.reserve(count);
    for (std::size_t i = first; i < first + count; ++i) out.push_back(at(i));
    return out;
}

FoundEntry FoundList::at(std::size_t i) const
{
    return entryOf(i, true);
}

FoundEntry FoundList::brief(std::size_t i) const
{
    return entryOf(i, false);
}

FoundEntry FoundList::entryOf(std::size_t i, bool withText) const
{
    Source source;
    Record record;
    DocumentLineReader reader;
    std::optional<std::string> kept;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (i >= records_.size()) return {};
        record = records_[i];
        source = sources_[record.source];
        if (record.kind == FoundEntry::Kind::Hit && withText) {
            if (const auto k = kept_.find(i); k != kept_.end()) kept = k->second;
            else reader = documentReader_;
        }
    }
    FoundEntry e;
    e.kind = record.kind;
    e.file = source.name;
    e.slot = source.slot;
    e.line = record.line;
    e.column = record.column;
    e.lineStart = record.lineStart;
    if (record.kind == FoundEntry::Kind::Error) {
        e.text = source.message;
    } else if (record.kind == FoundEntry::Kind::Hit && withText) {
        if (kept) {
            e.text = std::move(*kept);
        } else if (source.document) {
            // The reader is called without the list's lock: it takes a
            // document's lock, which the run's worker holds while it adds.
            if (reader)
                if (std::optional<std::string> t = reader(source.slot, record.line, record.lineStart)) e.text = std::move(*t);
        } else {
            e.text = readFileLine(source.message.empty() ? source.name : source.message, record.lineStart);
        }
    }
    return e;
}

std::string FoundList::readFileLine(const std::string& name, std::int64_t lineStart) const
{
    std::lock_guard<std::mutex> g(readMutex_);
    if (openFd_ < 0 || openName_ != name) {
        if (openFd_ >= 0) ::close(openFd_);
        openName_ = name;
        openFd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    }
    if (openFd_ < 0) return {};
    // A line's listed text needs its first kFoundLineLimit characters; a
    // line of carriage returns may need more bytes than that.
    std::string bytes;
    std::size_t want = 1024;
    for (;;) {
        bytes.resize(want);
        const ssize_t n = ::pread(openFd_, bytes.data(), want, static_cast<off_t>(lineStart));
        if (n <= 0) return {};
        bytes.resize(static_cast<std::size_t>(n));
        const std::string text = FoundLineText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        if (text.size() >= kFoundLineLimit || static_cast<std::size_t>(n) < want || bytes.find('\n') != std::string::npos ||
            want >= (1u << 20))
            return text;
        want *= 4;
    }
}

std::string FoundHitLine(const FoundEntry& e)
{
    std::string s = "(" + std::to_string(e.line) + ", " + std::to_string(e.column) + "): " + e.text;
    if (s.size() > kFoundLineLimit) s.resize(kFoundLineLimit);
    return s;
}

void AppendFoundLines(const FoundEntry& e, std::vector<std::string>& lines)
{
    switch (e.kind) {
    case FoundEntry::Kind::File:
        lines.push_back(std::string(80, '*'));
        lines.push_back(e.file);
        lines.push_back(std::string(80, '-'));
        break;
    case FoundEntry::Kind::Hit: lines.push_back(FoundHitLine(e)); break;
    case FoundEntry::Kind::Error: lines.push_back("Error: " + e.file + ": " + e.text); break;
    }
}

bool FileIdOf(const std::string& path, FileId& id)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

std::int32_t DisplayColumnOf(const unsigned char* line, std::size_t count, std::int32_t tabSize)
{
    return ContinueColumn(1, line, count, tabSize);
}

std::int32_t ContinueColumn(std::int32_t column, const unsigned char* bytes, std::size_t count, std::int32_t tabSize)
{
    if (tabSize < 1) tabSize = 8;
    const unsigned char* line = bytes;
    std::int64_t col = column;
    for (std::size_t i = 0; i < count && col < 9999; ++i) {
        if (line[i] == '\t') col += tabSize - (col - 1) % tabSize;
        else ++col;
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(col, 9999));
}

MultiSearch::MultiSearch(MultiRun run, std::shared_ptr<FoundList> list)
    : run_(std::move(run)), matcher_(run_.pattern), list_(list), sink_(std::move(list))
{
}

MultiSearch::MultiSearch(MultiRun run, std::shared_ptr<FoundSink> sink)
    : run_(std::move(run)), matcher_(run_.pattern), list_(std::dynamic_pointer_cast<FoundList>(sink)), sink_(std::move(sink))
{
}

std::string MultiSearch::current() const
{
    std::lock_guard<std::mutex> g(currentMutex_);
    return current_;
}

void MultiSearch::setCurrent(const std::string& name)
{
    std::lock_guard<std::mutex> g(currentMutex_);
    current_ = name;
}

void MultiSearch::flush()
{
    sink_->flush();
}

void MultiSearch::addError(const std::string& name, const std::string& message)
{
    sink_->error(name, message);
    sink_->flush();
}

// Where the hits of one text stand: the line of the last place looked at,
// and the line last listed (hits on one line share its text, read once,
// so many hits on a long line cost no more than the line).
struct MultiSearch::LineTrack {
    bool headed = false;
    std::int64_t line = 1;
    Pos lineStart = 0;
    Pos scanned = 0;  // line feeds before it are counted
    Pos listedStart = -1;
    std::string listed;
    Pos columnAt = 0;
    std::int32_t column = 1;
};

template <class Bytes>
void MultiSearch::skipTo(Bytes& bytes, LineTrack& t, Pos at) const
{
    if (at <= t.scanned) return;
    // Line feeds between the last place and this one: counted, and the
    // last of them starts the line.
    if (const LineNo k = bytes.countLineFeeds(t.scanned, at); k > 0) {
        t.line += k;
        t.lineStart = bytes.lastLineFeed(t.scanned, at) + 1;
    }
    t.scanned = at;
}

template <class Bytes>
void MultiSearch::addHit(const std::string& name, Bytes& bytes, LineTrack& t, Pos at, std::int64_t base, Out& out) const
{
    skipTo(bytes, t, at);
    if (t.lineStart != t.listedStart) {
        t.listed = listedLine(bytes, t.lineStart);
        t.listedStart = t.lineStart;
        t.columnAt = t.lineStart;
        t.column = 1;
    }
    if (!t.headed) {
        out.sink->file(name, out.slot, out.document);
        t.headed = true;
    }
    // Columns grow along the line: counted on from the last hit's.
    t.column = columnAfter(bytes, t.column, t.columnAt, at, run_.tabSize);
    t.columnAt = at;
    out.sink->hit(static_cast<std::int32_t>(std::min<std::int64_t>(t.line, INT32_MAX)), t.column, base + t.lineStart, t.listed);
    ++out.count;
}

void MultiSearch::searchBytes(const std::string& name, const std::string& bytes, RunControl& control)
{
    if (matcher_.empty()) return;
    if (run_.operation == SearchOperation::Replace) {
        replaceInFile(name, bytes, control);
        return;
    }
    // Bytes handed in are no file that the list could read again: they are
    // listed as a document without a slot, whose hits keep their texts.
    Out out{sink_.get(), 0, currentSlot_, true};
    FlatChain flat(bytes);
    ReadPoint rp{flat.chain().head(), 0, 0};
    FlatBytes text{reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<Pos>(bytes.size())};
    const Pos n = text.size;
    LineTrack t;
    Pos from = 0;
    // After a match, an empty match where it ended is passed over, so an
    // expression that matches nothing everywhere still moves on.
    bool skipEmpty = false;
    const StopTest stop = [&control] { return control.stopRequested(); };
    while (from <= n) {
        const std::optional<TextMatch> m = matcher_.findForward(flat.chain(), rp, from, 0, n, skipEmpty, stop);
        if (!m) break;
        addHit(name, text, t, m->start, 0, out);
        from = std::max(m->end, m->start);
        skipEmpty = true;
        if (control.stopRequested()) {
            stopped_ = true;
            break;
        }
    }
    count_ += out.count;
    flush();
}

void MultiSearch::searchFile(const std::string& path, RunControl& control, std::size_t window)
{
    if (matcher_.empty()) return;
    setCurrent(path);
    if (run_.operation == SearchOperation::Find) {
        FileReader reader;
        if (const int e = reader.open(path)) {
            // A file that went away between the listing and the read is no error.
            if (e != ENOENT) addError(path, WalkErrorText(e));
            return;
        }
        Out out{sink_.get(), 0, -1, false};
        if (findInWindows(path, reader, {}, control, window, out)) stopped_ = true;
        count_ += out.count;
        return;
    }
    std::string bytes;
    if (const int e = ReadWholeFile(path, bytes)) {
        // A file that went away between the listing and the read is no error.
        if (e != ENOENT) addError(path, WalkErrorText(e));
        return;
    }
    replaceInFile(path, bytes, control);
}

bool MultiSearch::findInWindows(const std::string& path, FileReader& reader, std::string bytes, RunControl& control,
                                std::size_t window, Out& out) const
{
    // The window holds whole lines from `base` on: an occurrence is looked
    // for only where it starts before the last line end that leaves room
    // for a plain pattern's length after it, and a regular expression
    // that runs past the bytes read makes the window grow; so every
    // occurrence is found whole, as in the file read at once. A line
    // longer than the window makes it grow as well.
    window = std::max<std::size_t>(window, 1);
    const Pos margin = static_cast<Pos>(std::min<std::size_t>(run_.pattern.text.size() + 1, kMaxTextLength / 4));
    const StopTest stop = [&control] { return control.stopRequested(); };
    std::size_t want = std::max(window, bytes.size());
    std::int64_t base = 0;
    bool stopped = false;
    LineTrack t;
    Pos from = 0;
    bool skipEmpty = false;
    for (;;) {
        if (bytes.size() < want && !reader.atEnd()) {
            if (want >= static_cast<std::size_t>(kMaxTextLength)) {
                out.sink->error(path, WalkErrorText(kErrFileTooLarge));
                break;
            }
            if (const int e = reader.readMore(bytes, want - bytes.size())) {
                out.sink->error(path, WalkErrorText(e));
                break;
            }
        }
        const auto n = static_cast<Pos>(bytes.size());
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        const bool last = reader.atEnd();
        Pos cut = n;  // starts up to it are tried
        if (!last) {
            const void* lf = n > margin ? memrchr(data, '\n', static_cast<std::size_t>(n - margin)) : nullptr;
            if (!lf) {
                want = std::max(want, bytes.size()) * 2;
                continue;
            }
            cut = static_cast<Pos>(static_cast<const unsigned char*>(lf) - data);
        }
        FlatChain flat(bytes);
        ReadPoint rp{flat.chain().head(), 0, 0};
        FlatBytes text{data, n};
        bool grow = false;
        while (from <= cut) {
            bool ended = false;
            const std::optional<TextMatch> m =
                matcher_.findForward(flat.chain(), rp, from, 0, n, skipEmpty, stop, last ? kMaxTextLength : cut, &ended);
            if (!m) {
                grow = ended && !last;
                break;
            }
            addHit(path, text, t, m->start, base, out);
            from = std::max(m->end, m->start);
            skipEmpty = true;
            if (control.stopRequested()) break;
        }
        if (control.stopRequested()) {
            stopped = true;
            break;
        }
        if (grow) {
            want = std::max(want, bytes.size()) * 2;
            continue;
        }
        if (last) {
            if (const int e = reader.finish()) out.sink->error(path, WalkErrorText(e));
            break;
        }
        // On to the line after the cut: its line feeds counted, the bytes
        // before it let go.
        const Pos next = cut + 1;
        skipTo(text, t, next);
        t.scanned = 0;
        t.lineStart = 0;
        t.listedStart = -1;
        if (from >= next) from -= next;
        else from = 0, skipEmpty = false;
        bytes.erase(0, static_cast<std::size_t>(next));
        base += next;
        want = window;
    }
    out.sink->flush();
    return stopped;
}

void MultiSearch::replaceInFile(const std::string& name, const std::string& bytes, RunControl& control)
{
    // Only a file with an occurrence becomes a buffer.
    {
        FlatChain flat(bytes);
        ReadPoint rp{flat.chain().head(), 0, 0};
        if (!matcher_.findForward(flat.chain(), rp, 0, 0, static_cast<Pos>(bytes.size()), false)) return;
    }
    auto b = std::make_shared<EditBuffer>();
    ResetBuffer(*b, 1);
    b->slot = kScratchSlot;
    BeginLoading(*b);
    for (std::size_t at = 0; at < bytes.size(); at += kChunkSize) {
        const auto count = static_cast<std::int32_t>(std::min<std::size_t>(kChunkSize, bytes.size() - at));
        auto* chunk = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(count)));
        std::memcpy(chunk, bytes.data() + at, static_cast<std::size_t>(count));
        AppendLoadedChunk(*b, chunk, count, count);
    }
    FinishLoading(*b);
    setCurrent(name);
    FilePromptControl prompt(control, *b, name, run_.tabSize);
    const SearchOutcome out = RunReplace(*b, replaceRunOf(run_, false), prompt);
    if (out.stopped && !prompt.skipRest()) {
        // A run cancelled in the middle of a file leaves that file as it was.
        stopped_ = true;
        return;
    }
    if (out.replaced == 0) return;
    std::string problem;
    if (!saveFile(name, *b, problem)) {
        addError(name, problem);
        return;
    }
    count_ += out.replaced;
    changed_.push_back(name);
    if (FileId now; FileIdOf(name, now)) written_.insert(now);
}

bool MultiSearch::saveFile(const std::string& name, EditBuffer& b, std::string& problem)
{
    if (CurrentProgram().ReadOnlyMode) {
        problem = "not saved in read-only mode";
        return false;
    }
    // A file its permission protects is left alone, with no backup made.
    if (const int e = CheckWritePermission(name); e == EACCES) {
        ReplaceReport report;
        report.failedStep = ReplaceReport::Step::NotPermitted;
        problem = SaveFailureText(name, e, report);
        return false;
    }
    // Every file has a backup name of its own; should one be taken by
    // another file of this run all the same, the file is not saved rather
    // than saved without a backup or over another's.
    std::string copyOfOld;
    if (CurrentSettings().CreateBackup) {
        if (!backupNames_.insert(BackupName(name)).second) {
            problem = "its backup " + BackupName(name) + " would replace that of another file of this run; it is unchanged.";
            return false;
        }
        const BackupOutcome backup = MakeBackup(name);
        if (backup.error) {
            problem = BackupFailureText(backup);
            return false;
        }
        if (backup.made) copyOfOld = backup.name;
    }
    std::vector<iovec> pieces;
    std::lock_guard<std::recursive_mutex> g(b.lock);
    for (std::int32_t c = b.chunks.head(); c >= 0; c = b.chunks[c].next)
        if (b.chunks[c].length > 0) pieces.push_back(iovec{b.chunks[c].data, static_cast<std::size_t>(b.chunks[c].length)});
    ReplaceOptions options;
    options.copyOfOld = copyOfOld;
    ReplaceReport report;
    options.report = &report;
    if (const int error = ReplaceFile(name, pieces.data(), pieces.size(), options)) {
        problem = SaveFailureText(name, error, report);
        return false;
    }
    return true;
}

void MultiSearch::searchDocument(EditBuffer& b, const std::string& name, RunControl& control, int slot)
{
    setCurrent(name);
    currentSlot_ = slot;
    if (matcher_.empty()) return;
    if (run_.operation == SearchOperation::Replace) {
        DocumentPromptControl prompt(control);
        const SearchOutcome out = RunReplace(b, replaceRunOf(run_, true), prompt);
        count_ += out.replaced;
        countSoFar_.store(count_, std::memory_order_relaxed);
        if (out.stopped && !prompt.skipRest()) stopped_ = true;
        return;
    }
    searchDocumentText(b, name, control);
    countSoFar_.store(count_, std::memory_order_relaxed);
    currentSlot_ = -1;
}

// Candidate starts tried in one hold of a document's lock, so that the
// window's painting and Esc get through while a large document is read.
constexpr Pos kDocumentPart = 4 << 20;

void MultiSearch::searchDocumentText(EditBuffer& b, const std::string& name, RunControl& control)
{
    // The document is searched where it lies, a part at a time: the run
    // keeps it from edits meanwhile, so its chunks stay as they are
    // between the parts.
    const StopTest stop = [&control] { return control.stopRequested(); };
    ChainBytes text{b.chunks, {}, 0};
    ReadPoint rp;
    {
        std::lock_guard<std::recursive_mutex> g(b.lock);
        rp = ReadPoint{b.chunks.head(), 0, 0};
        text.point = rp;
    }
    LineTrack t;
    Out out{sink_.get(), 0, currentSlot_, true};
    Pos from = 0;
    bool skipEmpty = false;
    for (;;) {
        std::lock_guard<std::recursive_mutex> g(b.lock);
        const Pos n = b.chunks.length();
        text.size = n;
        if (from > n) break;
        const Pos limit = from >= kMaxTextLength - kDocumentPart ? kMaxTextLength : from + kDocumentPart;
        const std::optional<TextMatch> m = matcher_.findForward(b.chunks, rp, from, 0, n, skipEmpty, stop, limit);
        if (control.stopRequested()) {
            stopped_ = true;
            break;
        }
        if (m) {
            addHit(name, text, t, m->start, 0, out);
            from = std::max(m->end, m->start);
            skipEmpty = true;
            continue;
        }
        if (limit >= n) break;
        from = limit + 1;
        skipEmpty = false;
    }
    count_ += out.count;
    flush();
}

void MultiSearch::searchFiles(RunControl& control, const std::map<FileId, OpenFile>& documentFiles,
                              std::vector<int>& deferred)
{
    const std::vector<std::string> masks = SplitMasks(run_.masks);
    if (masks.empty()) return;
    std::set<FileId> seen;
    WalkCallbacks cb;
    cb.stop = [&] { return stopped_ || control.stopRequested(); };
    cb.error = [&](const std::string& path, int error) { addError(path, WalkErrorText(error)); };
    const std::string backupFolder = CurrentSettings().BackupPath.str();
    const std::string autosaveFolder = AutosaveDirectory();
    cb.skipFolder = [backupFolder, autosaveFolder](dev_t device, ino_t inode) {
        for (const std::string* folder : {&backupFolder, &autosaveFolder}) {
            struct stat st {};
            if (!folder->empty() && ::stat(folder->c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode) return true;
        }
        return false;
    };
    // Each file once; a file open in a document is left to it.
    const auto wanted = [&](const WalkedFile& f) {
        if (!seen.insert({f.device, f.inode}).second || written_.count({f.device, f.inode})) return false;
        if (const auto it = documentFiles.find({f.device, f.inode}); it != documentFiles.end()) {
            if (!it->second.done && std::find(deferred.begin(), deferred.end(), it->second.key) == deferred.end())
                deferred.push_back(it->second.key);
            return false;
        }
        return true;
    };
    if (run_.operation == SearchOperation::Find) {
        findFilesAhead(control, masks, cb, wanted);
        flush();
        return;
    }
    cb.file = [&](const WalkedFile& f) {
        if (!wanted(f)) return true;
        searchFile(f.path, control);
        countSoFar_.store(count_, std::memory_order_relaxed);
        return !stopped_;
    };
    if (!WalkFiles(run_.path, masks, run_.subfolders, cb)) stopped_ = true;
    flush();
}

namespace {

// A file the walk listed (or an error it met), numbered in the walk's order.
struct ListedFile {
    std::uint64_t number = 0;
    std::string path;
    int error = 0;
};

// What the search of one file sent, kept until the files before it are
// listed: a small file's hits (a large file is searched only in its turn,
// straight into the list).
class KeptEntries : public FoundSink {
public:
    void file(const std::string& name, std::int32_t slot, bool document) override
    {
        calls_.push_back(Call{Call::Kind::File, slot, document, 0, 0, 0, name});
    }
    void hit(std::int32_t line, std::int32_t column, std::int64_t lineStart, const std::string& text) override
    {
        // Hits on one line share its text.
        const bool same = !calls_.empty() && calls_.back().kind == Call::Kind::Hit && lastText_ == text;
        calls_.push_back(Call{Call::Kind::Hit, 0, same, line, column, lineStart, same ? std::string() : text});
        if (!same) lastText_ = text;
    }
    void error(const std::string& name, const std::string& message) override
    {
        calls_.push_back(Call{Call::Kind::Error, 0, false, 0, 0, 0, name, message});
    }
    void sendTo(FoundSink& to) const
    {
        const std::string* text = nullptr;
        for (const Call& c : calls_) {
            switch (c.kind) {
            case Call::Kind::File: to.file(c.a, c.slot, c.flag); break;
            case Call::Kind::Hit:
                if (!c.flag) text = &c.a;
                to.hit(c.line, c.column, c.lineStart, text ? *text : c.a);
                break;
            case Call::Kind::Error: to.error(c.a, c.b); break;
            }
        }
        to.flush();
    }
    std::size_t bytes() const { return calls_.size() * sizeof(Call); }

private:
    struct Call {
        enum class Kind : std::uint8_t { File, Hit, Error } kind;
        std::int32_t slot;
        bool flag;  // File: a document; Hit: the text of the hit before
        std::int32_t line;
        std::int32_t column;
        std::int64_t lineStart;
        std::string a;
        std::string b{};
    };
    std::vector<Call> calls_;
    std::string lastText_;
};

// Stop requests for a helper thread, which must not poll the run's own
// control.
class FlagControl : public RunControl {
public:
    explicit FlagControl(const std::atomic<bool>& flag) : flag_(flag) {}
    bool stopRequested() const override { return flag_.load(std::memory_order_relaxed); }
    void stepDone() override {}
    int ask(std::function<void(std::function<void(int)>)>) override { return kPromptCancel; }

private:
    const std::atomic<bool>& flag_;
};

// Files listed ahead of the searches at most, and hits of small files kept
// ahead of their turn at most.
constexpr std::size_t kListedAhead = 256;
constexpr std::size_t kKeptAhead = 32 << 20;
// A file larger than this is searched in its turn, straight into the list.
constexpr std::int64_t kSearchedAhead = 1 << 20;
// Listed files a searcher takes at a time.
constexpr std::size_t kTakenAtOnce = 16;

}  // namespace

void MultiSearch::findFilesAhead(RunControl& control, const std::vector<std::string>& masks, const WalkCallbacks& shared,
                                 const std::function<bool(const WalkedFile&)>& wanted)
{
    // Three threads share a find across files: a walker lists them, and two
    // searchers (this thread and a helper) each read and search the next
    // listed file. The list gets each file's entries in the walk's order:
    // a small file searched ahead of its turn keeps them until then; a
    // large one waits for its turn and sends them as it goes, so that
    // memory stays bounded. Only the thread whose turn it is sends, one at
    // a time (`sending`), so the sink sees one writer. The walker owns
    // `wanted` and what it writes until it is joined.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<ListedFile> listed;
    std::uint64_t nextListed = 0;
    bool walkEnded = false;
    std::uint64_t nextToSend = 0;
    bool sending = false;
    std::map<std::uint64_t, std::pair<KeptEntries, std::int64_t>> done;  // by number: entries, hits
    std::size_t keptBytes = 0;
    std::atomic<bool> quit{false};

    // Threads waiting on `changed`: a thread that changes what they wait
    // for wakes them only when there are any, so the common path costs no
    // system call.
    int waiting = 0;
    const auto wait = [&](std::unique_lock<std::mutex>& l, auto&& ready, bool timed) {
        ++waiting;
        if (timed) changed.wait_for(l, std::chrono::milliseconds(50), ready);
        else changed.wait(l, ready);
        --waiting;
    };
    const auto wake = [&] {
        if (waiting > 0) changed.notify_all();
    };

    // The helper threads read the settings the caller reads.
    const SettingsSnapshotPtr settings = SnapshotForNewThread();
    std::thread walker([&] {
        const SettingsScope settingsScope(settings);
        WalkCallbacks w;
        w.skipFolder = shared.skipFolder;
        w.stop = [&] { return quit.load(); };
        // Listed a few at a time; when the list is full, the walker waits
        // until it is half empty.
        std::vector<ListedFile> batch;
        const auto publish = [&] {
            std::unique_lock<std::mutex> l(mutex);
            if (listed.size() >= kListedAhead)
                wait(l, [&] { return quit.load() || listed.size() <= kListedAhead / 2; }, false);
            if (quit) return false;
            for (ListedFile& f : batch) listed.push_back(std::move(f));
            batch.clear();
            wake();
            return true;
        };
        const auto put = [&](std::string path, int error) {
            batch.push_back(ListedFile{nextListed++, std::move(path), error});
            return batch.size() < 16 || publish();
        };
        w.error = [&](const std::string& path, int error) { put(path, error); };
        w.file = [&](const WalkedFile& f) { return !wanted(f) || put(f.path, 0); };
        WalkFiles(run_.path, masks, run_.subfolders, w);
        publish();
        std::lock_guard<std::mutex> g(mutex);
        walkEnded = true;
        changed.notify_all();
    });

    // Sends what is done in turn; the caller holds the lock and is the
    // sender. The lock is let go while the sink works.
    const auto sendInTurn = [&](std::unique_lock<std::mutex>& l) {
        for (auto it = done.find(nextToSend); it != done.end(); it = done.find(nextToSend)) {
            auto [entries, hits] = std::move(it->second);
            done.erase(it);
            keptBytes -= entries.bytes();
            l.unlock();
            entries.sendTo(*sink_);
            count_ += hits;
            countSoFar_.store(count_, std::memory_order_relaxed);
            l.lock();
            ++nextToSend;
        }
    };

    // Files searched ahead wait here until they go to `done` together.
    struct Searched {
        std::uint64_t number;
        KeptEntries kept;
        std::int64_t hits;
    };
    // Hands the searched files on, and sends what is in turn if no one else
    // is sending; the caller holds the lock.
    const auto handOn = [&](std::vector<Searched>& searched, std::unique_lock<std::mutex>& l) {
        for (Searched& f : searched) {
            keptBytes += f.kept.bytes();
            done.emplace(f.number, std::make_pair(std::move(f.kept), f.hits));
        }
        searched.clear();
        if (!sending && done.count(nextToSend)) {
            sending = true;
            sendInTurn(l);
            sending = false;
            wake();
        }
    };

    const auto search = [&](RunControl& stop) {
        std::vector<ListedFile> batch;
        std::vector<Searched> searched;
        while (!quit) {
            {
                // A few files at a time: the lock is taken once for them.
                std::unique_lock<std::mutex> l(mutex);
                handOn(searched, l);
                // Woken now and then to see a stop while the walker finds nothing.
                while (!quit && ((listed.empty() && !walkEnded) || keptBytes > kKeptAhead)) {
                    if (stop.stopRequested()) quit = true;
                    wait(l, [&] { return quit || ((!listed.empty() || walkEnded) && keptBytes <= kKeptAhead); }, true);
                }
                if (quit || listed.empty()) break;
                const std::size_t before = listed.size();
                batch.clear();
                while (!listed.empty() && batch.size() < kTakenAtOnce) {
                    batch.push_back(std::move(listed.front()));
                    listed.pop_front();
                }
                if (before > kListedAhead / 2 && listed.size() <= kListedAhead / 2) wake();
            }
            for (ListedFile& file : batch) {
                if (quit) break;
                KeptEntries kept;
                std::int64_t hits = 0;
                if (file.error) {
                    kept.error(file.path, WalkErrorText(file.error));
                } else {
                    FileReader reader;
                    if (const int e = reader.open(file.path); e && e != ENOENT) {
                        kept.error(file.path, WalkErrorText(e));
                    } else if (!e) {
                        setCurrent(file.path);
                        if (reader.size() > kSearchedAhead) {
                            // Its turn first (the files searched before it
                            // handed on); then straight into the list.
                            std::unique_lock<std::mutex> l(mutex);
                            handOn(searched, l);
                            while (!quit && (nextToSend != file.number || sending)) {
                                if (stop.stopRequested()) quit = true;
                                wait(l, [&] { return quit || (nextToSend == file.number && !sending); }, true);
                            }
                            if (quit) break;
                            sending = true;
                            l.unlock();
                            Out out{sink_.get(), 0, -1, false};
                            if (findInWindows(file.path, reader, {}, stop, kFileWindow, out)) quit = true;
                            l.lock();
                            count_ += out.count;
                            countSoFar_.store(count_, std::memory_order_relaxed);
                            ++nextToSend;
                            sendInTurn(l);
                            sending = false;
                            wake();
                            continue;
                        }
                        Out out{&kept, 0, -1, false};
                        if (findInWindows(file.path, reader, {}, stop, kFileWindow, out)) quit = true;
                        hits = out.count;
                    }
                }
                searched.push_back(Searched{file.number, std::move(kept), hits});
                if (stop.stopRequested()) quit = true;
            }
        }
        std::lock_guard<std::mutex> g(mutex);
        changed.notify_all();
    };

    FlagControl helperStop(quit);
    std::thread helper([&] {
        const SettingsScope settingsScope(settings);
        search(helperStop);
    });
    search(control);
    helper.join();
    {
        std::lock_guard<std::mutex> g(mutex);
        if (quit || !walkEnded || !listed.empty() || control.stopRequested()) stopped_ = true;
        quit = true;
        changed.notify_all();
    }
    walker.join();
    // Whatever is done and in turn when a stop came is sent; the rest goes.
    sink_->flush();
}

void RunAcrossDocuments(MultiSearch& search, const std::vector<RunDocument>& documents, RunControl& control)
{
    std::map<FileId, MultiSearch::OpenFile> files;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        FileId id;
        if (FileIdOf(documents[i].name, id)) files[id] = {static_cast<int>(i), documents[i].selected};
    }
    for (const RunDocument& d : documents) {
        if (search.stopped() || control.stopRequested()) return;
        if (d.selected) search.searchDocument(*d.buffer, d.name.empty() ? d.label : d.name, control, d.slot);
    }
    std::vector<int> deferred;
    if (!search.stopped() && !control.stopRequested()) search.searchFiles(control, files, deferred);
    for (const int i : deferred) {
        if (search.stopped() || control.stopRequested()) return;
        const RunDocument& d = documents[static_cast<std::size_t>(i)];
        search.searchDocument(*d.buffer, d.name.empty() ? d.label : d.name, control, d.slot);
    }
    search.flush();
}

}  // namespace tev
