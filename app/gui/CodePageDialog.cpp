/*
 * Asks for the two code pages of a conversion and passes them on as a command argument. Each box
 * lists the named pages and accepts typed text; accept parses both texts into numbers and stores
 * them in the shared last choice, which AskCodePages then packs as two 16-bit values. A choice of
 * -1 means none yet, and the constructor then starts from the page the document is shown in.
 */
#include "app/gui/CodePageDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "app/gui/HelpWindow.h"
#include "app/gui/MainFrame.h"
#include "app/gui/SmallDialogs.h"
#include "text/EditBuffer.h"
#include "commands/CommandArgs.h"
#include "documents/CodePageConversion.h"
#include "documents/DocumentTable.h"
#include "settings/Settings.h"
#include "view/CodePage.h"

namespace tev {

namespace {

const char* const kCodePageNames[] = {"Canadian/French(863)", "Windows(1004)", "Iceland(861)",
                                      "Latin 1(850)",         "Latin 2(852)",  "Nordic(865)",
                                      "Portugese(860)",       "Turkey(857)",   "IBM PC(437)",
                                      "UTF-8(1208)"};

QComboBox* pageBox(QWidget* parent, int page)
{
    auto* box = new QComboBox(parent);
    // Typed text is not added to the list; accept reads whatever the edit field holds.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // The shown text is the last name that contains the page's digits, e.g. 437 shows "IBM
    // PC(437)"; a page not in the list shows as a bare number.
    QString shown = QString::number(page);
    for (const char* name : kCodePageNames) {
        box->addItem(QString::fromLatin1(name));
        if (QString::fromLatin1(name).contains(QString::number(page))) shown = QString::fromLatin1(name);
    }
    box->setEditText(shown);
    return box;
}

}  // namespace

std::int32_t CodePageNumberOf(const QString& text)
{
    // Only the first 80 characters are read.
    QString t = text.left(80);
    const int open = t.lastIndexOf(QLatin1Char('('));
    if (open >= 0) {
        const int close = t.lastIndexOf(QLatin1Char(')'));
        // With no ")" after the "(" the rest is taken: "Latin 2(852" gives "852".
        t = close > open ? t.mid(open + 1, close - open - 1) : t.mid(open + 1);
    }
    return static_cast<int>(EntryNumber(t));
}

CodePageDialog::CodePageDialog(int slot, QWidget* owner) : AppDialog(slot, owner)
{
    setWindowTitle(QStringLiteral("Convert codepage"));
    LastCodePages& last = LastCodePageChoice();
    // Until a choice is made: from the page the document is shown in.
    bool utf8 = false;
    if (EditBuffer* b = BufferAt(slot)) {
        // The buffer's flag is read under its lock.
        std::lock_guard lock(b->lock);
        utf8 = b->utf8;
    }
    // The last choice outlives the dialog, so later dialogs start from it; only a -1 is filled in
    // from the settings.
    if (last.from == -1) last.from = static_cast<std::int16_t>(DocumentCodePage(gSettings.CodePage, utf8));
    if (last.to == -1) last.to = static_cast<std::int16_t>(ResolveCodePage(gSettings.CodePage));
    from_ = pageBox(this, last.from);
    to_ = pageBox(this, last.to);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Convert from codepage:"), from_);
    form->addRow(QStringLiteral("&To codepage:"), to_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    AddHelpButton(buttons, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
}

void CodePageDialog::accept()
{
    LastCodePages& last = LastCodePageChoice();
    // Stored before QDialog::accept, so the values are in place when exec returns to AskCodePages.
    last.from = static_cast<std::int16_t>(CodePageNumberOf(from_->currentText()));
    last.to = static_cast<std::int16_t>(CodePageNumberOf(to_->currentText()));
    QDialog::accept();
}

bool AskCodePages(int slot, std::vector<unsigned char>& argument)
{
    // A dialog destroyed with its owner counts as Rejected, so AskCodePages returns false.
    if (AppDialog::RunModal(new CodePageDialog(slot, FrameAt(slot)), QDialog::Rejected) != QDialog::Accepted)
        return false;
    const LastCodePages& last = LastCodePageChoice();
    argument = CommandArgs().addInt16(last.from).addInt16(last.to).bytes();
    return true;
}

}  // namespace tev
