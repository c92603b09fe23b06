/*
 * Converts zone bounds between numbers and the texts an editor shows, and supplies the rows for
 * new and computed zones. The zoneRows overloads write stored zones as texts; the FromRows
 * functions parse those texts back through parseInteger, parsePace or parseReal, which throw
 * AthleteSettingsFormatError on text they cannot read. Rows carry no colour, so reading them back
 * puts in the fixed colour of the kind. Nothing here keeps state between calls.
 */
#include "settings/athlete_settings/zone_text.h"

#include <QStringList>

#include <cmath>

namespace zavoriz {

QString formatPace(double minutes)
{
    // 5.125 splits into 5 and 0.125 * 60 = 7.5, which rounds to 8 and is padded to two digits:
    // "5:08".
    const double whole = std::floor(minutes);
    const auto seconds = qint64(std::round((minutes - whole) * 60.0));
    return QStringLiteral("%1:%2").arg(qint64(whole)).arg(seconds, 2, 10, QLatin1Char('0'));
}

double parsePace(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // split keeps empty parts: "530" gives one part and "1:05:30" three, both refused here, while
    // ":30" gives two and fails in parseInteger on the empty minutes, with that function's
    // message.
    if (parts.size() != 2)
        throw AthleteSettingsFormatError("Invalid pace format");
    const qint64 minutes = parseInteger(parts[0]);
    const qint64 seconds = parseInteger(parts[1]);
    // 5:30 becomes 5 + 30 / 60 = 5.5; dividing as integers would lose the seconds.
    return double(minutes) + double(seconds) / 60.0;
}

QString formatReal(double value)
{
    return formatDouble(value);
}

double parseReal(const QString &text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    const double value = trimmed.toDouble(&ok);
    // "nan" and "inf" read as numbers here, but the settings file has no such number: written,
    // they would come back as 0.
    if (!ok || trimmed.isEmpty() || !std::isfinite(value))
        throw AthleteSettingsFormatError(QStringLiteral("Invalid double: %1").arg(text).toStdString());
    return value;
}

std::optional<qint64> tryParseInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // Base 10 is fixed, so "010" is ten and not octal. A value outside the qint64 range clears ok
    // and is reported like any other unreadable text.
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (!ok || trimmed.isEmpty())
        return std::nullopt;
    return value;
}

qint64 parseInteger(const QString &text)
{
    // The condition tests whether there is a value, not what it is, so "0" is returned as a valid
    // number.
    if (const std::optional<qint64> value = tryParseInteger(text))
        return *value;
    throw AthleteSettingsFormatError(QStringLiteral("Invalid number: %1").arg(text).toStdString());
}

std::vector<ZoneRowTexts> zoneRows(const std::vector<HeartRateZone> &zones)
{
    std::vector<ZoneRowTexts> rows;
    for (const HeartRateZone &z : zones)
        rows.push_back({z.name, QString::number(z.lowerBound), QString::number(z.upperBound)});
    return rows;
}

std::vector<ZoneRowTexts> zoneRows(const std::vector<PaceZone> &zones)
{
    std::vector<ZoneRowTexts> rows;
    // Pace texts hold whole seconds, so a bound can shift on its way through a row: 5.01 is shown
    // as 5:01 and read back as about 5.0167.
    for (const PaceZone &z : zones)
        rows.push_back({z.name, formatPace(z.lowerBound), formatPace(z.upperBound)});
    return rows;
}

std::vector<ZoneRowTexts> convertPaceRows(std::vector<ZoneRowTexts> rows, SpeedUnit from, SpeedUnit to)
{
    // Returning before any parsing leaves the texts exactly as typed; a pass through parsePace and
    // formatPace alone would turn 5:75 into 6:15.
    if (from == to)
        return rows;
    const auto convert = [from, to](QString &text) {
        try {
            // The text is assigned only after parsing and conversion have succeeded, so a throw
            // leaves it untouched. The two bounds are handled apart: one that does not read does
            // not stop the other.
            text = formatPace(convertPace(parsePace(text), from, to));
        } catch (const AthleteSettingsFormatError &) {
            // Kept as typed.
        }
    };
    for (ZoneRowTexts &row : rows) {
        convert(row.lowerBound);
        convert(row.upperBound);
    }
    return rows;
}

std::vector<ZoneRowTexts> zoneRows(const std::vector<PowerZone> &zones)
{
    std::vector<ZoneRowTexts> rows;
    for (const PowerZone &z : zones)
        rows.push_back({z.name, formatReal(z.lowerBound), formatReal(z.upperBound)});
    return rows;
}

std::vector<HeartRateZone> heartRateZonesFromRows(const std::vector<ZoneRowTexts> &rows)
{
    std::vector<HeartRateZone> zones;
    // The first bound that does not parse throws out of the loop, so a caller gets the complete
    // list or none of it.
    for (const ZoneRowTexts &row : rows)
        zones.push_back(
            {row.name, parseInteger(row.lowerBound), parseInteger(row.upperBound), heartRateZoneColor});
    return zones;
}

std::vector<PaceZone> paceZonesFromRows(const std::vector<ZoneRowTexts> &rows)
{
    std::vector<PaceZone> zones;
    for (const ZoneRowTexts &row : rows)
        zones.push_back({row.name, parsePace(row.lowerBound), parsePace(row.upperBound), paceZoneColor});
    return zones;
}

std::vector<PowerZone> powerZonesFromRows(const std::vector<ZoneRowTexts> &rows)
{
    std::vector<PowerZone> zones;
    for (const ZoneRowTexts &row : rows)
        zones.push_back({row.name, parseReal(row.lowerBound), parseReal(row.upperBound), powerZoneColor});
    return zones;
}

ZoneRowTexts newHeartRateZoneRow()
{
    return {QStringLiteral("New Zone"), QStringLiteral("0"), QStringLiteral("0")};
}

ZoneRowTexts newPaceZoneRow()
{
    return {QStringLiteral("New Zone"), QStringLiteral("5:00"), QStringLiteral("6:00")};
}

ZoneRowTexts newPowerZoneRow()
{
    return {QStringLiteral("New Zone"), QStringLiteral("0"), QStringLiteral("100")};
}

std::vector<HeartRateZone> automaticHeartRateZones(qint64 maxHeartRate)
{
    const double m = double(maxHeartRate);
    // A maximum of 192 gives 115.2, 134.4, 153.6 and 172.8, rounded to 115, 134, 154 and 173; the
    // last bound is the maximum itself.
    const qint64 uppers[] = {qint64(std::round(0.6 * m)), qint64(std::round(0.7 * m)),
                             qint64(std::round(0.8 * m)), qint64(std::round(0.9 * m)), maxHeartRate};
    std::vector<HeartRateZone> zones;
    qint64 lower = 0;
    for (int i = 0; i < 5; ++i) {
        HeartRateZone zone;
        zone.name = QStringLiteral("Zone %1").arg(i + 1);
        zone.lowerBound = lower;
        zone.upperBound = uppers[i];
        zones.push_back(zone);
        // Bounds are inclusive whole numbers, so the next zone starts one above: with a maximum of
        // 192 the zones run 0-115, 116-134, 135-154, 155-173 and 174-192.
        lower = uppers[i] + 1;
    }
    return zones;
}

} // namespace zavoriz
