// Gives commands a handler that does nothing, for the life of the object,
// and puts the handlers they had back afterwards. Rules that hold for every
// built command (menu states, the gating) are tested with it on commands
// whose subsystem is not built yet.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "commands/CommandTable.h"

namespace tev::test {

class StubCommands {
public:
    StubCommands(std::initializer_list<CommandId> ids) : StubCommands(std::vector<CommandId>(ids)) {}
    explicit StubCommands(const std::vector<CommandId>& ids)
    {
        for (const CommandId id : ids) {
            const CommandRow* row = CommandRowOf(id);
            saved_.emplace_back(id, row ? row->handler : CommandHandler{});
            SetCommandHandler(id, [](EditBuffer&, const CommandCall&) { return CommandStatus::Done; });
        }
    }
    ~StubCommands()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) SetCommandHandler(it->first, it->second);
    }
    StubCommands(const StubCommands&) = delete;
    StubCommands& operator=(const StubCommands&) = delete;

private:
    std::vector<std::pair<CommandId, CommandHandler>> saved_;
};

}  // namespace tev::test
