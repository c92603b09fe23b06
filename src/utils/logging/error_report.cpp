/*
 * Turns an exception nobody handled into text and logs it as one ERROR event. The exception_ptr
 * overload gets the text from describeError and passes it to the string overload, which does the
 * logging.
 */
#include "utils/logging/error_report.h"

#include "utils/logging/zavoriz_logger.h"

#include <QException>

namespace zavoriz {

QString describeError(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const QUnhandledException &wrapped) {
        // Caught before std::exception, its base class, or the wrapper's own what() would hide the
        // wrapped error's text.
        return wrapped.exception() ? describeError(wrapped.exception()) : QStringLiteral("unknown error");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void reportUncaughtError(const QString &where, std::exception_ptr error)
{
    reportUncaughtError(where, describeError(error));
}

void reportUncaughtError(const QString &where, const QString &error)
{
    getLogger(QStringLiteral("uncaught")).error(QStringLiteral("Uncaught error in ") + where, error);
}

}  // namespace zavoriz
