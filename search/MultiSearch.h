// Finding and replacing across open documents and files on disk: the steps
// a run is made of, the list of what it found, and its line format.
//
// A run searches its documents first, each through its own text (the
// document's lock held per step, its replacements one undo step), then the
// files the walk lists. A file is read once and its bytes searched as they
// are; only a file with an occurrence becomes an EditBuffer, for the
// replacements, and it is written back only when it was read completely.
// A file that is open in a document is never read from disk: its identity
// (device and inode) sends it to that document instead, so it is searched
// or changed once, as the user sees it, and never behind the document's
// back. Each file is treated once however many masks or links name it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "text/EditBuffer.h"
#include "search/FileWalker.h"
#include "search/FindRun.h"
#include "search/Matcher.h"

namespace tev {

struct FoundEntry {
    enum class Kind : std::uint8_t { File, Hit, Error };
    Kind kind = Kind::Hit;
    std::string file;  // the file or document the entry belongs to
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::string text;  // Hit: the line's text; Error: the message
    // The slot of the open document the entry belongs to, -1 for a file on
    // disk: a hit in a document opens that document, whatever its name.
    std::int32_t slot = -1;
    // Hit: where its line starts in the text searched (byte offset).
    std::int64_t lineStart = 0;
};

// Where a run's entries go, in the order they are found: a file's header
// before its first hit, then its hits. Called by the run's thread only.
class FoundSink {
public:
    virtual ~FoundSink() = default;
    // Before the first hit of a file, or of an open document (`document`).
    virtual void file(const std::string& name, std::int32_t slot, bool document) = 0;
    // A hit in the file named last; `text` is its line as listed.
    virtual void hit(std::int32_t line, std::int32_t column, std::int64_t lineStart, const std::string& text) = 0;
    virtual void error(const std::string& name, const std::string& message) = 0;
    // Hands on what was sent (after each file and at the end of the run).
    virtual void flush() {}
};

// The list a run fills and a window shows. The worker appends in batches
// and the window reads what is new; it is shared, so a window closed
// during the run leaves the worker a list that still exists.
//
// A hit is kept as a few numbers: its line's text is read when asked for,
// from the open document through the reader the window installs, or from
// the file on disk at the line's offset. Only the hits of a document that
// has no slot (which no reader could find again) keep their text.
class FoundList : public FoundSink {
public:
    ~FoundList() override;

    void file(const std::string& name, std::int32_t slot, bool document) override;
    void hit(std::int32_t line, std::int32_t column, std::int64_t lineStart, const std::string& text) override;
    void error(const std::string& name, const std::string& message) override;
    void flush() override;

    // Whole entries, each kept with its text (tests, and lists built by hand).
    void append(std::vector<FoundEntry>& batch);

    std::size_t size() const;
    // Entries with their texts read.
    std::vector<FoundEntry> entriesFrom(std::size_t first, std::size_t max = SIZE_MAX) const;
    FoundEntry at(std::size_t i) const;
    // An entry without reading a hit's text (which is left empty).
    FoundEntry brief(std::size_t i) const;
    // The kinds of the entries [first, first + max): what a window needs to
    // lay out its rows.
    std::vector<FoundEntry::Kind> kindsFrom(std::size_t first, std::size_t max) const;

    // Reads the listed text of a hit's line in an open document: nothing
    // when the slot holds that document no longer. Any thread may ask.
    using DocumentLineReader =
        std::function<std::optional<std::string>(std::int32_t slot, std::int32_t line, std::int64_t lineStart)>;
    void setDocumentReader(DocumentLineReader reader);

private:
    struct Source {
        std::string name;
        std::string message;  // an error's; a file's absolute name
        std::int32_t slot = -1;
        bool document = false;
    };
    struct Record {
        std::int64_t lineStart = 0;
        std::int32_t line = 0;
        std::int32_t column = 0;
        std::uint32_t source = 0;
        FoundEntry::Kind kind = FoundEntry::Kind::Hit;
    };
    FoundEntry entryOf(std::size_t i, bool withText) const;
    std::string readFileLine(const std::string& name, std::int64_t lineStart) const;
    void flushLocked();

