/*
 * Binds the file commands to handlers and their argument dialogs, and unbinds them again. A
 * handler reads its argument through CommandArgs; on a busy document it does nothing and reports
 * Done, and a missing or empty name is refused as a bad argument. Argument dialogs fill a byte
 * argument the same way the handlers read it. Closing a window is queued, so it takes effect after
 * the current command returns. RegisterFileCommands also calls the registrations of the other
 * command groups, and UnregisterFileCommands clears handlers, every catalogue dialog and those
 * groups.
 */
#include "app/gui/FileCommands.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/CommandString.h"
#include "app/gui/CodePageDialog.h"
#include "app/gui/FileDialog.h"
#include "app/gui/FindDialogs.h"
#include "app/gui/FoundTextWindow.h"
#include "app/gui/MultiSearchDialogs.h"
#include "app/gui/MainFrame.h"
#include "app/gui/PrintDialogs.h"
#include "app/gui/SmallDialogs.h"
#include "commands/CommandArgs.h"
#include "commands/Dispatcher.h"
#include "documents/BlockFiles.h"
#include "documents/CodePageConversion.h"
#include "documents/Documents.h"
#include "documents/Saving.h"
#include "documents/DocumentWindows.h"

namespace tev {

namespace {

// The handlers UnregisterFileCommands clears; it also holds ids whose handlers the Register calls
// below set.
constexpr CommandId kCommands[] = {cmd::SaveText, cmd::SaveAs,       cmd::SaveAndQuit,
                                   cmd::Quit,     cmd::LoadFile,     cmd::LoadFileInSameBuffer,
                                   cmd::NewFile,  cmd::NextFile,     cmd::PrevFile,
                                   cmd::Memo,     cmd::ASCIITable,
                                   cmd::ReadBlock, cmd::WriteBlock};

std::optional<std::string> textOf(const CommandArgs* argument)
{
    if (!argument) return std::nullopt;
    ArgReader reader(*argument);
    std::optional<std::string> text = reader.text();
    // No argument, no text item or an empty text all give nullopt, which callers turn into
    // RefusedBadArgument.
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// A file name as one item of a command string: never taken for an option
// and never split.
std::optional<std::string> asCommandItem(std::string name)
{
    // A name holding the byte 0x01 is refused rather than turned into an item.
    if (name.find('\x01') != std::string::npos) return std::nullopt;
    // front() is reached only with text textOf found non-empty; "-x" becomes "./-x".
    if (name.front() == '-') name = "./" + name;
    return name;
}

CommandStatus saveText(EditBuffer& b)
{
    if (IsDocumentBusy(b.slot)) return CommandStatus::Done;
    DocumentRecord* r = DocumentAt(b.slot);
    if (r) SaveDocument(*r, b, r->fileName, false);
    return CommandStatus::Done;
}

CommandStatus saveAs(EditBuffer& b, const CommandArgs* argument)
{
    const std::optional<std::string> name = textOf(argument);
    if (!name) return CommandStatus::RefusedBadArgument;
    if (IsDocumentBusy(b.slot)) return CommandStatus::Done;
    DocumentRecord* r = DocumentAt(b.slot);
    if (!r) return CommandStatus::Done;
    // The name gets its default extension, and the document counts as named with a complete load
    // before it is saved.
    r->fileName = WithDefaultExtension(*name);
    r->named = 1;
    r->loadIncomplete = 0;
    // A name given with the command (a macro) is meant to be written.
    r->diskStamp = r->diskSeen = StampOf(r->fileName);
    windows().bindSyntax(b.slot, r->fileName);
    SaveDocument(*r, b, r->fileName, false);
    RefreshTitle(b.slot);
    WindowListRefresh();
    return CommandStatus::Done;
}

CommandStatus saveAndQuit(EditBuffer& b)
{
    if (IsDocumentBusy(b.slot)) return CommandStatus::Done;
    DocumentRecord* r = DocumentAt(b.slot);
    // The window closes only after a successful save.
    if (r && SaveDocument(*r, b, r->fileName, false)) PostCloseDocument(b.slot);
    return CommandStatus::Done;
}

CommandStatus loadFile(EditBuffer& b, const CommandArgs* argument)
{
    const std::optional<std::string> name = textOf(argument);
    if (!name) return CommandStatus::RefusedBadArgument;
    const std::optional<std::string> item = asCommandItem(*name);
    if (!item) return CommandStatus::RefusedBadArgument;
    ProcessCommandString(*item, b.slot, kOpenNamed);
    return CommandStatus::Done;
}

CommandStatus loadFileInSameBuffer(EditBuffer& b, const CommandArgs* argument)
{
    const std::optional<std::string> name = textOf(argument);
    if (!name) return CommandStatus::RefusedBadArgument;
    const int slot = b.slot;
    if (IsDocumentBusy(slot)) return CommandStatus::Done;
    // The question runs an event loop, so the document is looked up and checked again afterwards.
    const int answer = AskSaveChanges(slot);
    if (answer == kAnswerCancel) return CommandStatus::Done;
    DocumentRecord* r = DocumentAt(slot);
    // The slot may have closed, been given another buffer or become busy while the question was
    // open.
    if (!r || BufferAt(slot) != &b || IsDocumentBusy(slot)) return CommandStatus::Done;
    // Yes with a failed save keeps the old document; No replaces it unsaved.
    if (answer == kAnswerYes && !SaveDocument(*r, b, r->fileName, false)) return CommandStatus::Done;
    ReplaceDocument(slot, *name);
    return CommandStatus::Done;
}

}  // namespace

void PostCloseDocument(int slot)
{
    QPointer<MainFrame> frame = FrameAt(slot);
    if (!frame) return;
    QMetaObject::invokeMethod(
        qApp,
        [frame] {
            // The frame may be gone, or its slot may now belong to another frame, by the time the
            // queued call runs.
            if (frame && FrameAt(frame->slot()) == frame) frame->close();
        },
        Qt::QueuedConnection);
}

void ActivateNeighbour(int slot, int direction)
{
    for (int step = 1; step <= kUserSlotCount; ++step) {
        // Wraps both ways: from slot 0 with direction -1, ((0 - 1) % N + N) % N is N - 1; the last
        // step comes back to the slot itself.
        const int s = ((slot + direction * step) % kUserSlotCount + kUserSlotCount) % kUserSlotCount;
        if (!SlotInUse(s)) continue;
        if (MainFrame* f = FrameAt(s)) f->activateDocument();
        // The first slot in use ends the search, even when it has no frame to activate.
        return;
    }
}

bool AskCommandArgument(int slot, std::int32_t id, std::vector<unsigned char>& argument)
{
    const CommandRow* row = CommandRowOf(id);
    // A copy: the dialog's event loop may see the rows change.
    const ArgumentDialog dialog = row ? row->dialog : ArgumentDialog{};
    // A command without a row or without a dialog gets no argument.
    return dialog && dialog(slot, argument);
}

namespace {

// A file name as the one text item of a block; an empty name is a cancel.
bool nameArgument(const std::string& name, std::vector<unsigned char>& argument)
{
    if (name.empty()) return false;
    argument = CommandArgs().addText(name).bytes();
    return true;
}

bool saveNameArgument(int slot, const std::string& title, std::vector<unsigned char>& argument)
{
    std::string name;
    // The name is only packed when the save dialog was not cancelled.
    return AskSaveAsName(slot, title, name) && nameArgument(name, argument);
}

void registerArgumentDialogs()
{
    using Bytes = std::vector<unsigned char>;
    for (CommandId id : {cmd::LoadFile, cmd::LoadFileInSameBuffer})
        SetArgumentDialog(id, [](int slot, Bytes& a) { return nameArgument(AskLoadName(slot, "Load file"), a); });
    SetArgumentDialog(cmd::SaveAs, [](int slot, Bytes& a) { return saveNameArgument(slot, "Save file as", a); });
    // The dialogs name the file's side of the transfer.
    SetArgumentDialog(cmd::ReadBlock, [](int slot, Bytes& a) { return nameArgument(AskLoadName(slot, "Load block from disk"), a); });
    SetArgumentDialog(cmd::WriteBlock, [](int slot, Bytes& a) { return saveNameArgument(slot, "Save block to disk", a); });
    for (CommandId id : {cmd::FindText, cmd::ReplaceText})
        SetArgumentDialog(id, [id](int slot, Bytes& a) { return AskFindArgument(slot, id, a); });
    for (CommandId id : {cmd::MultiFindText, cmd::MultiReplaceText})
        SetArgumentDialog(id, [id](int slot, Bytes& a) { return AskMultiSearchArgument(slot, id, a); });
    SetArgumentDialog(cmd::ConvertCodepage, [](int slot, Bytes& a) { return AskCodePages(slot, a); });
    for (CommandId id : {cmd::JumpToLine, cmd::JumpToPos, cmd::RepeatNextCommand, cmd::InsertDate})
        SetArgumentDialog(id, [id](int slot, Bytes& a) { return AskSmallDialogArgument(slot, FrameAt(slot), id, a); });
}

}  // namespace

void RegisterFileCommands()
{
    // Argument dialogs are set before the handlers, then the other groups register their own.
    registerArgumentDialogs();
    RegisterFindDialogs();
    SetCommandHandler(cmd::SaveText, [](EditBuffer& b, const CommandCall&) { return saveText(b); });
    SetCommandHandler(cmd::SaveAs, [](EditBuffer& b, const CommandCall& c) { return saveAs(b, c.argument); });
    SetCommandHandler(cmd::SaveAndQuit, [](EditBuffer& b, const CommandCall&) { return saveAndQuit(b); });
    SetCommandHandler(cmd::Quit, [](EditBuffer& b, const CommandCall&) {
        PostCloseDocument(b.slot);
        return CommandStatus::Done;
    });
    SetCommandHandler(cmd::LoadFile, [](EditBuffer& b, const CommandCall& c) { return loadFile(b, c.argument); });
    SetCommandHandler(cmd::LoadFileInSameBuffer, [](EditBuffer& b, const CommandCall& c) { return loadFileInSameBuffer(b, c.argument); });
    SetCommandHandler(cmd::NewFile, [](EditBuffer& b, const CommandCall&) {
        ProcessCommandString(kNoName, b.slot, kOpenUnnamed);
        return CommandStatus::Done;
    });
    SetCommandHandler(cmd::NextFile, [](EditBuffer& b, const CommandCall&) {
        ActivateNeighbour(b.slot, 1);
        return CommandStatus::Done;
    });
    SetCommandHandler(cmd::PrevFile, [](EditBuffer& b, const CommandCall&) {
        ActivateNeighbour(b.slot, -1);
        return CommandStatus::Done;
    });
    RegisterBlockFileCommands();
    RegisterSmallDialogCommands();
    RegisterMultiSearchCommands();
    RegisterPrintCommands();
    RegisterCodePageCommand();
}

void UnregisterFileCommands()
{
    for (CommandId id : kCommands) SetCommandHandler(id, nullptr);
    // Clears the dialog of every catalogue command, including those the other groups set.
    for (const CommandInfo& c : CommandCatalogue()) SetArgumentDialog(c.id, nullptr);
    UnregisterPrintCommands();
    UnregisterCodePageCommand();
    UnregisterFindDialogs();
    UnregisterMultiSearchCommands();
}

}  // namespace tev
