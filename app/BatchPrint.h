// Print and PrintBlock in the batch mode: no dialog, the print settings
// from the profiles; the run waits for the print to end, and a print that
// fails is the failure of the file being edited.
#pragma once

#include <functional>
#include <string>

namespace tev {

struct BatchPrintHooks {
    std::function<std::string()> fileName;              // of the document being edited
    std::function<void(const std::string&)> fail;       // records the run's failure
};

void RegisterBatchPrintCommands(BatchPrintHooks hooks);
void UnregisterBatchPrintCommands();

}  // namespace tev
