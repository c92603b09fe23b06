#pragma once

#include "core/value.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zavoriz {

// A settings file or zone text that cannot be read.
class AthleteSettingsFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The unit of distances, paces and pace zones.
enum class SpeedUnit { Meters, Miles };
QString speedUnitName(SpeedUnit unit); // "meters", "miles"
// Decimal minutes per distance of one unit in the other: min/mi = min/km × 1.609344.
double convertPace(double minutes, SpeedUnit from, SpeedUnit to);

// The colours of the zone kinds (ARGB); every zone the app creates takes the colour of its kind.
inline constexpr quint32 heartRateZoneColor = 0xFFF44336; // red
inline constexpr quint32 paceZoneColor = 0xFF2196F3;      // blue
inline constexpr quint32 powerZoneColor = 0xFFFF9800;     // orange

// Heart-rate bounds in whole beats per minute.
struct HeartRateZone {
    QString name;
    qint64 lowerBound = 0;
    qint64 upperBound = 0;
    quint32 color = heartRateZoneColor;

    static HeartRateZone fromMap(const Value &map); // throws AthleteSettingsFormatError
    Value toMap() const;
    bool operator==(const HeartRateZone &) const = default;
};

// Pace bounds in decimal minutes per kilometre or per mile (5.5 is 5:30), either way round.
struct PaceZone {
    QString name;
    double lowerBound = 0.0;
    double upperBound = 0.0;
    quint32 color = paceZoneColor;

    static PaceZone fromMap(const Value &map);
    Value toMap() const;
    bool operator==(const PaceZone &) const = default;
};

// Power bounds in percent of the FTP.
struct PowerZone {
    QString name;
    double lowerBound = 0.0;
    double upperBound = 0.0;
    quint32 color = powerZoneColor;

    static PowerZone fromMap(const Value &map);
    Value toMap() const;
    bool operator==(const PowerZone &) const = default;
};

// Zone sets per sport, in insertion order.
template <typename Zone> using ZoneSets = std::vector<std::pair<QString, std::vector<Zone>>>;

// The athlete's profile: zones, maximum heart rate, FTP, speed unit, zone sets per sport and the
// metrics of acute and chronic load. The content of athlete_settings.json. An immutable value.
struct AthleteSettings {
    std::vector<HeartRateZone> heartRateZones;
    std::vector<PaceZone> paceZones;
    std::vector<PowerZone> powerZones;
    qint64 maxHeartRate = 180;
    qint64 ftp = 250;
    SpeedUnit speedUnit = SpeedUnit::Meters;
    ZoneSets<HeartRateZone> sessionSpecificHeartRateZones;
    ZoneSets<PaceZone> sessionSpecificPaceZones;
    ZoneSets<PowerZone> sessionSpecificPowerZones;
    std::optional<QString> acuteLoadMetric;
    std::optional<QString> chronicLoadMetric;

    static AthleteSettings defaultSettings();
    static std::vector<HeartRateZone> getDefaultHeartRateZones();
    static std::vector<PowerZone> getDefaultPowerZones();
    static std::vector<PaceZone> getDefaultPaceZones(SpeedUnit unit);

    // Missing keys and nulls: empty zone lists, 180, 250, meters, empty maps, no metrics.
    // A value of the wrong kind anywhere throws AthleteSettingsFormatError.
    static AthleteSettings fromMap(const Value &map);
    Value toMap() const;

    // Replacements that are not given keep the current value (so a metric cannot be cleared).
    struct Changes {
        std::optional<std::vector<HeartRateZone>> heartRateZones;
        std::optional<std::vector<PaceZone>> paceZones;
        std::optional<std::vector<PowerZone>> powerZones;
        std::optional<qint64> maxHeartRate;
        std::optional<qint64> ftp;
        std::optional<SpeedUnit> speedUnit;
        std::optional<ZoneSets<PowerZone>> sessionSpecificPowerZones;
        std::optional<QString> acuteLoadMetric;
        std::optional<QString> chronicLoadMetric;
    };
    AthleteSettings copyWith(const Changes &changes) const;
    // The settings in another speed unit: the unit replaced and every pace bound (the zones and
    // the zone sets per sport) converted. The same unit gives the settings unchanged.
    AthleteSettings withSpeedUnit(SpeedUnit unit) const;

    size_t hash() const;
    bool operator==(const AthleteSettings &) const = default;
};

} // namespace zavoriz
