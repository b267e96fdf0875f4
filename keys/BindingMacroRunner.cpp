#include "keys/BindingMacroRunner.h"

#include <memory>
#include <optional>

#include "core/Dispatcher.h"
#include "core/Journal.h"
#include "platform/Shell.h"

namespace tev {

namespace {

// Nesting is a matter of one thread's stack, so each thread counts its own.
struct NestingState {
    int depth = 0;
    bool tooDeep = false;  // set by the refused call, told and cleared at depth 0
};
thread_local NestingState tNesting;

class NestingLevel {
public:
    NestingLevel() { ++tNesting.depth; }
    ~NestingLevel() { --tNesting.depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

class BusyWithMacro {
public:
    explicit BusyWithMacro(EditBuffer& b) : b_(b) { ++b_.bindingMacrosRunning; }
    ~BusyWithMacro() { --b_.bindingMacrosRunning; }
    BusyWithMacro(const BusyWithMacro&) = delete;
    BusyWithMacro& operator=(const BusyWithMacro&) = delete;

private:
    EditBuffer& b_;
};

std::string macroName(const KeyBindingSet& set, CommandId id)
{
    for (const CommandName& n : set.names)
        if (n.id == id) return n.name;
    return std::to_string(id);
}

std::string tooDeepMessage(const KeyBindingSet& set, CommandId id)
{
    return "Command macro \"" + macroName(set, id) + "\" stopped: its macros call macros more than " +
           std::to_string(kMaxBindingMacroNesting) + " levels deep.";
}

}  // namespace

CommandStatus RunMacroStep(EditBuffer& b, const CommandMacroStep& step)
{
    if (!step.args.empty()) SetMacroStepArgument(step.args);
    return ExecuteCommand(b, step.command, 0, 0, 0);
}

CommandStatus RunBindingMacro(EditBuffer& b, CommandId id, const BindingMacroProblem& report)
{
    // The steps stay alive under the run even if the bindings are reloaded.
    const std::shared_ptr<const KeyBindingSet> set = KeyBindingsSnapshot();
    const std::optional<std::int32_t> start = MacroStartIndex(*set, id);
    if (!start) return CommandStatus::Unknown;
    if (tNesting.depth >= kMaxBindingMacroNesting) {
        tNesting.tooDeep = true;
        return CommandStatus::NestingTooDeep;
    }
    CommandStatus status = CommandStatus::Done;
    {
        NestingLevel level;
        BusyWithMacro busy(b);
        UndoGroup group(b);
        for (auto i = static_cast<std::size_t>(*start); i < set->macroSteps.size() && set->macroSteps[i].command != -1; ++i) {
            status = RunMacroStep(b, set->macroSteps[i]);
            if (status != CommandStatus::Done) break;
        }
    }
    if (tNesting.depth == 0 && tNesting.tooDeep) {
        tNesting.tooDeep = false;
        if (report) report(b, tooDeepMessage(*set, id));
    }
    return status;
}

void InstallBindingMacroRunner(BindingMacroProblem report)
{
    if (!report)
        report = [](EditBuffer& b, const std::string& message) {
            shell().showMessage(b.slot, "Error", message, MessageIcon::Error);
        };
    SetBindingMacroRunner([report = std::move(report)](EditBuffer& b, CommandId id) {
        return RunBindingMacro(b, id, report);
    });
}

}  // namespace tev
