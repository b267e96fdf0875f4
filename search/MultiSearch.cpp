#include "search/MultiSearch.h"

#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/DocumentLock.h"
#include "core/TextStore.h"
#include "documents/Autosave.h"
#include "documents/Backup.h"
#include "documents/FileErrors.h"
#include "documents/Saving.h"
#include "platform/SafeFile.h"
#include "platform/Shell.h"
#include "search/FileWalker.h"
#include "settings/ProgramState.h"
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

std::string lineText(const unsigned char* line, std::size_t size)
{
    std::string out;
    out.reserve(std::min<std::size_t>(size, kFoundLineLimit));
    for (std::size_t i = 0; i < size && out.size() < kFoundLineLimit; ++i) {
        const unsigned char c = line[i];
        if (c == '\r' || c == '\n') continue;
        out.push_back(c == '\t' ? ' ' : static_cast<char>(c));
    }
    return out;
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
        const Pos at = std::clamp<Pos>(b_.cursorPos, 0, static_cast<Pos>(text.size()));
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t lineStart = text.rfind('\n', at == 0 ? std::string::npos : static_cast<std::size_t>(at - 1));
        const std::size_t from = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
        std::size_t to = text.find('\n', static_cast<std::size_t>(at));
        if (to == std::string::npos) to = text.size();
        FoundEntry e;
        e.line = 1 + static_cast<std::int32_t>(std::count(text.begin(), text.begin() + at, '\n'));
        e.column = DisplayColumnOf(bytes + from, static_cast<std::size_t>(at) - from, tabSize_);
        e.text = lineText(bytes + from, to - from);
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

void FoundList::append(std::vector<FoundEntry>& batch)
{
    std::lock_guard<std::mutex> g(mutex_);
    for (FoundEntry& e : batch) entries_.push_back(std::move(e));
    batch.clear();
}

std::size_t FoundList::size() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return entries_.size();
}

std::vector<FoundEntry> FoundList::entriesFrom(std::size_t first, std::size_t max) const
{
    std::lock_guard<std::mutex> g(mutex_);
    if (first >= entries_.size()) return {};
    const std::size_t n = std::min(max, entries_.size() - first);
    return {entries_.begin() + static_cast<std::ptrdiff_t>(first), entries_.begin() + static_cast<std::ptrdiff_t>(first + n)};
}

FoundEntry FoundList::at(std::size_t i) const
{
    std::lock_guard<std::mutex> g(mutex_);
    return i < entries_.size() ? entries_[i] : FoundEntry{};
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
    : run_(std::move(run)), matcher_(run_.pattern), list_(std::move(list))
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
    if (!pending_.empty()) list_->append(pending_);
}

void MultiSearch::addError(const std::string& name, const std::string& message)
{
    FoundEntry e;
    e.kind = FoundEntry::Kind::Error;
    e.file = name;
    e.text = message;
    pending_.push_back(std::move(e));
    flush();
}

void MultiSearch::addHit(const std::string& name, bool& headed, const unsigned char* text, std::size_t size, Pos at,
                         std::int64_t& line, Pos& lineStartPos, Pos& scanned)
{
    // Line feeds between the last hit and this one: counted, and the last
    // of them starts the hit's line.
    const auto* from = text + scanned;
    const auto n = static_cast<std::size_t>(at - scanned);
    if (n > 0) {
        const std::int32_t k = CountLineFeeds(from, n);
        if (k > 0) {
            line += k;
            const auto* lf = static_cast<const unsigned char*>(memrchr(from, '\n', n));
            lineStartPos = static_cast<Pos>(lf - text) + 1;
        }
    }
    scanned = at;
    // Hits on one line share its text: found once per line, so many hits
    // on a long line cost no more than the line.
    if (lineStartPos != cachedLineStart_ || text != cachedText_) {
        const auto* lineEnd = static_cast<const unsigned char*>(
            std::memchr(text + lineStartPos, '\n', size - static_cast<std::size_t>(lineStartPos)));
        const std::size_t lineSize = lineEnd ? static_cast<std::size_t>(lineEnd - (text + lineStartPos))
                                             : size - static_cast<std::size_t>(lineStartPos);
        cachedLine_ = lineText(text + lineStartPos, lineSize);
        cachedLineStart_ = lineStartPos;
        cachedText_ = text;
        cachedColumnAt_ = lineStartPos;
        cachedColumn_ = 1;
    }
    if (!headed) {
        FoundEntry h;
        h.kind = FoundEntry::Kind::File;
        h.file = name;
        h.slot = currentSlot_;
        pending_.push_back(std::move(h));
        headed = true;
    }
    FoundEntry e;
    e.file = name;
    e.slot = currentSlot_;
    e.line = static_cast<std::int32_t>(std::min<std::int64_t>(line, INT32_MAX));
    // Columns grow along the line: counted on from the last hit's.
    e.column = ContinueColumn(cachedColumn_, text + cachedColumnAt_, static_cast<std::size_t>(at - cachedColumnAt_), run_.tabSize);
    cachedColumn_ = e.column;
    cachedColumnAt_ = at;
    e.text = cachedLine_;
    pending_.push_back(std::move(e));
    ++count_;
    if (pending_.size() >= kBatchEntries) flush();
}

