#pragma once

#include "data/tables/apple_health_activity.h"
#include "data/tables/apple_health_vital.h"
#include "platform/health_kit_bridge.h"

#include <QFuture>
#include <QString>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The stored word of a bridge data type, compared in lower case: "heart_rate_variability_sdnn"
// gives "hrv_sdnn", "active_energy_burned" "active_energy", ...; any other the lower-cased name.
QString mapHealthDataTypeToString(const QString &dataType);

// HealthKit activity points as one row per source and local day of their start
// ("<source id with '.' as '_'>_<yyyy-MM-dd>"), in order of first appearance: the totals of the
// six activity types (steps and flights rounded, exercise time divided by 60 and rounded; a type
// without points stays null), the distinct device ids as JSON and the first point's source name.
// Throws std::invalid_argument for a point whose value is not a number.
struct AppleHealthActivityProcessor {
    static std::vector<AppleHealthActivitiesCompanion> processActivityData(const std::vector<HealthDataPoint> &points);
};

// One vital row per point, in order, id "<source id with '.' as '_'>_<uuid>". Throws
// std::invalid_argument for a point whose value is not a number.
struct AppleHealthVitalsProcessor {
    static std::vector<AppleHealthVitalsCompanion> processVitalsData(const std::vector<HealthDataPoint> &points);
};

// Stores the companions in one transaction, each replacing a row of the same id; a failing row
// rolls the whole batch back and fails the future.
QFuture<void> batchSaveAppleHealthActivitiesToDb(ZavorizDatabase &database,
                                                 std::vector<AppleHealthActivitiesCompanion> activities);
QFuture<void> batchSaveAppleHealthVitalsToDb(ZavorizDatabase &database, std::vector<AppleHealthVitalsCompanion> vitals);

// The statistics of one day's vital rows: {"average", "min", "max" (reals), "count", "samples"
// (integers)}, zeros included; an empty map for no rows.
Value calculateDailyVitalStats(const std::vector<AppleHealthVital> &rows);

}  // namespace zavoriz
