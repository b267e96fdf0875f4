/*
 * Provides the small dialogs behind single commands: number entry for jumping to a line or
 * position or repeating a command, a date-format entry, a memo pad, an ASCII table and an about
 * box. AskSmallDialogArgument runs the number or date dialog modally and packs what was entered
 * into the command's argument bytes. RegisterSmallDialogCommands installs the Memo and ASCII table
 * handlers, which open modeless windows instead. At most one memo is reachable through gMemo; its
 * text lives in gProfile.MemoText, read when the memo is built and written back when it is
 * destroyed. The ASCII table types the chosen code into the last active document.
 */
#include "app/gui/SmallDialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <climits>
#include <mutex>

#include "app/CommandLine.h"
#include "app/gui/HelpWindow.h"
#include "app/gui/MainFrame.h"
#include "text/Geometry.h"
#include "commands/CommandArgs.h"
#include "commands/CommandCatalogue.h"
#include "commands/CommandTable.h"
#include "commands/Dispatcher.h"
#include "documents/DocumentTable.h"
#include "documents/Documents.h"
#include "platform/Shell.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "view/CodePage.h"

namespace tev {

namespace {

// Set by the memo's constructor; the guarded pointer goes null when that memo is destroyed, so
// MemoDialog::Open then returns null and the Memo command builds a new one.
QPointer<MemoDialog> gMemo;

// A byte as the edit window draws it in the code page in use; code 0 is a
// blank here.
QString glyphOf(int code)
{
    if (code == 0) return QStringLiteral(" ");
    // The settings' code page maps the byte to the character drawn for it; the ASCII table cells
    // and its information line both use this.
    const char32_t g = CodePageTable::For(DocumentCodePage(gSettings.CodePage, false)).glyph(static_cast<unsigned char>(code));
    return QString::fromUcs4(&g, 1);
}

QDialogButtonBox* okCancel(QDialog* d)
{
    // Connecting to the virtual QDialog::accept still runs a subclass's accept, so NumberDialog's
    // checks apply when OK is pressed.
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

const char* titleOf(NumberDialog::Kind k)
{
    switch (k) {
    case NumberDialog::Kind::Line: return "Jump to line";
    case NumberDialog::Kind::Position: return "Jump to position";
    case NumberDialog::Kind::Repeat: return "Repeat next command";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

const char* labelOf(NumberDialog::Kind k)
{
    switch (k) {
    case NumberDialog::Kind::Line: return "&Jump to line:";
    case NumberDialog::Kind::Position: return "&Jump to position:";
    case NumberDialog::Kind::Repeat: return "&Times:";
    }
    return "";
}

}  // namespace

// Reads at most 18 characters, so even 18 digits stay below 10^18 and within int64. It skips
// leading blanks and tabs, takes one optional sign, then digits up to the first non-digit. For
// example, "  -42x" gives -42, and "abc" or "" gives 0.
std::int64_t EntryNumber(const QString& text)
{
    const std::string s = text.left(18).toStdString();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    std::int64_t value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') value = value * 10 + (s[i++] - '0');
    return negative ? -value : value;
}

NumberDialog::NumberDialog(int slot, QWidget* owner, Kind kind, std::int64_t current)
    : AppDialog(slot, owner), kind_(kind)
{
    setWindowTitle(QString::fromLatin1(titleOf(kind)));
    auto* label = new QLabel(QString::fromLatin1(labelOf(kind)), this);
    // The current value is shown and selected, so typing replaces it.
    entry_ = new QLineEdit(QString::number(current), this);
    entry_->setObjectName(QStringLiteral("entry"));
    entry_->setMaxLength(kind == Kind::Repeat ? 10 : 19);
    entry_->setAlignment(Qt::AlignRight);
    entry_->selectAll();
    label->setBuddy(entry_);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(entry_, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(okCancel(this));
}

void NumberDialog::accept()
{
    // A count is read as before, from its first nine digits; a line or a
    // position may go past 32 bits.
    const std::int64_t n = EntryNumber(kind_ == Kind::Repeat ? entry_->text().left(9) : entry_->text());
    // On a rejected number the dialog stays open with the text selected, so the user can retype
    // it.
    if (kind_ != Kind::Repeat && n < -1) {
        shell().showMessage(slot(), windowTitle().toStdString(), "Enter a number from 0 up, or -1 to cancel.",
                            MessageIcon::Warning);
        entry_->selectAll();
        return;
    }
    if (kind_ == Kind::Repeat && n < 0) {
        shell().showMessage(slot(), windowTitle().toStdString(), "Enter a number of times from 0 up.",
                            MessageIcon::Warning);
        entry_->selectAll();
        return;
    }
    // -1 in a jump dialog is the same as Cancel.
    if (kind_ != Kind::Repeat && n == -1) {
        reject();
        return;
    }
    // result_ is set only on this path, so a cancelled dialog or one ended with -1 leaves it
    // empty.
    result_ = n;
    AppDialog::accept();
}

DateFormatDialog::DateFormatDialog(int slot, QWidget* owner) : AppDialog(slot, owner)
{
    setWindowTitle(QStringLiteral("Insert date"));
    auto* label = new QLabel(QStringLiteral("&Enter date string:"), this);
    entry_ = new QLineEdit(this);
    entry_->setObjectName(QStringLiteral("entry"));
    entry_->setMaxLength(49);
    entry_->setFont(QFont(QStringLiteral("Monospace")));
    entry_->setToolTip(QStringLiteral("D M Y: day, month, year (DD, MM, YY, YYYY: with zeros); "
                                      "A F: month name short, full; W V: weekday short, full"));
    label->setBuddy(entry_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(label);
    column->addWidget(entry_);
    QDialogButtonBox* box = okCancel(this);
    AddHelpButton(box, this);
    column->addWidget(box);
}

QString DateFormatDialog::format() const
{
    // At most 48 characters of the entry become the InsertDate argument.
    return entry_->text().left(48);
}

MemoDialog::MemoDialog(int slot, QWidget* owner) : AppDialog(slot, owner)
{
    auto* label = new QLabel(QStringLiteral("&Memo:"), this);
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("memo"));
    // The memo's text is kept as local 8-bit bytes; it is decoded here and encoded again in the
    // destructor.
    field_->setPlainText(QString::fromLocal8Bit(gProfile.MemoText.data(), static_cast<qsizetype>(gProfile.MemoText.size())));
    label->setBuddy(field_);
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* column = new QVBoxLayout(this);
    column->addWidget(label);
    column->addWidget(field_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    resize(420, 300);
    gMemo = this;
}

// Runs however the memo ends, because the Memo command sets WA_DeleteOnClose. The text is encoded
// and cut to kMemoLimit bytes before it is stored.
MemoDialog::~MemoDialog()
{
    // However the memo was closed, its text is kept.
    QByteArray text = field_->toPlainText().toLocal8Bit();
    if (text.size() > kMemoLimit) text.truncate(kMemoLimit);
    gProfile.MemoText.assign(text.constData(), static_cast<std::size_t>(text.size()));
}

MemoDialog* MemoDialog::Open()
{
    return gMemo.data();
}

AsciiTableDialog::AsciiTableDialog(int slot) : AppDialog(slot, nullptr)
{
    setWindowTitle(QStringLiteral("ASCII table"));
    // With no owner and delete-on-close, each table is its own top-level window and frees itself
    // when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    cells_ = new QTableWidget(16, 16, this);
    cells_->setObjectName(QStringLiteral("cells"));
    cells_->horizontalHeader()->hide();
    cells_->verticalHeader()->hide();
    cells_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cells_->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    cells_->setFont(font);
    for (int code = 0; code < 256; ++code) {
        auto* item = new QTableWidgetItem(glyphOf(code));
        item->setTextAlignment(Qt::AlignCenter);
        // Code c goes to row c/16 and column c%16; for example, 65 is at row 4, column 1.
        // insertSelected and the cell-change handler use the inverse, row*16+column.
        cells_->setItem(code / 16, code % 16, item);
    }
    cells_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cells_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    info_ = new QLabel(InformationOf(0), this);
    info_->setObjectName(QStringLiteral("information"));
    info_->setFont(font);
    auto* insert = new QPushButton(QStringLiteral("Insert"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(insert, &QPushButton::clicked, this, &AsciiTableDialog::insertSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(cells_, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { info_->setText(InformationOf(row * 16 + column)); });
    connect(cells_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { insertSelected(); });
    // Makes sure a cell is current from the start, so Insert works without a click. The
    // information label was already built for code 0.
    cells_->setCurrentCell(0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(info_, 1);
    buttons->addWidget(insert);
    buttons->addWidget(close);
    buttons->addWidget(MakeHelpButton(this));
    auto* column = new QVBoxLayout(this);
    column->addWidget(cells_, 1);
    column->addLayout(buttons);
    resize(560, 520);
}

QString AsciiTableDialog::InformationOf(int code)
{
    // Shows the glyph, the decimal code and unpadded lowercase hex; for example, code 10 ends in
    // "10  0xa".
    return QStringLiteral("'%1'  %2  0x%3").arg(glyphOf(code)).arg(code).arg(code, 0, 16);
}

void AsciiTableDialog::insertSelected()
{
    const int row = cells_->currentRow();
    const int column = cells_->currentColumn();
    if (row < 0 || column < 0) return;
    const int code = row * 16 + column;
    // Types into the last active document, not into the slot the table was opened for.
    const int target = gProgram.LastActiveSlot;
    EditBuffer* b = SlotInUse(target) ? BufferAt(target) : nullptr;
    if (!b) return;
    // The same busy test as the document's own keys: a busy document beeps.
    if (IsDocumentBusy(target)) {
        shell().beep(1000, 100);
        return;
    }
    // Holds the buffer's recursive lock so that scrolling to the cursor and the typed command act
    // on one unchanged state.
    std::lock_guard<std::recursive_mutex> g(b->lock);
    EnsureCursorVisible(*b, true, false);
    // A UTF-8 document gets the character the cell shows (typed as its
    // bytes); any other document gets the byte, which its code page shows
    // as that character.
    std::int32_t typed = code;
    // For example, in a UTF-8 document code 0xE9 types the code point that the table shows for
    // that byte. If the table maps the byte below 0x80, the raw code is typed instead.
    if (b->utf8 && code >= 0x80) {
        const char32_t shown = CodePageTable::For(DocumentCodePage(gSettings.CodePage, false)).glyph(static_cast<unsigned char>(code));
        if (shown >= 0x80) typed = static_cast<std::int32_t>(shown);
    }
    ExecuteCommand(*b, TypedCharacterRequest(typed));
}

AboutDialog::AboutDialog(int slot, QWidget* owner) : AppDialog(slot, owner)
{
    setWindowTitle(QStringLiteral("About Tev"));
    auto* name = new QLabel(QStringLiteral("Tev"), this);
    QFont big = name->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    name->setFont(big);
    auto* version = new QLabel(QString::fromStdString(VersionText()).trimmed(), this);
    version->setObjectName(QStringLiteral("version"));
    auto* what = new QLabel(QStringLiteral("A programmer's text editor."), this);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* column = new QVBoxLayout(this);
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addWidget(version, 0, Qt::AlignHCenter);
    column->addWidget(what, 0, Qt::AlignHCenter);
    column->addWidget(box);
}

// Returns true and fills argument only when a number or date dialog was accepted. Any other
// command id, a slot without a buffer, a cancel, or a dialog destroyed while it ran all give
// false.
bool AskSmallDialogArgument(int slot, QWidget* owner, std::int32_t id, std::vector<unsigned char>& argument)
{
    EditBuffer* b = BufferAt(slot);
    if (!b) return false;
    if (id == cmd::JumpToLine || id == cmd::JumpToPos || id == cmd::RepeatNextCommand) {
        const NumberDialog::Kind kind = id == cmd::JumpToLine  ? NumberDialog::Kind::Line
                                        : id == cmd::JumpToPos ? NumberDialog::Kind::Position
                                                               : NumberDialog::Kind::Repeat;
        // The dialog opens with the value the command would change: the cursor's line or position,
        // or the buffer's repeat count.
        const std::int64_t current = kind == NumberDialog::Kind::Line       ? b->cursor.line
                                     : kind == NumberDialog::Kind::Position ? b->cursor.pos
                                                                            : b->repeatCount;
        auto* d = new NumberDialog(slot, owner, kind, current);
        QPointer<NumberDialog> alive = d;
        // Delete-on-close is turned off so the dialog survives exec() and its result can be read.
        // alive still catches a dialog destroyed during the nested event loop.
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        const int r = d->exec();
        if (!alive) return false;
        const std::optional<std::int64_t> n = d->result();
        delete d;
        if (r != QDialog::Accepted || !n) return false;
        // An accepted -1 never gets here, because NumberDialog turns it into a reject.
        argument = CommandArgs().addNumber(*n).bytes();
        return true;
    }
    if (id == cmd::InsertDate) {
        auto* d = new DateFormatDialog(slot, owner);
        QPointer<DateFormatDialog> alive = d;
        const int r = d->exec();
        if (!alive) return false;
        const QString format = d->format();
        // format() is read before the dialog is deleted; the exec() result decides whether it is
        // used.
        delete d;
        if (r != QDialog::Accepted) return false;
        argument = CommandArgs().addText(format.toStdString()).bytes();
        return true;
    }
    return false;
}

void ShowAboutBox(int slot, QWidget* owner)
{
    AppDialog::RunModal(new AboutDialog(slot, owner), 0);
}

void RegisterSmallDialogCommands()
{
    SetCommandHandler(cmd::Memo, [](EditBuffer& b, const CommandCall&) {
        // A memo already open is brought forward with its text field focused, instead of opening a
        // second one.
        if (MemoDialog* open = MemoDialog::Open()) {
            open->raise();
            open->activateWindow();
            open->field()->setFocus();
            return CommandStatus::Done;
        }
        // Modal for its own frame only: the other windows go on, and their
        // Memo brings this one forward.
        auto* memo = new MemoDialog(b.slot, FrameAt(b.slot));
        memo->setAttribute(Qt::WA_DeleteOnClose);
        // Window modality blocks only the owning frame. The constructor sets gMemo, so Open finds
        // this memo until it is closed.
        memo->setWindowModality(Qt::WindowModal);
        memo->show();
        return CommandStatus::Done;
    });
    SetCommandHandler(cmd::ASCIITable, [](EditBuffer& b, const CommandCall&) {
        // No open table is looked up, so each command opens another table.
        auto* table = new AsciiTableDialog(b.slot);
        table->show();
        return CommandStatus::Done;
    });
}

}  // namespace tev
