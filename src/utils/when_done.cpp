#include "utils/when_done.h"

#include "app/zavoriz_logger.h"

#include <QException>

namespace zavoriz {

void reportFutureFailure(const QString &what, const QString &error)
{
    getLogger(QStringLiteral("async")).error(what + QStringLiteral(" failed"), error);
}

QString describeException(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const QUnhandledException &wrapped) {
        if (wrapped.exception())
            return describeException(wrapped.exception());
        return QStringLiteral("unknown error");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return QStringLiteral("unknown error");
}

}  // namespace zavoriz
