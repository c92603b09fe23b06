#pragma once

#include "data/tables/apple_health_sleep.h"
#include "platform/health_kit_bridge.h"

#include "core/value.h"

#include <vector>

namespace zavoriz {

// Turns the HealthKit sleep samples of one import into sleep sessions, one per source and
// calendar day of the sample's start, each a row of "apple_health_sleeps" (durations in whole
// minutes); a session ends at the latest end of its samples. Stores nothing: the Apple Health import saves the rows. Stateless; any thread.
class AppleHealthSleepProcessor final {
public:
    // One row per session, in the order the sessions' keys first occur. Every row carries the
    // table's required columns. Logs counts and the session's figures, never a whole hypnogram
    // at more than debug level.
    static std::vector<AppleHealthSleepsCompanion> processSleepData(const std::vector<HealthDataPoint> &points);

    // The session key: the source id with "." as "_", "_", the start's date (yyyy-MM-dd).
    static QString sessionKey(const HealthDataPoint &point);
    // The summary of the raw samples of one session, sorted by start.
    static ValueMap buildHealthDataJson(const std::vector<HealthDataPoint> &sorted);
    // Adds the sample's points to the hypnogram: its start and every 300 s before its end, then
    // its end; a key already present keeps its place and takes the new phase.
    static void addToHypnogram(ValueMap &hypnogram, const HealthDataPoint &point, const QString &phase);
};

} // namespace zavoriz
