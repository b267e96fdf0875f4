#include "app/gui/WindowedRun.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>

#include "app/CommandString.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "app/gui/FileCommands.h"
#include "app/gui/FrameMessages.h"
#include "app/gui/MacroDialogs.h"
#include "app/gui/MainFrame.h"
#include "core/CommandRuns.h"
#include "keys/MacroStoreFile.h"
#include "app/gui/QtDocumentWindows.h"
#include "app/gui/QtShell.h"
#include "documents/Autosave.h"
#include "keys/BindingMacroRunner.h"
#include "keys/KeyBindings.h"
#include "platform/Paths.h"

namespace tev {

namespace {

bool envSet(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

// The autosave sweep, between other messages of the main thread. A sweep
// never runs inside the nested loop of a modal dialog, where a command
// may be half done.
void autosaveTick(QTimer& timer)
{
    timer.setInterval(AutosaveIntervalMs());
    if (QApplication::activeModalWidget()) return;
    AutosaveSweep();
}

}  // namespace

bool WindowSystemAvailable()
{
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("QT_QPA_PLATFORM");
}

std::unique_ptr<InstanceServer> ClaimOrHandOver(const PreparedRun& run, bool& handedOver)
{
    handedOver = false;
    if (gSettings.MultipleInstances) return nullptr;
    const std::string folder = RuntimeFolder();
    std::unique_ptr<InstanceServer> server = InstanceServer::Claim(folder);
    if (server || folder.empty()) return server;
    // Another instance runs: it opens the files unless it does not answer
    // or cannot take them, and then this start opens them itself.
    handedOver = HandOverCommandString(folder, run.commandString) == HandOverResult::Accepted;
    return nullptr;
}

int RunWindowedProgram(int& argc, char** argv, const PreparedRun& run, InstanceServer* server)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tev"));
    // The desktop matches the windows to tev.desktop, and so to its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tev"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tev")));
    // The program ends when the quit protocol says so, not when the last
    // window happens to be hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    QtShell qtShell([](int slot) -> QWidget* { return FrameAt(slot); });
    Shell* previousShell = SetShell(&qtShell);
    QtDocumentWindows frames;
    DocumentWindows* previousWindows = SetDocumentWindows(&frames);
    ShowStartupNotices(run);

    const std::string keyFile = FindDataFile(gSettings.KeyBindingFile.str());
    if (!keyFile.empty()) LoadKeyBindings(keyFile);
    else ResetKeyBindings(true);
    // Problems of a macro run go to a message box over the document's window.
    InstallBindingMacroRunner();

    int code = kExitOk;
    if (run.tooManyFiles) {
        shell().showMessage(-1, "Error", "More than 10 files supplied on commandline", MessageIcon::Error);
        code = kExitAbandoned;
    } else {
        RegisterFileCommands();
        RegisterMacroCommands();
        SetBackgroundRuns(true);
        LoadMacroStore(MacroStorePath());
        SetLoopExit([] { QCoreApplication::exit(0); });
        OpenCommandString(run.commandString, -2);
        if (server) server->start([](const std::string& commands) { return OfferHandedOverCommands(commands); });

        QTimer autosave;
        autosave.setInterval(AutosaveIntervalMs());
        QObject::connect(&autosave, &QTimer::timeout, [&autosave] { autosaveTick(autosave); });
        autosave.start();

        // A command line that named only folders has opened nothing: there
        // is no window whose closing would end the loop.
        bool anyOpen = false;
        for (int s = 0; s < kUserSlotCount; ++s) anyOpen = anyOpen || SlotInUse(s);
        if (anyOpen) app.exec();
        autosave.stop();
        if (server) server->stop();
        ShutDown(run);
        SaveMacroStoreIfChanged(MacroStorePath());
        UnregisterMacroCommands();
        UnregisterFileCommands();
        // The frames of the destroyed documents go now; loads that ended
        // during shutdown report into nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::removePostedEvents(nullptr);
    }
    SetDocumentWindows(previousWindows);
    SetShell(previousShell);
    return code;
}

}  // namespace tev
