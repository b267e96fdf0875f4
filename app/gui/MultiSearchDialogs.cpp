/*
 * Builds the multi-file find and replace dialogs from the global find state and multi-find
 * defaults, and lists every open document that has a window, keeping each entry's slot in its item
 * data. confirm writes the option boxes back into the find state, replaces the shared list of
 * chosen slots, and packs texts, option letters, path, masks and the subfolder flag into a command
 * argument. AskMultiSearchArgument is the entry point: it answers only the two multi-file commands
 * and opens the dialog over the slot's frame with the text at the cursor as the initial find text.
 */
#include "app/gui/MultiSearchDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

#include "app/gui/MainFrame.h"
#include "app/gui/SearchDialogParts.h"
#include "commands/CommandArgs.h"
#include "commands/CommandCatalogue.h"
#include "documents/DocumentTable.h"
#include "search/FindCommands.h"
#include "search/FindState.h"
#include "settings/Settings.h"

namespace tev {

namespace {

// Converts the stored bytes with the same UTF-8 choice as the rest of the dialog, caps input at
// 259 characters and names the widget so it can be looked up by name.
QLineEdit* field(QWidget* parent, const std::string& text, const char* name)
{
    auto* e = new QLineEdit(SearchTextFromBytes(text, MultiSearchesInUtf8()), parent);
    e->setMaxLength(259);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

}  // namespace

// A single list created on first use; confirm clears and refills it, so it only ever holds the
// last confirmed choice.
std::vector<int>& SelectedBufferSlots()
{
    static std::vector<int> slots;
    return slots;
}

MultiSearchDialog::MultiSearchDialog(int slot, QWidget* owner, bool replace, const QString& initial)
    : AppDialog(slot, owner), isReplace_(replace)
{
    FindAndReplace& f = gProfile.findAndReplace;
    const MultiFind& m = gProfile.multiFind;
    setWindowTitle(replace ? QStringLiteral("Replace text in multiple files") : QStringLiteral("Find text in multiple files"));
    // A replace dialog sets the find state's repeat count to 0 as soon as it is built, whether it
    // is later confirmed or cancelled.
    if (replace) f.RepeatCount = 0;

    auto* grid = new QGridLayout;
    int row = 0;
    // An explicit initial text wins; an empty one falls back to the state's current find text.
    find_ = HistoryBox(this, f.FindHistory, initial.isEmpty() ? SearchTextFromBytes(CurrentFindText(f), MultiSearchesInUtf8()) : initial, "find",
                       MultiSearchesInUtf8());
    auto* findLabel = new QLabel(QStringLiteral("&Text to find:"), this);
    findLabel->setBuddy(find_);
    grid->addWidget(findLabel, row, 0);
    grid->addWidget(find_, row++, 1);
    if (replace) {
        replace_ = HistoryBox(this, f.ReplaceHistory, SearchTextFromBytes(CurrentReplaceText(f), MultiSearchesInUtf8()), "replace",
                              MultiSearchesInUtf8());
        auto* l = new QLabel(QStringLiteral("&New text:"), this);
        l->setBuddy(replace_);
        grid->addWidget(l, row, 0);
        grid->addWidget(replace_, row++, 1);
    }
    masks_ = field(this, m.FileMasks.str(), "masks");
    auto* masksLabel = new QLabel(QStringLiteral("&Files:"), this);
    masksLabel->setBuddy(masks_);
    grid->addWidget(masksLabel, row, 0);
    grid->addWidget(masks_, row++, 1);
    path_ = field(this, m.SearchPath.str(), "path");
    auto* pathLabel = new QLabel(QStringLiteral("Pat&h:"), this);
    pathLabel->setBuddy(path_);
    grid->addWidget(pathLabel, row, 0);
    grid->addWidget(path_, row++, 1);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* ol = new QVBoxLayout(options);
    caseSensitive_ = OptionBox(options, "&Case sensitive", "caseSensitive", f.CaseSensitive);
    wholeWords_ = OptionBox(options, "Whole &words", "wholeWords", f.WholeWords);
    escapes_ = OptionBox(options, "Esc&ape char's", "escapes", f.EscapeCharacters);
    regex_ = OptionBox(options, "Reg&ular expressions", "regex", f.RegularExpressions);
    subfolders_ = OptionBox(options, "&Subdirectories", "subfolders", m.Subdirectories);
    for (QCheckBox* c : {caseSensitive_, wholeWords_, escapes_, regex_, subfolders_}) ol->addWidget(c);
    // Only the replace dialog has the prompt box; prompt_ stays null for find, which confirm
    // checks before reading it.
    if (replace) {
        prompt_ = OptionBox(options, "&Prompt on replace", "prompt", f.PromptOnReplace);
        ol->addWidget(prompt_);
    }

    buffers_ = new QListWidget(this);
    buffers_->setObjectName(QStringLiteral("buffers"));
    // MultiSelection lets each click toggle a document in or out without modifier keys.
    buffers_->setSelectionMode(QAbstractItemView::MultiSelection);
    // Slots without a record or without a window are skipped; the slot goes into UserRole so two
    // documents with the same file name stay apart.
    for (int s = 0; s < kUserSlotCount; ++s) {
        const DocumentRecord* r = DocumentAt(s);
        if (!r || !r->hasWindow) continue;
        auto* item = new QListWidgetItem(SearchTextFromBytes(r->fileName, MultiSearchesInUtf8()), buffers_);
        item->setData(Qt::UserRole, s);
    }
    auto* buffersBox = new QVBoxLayout;
    auto* buffersLabel = new QLabel(QStringLiteral("&Buffers:"), this);
    buffersLabel->setBuddy(buffers_);
    buffersBox->addWidget(buffersLabel);
    buffersBox->addWidget(buffers_);

    auto* middle = new QHBoxLayout;
    middle->addWidget(options);
    middle->addLayout(buffersBox, 1);

    QWidget* warning = replace ? new QLabel(QStringLiteral("Warning! Only replacements in buffers can be undone!"), this) : nullptr;
    LayOutSearchDialog(this, grid, middle, warning, find_);
}

std::vector<unsigned char> MultiSearchDialog::confirm() const
{
    FindAndReplace& f = gProfile.findAndReplace;
    f.CaseSensitive = caseSensitive_->isChecked();
    f.WholeWords = wholeWords_->isChecked();
    f.EscapeCharacters = escapes_->isChecked();
    f.RegularExpressions = regex_->isChecked();
    // For a find dialog PromptOnReplace keeps its stored value, and that value still decides the N
    // letter below.
    if (prompt_) f.PromptOnReplace = prompt_->isChecked();
    std::vector<int>& slots = SelectedBufferSlots();
    slots.clear();
    for (int i = 0; i < buffers_->count(); ++i)
        if (buffers_->item(i)->isSelected()) slots.push_back(buffers_->item(i)->data(Qt::UserRole).toInt());
    // One letter per option: case-insensitive, whole words and no prompting give "UWN";
    // case-sensitive with nothing else set and prompting on gives an empty string.
    std::string options;
    if (!f.CaseSensitive) options += 'U';
    if (f.WholeWords) options += 'W';
    if (f.EscapeCharacters) options += 'E';
    if (f.RegularExpressions) options += 'G';
    if (!f.PromptOnReplace) options += 'N';
    // The argument holds, in order: find text, the new text (replace only), option letters, path,
    // masks and a 32-bit 1 or 0 for subdirectories.
    CommandArgs args;
    args.addText(SearchTextToBytes(find_->currentText(), MultiSearchesInUtf8()));
    if (isReplace_) args.addText(SearchTextToBytes(replace_->currentText(), MultiSearchesInUtf8()));
    args.addText(options);
    args.addText(SearchTextToBytes(path_->text(), MultiSearchesInUtf8()));
    args.addText(SearchTextToBytes(masks_->text(), MultiSearchesInUtf8()));
    args.addInt32(subfolders_->isChecked() ? 1 : 0);
    return args.bytes();
}

bool AskMultiSearchArgument(int slot, std::int32_t id, std::vector<unsigned char>& argument)
{
    // Any other command id returns false at once and shows no dialog.
    if (id != cmd::MultiFindText && id != cmd::MultiReplaceText) return false;
    // The dialog is owned by the slot's frame, and its find field starts from the text at the
    // cursor when that is not empty.
    return RunSearchDialog(new MultiSearchDialog(slot, FrameAt(slot), id == cmd::MultiReplaceText, SearchTextAtCursor(slot)),
                           argument);
}

}  // namespace tev
