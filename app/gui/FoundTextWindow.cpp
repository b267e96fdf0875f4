/*
 * Runs find or replace across documents and files as a background job and lists the results in a
 * non-modal window while they arrive. startRun marks every free open document busy, opens a
 * FoundTextWindow and starts the job on a scratch buffer; the job's done callback releases the
 * documents and tells the window that the run ended. The window's timer moves new entries from the
 * shared FoundList into FoundTextModel, which maps list entries to rows. Double click or Enter on
 * a hit opens it in its document or loads its file. At most one run and one result window exist at
 * a time, tracked by gWindow and gRunning.
 */
#include "app/gui/FoundTextWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

#include "app/CommandString.h"
#include "text/Geometry.h"
#include "commands/BufferHost.h"
#include "commands/BufferJobs.h"
#include "commands/CommandSupport.h"
#include "commands/CommandTable.h"
#include "commands/Dispatcher.h"
#include "commands/WindowCatchUp.h"
#include "documents/DocumentTable.h"
#include "documents/DocumentWindows.h"
#include "documents/Documents.h"
#include "search/MultiCommands.h"
#include "app/gui/MultiSearchDialogs.h"
#include "app/gui/SearchDialogParts.h"

namespace tev {

namespace {

// Entries taken per tick: a bound on the main thread's work per tick.
constexpr std::size_t kEntriesPerTick = 5000;
// 5000 entries every 100 ms: at most 50 000 list entries a second reach the view.
constexpr int kTickMs = 100;

// Becomes null by itself once the window, deleted on close, is gone.
QPointer<FoundTextWindow> gWindow;
// True from the start of a run until its job's done callback.
bool gRunning = false;

struct RunDocuments {
    std::vector<std::shared_ptr<EditBuffer>> buffers;
    std::vector<RunDocument> documents;
};

CommandStatus startRun(const CommandCall& call, bool replace)
{
    // A second run while one is going is ignored, yet reported as done.
    if (gRunning) return CommandStatus::Done;
    if (!call.argument) return CommandStatus::RefusedNoArgument;
    std::optional<MultiRun> run = ApplyMultiArgument(*call.argument, replace);
    if (!run) return CommandStatus::RefusedBadArgument;
    if (gWindow) gWindow->close();

    // Every open document is kept busy for the whole run: the run may reach
    // an unselected one when the walk meets its file.
    auto docs = std::make_shared<RunDocuments>();
    const std::vector<int>& selected = SelectedBufferSlots();
    for (int s = 0; s < kUserSlotCount; ++s) {
        const DocumentRecord* r = DocumentAt(s);
        // Records without a buffer and busy documents stay out of the run; each taken buffer's
        // search busy count is raised under its lock here and lowered in the done callback.
        if (!r || IsDocumentBusy(s)) continue;
        std::shared_ptr<EditBuffer> b = gDocuments.buffers[static_cast<std::size_t>(s)];
        if (!b) continue;
        {
            std::lock_guard<std::recursive_mutex> g(b->lock);
            ++b->busy.search;
        }
        docs->buffers.push_back(b);
        // An unnamed document gets an empty first name; the flag tells whether its slot is among
        // the selected buffers.
        docs->documents.push_back(RunDocument{b.get(), r->named ? r->fileName : std::string(),
                                              std::find(selected.begin(), selected.end(), s) != selected.end(), s,
                                              r->fileName});
    }

    // The job is attached to this fresh scratch buffer; stopping the jobs of this buffer is how
    // the window stops the run.
    auto work = std::make_shared<EditBuffer>();
    ResetBuffer(*work, 1);
    work->slot = kScratchSlot;
    auto list = std::make_shared<FoundList>();
    // A hit's line in a document is read from the document as it is now:
    // at its place when that still starts a line, else by its number.
    list->setDocumentReader([](std::int32_t slot, std::int32_t line, std::int64_t lineStart) -> std::optional<std::string> {
        EditBuffer* b = SlotInUse(slot) ? BufferAt(slot) : nullptr;
        if (!b) return std::nullopt;
        std::lock_guard<std::recursive_mutex> g(b->lock);
        const Pos n = b->chunks.length();
        Pos at = static_cast<Pos>(std::clamp<std::int64_t>(lineStart, 0, n));
        // Example: a hit recorded at lineStart 120 in a document since cut to 80 characters clamps
        // to 80, which differs, so the line is found by its number (at least 1); a lineStart that
        // no longer begins a line falls back the same way.
        if (at != lineStart || (at > 0 && LineStartOf(*b, at) != at)) at = PositionOfLine(*b, std::max(line, 1));
        return FoundLineText(b->chunks, at);
    });
    auto search = std::make_shared<MultiSearch>(std::move(*run), list);
    auto* window = new FoundTextWindow(replace, search, work);
    gWindow = window;
    window->show();
    gRunning = true;

    BufferJob job;
    job.busyField = &BusyState::search;
    job.work = [search, docs](JobControl& c) {
        JobRunControl control(c);
        RunAcrossDocuments(*search, docs->documents, control);
    };
    job.done = [search, docs](EditBuffer&, bool stopped) {
        for (const std::shared_ptr<EditBuffer>& b : docs->buffers) {
            std::lock_guard<std::recursive_mutex> g(b->lock);
            --b->busy.search;
            // Only documents that still have a window get the cursor scrolled into view and a full
            // refresh.
            if (WindowOf(*b)) {
                EnsureCursorVisible(*b, false, false);
                UpdateWindow(*b, WindowUpdate::everything());
            }
        }
        gRunning = false;
        // The run counts as stopped when either the job was stopped or the search stopped itself.
        if (gWindow) gWindow->runEnded(search->count(), stopped || search->stopped());
    };
    StartBufferJob(*work, std::move(job));
    return CommandStatus::Done;
}

// The question before a replacement in a file on disk, over the result
// window: "Yes", "No", "All" (the rest of this file), "Skip rest" (of this
// file) and "Cancel" (the run).
void askAboutFile(const std::string& file, const FoundEntry& hit, std::function<void(int)> answer)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Replace string"),
                    QStringLiteral("Do you want to replace the string?"), QMessageBox::NoButton,
                    gWindow ? static_cast<QWidget*>(gWindow.data()) : nullptr);
    box.setObjectName(QStringLiteral("replaceFilePrompt"));
    box.setInformativeText(SearchTextFromBytes(file, MultiSearchesInUtf8()) + QStringLiteral("\n") + SearchTextFromBytes(FoundHitLine(hit), MultiSearchesInUtf8()));
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    QPushButton* all = box.addButton(QStringLiteral("&All"), QMessageBox::YesRole);
    QPushButton* skip = box.addButton(QStringLiteral("&Skip rest"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Esc presses Cancel; any result that is none of the other four buttons answers Cancel as
    // well.
    box.setEscapeButton(cancel);
    box.exec();
    const QAbstractButton* pressed = box.clickedButton();
    if (pressed == yes) answer(kPromptReplace);
    else if (pressed == no) answer(kPromptSkip);
    else if (pressed == all) answer(kPromptAll);
    else if (pressed == skip) answer(kPromptSkipRest);
    else answer(kPromptCancel);
}

}  // namespace

FoundTextModel::FoundTextModel(std::shared_ptr<FoundList> list) : list_(std::move(list)) {}

int FoundTextModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rowEntry_.size());
}

