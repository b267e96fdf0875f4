/*
 * Carries out Print and PrintBlock without a window or dialog. print takes the target from the
 * profile's print port, matched against the listed print queues, fills a request with the current
 * page setup and the file name the hooks supply, and starts it. Every problem goes to hooks.fail,
 * including one reported when the print finishes. RegisterBatchPrintCommands installs both
 * handlers with copies of the hooks, and UnregisterBatchPrintCommands clears them.
 */
#include "app/BatchPrint.h"

#include "text/EditBuffer.h"
#include "commands/BlockMarking.h"
#include "commands/CommandTable.h"
#include "print/PrintJob.h"
#include "print/PrintTarget.h"
#include "settings/Settings.h"

namespace tev {

namespace {

CommandStatus print(EditBuffer& b, bool block, const BatchPrintHooks& hooks)
{
    // Every message starts with this prefix, so it names the command that failed.
    const char* name = block ? "PrintBlock: " : "Print: ";
    if (block) {
        if (!HasBlock(b)) {
            hooks.fail(std::string(name) + "no block is marked");
            return CommandStatus::Failed;
        }
        // PrintBlock switches the profile's print source to the block, and nothing here sets it
        // back afterwards.
        gProfile.print.PrintSource = kPrintBlock;
    }
    PrintTarget target;
    std::string error;
    if (!ResolvePrintTarget(gProfile.print.PrintPort.str(), ListPrintQueues(), target, error)) {
        hooks.fail(name + error);
        return CommandStatus::Failed;
    }
    PrintRequest request;
    request.setup = CurrentPageSetup();
    request.target = target;
    request.fileName = hooks.fileName();
    // The callback keeps its own copies of the fail hook and the prefix, since it is stored in the
    // request. An outcome with an empty error reports nothing.
    request.finished = [fail = hooks.fail, name](EditBuffer&, const PrintOutcome& o) {
        if (!o.error.empty()) fail(name + o.error);
    };
    if (!StartPrint(b, std::move(request), error)) {
        hooks.fail(name + error);
        return CommandStatus::Failed;
    }
    return CommandStatus::Done;
}

}  // namespace

void RegisterBatchPrintCommands(BatchPrintHooks hooks)
{
    SetCommandHandler(cmd::Print, [hooks](EditBuffer& b, const CommandCall&) { return print(b, false, hooks); });
    SetCommandHandler(cmd::PrintBlock, [hooks](EditBuffer& b, const CommandCall&) { return print(b, true, hooks); });
}

void UnregisterBatchPrintCommands()
{
    SetCommandHandler(cmd::Print, nullptr);
    SetCommandHandler(cmd::PrintBlock, nullptr);
}

}  // namespace tev
