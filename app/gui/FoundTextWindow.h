// The "Found text" window of MultiFindText (and "Replaced text" of
// MultiReplaceText), and the two commands that start a run with it.
//
// The run's worker appends to a shared list; the window takes what is new
// on a timer, a bounded batch at a time, so a run with very many hits
// never holds the main thread for long. The list is shared, so closing the
// window during a run (which asks the run to stop) leaves the worker
// nothing freed to write into. Enter or a double click on a hit opens the
// file at its line and column through the command-string processing, with
// the file name handed over as one item of a list.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QCache>
#include <QDialog>

#include "search/MultiSearch.h"

class QLabel;
class QListView;
class QTimer;

namespace tev {

// The rows of a found list: a row is the number of its entry (a file's
// three header rows share one); the text of a row is made when it is shown,
// and the texts of the rows shown last are kept for the next paint.
class FoundTextModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit FoundTextModel(std::shared_ptr<FoundList> list);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Takes up to `max` more entries of the list; returns how many.
    std::size_t take(std::size_t max);
    std::size_t taken() const { return taken_; }
    // The hit a row shows; nothing for a header or error row.
    std::optional<FoundEntry> hitAt(int row) const;
    std::int64_t hits() const { return hits_; }

private:
    QString textOf(int row) const;

    std::shared_ptr<FoundList> list_;
    std::vector<std::uint32_t> rowEntry_;
    std::vector<bool> rowIsHit_;
    std::size_t taken_ = 0;
    std::int64_t hits_ = 0;
    mutable QCache<int, QString> shown_{4096};
};

class FoundTextWindow : public QDialog {
    Q_OBJECT

public:
    FoundTextWindow(bool replace, std::shared_ptr<MultiSearch> search, std::shared_ptr<EditBuffer> work);
    ~FoundTextWindow() override;

    // Main thread, once the worker has ended.
    void runEnded(std::int64_t count, bool stopped);
    // Takes what is new from the list (the timer calls it).
    void poll();
    // Opens the hit of a row (Enter, double click).
    void openRow(int row);
    QListView* view() const { return view_; }
    FoundTextModel* model() const { return model_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool replace_;
    std::shared_ptr<MultiSearch> search_;
    std::shared_ptr<EditBuffer> work_;
    bool ended_ = false;
    FoundTextModel* model_;
    QListView* view_;
    QLabel* searching_;
    QLabel* counter_;
    QTimer* timer_;
};

// The window of the current or last run, if open.
FoundTextWindow* CurrentFoundTextWindow();
// Whether a run is active (a new one is refused meanwhile).
bool MultiSearchRunning();

// Registers MultiFindText and MultiReplaceText for the windows.
void RegisterMultiSearchCommands();
void UnregisterMultiSearchCommands();

}  // namespace tev
