#include "utils/when_done.h"

#include "app/zavoriz_logger.h"

namespace zavoriz {

void reportFutureFailure(const QString &what, const QString &error)
{
    getLogger(QStringLiteral("async")).error(what + QStringLiteral(" failed"), error);
}

}  // namespace zavoriz
