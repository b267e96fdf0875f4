// Watches the files of the open documents for changes by other programs
// (the toolkit's file system watcher, and a look every few seconds for
// what it cannot see: a file that comes back after it was deleted). An
// unmodified document follows its file (reloaded, the cursor kept); a
// modified one asks whether to reload or keep its own text; a deleted
// file is shown as such in the status line (a save writes it anew).
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace tev {

class DiskWatch : public QObject {
public:
    DiskWatch();

    // Brings the watched paths in line with the open documents and looks
    // at each (also called by the timer).
    void lookAtAll();

private:
    void lookAt(int slot);

    QFileSystemWatcher watcher_;
    QTimer timer_;
};

}  // namespace tev
