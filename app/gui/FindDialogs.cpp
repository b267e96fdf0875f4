/*
 * Builds the Find and Replace dialogs and the prompt box shown before each replacement, and
 * installs that prompt for replace runs. FindDialog fills its fields from gProfile.findAndReplace;
 * confirm writes the texts and options back there and returns the command argument built from
 * them. ReplacePromptBox is placed under the cursor line by PlaceUnderLine and answers with one of
 * the kPrompt codes. The file-local prompt function refreshes the document window, measures the
 * cursor line on screen and runs the box; RegisterFindDialogs installs it.
 */
#include "app/gui/FindDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <mutex>

#include "app/gui/MainFrame.h"
#include "app/gui/SearchDialogParts.h"
#include "commands/BufferHost.h"
#include "commands/CommandCatalogue.h"
#include "commands/CommandSupport.h"
#include "commands/WindowCatchUp.h"
#include "documents/Documents.h"
#include "search/FindCommands.h"
#include "search/MultiSearch.h"
#include "settings/Settings.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"

namespace tev {

namespace {

// Builds a titled group with two radio buttons; as children of the same group box they exclude
// each other, and firstOn picks which one starts checked.
QGroupBox* pair(QWidget* parent, const char* title, QRadioButton*& a, const char* aLabel, const char* aName,
                QRadioButton*& b, const char* bLabel, const char* bName, bool firstOn)
{
    auto* g = new QGroupBox(QString::fromLatin1(title), parent);
    a = new QRadioButton(QString::fromLatin1(aLabel), g);
    b = new QRadioButton(QString::fromLatin1(bLabel), g);
    a->setObjectName(QString::fromLatin1(aName));
    b->setObjectName(QString::fromLatin1(bName));
    (firstOn ? a : b)->setChecked(true);
    auto* l = new QVBoxLayout(g);
    l->addWidget(a);
    l->addWidget(b);
    return g;
}

}  // namespace

FindDialog::FindDialog(int slot, QWidget* owner, bool replace, const QString& initial)
    : AppDialog(slot, owner), isReplace_(replace)
{
    FindAndReplace& f = gProfile.findAndReplace;
    // Whether the document's text is UTF-8 decides how the byte-string histories and patterns
    // become dialog text and back again.
    utf8_ = SearchesInUtf8(slot);
    setWindowTitle(replace ? QStringLiteral("Replace text") : QStringLiteral("Find text"));
    // Every opening starts without a count: only an options string gives one.
    f.RepeatCount = 0;

    auto* grid = new QGridLayout;
    // A text picked up at the cursor wins; otherwise the find box starts with the current find
    // text.
    find_ = HistoryBox(this, f.FindHistory, initial.isEmpty() ? SearchTextFromBytes(CurrentFindText(f), utf8_) : initial, nullptr, utf8_);
    find_->setObjectName(QStringLiteral("find"));
    auto* findLabel = new QLabel(QStringLiteral("&Text to find:"), this);
    findLabel->setBuddy(find_);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(find_, 0, 1);
    if (replace) {
        replace_ = HistoryBox(this, f.ReplaceHistory, SearchTextFromBytes(CurrentReplaceText(f), utf8_), nullptr, utf8_);
        replace_->setObjectName(QStringLiteral("replace"));
        auto* replaceLabel = new QLabel(QStringLiteral("&New text:"), this);
        replaceLabel->setBuddy(replace_);
        grid->addWidget(replaceLabel, 1, 0);
        grid->addWidget(replace_, 1, 1);
    }

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* ol = new QVBoxLayout(options);
    caseSensitive_ = OptionBox(options, "&Case sensitive", "caseSensitive", f.CaseSensitive);
    wholeWords_ = OptionBox(options, "Whole &words", "wholeWords", f.WholeWords);
    escapes_ = OptionBox(options, "Esc&ape char's", "escapes", f.EscapeCharacters);
    regex_ = OptionBox(options, "Reg&ular expressions", "regex", f.RegularExpressions);
    for (QCheckBox* c : {caseSensitive_, wholeWords_, escapes_, regex_}) ol->addWidget(c);
    if (replace) {
        prompt_ = OptionBox(options, "&Prompt on replace", "prompt", f.PromptOnReplace);
        replaceAll_ = OptionBox(options, "&Replace all", "replaceAll", f.ReplaceAll);
        ol->addWidget(prompt_);
        ol->addWidget(replaceAll_);
    }

    auto* groups = new QVBoxLayout;
    // Stored values map to buttons: Origin 1 is From cursor, Direction 1 is Forward, Scope 2 is
    // Global; any other value checks the second button.
    groups->addWidget(pair(this, "Origin", fromCursor_, "&From cursor", "fromCursor", entireScope_, "&Entire scope",
                           "entireScope", f.Origin == 1));
    groups->addWidget(pair(this, "Direction", forward_, "Forwar&d", "forward", backward_, "&Backward", "backward",
                           f.Direction == 1));
    groups->addWidget(pair(this, "Scope", global_, "&Global", "global", selected_, "&Selected", "selected",
                           f.Scope == 2));

    auto* middle = new QHBoxLayout;
    middle->addWidget(options);
    middle->addLayout(groups);

    LayOutSearchDialog(this, grid, middle, nullptr, find_);
}

std::vector<unsigned char> FindDialog::confirm() const
{
    FindAndReplace& f = gProfile.findAndReplace;
    const std::string find = SearchTextToBytes(find_->currentText(), utf8_);
    // An empty find text is kept out of the history, while the replacement is passed to the
    // history even when empty.
    if (!find.empty()) AddToHistory(f.FindHistory, f.FindIndex, find);
    std::string replacement;
    if (isReplace_) {
        replacement = SearchTextToBytes(replace_->currentText(), utf8_);
        AddToHistory(f.ReplaceHistory, f.ReplaceIndex, replacement);
        f.PromptOnReplace = prompt_->isChecked();
        f.ReplaceAll = replaceAll_->isChecked();
    }
    f.CaseSensitive = caseSensitive_->isChecked();
    f.WholeWords = wholeWords_->isChecked();
    f.EscapeCharacters = escapes_->isChecked();
    f.RegularExpressions = regex_->isChecked();
    // Each two-button option is written back only when one of its buttons is checked, using the
    // same numbers as the constructor; otherwise the stored value stays.
    if (forward_->isChecked() || backward_->isChecked()) f.Direction = forward_->isChecked() ? 1 : 2;
    if (global_->isChecked() || selected_->isChecked()) f.Scope = global_->isChecked() ? 2 : 1;
    if (fromCursor_->isChecked() || entireScope_->isChecked()) f.Origin = fromCursor_->isChecked() ? 1 : 2;
    // The replacement is passed only for Replace, so a Find argument carries no replace text.
    return FindArgumentOf(f, find, isReplace_ ? &replacement : nullptr).bytes();
}

bool AskFindArgument(int slot, std::int32_t id, std::vector<unsigned char>& argument)
{
    if (id != cmd::FindText && id != cmd::ReplaceText) return false;
    return RunSearchDialog(new FindDialog(slot, FrameAt(slot), id == cmd::ReplaceText, SearchTextAtCursor(slot)), argument);
}

QPoint PlaceUnderLine(const QRect& window, const QRect& line, const QSize& dialog, const QRect& screen)
{
    // Example: a window at x 100 and 800 wide with a 300 by 100 box gives x = 100 + 250 = 350,
    // centred; y is the first row below the line.
    int x = window.x() + (window.width() - dialog.width()) / 2;
    int y = line.bottom() + 1;
    // QRect's bottom() and right() are the last pixel, hence the + 1. A line ending at y 1000 on a
    // screen 1080 high would put the box's bottom at 1101, so the box goes above the line, at
    // line.top() - 100.
    if (y + dialog.height() > screen.bottom() + 1) y = line.top() - dialog.height();
    if (x + dialog.width() > screen.right() + 1) x = screen.right() + 1 - dialog.width();
    // The last clamps keep the box on the screen; left and top run after right and bottom, so a
    // box larger than the screen keeps its top left corner visible.
    if (y + dialog.height() > screen.bottom() + 1) y = screen.bottom() + 1 - dialog.height();
    if (x < screen.left()) x = screen.left();
    if (y < screen.top()) y = screen.top();
    return {x, y};
}

ReplacePromptBox::ReplacePromptBox(int slot, QWidget* owner, const QRect& window, const QRect& line)
    : AppDialog(slot, owner), window_(window), line_(line)
{
    setWindowTitle(QStringLiteral("Replace string"));
    auto* label = new QLabel(QStringLiteral("Do you want to replace the string?"), this);
    label->setObjectName(QStringLiteral("text"));
    struct Button {
        const char* label;
        const char* name;
        int answer;
    };
    const Button kButtons[] = {{"&Yes", "yes", kPromptReplace},
                               {"&No", "no", kPromptSkip},
                               {"&All", "all", kPromptAll},
                               {"&Skip rest", "skipRest", kPromptSkipRest},
                               {"Cancel", "cancel", kPromptCancel}};
    // Skip rest is offered only when ReplacePromptOffersSkipRest says so; its button and the S key
    // come and go together.
    skipRest_ = ReplacePromptOffersSkipRest();
    auto* buttons = new QHBoxLayout;
    for (const Button& b : kButtons) {
        if (b.answer == kPromptSkipRest && !skipRest_) continue;
        auto* button = new QPushButton(QString::fromLatin1(b.label), this);
        button->setObjectName(QString::fromLatin1(b.name));
        const int answer = b.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
        if (b.answer == kPromptReplace) button->setDefault(true);
        buttons->addWidget(button);
    }
    auto* column = new QVBoxLayout(this);
    column->addWidget(label);
    column->addLayout(buttons);
}

int ReplacePromptBox::Ask(int slot, QWidget* owner, const QRect& window, const QRect& line)
{
    // RunModal gets kPromptCancel as the default answer, and the return below turns any code other
    // than the four answers into kPromptCancel as well.
    const int r = RunModal(new ReplacePromptBox(slot, owner, window, line), kPromptCancel);
    // Esc and closing the box leave the answer "Cancel".
    return r == kPromptReplace || r == kPromptSkip || r == kPromptAll || r == kPromptSkipRest ? r : kPromptCancel;
}

void ReplacePromptBox::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    QScreen* screen = owner() ? owner()->screen() : this->screen();
    if (!screen) return;
    // The box is moved after it is shown, when its frame size is known; expandedTo keeps at least
    // the client size should the frame geometry be smaller.
    move(PlaceUnderLine(window_, line_, frameGeometry().size().expandedTo(size()), screen->availableGeometry()));
}

