/*
 * Builds the list of command ids and handlers for the block commands. It appends four groups in a
 * fixed order: marking and block-kind switches, clipboard, transformations, and line drawing. Each
 * handler is a one-argument action on the buffer, wrapped by always. The kind switches write the
 * shared setting, publish it, then ask for a repaint. Drawing handlers read the frame style from
 * the current settings snapshot on every call, not once at registration.
 */
#include "commands/BlockCommandHandlers.h"

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "commands/BlockCommands.h"
#include "commands/BlockTransforms.h"
#include "commands/ClipboardCommands.h"
#include "commands/CommandSupport.h"
#include "commands/LineDrawing.h"

namespace tev {

namespace {

using Handlers = std::vector<std::pair<CommandId, CommandHandler>>;

// Wraps an action that takes only the buffer. The action's own return value is dropped (for
// example 0 from CopyBlockHere without a block), so every handler built with this reports Done.
template <class Action>
CommandHandler always(Action action)
{
    // The action is captured by value, so each handler owns its own copy. The CommandCall's
    // contents are never read.
    return [action](EditBuffer& b, const CommandCall&) {
        action(b);
        return CommandStatus::Done;
    };
}

// The kind of block is shared by every document; the window shows the
// marks the other way at once. Main thread only (runs hand the switches
// there): workers read the snapshot published here.
void setColumnBlocks(EditBuffer& b, int on)
{
    gSettings.ColumnBlocks = on;
    // The write has to come before the publish. ColumnBlockMode and the other CurrentSettings
    // readers see only what has been published.
    PublishSettings();
    RequestRepaint(b);
}

void addMarking(Handlers& h)
{
    h.emplace_back(cmd::MarkWord, always(MarkCurrentWord));
    h.emplace_back(cmd::MarkLine, always(MarkCurrentLine));
    // The toggle reads gSettings itself, not the snapshot, and flips it between exactly 0 and 1.
    h.emplace_back(cmd::ToggleColumn, always([](EditBuffer& b) { setColumnBlocks(b, gSettings.ColumnBlocks ? 0 : 1); }));
    h.emplace_back(cmd::SetColumnBlock, always([](EditBuffer& b) { setColumnBlocks(b, 1); }));
    h.emplace_back(cmd::SetNormalBlock, always([](EditBuffer& b) { setColumnBlocks(b, 0); }));
    h.emplace_back(cmd::MoveToBlock, always([](EditBuffer& b) { MoveToBlockCorner(b, false); }));
    h.emplace_back(cmd::MoveToBlockEnd, always([](EditBuffer& b) { MoveToBlockCorner(b, true); }));
    h.emplace_back(cmd::CopyBlock, always(CopyBlockHere));
    h.emplace_back(cmd::MoveBlock, always(MoveBlockHere));
}

void addClipboard(Handlers& h)
{
    h.emplace_back(cmd::CopyBlockToClipbrd, always([](EditBuffer& b) { BlockToClipboard(b, false); }));
    h.emplace_back(cmd::AddBlockToClipbrd, always([](EditBuffer& b) { BlockToClipboard(b, true); }));
    h.emplace_back(cmd::CutBlockToClipbrd, always([](EditBuffer& b) { CutBlockToClipboard(b, false); }));
    h.emplace_back(cmd::CutAndAddBlockToClipbrd, always([](EditBuffer& b) { CutBlockToClipboard(b, true); }));
    h.emplace_back(cmd::PasteBlockFromClipbrd, always(PasteBlockFromClipboard));
}

void addTransforms(Handlers& h)
{
    h.emplace_back(cmd::IndentBlock, always(IndentBlock));
    h.emplace_back(cmd::UnindentBlock, always(UnindentBlock));
    h.emplace_back(cmd::BlockToUpper, always([](EditBuffer& b) { ChangeBlockCase(b, CaseChange::Upper); }));
    h.emplace_back(cmd::BlockToLower, always([](EditBuffer& b) { ChangeBlockCase(b, CaseChange::Lower); }));
    h.emplace_back(cmd::BlockToggle, always([](EditBuffer& b) { ChangeBlockCase(b, CaseChange::Toggle); }));
    h.emplace_back(cmd::BlockSpaceFix, always([](EditBuffer& b) { ConvertBlockBlanks(b, false); }));
    h.emplace_back(cmd::BlockTabFix, always([](EditBuffer& b) { ConvertBlockBlanks(b, true); }));
}

void addDrawing(Handlers& h)
{
    constexpr std::pair<CommandId, DrawDirection> kStrokes[] = {{cmd::DrawRight, DrawDirection::Right},
                                                                {cmd::DrawLeft, DrawDirection::Left},
                                                                {cmd::DrawUp, DrawDirection::Up},
                                                                {cmd::DrawDown, DrawDirection::Down}};
    // One handler per direction. The init-capture copies each direction into its own lambda, so
    // the handlers don't share the loop variable.
    for (const auto& stroke : kStrokes)
        h.emplace_back(stroke.first, always([direction = stroke.second](EditBuffer& b) {
                           // The style is read at the time of each stroke, so changing the setting
                           // needs no re-registration.
                           DrawStroke(b, direction, CurrentSettings().FrameDrawStyle);
                       }));
    h.emplace_back(cmd::FrameBlock, always([](EditBuffer& b) { FrameBlock(b, CurrentSettings().FrameDrawStyle); }));
}

}  // namespace

std::vector<std::pair<CommandId, CommandHandler>> BlockCommandHandlers()
{
    // The vector keeps the groups in the order they are added here.
    Handlers h;
    addMarking(h);
    addClipboard(h);
    addTransforms(h);
    addDrawing(h);
    return h;
}

}  // namespace tev
