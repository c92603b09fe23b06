/*
 * Sends the process's last-resort errors to the log by three routes: Qt's messages, std::terminate
 * and fatal signals. The first two have their handlers here; the third is installed from the
 * logging utilities. The crash reporting functions only log whether a DSN is set, masked before it
 * is written.
 */
#include "app/uncaught_error_handler.h"

#include "utils/logging/fatal_signal_log.h"
#include "utils/logging/zavoriz_logger.h"

#include <QUrl>
#include <QtGlobal>

#include <cstdlib>

namespace zavoriz {

namespace {

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Messages without a category, or in Qt's "default" one, are tagged "qt"; others keep their
    // category name as the tag.
    const QString tag = context.category && qstrcmp(context.category, "default") != 0
                            ? QString::fromUtf8(context.category)
                            : QStringLiteral("qt");
    switch (type) {
    case QtDebugMsg:
        LogManager::write(LogLevel::Debug, tag, message);
        break;
    case QtInfoMsg:
        LogManager::write(LogLevel::Info, tag, message);
        break;
    case QtWarningMsg:
        LogManager::write(LogLevel::Warning, tag, message);
        break;
    case QtCriticalMsg:
        LogManager::write(LogLevel::Error, tag, message);
        break;
    case QtFatalMsg:
        LogManager::write(LogLevel::Fatal, tag, message);
        break;   // Qt aborts after the handler returns
    }
}

// Must not return, as std::terminate requires. The current exception is null when terminate was
// called directly, so that case gets a text of its own.
[[noreturn]] void terminateHandler()
{
    const std::exception_ptr error = std::current_exception();
    if (error)
        reportUncaughtError(QStringLiteral("the process"), error);
    else
        reportUncaughtError(QStringLiteral("the process"), QStringLiteral("terminate called without an exception"));
    // Has to come before the abort, which runs no destructors and would lose what is still
    // buffered.
    LogManager::shutdown();   // flushes the file
    std::abort();
}

}  // namespace

void installUncaughtErrorHandler()
{
    qInstallMessageHandler(messageHandler);
    std::set_terminate(terminateHandler);
    installFatalSignalHandler();
}

// An empty DSN stays empty, and one that does not parse or has no host becomes "***" as a whole.
// Otherwise a user name such as abc turns into "***" and the password is dropped, while the host
// stays readable.
QString maskDsn(const QString &dsn)
{
    QUrl url(dsn);
    if (!url.isValid() || url.host().isEmpty())
        return dsn.isEmpty() ? QString() : QStringLiteral("***");
    if (!url.userName().isEmpty())
        url.setUserName(QStringLiteral("***"));
    url.setPassword(QString());
    return url.toString();
}

// Only emptiness decides the result: a malformed DSN also returns true and is logged as "***".
bool initializeCrashReporting(const QString &dsn)
{
    if (dsn.isEmpty()) {
        getLogger(QStringLiteral("crash")).info(QStringLiteral("Crash reporting: no DSN configured; errors are logged"));
        return false;
    }
    getLogger(QStringLiteral("crash")).info(QStringLiteral("Crash reporting: uncaught errors are logged; DSN ") + maskDsn(dsn));
    return true;
}

}  // namespace zavoriz
