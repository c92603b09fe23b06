/*
 * Reads and writes the athlete's training zones and limits as generic value maps, and supplies
 * default zones, partial copies, pace-unit conversion and a hash. Reading goes from the settings
 * object down to each zone through small typed readers that share one rule: absent or null takes a
 * fallback, and a value of the wrong kind throws AthleteSettingsFormatError. A single bad zone
 * therefore rejects the whole object, and no partly read settings are returned. Only kinds are
 * checked, not ranges or the order of bounds. The copying methods leave the original untouched.
 */
#include "settings/athlete_settings/athlete_settings.h"

#include <QHash>

namespace zavoriz {

namespace {

[[noreturn]] void failAthlete(const QString &message)
{
    throw AthleteSettingsFormatError(message.toStdString());
}

// Treats an explicit null like a missing key, which gives all readers below the same fallback
// rule. The value must already be known to be a map, and the returned pointer refers into it, so
// it is only usable while that map lives unchanged.
const Value *presentAthleteKey(const Value &map, const char *key)
{
    const Value *v = map.asMap().find(QString::fromLatin1(key));
    return v && !v->isNull() ? v : nullptr;
}

// Has to run before any key of the value is read, since the readers take it for granted that they
// are given a map.
const Value &requireObject(const Value &value, const QString &what)
{
    if (!value.isMap())
        failAthlete(QStringLiteral("%1 must be an object, got %2").arg(what, value.toString()));
    return value;
}

// The name is the one zone field without a fallback: a missing one throws. An empty text is
// accepted.
QString zoneName(const Value &map)
{
    const Value &name = map[QStringLiteral("name")];
    if (!name.isString())
        failAthlete(QStringLiteral("a zone needs a text \"name\", got %1").arg(name.toString()));
    return name.toQString();
}

// Heart-rate bounds must be stored as integers, so a real number such as 117.5 throws instead of
// being rounded. A missing bound becomes 0.
qint64 integerBound(const Value &map, const char *key)
{
    const Value *v = presentAthleteKey(map, key);
    if (!v)
        return 0;
    if (!v->isInt())
        failAthlete(QStringLiteral("heart-rate \"%1\" must be an integer, got %2")
                 .arg(QLatin1String(key), v->toString()));
    return v->toInt();
}

// Takes any number, unlike integerBound, so a pace or power bound may be written with or without
// decimals.
double realBound(const Value &map, const char *key)
{
    const Value *v = presentAthleteKey(map, key);
    if (!v)
        return 0.0;
    if (!v->isNumber())
        failAthlete(QStringLiteral("\"%1\" must be a number, got %2").arg(QLatin1String(key), v->toString()));
    return v->toDouble();
}

// The cast keeps the low 32 bits, so a stored -1 becomes 0xFFFFFFFF. The fallback is the color of
// the zone type being read.
quint32 zoneColor(const Value &map, quint32 fallback)
{
    const Value *v = presentAthleteKey(map, "color");
    if (!v)
        return fallback;
    if (!v->isInt())
        failAthlete(QStringLiteral("\"color\" must be an integer, got %1").arg(v->toString()));
    return quint32(v->toInt());
}

// The fallback stands in for a missing key only; a stored 0 is kept as 0.
qint64 integer(const Value &map, const char *key, qint64 fallback)
{
    const Value *v = presentAthleteKey(map, key);
    if (!v)
        return fallback;
    if (!v->isInt())
        failAthlete(QStringLiteral("\"%1\" must be an integer, got %2").arg(QLatin1String(key), v->toString()));
    return v->toInt();
}

std::optional<QString> optionalAthleteText(const Value &map, const char *key)
{
    const Value *v = presentAthleteKey(map, key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        failAthlete(QStringLiteral("\"%1\" must be a text, got %2").arg(QLatin1String(key), v->toString()));
    return v->toQString();
}

// A missing list gives no zones, not the default ones. `what` names the list in the error message.
template <typename Zone> std::vector<Zone> readZones(const Value &list, const QString &what)
{
    if (list.isNull())
        return {};
    if (!list.isList())
        failAthlete(QStringLiteral("%1 must be an array, got %2").arg(what, list.toString()));
    std::vector<Zone> zones;
    for (const Value &item : list.asList())
        zones.push_back(Zone::fromMap(item));
    return zones;
}

// A sport whose list is null still gets an entry, with no zones in it. The label joins key and
// sport, so a wrong value reads like "sessionSpecificPaceZones.running must be an array, got 5".
template <typename Zone> ZoneSets<Zone> readZoneSets(const Value &map, const char *key)
{
    const Value *v = presentAthleteKey(map, key);
    if (!v)
        return {};
    requireObject(*v, QString::fromLatin1(key));
    ZoneSets<Zone> sets;
    for (const auto &[sport, list] : v->asMap())
        sets.emplace_back(sport,
                          readZones<Zone>(list, QStringLiteral("%1.%2").arg(QLatin1String(key), sport)));
    return sets;
}

template <typename Zone> Value writeZones(const std::vector<Zone> &zones)
{
    ValueList list;
    for (const Zone &zone : zones)
        list.push_back(zone.toMap());
    return Value(std::move(list));
}

template <typename Zone> Value writeZoneSets(const ZoneSets<Zone> &sets)
{
    ValueMap map;
    for (const auto &[sport, zones] : sets)
        map.insert(sport, writeZones(zones));
    return Value(std::move(map));
}

// The color is widened to a signed 64-bit integer so that high values stay positive: 0xFF0000FF is
// written as 4278190335, which zoneColor turns back into the same color.
template <typename Bound> Value zoneMap(const QString &name, Bound lower, Bound upper, quint32 color)
{
    return Value::map({{QStringLiteral("name"), name},
                       {QStringLiteral("lowerBound"), lower},
                       {QStringLiteral("upperBound"), upper},
                       {QStringLiteral("color"), qint64(color)}});
}

// Multiplying by 31 at each step makes the result depend on the order of the zones. The shift on
// the upper bound matters because XOR cancels equal values: without it every zone with equal
// bounds would contribute the same, and swapping the two bounds would go unnoticed.
template <typename Zone> size_t hashZones(const std::vector<Zone> &zones)
{
    size_t h = zones.size();
    for (const Zone &z : zones)
        h = h * 31 + (qHash(z.name) ^ qHash(z.lowerBound) ^ (qHash(z.upperBound) << 1) ^ z.color);
    return h;
}

// The sports count in sequence too, so the same sets listed in another order generally give
// another hash.
template <typename Zone> size_t hashZoneSets(const ZoneSets<Zone> &sets)
{
    size_t h = sets.size();
    for (const auto &[sport, zones] : sets)
        h = h * 31 + (qHash(sport) ^ hashZones(zones));
    return h;
}

// The bound types are taken from the zone type, so the same helper builds integer heart-rate zones
// and real-valued pace and power zones. The color is not set here and keeps the zone type's own
// initial value.
template <typename Zone>
Zone zone(const char *name, decltype(Zone::lowerBound) lower, decltype(Zone::upperBound) upper)
{
    Zone z;
    z.name = QString::fromLatin1(name);
    z.lowerBound = lower;
    z.upperBound = upper;
    return z;
}

} // namespace

// These are the two texts that AthleteSettings::fromMap accepts for "speedUnit", so a change here
// needs the same change there.
QString speedUnitName(SpeedUnit unit)
{
    return unit == SpeedUnit::Miles ? QStringLiteral("miles") : QStringLiteral("meters");
}

HeartRateZone HeartRateZone::fromMap(const Value &map)
{
    requireObject(map, QStringLiteral("a heart-rate zone"));
    HeartRateZone z;
    z.name = zoneName(map);
    z.lowerBound = integerBound(map, "lowerBound");
    z.upperBound = integerBound(map, "upperBound");
    z.color = zoneColor(map, heartRateZoneColor);
    return z;
}

Value HeartRateZone::toMap() const
{
    return zoneMap(name, lowerBound, upperBound, color);
}

PaceZone PaceZone::fromMap(const Value &map)
{
    requireObject(map, QStringLiteral("a pace zone"));
    PaceZone z;
    z.name = zoneName(map);
    z.lowerBound = realBound(map, "lowerBound");
    z.upperBound = realBound(map, "upperBound");
    z.color = zoneColor(map, paceZoneColor);
    return z;
}

Value PaceZone::toMap() const
{
    return zoneMap(name, lowerBound, upperBound, color);
}

PowerZone PowerZone::fromMap(const Value &map)
{
    requireObject(map, QStringLiteral("a power zone"));
    PowerZone z;
    z.name = zoneName(map);
    z.lowerBound = realBound(map, "lowerBound");
    z.upperBound = realBound(map, "upperBound");
    z.color = zoneColor(map, powerZoneColor);
    return z;
}

Value PowerZone::toMap() const
{
    return zoneMap(name, lowerBound, upperBound, color);
}

// The bounds are whole beats without gaps, each zone starting one above the last. They are fixed
// for a maximum of 180 and do not follow maxHeartRate: 117, 135, 153 and 171 are 65, 75, 85 and 95
// percent of it.
std::vector<HeartRateZone> AthleteSettings::getDefaultHeartRateZones()
{
    return {zone<HeartRateZone>("Zone 1", 0, 117), zone<HeartRateZone>("Zone 2", 118, 135),
            zone<HeartRateZone>("Zone 3", 136, 153), zone<HeartRateZone>("Zone 4", 154, 171),
            zone<HeartRateZone>("Zone 5", 172, 180)};
}

// The last zone overlaps its neighbours on purpose of its range: 88 lies in both "Z3 Tempo" (76 to
// 90) and "SS Sweet Spot" (84 to 97). Code that looks up a zone by value must expect more than one
// match. The bounds do not depend on ftp.
std::vector<PowerZone> AthleteSettings::getDefaultPowerZones()
{
    return {zone<PowerZone>("Z1 Active Recovery", 0, 55),  zone<PowerZone>("Z2 Endurance", 56, 75),
            zone<PowerZone>("Z3 Tempo", 76, 90),           zone<PowerZone>("Z4 Threshold", 91, 105),
            zone<PowerZone>("Z5 VO2 Max", 106, 120),       zone<PowerZone>("Z6 Anaerobic", 121, 150),
            zone<PowerZone>("Z7 Neuromuscular", 151, 200), zone<PowerZone>("SS Sweet Spot", 84, 97)};
}

// The two sets are independent, not conversions of each other: 7.47 minutes per kilometre would be
// about 12.02 per mile, which is no bound of the mile set. In the metre set each zone runs from
// slower to faster, so lowerBound is the larger number there.
std::vector<PaceZone> AthleteSettings::getDefaultPaceZones(SpeedUnit unit)
{
    if (unit == SpeedUnit::Miles)
        return {zone<PaceZone>("Zone 1", 11.25, 12.83), zone<PaceZone>("Zone 2", 9.67, 11.25),
                zone<PaceZone>("Zone 3", 8.83, 9.67), zone<PaceZone>("Zone 4", 8.0, 8.83),
                zone<PaceZone>("Zone 5", 6.42, 8.0)};
    return {zone<PaceZone>("Zone 1", 7.47, 6.07), zone<PaceZone>("Zone 2", 6.08, 5.02),
            zone<PaceZone>("Zone 3", 5.03, 4.17), zone<PaceZone>("Zone 4", 4.18, 3.44),
            zone<PaceZone>("Zone 5", 3.45, 0.1)};
}

// Sets only the three general zone lists; everything else keeps its member initializer. The pace
// zones are those for metres, so the initial speedUnit has to agree with them.
AthleteSettings AthleteSettings::defaultSettings()
{
    AthleteSettings s;
    s.heartRateZones = getDefaultHeartRateZones();
    s.paceZones = getDefaultPaceZones(SpeedUnit::Meters);
    s.powerZones = getDefaultPowerZones();
    return s;
}

// Starts from an empty object, not from defaultSettings, so missing zone lists stay empty while a
// missing maximum heart rate or ftp becomes 180 or 250.
AthleteSettings AthleteSettings::fromMap(const Value &map)
{
    requireObject(map, QStringLiteral("the athlete settings"));
    AthleteSettings s;
    s.heartRateZones =
        readZones<HeartRateZone>(map[QStringLiteral("heartRateZones")], QStringLiteral("heartRateZones"));
    s.paceZones = readZones<PaceZone>(map[QStringLiteral("paceZones")], QStringLiteral("paceZones"));
    s.powerZones = readZones<PowerZone>(map[QStringLiteral("powerZones")], QStringLiteral("powerZones"));
    s.maxHeartRate = integer(map, "maxHeartRate", 180);
    s.ftp = integer(map, "ftp", 250);
    // A missing unit keeps the member's initial value. Any other text, including a different
    // spelling such as "Miles", throws, because a wrong guess would misread every pace bound.
    if (const Value *unit = presentAthleteKey(map, "speedUnit")) {
        if (unit->isString() && unit->toQString() == QLatin1String("meters"))
            s.speedUnit = SpeedUnit::Meters;
        else if (unit->isString() && unit->toQString() == QLatin1String("miles"))
            s.speedUnit = SpeedUnit::Miles;
        else
            failAthlete(QStringLiteral("unknown \"speedUnit\" %1").arg(unit->toString()));
    }
    s.sessionSpecificHeartRateZones = readZoneSets<HeartRateZone>(map, "sessionSpecificHeartRateZones");
    s.sessionSpecificPaceZones = readZoneSets<PaceZone>(map, "sessionSpecificPaceZones");
    s.sessionSpecificPowerZones = readZoneSets<PowerZone>(map, "sessionSpecificPowerZones");
    s.acuteLoadMetric = optionalAthleteText(map, "acuteLoadMetric");
    s.chronicLoadMetric = optionalAthleteText(map, "chronicLoadMetric");
    return s;
}

// The keys must match those in fromMap exactly. A renamed key would be read back as absent and
// silently replaced by its fallback.
Value AthleteSettings::toMap() const
{
    return Value::map({
        {QStringLiteral("heartRateZones"), writeZones(heartRateZones)},
        {QStringLiteral("paceZones"), writeZones(paceZones)},
        {QStringLiteral("powerZones"), writeZones(powerZones)},
        {QStringLiteral("maxHeartRate"), maxHeartRate},
        {QStringLiteral("ftp"), ftp},
        {QStringLiteral("speedUnit"), speedUnitName(speedUnit)},
        {QStringLiteral("sessionSpecificHeartRateZones"), writeZoneSets(sessionSpecificHeartRateZones)},
        {QStringLiteral("sessionSpecificPaceZones"), writeZoneSets(sessionSpecificPaceZones)},
        {QStringLiteral("sessionSpecificPowerZones"), writeZoneSets(sessionSpecificPowerZones)},
        {QStringLiteral("acuteLoadMetric"), Value(acuteLoadMetric)},
        {QStringLiteral("chronicLoadMetric"), Value(chronicLoadMetric)},
    });
}

// An unset change keeps the current value, while an empty zone list counts as set and removes the
// zones. Since unset means "no change", a load metric can be replaced here but not cleared.
// Changing the unit this way does not convert the pace zones; withSpeedUnit does that.
AthleteSettings AthleteSettings::copyWith(const Changes &changes) const
{
    AthleteSettings copy = *this;
    if (changes.heartRateZones)
        copy.heartRateZones = *changes.heartRateZones;
    if (changes.paceZones)
        copy.paceZones = *changes.paceZones;
    if (changes.powerZones)
        copy.powerZones = *changes.powerZones;
    if (changes.maxHeartRate)
        copy.maxHeartRate = *changes.maxHeartRate;
    if (changes.ftp)
        copy.ftp = *changes.ftp;
    if (changes.speedUnit)
        copy.speedUnit = *changes.speedUnit;
    if (changes.sessionSpecificPowerZones)
        copy.sessionSpecificPowerZones = *changes.sessionSpecificPowerZones;
    if (changes.acuteLoadMetric)
        copy.acuteLoadMetric = changes.acuteLoadMetric;
    if (changes.chronicLoadMetric)
        copy.chronicLoadMetric = changes.chronicLoadMetric;
    return copy;
}

// A pace is time per distance, so the longer mile takes more minutes: 5.0 per kilometre becomes
// 8.04672 per mile. Going back divides by the same factor.
double convertPace(double minutes, SpeedUnit from, SpeedUnit to)
{
    constexpr double kilometresPerMile = 1.609344;
    if (from == to)
        return minutes;
    return to == SpeedUnit::Miles ? minutes * kilometresPerMile : minutes / kilometresPerMile;
}

// Returns early for the same unit, so the bounds stay exactly as they were. Otherwise they are
// converted without rounding, and switching back and forth may leave tiny floating-point
// differences.
AthleteSettings AthleteSettings::withSpeedUnit(SpeedUnit unit) const
{
    AthleteSettings copy = *this;
    if (unit == speedUnit)
        return copy;
    // The source unit is read from the original object, so it holds for every list whatever
    // happens to the copy. General and per-sport pace zones both have to pass through here,
    // because the single speedUnit applies to all of them.
    const auto convert = [this, unit](std::vector<PaceZone> &zones) {
        for (PaceZone &zone : zones) {
            zone.lowerBound = convertPace(zone.lowerBound, speedUnit, unit);
            zone.upperBound = convertPace(zone.upperBound, speedUnit, unit);
        }
    };
    convert(copy.paceZones);
    for (auto &[sport, zones] : copy.sessionSpecificPaceZones)
        convert(zones);
    copy.speedUnit = unit;
    return copy;
}

// The shifts keep equal contents in different fields from simply cancelling under XOR, as with the
// same text in both load metrics. The has_value terms tell an unset metric from an empty text,
// which value_or makes alike: a set acute metric flips bit 0, a set chronic one bit 4.
size_t AthleteSettings::hash() const
{
    return hashZones(heartRateZones) ^ (hashZones(paceZones) << 1) ^ (hashZones(powerZones) << 2) ^
           qHash(maxHeartRate) ^ (qHash(ftp) << 3) ^ qHash(int(speedUnit)) ^
           hashZoneSets(sessionSpecificHeartRateZones) ^ (hashZoneSets(sessionSpecificPaceZones) << 1) ^
           (hashZoneSets(sessionSpecificPowerZones) << 2) ^ qHash(acuteLoadMetric.value_or(QString())) ^
           (qHash(chronicLoadMetric.value_or(QString())) << 1) ^ size_t(acuteLoadMetric.has_value()) ^
           (size_t(chronicLoadMetric.has_value()) << 4);
}

} // namespace zavoriz
