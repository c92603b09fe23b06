#pragma once

#include "stress/stress_model.h"

#include <QFuture>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The stress records of [start, end]: the Oura stress summaries, then the Polar cardio loads,
// then the Garmin stress details, each newest first; never merged. Fails with a database error.
QFuture<std::vector<StressModel>> getStressForRange(ZavorizDatabase &database, const QDateTime &start,
                                                    const QDateTime &end);

}  // namespace zavoriz
