#pragma once

#include "core/value.h"
#include "training/model/training_session_model.h"
#include "core/zone_bounds.h"

#include <QDateTime>

#include <optional>
#include <string>
#include <vector>

namespace zavoriz {

struct SessionLap;

// One point of a session's route preview.
struct CrumbTrailLocation {
    double lat = 0;
    double lng = 0;
    QDateTime time; // local
    bool operator==(const CrumbTrailLocation &) const = default;
};

// Builds a Lap from its training_session_laps row: parses the sample columns, derives pace
// (60 / speed, speeds being km/h), adds up the time per heart-rate and pace zone and fills
// averages and maxima the row lacks from the samples. A malformed sample item is skipped and
// logged; the rest of the lap is read. Nullopt (with *error) for a row without start or end time.
std::optional<Lap> fromEntityLap(const SessionLap &row, const std::vector<HrZoneBounds> &heartRateZones,
                                 const std::vector<PaceZoneBounds> &paceZones, QString *error = nullptr);

// The seven sample columns of a lap row as the database holds them (UTF-8 bytes), read without a
// text object per column; a null column is absent. The session readers pass these with rows
// whose own sample columns they left null.
struct LapSampleTexts {
    std::optional<std::string> altitude, distance, position, speed, cadence, power, hr;
};
std::optional<Lap> fromEntityLap(const SessionLap &row, const LapSampleTexts &samples,
                                 const std::vector<HrZoneBounds> &heartRateZones,
                                 const std::vector<PaceZoneBounds> &paceZones, QString *error = nullptr);

// Route preview points from parsed position samples {"timestamp": ms, "latitude", "longitude"};
// sorts `samples` in place by timestamp and skips (with a warning) malformed ones.
std::vector<CrumbTrailLocation> createCrumbTrailLocationsFromParsedSamples(ValueList &samples);

// Kilometres (or km/h) to miles (mph).
inline double convertValueToMiles(double value)
{
    return value * 0.621371;
}

} // namespace zavoriz
