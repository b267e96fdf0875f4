/*
 * Keeps one MainFrame per document slot in a fixed table and carries out the document code's
 * window requests on those frames. Each slot's entry is a QPointer, so a frame deleted elsewhere
 * reads as absent, and every call on a missing frame is a no-op. Requests for a "Load file" dialog
 * are queued and run later from the event loop, one at a time. Each waits while any other file
 * dialog is open.
 */
#include "app/gui/QtDocumentWindows.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <array>

#include "app/gui/FileDialog.h"
#include "app/gui/MainFrame.h"
#include "documents/ErrorList.h"
#include "documents/Documents.h"
#include "documents/Loader.h"
#include "documents/SyntaxBinding.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#include "view/gui/StatusBar.h"

namespace tev {

namespace {

// Indexed by slot. An entry becomes null by itself when its frame is deleted.
std::array<QPointer<MainFrame>, kTableSlotCount> gFrames;

template <class F>
void forEachFrame(F&& f)
{
    for (const QPointer<MainFrame>& frame : gFrames) {
        if (frame) f(*frame);
    }
}

}  // namespace

MainFrame* FrameAt(int slot)
{
    if (slot < 0 || slot >= kTableSlotCount) return nullptr;
    return gFrames[static_cast<std::size_t>(slot)].data();
}

QtDocumentWindows::QtDocumentWindows() = default;

QtDocumentWindows::~QtDocumentWindows()
{
    // Deletes every frame still alive when the windows object goes.
    for (QPointer<MainFrame>& frame : gFrames) delete frame.data();
}

BufferHost* QtDocumentWindows::createWindow(int slot, int parentSlot)
{
    if (slot < 0 || slot >= kTableSlotCount) return nullptr;
    const std::shared_ptr<EditBuffer> buffer = gDocuments.buffers[static_cast<std::size_t>(slot)];
    if (!buffer) return nullptr;
    // A frame already on this slot is detached before the new frame replaces it in the table.
    if (MainFrame* old = FrameAt(slot)) old->detach();
    // The viewer opened from a file dialog belongs to it, so that the
    // dialog's modality leaves it usable.
    QWidget* parent = slot == kViewerSlot ? FileDialog::Running() : nullptr;
    auto* frame = new MainFrame(slot, buffer, parent);
    gFrames[static_cast<std::size_t>(slot)] = frame;
    frame->placeAndShow(parentSlot);
    return buffer->host;
}

void QtDocumentWindows::destroyWindow(int slot)
{
    MainFrame* frame = FrameAt(slot);
    if (!frame) return;
    // Cleared before detach, so FrameAt no longer returns this frame while it is being detached.
    gFrames[static_cast<std::size_t>(slot)] = nullptr;
    frame->detach();
}

void QtDocumentWindows::setTitle(int slot, const std::string& title)
{
    if (MainFrame* f = FrameAt(slot)) f->setWindowTitle(QString::fromStdString(title));
}

void QtDocumentWindows::chooseFile(int slot, const std::string&)
{
    // A slot can be queued more than once. Only the first request while none is scheduled posts a
    // run of chooseNext.
    choosing_.push_back(slot);
    if (chooserScheduled_) return;
    chooserScheduled_ = true;
    // Posted, as the window that asks is still being made.
    QTimer::singleShot(0, [this] { chooseNext(); });
}

void QtDocumentWindows::chooseNext()
{
    chooserScheduled_ = false;
    while (!choosing_.empty()) {
        if (FileDialog::Running()) {
            // Another file dialog is open: try again once it has closed.
            chooserScheduled_ = true;
            // The retry runs once, on the next turn after that dialog's destruction. It is posted
            // rather than run directly, since the dialog is still being destroyed.
            // chooserScheduled_ stays true meanwhile, so new requests only join the queue.
            QObject::connect(FileDialog::Running(), &QObject::destroyed, qApp, [this] { QTimer::singleShot(0, [this] { chooseNext(); }); }, Qt::SingleShotConnection);
            return;
        }
        const int slot = choosing_.front();
        choosing_.pop_front();
        DocumentRecord* r = DocumentAt(slot);
        if (!r || r->load) continue;  // closed, or loading something else meanwhile
        const std::string pattern = r->fileName;
        // The load dialog is modal and runs events, so the record is fetched again afterwards in
        // case the document was closed meanwhile.
        std::string name = AskLoadName(slot, "Load file", pattern);
        r = DocumentAt(slot);
        if (!r) continue;
        if (name.empty()) {
            // Cancelled: a new document without a name of its own.
            name = kNoName;
            r->named = 0;
        }
        StartLoading(slot, name);
    }
}

void QtDocumentWindows::loaded(int slot, std::int64_t line, int column)
{
    MainFrame* f = FrameAt(slot);
    if (!f) return;
    // The window takes focus-related action only when its frame is the active window. The hex
    // layout and the menus are then updated for the loaded content.
    f->view()->editWindow()->documentLoaded(f->isActiveWindow(), line, column);
    f->view()->updateHexLayout();
    f->updateMenuStates();
}

void QtDocumentWindows::showDuplicate(int slot, std::int64_t line, int column)
{
    MainFrame* f = FrameAt(slot);
    if (!f) return;
    // Unlike loaded, the existing document is brought forward and always treated as active.
    f->activateDocument();
    f->view()->editWindow()->documentLoaded(true, line, column);
    f->view()->updateHexLayout();
}

void QtDocumentWindows::showStatusMessage(int slot, const std::string& text)
{
    if (MainFrame* f = FrameAt(slot)) f->view()->showStatusMessageText(QString::fromStdString(text));
}

void QtDocumentWindows::clearStatusMessage(int slot)
{
    if (MainFrame* f = FrameAt(slot)) f->view()->statusBar()->clearMessage();
}

void QtDocumentWindows::windowListChanged()
{
    forEachFrame([](MainFrame& f) {
        f.rebuildWindowMenu();
        f.view()->statusBar()->update();
    });
}

void QtDocumentWindows::recentFilesChanged()
{
    forEachFrame([](MainFrame& f) { f.setRecentFileItems(); });
}

void QtDocumentWindows::rememberWindowPos(int slot)
{
    if (MainFrame* f = FrameAt(slot)) f->rememberForNextStart();
}

std::string QtDocumentWindows::askFileName(int slot, const std::string& title, const std::string& initialName)
{
    return AskSaveName(slot, title, initialName);
}

void QtDocumentWindows::bindSyntax(int slot, const std::string& fileName)
{
    BindDocumentSyntax(slot, fileName);
}

void QtDocumentWindows::refreshErrorList(int slot)
{
    // A document still loading asks when its load has been reported.
    if (const DocumentRecord* r = DocumentAt(slot); r && !r->busy) RequestErrorList(slot);
}

}  // namespace tev
