/*
 * Keeps one private autosave file per user document and recovers those left behind by runs that
 * have ended. CreateAutosaveFile picks a fresh name with an exclusive create. AutosaveSweep and
 * AutosaveForSessionEnd write modified buffers into that file, then write an index entry beside it
 * naming the writer's process and the document. DeleteAutosaveFile or the buffer watcher removes
 * both files. At start, FindUnsavedAutosaves reads the index entries whose writer no longer runs;
 * RecoverAutosave opens a window marked with recoverFrom, and ApplyRecovery, called once the load
 * ends, puts the text in and deletes the old pair only after the new autosave is written.
 */
#include "documents/Autosave.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <unistd.h>

#include "settings/ProgramState.h"
#include "settings/SettingsSnapshot.h"
#include "settings/Settings.h"
#include "text/BufferWatcher.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/WindowCatchUp.h"
#include "documents/Documents.h"
#include "documents/FileErrors.h"
#include "documents/Saving.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"
#include "platform/Shell.h"

namespace tev {

namespace {

// When set, it replaces the random names of nextAutosaveName; SetAutosaveNameSource sets and
// clears it.
std::function<std::string()> gNameSource;

constexpr const char* kIndexSuffix = ".idx";
constexpr const char* kIndexMagic = "TEV-AUTOSAVE 1";

// The whole of a small file; 0 or the errno.
int ReadSmallFile(const std::string& path, std::string& out, std::size_t limit)
{
    // O_NOFOLLOW refuses a link in the file's place, and O_NONBLOCK keeps a FIFO from waiting for
    // a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno;
    out.clear();
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return e;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // The check follows each append, so a file of exactly limit bytes is refused as well, with
        // EFBIG.
        if (out.size() >= limit) {
            ::close(fd);
            return EFBIG;
        }
    }
    ::close(fd);
    return 0;
}

std::string nextAutosaveName()
{
    if (gNameSource) return gNameSource();
    // Seeded once per run; eight hex digits and ".ASV" make 12 characters, which fit the 16-byte
    // buffer with its terminating zero.
    static std::mt19937 rng{std::random_device{}()};
    char name[16];
    std::snprintf(name, sizeof name, "%08X.ASV", static_cast<unsigned>(rng()));
    return name;
}

}  // namespace

std::string AutosaveDirectory()
{
    std::string dir = CurrentSettings().AutosavePath.str();
    // An empty AutosavePath setting falls back to the state folder.
    return dir.empty() ? StateDir() : dir;
}

int CreateAutosaveFile(DocumentRecord& record)
{
    record.autosaveName.clear();
    // The name is cleared first so that a document without a file never points at an older one;
    // these cases return 0 with no message.
    if (record.slot == kViewerSlot || record.slot == kScratchSlot || CurrentProgram().ReadOnlyMode) return 0;
    const std::string dir = AutosaveDirectory();
    int e = EnsureDirectory(dir);
    if (!e) {
        e = EEXIST;
        // Only EEXIST asks for another name: any other open error ends the loop at once and is
        // reported, and after 100 taken names the last EEXIST is.
        for (int attempt = 0; attempt < 100 && e == EEXIST; ++attempt) {
            const std::string name = JoinPath(dir, nextAutosaveName());
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                e = errno;
                continue;
            }
            ::close(fd);
            record.autosaveName = name;
            return 1;
        }
    }
    // The folder may come from a profile made elsewhere: name it.
    const bool fromSettings = !CurrentSettings().AutosavePath.empty();
    // The message goes to the document's window, or to none (-1) when it has no window.
    shell().beep(1000, 100);
    shell().showMessage(record.hasWindow ? record.slot : -1, "Autosave error:",
                        "No autosave file can be made in " + dir +
                            (fromSettings ? " (the autosave path of the settings)" : "") + ": " + FileErrorText(e) + ".",
                        MessageIcon::Error);
    return 0;
}

void DeleteAutosaveFile(DocumentRecord& record)
{
    // Read-only mode made no file, so there is nothing to delete; the cleared name makes a second
    // call do nothing.
    if (CurrentProgram().ReadOnlyMode || record.autosaveName.empty()) return;
    // unlink never removes a folder.
    ::unlink(record.autosaveName.c_str());
    ::unlink((record.autosaveName + kIndexSuffix).c_str());
    record.autosaveName.clear();
}

