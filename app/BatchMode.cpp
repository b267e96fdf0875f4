#include "app/BatchMode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fstream>
#include <sstream>

#include "app/BatchPrint.h"
#include "app/BatchShell.h"
#include "documents/ErrorList.h"
#include "platform/InstanceChannel.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "app/SettingsStore.h"
#include "core/BufferJobs.h"
#include "core/Dispatcher.h"
#include "core/TextStore.h"
#include "documents/BlockFiles.h"
#include "documents/CodePageConversion.h"
#include "documents/DocumentTable.h"
#include "documents/Documents.h"
#include "documents/FileErrors.h"
#include "documents/Loader.h"
#include "documents/Saving.h"
#include "keys/BindingMacroRunner.h"
#include "keys/KeyBindings.h"
#include "platform/Paths.h"
#include "search/FindCommands.h"
#include "search/MultiCommands.h"

namespace tev {

namespace {

constexpr std::size_t kMaxBodyFile = 4 << 20;

bool readBodyFile(const std::string& path, std::string& out, std::string& error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = path + ": " + FileErrorText(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxBodyFile) {
        error = path + ": not a regular file of at most 4 MB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        error = path + ": cannot be read";
        return false;
    }
    out = text.str();
    return true;
}

std::string nameOf(CommandId id)
{
    if (const CommandRow* row = CommandRowOf(id); row && !row->name.empty()) return std::string(row->name);
    for (const CommandName& n : KeyBindings().names)
        if (n.id == id) return n.name;
    return "?";
}

// The document a batch run edits, and where its commands report failures.
struct BatchDocument {
    DocumentRecord record;
    EditBuffer buffer;
    std::string failure;
};

BatchDocument* gCurrent = nullptr;

std::string saveProblem(const DocumentRecord& record)
{
    return record.fileError.empty() ? "nothing was written" : record.fileError;
}

// Commands that reach files: carried out here without a window.
void registerFileCommands()
{
    SetCommandHandler(cmd::SaveText, [](EditBuffer& b, const CommandCall&) {
        BatchDocument& d = *gCurrent;
        if (!SaveDocument(d.record, b, d.record.fileName, false)) {
            if (d.failure.empty()) d.failure = "could not be saved: " + saveProblem(d.record);
            return CommandStatus::RefusedNoArgument;
        }
        return CommandStatus::Done;
    });
    SetCommandHandler(cmd::SaveAs, [](EditBuffer& b, const CommandCall& c) {
        BatchDocument& d = *gCurrent;
        ArgReader r(*c.argument);
        const std::optional<std::string> name = r.text();
        if (!name || name->empty()) return CommandStatus::RefusedBadArgument;
        std::string full;
        if (FullPathName(*name, full) != 0) full = *name;
        d.record.fileName = full;
        d.record.named = 1;
        d.record.loadIncomplete = 0;
        // SaveAs names the file to write: whatever is there is meant to go.
        d.record.diskStamp = d.record.diskSeen = StampOf(full);
        if (!SaveDocument(d.record, b, full, false)) {
            if (d.failure.empty()) d.failure = "could not be saved as " + full + ": " + saveProblem(d.record);
            return CommandStatus::RefusedNoArgument;
        }
        return CommandStatus::Done;
    });
    RegisterBlockFileCommands();
}

void unregisterFileCommands()
{
    SetCommandHandler(cmd::SaveText, nullptr);
    SetCommandHandler(cmd::SaveAs, nullptr);
    SetCommandHandler(cmd::ReadBlock, nullptr);
    SetCommandHandler(cmd::WriteBlock, nullptr);
}

// A macro of the key binding file runs through the shared runner; a run it
// stops is the failure of the file being edited.
CommandStatus runBindingMacro(EditBuffer& b, CommandId id)
{
    return RunBindingMacro(b, id, [](EditBuffer&, const std::string& message) {
        if (gCurrent && gCurrent->failure.empty()) gCurrent->failure = message;
    });
}

CommandStatus runStep(EditBuffer& b, const CommandMacroStep& step)
{
    return RunMacroStep(b, step);
}

std::string describe(CommandStatus s, CommandId id)
{
    std::string text = nameOf(id) + ": ";
    switch (s) {
    case CommandStatus::NotAvailable: return text + "not available in this version";
    case CommandStatus::RefusedNoArgument: return text + "needs an argument (it would ask in a dialog)";
    case CommandStatus::Failed: return text + (gCurrent && !gCurrent->buffer.refusal.empty() ? gCurrent->buffer.refusal : "failed");
    default: return text + StatusText(s);
    }
}

// Loads, edits and possibly saves one file; "" on success, else the problem.
std::string runOnFile(BatchShell& batch, const std::string& name, const std::vector<std::vector<CommandMacroStep>>& bodies)
{
    std::string full;
    if (const int e = FullPathName(name, full)) return FileErrorText(e);
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) return FileErrorText(errno);
    if (S_ISDIR(st.st_mode)) return FileErrorText(EISDIR);

    BatchDocument doc;
    doc.record.slot = 0;
    doc.record.hasWindow = 0;
    doc.buffer.slot = 0;
    ReadFileIntoBuffer(doc.record, doc.buffer, full);
    if (doc.record.loadIncomplete || !doc.record.named)
        return doc.record.fileError.empty() ? "could not be read completely" : "cannot be loaded: " + doc.record.fileError;

