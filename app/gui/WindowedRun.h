// The desktop run: the window system, the documents' windows, the message
// loop and the shutdown after the last window has closed.
#pragma once

#include <memory>

#include "app/Startup.h"
#include "platform/InstanceChannel.h"

namespace tev {

class InstanceServer;

// Needs a display. Returns the exit code. `server`, when given, serves the
// command strings of later starts while the program runs.
int RunWindowedProgram(int& argc, char** argv, const PreparedRun& run, InstanceServer* server = nullptr);

// Before the windowed run: unless several instances are allowed, either
// claims the single-instance socket (returned) or hands the command string
// to the instance that holds it (`handedOver` set: this start is done).
std::unique_ptr<InstanceServer> ClaimOrHandOver(const PreparedRun& run, bool& handedOver);

// Whether a window system can be reached (a display, or a Qt platform
// chosen explicitly).
bool WindowSystemAvailable();

}  // namespace tev
