// The catalogue of named editor commands. Keys, menus, the toolbar, the
// mouse and macros all reach a command through its CommandId.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tev {

// 0-136 editor commands (20: the unnamed second id of ClearBlock; 104-106
// and 111 unused), -1 a typed character, 500 and above a macro of the key
// binding file.
using CommandId = std::int32_t;

namespace cmd {
enum : CommandId {
    TypedCharacter = -1,
    CursorDown = 0,
    CursorUp = 1,
    CursorRight = 2,
    CursorLeft = 3,
    CursorStartOfLine = 4,
    CursorEndOfLine = 5,
    CursorPageDown = 6,
    CursorPageUp = 7,
    NewLine = 8,
    Space = 9,
    BackSpace = 10,
    Delete = 11,
    CursorDocStart = 12,
    CursorDocEnd = 13,
    CopyBlockToClipbrd = 14,
    ToggleInsert = 15,
    BeginBlock = 16,
    EndBlock = 17,
    CopyBlock = 18,
    MoveBlock = 19,
    HideBlock = 21,
    Tab = 22,
    DeleteWord = 23,
    DeleteLine = 24,
    InsertNewLine = 25,
    CursorWordRight = 26,
    CursorWordLeft = 27,
    FindText = 28,
    ReplaceText = 29,
    RepeatFind = 30,
    SetMarker1 = 31,
    SetMarker2 = 32,
    SetMarker3 = 33,
    SetMarker4 = 34,
    SetMarker5 = 35,
    SetMarker6 = 36,
    SetMarker7 = 37,
    SetMarker8 = 38,
    SetMarker9 = 39,
    SetMarker0 = 40,
    MoveToMarker1 = 41,
    MoveToMarker2 = 42,
    MoveToMarker3 = 43,
    MoveToMarker4 = 44,
    MoveToMarker5 = 45,
    MoveToMarker6 = 46,
    MoveToMarker7 = 47,
    MoveToMarker8 = 48,
    MoveToMarker9 = 49,
    MoveToMarker0 = 50,
    MoveToBlock = 51,
    ToggleColumn = 52,
    CutBlockToClipbrd = 53,
    PasteBlockFromClipbrd = 54,
    RecordMacro = 55,
    Undo = 56,
    Redo = 57,
    PlayMacro = 58,
    MarkDown = 59,
    MarkUp = 60,
    MarkRight = 61,
    MarkLeft = 62,
    MarkStartOfLine = 63,
    MarkEndOfLine = 64,
    MarkPageDown = 65,
    MarkPageUp = 66,
    MarkStartOfDoc = 67,
    MarkEndOfDoc = 68,
    MarkWordRight = 69,
    MarkWordLeft = 70,
    ReadBlock = 71,
    WriteBlock = 72,
    IndentBlock = 73,
    UnindentBlock = 74,
    SetColumnBlock = 75,
    SetNormalBlock = 76,
    AutoIndent = 77,
    ClearBlock = 78,
    SaveText = 79,
    SaveAndQuit = 80,
    Quit = 81,
    HexEdit = 82,
    BracketMatch = 83,
    MarkWord = 84,
    MarkLine = 85,
    BlockToUpper = 86,
    BlockToLower = 87,
    BlockToggle = 88,
    DeleteToEOL = 89,
    Memo = 90,
    AddBlockToClipbrd = 91,
    CutAndAddBlockToClipbrd = 92,
    JumpToLine = 93,
    JumpToPos = 94,
    LoadFile = 95,
    LoadFileInSameBuffer = 96,
    SaveAs = 97,
    BlockSpaceFix = 98,
    BlockTabFix = 99,
    NewFile = 100,
    FormatParagraph = 101,
    ToggleWordWrap = 102,
    FormatParagraphsInBlock = 103,
    ScreenOFF = 107,
    ScreenON = 108,
    Print = 109,
    PrintBlock = 110,
    SavePos = 112,
    MoveToNextPos = 113,
    MoveToPrevPos = 114,
    ASCIITable = 115,
    SaveMacro = 116,
    EditMacros = 117,
    InsertDate = 118,
    RepeatNextCommand = 119,
    InsertString = 120,
    MultiFindText = 121,
    MultiReplaceText = 122,
    DrawDown = 123,
    DrawUp = 124,
    DrawRight = 125,
    DrawLeft = 126,
    FrameBlock = 127,
    CenterLine = 128,
    RightAdjustLine = 129,
    LeftAdjustLine = 130,
    ConvertCodepage = 131,
    MoveToBlockEnd = 132,
    NextFile = 133,
    PrevFile = 134,
    NextError = 135,
    PrevError = 136,
    ConvertLineEnds = 137,
    ClearBlockAlias = 20,
    FirstBindingMacro = 500,
};
}  // namespace cmd

struct CommandInfo {
    const char* name;
    CommandId id;
    std::int32_t toolbarImage;  // picture in the toolbar strip, -1: not for the toolbar
    const char* description;    // toolbar text; null when toolbarImage is -1
};

constexpr int kCatalogueSize = 133;
// The highest id of a catalogue command; ids above it up to
// FirstBindingMacro name nothing.
constexpr CommandId kLastCatalogueId = cmd::ConvertLineEnds;

// The 133 records in catalogue order.
std::span<const CommandInfo> CommandCatalogue();
// Case-insensitive; null when no command has that name.
const CommandInfo* FindCommandByName(std::string_view name);
// Id 20 finds ClearBlock; null for unused ids.
const CommandInfo* FindCommandById(CommandId id);
// Whether the command may stand in the toolbar (it has a picture there):
// the test the settings store is handed when it reads a profile.
bool IsToolbarCommand(std::int32_t id);

}  // namespace tev
