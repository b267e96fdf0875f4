// The runner of the command macros of the key binding file (ids of 500 and
// above), one for the batch mode and the desktop program alike. A macro is
// a run of commands/CommandRuns.h: its steps go one after the other, each with
// its own argument, as one undo step, on a worker of the document or on
// the calling thread; a step that is not carried out ends the macro with
// that step's status.
//
// A macro calls only macros defined before it, so a run ends, but a file
// may chain thousands of them, and each level of the chain is a level of
// this thread's stack. A run that would go deeper than
// kMaxBindingMacroNesting stops as a whole: nothing after the refused call
// runs, every level returns CommandStatus::NestingTooDeep, and the problem
// is told once, when the outermost macro returns.
#pragma once

#include <functional>
#include <string>

#include "text/EditBuffer.h"
#include "commands/CommandTable.h"
#include "keys/KeyBindings.h"

namespace tev {

// Far beyond the macros people write by hand, far below what the stack holds.
constexpr int kMaxBindingMacroNesting = 100;

// Told of a run that was stopped, with the message for the user.
using BindingMacroProblem = std::function<void(EditBuffer&, const std::string& message)>;

// Runs the macro `id` of the bindings in force on `b`. Unknown when `id`
// names no macro start there.
CommandStatus RunBindingMacro(EditBuffer& b, CommandId id, const BindingMacroProblem& report);

// One step of a macro (or of a batch body): its stored argument, if any,
// goes with its command.
CommandStatus RunMacroStep(EditBuffer& b, const CommandMacroStep& step);

// Installs RunBindingMacro as the dispatcher's runner. Without `report`,
// problems go to an "Error" message from the shell, owned by the
// document's window.
void InstallBindingMacroRunner(BindingMacroProblem report = {});

}  // namespace tev
