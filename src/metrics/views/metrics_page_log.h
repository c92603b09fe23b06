#pragma once

#include "utils/logging/zavoriz_logger.h"

#include <QString>

namespace zavoriz {

// The log of MetricsPage, whose members are spread over the metrics_page*.cpp files.
inline Logger metricsPageLog()
{
    return getLogger(QStringLiteral("MetricsExplorerPage"));
}

} // namespace zavoriz