    mutable std::mutex mutex_;
    std::vector<Source> sources_;
    std::vector<Record> records_;
    std::map<std::size_t, std::string> kept_;  // texts by record
    DocumentLineReader documentReader_;
    // The writer's own: its batch, handed over under the lock, and the
    // source its hits belong to.
    std::vector<Record> pending_;
    std::vector<std::pair<std::size_t, std::string>> pendingKept_;
    std::uint32_t writerSource_ = 0;
    bool writerKeeps_ = false;
    // The file last read for a text, kept open for the next rows.
    mutable std::mutex readMutex_;
    mutable std::string openName_;
    mutable int openFd_ = -1;
};

// The listed text of a line: at most kFoundLineLimit characters, tabs as
// blanks, carriage returns left out, up to the line feed.
std::string FoundLineText(const unsigned char* line, std::size_t size);
// The same of the line starting at `lineStart` in a chain (its lock held).
std::string FoundLineText(const ChunkChain& chain, Pos lineStart);

// The lines of the list as shown: before the first hit of a file a line of
// 80 "*", the file name and a line of 80 "-"; each hit as
// "(line, column): text", at most 190 characters; an error as "Error: "
// and its message.
constexpr std::size_t kFoundLineLimit = 190;
std::string FoundHitLine(const FoundEntry& e);
void AppendFoundLines(const FoundEntry& e, std::vector<std::string>& lines);

// File identity: device and inode.
using FileId = std::pair<dev_t, ino_t>;
bool FileIdOf(const std::string& path, FileId& id);

struct MultiRun {
    SearchOperation operation = SearchOperation::Find;
    PreparedPattern pattern;
    std::string replacement;  // prepared
    bool prompt = false;
    std::string path;  // "" the current folder
    std::string masks;
    bool subfolders = false;
    std::int32_t tabSize = 8;
};

// The state of one run shared by its steps (one step at a time).
class MultiSearch {
public:
    MultiSearch(MultiRun run, std::shared_ptr<FoundList> list);
    // A run that hands its entries to a sink as they are found, keeping none.
    MultiSearch(MultiRun run, std::shared_ptr<FoundSink> sink);

    const MultiRun& run() const { return run_; }
    // The list given at construction (null for a sink of another kind).
    std::shared_ptr<FoundList> list() const { return list_; }

    // Searches or replaces in an open document (on any one thread; takes
    // the document's lock per step). Its replacements are one undo step.
    void searchDocument(EditBuffer& b, const std::string& name, RunControl& control, int slot = -1);

    // Walks the files. A file whose identity is in `documentFiles` is left
    // to its document: when the document was searched already (`done`) it
    // is skipped, otherwise its key is added to `deferred`.
    struct OpenFile {
        int key = -1;  // the document's slot, or what the caller chose
        bool done = false;
    };
    void searchFiles(RunControl& control, const std::map<FileId, OpenFile>& documentFiles, std::vector<int>& deferred);

    // One file's bytes (public for the benchmark and tests).
    void searchBytes(const std::string& name, const std::string& bytes, RunControl& control);
    // One file on disk: a find reads it in windows of about `window` bytes
    // that end at a line end, so a file of any size costs about that much
    // memory; a replace reads it whole.
    void searchFile(const std::string& path, RunControl& control, std::size_t window = kFileWindow);
    static constexpr std::size_t kFileWindow = 16 << 20;

    // Found occurrences (find) or replacements made (replace).
    std::int64_t count() const { return count_; }
    // The count as it stood after the last document or file, for a window
    // to show while the run goes on (any thread).
    std::int64_t countSoFar() const { return countSoFar_.load(std::memory_order_relaxed); }
    // Files written (replace); a file that failed to save is listed as an
    // error instead.
    const std::vector<std::string>& changedFiles() const { return changed_; }
    bool stopped() const { return stopped_; }
    // What is being searched now (for the window's "Searching:").
    std::string current() const;