void WriteAutosaveIndex(const DocumentRecord& record)
{
    if (record.autosaveName.empty()) return;
    const std::string text = AutosaveIndexText(::getpid(), record.named != 0, record.fileName);
    // The result is ignored, but an autosave without its index entry is never offered later, since
    // FindUnsavedAutosaves lists only index entries.
    ReplaceOptions options;
    options.followSymlinks = false;
    options.privateNewFile = true;
    (void)ReplaceFile(record.autosaveName + kIndexSuffix, text, options);
}

int AutosaveForSessionEnd()
{
    int failed = 0;
    for (int slot = 0; slot < kUserSlotCount; ++slot) {
        DocumentRecord* r = DocumentAt(slot);
        EditBuffer* b = BufferAt(slot);
        // Busy documents are passed over; unlike the sweep, the lock below waits for another
        // thread that holds the buffer.
        if (!r || !b || r->autosaveName.empty() || r->busy) continue;
        std::lock_guard<std::recursive_mutex> g(b->lock);
        if (!b->modified) continue;
        // A failed write is counted and its name is still cleared below, so its file is kept as
        // well.
        if (SaveDocument(*r, *b, r->autosaveName, true)) WriteAutosaveIndex(*r);
        else ++failed;
        // Kept for the next start: destroying the document now leaves it.
        r->autosaveName.clear();
    }
    return failed;
}

std::string AutosaveIndexText(long pid, bool named, const std::string& document)
{
    // AutosaveIndexText(1234, true, "/a/b.c") gives "TEV-AUTOSAVE 1\npid 1234\nnamed 1\nfile
    // /a/b.c\n".
    return std::string(kIndexMagic) + "\npid " + std::to_string(pid) + "\nnamed " + (named ? "1" : "0") + "\nfile " +
           document + "\n";
}

bool ParseAutosaveIndex(const std::string& text, long& pid, UnsavedAutosave& out)
{
    std::size_t at = 0;
    // Takes the next line without its break and moves at past it; returns false when no break is
    // left.
    const auto line = [&](std::string& into) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;
        into = text.substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::string magic, p, named;
    if (!line(magic) || magic != kIndexMagic || !line(p) || !p.starts_with("pid ") || !line(named) ||
        !named.starts_with("named "))
        return false;
    // The rest must start with "file " and end with a break: for "file /a/b.c\n" the name runs
    // from at+5 up to the final byte, giving "/a/b.c".
    if (!text.substr(at).starts_with("file ") || !text.ends_with("\n")) return false;
    // The file name is the rest: a name may hold a line break.
    out.document = text.substr(at + 5, text.size() - at - 6);
    if (named != "named 1" && named != "named 0") return false;
    out.named = named == "named 1";
    // Digits only: the number is written back as it was read.
    const std::string digits = p.substr(4);
    // At most nine digits and no leading zero, so the value fits in a long and is never 0; "pid 0"
    // and "pid 012" are refused.
    if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    pid = std::stol(digits);
    return true;
}

