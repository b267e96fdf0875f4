#include "app/gui/DiskWatch.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "app/gui/MainFrame.h"
#include "documents/DocumentWindows.h"
#include "documents/Documents.h"

namespace tev {

DiskWatch::DiskWatch()
{
    // A writer that is still at work gives more signals; the look waits a
    // moment so that a file being written is rarely seen half done.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this,
            [this](const QString&) { QTimer::singleShot(300, this, [this] { lookAtAll(); }); });
    connect(&timer_, &QTimer::timeout, this, [this] { lookAtAll(); });
    timer_.start(2000);
}

void DiskWatch::lookAtAll()
{
    // A question is open (maybe this watch's own): the news waits for it.
    if (QApplication::activeModalWidget()) return;
    QStringList wanted;
    for (int slot = 0; slot < kUserSlotCount; ++slot) {
        const DocumentRecord* r = DocumentAt(slot);
        if (r && r->named && r->hasWindow) wanted << QString::fromStdString(r->fileName);
    }
    const QStringList watched = watcher_.files();
    for (const QString& f : watched)
        if (!wanted.contains(f)) watcher_.removePath(f);
    // A file replaced by a rename, or deleted, is no longer watched: it is
    // added again once it is there.
    for (const QString& f : wanted)
        if (!watched.contains(f)) watcher_.addPath(f);
    for (int slot = 0; slot < kUserSlotCount; ++slot) lookAt(slot);
}

void DiskWatch::lookAt(int slot)
{
    DocumentRecord* r = DocumentAt(slot);
    EditBuffer* b = BufferAt(slot);
    if (!r || !b || !r->hasWindow || IsDocumentBusy(*r, *b)) return;
    switch (TakeDiskNews(*r)) {
    case DiskNews::None: return;
    case DiskNews::Deleted:
        windows().showStatusMessage(slot, "The file was deleted on disk; saving writes it anew.");
        return;
    case DiskNews::Changed: break;
    }
    if (!b->modified) {
        ReloadKeepingPlace(slot);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("File changed on disk"),
                    QStringLiteral("%1 was changed on disk by another program. This window holds changes of its own.")
                        .arg(QString::fromStdString(r->fileName)),
                    QMessageBox::NoButton, FrameAt(slot));
    box.setTextFormat(Qt::PlainText);
    QPushButton* reload = box.addButton(QStringLiteral("&Reload"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QStringLiteral("&Keep mine"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    // Keep mine: the next save still asks before it overwrites the file.
    if (box.clickedButton() == reload && DocumentAt(slot) == r) ReloadKeepingPlace(slot);
}

}  // namespace tev
