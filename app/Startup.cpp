#include "app/Startup.h"

#include <climits>
#include <csignal>
#include <unistd.h>

#include "app/BatchMode.h"
#include "app/BatchShell.h"
#include "app/CommandLine.h"
#include "app/CommandString.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "app/SettingsStore.h"
#include "docs/Documents.h"
#include "docs/Loader.h"
#include "platform/Paths.h"

namespace tev {

namespace {

std::string currentDirectory()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

bool anyLoadRunning()
{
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
        if (!r || !b) continue;
        out << (r->named ? r->fileName : std::string("<New file>")) << ": " << b->length() << " bytes, " << b->lineCount
            << " lines" << (r->loadIncomplete ? " (incomplete)" : "") << "\n";
    }
}

// Restores the previous shell when the run ends, however it ends.
class ShellScope {
public:
    explicit ShellScope(Shell& s) : previous_(SetShell(&s)) {}
    ~ShellScope() { SetShell(previous_); }
    ShellScope(const ShellScope&) = delete;
    ShellScope& operator=(const ShellScope&) = delete;

private:
    Shell* previous_;
};

}  // namespace

int RunProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (IsBatchRun(args)) {
        std::string error;
        const std::optional<BatchRequest> request = ParseBatchArguments(args, error);
        if (!request) {
            err << "tev: " << error << "\nTry 'tev --help' for more information.\n";
            return kExitUsage;
        }
        return RunBatchMode(*request, out, err);
    }

    // A write beyond the file size limit must fail with an error the save
    // reports, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);

    BatchShell batch(err);
    ShellScope scope(batch);

    gProgram = ProgramState{};
    gProgram.ProgramDir = ConfigDir() + "/";
    gProgram.StartDirectory = currentDirectory();

    const CommandLine cl = ParseCommandLine(args, gProgram.StartDirectory);
    switch (cl.action) {
    case CommandLine::Action::Help: out << HelpText(); return kExitOk;
    case CommandLine::Action::Version: out << VersionText(); return kExitOk;
    case CommandLine::Action::Error:
        err << "tev: " << cl.error << "\nTry 'tev --help' for more information.\n";
        return kExitUsage;
    case CommandLine::Action::Run: break;
    }
    if (!cl.profileName.empty()) gProgram.ProfileName = cl.profileName;
    if (!cl.macroFileName.empty()) gProgram.MacroFileName = cl.macroFileName;

    SetBuiltInDefaults();
    gSettings.AutosavePath.assign(StateDir());
    gProfile.multiFind.SearchPath.assign(gProgram.StartDirectory);
    const std::string globalProfile = GlobalProfilePath();
    const std::string localProfile = JoinPath(gProgram.StartDirectory, kLocalProfileName);
    const SettingsLoad loaded = LoadSettings(globalProfile, localProfile);
    if (!loaded.localIgnored.empty())
        err << "tev: ignoring " << localProfile << ": " << loaded.localIgnored << "\n";

    if (cl.fileCount > kMaxCommandLineFiles) {
        shell().showMessage(-1, "Error", "More than 10 files supplied on commandline", MessageIcon::Error);
        return kExitAbandoned;
    }

    ProcessCommandString(cl.commandString, -2, kOpenNamed);
    batch.runUntil([] { return !anyLoadRunning(); });
    reportDocuments(out);
    out << "The editor window is not part of this build yet; the documents above were loaded and are closed again.\n";

    // Shutdown: settings first, then every document.
    SaveSettings(globalProfile, localProfile);
    for (int s = 0; s < kUserSlotCount; ++s) DestroyDocument(s);
    StopAllLoaders();
    batch.runPending();
    ClearDocumentTable();
    return kExitOk;
}

}  // namespace tev