namespace {

bool processRuns(long pid)
{
    // Signal 0 only probes the process: success, or EPERM for a process of another user, both mean
    // it still runs.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::vector<UnsavedAutosave> FindUnsavedAutosaves()
{
    std::vector<UnsavedAutosave> found;
    const std::string dir = AutosaveDirectory();
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return found;
    while (const dirent* e = ::readdir(listing)) {
        const std::string name = e->d_name;
        // Only index entries are read; an .ASV without one is never offered.
        if (!name.ends_with(std::string(".ASV") + kIndexSuffix)) continue;
        const std::string index = JoinPath(dir, name);
        std::string text;
        if (ReadSmallFile(index, text, 1 << 16) != 0) continue;
        UnsavedAutosave a;
        long pid = 0;
        // Entries of a run that still runs, this one included, are skipped and left in place.
        if (!ParseAutosaveIndex(text, pid, a) || processRuns(pid)) continue;
        a.autosaveFile = index.substr(0, index.size() - std::strlen(kIndexSuffix));
        struct stat st {};
        // lstat is used, so a link in the .ASV's place counts as gone and its index entry is
        // deleted.
        if (::lstat(a.autosaveFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            ::unlink(index.c_str());  // its autosave is gone: nothing to offer
            continue;
        }
        a.size = st.st_size;
        a.time = st.st_mtime;
        found.push_back(std::move(a));
    }
    ::closedir(listing);
    // Oldest first; equal times are ordered by name, so the order is the same between starts.
    std::sort(found.begin(), found.end(), [](const UnsavedAutosave& x, const UnsavedAutosave& y) {
        return x.time != y.time ? x.time < y.time : x.autosaveFile < y.autosaveFile;
    });
    return found;
}

void DiscardAutosave(const UnsavedAutosave& autosave)
{
    ::unlink(autosave.autosaveFile.c_str());
    ::unlink((autosave.autosaveFile + kIndexSuffix).c_str());
}

void RecoverAutosave(const UnsavedAutosave& autosave)
{
    const int slot = FirstFreeSlot();
    if (slot < 0) return;  // kept for a later start
    auto record = NewDocumentRecord(slot, -1);
    record->recoverFrom = autosave.autosaveFile;
    OpenDocumentWindow(std::move(record), autosave.named ? autosave.document : std::string(kNoName), !autosave.named);
}

void ApplyRecovery(int slot)
{
    DocumentRecord* r = DocumentAt(slot);
    EditBuffer* b = BufferAt(slot);
    if (!r || !b || r->recoverFrom.empty()) return;
    // The mark is taken and cleared at once, so neither a second call nor one after a failed read
    // applies it again.
    const std::string from = std::exchange(r->recoverFrom, std::string());
    std::string text;
    // The limit of 2^31 bytes keeps the text within the 32-bit positions of Pos.
    if (const int e = ReadSmallFile(from, text, std::size_t{1} << 31)) {
        shell().showMessage(r->hasWindow ? slot : -1, "Autosave error:",
                            "The autosaved text in " + from + " cannot be read: " + FileErrorText(e) + ". It is kept.",
                            MessageIcon::Error);
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> g(b->lock);
        // One undo step gives the file's text back.
        BeginGroup(*b);
        OverwriteText(*b, 0, text.data(), b->length(), static_cast<std::int32_t>(text.size()), LineNo{1});
        EndGroup(*b);
        MarkModified(*b);
        CatchUpWindow(*b, CatchUp::Repaint);
        // The text is safe in this document's own autosave before the old
        // one goes.
        if (!r->autosaveName.empty() && SaveDocument(*r, *b, r->autosaveName, true)) WriteAutosaveIndex(*r);
        else return;
    }
    ::unlink(from.c_str());
    ::unlink((from + kIndexSuffix).c_str());
}

namespace {

// The old text's autosave file goes with it, whoever empties the buffer.
class AutosaveWatcher : public BufferWatcher {
public:
    explicit AutosaveWatcher(int slot) : slot_(slot) {}
    // Looks the record up by slot when called, so a slot that holds no record by then deletes
    // nothing.
    void emptied(EditBuffer&) override
    {
        if (DocumentRecord* r = DocumentAt(slot_)) DeleteAutosaveFile(*r);
    }

private:
    int slot_;
};

}  // namespace

void WatchForAutosave(EditBuffer& buffer, int slot)
{
    // Slots from kViewerSlot up are skipped, as are negative ones.
    if (slot < 0 || slot >= kViewerSlot) return;
    AddWatcher(buffer, std::make_shared<AutosaveWatcher>(slot));
}

int AutosaveSweep()
{
    int written = 0;
    for (int slot = 0; slot < kUserSlotCount; ++slot) {
        DocumentRecord* r = DocumentAt(slot);
        EditBuffer* b = BufferAt(slot);
        if (!r || !b || IsDocumentBusy(*r, *b) || r->autosaveName.empty()) continue;
        // try_to_lock: a buffer that another thread holds is skipped this time instead of waited
        // for.
        std::unique_lock<std::recursive_mutex> g(b->lock, std::try_to_lock);
        if (!g.owns_lock() || !b->modified) continue;
        if (SaveDocument(*r, *b, r->autosaveName, true)) {
            WriteAutosaveIndex(*r);
            ++written;
        }
    }
    return written;
}

void SetAutosaveNameSource(std::function<std::string()> next)
{
    gNameSource = std::move(next);
}

int AutosaveIntervalMs()
{
    // For example, AutosaveSeconds 1 gives 2000 and 900 gives 600000.
    return std::clamp<int>(CurrentSettings().AutosaveSeconds, 2, 600) * 1000;
}

}  // namespace tev
