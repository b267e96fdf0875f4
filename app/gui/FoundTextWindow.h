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
#include <vector>

#include <QAbstractListModel>
#include <QDialog>

#include "search/MultiSearch.h"

class QLabel;
class QListView;
class QTimer;

namespace tev {

class FoundTextModel : public QAbstractListModel {
    Q_OBJECT

public:
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Appends the lines of some entries.
    void add(const std::vector<FoundEntry>& entries);
    // The hit a row shows; null for a header or error row.
    const FoundEntry* hitAt(int row) const;
    std::int64_t hits() const { return hits_; }

private:
    std::vector<QString> lines_;
    std::vector<int> hitOf_;  // per line: index into hits_ list, -1 none
    std::vector<FoundEntry> hitEntries_;
    std::int64_t hits_ = 0;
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
    std::size_t taken_ = 0;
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
