// The signals that end a session (SIGTERM at a logout, a shutdown or a
// kill; SIGHUP when the terminal goes; SIGINT for Ctrl-C) turned into a
// byte on a pipe, so that the main loop, not the handler, ends the run:
// the handler only writes the signal's number (async-signal-safe), and the
// main thread reads it when it next looks (a socket notifier), after the
// command or save it is in has finished.
#pragma once

namespace tev {

// Installs the handlers; returns the pipe's read end (non-blocking), or
// -1 when no pipe could be made (the signals then keep their defaults).
int InstallEndSignals();

// Reads what the handlers wrote; the number of the last signal, 0 when
// none was pending.
int TakeEndSignal(int readFd);

// Gives the signals their defaults back and closes the pipe.
void RemoveEndSignals();

}  // namespace tev