void ReplacePromptBox::keyPressEvent(QKeyEvent* event)
{
    // Alt, Shift and Keypad are masked out, so Y, Shift+Y and Alt+Y all answer Yes; Ctrl or
    // another modifier leaves the key to AppDialog.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Y: done(kPromptReplace); return;
        case Qt::Key_N: done(kPromptSkip); return;
        case Qt::Key_A: done(kPromptAll); return;
        case Qt::Key_S:
            // S without the Skip rest button falls through to the default key handling.
            if (skipRest_) {
                done(kPromptSkipRest);
                return;
            }
            break;
        default: break;
        }
    }
    AppDialog::keyPressEvent(event);
}

namespace {

// The prompt of a replace run, on the main thread: the window shows the
// occurrence at the cursor, then the box asks under the cursor line.
void prompt(EditBuffer& b, TextMatch, std::function<void(int)> answer)
{
    // Without a frame there is nobody to ask, so the run is cancelled.
    MainFrame* frame = FrameAt(b.slot);
    if (!frame) {
        answer(kPromptCancel);
        return;
    }
    QRect line;
    {
        // The window is refreshed and the caret measured while the buffer is locked; the lock is
        // released before the modal box runs its own event loop.
        std::lock_guard<std::recursive_mutex> guard(b.lock);
        WindowUpdate u = WindowUpdate::everything();
        u.menus = false;
        UpdateWindow(b, u);
        EditWindow* edit = frame->view()->editWindow();
        const QRect caret = edit->caretRect();
        // The line spans the whole edit window's width at the caret's height, mapped to screen
        // coordinates as PlaceUnderLine expects.
        line = QRect(edit->mapToGlobal(QPoint(0, caret.top())), QSize(edit->width(), caret.height()));
    }
    answer(ReplacePromptBox::Ask(b.slot, frame, frame->frameGeometry(), line));
}

}  // namespace

void RegisterFindDialogs()
{
    RegisterSearchCommands();
    SetReplacePrompt(prompt);
}

void UnregisterFindDialogs()
{
    SetReplacePrompt(nullptr);
    UnregisterSearchCommands();
}

}  // namespace tev