QVariant FoundTextModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    // Row texts are cached in shown_, which owns each inserted QString; a miss builds the text
    // again from the list.
    if (const QString* t = shown_.object(index.row())) return *t;
    const QString t = textOf(index.row());
    shown_.insert(index.row(), new QString(t));
    return t;
}

QString FoundTextModel::textOf(int row) const
{
    const auto r = static_cast<std::size_t>(row);
    const FoundEntry e = list_->at(rowEntry_[r]);
    std::vector<std::string> lines;
    AppendFoundLines(e, lines);
    // A file's header is three rows of one entry: which of them this is.
    std::size_t k = 0;
    while (k < r && k < 2 && rowEntry_[r - k - 1] == rowEntry_[r]) ++k;
    // Example: a file entry fills rows 10 to 12; for row 12 both rows before it hold that entry,
    // so k is 2 and the third line shows. A hit right after the header has another entry and k
    // stays 0; a k past the lines gives an empty row.
    return k < lines.size() ? SearchTextFromBytes(lines[k], MultiSearchesInUtf8()) : QString();
}

std::size_t FoundTextModel::take(std::size_t max)
{
    const std::vector<FoundEntry::Kind> kinds = list_->kindsFrom(taken_, max);
    if (kinds.empty()) return 0;
    std::size_t rows = 0;
    // A file entry takes three rows and every other kind one: kinds File, Hit, Hit insert five
    // rows.
    for (const FoundEntry::Kind k : kinds) rows += k == FoundEntry::Kind::File ? 3 : 1;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows) - 1);
    for (const FoundEntry::Kind k : kinds) {
        const auto entry = static_cast<std::uint32_t>(taken_++);
        for (int i = k == FoundEntry::Kind::File ? 3 : 1; i > 0; --i) {
            rowEntry_.push_back(entry);
            rowIsHit_.push_back(k == FoundEntry::Kind::Hit);
        }
        if (k == FoundEntry::Kind::Hit) ++hits_;
    }
    endInsertRows();
    // The count returned is of entries, not rows; taken_ stays an entry index into the list.
    return kinds.size();
}

std::optional<FoundEntry> FoundTextModel::hitAt(int row) const
{
    // Header and other non-hit rows give nothing, so they cannot be opened.
    if (row < 0 || row >= rowCount() || !rowIsHit_[static_cast<std::size_t>(row)]) return std::nullopt;
    return list_->brief(rowEntry_[static_cast<std::size_t>(row)]);
}

