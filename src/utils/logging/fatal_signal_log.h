#pragma once

namespace zavoriz {

// The last words of a crashing process. After installFatalSignalHandler(), a fatal signal
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) writes one FATAL line naming the signal, then one
// FATAL line per frame of the crashing thread's backtrace, to the day's log file (when one is
// open) and to the console, and then ends the process with the signal's default action, as
// without the handler (exit status, core dump).
//
// The handler makes only async-signal-safe calls: the log file's descriptor is handed over in
// advance (LogManager does so whenever it opens or closes a log file), the time is formatted by
// hand with the UTC offset known then, glibc's backtrace is loaded at installation, and the
// main thread has a stack of its own for the handler so a stack overflow is reported too.
// Install once, early in main; calling it again does nothing.
void installFatalSignalHandler();

// The descriptor of the open log file, owned from now on (-1: none; the previous one is
// closed), and the local time's offset from UTC in seconds for the timestamps.
void setFatalSignalLogFile(int descriptor, int utcOffsetSeconds);

}  // namespace zavoriz
