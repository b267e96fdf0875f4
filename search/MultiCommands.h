// MultiFindText and MultiReplaceText as commands: their argument block
// (text, for a replace the replacement, options, path, masks, subfolders),
// the run the current settings ask for, and the batch mode's form, which
// runs on the calling thread and writes the list to a stream.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "commands/CommandArgs.h"
#include "search/MultiSearch.h"

namespace tev {

// The run the find and replace state and the multi-file defaults ask for.
MultiRun MultiRunFromSettings(SearchOperation op);

// Reads an argument block into the find and replace state (texts into
// their histories, options as FindText's letters) and the multi-file
// defaults, and returns the run. Nothing when the block is malformed; the
// subfolder item is a number (or a text "0"/"1").
std::optional<MultiRun> ApplyMultiArgument(const CommandArgs& argument, bool replace);

// The batch mode: both commands run at once over the document being
// edited (named by `documentName`) and the files, write the found list
// (find) or the changed files and the count (replace) to `out`, and the
// errors met to `err`. A replace that could not write a file fails.
void RegisterBatchMultiCommands(std::ostream& out, std::ostream& err, std::function<std::string()> documentName);
void UnregisterMultiCommands();

}  // namespace tev
