// The find and replace state shared by every document: the options and
// histories of FindAndReplace (in the settings, persisted with them), the
// last operation that RepeatFind repeats, and how a command's argument
// block sets them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "commands/CommandArgs.h"
#include "settings/Settings.h"

namespace tev {

enum class SearchOperation { None, Find, Replace };

// Main thread: set when a find or replace command starts its run.
SearchOperation LastSearchOperation();
void SetLastSearchOperation(SearchOperation op);

// Makes `text` the current entry of a history: an equal entry becomes
// current; otherwise the first empty entry takes it, or, when all ten are
// used, the oldest goes and the text is stored last.
void AddToHistory(std::array<std::string, 10>& history, std::int32_t& index, const std::string& text);

// The current find and replacement texts ("" when the history is empty).
std::string CurrentFindText(const FindAndReplace& f);
std::string CurrentReplaceText(const FindAndReplace& f);

// Applies an options string: the options go back to their argument
// defaults (replace all keeps its value), then each letter in either case
// applies (A replace all, B backward, D entire scope, E escapes, G regular
// expressions, N no prompt, S marked block, U not case sensitive, W whole
// words) and a run of digits sets the repeat count, saturating at the
// largest count. Other characters are ignored.
void ApplyFindOptions(FindAndReplace& f, std::string_view options);

// Reads a FindText (text, options) or ReplaceText (text, replacement,
// options) argument block into `f`: each text goes into its history, and
// the find text is returned. Nothing when the block is malformed; an empty
// find text changes nothing. The options item may be left out.
std::optional<std::string> ApplyFindArgument(FindAndReplace& f, const CommandArgs& argument, bool replace);

// The argument block that stands for the options and texts as a dialog
// confirmed them (replace all is kept in the state, not in the block).
CommandArgs FindArgumentOf(const FindAndReplace& f, const std::string& find, const std::string* replacement);

}  // namespace tev
