/*
 * Keeps the program's single macro store and connects it to the dispatcher. While recording is on,
 * Recorder gets each dispatched request and appends it to the last macro, the recording slot.
 * ToggleRecording and StopRecording switch recording and take back the command that stopped it.
 * PlayMacroAt hands a private copy of a macro's steps to a command run. InstallMacroCommands must
 * run before recording or the RecordMacro and PlayMacro commands do anything;
 * UninstallMacroCommands detaches them.
 */
#include "keys/Macros.h"

#include "commands/MouseCursor.h"

#include "commands/CommandRuns.h"
#include "commands/Dispatcher.h"
#include "platform/ProgramReset.h"

namespace tev {

namespace {

// The function-local static is built on first use.
MacroStore& store()
{
    static MacroStore s;
    return s;
}

// The dispatcher's view of the recording. Steps come only from the main
// thread: the dispatcher records nothing that runs inside a run.
class Recorder final : public CommandRecorder {
public:
    bool isRecording() const override { return store().recording; }
    // At the limit the step is not stored and lastTaken_ turns false, so its argument and a later
    // dropLastStep leave the previous step alone.
    void recordStep(const CommandRequest& r) override
    {
        std::vector<RecordedStep>& steps = slot().steps;
        if (steps.size() >= kMaxRecordedSteps) {
            lastTaken_ = false;
            return;
        }
        steps.push_back(RecordedStep{r.id, r.count, r.args.keyCode, r.args.character, std::nullopt});
        lastTaken_ = true;
    }
    void recordArgument(const CommandArgs& argument) override
    {
        if (lastTaken_ && !slot().steps.empty()) slot().steps.back().argument = argument;
    }
    void dropLastStep() override
    {
        if (lastTaken_ && !slot().steps.empty()) slot().steps.pop_back();
        lastTaken_ = false;
    }

private:
    // back() relies on macros never being empty.
    static RecordedMacro& slot() { return store().macros.back(); }
    bool lastTaken_ = false;  // the last step offered was stored (not over the limit)
};

Recorder gRecorder;

// Takes back the step of the command now running, when it was recorded.
void dropCurrentStep(CommandId id)
{
    std::vector<RecordedStep>& steps = store().macros.back().steps;
    // The step is taken back only when the dispatcher says this command was recorded and the last
    // stored step has the same id.
    if (CurrentCommandRecorded() && !steps.empty() && steps.back().command == id) steps.pop_back();
}

}  // namespace

MacroStore& Macros()
{
    return store();
}

void ToggleRecording()
{
    MacroStore& s = store();
    if (!s.recording) {
        // shrink_to_fit gives back the memory of the previous recording.
        s.macros.back().steps.clear();
        s.macros.back().steps.shrink_to_fit();
        // PlayMacro then plays the new recording.
        s.currentMacro = s.recordIndex();
        s.recording = true;
        return;
    }
    StopRecording(cmd::RecordMacro);
}

void StopRecording(CommandId stopping)
{
    MacroStore& s = store();
    if (!s.recording) return;
    s.recording = false;
    s.currentMacro = s.recordIndex();
    dropCurrentStep(stopping);
}

void RecordMacroStep(const EditBuffer& b, const CommandRequest& request)
{
    // Nothing is recorded while a command macro, a repetition or a playback runs in this document.
    if (!store().recording || b.busy.bindingMacros || b.busy.repeats || b.busy.macroPlayback) return;
    gRecorder.recordStep(request);
    // The argument attaches only when recordStep stored the step.
    if (request.args.block) gRecorder.recordArgument(*request.args.block);
}

CommandStatus PlayMacroAt(EditBuffer& b, std::size_t index)
{
    const MacroStore& s = store();
    if (index >= s.macros.size()) return CommandStatus::Done;
    // The run's own copy: the store may change under a running playback.
    auto macro = std::make_shared<const std::vector<RecordedStep>>(s.macros[index].steps);
    RunRequest request;
    request.kind = RunKind::Playback;
    // An index past the copy returns false, which ends the run.
    request.steps = [macro](std::uint64_t index, CommandRequest& step) {
        if (index >= macro->size()) return false;
        // The request borrows the argument from the copy, which the shared_ptr in this lambda
        // keeps alive.
        step = (*macro)[static_cast<std::size_t>(index)].request();
        return true;
    };
    return StartCommandRun(b, std::move(request));
}

std::string CutMacroName(const std::string& name)
{
    if (name.size() <= kMaxMacroNameLength) return name;
    std::size_t n = kMaxMacroNameLength;
    // Not inside a UTF-8 sequence: back up over continuation bytes.
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return name.substr(0, n);
}

void NameRecording(const std::string& name)
{
    MacroStore& s = store();
    // At kMaxMacros nothing changes, the name included.
    if (s.macros.size() >= kMaxMacros) return;
    s.macros.back().name = CutMacroName(name);
    // The named macro keeps its index, so a currentMacro that pointed at the slot now designates
    // the named macro.
    s.macros.emplace_back();
}

void RenameMacro(std::size_t index, const std::string& name)
{
    MacroStore& s = store();
    // Only named macros can be renamed; the slot index and anything past it are ignored.
    if (index < s.namedCount()) s.macros[index].name = CutMacroName(name);
}

void DeleteMacro(std::size_t index)
{
    MacroStore& s = store();
    if (index >= s.namedCount()) return;
    s.macros.erase(s.macros.begin() + static_cast<std::ptrdiff_t>(index));
    // Example: with currentMacro 5, deleting macro 2 makes it 4.
    if (s.currentMacro == index) s.currentMacro = s.recordIndex();
    else if (s.currentMacro > index) --s.currentMacro;
}

void InstallMacroCommands()
{
    SetCommandRecorder(&gRecorder);
    // A mouse move goes into a recording as one jump to where it ended.
    SetMouseJumpRecorder([](EditBuffer& b, Pos pos) {
        // The position is stored as one number item.
        const CommandArgs where = CommandArgs().addNumber(pos);
        RecordMacroStep(b, ArgumentRequest(cmd::JumpToPos, where));
    });
    SetCommandHandler(cmd::RecordMacro, [](EditBuffer&, const CommandCall&) {
        ToggleRecording();
        return CommandStatus::Done;
    });
    SetCommandHandler(cmd::PlayMacro, [](EditBuffer& b, const CommandCall&) {
        // When termination was requested, nothing plays.
        if (TerminateRequested()) return CommandStatus::Done;
        // Recording stops before playback starts, so the playback is not recorded and PlayMacro's
        // own step is taken back.
        StopRecording(cmd::PlayMacro);
        return PlayMacroAt(b, store().currentMacro);
    });
}

void UninstallMacroCommands()
{
    SetCommandRecorder(nullptr);
    SetMouseJumpRecorder(nullptr);
    SetCommandHandler(cmd::RecordMacro, nullptr);
    SetCommandHandler(cmd::PlayMacro, nullptr);
}

namespace {
const ResetRegistration kReset{kLayerKeys, [] { store() = MacroStore{}; }};
}  // namespace

}  // namespace tev
