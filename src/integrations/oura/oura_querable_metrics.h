#pragma once

#include "core/zavoriz_querable_metric.h"

#include <QList>

namespace zavoriz {

// The fixed catalogue entries of Oura, one table per domain ("oura.<domain>.<metric>"), built
// once on first use. Any thread.
const QList<ZavorizQuerableMetric> &querableOuraSleepMetrics();      // 26 entries
const QList<ZavorizQuerableMetric> &quearableOuraStressMetrics();    // 4
const QList<ZavorizQuerableMetric> &querableOuraSensingMetrics();    // 4
const QList<ZavorizQuerableMetric> &querableOuraActivityMetrics();   // 21

}  // namespace zavoriz
