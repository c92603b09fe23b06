#include "utils/when_done.h"

#include "app/uncaught_error_handler.h"
#include "app/zavoriz_logger.h"

namespace zavoriz {

void reportFutureFailure(const QString &what, const QString &error)
{
    getLogger(QStringLiteral("async")).error(what + QStringLiteral(" failed"), error);
}

QString describeException(std::exception_ptr error)
{
    return describeError(error);
}

}  // namespace zavoriz
