#include "app/gui/QtShell.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include "app/gui/AppDialog.h"
#include "app/gui/QuestionBox.h"

namespace tev {

QtShell::QtShell(std::function<QWidget*(int)> ownerOf) : ownerOf_(std::move(ownerOf)) {}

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
    AppDialog::RunModal(box, QMessageBox::Ok);
}

Answer QtShell::ask(int ownerSlot, const std::string& title, const std::string& text, QuestionButtons buttons)
{
    QWidget* owner = ownerOf_ ? ownerOf_(ownerSlot) : nullptr;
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
    return QApplication::clipboard()->text().toStdString();
}

void QtShell::setClipboardText(const std::string& text)
{
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

void QtShell::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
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
