// The settings notebook without its windows: the values its pages show,
// the rules of its list pages, and what "OK" does with them.
//
// The notebook keeps two copies of the page values: as they were when it
// opened, and as the user left them. "OK" writes back only the fields that
// differ between the two, so a setting that a command changed while the
// notebook was open (column blocks, word wrap) keeps the command's value
// unless the user changed it on a page too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/Settings.h"

namespace tev {

// The visible part of a separator field: the 40-byte field holds it, five
// control bytes that "OK" appends and the NUL.
constexpr std::size_t kMaxVisibleSeparators = 40 - 1 - 5;
constexpr std::size_t kMaxCharsReqSpace = 40 - 1;
constexpr std::size_t kMaxExtensionText = 20 - 1;
constexpr std::size_t kMaxDefaultExtensionText = 18;
constexpr std::size_t kMaxPathText = 260 - 1;
constexpr std::size_t kMaxFontNameText = 80 - 1;

// The code pages of the Font/Color page, in list order.
struct CodePageEntry {
    const char* text;
    int codePage;
};
std::array<CodePageEntry, 10> CodePageEntries();
// What the code page field shows for a CodePage setting: the last entry
// that contains the number, else the number itself; empty for the
// locale's code page (-1).
std::string CodePageFieldText(int codePage);
// The number between the last "(" and the last ")" of the field (from the
// start without "(", to the end without ")" or when ")" comes first).
// Nothing when that is not a code page number.
std::optional<int> ParseCodePageField(const std::string& text);

// The values of every page, as the controls show them.
struct NotebookValues {
    Settings settings;  // the fields of Settings the pages show (the others are ignored)
    std::string defaultExtension;  // the text of the default extension box
    std::string wordSeparators;    // visible parts
    std::string wordWrapSeparators;
    std::string charsReqSpace;
    std::string codePage;  // the text of the code page box
    Colors colors;
    std::vector<ExtensionBind> extensionBinds;
    std::vector<std::int32_t> toolbar;
    std::array<MouseFunction, kMouseFunctionCount> mouseFunctions{};
};

// The page values of the live settings.
NotebookValues ReadNotebookValues(const Settings& s, const ProfileRecords& p);

// The limits that depend on the screen (the Display page's window size).
struct NotebookLimits {
    int maxWindowWidth = 1000;
    int maxWindowHeight = 1000;
};

// What "OK" changed that the open windows must follow.
struct NotebookApplied {
    bool keyBindingFileChanged = false;  // KeyBindingFile differs, ignoring case
    bool syntaxSwitchedOn = false;
    bool displayToolbarChanged = false;
    bool toolbarChanged = false;
};

// "OK": checks the edited values, then writes every field that differs
// between `opened` and `edited` into the live records, clamped to its
// limits. When a value cannot be stored (a text longer than its field, a
// code page that is no number) nothing is written and the message says
// which field is at fault.
struct NotebookOutcome {
    std::string fault;  // empty: applied
    NotebookApplied applied;
};
NotebookOutcome ApplyNotebook(const NotebookValues& opened, const NotebookValues& edited, const NotebookLimits& limits,
                              Settings& s, ProfileRecords& p);

// The Syntax hl page's buttons on the working list. Add appends a binding
// of `extension` to `syntaxFile`; it refuses an empty or too long
// extension and a full list with a message. Remove takes the selected
// binding away and returns the row to select next (-1: none left); with
// no selection (-1 or out of range) it changes nothing.
std::optional<std::string> AddExtensionBind(std::vector<ExtensionBind>& binds, const std::string& extension,
                                            const std::string& syntaxFile);
int RemoveExtensionBind(std::vector<ExtensionBind>& binds, int selected);

// The Toolbar page's lists: the toolbar's entries by name ("(Space)" for a
// space) and the commands that may still go on it, sorted, with "(Space)".
std::vector<std::string> ToolbarEntryNames(const std::vector<std::int32_t>& toolbar);
std::vector<std::string> AvailableToolbarNames(const std::vector<std::int32_t>& toolbar);
// The toolbar list from the page's names (unknown names are dropped).
std::vector<std::int32_t> ToolbarFromNames(const std::vector<std::string>& names);
extern const char* const kToolbarSpaceName;

// The Mouse page: before another function is shown, every other function
// with the same button, click and modifiers as the one shown becomes
// unassigned.
void UnassignDuplicateMouseFunctions(std::array<MouseFunction, kMouseFunctionCount>& functions, int shown);

}  // namespace tev