FoundTextWindow::FoundTextWindow(bool replace, std::shared_ptr<MultiSearch> search, std::shared_ptr<EditBuffer> work)
    : replace_(replace), search_(std::move(search)), work_(std::move(work))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("foundText"));
    setWindowTitle(replace ? QStringLiteral("Replaced text") : QStringLiteral("Found text"));
    model_ = new FoundTextModel(search_->list());
    model_->setParent(this);
    view_ = new QListView(this);
    view_->setObjectName(QStringLiteral("list"));
    view_->setUniformItemSizes(true);
    view_->setModel(model_);
    view_->setFont(QFont(QStringLiteral("Monospace")));
    view_->installEventFilter(this);
    connect(view_, &QListView::doubleClicked, this, [this](const QModelIndex& i) { openRow(i.row()); });
    searching_ = new QLabel(this);
    searching_->setObjectName(QStringLiteral("searching"));
    counter_ = new QLabel(QStringLiteral("0"), this);
    counter_->setObjectName(QStringLiteral("counter"));
    auto* status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("Searching:"), this));
    status->addWidget(searching_, 1);
    status->addWidget(new QLabel(replace ? QStringLiteral("Replaced:") : QStringLiteral("Found:"), this));
    status->addWidget(counter_);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* column = new QVBoxLayout(this);
    column->addLayout(status);
    column->addWidget(view_, 1);
    column->addLayout(buttons);
    resize(760, 420);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &FoundTextWindow::poll);
    timer_->start(kTickMs);
}

FoundTextWindow::~FoundTextWindow()
{
    // The run is asked to stop; the worker keeps its own share of the list.
    if (!ended_ && work_) StopBufferJobs(work_.get());
}

void FoundTextWindow::poll()
{
    // Rows from before on are the ones added in this tick; only they are searched for a first hit,
    // and only while nothing is current, so a row the user chose is kept.
    const int before = model_->rowCount();
    model_->take(kEntriesPerTick);
    // The first hit is chosen, so that Enter opens it at once.
    if (!view_->currentIndex().isValid())
        for (int r = before; r < model_->rowCount(); ++r)
            if (model_->hitAt(r)) {
                view_->setCurrentIndex(model_->index(r));
                break;
            }
    if (!ended_) {
        searching_->setText(SearchTextFromBytes(search_->current(), MultiSearchesInUtf8()));
        // While running, replace shows the search's own count so far and find shows the hits
        // already taken into the model.
        counter_->setText(QString::number(replace_ ? search_->countSoFar() : model_->hits()));
    } else if (model_->taken() >= search_->list()->size()) {
        timer_->stop();
    }
}

void FoundTextWindow::runEnded(std::int64_t count, bool stopped)
{
    ended_ = true;
    searching_->setText(stopped ? QStringLiteral("Stopped") : QStringLiteral("Done"));
    counter_->setText(QString::number(count));
    // One poll at once takes the next batch, and stops the timer if the list is now fully shown.
    poll();
}

void FoundTextWindow::openRow(int row)
{
    const std::optional<FoundEntry> hit = model_->hitAt(row);
    if (!hit) return;
    // A hit in a document still open goes to that document (it may have no
    // file, or share its name with another).
    if (hit->slot >= 0 && SlotInUse(hit->slot)) {
        // The line is at least 1 and the column is clamped to 1 .. 10000.
        windows().showDuplicate(hit->slot, std::max(hit->line, 1), std::clamp(hit->column, 1, 10000));
        return;
    }
    // A hit that had a slot whose document is now closed, or one without a file, opens nothing.
    if (hit->file.empty() || hit->slot >= 0) return;
    // The name travels as an item of its own: no byte of it can split it
    // or turn it into an option.
    CommandStringRequest request;
    request.line = std::max(hit->line, 1);
    request.column = std::clamp(hit->column, 1, 10000);
    request.files.push_back(hit->file);
    ProcessCommandRequest(request, -2, kOpenNamed);
}

void FoundTextWindow::closeEvent(QCloseEvent* event)
{
    // Closing with OK or the window frame stops a run still going; the destructor repeats the
    // check for a deletion without a close.
    if (!ended_ && work_) StopBufferJobs(work_.get());
    QDialog::closeEvent(event);
}

bool FoundTextWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // With no current row the row is -1, which hitAt refuses.
            openRow(view_->currentIndex().row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

FoundTextWindow* CurrentFoundTextWindow()
{
    return gWindow.data();
}

bool MultiSearchRunning()
{
    return gRunning;
}

void RegisterMultiSearchCommands()
{
    SetCommandHandler(cmd::MultiFindText, [](EditBuffer&, const CommandCall& c) { return startRun(c, false); });
    SetCommandHandler(cmd::MultiReplaceText, [](EditBuffer&, const CommandCall& c) { return startRun(c, true); });
    SetFilePromptHandler(askAboutFile);
}

void UnregisterMultiSearchCommands()
{
    SetFilePromptHandler(nullptr);
    UnregisterMultiCommands();
}

}  // namespace tev
