/*
 * Sets a run up, runs it without windows, and shuts it down. PrepareRun resets the global program
 * state, answers help, version and usage errors, reads both settings profiles over the built-in
 * defaults and publishes the result. RunProgram hands batch arguments to batch mode; otherwise it
 * installs a batch shell, prepares the run, shows the notices, opens the documents named in the
 * command string, waits until no load runs, reports the documents and shuts down. ShutDown must
 * come after every load has ended, because it writes the settings and then destroys the documents
 * before it stops the loaders.
 */
#include "app/Startup.h"

#include <climits>
#include <csignal>
#include <unistd.h>

#include "app/BatchMode.h"
#include "app/BatchShell.h"
#include "app/CommandLine.h"
#include "app/CommandString.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "settings/SettingsStore.h"
#include "commands/CommandCatalogue.h"
#include "documents/Documents.h"
#include "documents/Loader.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

namespace tev {

namespace {

std::string currentDirectory()
{
    // getcwd fails on a path longer than PATH_MAX or a removed directory, and the run then starts
    // from "/".
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

bool anyLoadRunning()
{
    // Walks every table slot, not only the user slots that reportDocuments lists, so a load in any
    // slot keeps the run waiting.
    for (int s = 0; s < kTableSlotCount; ++s) {
        if (const DocumentRecord* r = DocumentAt(s); r && r->load) return true;
    }
    return false;
}

void reportDocuments(std::ostream& out)
{
    for (int s = 0; s < kUserSlotCount; ++s) {
        const DocumentRecord* r = DocumentAt(s);
        const EditBuffer* b = BufferAt(s);
        // Empty slots, and slots missing either their record or their buffer, are left out of the
        // report.
        if (!r || !b) continue;
        // One line per document, e.g. "a.txt: 120 bytes, 5 lines (incomplete)"; an unnamed
        // document shows as "<New file>".
        out << (r->named ? r->fileName : std::string("<New file>")) << ": " << b->length() << " bytes, " << b->lineCount
            << " lines" << (r->loadIncomplete ? " (incomplete)" : "") << "\n";
    }
}

}  // namespace

PreparedRun PrepareRun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // A write beyond the file size limit must fail with an error the save
    // reports, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);

    PreparedRun run;
    // A fresh ProgramState, so a second call does not inherit the names or directories of an
    // earlier run.
    gProgram = ProgramState{};
    gProgram.StartDirectory = currentDirectory();

    const CommandLine cl = ParseCommandLine(args, gProgram.StartDirectory);
    switch (cl.action) {
    case CommandLine::Action::Help:
        out << HelpText();
        run.finished = true;
        return run;
    case CommandLine::Action::Version:
        out << VersionText();
        run.finished = true;
        return run;
    case CommandLine::Action::Error:
        err << "tev: " << cl.error << "\nTry 'tev --help' for more information.\n";
        run.finished = true;
        run.exitCode = kExitUsage;
        return run;
    case CommandLine::Action::Run: break;
    }
    // A non-empty problem ends start-up before any settings are read, with exit code kExitUsage.
    if (const std::string problem = TevHomeProblem(); !problem.empty()) {
        err << "tev: " << problem << "\n";
        run.finished = true;
        run.exitCode = kExitUsage;
        return run;
    }
    gProgram.ProgramDir = ConfigDir() + "/";
    // An empty name on the command line keeps the default the fresh ProgramState holds.
    if (!cl.profileName.empty()) gProgram.ProfileName = cl.profileName;
    if (!cl.macroFileName.empty()) gProgram.MacroFileName = cl.macroFileName;

    // Defaults and the multi-find search path are set before the profiles are read.
    SetBuiltInDefaults();
    gProfile.multiFind.SearchPath.assign(gProgram.StartDirectory);
    run.globalProfile = GlobalProfilePath();
    run.localProfile = JoinPath(gProgram.StartDirectory, kLocalProfileName);
    const SettingsLoad loaded = LoadSettings(run.globalProfile, run.localProfile, IsToolbarCommand);
    if (!loaded.localIgnored.empty())
        err << "tev: ignoring " << run.localProfile << ": " << loaded.localIgnored << "\n";
    // Too many files does not finish start-up: the profiles are still read, and the run reports
    // the error itself.
    run.tooManyFiles = cl.fileCount > kMaxCommandLineFiles;
    // An abandoned start writes nothing back, so it sets nothing aside.
    run.notices = HandleUnreadableProfiles(loaded, run.globalProfile, run.localProfile, !run.tooManyFiles);
    run.commandString = cl.commandString;
    // The profiles and the command line are read: what workers read from now on.
    PublishSettings();
    return run;
}

void ShowStartupNotices(const PreparedRun& run)
{
    for (const std::string& text : run.notices) shell().showMessage(-1, kSettingsMessageTitle, text, MessageIcon::Warning);
}

std::string ShutDown(const PreparedRun& run)
{
    // Settings first, then every document.
    std::string problem;
    // The documents are destroyed even when the settings could not be written; the problem text is
    // only returned.
    SaveSettings(run.globalProfile, run.localProfile, &problem);
    for (int s = 0; s < kTableSlotCount; ++s) DestroyDocument(s);
    // Loaders are stopped only after every slot's document is gone.
    StopAllLoaders();
    return problem;
}

int RunProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Batch arguments are checked first and never reach PrepareRun; a parse failure exits with
    // kExitUsage.
    if (IsBatchRun(args)) {
        std::string error;
        const std::optional<BatchRequest> request = ParseBatchArguments(args, error);
        if (!request) {
            err << "tev: " << error << "\nTry 'tev --help' for more information.\n";
            return kExitUsage;
        }
        return RunBatchMode(*request, out, err);
    }

    BatchShell batch(err);
    // For the rest of this function, shell() is the batch shell built on err, so notices and
    // errors reach the error stream.
    ShellScope scope(batch);

    const PreparedRun run = PrepareRun(args, out, err);
    if (run.finished) return run.exitCode;
    ShowStartupNotices(run);
    // The notices are shown first, then the error, and the run ends with kExitAbandoned before any
    // document opens.
    if (run.tooManyFiles) {
        shell().showMessage(-1, "Error", "More than 10 files supplied on commandline", MessageIcon::Error);
        return kExitAbandoned;
    }

    ProcessCommandString(run.commandString, -2, kOpenNamed);
    // Runs queued work until no slot has a load running, so the report sees finished loads.
    batch.runUntil([] { return !anyLoadRunning(); });
    reportDocuments(out);
    out << "The editor window is not part of this run; the documents above were loaded and are closed again.\n";

    if (const std::string problem = ShutDown(run); !problem.empty()) err << "tev: " << problem << "\n";
    // Work still queued after shutdown runs before the table is cleared.
    batch.runPending();
    ClearDocumentTable();
    return kExitOk;
}

}  // namespace tev
