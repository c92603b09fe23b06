#pragma once

#include "utils/logging/error_report.h"

#include <QString>

namespace zavoriz {

// The top-level error handler of the process. installUncaughtErrorHandler() routes every Qt
// message (qDebug ... qFatal) into the app log, and makes an exception that nothing caught
// (std::terminate) log "Uncaught error: <what>" at ERROR before the process ends. Work started
// without anyone awaiting it reports its failures through reportUncaughtError (utils/logging/error_report.h;
// whenDone and logFailures in utils/ do), and the application object catches what escapes an event handler,
// so the app keeps running. A crash (a fatal signal) writes the signal and a backtrace to the log
// before the process ends (utils/logging/fatal_signal_log.h). Call once, first thing in main; any
// thread may report.
void installUncaughtErrorHandler();

// Crash reporting: on this platform uncaught errors go to the log; a configured DSN is noted
// (without its key) so a report sender can be plugged in. Returns whether a DSN is set.
bool initializeCrashReporting(const QString &dsn);
// The DSN with its public key replaced by "***" (for logs).
QString maskDsn(const QString &dsn);

}  // namespace zavoriz
