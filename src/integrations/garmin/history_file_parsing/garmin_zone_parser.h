#pragma once

#include "settings/athlete_settings/athlete_settings.h"

#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

struct GarminHeartRateZonesResult {
    std::vector<HeartRateZone> zones;   // five
    qint64 maxHeartRateUsed = 0;

    bool operator==(const GarminHeartRateZonesResult &) const = default;
};

struct GarminPowerZonesResult {
    ZoneSets<PowerZone> zonesBySport;   // lower-cased sport -> seven zones, in first-read order
    qint64 ftp = 0;

    bool operator==(const GarminPowerZonesResult &) const = default;
};

// The zone files of a Garmin Connect export ("*heartRateZones.json", "*powerZones.json").
// A file that cannot be read or holds values of the wrong type gives none, logged.
std::optional<GarminHeartRateZonesResult> parseGarminHeartRateZones(const QString &path);
std::optional<GarminPowerZonesResult> parseGarminPowerZones(const QString &path);

} // namespace zavoriz
