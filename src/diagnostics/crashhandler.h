#pragma once

#include <QString>

#include <functional>

// The program's crash layer. A fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) in any
// thread writes a dump file (signal, fault address, thread, backtrace) named "<id>.dmp" into the
// dump folder, moves it into the current profile's folder (stays in the dump folder without one),
// keeps the ten newest dumps of that folder, names the dump on the error output and starts the
// crash reporter when one is set (without one, the error output says how to report the crash).
// Only the first crash does this; the process then dies of the signal.
//
// The signal handler does only what is safe inside a crashing process: plain system calls on
// buffers prepared beforehand. The E-stop request is handed to a watcher thread through a pipe;
// the handler waits a bounded time for it, so a request that cannot complete (a lock the crashed
// thread held) never keeps the process from ending. Whatever the request reaches, the controller
// stops the machine by itself once the link's cycle stops (see docs/crashes.md).
namespace crashhandler {

struct Settings
{
    QString dumpDir; // where dumps are first written (created when missing)
    // The external crash reporter, none on this platform (empty: the error output says how to
    // report the crash; set but missing: logged on stderr).
    QString reporterProgram;
    QString workingDir; // the reporter's working folder
    // Runs once, on the watcher thread, when the first crash begins.
    std::function<void()> requestEStop;
    int eStopWaitMs = 500; // how long the crashing thread waits for the request to be made
};

// Installs the handlers and starts the watcher thread. False when already installed.
bool install(const Settings &settings);
// Restores the previous handlers and ends the watcher thread.
void uninstall();
bool isInstalled();

// The folder that receives the dumps now (the current profile's), empty for none.
void setProfileDir(const QString &dir);
// The connected controller's MAC text, or empty when none is connected ("00:00:00:00:00:00").
void setControllerMac(const QString &mac);

constexpr int kKeptDumps = 10;

} // namespace crashhandler
