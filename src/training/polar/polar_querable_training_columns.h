#pragma once

#include <QString>

#include <vector>

namespace zavoriz {

// One metric of the metric catalogue: its variable string, the description shown to the user,
// whether it is a per-sample series within a session (intra-day) and whether its value is a
// category rather than a number.
struct QuerableTrainingMetric {
    QString variable;
    QString description;
    bool intraDay = false;
    bool categorisable = false;
    bool operator==(const QuerableTrainingMetric &) const = default;
};

// The Polar training metrics of the catalogue ("polar.training.<metric>"), in catalogue order;
// 53 entries ("position_samples" twice). Built once on first use; any thread.
const std::vector<QuerableTrainingMetric> &polarQuerableTrainingColumns();

} // namespace zavoriz
