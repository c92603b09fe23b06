#pragma once

#include "core/zavoriz_querable_metric.h"

#include <QList>

namespace zavoriz {

// The fixed catalogue entries of Garmin ("garmin.<domain>.<metric>"), one table per domain in
// its fixed order, built once on first use. Any thread; nobody changes them.
const QList<ZavorizQuerableMetric> &querableGarminTrainingColumns();  // 41 entries
const QList<ZavorizQuerableMetric> &querableGarminSleepColumns();     // 28
const QList<ZavorizQuerableMetric> &querableGarminStressColumns();    // 6
const QList<ZavorizQuerableMetric> &querableGarminActivityColumns();  // 29

// The catalogue's Garmin metrics: sleep, training, activity and stress in that order (104).
const QList<ZavorizQuerableMetric> &querableGarminMetrics();

}  // namespace zavoriz
