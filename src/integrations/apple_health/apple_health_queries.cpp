/*
 * Answers Apple Health metric variables from the stored tables, with one row builder per domain
 * running inside a database read. A builder selects its records, derives the source key and hands
 * makeRow a lambda that maps metric names to values; makeRow picks the variables of that source
 * and domain and returns null when it can answer none, which the builder drops. Sleep and activity
 * rows borrow heart rate statistics from dailyVitals, joined by local day and source key, while
 * the sensing rows are those statistics themselves. The functions keep no state between calls.
 */
#include "integrations/apple_health/apple_health_queries.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/apple_health_activity.h"
#include "data/tables/apple_health_sleep.h"
#include "data/tables/apple_health_workout.h"
#include "providers/apple_health/apple_health_source_key.h"

#include <QHash>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zavoriz {

namespace {

// Added to a range's end so that an end given as midnight takes in its whole day: 2024-06-10 00:00
// reaches to 2024-06-11 00:00. BETWEEN is inclusive, so a record at exactly that last second is
// selected as well.
constexpr qint64 queryDaySeconds = 86400;

// One day's statistics of one source's vitals of one data type.
struct DailyVitals {
    QString day;          // yyyy-MM-dd, local
    QString sourceKey;    // "health_<key>"
    QString typeWord;     // the data type normalised: "heart_rate", "hrv_sdnn", ...
    double sum = 0;
    double min = 0;
    double max = 0;
    qint64 count = 0;
    qint64 firstSeconds = 0;

