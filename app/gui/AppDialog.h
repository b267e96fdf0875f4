// The base of the program's dialogs: the document slot a dialog works
// for, its owner window, placement over the owner, and a modal run that
// survives the owner (or the dialog itself) being destroyed meanwhile.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>

namespace tev {

// Where a dialog of `dialog` size goes: centred over the owner, then kept
// on the screen (moved right/down to its left/top edge, left/up where it
// passes the right/bottom edge).
QPoint CentreOverOwner(const QRect& owner, const QSize& dialog, const QRect& screen);
// The same for a dialog whose window frame (title bar and borders) adds
// `frame` around it: the whole frame is kept on the screen.
QPoint CentreOverOwner(const QRect& owner, const QSize& dialog, const QMargins& frame, const QRect& screen);
// Moves the dialog there; without an owner it is centred on its screen.
// Before the window manager has framed the dialog its frame is taken to
// be the owner's, so that a title bar does not push the dialog's foot
// off the screen.
void CentreOverOwner(QWidget* dialog, const QWidget* owner);

class AppDialog : public QDialog {
    Q_OBJECT

public:
    AppDialog(int slot, QWidget* owner);

    int slot() const { return slot_; }
    QWidget* owner() const { return owner_.data(); }

    // Runs a dialog made with new modally and deletes it. When the dialog
    // is destroyed meanwhile (its owner went), the result is `gone`.
    static int RunModal(QDialog* dialog, int gone);

protected:
    void showEvent(QShowEvent* event) override;

private:
    int slot_;
    QPointer<QWidget> owner_;
};

}  // namespace tev
