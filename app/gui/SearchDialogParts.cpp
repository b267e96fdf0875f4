/*
 * Provides helpers that the find and replace dialogs share. Conversion between the byte strings
 * the matcher uses and QString depends on a utf8 flag, which comes either from the document's
 * buffer or from the global code page setting. HistoryBox and OptionBox build preset controls.
 * LayOutSearchDialog adds the OK/Cancel/Help row and the initial focus to a dialog whose own parts
 * are already built. SearchTextAtCursor reads the selected text from a slot's buffer under its
 * lock.
 */
#include "app/gui/SearchDialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

#include "app/gui/HelpWindow.h"

#include "text/EditBuffer.h"
#include "text/Utf8.h"
#include "documents/DocumentTable.h"
#include "documents/Documents.h"
#include "settings/CodePages.h"
#include "settings/Settings.h"
#include "search/FindCommands.h"

namespace tev {

QString SearchTextFromBytes(const std::string& s, bool utf8)
{
    // Bytes that fail the UTF-8 check fall back to Latin-1, one character per byte, so any byte
    // string converts without loss of length.
    if (utf8 && IsValidUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size()))
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string SearchTextToBytes(const QString& s, bool utf8)
{
    const QByteArray b = utf8 ? s.toUtf8() : s.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

bool SearchesInUtf8(int slot)
{
    // An empty slot has no buffer and reads as not UTF-8.
    EditBuffer* b = BufferAt(slot);
    if (!b) return false;
    // The flag is read while holding the buffer's lock.
    std::lock_guard lock(b->lock);
    return b->utf8;
}

bool MultiSearchesInUtf8()
{
    return TextIsUtf8(gSettings.CodePage, true);
}

QComboBox* HistoryBox(QWidget* parent, const std::array<std::string, 10>& history, const QString& text, const char* name, bool utf8)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    // NoInsert keeps Enter in the entry field from adding the typed text to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(320);
    if (name) box->setObjectName(QString::fromLatin1(name));
    // History index 9 goes in first and index 0 last, skipping empty entries. With entries only at
    // 0 and 9, the list has two items, index 9 first.
    for (int i = 9; i >= 0; --i)
        if (!history[static_cast<std::size_t>(i)].empty())
            box->addItem(SearchTextFromBytes(history[static_cast<std::size_t>(i)], utf8));
    // Set after the items are added, so the field shows the preset text rather than the first
    // history entry.
    box->setEditText(text);
    return box;
}

QCheckBox* OptionBox(QWidget* parent, const char* label, const char* name, bool on)
{
    auto* c = new QCheckBox(QString::fromLatin1(label), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(on);
    return c;
}

void LayOutSearchDialog(QDialog* dialog, QLayout* top, QLayout* middle, QWidget* note, QComboBox* focus)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("cancel"));
    ok->setDefault(true);
    // The dialog's exec() result, Accepted or not, comes from these two connections;
    // RunSearchDialog tests it.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    if (note) buttons->addWidget(note);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(MakeHelpButton(dialog));

    auto* column = new QVBoxLayout(dialog);
    column->addLayout(top);
    column->addLayout(middle);
    column->addLayout(buttons);
    // focus must be editable, since lineEdit() is used on the next line; boxes from HistoryBox
    // always are.
    focus->setFocus();
    // Selecting the preset text means the first keystroke replaces it.
    focus->lineEdit()->selectAll();
}

QString SearchTextAtCursor(int slot)
{
    EditBuffer* b = BufferAt(slot);
    if (!b) return {};
    // The selection and the buffer's utf8 flag are read under one lock, so the text is converted
    // with the encoding it was read in.
    std::lock_guard<std::recursive_mutex> guard(b->lock);
    return SearchTextFromBytes(SelectedTextForFind(*b), b->utf8);
}

}  // namespace tev
