/*
 * Builds the Yes/No/Cancel question box and runs it. The constructor trims the title and text,
 * wires each button to done() with its own answer code, and lays the buttons out right-aligned
 * under the label. Ask creates the box with new and hands it to RunModal with Cancel as the
 * fallback answer. reject and keyPressEvent send Esc, the close button and the letter keys through
 * done(), so every way out yields one of the three codes.
 */
#include "app/gui/QuestionBox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tev {

namespace {

// Texts come from fixed strings and file names; the field holds 299
// characters and the title 79, as the boxes always have.
constexpr int kMaxText = 299;
constexpr int kMaxTitle = 79;

QString shortened(const QString& s, int max)
{
    // Strings up to max stay whole; longer ones keep max - 3 characters and gain "...", so the
    // result is exactly max long. For example, a 100-character title with max 79 becomes its first
    // 76 characters plus "...".
    return s.size() <= max ? s : s.left(max - 3) + QStringLiteral("...");
}

}  // namespace

QuestionBox::QuestionBox(int slot, QWidget* owner, const QString& title, const QString& text, QWidget* centreOver)
    : AppDialog(slot, owner), centreOver_(centreOver)
{
    setWindowTitle(shortened(title, kMaxTitle));
    label_ = new QLabel(shortened(text, kMaxText), this);
    label_->setWordWrap(true);
    // Plain text, so characters such as '<' or '&' in a file name appear literally and are not
    // read as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setMinimumWidth(320);

    auto* yes = new QPushButton(QStringLiteral("&Yes"), this);
    auto* no = new QPushButton(QStringLiteral("&No"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    yes->setObjectName(QStringLiteral("yes"));
    no->setObjectName(QStringLiteral("no"));
    cancel->setObjectName(QStringLiteral("cancel"));
    // As the default button, Yes is the one Enter presses.
    yes->setDefault(true);
    connect(yes, &QPushButton::clicked, this, [this] { done(Yes); });
    connect(no, &QPushButton::clicked, this, [this] { done(No); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(Cancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(label_);
    column->addLayout(buttons);
}

QString QuestionBox::text() const
{
    return label_->text();
}

int QuestionBox::Ask(int slot, QWidget* owner, const QString& title, const QString& text, QWidget* centreOver)
{
    // The box is created with new for RunModal to run; the Cancel passed here is the answer it is
    // given for a box that ends without one of its own.
    return RunModal(new QuestionBox(slot, owner, title, text, centreOver), Cancel);
}

void QuestionBox::reject()
{
    // QDialog routes Esc and the window's close button through reject(); calling done(Cancel) here
    // makes them return code 2 instead of QDialog::Rejected.
    done(Cancel);
}

void QuestionBox::keyPressEvent(QKeyEvent* event)
{
    // Alt, Shift and keypad are masked off, so 'y', 'Y' and Alt+Y all match Key_Y; with Ctrl or
    // Meta held, the key goes on to the base class instead.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Y: done(Yes); return;
        case Qt::Key_N: done(No); return;
        case Qt::Key_C: done(Cancel); return;
        default: break;
        }
    }
    AppDialog::keyPressEvent(event);
}

void QuestionBox::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    // The base class shows the box first, then it is centred over the frame; centreOver_ is a
    // QPointer, so a frame destroyed meanwhile reads as null and the placement is skipped.
    if (centreOver_) CentreOverOwner(this, centreOver_.data());
}

}  // namespace tev
