#pragma once

#include "settings/athlete_settings/athlete_settings.h"

#include <QString>

#include <vector>

namespace zavoriz {

// The texts of zone bounds as the zone editors show and read them. Failures throw
// AthleteSettingsFormatError with the message an editor shows to the user.

// Decimal minutes as m:ss, the seconds rounded half away from zero (7.47 -> 7:28, 4.999 -> 4:60).
QString formatPace(double minutes);
// m:ss back to decimal minutes; seconds are not limited to 0-59 (5:75 -> 6.25). Exactly one
// colon, else "Invalid pace format".
double parsePace(const QString &text);
// Shortest text that reads back as the same real, always with a fraction (55.0, 84.5).
QString formatReal(double value);
// A finite real number; "Invalid double: <text>" otherwise.
double parseReal(const QString &text);
// A whole decimal number (a sign allowed, surrounding spaces ignored).
qint64 parseInteger(const QString &text);
std::optional<qint64> tryParseInteger(const QString &text);

// The editable texts of one zone row: what the user types, read back only when saving.
struct ZoneRowTexts {
    QString name;
    QString lowerBound;
    QString upperBound;
    bool operator==(const ZoneRowTexts &) const = default;
};

// Rows from zones (heart rate as integers, pace as m:ss, power as reals) and back. Reading a
// row back throws on a bound that does not parse; the colour is always that of the kind.
std::vector<ZoneRowTexts> zoneRows(const std::vector<HeartRateZone> &zones);
std::vector<ZoneRowTexts> zoneRows(const std::vector<PaceZone> &zones);
std::vector<ZoneRowTexts> zoneRows(const std::vector<PowerZone> &zones);
std::vector<HeartRateZone> heartRateZonesFromRows(const std::vector<ZoneRowTexts> &rows);
std::vector<PaceZone> paceZonesFromRows(const std::vector<ZoneRowTexts> &rows);
std::vector<PowerZone> powerZonesFromRows(const std::vector<ZoneRowTexts> &rows);

// Pace rows in another unit: every bound that reads as m:ss is converted and written again as
// m:ss; a bound that does not read stays as typed (saving reports it).
std::vector<ZoneRowTexts> convertPaceRows(std::vector<ZoneRowTexts> rows, SpeedUnit from, SpeedUnit to);

// The rows a new zone starts with.
ZoneRowTexts newHeartRateZoneRow(); // "New Zone", "0", "0"
ZoneRowTexts newPaceZoneRow();      // "New Zone", "5:00", "6:00"
ZoneRowTexts newPowerZoneRow();     // "New Zone", "0", "100"

// Five heart-rate zones from the maximum heart rate: upper bounds at 60, 70, 80 and 90 percent,
// computed in double precision and rounded half away from zero, the last zone ending at max.
std::vector<HeartRateZone> automaticHeartRateZones(qint64 maxHeartRate);

} // namespace zavoriz
