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
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/EditBuffer.h"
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
};

// The list a run fills and a window shows. The worker appends in batches
// and the window reads what is new; it is shared, so a window closed
// during the run leaves the worker a list that still exists.
class FoundList {
public:
    void append(std::vector<FoundEntry>& batch);
    std::size_t size() const;
    std::vector<FoundEntry> entriesFrom(std::size_t first, std::size_t max = SIZE_MAX) const;
    FoundEntry at(std::size_t i) const;

private:
    mutable std::mutex mutex_;
    std::vector<FoundEntry> entries_;
};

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

    const MultiRun& run() const { return run_; }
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
    void addHit(const std::string& name, bool& headed, const unsigned char* text, std::size_t size, Pos at,
                std::int64_t& line, Pos& lineStartPos, Pos& scanned);
    void addError(const std::string& name, const std::string& message);
    void replaceInFile(const std::string& name, const std::string& bytes, RunControl& control);
    bool saveFile(const std::string& name, EditBuffer& b, std::string& problem);
    void setCurrent(const std::string& name);

    MultiRun run_;
    Matcher matcher_;
    std::shared_ptr<FoundList> list_;
    std::vector<FoundEntry> pending_;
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
    // The line of the last hit, its listed text, and the last column
    // counted on it.
    const unsigned char* cachedText_ = nullptr;
    Pos cachedLineStart_ = -1;
    std::string cachedLine_;
    Pos cachedColumnAt_ = 0;
    std::int32_t cachedColumn_ = 1;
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
