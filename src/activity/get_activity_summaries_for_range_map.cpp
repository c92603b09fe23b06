/*
 * Answers activity queries by metric name with maps keyed "<integration>.activity.<metric>".
 * planActivityQuery turns the requested variables into a column list for each table, and an
 * ActivitySource tells how a table's columns are named and read. runActivitySource selects and
 * converts the daily rows, and heartRateDayRows builds further rows that carry heart-rate samples.
 * getActivitySummariesForRangeMap runs all this inside one database read, where a failing
 * integration is noted and the others still answer. Warnings and errors collect in a shared
 * ActivityQueryLog and are logged once the read is done.
 */
#include "activity/get_activity_summaries_for_range_map.h"

#include "activity/activity_samples.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/table.h"
#include "data/tables/garmin_daily_activity.h"
#include "data/tables/oura_activity.h"
#include "data/tables/polar_activity.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/time_utils.h"
#include "utils/then_in.h"

#include <QHash>
#include <QSet>

#include <exception>
#include <map>
#include <utility>

namespace zavoriz {

namespace {

Logger activityQueryLog()
{
    return getLogger(QStringLiteral("activity"));
}

// Keeps the order of first request. Several variables can lead to the same column, and a repeat
// would select and convert it twice.
void appendOnce(QStringList &columns, const QString &column)
{
    if (!columns.contains(column))
        columns << column;
}

// Column names go into the statement as text, so a name derived from a request is added only if
// the table has such a column. Other names are dropped without a message, because one variable may
// be tried against all three tables.
template <typename Row>
void appendIfPresent(QStringList &columns, const Table<Row> &table, const QString &column)
{
    if (!column.isEmpty() && table.columnByName(column))
        appendOnce(columns, column);
}

// What a stored value must look like and what it becomes. DateTime expects whole seconds;
// PolarDuration is passed on unchanged by readActivityColumn and becomes minutes in
// runActivitySource.
enum class ActivityReadKind { DateTime, Text, Real, Integer, PolarDuration };

// One integration's query: its table, the name it gives its columns and how it reads them.
struct ActivitySource {
    const char *integration;
    const char *label;  // for the logs: "Oura", "Polar", "Garmin"
    QString table;
    QString dayColumn;
    // Column name to metric name. A column that is not in here can still be selected and is then
    // answered under its own name.
    QHash<QString, QString> metricOfColumn;
    // Must give a kind for every column that can be selected, since a value of another kind is
    // left out of the row with a warning.
    std::function<ActivityReadKind(const QString &column)> kindOf;
    // Columns whose stored 0 means the day had no such measurement (a table that cannot hold an
    // empty value stores 0 for it): such a 0 is left out of the row as a null is.
    QSet<QString> zeroIsUnmeasured = {};
};

// Adds the columns whose metric has the column's own name to the renamed ones. An insert replaces
// an earlier entry, so a column listed in both arguments would lose its new name.
QHash<QString, QString> identityMetrics(QHash<QString, QString> renamed, std::initializer_list<const char *> same)
{
    for (const char *column : same)
        renamed.insert(QString::fromLatin1(column), QString::fromLatin1(column));
    return renamed;
}

// The static is built once and keeps its address. Other functions recognise a source by comparing
// that address, so callers must pass this object on and not a copy of it.
const ActivitySource &ouraActivitySource()
{
    static const ActivitySource source{
        "oura", "Oura", QStringLiteral("oura_activity_summary"), QStringLiteral("day"),
        identityMetrics({{"day", "date"},
                         {"active_calories", "calories_active"},
                         {"total_calories", "calories_total"},
                         {"target_calories", "calories_target"},
                         {"class5min", "activity_classes"}},
                        {"id", "steps", "sedentary_met_minutes", "resting_time", "non_wear_time", "medium_activity_time",
                         "medium_activity_met_minutes", "high_activity_met_minutes", "high_activity_time",
                         "low_activity_time", "low_activity_met_minutes", "inactivity_alerts",
                         "equivalent_walking_distance_meters", "target_meters", "sedentary_time", "average_met_minutes",
                         "score", "average_heart_rate", "max_heart_rate", "min_heart_rate", "met_samples",
                         "met_sample_interval", "met_sample_time_stamp"}),
        [](const QString &column) {
            if (column == QLatin1String("day") || column == QLatin1String("met_sample_time_stamp"))
                return ActivityReadKind::DateTime;
            if (column == QLatin1String("id") || column == QLatin1String("class5min") ||
                column == QLatin1String("met_samples"))
                return ActivityReadKind::Text;
            if (column == QLatin1String("met_sample_interval") || column == QLatin1String("average_met_minutes"))
                return ActivityReadKind::Real;
            // Everything not singled out above counts as an integer. A new text or real column
            // needs its own test here, or its values would be dropped as being of the wrong kind.
            return ActivityReadKind::Integer;
        }};
    return source;
}

// Polar's day column is called "date" already and keeps its name, whereas the other two tables
// rename "day" to it. The "duration" column is answered as "active_time_minutes", which fits
// because its kind turns it into whole minutes.
const ActivitySource &polarActivitySource()
{
    static const ActivitySource source{
        "polar", "Polar", QStringLiteral("polar_activity_summary"), QStringLiteral("date"),
        identityMetrics({{"active_steps", "steps"},
                         {"calories", "calories_total"},
                         {"active_calories", "calories_active"},
                         {"duration", "active_time_minutes"},
                         {"inactivity_alert_count", "inactivity_alerts"},
                         {"sedentary_time_seconds", "sedentary_time"},
                         {"non_wear_time_seconds", "non_wear_time"},
                         {"light_activity_time_seconds", "low_activity_time"},
                         {"moderate_activity_time_seconds", "medium_activity_time"},
                         {"high_activity_time_seconds", "high_activity_time"}},
                        {"date", "id", "average_met_minutes", "equivalent_walking_distance_meters",
                         "average_heart_rate", "max_heart_rate", "min_heart_rate", "step_samples", "zone_samples"}),
        [](const QString &column) {
            if (column == QLatin1String("date") || column == QLatin1String("created"))
                return ActivityReadKind::DateTime;
            if (column == QLatin1String("duration"))
                return ActivityReadKind::PolarDuration;
            if (column == QLatin1String("step_samples") || column == QLatin1String("zone_samples"))
                return ActivityReadKind::Text;
            // This includes "id": Polar's is read as an integer, while Oura's id and Garmin's
            // summary_id are texts.
            return ActivityReadKind::Integer;
        }};
    return source;
}

// No column here maps to "calories_total". runActivitySource works it out from "calories_active"
// and "calories_bmr", so both names must stay as they are for the sum to appear.
const ActivitySource &garminActivitySource()
{
    static const ActivitySource source{
        "garmin",
        "Garmin",
        QStringLiteral("garmin_daily_activity_entities"),
        QStringLiteral("day"),
        identityMetrics(
            {{"day", "date"},
             {"summary_id", "id"},
             {"active_kilocalories", "calories_active"},
             {"bmr_kilocalories", "calories_bmr"},
             {"duration_in_seconds", "duration_seconds"},
             {"active_time_in_seconds", "active_time_seconds"},
             {"min_heart_rate_in_beats_per_minute", "min_heart_rate"},
             {"max_heart_rate_in_beats_per_minute", "max_heart_rate"},
             {"average_heart_rate_in_beats_per_minute", "average_heart_rate"}},
            {"steps", "steps_goal", "distance_in_meters", "floors_climbed", "floors_climbed_goal"}),
        [](const QString &column) {
            // The start time is stored as seconds and answered as a date and time, despite the
            // column's name.
            if (column == QLatin1String("day") || column == QLatin1String("start_time_in_seconds"))
                return ActivityReadKind::DateTime;
            if (column == QLatin1String("summary_id") || column == QLatin1String("activity_type") ||
                column == QLatin1String("stress_qualifier") ||
                column == QLatin1String("time_offset_heart_rate_samples"))
                return ActivityReadKind::Text;
            if (column == QLatin1String("distance_in_meters"))
                return ActivityReadKind::Real;
            return ActivityReadKind::Integer;
        },
        // No heart beats at 0 a minute: Garmin's daily tables hold 0 for a day without heart rates.
        {QStringLiteral("min_heart_rate_in_beats_per_minute"),
         QStringLiteral("max_heart_rate_in_beats_per_minute"),
         QStringLiteral("average_heart_rate_in_beats_per_minute"),
         QStringLiteral("resting_heart_rate_in_beats_per_minute")}};
    return source;
}

// The value of one column as its kind reads it; an error text when the stored value is of
// another kind.
std::pair<Value, QString> readActivityColumn(const Value &stored, ActivityReadKind kind)
{
    // A value that fits returns from its case; one that does not breaks out to the error text
    // below. Real also takes integers, so 5 becomes 5.0, but Integer does not take 5.0.
    // PolarDuration gives no error here.
    switch (kind) {
    case ActivityReadKind::DateTime:
        if (stored.isInt())
            return {Value(dateTimeFromSeconds(stored.toInt())), {}};
        break;
    case ActivityReadKind::Text:
        if (stored.isString())
            return {stored, {}};
        break;
    case ActivityReadKind::Real:
        if (stored.isNumber())
            return {Value(stored.toDouble()), {}};
        break;
    case ActivityReadKind::Integer:
        if (stored.isInt())
            return {stored, {}};
        break;
    case ActivityReadKind::PolarDuration:
        return {stored, {}};
    }
    return {Value(), QStringLiteral("a stored %1 is not of the column's kind").arg(stored.toString())};
}

// The metric catalogue's Garmin activity names that are neither in the vocabulary nor columns of
// the Garmin table, with the column each one reads.
const QHash<QString, QString> &garminCatalogueColumns()
{
    // "duration" is also a vocabulary entry, but for Polar alone. That entry leaves Garmin
    // unanswered in planActivityQuery, which is how the name gets to this table.
    static const QHash<QString, QString> columns{
        {QStringLiteral("duration"), QStringLiteral("duration_in_seconds")},
        {QStringLiteral("active_time"), QStringLiteral("active_time_in_seconds")},
        {QStringLiteral("start_time"), QStringLiteral("start_time_in_seconds")},
        {QStringLiteral("hr_min"), QStringLiteral("min_heart_rate_in_beats_per_minute")},
        {QStringLiteral("hr_max"), QStringLiteral("max_heart_rate_in_beats_per_minute")},
        {QStringLiteral("hr_average"), QStringLiteral("average_heart_rate_in_beats_per_minute")},
        {QStringLiteral("hr_resting"), QStringLiteral("resting_heart_rate_in_beats_per_minute")},
        {QStringLiteral("stress_average"), QStringLiteral("average_stress_level")},
        {QStringLiteral("stress_max"), QStringLiteral("max_stress_level")},
        {QStringLiteral("stress_duration"), QStringLiteral("stress_duration_in_seconds")},
        {QStringLiteral("rest_stress_duration"), QStringLiteral("rest_stress_duration_in_seconds")},
        {QStringLiteral("activity_stress_duration"), QStringLiteral("activity_stress_duration_in_seconds")},
        {QStringLiteral("low_stress_duration"), QStringLiteral("low_stress_duration_in_seconds")},
        {QStringLiteral("medium_stress_duration"), QStringLiteral("medium_stress_duration_in_seconds")},
        {QStringLiteral("floors_goal"), QStringLiteral("floors_climbed_goal")},
        {QStringLiteral("moderate_intensity_duration"),
         QStringLiteral("moderate_intensity_duration_in_seconds")},
        {QStringLiteral("vigorous_intensity_duration"),
         QStringLiteral("vigorous_intensity_duration_in_seconds")},
        {QStringLiteral("intensity_goal_duration"), QStringLiteral("intensity_duration_goal_in_seconds")},
    };
    return columns;
}

// Filled during the database read and emptied into the logger by the continuation after it, so the
// two never use it at the same time.
struct ActivityQueryLog {
    QStringList warnings;
    QStringList errors;
};

// Gives one map for each selected row, in day order. Nulls and unreadable values leave their key
// out instead of failing the row, so a consumer has to expect missing keys. Problems with single
// values go to the log's warnings; a failing statement throws to the caller.
ValueList runActivitySource(Connection &connection, const ActivitySource &source, const QStringList &columns,
                            const QList<QPair<QString, QString>> &catalogueNames, const QDateTime &start,
                            const QDateTime &end, ActivityQueryLog &log)
{
    const QString prefix = QLatin1String(source.integration) + QStringLiteral(".activity.");
    const SqlRows rows = connection.query(activitySelectiveStatement(source.table, source.dayColumn, columns),
                                          {start, end.addSecs(86400)});
    ValueList result;
    result.reserve(rows.size());
    const bool garmin = qstrcmp(source.integration, "garmin") == 0;
    for (const ValueMap &row : rows) {
        ValueMap map;
        for (const QString &column : columns) {
            const Value &stored = row.value(column);
            // The zero rule holds only for the columns the source lists: a Garmin average heart
            // rate of 0 is left out, but 0 steps is a real answer and stays.
            if (stored.isNull() ||
                (stored.isInt() && stored.toInt() == 0 && source.zeroIsUnmeasured.contains(column)))
                continue;
            const ActivityReadKind kind = source.kindOf(column);
            auto [value, error] = readActivityColumn(stored, kind);
            if (!error.isEmpty()) {
                // Only this key is lost; the row's other columns are still read.
                log.warnings << QStringLiteral("Error reading column '%1' from %2 data: %3")
                                    .arg(column, QLatin1String(source.label), error);
                continue;
            }
            if (kind == ActivityReadKind::PolarDuration) {
                const QString text = value.toQString();
                qint64 minutes = 0;
                // An empty text gives 0 minutes without a warning, and a text that does not parse
                // gives 0 with one, so the key is present in both cases.
                if (!text.isEmpty()) {
                    if (const auto duration = parseDuration(text))
                        minutes = qint64(duration->count() / 60000);
                    else
                        log.warnings << QStringLiteral("Error parsing duration '%1': out of range").arg(text);
                }
                value = Value(minutes);
            }
            // A column read for a catalogue name that the vocabulary does not name otherwise is
            // answered under the catalogue's name alone.
            bool named = false;
            // More than one requested name may read this column, so the loop does not stop at the
            // first match and each name gets a copy. Asking for "hr_min" gives both
            // "garmin.activity.hr_min" and, by the test below, "garmin.activity.min_heart_rate".
            // "hr_resting" has no entry in metricOfColumn and gives only
            // "garmin.activity.hr_resting".
            for (const auto &[catalogueColumn, metric] : catalogueNames) {
                if (catalogueColumn == column) {
                    map.insert(prefix + metric, value);
                    named = true;
                }
            }
            // The value is moved only here, after the loop has made its copies. The fallback
            // argument of the lookup is the column's own name.
            if (!named || source.metricOfColumn.contains(column))
                map.insert(prefix + source.metricOfColumn.value(column, column), std::move(value));
        }
        // The day's total energy is the active and the resting part together.
        if (garmin) {
            const Value *active = map.find(prefix + QStringLiteral("calories_active"));
            const Value *bmr = map.find(prefix + QStringLiteral("calories_bmr"));
            // With 500 active and 1600 resting the total is 2100. If either part was not selected
            // or was null, no total is given, so that a partial sum does not pass for the day's
            // energy.
            if (active && bmr)
                map.insert(prefix + QStringLiteral("calories_total"), Value(active->toInt() + bmr->toInt()));
        }
        // Set on every row, even one whose selected columns were all null, and without the
        // integration prefix.
        map.insert(QStringLiteral("domainType"), Value("activity"));
        result.emplace_back(std::move(map));
    }
    return result;
}

// One row per day that has heart-rate samples of the integration in [from, to]: the samples of
// Oura and Polar are the stored 24/7 series, those of Garmin the offsets of its daily summaries.
ValueList heartRateDayRows(Connection &connection, const ActivitySource &source, const QDateTime &from,
                           const QDateTime &to)
{
    const QString integration = QLatin1String(source.integration);
    const QString prefix = integration + QStringLiteral(".activity.");
    const QString samplesKey = prefix + QStringLiteral("hr_samples");
    const QString timeKey = QStringLiteral("time");
    // The map keeps the days ascending by date, so the rows come out in day order however the
    // samples arrive.
    std::map<QDate, ValueList> byDay;
    if (&source == &garminActivitySource()) {
        const SqlRows rows = connection.query(
            QStringLiteral("SELECT day, start_time_in_seconds, time_offset_heart_rate_samples FROM "
                           "garmin_daily_activity_entities WHERE day BETWEEN ? AND ? ORDER BY day"),
            {from, to});
        for (const ValueMap &row : rows) {
            const Value &text = row.value(QStringLiteral("time_offset_heart_rate_samples"));
            const std::optional<Value> offsets =
                text.isString() ? Value::parseJson(text.toQString().toUtf8()) : std::nullopt;
            if (!offsets || !offsets->isMap() || offsets->asMap().isEmpty())
                continue;
            const Value &startValue = row.value(QStringLiteral("start_time_in_seconds"));
            const qint64 startSeconds =
                startValue.isInt() ? startValue.toInt() : row.value(QStringLiteral("day")).toInt();
            const QDate day = dateTimeFromSeconds(row.value(QStringLiteral("day")).toInt()).date();
            // This creates the day's entry before a single sample is accepted. If all of them are
            // skipped below, the entry stays empty and the last loop passes over it.
            ValueList &samples = byDay[day];
            for (const auto &[offset, bpm] : offsets->asMap()) {
                bool ok = false;
                // The offsets are the map's keys and therefore texts. A key that is no whole
                // number, or a rate that is no number, costs only that sample.
                const qint64 seconds = offset.toLongLong(&ok);
                if (!ok || !bpm.isNumber())
                    continue;
                // The key holds seconds after the start: a start of 1700000000 and the key "15"
                // give the sample time 1700000015.
                samples.push_back(Value::map({{timeKey, Value(dateTimeFromSeconds(startSeconds + seconds))},
                                              {samplesKey, Value(bpm.toDouble())}}));
            }
        }
    } else {
        const qint64 code =
            &source == &ouraActivitySource() ? activity_samples::ouraCode : activity_samples::polarCode;
        // Samples are grouped by their local calendar day. One taken at 23:30 UTC belongs to the
        // following day where local time is two hours ahead.
        for (Value &sample : activity_samples::heartRate(connection, from, to, code, integration))
            byDay[sample[timeKey].toDateTime().toLocalTime().date()].push_back(std::move(sample));
    }
    ValueList days;
    for (auto &[day, samples] : byDay) {
        if (samples.empty())
            continue;
        days.push_back(
            Value::map({{prefix + QStringLiteral("date"), Value(QDateTime(day, QTime(0, 0), Qt::LocalTime))},
                        {samplesKey, Value(std::move(samples))},
                        {QStringLiteral("domainType"), Value("activity")}}));
    }
    return days;
}

}  // namespace

// Prefers the integration's own column and falls back to the shared one when that is empty. For
// "steps", Polar gives "active_steps", and Garmin, whose own name is empty, gives "steps". The
// result need not exist in the integration's table, so planActivityQuery passes it through
// appendIfPresent.
QString ActivityVariableColumn::columnFor(const QString &integrationName) const
{
    const QString &own = integrationName == QLatin1String("oura")    ? ouraColumn
                         : integrationName == QLatin1String("polar") ? polarColumn
                         : integrationName == QLatin1String("garmin") ? garminColumn
                                                                      : column;
    return own.isEmpty() ? column : own;
}

// The vocabulary of metric names. An empty name for an integration does not rule it out, because
// columnFor then gives the shared column. The integration field does limit an entry: "all" covers
// the three tables, and a single name leaves the other two to be tried with the metric itself as a
// column name. Metric names should be unique, since planActivityQuery indexes by them and a later
// duplicate would replace the earlier one.
const std::vector<ActivityVariableColumn> &activityVariableToColumnMap()
{
    // clang-format off
    static const std::vector<ActivityVariableColumn> entries{
        {"date", "date", "date-time", "all", "", "", ""},
        {"integration", "integration", "text", "all", "", "", ""},
        {"steps", "steps", "integer", "all", "steps", "active_steps", ""},
        {"calories_active", "active_calories", "integer", "all", "active_calories", "active_calories", "active_kilocalories"},
        {"calories_total", "total_calories", "integer", "all", "total_calories", "calories", "bmr_kilocalories"},
        {"active_time_minutes", "active_time_minutes", "integer", "all", "active_time_minutes", "duration", ""},
        {"average_heart_rate", "average_heart_rate", "integer", "all", "average_heart_rate", "average_heart_rate", "average_heart_rate_in_beats_per_minute"},
        {"max_heart_rate", "max_heart_rate", "integer", "all", "max_heart_rate", "max_heart_rate", "max_heart_rate_in_beats_per_minute"},
        {"min_heart_rate", "min_heart_rate", "integer", "all", "min_heart_rate", "min_heart_rate", "min_heart_rate_in_beats_per_minute"},
        {"inactivity_alerts", "inactivity_alerts", "integer", "all", "inactivity_alerts", "inactivity_alert_count", ""},
        {"equivalent_walking_distance_meters", "equivalent_walking_distance_meters", "integer", "all", "equivalent_walking_distance_meters", "equivalent_walking_distance_meters", ""},
        {"average_met_minutes", "average_met_minutes", "integer", "all", "average_met_minutes", "average_met_minutes", ""},
        {"non_wear_time", "non_wear_time", "integer", "all", "non_wear_time", "non_wear_time_seconds", ""},
        {"sedentary_time", "sedentary_time", "integer", "all", "sedentary_time", "sedentary_time_seconds", ""},
        {"low_activity_time", "low_activity_time", "integer", "all", "low_activity_time", "light_activity_time_seconds", ""},
        {"medium_activity_time", "medium_activity_time", "integer", "all", "medium_activity_time", "moderate_activity_time_seconds", ""},
        {"high_activity_time", "high_activity_time", "integer", "all", "high_activity_time", "high_activity_time_seconds", ""},
        {"steps_target", "target_meters", "integer", "oura", "target_meters", "", ""},
        {"calories_target", "target_calories", "integer", "oura", "target_calories", "", ""},
        {"sedentary_met_minutes", "sedentary_met_minutes", "integer", "oura", "sedentary_met_minutes", "", ""},
        {"resting_time", "resting_time", "integer", "oura", "resting_time", "", ""},
        {"score", "score", "integer", "oura", "score", "", ""},
        {"duration", "duration", "text", "polar", "", "duration", ""},
        {"distance_in_meters", "distance_in_meters", "real", "garmin", "", "", "distance_in_meters"},
        {"floors_climbed", "floors_climbed", "integer", "garmin", "", "", "floors_climbed"},
        {"floors_climbed_goal", "floors_climbed_goal", "integer", "garmin", "", "", "floors_climbed_goal"},
        {"steps_goal", "steps_goal", "integer", "garmin", "", "", "steps_goal"},
        {"duration_seconds", "duration_seconds", "integer", "garmin", "", "", "duration_in_seconds"},
        {"active_time_seconds", "active_time_seconds", "integer", "garmin", "", "", "active_time_in_seconds"},
        {"hr_samples", "hr_samples", "text", "all", "", "", ""},
        {"step_samples", "step_samples", "text", "all", "", "", ""},
        {"met_samples", "met_samples", "text", "all", "", "", ""},
    };
    // clang-format on
    return entries;
}

// Works on names alone and touches no data. Each variable is looked up in the vocabulary first; an
// integration that its entry does not cover then tries the name as a column. The sample flags are
// only set here, and the caller adds the sample columns they stand for.
ActivityQueryPlan planActivityQuery(const std::optional<QStringList> &variables, bool getSamples)
{
    ActivityQueryPlan plan;
    // Without a request each table gets a fixed list. These names are not checked against the
    // tables, so each must be a real column, or that integration's whole statement fails.
    // Heart-rate sample rows are not part of the default, even with getSamples.
    if (!variables) {
        plan.ouraColumns << QStringList{"steps", "active_calories", "total_calories", "sedentary_met_minutes",
                                        "resting_time", "non_wear_time", "medium_activity_time", "high_activity_time",
                                        "low_activity_time", "score", "average_heart_rate", "max_heart_rate",
                                        "min_heart_rate"};
        plan.polarColumns << QStringList{"active_steps", "active_calories", "calories", "sedentary_time_seconds",
                                         "non_wear_time_seconds", "light_activity_time_seconds",
                                         "moderate_activity_time_seconds", "high_activity_time_seconds",
                                         "average_heart_rate", "max_heart_rate", "min_heart_rate"};
        plan.garminColumns << QStringList{"steps", "active_kilocalories", "bmr_kilocalories", "distance_in_meters",
                                          "active_time_in_seconds", "duration_in_seconds", "floors_climbed",
                                          "steps_goal", "average_heart_rate_in_beats_per_minute",
                                          "max_heart_rate_in_beats_per_minute", "min_heart_rate_in_beats_per_minute"};
        plan.ouraSamples = plan.polarSamples = getSamples;
        return plan;
    }
    // The pointers refer to the static vocabulary, which is never changed, so they stay valid for
    // the whole loop.
    QHash<QString, const ActivityVariableColumn *> byMetric;
    for (const ActivityVariableColumn &entry : activityVariableToColumnMap())
        byMetric.insert(entry.metric, &entry);
    for (const QString &variable : *variables) {
        const QStringList parts = variable.split(QLatin1Char('.'));
        // "oura.activity.steps" is meant for Oura only, while "activity.steps" and "steps" have
        // fewer than three parts and go to all three. The metric is always the last part. A first
        // part that names none of the three makes every condition below false, and the variable
        // adds nothing.
        const QString integration = parts.size() >= 3 ? parts.first() : QString();
        const QString metric = parts.last();
        const bool forOura = integration.isEmpty() || integration == QLatin1String("oura");
        const bool forPolar = integration.isEmpty() || integration == QLatin1String("polar");
        const bool forGarmin = integration.isEmpty() || integration == QLatin1String("garmin");
        // Which integrations the vocabulary's entry answered; the others try the metric as a
        // column name (for Garmin: the catalogue's name of a column).
        bool ouraDone = false;
        bool polarDone = false;
        bool garminDone = false;
        if (const ActivityVariableColumn *entry = byMetric.value(metric)) {
            const QString &only = entry->integration;
            const bool all = only == QLatin1String("all");
            // These follow the entry's scope, not whether its column was found. A covered
            // integration whose table lacks the column is therefore not tried again further down.
            ouraDone = all || only == QLatin1String("oura");
            polarDone = all || only == QLatin1String("polar");
            garminDone = all || only == QLatin1String("garmin");
            if (ouraDone && forOura)
                appendIfPresent(plan.ouraColumns, ouraActivitySummaryTable(), entry->columnFor("oura"));
            if (polarDone && forPolar) {
                appendIfPresent(plan.polarColumns, polarActivitySummaryTable(), entry->columnFor("polar"));
                if (metric == QLatin1String("active_time_minutes"))
                    appendOnce(plan.polarColumns, QStringLiteral("duration"));
            }
            if (garminDone && forGarmin) {
                // The total is the active and the resting energy together.
                if (metric == QLatin1String("calories_total"))
                    appendOnce(plan.garminColumns, QStringLiteral("active_kilocalories"));
                appendIfPresent(plan.garminColumns, garminDailyActivityEntitiesTable(), entry->columnFor("garmin"));
            }
        } else if (metric == QLatin1String("calories_bmr") && forGarmin) {
            appendOnce(plan.garminColumns, QStringLiteral("bmr_kilocalories"));
            garminDone = true;
        }
        // The metric may be a plain column name: "oura.activity.class5min" is in no vocabulary
        // entry and is taken as the column itself.
        if (!ouraDone && forOura)
            appendIfPresent(plan.ouraColumns, ouraActivitySummaryTable(), metric);
        if (!polarDone && forPolar)
            appendIfPresent(plan.polarColumns, polarActivitySummaryTable(), metric);
        // Garmin tries the catalogue's names before plain columns. "floors_goal" selects
        // "floors_climbed_goal", and the pair is remembered so that runActivitySource can answer
        // under the name that was asked for.
        if (!garminDone && forGarmin) {
            const QString column = garminCatalogueColumns().value(metric);
            if (!column.isEmpty()) {
                appendOnce(plan.garminColumns, column);
                if (!plan.garminCatalogueNames.contains({column, metric}))
                    plan.garminCatalogueNames.append({column, metric});
            } else {
                appendIfPresent(plan.garminColumns, garminDailyActivityEntitiesTable(), metric);
            }
        }
        // These samples do not come from the daily select. The flags make the caller add
        // heartRateDayRows for the integrations concerned.
        if (metric == QLatin1String("hr_samples")) {
            plan.ouraHeartRate = plan.ouraHeartRate || forOura;
            plan.polarHeartRate = plan.polarHeartRate || forPolar;
            plan.garminHeartRate = plan.garminHeartRate || forGarmin;
        }
        // Matches on part of the name, so "step_samples" and "met_samples" both switch on all
        // sample columns of the integrations addressed. With getSamples, any variable does so.
        // Garmin has no such flag.
        if (metric.contains(QLatin1String("samples")) || getSamples) {
            plan.ouraSamples = plan.ouraSamples || forOura;
            plan.polarSamples = plan.polarSamples || forPolar;
        }
    }
    return plan;
}

// Only the two day bounds are bound as parameters; the table and column names become part of the
// text, so callers must pass names that exist. For Oura with steps and score it reads SELECT
// steps, score FROM oura_activity_summary WHERE day BETWEEN ? AND ? ORDER BY day, spread over
// indented lines.
QString activitySelectiveStatement(const QString &table, const QString &dayColumn, const QStringList &columns)
{
    return QStringLiteral("    SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral("\n    FROM ") + table +
           QStringLiteral("\n    WHERE ") + dayColumn + QStringLiteral(" BETWEEN ? AND ?\n    ORDER BY ") + dayColumn +
           QStringLiteral("\n    ");
}

QFuture<ValueList> getActivitySummariesForRangeMap(ZavorizDatabase &database, const QDateTime &start,
                                                   const QDateTime &end, bool getSamples,
                                                   const std::optional<QStringList> &integrations,
                                                   const std::optional<QStringList> &variables)
{
    // The plan is completed here, before the read starts, because the read's function takes a copy
    // of it.
    ActivityQueryPlan plan = planActivityQuery(variables, getSamples);
    if (plan.ouraSamples)
        plan.ouraColumns << QStringList{"class5min", "met_samples", "met_sample_interval", "met_sample_time_stamp"};
    if (plan.polarSamples)
        plan.polarColumns << QStringList{"step_samples", "zone_samples"};
    // Garmin takes part only when the caller names it. The list is merely tested for membership,
    // so its order and any repeats have no effect.
    const QStringList names = integrations ? *integrations : QStringList{"oura", "polar"};
    // Shared between the read and the continuation, both of which may outlive this call.
    auto log = std::make_shared<ActivityQueryLog>();
    return andThen(
        database.read<ValueList>([plan, names, start, end, log](Connection &connection) {
            ValueList rows;
            // The pointers go into the function's own copy of the plan, which lives as long as the
            // read. This array also fixes the order of the answer: Oura, Polar, Garmin.
            const std::pair<const ActivitySource *, const QStringList *> sources[] = {
                {&ouraActivitySource(), &plan.ouraColumns},
                {&polarActivitySource(), &plan.polarColumns},
                {&garminActivitySource(), &plan.garminColumns}};
            for (const auto &[source, columns] : sources) {
                if (!names.contains(QLatin1String(source->integration)))
                    continue;
                // Each integration has its own try, so an error in one table leaves the others'
                // rows in the answer.
                try {
                    // Rows gather in a local list first and join the result only at the end of the
                    // block. If the heart-rate part throws, the integration's daily rows are
                    // dropped with it, and no half answer gets through.
                    ValueList part = runActivitySource(connection, *source, *columns,
                                                       source == &garminActivitySource()
                                                           ? plan.garminCatalogueNames
                                                           : QList<QPair<QString, QString>>(),
                                                       start, end, *log);
                    const bool heartRate = source == &ouraActivitySource()    ? plan.ouraHeartRate
                                           : source == &polarActivitySource() ? plan.polarHeartRate
                                                                              : plan.garminHeartRate;
                    // Sample rows follow the daily rows and are not merged with them, so one day
                    // can appear in two maps of the same integration.
                    if (heartRate) {
                        // The upper bound is moved by the same 86400 seconds as in
                        // runActivitySource, so daily rows and sample rows cover the same span.
                        ValueList days = heartRateDayRows(connection, *source, start, end.addSecs(86400));
                        part.insert(part.end(), std::make_move_iterator(days.begin()),
                                    std::make_move_iterator(days.end()));
                    }
                    rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
                } catch (const std::exception &error) {
                    log->errors << QStringLiteral("Error querying %1 activity data: %2")
                                       .arg(QLatin1String(source->label), QString::fromUtf8(error.what()));
                }
            }
            return rows;
        }),
        [log](const ValueList &rows) {
            // Logged only after the read has finished. A failed integration does not fail the
            // future: the caller gets fewer rows, and the reason is found in the log alone.
            for (const QString &warning : log->warnings)
                activityQueryLog().warning(warning);
            for (const QString &error : log->errors)
                activityQueryLog().error(error);
            return rows;
        });
}

}  // namespace zavoriz
