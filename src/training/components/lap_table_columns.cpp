/*
 * Describes the columns of a lap table as data: an id, a heading, a test of whether the laps have
 * anything to show in it, and a function that turns one lap into the cell's text. The chosen speed
 * unit and the sport are fixed into the headings and cell functions when the list is made, so
 * another unit or sport needs a new list. The other functions pick from these columns by id, for
 * the set shown at first and for those a user can still add, and so the id strings have to agree
 * throughout.
 */
#include "training/components/lap_table_columns.h"

#include "utils/util.h"

#include <chrono>
#include <cmath>

namespace zavoriz {

namespace {

constexpr double kMetresPerMile = 1609.34;
constexpr double kMilesPerKilometre = 0.621371;

// NaN and infinity become "-"; other values are rounded to the given decimals, so 5.256 with 2
// gives "5.26".
QString fixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    return QString::number(value, 'f', decimals);
}

// A lap keeps 0 for a figure its file does not give (no heart-rate strap, no foot pod, no power
// meter): such a cell shows "-".
QString measuredText(double value, int decimals)
{
    // NaN fails the comparison and shows "-" as well, as does a negative value.
    return value > 0 ? fixedText(value, decimals) : QStringLiteral("-");
}

// Makes the test for a column that is offered only if at least one lap has a figure above 0:
// ascents of 0, 12 and 0 pass, all zeros or an empty list do not.
std::function<bool(const std::vector<const Lap *> &)> anyLapAbove(double Lap::*field)
{
    return [field](const std::vector<const Lap *> &laps) {
        for (const Lap *lap : laps)
            if (lap->*field > 0)
                return true;
        return false;
    };
}

bool offeredAlways(const std::vector<const Lap *> &) { return true; }

} // namespace

// The order of the entries is also the order in which addableLapColumns() offers them. The cell
// functions capture by value, so they stay usable after this call returns.
std::vector<LapTableColumn> defineLapColumns(SpeedUnit unit, SportKind sport)
{
    const QString cadenceUnit = cadenceUnitOf(sport);
    const bool miles = unit == SpeedUnit::Miles;
    const QString distanceUnit = miles ? QStringLiteral("mi") : QStringLiteral("km");
    const QString speedUnit = miles ? QStringLiteral("mph") : QStringLiteral("km/h");
    const double metresPerUnit = miles ? kMetresPerMile : 1000.0;
    // Distances are kept in metres: 5000 shows as 5.00 km or 3.11 mi.
    auto distanceOf = [metresPerUnit](const Lap &lap) { return lap.totalDistance / metresPerUnit; };

    std::vector<LapTableColumn> columns;
    // The index passed in counts from 0, the number shown from 1.
    columns.push_back({QStringLiteral("index"), QStringLiteral("#"), offeredAlways,
                       [](const Lap &, int index) { return QString::number(index + 1); }});
    columns.push_back({QStringLiteral("duration"), QStringLiteral("Duration"), offeredAlways,
                       [](const Lap &lap, int) { return prettyFormat(lap.duration); }});
    // Unlike the heart-rate cells, a distance of 0 is shown as "0.00", not as "-".
    columns.push_back({QStringLiteral("distance"), QStringLiteral("Distance (%1)").arg(distanceUnit), offeredAlways,
                       [distanceOf](const Lap &lap, int) { return fixedText(distanceOf(lap), 2); }});
    columns.push_back({QStringLiteral("avgHr"), QStringLiteral("Avg HR (bpm)"), offeredAlways,
                       [](const Lap &lap, int) { return measuredText(double(lap.hrAverage), 0); }});
    columns.push_back({QStringLiteral("maxHr"), QStringLiteral("Max HR (bpm)"), offeredAlways,
                       [](const Lap &lap, int) { return measuredText(double(lap.hrMax), 0); }});
    columns.push_back({QStringLiteral("avgSpeed"), QStringLiteral("Avg Speed (%1)").arg(speedUnit), offeredAlways,
                       [distanceOf](const Lap &lap, int) {
                           // Worked out from distance and whole seconds; a lap of no duration has none.
                           const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(lap.duration).count();
                           // The cast cuts off fractions, so a lap of 900 ms counts as 0 seconds
                           // and would otherwise divide by zero.
                           if (seconds <= 0)
                               return QStringLiteral("-");
                           // 1000 m in 300 s is 1 km in 0.0833 h, shown as 12.0 km/h; in miles the
                           // same lap gives 7.5 mph.
                           return fixedText(distanceOf(lap) / (double(seconds) / 3600.0), 1);
                       }});
    columns.push_back({QStringLiteral("maxSpeed"), QStringLiteral("Max Speed (%1)").arg(speedUnit), offeredAlways,
                       [miles](const Lap &lap, int) {
                           // speedMax is already in km/h and only needs scaling for miles, so 40
                           // becomes 24.9 mph.
                           return fixedText(miles ? lap.speedMax * kMilesPerKilometre : lap.speedMax, 1);
                       }});
    columns.push_back({QStringLiteral("avgCadence"), QStringLiteral("Avg Cadence (%1)").arg(cadenceUnit),
                       offeredAlways,
                       [](const Lap &lap, int) { return measuredText(lap.cadenceAverage, 0); }});
    columns.push_back({QStringLiteral("maxCadence"), QStringLiteral("Max Cadence (%1)").arg(cadenceUnit),
                       offeredAlways, [](const Lap &lap, int) { return measuredText(lap.cadenceMax, 0); }});
    columns.push_back({QStringLiteral("calories"), QStringLiteral("Calories (kcal)"), offeredAlways,
                       [](const Lap &lap, int) { return QString::number(lap.caloriesTotal); }});
    // Ascent and descent stay in metres in both unit systems. Once the column is offered, a lap
    // without climbing shows "0", whereas a lap without power shows "-" in the power columns.
    columns.push_back({QStringLiteral("ascent"), QStringLiteral("Ascent (m)"), anyLapAbove(&Lap::ascentTotal),
                       [](const Lap &lap, int) { return fixedText(lap.ascentTotal, 0); }});
    columns.push_back({QStringLiteral("descent"), QStringLiteral("Descent (m)"), anyLapAbove(&Lap::descentTotal),
                       [](const Lap &lap, int) { return fixedText(lap.descentTotal, 0); }});
    columns.push_back({QStringLiteral("avgPower"), QStringLiteral("Avg Power (W)"),
                       anyLapAbove(&Lap::powerAverage),
                       [](const Lap &lap, int) { return measuredText(lap.powerAverage, 0); }});
    columns.push_back({QStringLiteral("maxPower"), QStringLiteral("Max Power (W)"),
                       anyLapAbove(&Lap::powerMax),
                       [](const Lap &lap, int) { return measuredText(lap.powerMax, 0); }});
    return columns;
}

