/*
 * Turns the zone floors of two export files into closed ranges with a lower and an upper bound.
 * Both parsers read the whole JSON list first, then derive each upper bound from the floor of the
 * next zone; only the top zone needs another source, the maximum heart rate or the FTP. The heart
 * rate parser uses a single entry, while the power parser walks the list and keeps one set of
 * zones per sport. An exception in either is logged and gives nullopt, never a partly filled
 * result.
 */
#include "integrations/garmin/history_file_parsing/garmin_zone_parser.h"

#include "core/value.h"
#include "integrations/garmin/history_file_parsing/garmin_export_json.h"
#include "utils/logging/zavoriz_logger.h"

#include <algorithm>
#include <cmath>

namespace zavoriz {

using namespace garmin_export;

namespace {

Logger garminZoneLog()
{
    return getLogger(QStringLiteral("garmin_zones"));
}

// Zones of one kind all carry the same colour, so only name and bounds tell them apart.
constexpr quint32 garminHeartRateZoneColor = 0xFFF44336;
constexpr quint32 garminPowerZoneColor = 0xFFFF9800;

// Null gives nullopt, so the caller can report missing data by itself. Anything else that is not
// held as an integer throws; no rounding or conversion from text is tried.
std::optional<qint64> strictInteger(const Value &object, const char *key)
{
    const Value &v = object[key];
    if (v.isNull())
        return std::nullopt;
    if (!v.isInt())
        throw ExportValueError(QStringLiteral("\"%1\" must be an integer").arg(QLatin1String(key)));
    return v.toInt();
}

} // namespace

std::optional<GarminHeartRateZonesResult> parseGarminHeartRateZones(const QString &path)
{
    try {
        const ValueList entries = readJsonList(path);
        if (entries.empty()) {
            garminZoneLog().warning(QStringLiteral("No heart rate zones in %1").arg(path));
            return std::nullopt;
        }
        // Only the first entry is used; further entries are neither read nor checked.
        const Value &first = entries.front();
        if (!first.isMap())
            throw ExportValueError(QStringLiteral("a zone entry must be an object"));
        std::optional<qint64> floors[5];
        const char *floorKeys[] = {"zone1Floor", "zone2Floor", "zone3Floor", "zone4Floor", "zone5Floor"};
        for (int i = 0; i < 5; ++i)
            floors[i] = strictInteger(first, floorKeys[i]);
        const std::optional<qint64> maximum = strictInteger(first, "maxHeartRateUsed");
        // All six values are needed: the loop below dereferences every floor and the maximum
        // without another test.
        if (!maximum || std::any_of(std::begin(floors), std::end(floors), [](const auto &f) { return !f; })) {
            garminZoneLog().warning(
                QStringLiteral("Missing required heart rate zone data in file: %1").arg(path));
            return std::nullopt;
        }
        GarminHeartRateZonesResult result;
        result.maxHeartRateUsed = *maximum;
        // Each zone ends one beat below the next floor and the fifth ends at the maximum. Floors
        // of 100, 120, 140, 160 and 180 with a maximum of 200 give 100-119, 120-139, 140-159,
        // 160-179 and 180-200.
        for (int i = 0; i < 5; ++i)
            result.zones.push_back({QStringLiteral("Zone %1").arg(i + 1), *floors[i],
                                    i < 4 ? *floors[i + 1] - 1 : *maximum, garminHeartRateZoneColor});
        garminZoneLog().info(QStringLiteral("Successfully parsed heart rate zones from %1: Max HR: %2")
                                 .arg(path)
                                 .arg(*maximum));
        return result;
    } catch (const std::exception &e) {
        garminZoneLog().error(QStringLiteral("Failed to parse heart rate zones from %1").arg(path),
                              QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// Entries that lack something are skipped one by one, but a value that throws discards the whole
// file, including the sports already parsed.
std::optional<GarminPowerZonesResult> parseGarminPowerZones(const QString &path)
{
    // Names and floor keys are paired by index, so the two arrays must keep the same order and
    // length.
    static const char *const zoneNames[] = {"Z1 Active Recovery", "Z2 Endurance", "Z3 Tempo",
                                            "Z4 Threshold",       "Z5 VO2 Max",   "Z6 Anaerobic",
                                            "Z7 Neuromuscular"};
    static const char *const floorKeys[] = {"zone1Floor", "zone2Floor", "zone3Floor", "zone4Floor",
                                            "zone5Floor", "zone6Floor", "zone7Floor"};
    try {
        const ValueList entries = readJsonList(path);
        if (entries.empty()) {
            garminZoneLog().warning(QStringLiteral("No power zones in %1").arg(path));
            return std::nullopt;
        }
        GarminPowerZonesResult result;
        std::optional<qint64> chosenFtp;
        for (const Value &entry : entries) {
            if (!entry.isMap())
                throw ExportValueError(QStringLiteral("a zone entry must be an object"));
            const std::optional<QString> sport = optionalText(entry, "sport");
            const std::optional<double> ftp = optionalReal(entry, "functionalThresholdPower");
            if (!sport || !ftp) {
                garminZoneLog().warning(
                    QStringLiteral("Skipping entry missing sport or FTP: %1").arg(entry.toString()));
                continue;
            }
            // Has to come before the cast: converting an infinity or NaN to qint64 is undefined
            // behaviour in C++.
            if (!std::isfinite(*ftp))
                throw ExportValueError(
                    QStringLiteral("\"functionalThresholdPower\" must be a finite number"));
            const qint64 entryFtp = qint64(std::trunc(*ftp));
            // The first entry with a sport and an FTP sets the value, and a later CYCLING entry
            // replaces it. With RUNNING at 300.7 followed by CYCLING at 250.9 the result is 250.
            // The choice is made before the floors are checked, so an entry skipped below for
            // missing floors can still supply the FTP. The match is case-sensitive, unlike the
            // sport key.
            if (!chosenFtp || *sport == QLatin1String("CYCLING"))
                chosenFtp = entryFtp;
            std::optional<double> floors[7];
            bool complete = true;
            // Runs through all seven even after one is missing, so a later floor that makes
            // optionalReal throw still rejects the file.
            for (int i = 0; i < 7; ++i) {
                floors[i] = optionalReal(entry, floorKeys[i]);
                complete = complete && floors[i].has_value();
            }
            if (!complete) {
                garminZoneLog().warning(
                    QStringLiteral("Skipping entry missing zone floors for sport: %1").arg(*sport));
                continue;
            }
            std::vector<PowerZone> zones;
            // A next floor of 138 ends the zone at 137. For the last zone, an FTP of 250 gives
            // 375, but with a floor of 380 the upper bound is 380.
            for (int i = 0; i < 7; ++i) {
                // The last zone has no floor above it: it runs to 1.5 × FTP, never below its own floor.
                const double upper = i < 6 ? *floors[i + 1] - 1 : std::max(*ftp * 1.5, *floors[6]);
                zones.push_back({QLatin1String(zoneNames[i]), *floors[i], upper, garminPowerZoneColor});
            }
            // Lower-casing makes "RUNNING" and "Running" one sport. The later entry replaces the
            // zones in place, so the sport keeps its first position in the list.
            const QString key = sport->toLower();
            auto it = std::find_if(result.zonesBySport.begin(), result.zonesBySport.end(),
                                   [&](const auto &set) { return set.first == key; });
            if (it != result.zonesBySport.end())
                it->second = std::move(zones);
            else
                result.zonesBySport.emplace_back(key, std::move(zones));
            // The FTP as read: a real keeps its fraction ("250.0").
            garminZoneLog().info(QStringLiteral("Parsed power zones for %1 (FTP: %2): 7 zones")
                                     .arg(*sport, formatDouble(*ftp)));
        }
        // An FTP alone is not a result: if every entry lacked a floor, the file gives none even
        // though an FTP was chosen.
        if (result.zonesBySport.empty() || !chosenFtp) {
            garminZoneLog().warning(QStringLiteral("No power zones found in %1").arg(path));
            return std::nullopt;
        }
        result.ftp = *chosenFtp;
        return result;
    } catch (const std::exception &e) {
        garminZoneLog().error(QStringLiteral("Failed to parse power zones from %1").arg(path),
                              QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

} // namespace zavoriz
