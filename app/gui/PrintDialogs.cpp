/*
 * Builds the Print dialog and the non-modal progress dialog and wires the GUI's Print and
 * PrintBlock commands to them. A command runs the modal Print dialog, whose OK writes the choices
 * into gProfile.print. It then resolves the port text into a print target and starts the print.
 * Last, it shows a progress dialog that polls the shared PrintProgress. That dialog is the only
 * GUI path back into the running print: its Cancel sets the progress's cancel flag, and the
 * request's finished callback closes it and reports any error.
 */
#include "app/gui/PrintDialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/gui/HelpWindow.h"
#include "app/gui/MainFrame.h"
#include "commands/BlockMarking.h"
#include "commands/CommandTable.h"
#include "documents/DocumentTable.h"
#include "documents/Documents.h"
#include "platform/Shell.h"
#include "print/PrintJob.h"
#include "print/PrintTarget.h"
#include "settings/Settings.h"

namespace tev {

namespace {

// Upper bound on the characters of the init-code, header and footer fields.
constexpr int kTemplateLimit = 200;

QSpinBox* spin(QWidget* parent, int low, int high, int value)
{
    auto* s = new QSpinBox(parent);
    s->setRange(low, high);
    s->setValue(std::clamp(value, low, high));
    return s;
}

QLineEdit* templateField(QWidget* parent, const std::string& text)
{
    auto* e = new QLineEdit(QString::fromStdString(text), parent);
    e->setMaxLength(kTemplateLimit);
    return e;
}

}  // namespace

PrintDialog::PrintDialog(int slot, QWidget* owner, bool hexMode, int lineCount, const std::vector<std::string>& queues,
                         const std::string& fileName)
    : AppDialog(slot, owner), fileName_(fileName)
{
    const PrintSettings& p = gProfile.print;
    setWindowTitle(QStringLiteral("Print"));

    auto* sourceBox = new QGroupBox(QStringLiteral("Source"), this);
    sources_ = new QButtonGroup(this);
    auto* all = new QRadioButton(QStringLiteral("&All"), sourceBox);
    auto* selected = new QRadioButton(QStringLiteral("&Selected"), sourceBox);
    // One radio group with the ids kPrintAll, kPrintBlock and kPrintRange. The id checked later is
    // read back as the print source, and the stored PrintSource picks the button that starts
    // checked.
    auto* lines = new QRadioButton(hexMode ? QStringLiteral("&Limit:") : QStringLiteral("&Lines:"), sourceBox);
    sources_->addButton(all, kPrintAll);
    sources_->addButton(selected, kPrintBlock);
    sources_->addButton(lines, kPrintRange);
    // A hexadecimal document's range is of byte offsets.
    const int low = hexMode ? 0 : 1;
    // The max keeps the range valid for an empty document. A text document with 0 lines still gets
    // 1..1, and an empty hex document gets 0..0.
    const int high = std::max(low, hexMode ? lineCount : lineCount);
    from_ = spin(sourceBox, low, high, p.PrintFromLine);
    to_ = spin(sourceBox, low, high, p.PrintToLine);
    auto* toLabel = new QLabel(QStringLiteral("&to:"), sourceBox);
    toLabel->setBuddy(to_);
    auto* sourceGrid = new QGridLayout(sourceBox);
    sourceGrid->addWidget(all, 0, 0);
    sourceGrid->addWidget(selected, 1, 0);
    sourceGrid->addWidget(lines, 2, 0);
    sourceGrid->addWidget(from_, 2, 1);
    sourceGrid->addWidget(toLabel, 2, 2);
    sourceGrid->addWidget(to_, 2, 3);
    if (QAbstractButton* b = sources_->button(p.PrintSource)) b->setChecked(true);
    connect(sources_, &QButtonGroup::idClicked, this, [this] { sourceChanged(); });

    auto* targetBox = new QGroupBox(QStringLiteral("Target"), this);
    init_ = templateField(targetBox, p.PrinterInit);
    port_ = new QComboBox(targetBox);
    port_->setEditable(true);
    port_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& q : queues) port_->addItem(QString::fromStdString(q));
    // The stored port goes in as free text, so a file name that is not among the listed queues is
    // kept.
    port_->setEditText(QString::fromStdString(p.PrintPort.str()));
    port_->setToolTip(QStringLiteral("A print queue, or a file name (a name ending in .pdf makes a PDF)"));
    auto* targetForm = new QFormLayout(targetBox);
    targetForm->addRow(QStringLiteral("&Init codes:"), init_);
    targetForm->addRow(QStringLiteral("P&ort:"), port_);

