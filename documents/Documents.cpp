/*
 * Drives a document through its life on the main thread. OpenDocumentWindow installs a record and
 * a fresh buffer in the slot, creates the window, and either starts a load or hands a file pattern
 * to the window's dialog; ReportLoaded ends that load by clearing busy, applying a recovery,
 * moving the cursor and posting loadedSemaphore. Reloads reuse the slot through ReplaceDocument,
 * with the cursor place carried in gProgram's pending line and column. Closing runs
 * QueryCloseDocument, which may save, then DestroyDocument, which ends workers before the window
 * goes.
 */
#include "documents/Documents.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "settings/CodePages.h"
#include "settings/SettingsSnapshot.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "text/EditBuffer.h"
#include "text/Geometry.h"
#include "commands/BufferHost.h"
#include "commands/BufferJobs.h"
#include "commands/WindowCatchUp.h"
#include "documents/Autosave.h"
#include "documents/DocumentWindows.h"
#include "documents/ErrorList.h"
#include "documents/FileErrors.h"
#include "documents/Loader.h"
#include "documents/Saving.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/ProgramReset.h"

namespace tev {

namespace {

std::shared_ptr<EditBuffer> newBuffer(int slot)
{
    auto b = std::make_shared<EditBuffer>();
    b->slot = slot;
    // An empty text is valid UTF-8; loading decides again from the bytes.
    b->utf8 = TextIsUtf8(CurrentSettings().CodePage, true);
    b->lineEnd = CurrentSettings().EndOfLine == kEolCrLf ? kEolCrLf : kEolLf;
    WatchForAutosave(*b, slot);
    return b;
}

DocumentRecord& install(std::unique_ptr<DocumentRecord> record)
{
    const auto i = static_cast<std::size_t>(record->slot);
    // The semaphore is reset here and posted by ReportLoaded, or at once for the scratch document,
    // so searches waiting on it block until the first load is reported.
    record->loadedSemaphore.reset();
    gDocuments.documents[i] = std::move(record);
    gDocuments.slotInUse[i] = 1;
    return *gDocuments.documents[i];
}

}  // namespace

bool IsDocumentBusy(const DocumentRecord& r, const EditBuffer& b)
{
    return r.busy || IsBufferBusy(b);
}

bool IsDocumentBusy(int slot)
{
    const DocumentRecord* r = DocumentAt(slot);
    const EditBuffer* b = BufferAt(slot);
    return (r && r->busy) || (b && IsBufferBusy(*b));
}

bool IsFilePattern(const std::string& name)
{
    if (name.find_first_of("*?") == std::string::npos) return false;
    // Linux file names may hold these characters: an existing file is a file.
    struct stat st {};
    // A name is a pattern only when stat fails; an existing file called "a*.txt" is opened as a
    // file.
    return ::stat(name.c_str(), &st) != 0;
}

void OpenDocumentWindow(std::unique_ptr<DocumentRecord> record, const std::string& name, bool unnamed)
{
    if (!record || record->slot < 0 || record->slot >= kTableSlotCount) return;
    DocumentRecord& r = install(std::move(record));
    const int slot = r.slot;
    auto buffer = newBuffer(slot);
    gDocuments.buffers[static_cast<std::size_t>(slot)] = buffer;
    buffer->readOnly = r.readOnly != 0;  // before the window: its menus depend on it
    buffer->host = windows().createWindow(slot, r.parentSlot);
    if (unnamed) r.named = 0;
    if (IsFilePattern(name)) {
        windows().setTitle(slot, "Tev - ");
        // The document stays busy until the chosen file has loaded, so entry points leave it alone
        // while the dialog is open.
        r.busy = 1;
        r.fileName = name;
        windows().chooseFile(slot, name);
    } else {
        StartLoading(slot, name);
    }
    windows().refreshErrorList(slot);
}

void OpenScratchDocument(std::unique_ptr<DocumentRecord> record, const std::string& name, bool unnamed)
{
    if (!record) return;
    record->slot = kScratchSlot;
    DocumentRecord& r = install(std::move(record));
    r.fileName = name;
    r.hasWindow = 0;
    if (unnamed) r.named = 0;
    gDocuments.buffers[kScratchSlot] = newBuffer(kScratchSlot);
    // No load is ever reported for the scratch document, so its semaphore is posted at once.
    r.loadedSemaphore.post();
}

void ReplaceDocument(int slot, const std::string& name)
{
    DocumentRecord* r = DocumentAt(slot);
    EditBuffer* b = BufferAt(slot);
    if (!r || !b) return;
    CancelLoad(*r);
    // Emptying the buffer deletes the old text's autosave file (its watcher).
    {
        std::lock_guard<std::recursive_mutex> g(b->lock);
        ResetBuffer(*b, 0);
    }
    StartLoading(slot, name);
}

DiskNews TakeDiskNews(DocumentRecord& r)
{
    // Unnamed, busy and loading documents, ones never stamped, and the viewer and scratch slots
    // have no news.
    if (!r.named || r.busy || r.load || !r.diskStamp.known || r.slot >= kUserSlotCount) return DiskNews::None;
    const DiskStamp now = StampOf(r.fileName);
    // An unknown state, or the state already told, reports nothing; diskSeen keeps the last state
    // looked at, so each change is told only once.
    if (!now.known || now == r.diskSeen) return DiskNews::None;
    r.diskSeen = now;
    if (now == r.diskStamp) return DiskNews::None;
    // A missing file is news only when it existed at the last load or save.
    if (!now.exists) return r.diskStamp.exists ? DiskNews::Deleted : DiskNews::None;
    return DiskNews::Changed;
}

void ReloadKeepingPlace(int slot)
{
    DocumentRecord* r = DocumentAt(slot);
    EditBuffer* b = BufferAt(slot);
    if (!r || !b || IsDocumentBusy(*r, *b)) return;
    {
        std::lock_guard<std::recursive_mutex> g(b->lock);
        // The cursor place goes into gProgram's pending line and column, which ReportLoaded hands
        // to the window after the reload; the top line and left column wait in the record.
        gProgram.PendingLine = b->cursor.line;
        gProgram.PendingColumn = b->cursor.column;
        r->reloadTopLine = b->view.topLine;
        r->reloadLeftColumn = b->view.leftColumn;
    }
    ReplaceDocument(slot, r->fileName);
}

void RefreshTitle(int slot)
{
    DocumentRecord* r = DocumentAt(slot);
    if (!r) return;
    std::string full;
    // A failed expansion shows the error and turns the document into an unnamed NONAME.TXT.
    const int e = FullPathName(r->fileName, full);
    if (e != 0) {
        ShowFileError(slot, "File path error:", e);
        r->fileName = kNoName;
        r->named = 0;
    } else {
        r->fileName = full;
    }
    windows().setTitle(slot, "Tev - " + (r->named ? r->fileName : std::string("<New file>")));
}

namespace {

// Shows the lines shown before a reload again, as far as the cursor (put
// on `line` by the window) stays in view.
void restoreView(DocumentRecord& r, LineNo line)
{
    EditBuffer* b = BufferAt(r.slot);
    const LineNo top = std::exchange(r.reloadTopLine, 0);
    const Column left = std::exchange(r.reloadLeftColumn, 0);
    if (!b || b->hexMode) return;
    std::lock_guard<std::recursive_mutex> g(b->lock);
    const LineNo rows = std::max<LineNo>(1, b->view.rows);
    const LineNo cursorLine = std::clamp<LineNo>(line, 1, b->lineCount);
    const LineNo wanted = std::clamp<LineNo>(top, std::max<LineNo>(1, cursorLine - rows + 1), cursorLine);
    // Found before the top moves: the search starts from the known lines.
    const Pos wantedPos = PositionOfLine(*b, wanted);
    b->view.topLine = wanted;
    b->view.topPos = wantedPos;
    // The old left column is kept only if the cursor stays within the visible columns: with left
    // 10 and 80 columns, that means cursor columns 11 to 90.
    if (b->cursor.column > left && b->cursor.column <= left + b->view.columns) b->view.leftColumn = left;
    WindowUpdate u;
    u.paint.whole = true;
    u.scrollBars = true;
    u.caret = true;
    UpdateWindow(*b, u);
}

}  // namespace

void ReportLoaded(int slot)
{
    DocumentRecord* r = DocumentAt(slot);
    if (!r) return;
    r->busy = 0;
    const LineNo line = gProgram.PendingLine;
    const int column = gProgram.PendingColumn;
    gProgram.PendingLine = 1;
    gProgram.PendingColumn = 1;
    // The recovered text replaces the loaded one before the window moves its cursor.
    ApplyRecovery(slot);
    if (r->hasWindow) {
        windows().loaded(slot, line, column);
        if (r->reloadTopLine > 0) restoreView(*r, line);
        WindowListAdd(slot);
        RequestErrorList(slot);
    }
    // Posted for window-less documents too, after every other step, so a waiter sees a finished
    // load.
    r->loadedSemaphore.post();
}

int AskSaveChanges(int slot)
{
    const DocumentRecord* r = DocumentAt(slot);
    const EditBuffer* b = BufferAt(slot);
    if (!r || !b || !b->modified) return kAnswerNo;
    const std::string text = r->named ? "File:\n" + r->fileName + "\nis not saved. Save?" : "Unnamed file is not saved. Save?";
    switch (shell().ask(slot, "File not saved", text, QuestionButtons::YesNoCancel)) {
    case Answer::Yes: return kAnswerYes;
    case Answer::No: return kAnswerNo;
    default: return kAnswerCancel;
    }
}

int QueryCloseDocument(int slot)
{
    DocumentRecord* r = DocumentAt(slot);
    EditBuffer* b = BufferAt(slot);
    if (!r || !b) return kCloseCancelled;
    bool last = true;
    // Only slots 0-25 count: an open scratch document does not stop the close of the last window
    // from giving kCloseLast.
    for (int s = 0; s <= kViewerSlot; ++s) {
        if (s != slot && SlotInUse(s)) last = false;
    }
    if (slot != kViewerSlot) {
        const int answer = AskSaveChanges(slot);
        if (answer == kAnswerCancel) return kCloseCancelled;
        if (answer == kAnswerYes && !SaveDocument(*r, *b, r->fileName, false)) return kCloseCancelled;
        // After a save, or after the user declined one, the autosave file is deleted and the
        // window's position is kept for the next start.
        DeleteAutosaveFile(*r);
        windows().rememberWindowPos(slot);
    }
    return last ? kCloseLast : kCloseAllowed;
}

void DestroyDocument(int slot, bool freeRecord)
{
    DocumentRecord* r = DocumentAt(slot);
    if (!r) return;
    CancelLoad(*r);
    const auto i = static_cast<std::size_t>(slot);
    // A worker still on the text ends first: its end may report to the
    // window that goes next.
    if (const EditBuffer* b = gDocuments.buffers[i].get()) FinishBufferJobs(b);
    gDocuments.slotInUse[i] = 0;
    if (r->hasWindow) {
        WindowListRemove(slot);
        windows().destroyWindow(slot);
    }
    if (EditBuffer* b = gDocuments.buffers[i].get()) {
        std::lock_guard<std::recursive_mutex> g(b->lock);
        b->host = nullptr;
    }
    // A loader still running keeps its own reference; the text goes with it.
    gDocuments.buffers[i].reset();
    DeleteAutosaveFile(*r);
    // With freeRecord false, the record stays in the table although the slot is free, so
    // DocumentAt still returns null for it.
    if (freeRecord) gDocuments.documents[i].reset();
}

namespace {
// On a program reset, loaders stop and workers end before the table is emptied; the autosave name
// source is cleared last.
const ResetRegistration kReset{kLayerDocuments, [] {
    StopAllLoaders();
    FinishBufferJobs(nullptr);
    ClearDocumentTable();
    SetAutosaveNameSource(nullptr);
}};
}  // namespace

}  // namespace tev
