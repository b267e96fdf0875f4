#include "app/gui/SearchDialogParts.h"

#include <QCheckBox>
#include <QComboBox>

#include <mutex>

#include "documents/DocumentTable.h"
#include "search/FindCommands.h"

namespace tev {

QString SearchTextFromBytes(const std::string& s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string SearchTextToBytes(const QString& s)
{
    const QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QComboBox* HistoryBox(QWidget* parent, const std::array<std::string, 10>& history, const QString& text, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(320);
    if (name) box->setObjectName(QString::fromLatin1(name));
    for (int i = 9; i >= 0; --i)
        if (!history[static_cast<std::size_t>(i)].empty())
            box->addItem(SearchTextFromBytes(history[static_cast<std::size_t>(i)]));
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

QString SearchTextAtCursor(int slot)
{
    EditBuffer* b = BufferAt(slot);
    if (!b) return {};
    std::lock_guard<std::recursive_mutex> guard(b->lock);
    return SearchTextFromBytes(SelectedTextForFind(*b));
}

}  // namespace tev
