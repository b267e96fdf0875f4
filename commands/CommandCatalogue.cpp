/*
 * Holds the fixed table of named editor commands, each record giving a name, an id, a toolbar
 * picture index and a toolbar text, and looks records up in it. Lookups scan the table from the
 * start, by name ignoring ASCII case or by id, and return a pointer into the constexpr array,
 * which lasts for the whole program. IsToolbarCommand is built on the id lookup and only reads the
 * picture index.
 */
#include "commands/CommandCatalogue.h"

#include <array>
#include <cctype>

namespace tev {

namespace {

// Table order is not id order (CursorUp comes before CursorDown, MarkPageUp before MarkPageDown),
// so lookups scan instead of indexing by id; CommandCatalogue hands out the records in this order.
// A toolbarImage of -1 goes with a null description.
constexpr std::array<CommandInfo, kCatalogueSize> kCatalogue{{
    {"CursorUp", 1, -1, nullptr},
    {"CursorDown", 0, -1, nullptr},
    {"CursorRight", 2, -1, nullptr},
    {"CursorLeft", 3, -1, nullptr},
    {"CursorStartOfLine", 4, -1, nullptr},
    {"CursorEndOfLine", 5, -1, nullptr},
    {"CursorPageDown", 6, -1, nullptr},
    {"CursorPageUp", 7, -1, nullptr},
    {"CursorDocStart", 12, -1, nullptr},
    {"CursorDocEnd", 13, -1, nullptr},
    {"CursorWordRight", 26, -1, nullptr},
    {"CursorWordLeft", 27, -1, nullptr},
    {"NewLine", 8, -1, nullptr},
    {"Space", 9, -1, nullptr},
    {"Tab", 22, -1, nullptr},
    {"BackSpace", 10, -1, nullptr},
    {"Delete", 11, -1, nullptr},
    {"CopyBlockToClipbrd", 14, 9, "Copy block to clipboard"},
    {"CutBlockToClipbrd", 53, 8, "Cut block to clipboard"},
    {"PasteBlockFromClipbrd", 54, 12, "Paste block from clipboard"},
    {"ClearBlock", 78, 32, "Delete block"},
    {"CopyBlock", 18, -1, nullptr},
    {"MoveBlock", 19, -1, nullptr},
    {"HideBlock", 21, -1, nullptr},
    {"DeleteWord", 23, -1, nullptr},
    {"DeleteLine", 24, -1, nullptr},
    {"InsertNewLine", 25, -1, nullptr},
    {"ReadBlock", 71, 29, "Read block from disk"},
    {"WriteBlock", 72, 28, "Write block to disk"},
    {"IndentBlock", 73, 23, "Indent block"},
    {"UnindentBlock", 74, 24, "Unindent block"},
    {"BeginBlock", 16, -1, nullptr},
    {"EndBlock", 17, -1, nullptr},
    {"MarkDown", 59, -1, nullptr},
    {"MarkUp", 60, -1, nullptr},
    {"MarkRight", 61, -1, nullptr},
    {"MarkLeft", 62, -1, nullptr},
    {"MarkStartOfLine", 63, -1, nullptr},
    {"MarkEndOfLine", 64, -1, nullptr},
    {"MarkPageUp", 66, -1, nullptr},
    {"MarkPageDown", 65, -1, nullptr},
    {"MarkStartOfDoc", 67, -1, nullptr},
    {"MarkEndOfDoc", 68, -1, nullptr},
    {"MarkWordRight", 69, -1, nullptr},
    {"MarkWordLeft", 70, -1, nullptr},
    {"ToggleInsert", 15, -1, nullptr},
    {"ToggleColumn", 52, -1, nullptr},
    {"SetColumnBlock", 75, -1, nullptr},
    {"SetNormalBlock", 76, -1, nullptr},
    {"AutoIndent", 77, -1, nullptr},
    {"FindText", 28, 5, "Find text"},
    {"ReplaceText", 29, 6, "Replace text"},
    {"RepeatFind", 30, 7, "Repeat last find/replace"},
    {"SetMarker1", 31, -1, nullptr},
    {"SetMarker2", 32, -1, nullptr},
    {"SetMarker3", 33, -1, nullptr},
    {"SetMarker4", 34, -1, nullptr},
    {"SetMarker5", 35, -1, nullptr},
    {"SetMarker6", 36, -1, nullptr},
    {"SetMarker7", 37, -1, nullptr},
    {"SetMarker8", 38, -1, nullptr},
    {"SetMarker9", 39, -1, nullptr},
    {"SetMarker0", 40, -1, nullptr},
    {"MoveToMarker1", 41, -1, nullptr},
    {"MoveToMarker2", 42, -1, nullptr},
    {"MoveToMarker3", 43, -1, nullptr},
    {"MoveToMarker4", 44, -1, nullptr},
    {"MoveToMarker5", 45, -1, nullptr},
    {"MoveToMarker6", 46, -1, nullptr},
    {"MoveToMarker7", 47, -1, nullptr},
    {"MoveToMarker8", 48, -1, nullptr},
    {"MoveToMarker9", 49, -1, nullptr},
    {"MoveToMarker0", 50, -1, nullptr},
    {"MoveToBlock", 51, 31, "Move to block"},
    {"RecordMacro", 55, 25, "Record macro"},
    {"PlayMacro", 58, 26, "Play macro"},
    {"Undo", 56, 14, "Undo"},
    {"Redo", 57, 15, "Redo"},
    {"SaveText", 79, 2, "Save current file"},
    {"SaveAndQuit", 80, -1, nullptr},
    {"Quit", 81, -1, nullptr},
    {"HexEdit", 82, 13, "Edit hex/ascii"},
    {"BracketMatch", 83, 27, "Match bracket"},
    {"MarkWord", 84, -1, nullptr},
    {"MarkLine", 85, -1, nullptr},
    {"BlockToUpper", 86, 21, "Convert block to uppercase"},
    {"BlockToLower", 87, 22, "Convert block to lowercase"},
    {"BlockToggle", 88, 20, "Toggle case in block"},
    {"DeleteToEOL", 89, -1, nullptr},
    {"Memo", 90, -1, nullptr},
    {"AddBlockToClipbrd", 91, 11, "Add block to clipboard"},
    {"CutAndAddBlockToClipbrd", 92, 10, "Cut and add block to clipboard"},
    {"JumpToLine", 93, 17, "Jump to line"},
    {"JumpToPos", 94, 16, "Jump to pos"},
    {"LoadFile", 95, 1, "Load file"},
    {"LoadFileInSameBuffer", 96, 35, "Load file in same window"},
    {"SaveAs", 97, 3, "Save file as..."},
    {"BlockSpaceFix", 98, 33, "Convert tabs to spaces"},
    {"BlockTabFix", 99, 34, "Convert spaces to tabs"},
    {"NewFile", 100, 0, "New file"},
    {"FormatParagraph", 101, 18, "Format paragraph"},
    {"ToggleWordWrap", 102, -1, nullptr},
    {"FormatParagraphsInBlock", 103, 19, "Format all paragraphs in block"},
    {"ScreenOFF", 107, -1, nullptr},
    {"ScreenON", 108, -1, nullptr},
    {"Print", 109, 4, "Print"},
    {"PrintBlock", 110, -1, nullptr},
    {"SavePos", 112, -1, nullptr},
    {"MoveToNextPos", 113, -1, nullptr},
    {"MoveToPrevPos", 114, -1, nullptr},
    {"ASCIITable", 115, 36, "Ascii table"},
    {"SaveMacro", 116, 37, "Save macro"},
    {"EditMacros", 117, 38, "Edit macro"},
    {"InsertDate", 118, -1, nullptr},
    {"RepeatNextCommand", 119, -1, nullptr},
    {"InsertString", 120, -1, nullptr},
    {"MultiFindText", 121, 39, "Find text in multiple files"},
    {"MultiReplaceText", 122, 40, "Replace text in multiple files"},
    {"DrawDown", 123, -1, nullptr},
    {"DrawUp", 124, -1, nullptr},
    {"DrawRight", 125, -1, nullptr},
    {"DrawLeft", 126, -1, nullptr},
    {"FrameBlock", 127, -1, nullptr},
    {"CenterLine", 128, -1, nullptr},
    {"RightAdjustLine", 129, -1, nullptr},
    {"LeftAdjustLine", 130, -1, nullptr},
    {"ConvertCodepage", 131, -1, nullptr},
    {"MoveToBlockEnd", 132, -1, nullptr},
    {"NextFile", 133, -1, nullptr},
    {"PrevFile", 134, -1, nullptr},
    {"NextError", 135, -1, nullptr},
    {"PrevError", 136, -1, nullptr},
    {"ConvertLineEnds", 137, -1, nullptr},
}};

// Compares a length-bounded view with a NUL-terminated name, byte by byte and ignoring case.
// "undo" matches "Undo". For "Und", the loop ends while b[3] is 'o', so there is no match. For
// "UndoX", b[4] is the terminator, so the match fails before anything past it is read.
bool sameName(std::string_view a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == 0) return false;
        // The cast to unsigned char keeps std::tolower defined for bytes above 127.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    // A match needs both strings to end together, with a used up exactly at b's terminator.
    return b[i] == 0;
}

}  // namespace

std::span<const CommandInfo> CommandCatalogue()
{
    // The span covers the whole static array and stays valid for the program's lifetime.
    return kCatalogue;
}

const CommandInfo* FindCommandByName(std::string_view name)
{
    // The first record whose name matches wins.
    for (const CommandInfo& c : kCatalogue)
        if (sameName(name, c.name)) return &c;
    return nullptr;
}

const CommandInfo* FindCommandById(CommandId id)
{
    // Id 20 reads ClearBlock's record, so both ids report the same name, toolbar picture and text.
    if (id == cmd::ClearBlockAlias) id = cmd::ClearBlock;
    for (const CommandInfo& c : kCatalogue)
        if (c.id == id) return &c;
    // Ids with no record, such as -1 for a typed character, unused numbers and binding macros from
    // 500 up, give null.
    return nullptr;
}

bool IsToolbarCommand(std::int32_t id)
{
    const CommandInfo* c = FindCommandById(id);
    // An id with no record is not a toolbar command. Id 14 has picture 9, so it is one; id 0
    // (CursorDown) has -1, so it is not.
    return c && c->toolbarImage >= 0;
}

}  // namespace tev
