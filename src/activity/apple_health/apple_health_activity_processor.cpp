/*
 * Turns health data points into database rows and stores them. Activity points are gathered by
 * source and local day, and each group becomes one row with a total per kind; vitals points become
 * one row each. The ids are built from the points themselves, so processing the same points again
 * gives the same ids. The save functions write a finished batch inside a single transaction, and a
 * last function condenses stored vitals into average, minimum and maximum.
 */
#include "activity/apple_health/apple_health_activity_processor.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "providers/apple_health/apple_health_data_processor.h"
#include "utils/logging/zavoriz_logger.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

Logger appleHealthActivityLog()
{
    return getLogger(QStringLiteral("apple_health_activity"));
}

// Follows the list and not the hash, because a QHash has no stable order. The result looks like
// "{STEPS: 3, EXERCISE_TIME: 1}"; a type without a count shows 0.
QString countsText(const QStringList &types, const QHash<QString, int> &counts)
{
    QStringList parts;
    for (const QString &type : types)
        parts << type + QStringLiteral(": ") + QString::number(counts.value(type));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Gives the local day, with month and day padded to two digits, as in "2024-03-05". It is part of
// the group key, so the time zone of the computer decides which day a point counts for.
QString dayText(const QDateTime &start)
{
    const QDate day = start.toLocalTime().date();
    return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month(), 2, 10, QLatin1Char('0')).arg(day.day(), 2, 10,
                                                                                                    QLatin1Char('0'));
}

// The points are pointers into the caller's vector, so a group is good only while that vector
// lives unchanged. Each type listed has at least one point in the hash, which lets the code take
// the first one without a check.
struct ActivityGroup {
    QString key;
    QStringList types;   // in order of first appearance
    QHash<QString, std::vector<const HealthDataPoint *>> points;
};

}  // namespace

// Letter case does not matter: "HEART_RATE_VARIABILITY_SDNN" gives "hrv_sdnn". A type that is not
// in the table comes back in lower case.
QString mapHealthDataTypeToString(const QString &dataType)
{
    static const QHash<QString, QString> words{
        {QStringLiteral("heart_rate"), QStringLiteral("heart_rate")},
        {QStringLiteral("resting_heart_rate"), QStringLiteral("resting_heart_rate")},
        {QStringLiteral("heart_rate_variability_sdnn"), QStringLiteral("hrv_sdnn")},
        {QStringLiteral("respiratory_rate"), QStringLiteral("respiratory_rate")},
        {QStringLiteral("blood_oxygen"), QStringLiteral("blood_oxygen")},
        {QStringLiteral("steps"), QStringLiteral("steps")},
        {QStringLiteral("active_energy_burned"), QStringLiteral("active_energy")},
        {QStringLiteral("basal_energy_burned"), QStringLiteral("basal_energy")},
        {QStringLiteral("distance_walking_running"), QStringLiteral("walking_running_distance")},
        {QStringLiteral("flights_climbed"), QStringLiteral("flights_climbed")},
        {QStringLiteral("exercise_time"), QStringLiteral("exercise_time")},
    };
    const QString lower = dataType.toLower();
    return words.value(lower, lower);
}

