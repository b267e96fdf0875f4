#include "app/gui/WindowedRun.h"

#include <QApplication>
#include <QDateTime>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdlib>
#include <iostream>

#include "app/CommandString.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "app/gui/DiskWatch.h"
#include "app/gui/FileCommands.h"
#include "app/gui/FrameMessages.h"
#include "app/gui/MacroDialogs.h"
#include "app/gui/MainFrame.h"
#include "commands/CommandRuns.h"
#include "keys/MacroStoreFile.h"
#include "app/gui/QtDocumentWindows.h"
#include "settings/SettingsStore.h"
#include "app/gui/QtShell.h"
#include "documents/Autosave.h"
#include "keys/BindingMacroRunner.h"
#include "keys/KeyBindings.h"
#include "platform/EndSignals.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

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

// Offers the autosaved texts of documents a run that ended never saved:
// Recover opens the document with that text, Discard deletes it, Later
// keeps it for the next start.
void offerRecovery()
{
    for (const UnsavedAutosave& a : FindUnsavedAutosaves()) {
        const QString document =
            a.named ? QString::fromStdString(a.document) : QStringLiteral("A new document without a file name");
        const QString when = QLocale().toString(QDateTime::fromSecsSinceEpoch(a.time), QLocale::ShortFormat);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Recover unsaved text"),
                        QStringLiteral("%1 was not saved when Tev ended.\nIts text was autosaved at %2 (%3 bytes).")
                            .arg(document, when)
                            .arg(a.size));
        box.setTextFormat(Qt::PlainText);
        QPushButton* recover = box.addButton(QStringLiteral("&Recover"), QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
        QPushButton* later = box.addButton(QStringLiteral("&Later"), QMessageBox::RejectRole);
        box.setDefaultButton(recover);
        box.setEscapeButton(later);
        box.exec();
        if (box.clickedButton() == recover) RecoverAutosave(a);
        else if (box.clickedButton() == discard) DiscardAutosave(a);
    }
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
        // The loop ends by the quit rules (the last window closed) or by the
        // end of the session: a signal or the desktop's session manager.
        bool quitByTheUser = false;
        SetLoopExit([&quitByTheUser] {
            quitByTheUser = true;
            QCoreApplication::exit(0);
        });
        // The handlers only write a byte; the main loop ends the run once
        // what it is doing (a command, a save) is done.
        const int signalFd = InstallEndSignals();
        std::unique_ptr<QSocketNotifier> signals;
        if (signalFd >= 0) {
            signals = std::make_unique<QSocketNotifier>(signalFd, QSocketNotifier::Read);
            QObject::connect(signals.get(), &QSocketNotifier::activated, [signalFd] {
                if (TakeEndSignal(signalFd)) QCoreApplication::exit(0);
            });
        }
        // The desktop asks before a logout: everything is put on disk, and
        // the run goes on should the logout be cancelled.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, [&run](QSessionManager&) {
            AutosaveSweep();
            SaveSettings(run.globalProfile, run.localProfile);
        });
        OpenCommandString(run.commandString, -2);
        if (server) server->start([](const std::string& commands) { return OfferHandedOverCommands(commands); });
        offerRecovery();
        DiskWatch diskWatch;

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
        signals.reset();
        RemoveEndSignals();
        if (server) server->stop();
        // Ended from outside: what was typed since the last autosave goes to
        // the autosave files, which stay for the next start to offer.
        if (!quitByTheUser) AutosaveForSessionEnd();
        if (const std::string problem = ShutDown(run); !problem.empty()) {
            std::cerr << "tev: " << problem << "\n";
            // A logout does not wait for a message box.
            if (quitByTheUser) shell().showMessage(-1, "Settings:", problem, MessageIcon::Error);
        }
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
