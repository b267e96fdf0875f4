#include "commands/CommandTable.h"

#include <array>

#include "commands/EditingCommands.h"

namespace tev {

namespace {

// Index id + 1: the typed character at 0, then every id up to the last
// catalogue command. The slots of ids that name no command, and of id 20
// (which is served by ClearBlock's row), stay without traits.
using Rows = std::array<CommandRow, kLastCatalogueId + 2>;

std::size_t indexOf(CommandId id)
{
    if (id == cmd::ClearBlockAlias) id = cmd::ClearBlock;
    return static_cast<std::size_t>(id + 1);
}

Rows build()
{
    Rows rows{};
    for (CommandId id = cmd::TypedCharacter; id <= kLastCatalogueId; ++id) {
        if (id == cmd::ClearBlockAlias) continue;
        rows[indexOf(id)].traits = CatalogueTraits(id);
        rows[indexOf(id)].arguments = CatalogueArguments(id);
    }
    for (const CommandInfo& c : CommandCatalogue()) rows[indexOf(c.id)].name = c.name;
    for (auto& [id, handler] : EditingCommandHandlers()) rows[indexOf(id)].handler = std::move(handler);
    return rows;
}

Rows& rows()
{
    static Rows table = build();
    return table;
}

CommandRow* rowOf(CommandId id)
{
    if (id < cmd::TypedCharacter || id > kLastCatalogueId) return nullptr;
    CommandRow& row = rows()[indexOf(id)];
    return row.traits != 0 ? &row : nullptr;
}

}  // namespace

const CommandRow* CommandRowOf(CommandId id)
{
    return rowOf(id);
}

void SetCommandHandler(CommandId id, CommandHandler handler)
{
    if (CommandRow* row = rowOf(id)) row->handler = std::move(handler);
}

void SetArgumentDialog(CommandId id, ArgumentDialog dialog)
{
    if (CommandRow* row = rowOf(id)) row->dialog = std::move(dialog);
}

}  // namespace tev
