#pragma once

// Asks the program to end the way its own Quit command does when the desktop
// or a user says so from outside: SIGTERM (kill, the desktop's logout),
// SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away).
//
// The signal handler only writes a byte to a pipe; the request runs later on
// the thread that called WatchQuitSignals, inside its event loop, where it
// may save files and close the connection. A second signal of the same
// kind while that runs ends the process at once, as the signal normally
// would, so a user is never left with a program that will not stop.

#include <QtCore/QObject>
#include <functional>

namespace pintaro {

// Runs onQuit (once) on the calling thread when one of the signals arrives.
// Call it once, on the user-interface thread, after the event loop's
// application object exists. graceMs later the event loop is told to exit
// even when onQuit's sequence has not finished.
void WatchQuitSignals(std::function<void()> onQuit, int graceMs = 5000);

} // namespace pintaro
