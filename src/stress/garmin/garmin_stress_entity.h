#pragma once

#include "data/tables/garmin_stress_entity.h"

#include <QFuture>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The rows whose date lies in [start, end] (whole seconds, both ends included), newest first.
QFuture<std::vector<GarminStressEntity>> getGarminStressForRange(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end);

struct StressModel;

// The record of one Garmin stress-details row: each stress level above 70 counts as high stress
// and each below 30 as recovery, for the usual spacing of the day's sample offsets (60 s when
// there is only one sample). Never fails: an unreadable level text counts nothing.
StressModel stressFromGarmin(const GarminStressEntity &row);

}  // namespace zavoriz
