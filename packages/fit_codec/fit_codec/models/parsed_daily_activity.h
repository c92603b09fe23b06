#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fit_codec {

// Samples of a day as (time in ms, value), ascending by time, one per time.
using DaySamples = std::vector<std::pair<int64_t, int64_t>>;

// One day from a wellness monitoring file. Daily totals are the largest value seen, not sums.
struct ParsedDailyActivity {
    std::string id;   // "garmin_activity_<yyyy-MM-dd>"
    int64_t date = 0; // local midnight of the earliest message's day
    int64_t steps = 0;
    double distanceMeters = 0;
    int64_t activeTimeSeconds = 0;
    int64_t activeCalories = 0;
    int64_t bmrCalories = 0;
    int64_t minHeartRate = 0;
    int64_t maxHeartRate = 0;
    int64_t averageHeartRate = 0;
    int64_t moderateIntensitySeconds = 0;
    int64_t vigorousIntensitySeconds = 0;
    int64_t floorsClimbed = 0;
    DaySamples heartRateSamples;
    DaySamples activityLevelSamples;
    int64_t averageStressLevel = 0;
    int64_t maxStressLevel = 0;
    int64_t restStressDurationSeconds = 0;
    int64_t activityStressDurationSeconds = 0;

    // "ParsedDailyActivity(<id>, <date>)"
    std::string toString() const;
    bool operator==(const ParsedDailyActivity &) const = default;
};

} // namespace fit_codec