void MultiSearch::searchBytes(const std::string& name, const std::string& bytes, RunControl& control)
{
    if (matcher_.empty()) return;
    cachedText_ = nullptr;
    if (run_.operation == SearchOperation::Replace) {
        replaceInFile(name, bytes, control);
        return;
    }
    FlatChain flat(bytes);
    ReadPoint rp{flat.chain().head(), 0, 0};
    const auto* text = reinterpret_cast<const unsigned char*>(bytes.data());
    const Pos n = static_cast<Pos>(bytes.size());
    bool headed = false;
    std::int64_t line = 1;
    Pos lineStart = 0;
    Pos scanned = 0;
    Pos from = 0;
    // After a match, an empty match where it ended is passed over, so an
    // expression that matches nothing everywhere still moves on.
    bool skipEmpty = false;
    const StopTest stop = [&control] { return control.stopRequested(); };
    while (from <= n) {
        const std::optional<TextMatch> m = matcher_.findForward(flat.chain(), rp, from, 0, n, skipEmpty, stop);
        if (!m) break;
        addHit(name, headed, text, bytes.size(), m->start, line, lineStart, scanned);
        from = std::max(m->end, m->start);
        skipEmpty = true;
        if (control.stopRequested()) {
            stopped_ = true;
            break;
        }
    }
    flush();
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
    if (gProgram.ReadOnlyMode) {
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
    if (gSettings.CreateBackup) {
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
    // Copied in short slices under the lock, so that the window's painting
    // and Esc get through while a large document is read.
    const std::string text = CopyTextInSlices(b, [&control] { return control.stopRequested(); });
    if (control.stopRequested()) {
        stopped_ = true;
        currentSlot_ = -1;
        return;
    }
    searchBytes(name, text, control);
    countSoFar_.store(count_, std::memory_order_relaxed);
    currentSlot_ = -1;
}

void MultiSearch::searchFiles(RunControl& control, const std::map<FileId, OpenFile>& documentFiles,
                              std::vector<int>& deferred)
{
    const std::vector<std::string> masks = SplitMasks(run_.masks);
    if (masks.empty()) return;
    std::set<FileId> seen;
    std::string bytes;
    WalkCallbacks cb;
    cb.stop = [&] { return stopped_ || control.stopRequested(); };
    cb.error = [&](const std::string& path, int error) { addError(path, WalkErrorText(error)); };
    const std::string backupFolder = gSettings.BackupPath.str();
    const std::string autosaveFolder = AutosaveDirectory();
    cb.skipFolder = [&](dev_t device, ino_t inode) {
        for (const std::string* folder : {&backupFolder, &autosaveFolder}) {
            struct stat st {};
            if (!folder->empty() && ::stat(folder->c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode) return true;
        }
        return false;
    };
    cb.file = [&](const WalkedFile& f) {
        if (!seen.insert({f.device, f.inode}).second || written_.count({f.device, f.inode})) return true;
        if (const auto it = documentFiles.find({f.device, f.inode}); it != documentFiles.end()) {
            if (!it->second.done && std::find(deferred.begin(), deferred.end(), it->second.key) == deferred.end())
                deferred.push_back(it->second.key);
            return true;
        }
        setCurrent(f.path);
        WalkedFile opened;
        if (const int e = ReadWholeFile(f.path, bytes, &opened)) {
            // A file that went away between the listing and the read is no error.
            if (e != ENOENT) addError(f.path, WalkErrorText(e));
            return true;
        }
        searchBytes(f.path, bytes, control);
        countSoFar_.store(count_, std::memory_order_relaxed);
        return !stopped_;
    };
    if (!WalkFiles(run_.path, masks, run_.subfolders, cb)) stopped_ = true;
    flush();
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