    // A group read from SQL has at least one value; the check keeps a default-made group from
    // dividing by zero.
    Value average() const { return count > 0 ? Value(sum / double(count)) : Value(); }
};

// The vitals of [fromSeconds, toSeconds] grouped by local day, normalised source and data type,
// in the order of each group's first measurement. Sums, minima and maxima come from SQLite; the
// day is SQLite's local date of the stored seconds, as the C library gives it.
std::vector<DailyVitals> dailyVitals(Connection &connection, qint64 fromSeconds, qint64 toSeconds,
                                     const std::optional<QString> &onlyTypeWord = std::nullopt)
{
    // SQL groups by the source and type as stored, which is finer than the groups wanted here; the
    // loop below joins those that normalise alike. Source and type in the ORDER BY settle ties
    // between groups that start in the same second, so the result order is repeatable.
    const SqlRows rows = connection.query(
        QStringLiteral("SELECT date(timestamp, 'unixepoch', 'localtime') AS day, source_name, data_type, "
                       "SUM(value) AS total, MIN(value) AS lo, MAX(value) AS hi, COUNT(*) AS n, MIN(timestamp) AS first "
                       "FROM apple_health_vitals WHERE timestamp BETWEEN ? AND ? "
                       "GROUP BY day, source_name, data_type ORDER BY first, source_name, data_type"),
        {fromSeconds, toSeconds});
    std::vector<DailyVitals> groups;
    QHash<QString, size_t> indexOf;
    for (const ValueMap &row : rows) {
        // The wanted type is compared after normalising, which happens here and not in SQL, so
        // rows of other types are read and then dropped.
        const QString typeWord = appleHealthSourceKey(row.value(QStringLiteral("data_type")).toQString());
        if (onlyTypeWord && typeWord != *onlyTypeWord)
            continue;
        DailyVitals group;
        group.day = row.value(QStringLiteral("day")).toQString();
        group.sourceKey = appleHealthIntegrationPart(row.value(QStringLiteral("source_name")).toQString());
        group.typeWord = typeWord;
        group.sum = row.value(QStringLiteral("total")).toDouble();
        group.min = row.value(QStringLiteral("lo")).toDouble();
        group.max = row.value(QStringLiteral("hi")).toDouble();
        group.count = row.value(QStringLiteral("n")).toInt();
        group.firstSeconds = row.value(QStringLiteral("first")).toInt();
        // The first row of a key opens the group and fixes its place in the result. Rows arrive by
        // first measurement, so later ones merge into it without disturbing the order.
        const QString key = group.day + QLatin1Char('_') + group.sourceKey + QLatin1Char('_') + group.typeWord;
        const auto it = indexOf.constFind(key);
        if (it == indexOf.constEnd()) {
            indexOf.insert(key, groups.size());
            groups.push_back(group);
            continue;
        }
        // Source names that differ only in case or punctuation are one source.
        DailyVitals &merged = groups[*it];
        // Sums and counts are added and the average is left to average(), because averaging two
        // averages would weigh them wrongly: 300 over 4 values and 100 over 2 give 400 / 6 = 66.7,
        // not the 62.5 between 75 and 50.
        merged.sum += group.sum;
        merged.min = std::min(merged.min, group.min);
        merged.max = std::max(merged.max, group.max);
        merged.count += group.count;
        merged.firstSeconds = std::min(merged.firstSeconds, group.firstSeconds);
    }
    return groups;
}

// The day statistics of one vital type, by day and source key.
QHash<QString, DailyVitals> vitalsByDayAndSource(Connection &connection, qint64 fromSeconds, qint64 toSeconds,
                                                 const QString &typeWord)
{
    // dailyVitals has already merged the rows of one day, source and type, so with a single type
    // each key occurs once and no insert replaces another. Lookups must build the same text,
    // "2024-06-09|" followed by the source key.
    QHash<QString, DailyVitals> byKey;
    for (const DailyVitals &group : dailyVitals(connection, fromSeconds, toSeconds, typeWord))
        byKey.insert(group.day + QLatin1Char('|') + group.sourceKey, group);
    return byKey;
}

// The value of one statistic of a day's vitals, or null without vitals.
Value statistic(const DailyVitals *group, const QString &which)
{
    // The null given here still counts as an answer in makeRow, so the asked column appears in the
    // row without a value. A word other than avg, max or min falls through to the count; the
    // callers pass just these three and "count".
    if (!group)
        return Value();
    if (which == QLatin1String("avg"))
        return group->average();
    if (which == QLatin1String("max"))
        return group->max;
    if (which == QLatin1String("min"))
        return group->min;
    return group->count;
}

QString lastPart(const QString &variable)
{
    // For a variable ending in ".sleep.time_in_bed" this is "time_in_bed"; a text without a dot
    // comes back whole.
    return variable.section(QLatin1Char('.'), -1);
}

QDateTime midnightOf(const QDateTime &time)
{
    // The time is turned into local time before its date is taken, so one held in UTC lands on the
    // user's day and not on the UTC day.
    return QDateTime(time.toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
}

// One output row: date, domain, integration, then the answered variables in their order.
// `answer` gives the value of a metric name, or none when the domain has no such metric.
Value makeRow(const QDateTime &date, const char *domain, const QString &sourceKey, const QStringList &variables,
              const std::function<std::optional<Value>(const QString &metric)> &answer)
{
    // The prefix holds both source and domain, so a variable of another source is passed over even
    // when its metric name is the same. The trailing dot keeps one key from matching a longer one
    // that begins with it.
    const QString prefix = sourceKey + QLatin1Char('.') + QLatin1String(domain) + QLatin1Char('.');
    ValueMap row;
    row.insert(QStringLiteral("date"), date);
    row.insert(QStringLiteral("domainType"), QString::fromLatin1(domain));
    row.insert(QStringLiteral("integration"), QStringLiteral("apple_health"));
    bool answered = false;
    for (const QString &variable : variables) {
        if (!variable.startsWith(prefix))
            continue;
        // Two kinds of nothing are told apart here. No optional means the metric is unknown, and
        // the column stays out; an optional holding a null Value means the metric is known but was
        // not recorded, and the column goes in as null and keeps the row.
        if (std::optional<Value> value = answer(lastPart(variable))) {
            row.insert(variable, *value);
            answered = true;
        }
    }
    return answered ? Value(std::move(row)) : Value();
}

// Despite its name, suffix is matched against the beginning of the metric name. The domain is not
// looked at, so a sensing variable can also cause the vitals to be read; that costs a query but
// does not change the rows, since makeRow filters by domain.
bool asksFor(const QStringList &variables, const QString &suffix)
{
    for (const QString &variable : variables) {
        if (variable.startsWith(QLatin1String("health_")) && lastPart(variable).startsWith(suffix))
            return true;
    }
    return false;
}

// An absent field becomes a null Value, not an absent answer, so makeRow still writes its column.
template <typename T>
Value optionalValue(const std::optional<T> &value)
{
    return value ? Value(*value) : Value();
}

// Sleeps are selected by their end but sorted and dated by their start. A night from 23:00 on 9
// June to 07:00 on 10 June is found by a range starting on 10 June, yet its row is dated 9 June.
ValueList appleHealthSleepRows(Connection &c, const QDateTime &start, const QDateTime &end,
                                         const QStringList &variables)
{
    const QDateTime until = end.addSecs(queryDaySeconds);
    const std::vector<AppleHealthSleep> sleeps =
        selectRows(c, appleHealthSleepsTable(), QStringLiteral("WHERE bedtime_end BETWEEN ? AND ? ORDER BY bedtime_start DESC"),
                   {start, until});
    QHash<QString, DailyVitals> resting;
    // The vitals are read once for the whole range, and just when a sleep was found and a resting
    // metric is asked. The read begins a day early because a sleep ending just after the start may
    // be dated the day before, whose measurements would otherwise be missing.
    if (!sleeps.empty() && asksFor(variables, QStringLiteral("resting_heart_rate_")))
        resting = vitalsByDayAndSource(c, dateTimeToSeconds(start) - queryDaySeconds, dateTimeToSeconds(until),
                                       QStringLiteral("resting_heart_rate"));
    ValueList rows;
    for (const AppleHealthSleep &sleep : sleeps) {
        const QString sourceKey = appleHealthIntegrationPart(sleep.sourceName);
        const QDateTime date = midnightOf(sleep.bedtimeStart);
        // The day in the key is the local date of the bedtime start, written yyyy-MM-dd as
        // SQLite's date() writes it. A day without resting vitals leaves the pointer null, and
        // statistic then gives null.
        const auto found = resting.constFind(date.date().toString(Qt::ISODate) + QLatin1Char('|') + sourceKey);
        const DailyVitals *restingDay = found == resting.constEnd() ? nullptr : &*found;
        // Capturing by reference works because makeRow calls the lambda before it returns and
        // stores it nowhere.
        Value row = makeRow(date, "sleep", sourceKey, variables, [&](const QString &metric) -> std::optional<Value> {
            if (metric == QLatin1String("total_sleep_duration"))
                return Value(sleep.totalSleepDuration);
            if (metric == QLatin1String("rem_sleep_duration"))
                return optionalValue(sleep.remSleepDuration);
            if (metric == QLatin1String("deep_sleep_duration"))
                return optionalValue(sleep.deepSleepDuration);
            if (metric == QLatin1String("light_sleep_duration"))
                return optionalValue(sleep.lightSleepDuration);
            if (metric == QLatin1String("awake_duration"))
                return optionalValue(sleep.awakeDuration);
            if (metric == QLatin1String("time_in_bed"))
                return Value(sleep.timeInBed);
            if (metric == QLatin1String("sleep_efficiency"))
                return optionalValue(sleep.sleepEfficiency);
            if (metric == QLatin1String("bedtime_start"))
                return Value(sleep.bedtimeStart);
            if (metric == QLatin1String("bedtime_end"))
                return Value(sleep.bedtimeEnd);
            // The names compared are "resting_heart_rate_avg", "_max", "_min" and "_count", as the
            // catalogue lists them.
            for (const char *which : {"avg", "max", "min", "count"}) {
                if (metric == QStringLiteral("resting_heart_rate_") + QLatin1String(which))
                    return statistic(restingDay, QLatin1String(which));
            }
            return std::nullopt;
        });
        if (!row.isNull())
            rows.push_back(std::move(row));
    }
    return rows;
}

// Each value comes from the workout record itself, heart rates included, so the vitals are not
// read. Selection and date both go by the start: a workout from 23:30 to 00:40 belongs to the day
// it began, while its start_time and end_time keep their exact times.
ValueList appleHealthWorkoutsRows(Connection &c, const QDateTime &start, const QDateTime &end,
                                            const QStringList &variables)
{
    const QDateTime until = end.addSecs(queryDaySeconds);
    ValueList rows;
    for (const AppleHealthWorkout &workout :
         selectRows(c, appleHealthWorkoutsTable(), QStringLiteral("WHERE start_time BETWEEN ? AND ? ORDER BY start_time DESC"),
                    {start, until})) {
        Value row = makeRow(midnightOf(workout.startTime), "training", appleHealthIntegrationPart(workout.sourceName),
                            variables, [&](const QString &metric) -> std::optional<Value> {
                                if (metric == QLatin1String("duration"))
                                    return Value(workout.duration);
                                if (metric == QLatin1String("type"))
                                    return Value(workout.type);
                                if (metric == QLatin1String("total_energy_burned"))
                                    return optionalValue(workout.totalEnergyBurned);
                                if (metric == QLatin1String("total_distance"))
                                    return optionalValue(workout.totalDistance);
                                if (metric == QLatin1String("avg_heart_rate"))
                                    return optionalValue(workout.avgHeartRate);
                                if (metric == QLatin1String("max_heart_rate"))
                                    return optionalValue(workout.maxHeartRate);
                                if (metric == QLatin1String("min_heart_rate"))
                                    return optionalValue(workout.minHeartRate);
                                if (metric == QLatin1String("start_time"))
                                    return Value(workout.startTime);
                                if (metric == QLatin1String("end_time"))
                                    return Value(workout.endTime);
                                return std::nullopt;
                            });
        if (!row.isNull())
            rows.push_back(std::move(row));
    }
    return rows;
}

ValueList appleHealthActivitiesRows(Connection &c, const QDateTime &start,
                                              const QDateTime &end, const QStringList &variables)
{
    const QDateTime until = end.addSecs(queryDaySeconds);
    const std::vector<AppleHealthActivity> days =
        selectRows(c, appleHealthActivitiesTable(), QStringLiteral("WHERE date BETWEEN ? AND ? ORDER BY date ASC"),
                   {start, until});
    QHash<QString, DailyVitals> heartRate;
    // A day of margin on both sides gives the first and last selected days their full heart rate.
    // With an end of 2024-06-10 00:00 the selection can include a row dated 2024-06-11 00:00,
    // whose measurements run on to 2024-06-12 00:00.
    if (!days.empty() && asksFor(variables, QStringLiteral("heart_rate_")))
        heartRate = vitalsByDayAndSource(c, dateTimeToSeconds(start) - queryDaySeconds,
                                         dateTimeToSeconds(until) + queryDaySeconds, QStringLiteral("heart_rate"));
    ValueList rows;
    for (const AppleHealthActivity &day : days) {
        // Without a source name there is no key to build a variable prefix from, so no variable
        // could be tied to the row.
        if (!day.sourceName || day.sourceName->isEmpty())
            continue;
        const QString sourceKey = appleHealthIntegrationPart(*day.sourceName);
        // The join uses the stored day text, not the date field, so that text has to read
        // yyyy-MM-dd to meet the keys of the vitals.
        const auto found = heartRate.constFind(day.day + QLatin1Char('|') + sourceKey);
        const DailyVitals *heartRateDay = found == heartRate.constEnd() ? nullptr : &*found;
        Value row = makeRow(day.date, "activity", sourceKey, variables, [&](const QString &metric) -> std::optional<Value> {
            if (metric == QLatin1String("steps"))
                return optionalValue(day.steps);
            if (metric == QLatin1String("active_energy_burned"))
                return optionalValue(day.activeEnergyBurned);
            if (metric == QLatin1String("basal_energy_burned"))
                return optionalValue(day.basalEnergyBurned);
            if (metric == QLatin1String("distance_walking_running"))
                return optionalValue(day.distanceWalkingRunning);
            if (metric == QLatin1String("flights_climbed"))
                return optionalValue(day.flightsClimbed);
            if (metric == QLatin1String("exercise_time"))
                return optionalValue(day.exerciseTime);
            for (const char *which : {"avg", "max", "min", "count"}) {
                if (metric == QStringLiteral("heart_rate_") + QLatin1String(which))
                    return statistic(heartRateDay, QLatin1String(which));
            }
            return std::nullopt;
        });
        if (!row.isNull())
            rows.push_back(std::move(row));
    }
    return rows;
}

ValueList appleHealthVitalsRows(Connection &c, const QDateTime &start, const QDateTime &end,
                                          const QStringList &variables)
{
    // The limits apply to single measurements before they are grouped, so a day cut by the range
    // is summed up from the part inside it: with a start at 12:00, the first day's average leaves
    // out the morning.
    const qint64 from = dateTimeToSeconds(start);
    const qint64 until = dateTimeToSeconds(end) + queryDaySeconds;
    ValueList rows;
    // No type is passed, since the variables may name several; groups that nobody asked for are
    // left out when makeRow answers nothing.
    for (const DailyVitals &group : dailyVitals(c, from, until)) {
        const QDate day = QDate::fromString(group.day, Qt::ISODate);
        // The prefix alone does not settle the type. For a heart_rate group,
        // "heart_rate_variability_sdnn_avg" also begins with "heart_rate_", but what remains is
        // "variability_sdnn_avg", which is none of the four statistics and is therefore refused.
        const QString typePrefix = group.typeWord + QLatin1Char('_');
        Value row = makeRow(QDateTime(day, QTime(0, 0), Qt::LocalTime), "sensing", group.sourceKey, variables,
                            [&](const QString &metric) -> std::optional<Value> {
                                if (!metric.startsWith(typePrefix))
                                    return std::nullopt;
                                const QString which = metric.mid(typePrefix.size());
                                if (which == QLatin1String("avg") || which == QLatin1String("max") ||
                                    which == QLatin1String("min") || which == QLatin1String("count"))
                                    return statistic(&group, which);
                                return std::nullopt;
                            });
        if (!row.isNull())
            rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

QSet<QString> getAppleHealthDataTypesFromVariables(const QStringList &variables)
{
    QSet<QString> domains;
    for (const QString &variable : variables) {
        if (!variable.startsWith(QLatin1String("health_")))
            continue;
        const QStringList parts = variable.split(QLatin1Char('.'));
        // The second part is the domain, "sleep" in a variable ending in ".sleep.time_in_bed".
        // Words are taken as they come, and queryAppleHealthData passes over those it does not
        // know.
        if (parts.size() >= 2)
            domains.insert(parts.at(1));
    }
    return domains;
}

QFuture<ValueList> queryAppleHealthSleep(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                         const QStringList &variables)
{
    // The range and the variables are captured by value, because the read gives a future and the
    // caller's arguments may be gone by the time the work runs.
    return database.read<ValueList>(
        [start, end, variables](Connection &c) { return appleHealthSleepRows(c, start, end, variables); });
}

QFuture<ValueList> queryAppleHealthWorkouts(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                            const QStringList &variables)
{
    return database.read<ValueList>(
        [start, end, variables](Connection &c) { return appleHealthWorkoutsRows(c, start, end, variables); });
}

QFuture<ValueList> queryAppleHealthActivities(ZavorizDatabase &database, const QDateTime &start,
                                              const QDateTime &end, const QStringList &variables)
{
    return database.read<ValueList>(
        [start, end, variables](Connection &c) { return appleHealthActivitiesRows(c, start, end, variables); });
}

QFuture<ValueList> queryAppleHealthVitals(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                          const QStringList &variables)
{
    return database.read<ValueList>(
        [start, end, variables](Connection &c) { return appleHealthVitalsRows(c, start, end, variables); });
}

QFuture<ValueList> queryAppleHealthData(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                        const QStringList &variables)
{
    // The domains are worked out before the read, so tables of domains that were not asked for are
    // not touched. Without any known domain the result is an empty list.
    const QSet<QString> domains = getAppleHealthDataTypesFromVariables(variables);
    // One reader does every asked domain, one after another, in the fixed order.
    return database.read<ValueList>([domains, start, end, variables](Connection &c) {
        ValueList rows;
        // Rows are joined end to end and not merged by date: a sleep and a workout of the same day
        // stay two rows, told apart by domainType. Each domain also keeps its own order, so the
        // whole list is not sorted by date.
        const auto append = [&rows](ValueList more) {
            for (Value &row : more)
                rows.push_back(std::move(row));
        };
        if (domains.contains(QStringLiteral("sleep")))
            append(appleHealthSleepRows(c, start, end, variables));
        if (domains.contains(QStringLiteral("training")))
            append(appleHealthWorkoutsRows(c, start, end, variables));
        if (domains.contains(QStringLiteral("activity")))
            append(appleHealthActivitiesRows(c, start, end, variables));
        if (domains.contains(QStringLiteral("sensing")))
            append(appleHealthVitalsRows(c, start, end, variables));
        return rows;
    });
}

}  // namespace zavoriz
