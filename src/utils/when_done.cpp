/*
 * Implements the two non-template functions the future helpers call, which keeps the logger
 * headers out of their template header.
 */
#include "utils/when_done.h"

#include "utils/logging/error_report.h"
#include "utils/logging/zavoriz_logger.h"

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