    auto* pageBox = new QGroupBox(QStringLiteral("Page"), this);
    leftMargin_ = spin(pageBox, 0, 100, p.PrintLeftMargin);
    pageLength_ = spin(pageBox, 0, 150, p.PrintPageLength);
    header_ = templateField(pageBox, p.Header);
    footer_ = templateField(pageBox, p.Footer);
    auto* pageForm = new QFormLayout(pageBox);
    pageForm->addRow(QStringLiteral("Left &margin:"), leftMargin_);
    pageForm->addRow(QStringLiteral("&Page length:"), pageLength_);
    pageForm->addRow(QStringLiteral("&Header:"), header_);
    pageForm->addRow(QStringLiteral("&Footer:"), footer_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    AddHelpButton(buttons, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addWidget(sourceBox);
    column->addWidget(targetBox);
    column->addWidget(pageBox);
    column->addWidget(buttons);
    // Run once here so the from/to boxes start enabled only when the stored source is the range.
    sourceChanged();
    if (QAbstractButton* b = sources_->checkedButton()) b->setFocus();
}

QRadioButton* PrintDialog::sourceButton(int source) const
{
    return qobject_cast<QRadioButton*>(sources_->button(source));
}

int PrintDialog::checkedSource() const
{
    return sources_->checkedId();
}

void PrintDialog::sourceChanged()
{
    const bool range = checkedSource() == kPrintRange;
    from_->setEnabled(range);
    to_->setEnabled(range);
}

void PrintDialog::accept()
{
    // Tests the dialog's page length, header and footer on a copy of the current setup before
    // storing anything. A refused length leaves both the dialog and the profile unchanged.
    PageSetup probe = CurrentPageSetup();
    probe.pageLength = pageLength_->value();
    probe.header = header_->text().toStdString();
    probe.footer = footer_->text().toStdString();
    if (TextLinesPerPage(probe, fileName_) <= 0) {
        shell().showMessage(slot(), "Print",
                            "The page length leaves no line for the text between the header and the footer.",
                            MessageIcon::Warning);
        pageLength_->setFocus();
        return;
    }
    PrintSettings& p = gProfile.print;
    // checkedId is -1 when no button is checked. That case leaves the stored source as it was.
    if (checkedSource() > 0) p.PrintSource = checkedSource();
    p.PrintFromLine = from_->value();
    p.PrintToLine = to_->value();
    p.PrinterInit = init_->text().toStdString();
    p.PrintPort.assign(port_->currentText().toStdString());
    p.PrintLeftMargin = leftMargin_->value();
    p.PrintPageLength = pageLength_->value();
    p.Header = probe.header;
    p.Footer = probe.footer;
    QDialog::accept();
}

PrintProgressDialog::PrintProgressDialog(int slot, QWidget* owner, std::shared_ptr<PrintProgress> progress)
    : AppDialog(slot, owner), progress_(std::move(progress))
{
    setWindowTitle(QStringLiteral("Printing"));
    setModal(false);
    page_ = new QLabel(QStringLiteral("1"), this);
    page_->setObjectName(QStringLiteral("page"));
    // Both labels keep their starting text until the print reports a positive page or page count.
    pages_ = new QLabel(QStringLiteral("99999"), this);
    pages_->setObjectName(QStringLiteral("pages"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Printing page:"), this));
    row->addWidget(page_);
    row->addWidget(new QLabel(QStringLiteral("of"), this));
    row->addWidget(pages_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(buttons);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { refresh(); });
    // Polls every 100 ms instead of taking signals. The page and page count are atomics written by
    // the print, so the GUI thread only reads them.
    timer_->start(100);
    refresh();
}

void PrintProgressDialog::refresh()
{
    if (const int page = progress_->page.load(); page > 0) page_->setText(QString::number(page));
    if (const int pages = progress_->pages.load(); pages > 0) pages_->setText(QString::number(pages));
}

void PrintProgressDialog::reject()
{
    // The flag is set before the dialog closes. The print sees it through its own copy of the
    // shared progress, which this dialog no longer needs afterwards.
    progress_->cancel = true;
    QDialog::reject();
}

namespace {

void reportPrintError(int slot, const std::string& text)
{
    shell().beep(1000, 100);
    shell().showMessage(slot, "Print error", text, MessageIcon::Error);
}

CommandStatus guiPrint(EditBuffer& b, bool block)
{
    const int slot = b.slot;
    // PrintBlock without a marked block only beeps. No dialog opens.
    if (block && !HasBlock(b)) {
        shell().beep(1000, 100);
        return CommandStatus::Done;
    }
    if (b.busy.printing) {
        shell().showMessage(slot, "Print", "The document is being printed already.", MessageIcon::Information);
        return CommandStatus::Done;
    }
    // PrintBlock preselects the block source in the dialog, since the dialog starts from the
    // stored PrintSource.
    if (block) gProfile.print.PrintSource = kPrintBlock;
    const DocumentRecord* record = DocumentAt(slot);
    const std::string fileName = record ? record->fileName : std::string();
    const PrintQueues queues = ListPrintQueues();
    // The range's lines are kept in the profile's 32-bit fields: a range
    // reaches that far; the whole text and a block print from any length.
    const auto length = static_cast<int>(std::clamp<std::int64_t>(b.hexMode ? b.length() - 1 : b.lineCount, 0, INT32_MAX));
    auto* dialog = new PrintDialog(slot, FrameAt(slot), b.hexMode != 0, length, queues.names, fileName);
    if (AppDialog::RunModal(dialog, QDialog::Rejected) != QDialog::Accepted) return CommandStatus::Done;
    // The modal dialog lets other events run, so the slot may no longer hold this buffer. In that
    // case nothing more is done with b.
    if (BufferAt(slot) != &b) return CommandStatus::Done;

    PrintTarget target;
    std::string error;
    if (!ResolvePrintTarget(gProfile.print.PrintPort.str(), queues, target, error)) {
        reportPrintError(slot, error);
        return CommandStatus::Done;
    }
    // Only file targets ask before overwriting; a queue is never asked about. Any answer but Yes
    // cancels the print.
    if (target.kind != PrintTargetKind::Queue && PrintWouldReplaceFile(target.name) &&
        shell().ask(slot, "Print", target.name + " exists. Replace it?", QuestionButtons::YesNo) != Answer::Yes)
        return CommandStatus::Done;

    // The finished callback is made before the progress dialog exists. Sharing this QPointer lets
    // the callback reach the dialog once it is stored. The QPointer is null if the dialog was
    // already closed and deleted through WA_DeleteOnClose.
    auto progressDialog = std::make_shared<QPointer<PrintProgressDialog>>();
    PrintRequest request;
    request.setup = CurrentPageSetup();
    request.target = target;
    request.fileName = fileName;
    request.finished = [progressDialog, slot](EditBuffer&, const PrintOutcome& o) {
        if (*progressDialog) (*progressDialog)->close();
        if (!o.error.empty()) reportPrintError(slot, o.error);
    };
    std::string refusal;
    // A null result means the print was refused. The refusal text is reported and no progress
    // dialog is shown.
    const std::shared_ptr<PrintProgress> progress = StartPrint(b, std::move(request), refusal);
    if (!progress) {
        reportPrintError(slot, refusal);
        return CommandStatus::Done;
    }
    auto* shown = new PrintProgressDialog(slot, FrameAt(slot), progress);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    *progressDialog = shown;
    shown->show();
    return CommandStatus::Done;
}

}  // namespace

void RegisterPrintCommands()
{
    SetCommandHandler(cmd::Print, [](EditBuffer& b, const CommandCall&) { return guiPrint(b, false); });
    SetCommandHandler(cmd::PrintBlock, [](EditBuffer& b, const CommandCall&) { return guiPrint(b, true); });
}

void UnregisterPrintCommands()
{
    // Setting a null handler removes the handlers installed by RegisterPrintCommands.
    SetCommandHandler(cmd::Print, nullptr);
    SetCommandHandler(cmd::PrintBlock, nullptr);
}

}  // namespace tev