// These three ids are left out of what addableLapColumns() offers, and defaultLapColumns() starts
// with the same three; a change to one list has to be made in the other.
bool isFixedLapColumn(const QString &id)
{
    return id == QLatin1String("index") || id == QLatin1String("duration") || id == QLatin1String("distance");
}

QStringList defaultLapColumns(const std::vector<const Lap *> &laps, bool mobile)
{
    QStringList ids{QStringLiteral("index"), QStringLiteral("duration"), QStringLiteral("distance")};
    // The mobile set stops at the fixed columns, whatever the laps contain.
    if (mobile)
        return ids;
    ids << QStringLiteral("avgHr") << QStringLiteral("maxHr") << QStringLiteral("avgSpeed") << QStringLiteral("maxSpeed");
    // Each id is paired with the field its column tests in defineLapColumns(). Both must match
    // that list, or a column would be chosen by a different figure than the one it shows.
    const std::pair<const char *, double Lap::*> optional[] = {{"ascent", &Lap::ascentTotal},
                                                                {"descent", &Lap::descentTotal},
                                                                {"avgPower", &Lap::powerAverage},
                                                                {"maxPower", &Lap::powerMax}};
    // With an empty list of laps no test passes, which leaves the seven columns gathered above.
    for (const auto &[id, field] : optional)
        if (anyLapAbove(field)(laps))
            ids << QString::fromLatin1(id);
    return ids;
}

// The result points into columns, so the caller must keep that vector alive and unchanged while
// using it.
std::vector<const LapTableColumn *> addableLapColumns(const std::vector<LapTableColumn> &columns,
                                                      const std::vector<const Lap *> &laps,
                                                      const QStringList &visible)
{
    std::vector<const LapTableColumn *> addable;
    // With the desktop defaults visible and ascent, descent and power recorded, this leaves
    // average cadence, maximum cadence and calories.
    for (const LapTableColumn &column : columns)
        if (!isFixedLapColumn(column.id) && !visible.contains(column.id) && column.isAvailable(laps))
            addable.push_back(&column);
    return addable;
}

} // namespace zavoriz