    // Sends the entries gathered so far to the list.
    void flush();

private:
    struct LineTrack;
    // Where the entries of one text go, and the hits it had.
    struct Out {
        FoundSink* sink;
        std::int64_t count = 0;
        std::int32_t slot = -1;
        bool document = false;
    };
    template <class Bytes>
    void addHit(const std::string& name, Bytes& bytes, LineTrack& t, Pos at, std::int64_t base, Out& out) const;
    template <class Bytes>
    void skipTo(Bytes& bytes, LineTrack& t, Pos at) const;
    void searchDocumentText(EditBuffer& b, const std::string& name, RunControl& control);
    // Returns true when stopped.
    bool findInWindows(const std::string& path, FileReader& reader, std::string bytes, RunControl& control,
                       std::size_t window, Out& out) const;
    void findFilesAhead(RunControl& control, const std::vector<std::string>& masks, const WalkCallbacks& shared,
                        const std::function<bool(const WalkedFile&)>& wanted);
    void addError(const std::string& name, const std::string& message);
    void replaceInFile(const std::string& name, const std::string& bytes, RunControl& control);
    bool saveFile(const std::string& name, EditBuffer& b, std::string& problem);
    void setCurrent(const std::string& name);

    MultiRun run_;
    Matcher matcher_;
    std::shared_ptr<FoundList> list_;
    std::shared_ptr<FoundSink> sink_;
    int currentSlot_ = -1;
    std::int64_t count_ = 0;
    std::atomic<std::int64_t> countSoFar_{0};
    std::vector<std::string> changed_;
    std::set<std::string> backupNames_;
    // Files this run wrote, as they are now: a save gives a file a new
    // inode, and a second name for it (a symbolic link) met later in the
    // walk must not change it again.
    std::set<FileId> written_;
    bool stopped_ = false;
    mutable std::mutex currentMutex_;
    std::string current_;
};

// The prompt before a replacement in a file on disk (which has no window
// to show it in): the file, the hit, and the answer as a PromptAnswer or
// kPromptSkipRest, which leaves the rest of this file as it is and goes on
// with the next. Runs on the main thread. The window system installs its
// dialog; the default asks through the shell (Yes, No, Cancel).
constexpr int kPromptSkipRest = 5;
// Main thread: true while the replace prompt of an open document is asked
// for a run across files, where "Skip rest" leaves the rest of that
// document and goes on with the next (answered with kPromptSkipRest).
bool ReplacePromptOffersSkipRest();
using FilePromptHandler = std::function<void(const std::string& file, const FoundEntry& hit, std::function<void(int)> answer)>;
void SetFilePromptHandler(FilePromptHandler handler);

// An open document a run may reach: the selected ones are searched first,
// the others only when the walk meets their file.
struct RunDocument {
    EditBuffer* buffer = nullptr;
    std::string name;  // its file name ("" or a name without a file: none)
    bool selected = false;
    int slot = -1;      // its slot, for the entries
    std::string label;  // shown for a document without a file name
};

// The whole run on the calling thread: the selected documents in order,
// then the files, then the unselected documents whose files the walk met.
// The caller keeps every document from other edits meanwhile (marks them
// busy) and from being freed.
void RunAcrossDocuments(MultiSearch& search, const std::vector<RunDocument>& documents, RunControl& control);

// The display column (1-based, tabs to the next stop at 1 + k * tabSize,
// at most 9999) of the byte after `count` bytes of a line.
std::int32_t DisplayColumnOf(const unsigned char* line, std::size_t count, std::int32_t tabSize);
// The column after `count` more bytes of a line, from `column`.
std::int32_t ContinueColumn(std::int32_t column, const unsigned char* bytes, std::size_t count, std::int32_t tabSize);

}  // namespace tev
