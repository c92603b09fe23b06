#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fit_codec {

enum class ParsedSleepPhase { rem, deep, light, awake };

// "ParsedSleepPhase.deep"
std::string_view parsedSleepPhaseText(ParsedSleepPhase phase);

// One night from a wellness sleep file. Instants are Unix milliseconds, read in local time.
struct ParsedSleep {
    std::string id;   // "garmin_sleep_<yyyy-MM-dd>_<HH><mm>" of the local start
    int64_t date = 0; // local midnight of the start's day
    int64_t startTime = 0;
    int64_t endTime = 0;
    int64_t duration = 0; // milliseconds
    int64_t hrvAverage = 0;
    int64_t hrvMax = 0;
    std::optional<int64_t> hrvMin;
    std::optional<int64_t> remSeconds;
    std::optional<int64_t> deepSeconds;
    std::optional<int64_t> lightSeconds;
    std::optional<int64_t> awakeSeconds;
    std::optional<int64_t> stressMax;
    std::optional<int64_t> stressMin;
    std::optional<int64_t> stressAverage;
    std::map<int64_t, int64_t> heartRateSamples;
    std::map<int64_t, int64_t> hrvSamples;
    std::map<int64_t, double> respirationSamples; // always empty
    std::map<int64_t, int64_t> spo2Samples;
    std::map<int64_t, int64_t> stressSamples;
    std::map<int64_t, ParsedSleepPhase> phases;
    std::optional<int64_t> overallSleepScore;
    std::optional<int64_t> sleepRecoveryScore;
    std::optional<int64_t> sleepDurationScore;
    std::optional<int64_t> deepSleepScore;
    std::optional<int64_t> lightSleepScore;
    std::optional<int64_t> remSleepScore;
    std::optional<int64_t> awakeningsCountScore;
    std::optional<int64_t> sleepRestlessnessScore;
    std::optional<double> averageStressDuringSleep;

    // "ParsedSleep(<id>, <startTime> - <endTime>)"
    std::string toString() const;
    bool operator==(const ParsedSleep &) const = default;
};

} // namespace fit_codec
