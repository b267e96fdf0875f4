#include "commands/CommandTraits.h"

#include <array>
#include <initializer_list>

namespace tev {

namespace {

// Refused wherever the text may not change: read-only mode and printing.
constexpr unsigned kChangesText = kRefusedReadOnly | kRefusedPrinting;
// Typing and editing: a print reads its own copy of the text, so these go
// on while the document prints; only read-only mode refuses them.
constexpr unsigned kEditsText = kRefusedReadOnly;

using Table = std::array<unsigned, kLastCatalogueId + 2>;  // index id + 1: the typed character at 0

constexpr void add(Table& t, std::initializer_list<CommandId> ids, unsigned traits)
{
    for (const CommandId id : ids) t[static_cast<std::size_t>(id + 1)] |= kKnown | traits;
}

constexpr Table buildTable()
{
    using namespace cmd;
    Table t{};

    // Cursor motion runs everywhere, the viewer included; the Mark twins
    // extend the block and are not shown in the viewer.
    add(t, {CursorDown, CursorUp, CursorRight, CursorLeft, CursorStartOfLine, CursorEndOfLine, CursorPageDown,
            CursorPageUp, CursorDocStart, CursorDocEnd},
        kViewerCommand);
    add(t, {CursorWordRight, CursorWordLeft}, 0);
    add(t, {MarkDown, MarkUp, MarkRight, MarkLeft, MarkStartOfLine, MarkEndOfLine, MarkPageDown, MarkPageUp,
            MarkStartOfDoc, MarkEndOfDoc, MarkWordRight, MarkWordLeft},
        kMarkCommand | kBlockCommand);
    add(t, {CursorDown, CursorUp, MarkDown, MarkUp}, kMergesRepeats);
    add(t, {Quit}, kViewerCommand);

    // Commands that change the text or files, or open windows that do.
    add(t, {CopyBlock, MoveBlock, ClearBlock, ClearBlockAlias, CutBlockToClipbrd, PasteBlockFromClipbrd, ReadBlock,
            WriteBlock, AddBlockToClipbrd, CutAndAddBlockToClipbrd},
        kChangesText | kBlockCommand);
    add(t, {ReplaceText, RecordMacro, PlayMacro, Memo, SaveAs, ScreenOFF, ScreenON, ASCIITable, SaveMacro, EditMacros,
            InsertString},
        kChangesText);
    // Typing a text is typing characters into lines: in hexadecimal mode
    // only single characters edit bytes.
    add(t, {InsertString}, kTextModeOnly);
    // Replacing across documents, loading another file into this window
    // and code page conversion change the text in bulk; undo and redo are
    // edits like typing.
    add(t, {LoadFileInSameBuffer, MultiReplaceText, ConvertCodepage}, kChangesText);
    add(t, {Undo, Redo}, kEditsText);
    // Every line end of the text, in bulk like a code page conversion; the
    // kind to convert to is optional (the other kind than the document's).
    add(t, {ConvertLineEnds}, kChangesText | kTakesArgument | kArgumentOptional);

    // Commands that leave the text alone and run in every state.
    add(t, {CopyBlockToClipbrd, HideBlock, MoveToBlock, MoveToBlockEnd, PrintBlock}, kBlockCommand);
    add(t, {ToggleInsert, FindText, RepeatFind, SaveText, SaveAndQuit, JumpToLine, JumpToPos, LoadFile, NewFile,
            Print, RepeatNextCommand, MultiFindText, NextFile, PrevFile, NextError, PrevError},
        0);
    add(t, {SetMarker1, SetMarker2, SetMarker3, SetMarker4, SetMarker5, SetMarker6, SetMarker7, SetMarker8,
            SetMarker9, SetMarker0, MoveToMarker1, MoveToMarker2, MoveToMarker3, MoveToMarker4, MoveToMarker5,
            MoveToMarker6, MoveToMarker7, MoveToMarker8, MoveToMarker9, MoveToMarker0},
        0);
    add(t, {BeginBlock, EndBlock}, kBlockCommand);
    add(t, {HexEdit}, 0);

    // Typing edits bytes in both modes (Tab only switches columns in
    // hexadecimal mode; the dispatcher lets that through).
    add(t, {TypedCharacter, Space, Tab, BackSpace, Delete}, kEditsText);

    // Editing commands of text mode.
    add(t, {NewLine, DeleteWord, DeleteLine, InsertNewLine, DeleteToEOL, FormatParagraph, InsertDate, DrawDown,
            DrawUp, DrawRight, DrawLeft, CenterLine, RightAdjustLine, LeftAdjustLine},
        kEditsText | kTextModeOnly);
    add(t, {BlockToUpper, BlockToLower, BlockToggle, BlockSpaceFix, BlockTabFix, FormatParagraphsInBlock, FrameBlock,
            IndentBlock, UnindentBlock},
        kEditsText | kTextModeOnly | kBlockCommand);
    // Position stack and word wrap switch: no text change, but not in
    // read-only mode either.
    add(t, {ToggleWordWrap, SavePos, MoveToNextPos, MoveToPrevPos}, kRefusedReadOnly | kTextModeOnly);
    // Text mode, every state.
    add(t, {ToggleColumn, SetColumnBlock, SetNormalBlock, MarkWord, MarkLine}, kTextModeOnly | kBlockCommand);
    add(t, {AutoIndent, BracketMatch}, kTextModeOnly);

    // Arguments.
    add(t, {FindText, ReplaceText, ReadBlock, WriteBlock, MultiFindText, MultiReplaceText, ConvertCodepage},
        kTakesArgument | kArgumentDialog | kDialogMarksShown);
    add(t, {JumpToLine, JumpToPos, LoadFile, LoadFileInSameBuffer, SaveAs, InsertDate, RepeatNextCommand},
        kTakesArgument | kArgumentDialog);
    add(t, {InsertString}, kTakesArgument);

    // Steps that a run on a worker hands to the main thread: dialogs,
    // files, windows and other documents; the clipboard, which belongs to
    // the window system; block conversions, which start workers of their
    // own; the settings switches.
    add(t, {FindText, ReplaceText, RepeatFind, MultiFindText, MultiReplaceText, ReadBlock, WriteBlock, LoadFile,
            LoadFileInSameBuffer, SaveText, SaveAs, SaveAndQuit, Quit, NewFile, NextFile, PrevFile, NextError,
            PrevError, Print, PrintBlock, Memo, ASCIITable, HexEdit, ConvertCodepage, RecordMacro, PlayMacro,
            SaveMacro, EditMacros, ScreenOFF, ScreenON},
        kMainThread);
    add(t, {CopyBlockToClipbrd, CutBlockToClipbrd, PasteBlockFromClipbrd, AddBlockToClipbrd, CutAndAddBlockToClipbrd},
        kMainThread);
    add(t, {BlockSpaceFix, BlockTabFix}, kMainThread);
    // Switches of the shared settings: only the main thread writes them
    // (and publishes them for the steps after).
    add(t, {ToggleInsert, AutoIndent, ToggleColumn, SetColumnBlock, SetNormalBlock, ToggleWordWrap}, kMainThread);
    return t;
}

constexpr Table kTable = buildTable();

using enum ArgItem;
constexpr ArgItem kOneText[] = {Text};
constexpr ArgItem kOneNumber[] = {Number};
constexpr ArgItem kFind[] = {Text, Text};                 // what, options
constexpr ArgItem kReplace[] = {Text, Text, Text};        // what, with what, options
// What, options, folder, file masks, subfolders (0 or 1): the block the
// multi-file dialog hands over and recordings keep.
constexpr ArgItem kMultiFind[] = {Text, Text, Text, Text, Number};
constexpr ArgItem kMultiReplace[] = {Text, Text, Text, Text, Text, Number};
constexpr ArgItem kCodePages[] = {CodePage, CodePage};    // from, to

using SchemaTable = std::array<ArgumentSchema, kLastCatalogueId + 2>;  // index id + 1, as the traits

constexpr void give(SchemaTable& t, std::initializer_list<CommandId> ids, ArgumentSchema schema)
{
    for (const CommandId id : ids) t[static_cast<std::size_t>(id + 1)] = schema;
}

constexpr SchemaTable buildSchemas()
{
    using namespace cmd;
    SchemaTable t{};
    give(t, {FindText}, {kFind});
    give(t, {ReplaceText}, {kReplace});
    give(t, {MultiFindText}, {kMultiFind});
    give(t, {MultiReplaceText}, {kMultiReplace});
    give(t, {ReadBlock, WriteBlock, LoadFile, LoadFileInSameBuffer, SaveAs, ConvertLineEnds, InsertDate}, {kOneText});
    give(t, {JumpToLine, JumpToPos, RepeatNextCommand}, {kOneNumber});
    // A key binding cannot give the code pages; a macro step can.
    give(t, {ConvertCodepage}, {kCodePages, true});
    return t;
}

constexpr SchemaTable kSchemas = buildSchemas();

}  // namespace

ArgumentSchema CatalogueArguments(CommandId id)
{
    if (id < cmd::TypedCharacter || id > kLastCatalogueId) return {};
    return kSchemas[static_cast<std::size_t>(id + 1)];
}

unsigned CatalogueTraits(CommandId id)
{
    if (id < cmd::TypedCharacter || id > kLastCatalogueId) return 0;
    return kTable[static_cast<std::size_t>(id + 1)];
}

}  // namespace tev
