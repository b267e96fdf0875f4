// Entry point of the editor.
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "app/BatchMode.h"
#include "app/BatchShell.h"
#include "app/ErrorServerRun.h"
#include "app/Startup.h"
#if TEV_WITH_WINDOWS
#include "app/gui/PdfPages.h"
#include "app/gui/WindowedRun.h"
#endif

int main(int argc, char** argv)
{
    // The character set of the user's locale decides whether the code page
    // setting's default means UTF-8; only the character classes are taken
    // from it, so numbers keep their C form.
    std::setlocale(LC_CTYPE, "");
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (tev::IsErrorServerRun(args)) return tev::RunErrorServer(args, std::cerr);
#if TEV_WITH_WINDOWS
    tev::InstallPdfPages();
    // A batch run (--exec) opens no windows and needs no display.
    if (tev::IsBatchRun(args)) return tev::RunProgram(args, std::cout, std::cerr);
    // The command line comes first: help, version and usage errors need
    // no display either.
    const tev::PreparedRun run = tev::PrepareRun(args, std::cout, std::cerr);
    if (run.finished) return run.exitCode;
    if (!tev::WindowSystemAvailable()) {
        tev::BatchShell messages(std::cerr);
        const tev::ShellScope scope(messages);
        tev::ShowStartupNotices(run);
        std::cerr << "tev: no display to open windows on (DISPLAY is not set)\n";
        if (const std::string problem = tev::ShutDown(run); !problem.empty()) std::cerr << "tev: " << problem << "\n";
        return tev::kExitAbandoned;
    }
    bool handedOver = false;
    const std::unique_ptr<tev::InstanceServer> server = tev::ClaimOrHandOver(run, handedOver);
    // The running instance opens the files; this start writes no settings.
    if (handedOver) return tev::kExitOk;
    return tev::RunWindowedProgram(argc, argv, run, server.get());
#else
    return tev::RunProgram(args, std::cout, std::cerr);
#endif
}
