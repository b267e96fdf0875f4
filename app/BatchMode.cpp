#include "app/BatchMode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/BatchPrint.h"
#include "app/BatchShell.h"
#include "documents/ErrorList.h"
#include "platform/InstanceChannel.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "settings/SettingsStore.h"
#include "text/TextStore.h"
#include "commands/BufferJobs.h"
#include "commands/CommandCatalogue.h"
#include "commands/Dispatcher.h"
#include "documents/BlockFiles.h"
#include "documents/CodePageConversion.h"
#include "documents/DocumentTable.h"
#include "documents/Documents.h"
#include "documents/FileErrors.h"
#include "documents/Loader.h"
#include "documents/Saving.h"
#include "keys/BindingMacroRunner.h"
#include "keys/KeyBindings.h"
#include "keys/Macros.h"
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

// A document of a batch run.
struct BatchDocument {
    DocumentRecord record;
    EditBuffer buffer;
};

// The documents of one file's run: the file named on the command line,
// then those its commands open (LoadFile, NewFile), in that order. The
// commands act on the current one; the run fails with the first problem a
// command reports.
struct BatchRun {
    std::vector<std::unique_ptr<BatchDocument>> documents;
    // Closed ones stay until the run ends: the command that closed one may
    // still be looking at it.
    std::vector<std::unique_ptr<BatchDocument>> closed;
    BatchDocument* current = nullptr;
    std::string failure;
};

BatchRun* gRun = nullptr;

void fail(const std::string& message)
{
    if (gRun && gRun->failure.empty()) gRun->failure = message;
}

std::string saveProblem(const DocumentRecord& record)
{
    return record.fileError.empty() ? "nothing was written" : record.fileError;
}

std::string nameOf(const DocumentRecord& record)
{
    return record.named ? record.fileName : std::string("the new document");
}

// Reads a file (or, unnamed, nothing) into a new document of the run and
// makes it current; "" or the problem.
std::string openDocument(const std::string& name, bool named)
{
    auto doc = std::make_unique<BatchDocument>();
    const int slot = static_cast<int>(gRun->documents.size());
    if (slot >= kUserSlotCount) return "no more than " + std::to_string(kUserSlotCount) + " documents can be open";
    doc->record.slot = slot;
    doc->record.hasWindow = 0;
    doc->record.named = named ? 1 : 0;
    doc->buffer.slot = slot;
    ReadFileIntoBuffer(doc->record, doc->buffer, named ? name : std::string(kNoName));
    if (doc->record.loadIncomplete || (named && !doc->record.named))
        return doc->record.fileError.empty() ? name + " could not be read completely"
                                              : name + " cannot be loaded: " + doc->record.fileError;
    // The compiler messages of the build, when an error server runs.
    if (named)
        if (auto errors = FetchErrorList(RuntimeFolder(), doc->record.fileName, 1000)) ApplyErrorList(doc->buffer, *errors);
    gRun->current = doc.get();
    gRun->documents.push_back(std::move(doc));
    return {};
}

// The open document of a full file name, if any.
BatchDocument* documentNamed(const std::string& full)
{
    for (const auto& d : gRun->documents)
        if (d->record.named && d->record.fileName == full) return d.get();
    return nullptr;
}

std::optional<std::string> nameArgument(const CommandCall& c)
{
    if (!c.argument) return std::nullopt;
    ArgReader r(*c.argument);
    std::optional<std::string> name = r.text();
    if (!name || name->empty()) return std::nullopt;
    return name;
}

bool saveCurrent(BatchDocument& d, EditBuffer& b)
{
    if (!d.record.named) {
        fail("SaveText: the new document has no name (SaveAs(\"name\") gives it one)");
        return false;
    }
    if (!SaveDocument(d.record, b, d.record.fileName, false)) {
        fail("could not be saved: " + saveProblem(d.record));
        return false;
    }
    return true;
}

// Closes the current document; the one after it (or before it, at the end)
// becomes current. The last one closed ends the run's commands.
void closeCurrent()
{
    auto& docs = gRun->documents;
    for (std::size_t i = 0; i < docs.size(); ++i) {
        if (docs[i].get() != gRun->current) continue;
        gRun->closed.push_back(std::move(docs[i]));
        docs.erase(docs.begin() + static_cast<std::ptrdiff_t>(i));
        gRun->current = docs.empty() ? nullptr : docs[std::min(i, docs.size() - 1)].get();
        return;
    }
}