    // The compiler messages of the build, when an error server runs.
    if (auto errors = FetchErrorList(RuntimeFolder(), doc.record.fileName, 1000)) ApplyErrorList(doc.buffer, *errors);
    gCurrent = &doc;
    std::string problem;
    for (const auto& steps : bodies) {
        for (const CommandMacroStep& step : steps) {
            const CommandStatus s = runStep(doc.buffer, step);
            // A command that started a worker finishes before the next runs.
            batch.runUntil([&doc] { return !IsDocumentBusy(doc.record, doc.buffer) && !RunningBufferJobs(&doc.buffer); });
            if (s != CommandStatus::Done || !doc.failure.empty()) {
                problem = doc.failure.empty() ? describe(s, step.command) : doc.failure;
                break;
            }
        }
        if (!problem.empty()) break;
    }
    ClearPendingArguments();
    gCurrent = nullptr;
    return problem;
}

}  // namespace

bool IsBatchRun(const std::vector<std::string>& args)
{
    for (const std::string& a : args) {
        if (a == "--") return false;
        if (a == "--exec" || a == "--exec-file" || a.rfind("--exec=", 0) == 0 || a.rfind("--exec-file=", 0) == 0) return true;
    }
    return false;
}

std::optional<BatchRequest> ParseBatchArguments(const std::vector<std::string>& args, std::string& error)
{
    BatchRequest req;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            req.files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        bool isFile = false;
        if (a == "--exec" || a == "--exec-file") {
            if (i + 1 >= args.size()) {
                error = "option '" + a + "' needs a value";
                return std::nullopt;
            }
            value = args[++i];
            isFile = a == "--exec-file";
        } else if (a.rfind("--exec=", 0) == 0) {
            value = a.substr(7);
        } else if (a.rfind("--exec-file=", 0) == 0) {
            value = a.substr(12);
            isFile = true;
        } else {
            error = "option '" + a + "' cannot be used with --exec";
            return std::nullopt;
        }
        if (isFile) {
            std::string body;
            if (!readBodyFile(value, body, error)) return std::nullopt;
            value = body;
        }
        req.bodies.push_back(value);
    }
    if (req.bodies.empty()) {
        error = "no --exec or --exec-file given";
        return std::nullopt;
    }
    if (req.files.empty()) {
        error = "--exec needs at least one file";
        return std::nullopt;
    }
    return req;
}

int RunBatchMode(const BatchRequest& request, std::ostream& out, std::ostream& err)
{
    std::signal(SIGXFSZ, SIG_IGN);
    BatchShell batch(err);
    ShellScope scope(batch);

    if (const std::string problem = TevHomeProblem(); !problem.empty()) {
        err << "tev: " << problem << "\n";
        return kBatchUsage;
    }
    char cwd[PATH_MAX];
    gProgram = ProgramState{};
    gProgram.ProgramDir = ConfigDir() + "/";
    gProgram.StartDirectory = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    SetBuiltInDefaults();
    const std::string localProfile = JoinPath(gProgram.StartDirectory, kLocalProfileName);
    const SettingsLoad loaded = LoadSettings(GlobalProfilePath(), localProfile);
    // A batch run writes no settings back: a profile it cannot read is only reported.
    for (const std::string& text : HandleUnreadableProfiles(loaded, GlobalProfilePath(), localProfile, false))
        shell().showMessage(-1, kSettingsMessageTitle, text, MessageIcon::Warning);
    // No questions in a batch run: every file is loaded whatever its size.
    gSettings.WarnFileSizeMb = 2000;

    const std::string bindings = FindDataFile(gSettings.KeyBindingFile.str());
    if (bindings.empty()) ResetKeyBindings(true);
    else LoadKeyBindings(bindings);

    std::vector<std::vector<CommandMacroStep>> bodies;
    for (const std::string& body : request.bodies) {
        std::vector<CommandMacroStep> steps;
        if (auto e = ParseMacroBody(body, KeyBindings(), steps)) {
            err << "tev: --exec: " << e->message << "\n";
            return kBatchUsage;
        }
        bodies.push_back(std::move(steps));
    }

    registerFileCommands();
    RegisterSearchCommands();
    RegisterBatchMultiCommands(out, err, [] { return gCurrent ? gCurrent->record.fileName : std::string(); });
    RegisterCodePageCommand();
    RegisterBatchPrintCommands({[] { return gCurrent ? gCurrent->record.fileName : std::string(); },
                                [](const std::string& m) { if (gCurrent && gCurrent->failure.empty()) gCurrent->failure = m; }});
    SetBindingMacroRunner(runBindingMacro);
    int result = kBatchOk;
    for (const std::string& file : request.files) {
        const std::string problem = runOnFile(batch, file, bodies);
        batch.runPending();
        if (!problem.empty()) {
            err << "tev: " << file << ": " << problem << "\n";
            result = kBatchFailed;
            break;
        }
    }
    SetBindingMacroRunner(nullptr);
    UnregisterMultiCommands();
    UnregisterBatchPrintCommands();
    UnregisterCodePageCommand();
    UnregisterSearchCommands();
    unregisterFileCommands();
    return result;
}

std::string BatchHelpText()
{
    return "Batch mode:\n"
           "  tev --exec 'BODY' [--exec 'BODY'...] [--exec-file PATH] FILE...\n"
           "      Runs editor commands on each FILE without opening a window, then ends.\n"
           "      BODY uses the macro grammar of key binding files: command names, with\n"
           "      arguments in parentheses where they take any, and quoted texts that are\n"
           "      typed, e.g.  --exec 'CursorDocEnd \"last line\" NewLine SaveText'.\n"
           "      Nothing is saved unless a command saves (SaveText, SaveAs(\"name\")).\n"
           "      A body that does not parse, a file that cannot be read, a command that is\n"
           "      refused or not available, or a failed save ends the run with a message\n"
           "      on standard error and exit status 1 (2 for a usage error).\n";
}

}  // namespace tev
