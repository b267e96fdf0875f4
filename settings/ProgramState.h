// Process-wide state of the running program. Plain globals, changed on the
// main thread only (start-up, the command string, the frames).
#pragma once

#include <string>

namespace tev {

struct ProgramState {
    std::string ProgramDir;          // writable files: profile, macro store (ends with "/")
    std::string StartDirectory;      // current directory at start-up: the local profile's home
    std::string ProfileName = "TEV.INI";
    std::string MacroFileName = "Macros.Tev";
    int NewShellLayout = 1;
    int ReadOnlyMode = 0;
    int HexOnOpen = 0;
    std::int64_t PendingLine = 1;
    int PendingColumn = 1;
    int LastActiveSlot = -1;
    int QuitCancelled = 0;
    int ClosingLastWindow = 0;

    bool operator==(const ProgramState&) const = default;
};

extern ProgramState gProgram;

}  // namespace tev
