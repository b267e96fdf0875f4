/*
 * Runs the key binding file's command macros as command runs, keeping a per-thread count of how
 * deeply macros are nested. RunBindingMacro checks that count before starting, turns each stored
 * step into a request, and raises the count for the length of StartCommandRun. A refusal sets a
 * thread flag; the first place that sees depth zero on a non-worker thread reports it once and
 * clears the flag.
 */
#include "keys/BindingMacroRunner.h"

#include <memory>
#include <optional>

#include "commands/CommandRuns.h"
#include "commands/Dispatcher.h"
#include "commands/WindowCatchUp.h"
#include "platform/Shell.h"

namespace tev {

namespace {

// Nesting is a matter of one thread's stack, so each thread counts its own.
struct NestingState {
    int depth = 0;
    bool tooDeep = false;  // set by the refused call, told and cleared at depth 0
};
thread_local NestingState tNesting;

// Raises this thread's depth for its lifetime; the destructor lowers it on any exit from the
// scope.
class NestingLevel {
public:
    NestingLevel() { ++tNesting.depth; }
    ~NestingLevel() { --tNesting.depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

// The first name bound to `id`, else the id's number as text.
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
    if (step.args.empty()) return ExecuteCommand(b, step.command);
    const CommandArgs block(step.args);
    return ExecuteCommand(b, ArgumentRequest(step.command, block));
}

CommandStatus RunBindingMacro(EditBuffer& b, CommandId id, const BindingMacroProblem& report)
{
    // The steps stay alive under the run even if the bindings are reloaded.
    std::shared_ptr<const KeyBindingSet> set = KeyBindingsSnapshot();
    const std::optional<std::int32_t> start = MacroStartIndex(*set, id);
    if (!start) return CommandStatus::Unknown;
    // The check comes before this call's own level is entered, so with 100 levels open the 101st
    // call is refused.
    if (tNesting.depth >= kMaxBindingMacroNesting) {
        tNesting.tooDeep = true;
        return CommandStatus::NestingTooDeep;
    }
    // Each step's argument block goes with the step's request.
    auto arguments = std::make_shared<std::vector<CommandArgs>>();
    RunRequest request;
    request.kind = RunKind::BindingMacro;
    // Steps run from the macro's first step until one whose command is -1; checking `index` alone
    // first keeps `first + index` from wrapping.
    request.steps = [set, arguments, first = static_cast<std::size_t>(*start)](std::uint64_t index, CommandRequest& step) {
        const std::size_t i = first + static_cast<std::size_t>(index);
        if (index >= set->macroSteps.size() || i >= set->macroSteps.size() || set->macroSteps[i].command == -1) return false;
        const CommandMacroStep& s = set->macroSteps[i];
        step = CommandRequest{s.command};
        if (!s.args.empty()) {
            // One shared slot holds the current step's block, replaced at each step, so the
            // pointer stays valid until the next step is fetched.
            arguments->assign(1, CommandArgs(s.args));
            step.args.block = &arguments->front();
        }
        return true;
    };
    // Any status but Done ends the macro, so an inner refusal stops every outer level too.
    request.stopsRun = [](CommandStatus s) { return s != CommandStatus::Done; };
    // A run that went to a worker tells of its end on the main thread.
    request.finished = [set, id, report](EditBuffer& buffer, CommandStatus s) {
        // Inside StartCommandRun the depth is at least one, so this reports only for a finish that
        // arrives later, outside any run.
        if (s == CommandStatus::NestingTooDeep && tNesting.depth == 0 && !OnWorkerThread()) {
            tNesting.tooDeep = false;
            if (report) report(buffer, tooDeepMessage(*set, id));
        }
    };
    CommandStatus status;
    {
        NestingLevel level;
        status = StartCommandRun(b, std::move(request));
    }
    if (tNesting.depth == 0 && tNesting.tooDeep && !OnWorkerThread()) {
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
