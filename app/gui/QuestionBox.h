// The question of the save and overwrite prompts: a text and the buttons
// "Yes" (the default), "No" and "Cancel". Each button also answers to its
// letter, pressed alone or with Alt; Esc and closing the box answer Cancel.
#pragma once

#include <QString>

#include "app/gui/AppDialog.h"

class QLabel;

namespace tev {

class QuestionBox : public AppDialog {
    Q_OBJECT

public:
    enum : int { Yes = 100, No = 101, Cancel = 2 };

    // Placed over `centreOver` (the frame of the document the question is
    // about), whatever the owner is.
    QuestionBox(int slot, QWidget* owner, const QString& title, const QString& text, QWidget* centreOver = nullptr);

    QString text() const;
    // Shows the box modally and returns Yes, No or Cancel; Cancel too when
    // the box or its owner is destroyed while it is open.
    static int Ask(int slot, QWidget* owner, const QString& title, const QString& text, QWidget* centreOver = nullptr);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* label_;
    QPointer<QWidget> centreOver_;
};

}  // namespace tev