// Works in three passes: count the types for the log, group the points, then build a row per
// group. Rows come out in the order in which their groups first appear, and no points give no
// rows.
std::vector<AppleHealthActivitiesCompanion>
AppleHealthActivityProcessor::processActivityData(const std::vector<HealthDataPoint> &points)
{
    appleHealthActivityLog().debug(
        QStringLiteral("AppleHealthActivityProcessor: Processing %1 activity data points").arg(points.size()));
    QStringList types;
    QHash<QString, int> counts;
    for (const HealthDataPoint &point : points) {
        // Has to be asked before the increment below, which adds the type to the hash.
        if (!counts.contains(point.dataType))
            types << point.dataType;
        ++counts[point.dataType];
    }
    appleHealthActivityLog().debug(QStringLiteral("AppleHealthActivityProcessor: Received data types breakdown: ") +
                                   countsText(types, counts));

    std::vector<ActivityGroup> groups;
    // Holds positions and not pointers, since the vector may move its groups when it grows.
    QHash<QString, size_t> groupIndex;
    for (const HealthDataPoint &point : points) {
        // Only the start counts, so a point that runs past midnight belongs wholly to the day it
        // began.
        const QString key =
            AppleHealthDataProcessor::sanitizeSourceId(point.sourceId) + QLatin1Char('_') + dayText(point.dateFrom);
        auto it = groupIndex.find(key);
        if (it == groupIndex.end()) {
            // The size before the push is the position the new group will get: 0 for the first, 1
            // for the second.
            it = groupIndex.insert(key, groups.size());
            groups.push_back({key, {}, {}});
        }
        ActivityGroup &group = groups[*it];
        // The lookup two lines down creates a missing entry, so a new type must be noticed first.
        if (!group.points.contains(point.dataType))
            group.types << point.dataType;
        group.points[point.dataType].push_back(&point);
    }

    std::vector<AppleHealthActivitiesCompanion> rows;
    rows.reserve(groups.size());
    for (const ActivityGroup &group : groups) {
        // This is the earliest point of the group in input order. The hash is const here and
        // returns a copy of the pointer vector, but the reference is bound to the point itself and
        // outlives that copy.
        const HealthDataPoint &first = *group.points[group.types.front()].front();
        QHash<QString, int> groupCounts;
        QStringList devices;
        for (const QString &type : group.types) {
            groupCounts[type] = int(group.points[type].size());
            for (const HealthDataPoint *point : group.points[type])
                if (!devices.contains(point->sourceDeviceId))
                    devices << point->sourceDeviceId;
        }
        // Both texts go into one arg call, so a "%1" inside a key is not taken for a placeholder.
        appleHealthActivityLog().debug(QStringLiteral("AppleHealthActivityProcessor: Data types in activity record %1: %2")
                                           .arg(group.key, countsText(group.types, groupCounts)));
        AppleHealthActivity row;
        row.id = group.key;
        // The points of a group share the local day, so any of them would give the same day and
        // date. The source name may differ between them; the first one's is kept.
        row.day = dayText(first.dateFrom);
        row.date = QDateTime(first.dateFrom.toLocalTime().date(), QTime(0, 0));
        row.sourceName = first.sourceName;
        for (const QString &type : group.types) {
            // Rounding happens after summing. Exercise points of 90 and 100 give 190 / 60 = 3.17,
            // stored as 3, where rounding each would give 2 + 2 = 4.
            double total = 0.0;
            for (const HealthDataPoint *point : group.points[type])
                total += point->numericValue();
            // The names are matched exactly, in upper case. Another type fills no total, though
            // its devices are still listed in the row. A type without points is not assigned here,
            // so its field is not turned into 0.
            if (type == QLatin1String("STEPS"))
                row.steps = qint64(std::llround(total));
            else if (type == QLatin1String("ACTIVE_ENERGY_BURNED"))
                row.activeEnergyBurned = total;
            else if (type == QLatin1String("BASAL_ENERGY_BURNED"))
                row.basalEnergyBurned = total;
            else if (type == QLatin1String("DISTANCE_WALKING_RUNNING"))
                row.distanceWalkingRunning = total;
            else if (type == QLatin1String("FLIGHTS_CLIMBED"))
                row.flightsClimbed = qint64(std::llround(total));
            else if (type == QLatin1String("EXERCISE_TIME"))
                row.exerciseTime = qint64(std::llround(total / 60.0));
        }
        ValueList deviceList;
        for (const QString &device : devices)
            deviceList.emplace_back(device);
        row.sourceDevices = AppleHealthDataProcessor::encodeJsonSafely(Value(deviceList));
        rows.push_back(AppleHealthActivitiesCompanion::insert(row));
        const auto optional = [](const auto &value) { return value ? Value(*value) : Value(); };
        appleHealthActivityLog().debug(
            QStringLiteral("AppleHealthActivityProcessor: Created activity record for %1 (source: %2, sourceName: %3): %4")
                .arg(row.day, first.sourceId, first.sourceName,
                     AppleHealthDataProcessor::encodeJsonSafely(Value::map({
                         {QStringLiteral("id"), row.id},
                         {QStringLiteral("day"), row.day},
                         {QStringLiteral("steps"), optional(row.steps)},
                         {QStringLiteral("activeEnergyBurned"), optional(row.activeEnergyBurned)},
                         {QStringLiteral("basalEnergyBurned"), optional(row.basalEnergyBurned)},
                         {QStringLiteral("distanceWalkingRunning"), optional(row.distanceWalkingRunning)},
                         {QStringLiteral("flightsClimbed"), optional(row.flightsClimbed)},
                         {QStringLiteral("exerciseTime"), optional(row.exerciseTime)},
                         {QStringLiteral("sourceDevices"), Value(deviceList)},
                         {QStringLiteral("sourceName"), row.sourceName.value_or(QString())},
                     }))));
    }
    appleHealthActivityLog().debug(
        QStringLiteral("AppleHealthActivityProcessor: Finished processing. Created %1 activity records").arg(rows.size()));
    return rows;
}

