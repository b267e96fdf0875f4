// The desktop run: the window system, the documents' windows, the message
// loop and the shutdown after the last window has closed.
#pragma once

#include "app/Startup.h"

namespace tev {

// Needs a display. Returns the exit code.
int RunWindowedProgram(int& argc, char** argv, const PreparedRun& run);

// Whether a window system can be reached (a display, or a Qt platform
// chosen explicitly).
bool WindowSystemAvailable();

}  // namespace tev