void switchDocument(int direction)
{
    auto& docs = gRun->documents;
    for (std::size_t i = 0; i < docs.size(); ++i) {
        if (docs[i].get() != gRun->current) continue;
        const auto n = static_cast<std::ptrdiff_t>(docs.size());
        gRun->current = docs[static_cast<std::size_t>(((static_cast<std::ptrdiff_t>(i) + direction) % n + n) % n)].get();
        return;
    }
}

// Commands that reach files and documents: carried out here without a
// window, over the run's documents.
void registerFileCommands()
{
    SetCommandHandler(cmd::SaveText, [](EditBuffer& b, const CommandCall&) {
        return saveCurrent(*gRun->current, b) ? CommandStatus::Done : CommandStatus::RefusedNoArgument;
    });
    SetCommandHandler(cmd::SaveAs, [](EditBuffer& b, const CommandCall& c) {
        BatchDocument& d = *gRun->current;
        const std::optional<std::string> name = nameArgument(c);
        if (!name) return CommandStatus::RefusedBadArgument;
        std::string full;
        if (FullPathName(*name, full) != 0) full = *name;
        d.record.fileName = full;
        d.record.named = 1;
        d.record.loadIncomplete = 0;
        // SaveAs names the file to write: whatever is there is meant to go.
        d.record.diskStamp = d.record.diskSeen = StampOf(full);
        if (!SaveDocument(d.record, b, full, false)) {
            fail("could not be saved as " + full + ": " + saveProblem(d.record));
            return CommandStatus::RefusedNoArgument;
        }
        return CommandStatus::Done;
    });
    SetCommandHandler(cmd::NewFile, [](EditBuffer&, const CommandCall&) {
        const std::string problem = openDocument(kNoName, false);
        if (!problem.empty()) fail("NewFile: " + problem);
        return problem.empty() ? CommandStatus::Done : CommandStatus::RefusedNoArgument;
    });
    // A file already open becomes current again, as its window would come
    // to the front.
    SetCommandHandler(cmd::LoadFile, [](EditBuffer&, const CommandCall& c) {
        const std::optional<std::string> name = nameArgument(c);
        if (!name) return CommandStatus::RefusedBadArgument;
        std::string full;
        if (const int e = FullPathName(*name, full)) {
            fail("LoadFile: " + *name + ": " + FileErrorText(e));
            return CommandStatus::RefusedNoArgument;
        }
        if (BatchDocument* open = documentNamed(full)) {
            gRun->current = open;
            return CommandStatus::Done;
        }
        const std::string problem = openDocument(full, true);
        if (!problem.empty()) fail("LoadFile: " + problem);
        return problem.empty() ? CommandStatus::Done : CommandStatus::RefusedNoArgument;
    });
    // Unsaved changes are never thrown away: nobody can be asked whether to
    // save them.
    SetCommandHandler(cmd::LoadFileInSameBuffer, [](EditBuffer& b, const CommandCall& c) {
        const std::optional<std::string> name = nameArgument(c);
        if (!name) return CommandStatus::RefusedBadArgument;
        BatchDocument& d = *gRun->current;
        if (b.modified) {
            fail("LoadFileInSameBuffer: " + nameOf(d.record) + " has unsaved changes (SaveText first)");
            return CommandStatus::RefusedNoArgument;
        }
        std::string full;
        if (FullPathName(*name, full) != 0) full = *name;
        const auto keep = std::find_if(gRun->documents.begin(), gRun->documents.end(),
                                       [&](const auto& p) { return p.get() == &d; });
        const auto at = keep - gRun->documents.begin();
        closeCurrent();
        const std::string problem = openDocument(full, true);
        if (!problem.empty()) {
            fail("LoadFileInSameBuffer: " + problem);
            return CommandStatus::RefusedNoArgument;
        }
        // The new text takes the old one's place in the order of documents.
        auto& docs = gRun->documents;
        std::rotate(docs.begin() + at, docs.end() - 1, docs.end());
        return CommandStatus::Done;
    });
    SetCommandHandler(cmd::NextFile, [](EditBuffer&, const CommandCall&) {
        switchDocument(1);
        return CommandStatus::Done;
    });
    SetCommandHandler(cmd::PrevFile, [](EditBuffer&, const CommandCall&) {
        switchDocument(-1);
        return CommandStatus::Done;
    });
    SetCommandHandler(cmd::Quit, [](EditBuffer& b, const CommandCall&) {
        if (b.modified) {
            fail("Quit: " + nameOf(gRun->current->record) + " has unsaved changes (SaveText or SaveAndQuit)");
            return CommandStatus::RefusedNoArgument;
        }
        closeCurrent();
        return CommandStatus::Done;
    });
    SetCommandHandler(cmd::SaveAndQuit, [](EditBuffer& b, const CommandCall&) {
        if (!saveCurrent(*gRun->current, b)) return CommandStatus::RefusedNoArgument;
        closeCurrent();
        return CommandStatus::Done;
    });
    RegisterBlockFileCommands();
    // Recording and playing need no window; the run starts with an empty
    // recording and leaves the macro store alone.
    InstallMacroCommands();
}