// Keeps each point as a row of its own, without grouping or summing. The id joins the cleaned
// source id and the point's uuid, and the type is stored under the name from
// mapHealthDataTypeToString.
std::vector<AppleHealthVitalsCompanion>
AppleHealthVitalsProcessor::processVitalsData(const std::vector<HealthDataPoint> &points)
{
    appleHealthActivityLog().debug(
        QStringLiteral("AppleHealthVitalsProcessor: Processing %1 vitals data points").arg(points.size()));
    std::vector<AppleHealthVitalsCompanion> rows;
    rows.reserve(points.size());
    for (const HealthDataPoint &point : points) {
        AppleHealthVital row;
        row.id = AppleHealthDataProcessor::sanitizeSourceId(point.sourceId) + QLatin1Char('_') + point.uuid;
        row.timestamp = point.dateFrom;
        row.dataType = mapHealthDataTypeToString(point.dataType);
        row.value = point.numericValue();
        row.unit = point.unit;
        row.sourceDeviceId = point.sourceDeviceId;
        row.sourceName = point.sourceName;
        row.recordingMethod = point.recordingMethod;
        rows.push_back(AppleHealthVitalsCompanion::insert(row));
    }
    return rows;
}

// The rows are moved into the callback, which then owns them, as the work may run after the
// caller's scope has ended. Replace swaps a conflicting stored row for the new one and does not
// add to its totals, so each row should carry the sums of its whole day.
QFuture<void> batchSaveAppleHealthActivitiesToDb(ZavorizDatabase &database,
                                                 std::vector<AppleHealthActivitiesCompanion> activities)
{
    return database.transaction<void>([activities = std::move(activities)](Connection &connection) {
        for (const AppleHealthActivitiesCompanion &row : activities)
            insertCompanion(connection, appleHealthActivitiesTable(), row, OnConflict::Replace);
    });
}

// Stores vitals the same way: the callback owns the rows, and a conflicting stored row is
// replaced.
QFuture<void> batchSaveAppleHealthVitalsToDb(ZavorizDatabase &database, std::vector<AppleHealthVitalsCompanion> vitals)
{
    return database.transaction<void>([vitals = std::move(vitals)](Connection &connection) {
        for (const AppleHealthVitalsCompanion &row : vitals)
            insertCompanion(connection, appleHealthVitalsTable(), row, OnConflict::Replace);
    });
}

// Does not look at type or unit, so the caller has to pass rows of a single kind. Values 60, 72
// and 66 give average 66, minimum 60 and maximum 72; "count" and "samples" are both the number of
// rows, here 3.
Value calculateDailyVitalStats(const std::vector<AppleHealthVital> &rows)
{
    // An empty map stands for no data; going on would divide by zero and read the ends of an empty
    // vector.
    if (rows.empty())
        return Value(ValueMap());
    std::vector<double> values;
    values.reserve(rows.size());
    for (const AppleHealthVital &row : rows)
        values.push_back(row.value);
    // Sorting puts the minimum at the front and the maximum at the back, where the result picks
    // them up.
    std::sort(values.begin(), values.end());
    double sum = 0.0;
    for (double value : values)
        sum += value;
    return Value::map({{QStringLiteral("average"), sum / double(values.size())},
                       {QStringLiteral("min"), values.front()},
                       {QStringLiteral("max"), values.back()},
                       {QStringLiteral("count"), qint64(values.size())},
                       {QStringLiteral("samples"), qint64(rows.size())}});
}

}  // namespace zavoriz
