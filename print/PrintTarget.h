// Where a print goes. The port name of the settings names a print queue
// (the names "LPT1" to "LPT6" of old profiles stand for the default
// queue), a PDF file (a name ending in ".pdf") or any other file or
// device.
#pragma once

#include <string>
#include <vector>

namespace tev {

enum class PrintTargetKind { Queue, File, Pdf };

struct PrintTarget {
    PrintTargetKind kind = PrintTargetKind::File;
    std::string name;  // the queue, or the file's full path
};

// The print queues, the default first (empty when there are none or the
// queue tools are missing).
struct PrintQueues {
    std::vector<std::string> names;
    std::string defaultQueue;
};
// Asks the print system (lpstat); waits a few seconds at most.
PrintQueues ListPrintQueues();

// The target of a port name; false with `error` set when there is none.
bool ResolvePrintTarget(const std::string& port, const PrintQueues& queues, PrintTarget& target, std::string& error);

// True when `path` names an existing regular file (that a print would
// replace, so the user is asked first).
bool PrintWouldReplaceFile(const std::string& path);

}  // namespace tev