void unregisterFileCommands()
{
    for (CommandId id : {cmd::SaveText, cmd::SaveAs, cmd::ReadBlock, cmd::WriteBlock, cmd::NewFile, cmd::LoadFile,
                         cmd::LoadFileInSameBuffer, cmd::NextFile, cmd::PrevFile, cmd::Quit, cmd::SaveAndQuit})
        SetCommandHandler(id, nullptr);
    UninstallMacroCommands();
}

// A macro of the key binding file runs through the shared runner; a run it
// stops is the failure of the file being edited.
CommandStatus runBindingMacro(EditBuffer& b, CommandId id)
{
    return RunBindingMacro(b, id, [](EditBuffer&, const std::string& message) { fail(message); });
}

std::string describe(CommandStatus s, CommandId id, const EditBuffer& b)
{
    std::string text = nameOf(id) + ": ";
    switch (s) {
    // Every command of the catalogue is carried out by the windowed program;
    // one without a handler here works only through its dialogs.
    case CommandStatus::NotAvailable: return text + "needs the window (it works through a dialog)";
    case CommandStatus::RefusedNoArgument: return text + "needs an argument (it would ask in a dialog)";
    case CommandStatus::Failed: return text + (!b.refusal.empty() ? b.refusal : "failed");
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

    BatchRun run;
    gRun = &run;
    std::string problem = openDocument(full, true);
    if (!problem.empty()) {
        gRun = nullptr;
        // The file named on the command line: its name stands before the message.
        return problem.substr(full.size() + 1);
    }
    for (const auto& steps : bodies) {
        for (const CommandMacroStep& step : steps) {
            // Every document closed: nothing left to run on.
            if (!run.current) break;
            BatchDocument& doc = *run.current;
            const CommandStatus s = RunMacroStep(doc.buffer, step);
            // A command that started a worker finishes before the next runs.
            batch.runUntil([&doc] { return !IsDocumentBusy(doc.record, doc.buffer) && !RunningBufferJobs(&doc.buffer); });
            if (s != CommandStatus::Done || !run.failure.empty()) {
                problem = run.failure.empty() ? describe(s, step.command, doc.buffer) : run.failure;
                break;
            }
        }
        if (!problem.empty()) break;
    }
    gRun = nullptr;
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
    const SettingsLoad loaded = LoadSettings(GlobalProfilePath(), localProfile, IsToolbarCommand);
    // A batch run writes no settings back: a profile it cannot read is only reported.
    for (const std::string& text : HandleUnreadableProfiles(loaded, GlobalProfilePath(), localProfile, false))
        shell().showMessage(-1, kSettingsMessageTitle, text, MessageIcon::Warning);
    // No questions in a batch run: every file is loaded whatever its size.
    gSettings.WarnFileSizeMb = 2000;
    PublishSettings();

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
    RegisterBatchMultiCommands(out, err, [] { return gRun && gRun->current ? gRun->current->record.fileName : std::string(); });
    RegisterCodePageCommand();
    RegisterBatchPrintCommands({[] { return gRun && gRun->current ? gRun->current->record.fileName : std::string(); },
                                [](const std::string& m) { fail(m); }});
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
           "      LoadFile(\"name\") and NewFile open further documents, NextFile and\n"
           "      PrevFile switch between them, Quit and SaveAndQuit close the current one;\n"
           "      RecordMacro and PlayMacro record and play within the run.\n"
           "      A body that does not parse, a file that cannot be read, a command that is\n"
           "      refused or needs the window, unsaved changes that Quit would drop, or a\n"
           "      failed save ends the run with a message on standard error and exit\n"
           "      status 1 (2 for a usage error).\n";
}

}  // namespace tev
