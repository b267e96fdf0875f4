// The commands FindText, ReplaceText and RepeatFind. Each takes its texts
// and options from its argument (a key binding, a macro step, the batch
// mode, or the dialog, which hands over what it confirmed as an argument),
// and runs as a worker of the document: the document is busy until the
// run has ended, and the window hears of it on the main thread.
#pragma once

#include "search/FindRun.h"

namespace tev {

void RegisterSearchCommands();
void UnregisterSearchCommands();

// The run the current find and replace state asks for on a document;
// newSearch: the first run after the dialog or an argument (the origin
// applies), not a repetition.
SearchRun PrepareSearchRun(const EditBuffer& b, SearchOperation op, bool newSearch);

// The initial text of the find dialogs: the marked block (PasteBlockIntoFind)
// or the word at the cursor (PasteWordIntoFind), at most 500 bytes; "" for
// none. Under the buffer's lock.
std::string SelectedTextForFind(EditBuffer& b);

// The message of a search that found nothing, as the box shows it.
std::string NotFoundText(const SearchRun& run);

}  // namespace tev
