/*
 * Logs a failed condition through the "check" logger and returns, so the macro's action still runs
 * afterwards.
 */
#include "utils/check.h"

#include "utils/logging/zavoriz_logger.h"

namespace zavoriz {

void reportCheckFailure(const char *condition, const char *file, int line)
{
    getLogger(QStringLiteral("check"))
        .error(QStringLiteral("Check failed: %1 at %2:%3")
                   .arg(QString::fromUtf8(condition), QString::fromUtf8(file))
                   .arg(line));
}

}  // namespace zavoriz
