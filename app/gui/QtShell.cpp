#include "app/gui/QtShell.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <deque>
#include <mutex>

#include "app/gui/AppDialog.h"
#include "app/gui/QtClipboard.h"
#include "app/gui/QuestionBox.h"
#include "commands/BufferJobs.h"
#include "documents/DocumentTable.h"

namespace tev {

// Work posted from any thread travels through this queue, under a lock the
// race detector can follow (the toolkit's own queue is outside what it
// sees); the toolkit's event only hands the main thread its turn to run
// the oldest item. One event per item keeps the items in order among the
// toolkit's other posted events.
class PostedWork : public QObject {
public:
    using QObject::QObject;

    void push(std::function<void()> fn)
    {
        {
            std::lock_guard lock(m_);
            queue_.push_back(std::move(fn));
        }
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

protected:
    void customEvent(QEvent*) override
    {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_);
            if (queue_.empty()) return;
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        fn();
    }

private:
    std::mutex m_;
    std::deque<std::function<void()>> queue_;
};

namespace {

// While a box raised for a document whose run goes on is open (a run's
// step or a catch-up reporting "larger than the undo buffer"), the Esc
// that closes the box also stops the document's runs: the user meant the
// run, and the box would otherwise take every Esc aimed at it.
class EscStopsRuns : public QObject {
public:
    explicit EscStopsRuns(int slot)
    {
        EditBuffer* b = BufferAt(slot);
        if (!b || RunningBufferJobs(b) == 0) return;
        buffer_ = b->weak_from_this();
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (const std::shared_ptr<EditBuffer> b = buffer_.lock()) StopBufferJobs(b.get());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::weak_ptr<EditBuffer> buffer_;
};

}  // namespace

// The queue belongs to the application object, so work posted just before
// the shell goes still runs, as it would on the toolkit's own queue.
QtShell::QtShell(std::function<QWidget*(int)> ownerOf) : ownerOf_(std::move(ownerOf)), posted_(new PostedWork(qApp)) {}

void QtShell::beep(int, int)
{
    QApplication::beep();
}

void QtShell::showMessage(int ownerSlot, const std::string& title, const std::string& text, MessageIcon icon)
{
    QWidget* owner = ownerOf_ ? ownerOf_(ownerSlot) : nullptr;
    auto* box = new QMessageBox(icon == MessageIcon::Error      ? QMessageBox::Critical
                                : icon == MessageIcon::Warning  ? QMessageBox::Warning
                                : icon == MessageIcon::Question ? QMessageBox::Question
                                                                : QMessageBox::Information,
                                QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok, owner);
    box->setTextFormat(Qt::PlainText);
    const EscStopsRuns esc(ownerSlot);
    AppDialog::RunModal(box, QMessageBox::Ok);
}

Answer QtShell::ask(int ownerSlot, const std::string& title, const std::string& text, QuestionButtons buttons)
{
    QWidget* owner = ownerOf_ ? ownerOf_(ownerSlot) : nullptr;
    const EscStopsRuns esc(ownerSlot);
    if (buttons == QuestionButtons::YesNoCancel) {
        switch (QuestionBox::Ask(ownerSlot, owner, QString::fromStdString(title), QString::fromStdString(text), owner)) {
        case QuestionBox::Yes: return Answer::Yes;
        case QuestionBox::No: return Answer::No;
        default: return Answer::Cancel;
        }
    }
    const QMessageBox::StandardButtons set =
        buttons == QuestionButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok | QMessageBox::Cancel;
    auto* box = new QMessageBox(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text), set, owner);
    box->setTextFormat(Qt::PlainText);
    // Gone with its owner: the safe answer (No for a yes/no question).
    const int gone = buttons == QuestionButtons::YesNo ? QMessageBox::No : QMessageBox::Cancel;
    switch (AppDialog::RunModal(box, gone)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Ok: return Answer::Ok;
    default: return Answer::Cancel;
    }
}

std::string QtShell::clipboardText()
{
    return takeBlock().bytes;
}

void QtShell::setClipboardText(const std::string& text)
{
    putBlock(text, false);
}

bool QtShell::putBlock(std::string bytes, bool column)
{
    return PutBlockOnClipboard(bytes, column, QClipboard::Clipboard);
}

Shell::ClipboardBlock QtShell::takeBlock()
{
    return TakeBlockFromClipboard(QClipboard::Clipboard);
}

void QtShell::offerSelection(const std::string& bytes, bool column)
{
    PutBlockOnClipboard(bytes, column, QClipboard::Selection);
}

Shell::ClipboardBlock QtShell::selectionBlock()
{
    return TakeBlockFromClipboard(QClipboard::Selection);
}

void QtShell::post(std::function<void()> fn)
{
    posted_->push(std::move(fn));
}

void QtShell::send(std::function<void()> fn)
{
    if (onMainThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(qApp, std::move(fn), Qt::BlockingQueuedConnection);
}

bool QtShell::onMainThread() const
{
    return QThread::currentThread() == qApp->thread();
}

}  // namespace tev
