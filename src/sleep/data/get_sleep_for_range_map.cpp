/*
 * Reads the nights of a time range from the Polar, Oura and Garmin tables and returns them as rows
 * keyed by variable name, such as "polar.sleep.hr_average". getSleepForRangeMap shortens the
 * requested variables to their last part, works out which providers they mean and runs one reader
 * per provider. A reader turns the names into columns through its provider's map, builds the SQL
 * and leaves the rows to readSleepRows, which converts the values and adds those derived from
 * start and end. The list of selected columns both forms the SELECT and tells how to read the
 * result, so its order must not change in between.
 */
#include "sleep/data/get_sleep_for_range_map.h"

#include "data/database.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/time_utils.h"

#include <QElapsedTimer>

#include <cmath>

namespace zavoriz {

namespace {

Logger sleepRangeLog()
{
    return getLogger(QStringLiteral("sleep_range"));
}

// A column to read and the variable name its value goes under.
struct SleepSelected {
    QString column;
    // Without the provider's prefix, which readSleepRows puts in front.
    QString key;
    SleepColumnKind kind;
    // When set, a stored 0 is treated like a missing value and left out of the row.
    bool zeroIsUnmeasured = false;
};

Value sleepReadColumn(const Statement &statement, int index, SleepColumnKind kind)
{
    // A null here means "no value", and readSleepRows then leaves the key out of the row.
    if (statement.isNull(index))
        return Value();
    const Value v = statement.columnValue(index);
    // A value of the wrong type does not become 0: a numeric or date-time column holding text
    // gives null, while a number in a text column is turned into text.
    switch (kind) {
    case SleepColumnKind::Text:
        return v.isString() ? v : Value(v.toString());
    case SleepColumnKind::Integer:
        return v.isNumber() ? Value(v.toInt()) : Value();
    case SleepColumnKind::Real:
        return v.isNumber() ? Value(v.toDouble()) : Value();
    case SleepColumnKind::DateTime:
        // Date-times are stored as seconds since the epoch and come back in the system's local
        // time, so the values counted from midnight are local as well.
        return v.isNumber() ? Value(QDateTime::fromSecsSinceEpoch(v.toInt())) : Value();
    }
    return Value();
}

// The columns of a read: the fixed leading ones, then one per requested name the map knows,
// each column once. The key is the column's variable name from the reverse map, or the column.
std::vector<SleepSelected> sleepSelection(const std::vector<SleepRangeColumn> &map,
                                          const std::vector<SleepSelected> &leading, const QStringList &names,
                                          const std::function<QString(const QString &)> &keyOfColumn)
{
    // The leading columns come first and are there whatever was asked for. They include the start
    // and end that the derived values are made from.
    std::vector<SleepSelected> selected = leading;
    const auto has = [&](const QString &column) {
        for (const SleepSelected &s : selected) {
            if (s.column == column)
                return true;
        }
        return false;
    };
    // A name the map doesn't know is passed over without an error. That is normal for names such
    // as "weekday", which have no column and are worked out from the start time.
    for (const QString &name : names) {
        for (const SleepRangeColumn &c : map) {
            if (name == QLatin1String(c.variable)) {
                const QString column = QLatin1String(c.column);
                // The key comes from the column, not from the name asked for. In the Polar table
                // awake_duration and total_interruption_duration share one column, so asking for
                // either or both selects it once, under awake_duration.
                if (!has(column))
                    selected.push_back({column, keyOfColumn(column), c.kind, c.zeroIsUnmeasured});
                break;
            }
        }
    }
    return selected;
}

QString sleepSelectList(const std::vector<SleepSelected> &selected)
{
    // Position i in this list is result column i in readSleepRows. The names come from the maps
    // and the leading lists, never from the request, and are put into the SQL as they stand.
    QStringList columns;
    for (const SleepSelected &s : selected)
        columns << s.column;
    return columns.join(QStringLiteral(", "));
}

// The keys of the values derived from a row's start and end: made once per read, each empty
// when its name was not asked for.
struct SleepDerivedKeys {
    explicit SleepDerivedKeys(const QString &prefix, const QStringList &names)
        : start(prefix + QStringLiteral("start_time")), end(prefix + QStringLiteral("end_time"))
    {
        const auto key = [&](const char *name) {
            // An empty key marks a value that was not asked for. The match is exact, and the names
            // carry no prefix here.
            return names.contains(QLatin1String(name)) ? prefix + QLatin1String(name) : QString();
        };
        duration = key("duration");
        startMinutes = key("start_time_from_midnight_minutes");
        startSeconds = key("start_time_from_midnight_seconds");
        endMinutes = key("end_time_from_midnight_minutes");
        endSeconds = key("end_time_from_midnight_seconds");
        weekday = key("weekday");
        weekdayNumber = key("weekday_number");
        // Lets addSleepDerived skip the work for each row when no derived value is wanted. Start
        // and end do not count, as they are read from columns.
        any = !(duration.isEmpty() && startMinutes.isEmpty() && startSeconds.isEmpty() && endMinutes.isEmpty() &&
                endSeconds.isEmpty() && weekday.isEmpty() && weekdayNumber.isEmpty());
    }

    QString start, end;
    QString duration, startMinutes, startSeconds, endMinutes, endSeconds, weekday, weekdayNumber;
    bool any = false;
};

// Start, end and midnight-based values of a row, each only when asked for.
void addSleepDerived(ValueMap &row, const SleepDerivedKeys &keys)
{
    if (!keys.any)
        return;
    const Value &startValue = row.value(keys.start);
    const Value &endValue = row.value(keys.end);
    // A night without both date-times gets no derived values at all, not even those that need just
    // one of them.
    if (!startValue.isDateTime() || !endValue.isDateTime())
        return;
    const QDateTime start = startValue.toDateTime();
    const QDateTime end = endValue.toDateTime();
    const QTime s = start.time();
    const QTime e = end.time();
    // Takes a function instead of a value, so nothing is computed for a key that is empty.
    const auto put = [&row](const QString &key, auto &&value) {
        if (!key.isEmpty())
            row.insert(key, Value(value()));
    };
    // Elapsed seconds, across midnight too: 23:10 to 06:15 gives 25500.
    put(keys.duration, [&] { return start.secsTo(end); });
    // For a start at 23:10 this is 1390. The end counts from the midnight of its own day, so 06:15
    // gives 375, which is smaller than the start.
    put(keys.startMinutes, [&] { return s.hour() * 60 + s.minute(); });
    put(keys.startSeconds, [&] { return s.hour() * 3600 + s.minute() * 60 + s.second(); });
    put(keys.endMinutes, [&] { return e.hour() * 60 + e.minute(); });
    put(keys.endSeconds, [&] { return e.hour() * 3600 + e.minute() * 60 + e.second(); });
    put(keys.weekday, [&] { return getWeekDayString(start); });
    // Runs from 1 for Monday to 7 for Sunday. Both weekday values go by the day the night began,
    // so one begun at 00:30 counts for the later day.
    put(keys.weekdayNumber, [&] { return start.date().dayOfWeek(); });
}

ValueList readSleepRows(Connection &connection, const QString &sql, const ValueList &parameters,
                        const std::vector<SleepSelected> &selected, const QString &prefix,
                        const QStringList &names, const QString &integration, const QString &idColumn)
{
    Statement statement = connection.prepare(sql);
    // The parameters are bound in order, so they must be listed in the order of the question marks
    // in the SQL.
    statement.bindAll(parameters);
    // The row keys, made once for the whole read.
    std::vector<QString> keys;
    keys.reserve(selected.size());
    int dateColumn = -1;
    for (size_t i = 0; i < selected.size(); ++i) {
        keys.push_back(prefix + selected[i].key);
        // The value of this column is also stored under the plain key "id". With an empty idColumn
        // the index stays -1, which matches no column, and no plain "id" is added.
        if (!idColumn.isEmpty() && selected[i].column == idColumn)
            dateColumn = int(i);
    }
    const SleepDerivedKeys derived(prefix, names);
    const QString idKey = QStringLiteral("id");
    const QString integrationKey = QStringLiteral("integration");
    const Value integrationValue(integration);
    // The catalogue offers the provider as a metric of its own ("oura.sleep.integration").
    const bool integrationAsked = names.contains(integrationKey);
    ValueList rows;
    while (statement.step()) {
        ValueMap row;
        for (size_t i = 0; i < selected.size(); ++i) {
            Value v = sleepReadColumn(statement, int(i), selected[i].kind);
            // A breathing rate stored as 0.0 becomes null here and so does not appear in the row.
            if (selected[i].zeroIsUnmeasured && v.isNumber() && v.toDouble() == 0.0)
                v = Value();
            // Must come before the insert below, which moves the value away. The "id" key is added
            // even when the value is null, unlike the keys of the variables.
            if (int(i) == dateColumn)
                row.insert(idKey, v);
            // Nulls are left out, so a missing key is how a row says that nothing was recorded.
            if (!v.isNull())
                row.insert(keys[i], std::move(v));
        }
        // Looks up start and end in the row by key, so the columns have to be in it already.
        addSleepDerived(row, derived);
        // Each row names its provider under this plain key, which tells rows apart once several
        // providers' rows are in one list.
        row.insert(integrationKey, integrationValue);
        if (integrationAsked)
            row.insert(prefix + integrationKey, integrationValue);
        rows.push_back(Value(std::move(row)));
    }
    return rows;
}

QString polarColumnToVariable(const QString &column)
{
    // The catalogue's reverse map: total_interruption_duration reads back as awake_duration.
    static const QHash<QString, QString> reverse = [] {
        QHash<QString, QString> map;
        for (const SleepRangeColumn &c : polarSleepVariableToColumnMap()) {
            // The first name listed for a column wins. This makes the order of the Polar map
            // matter: awake_duration has to stay above total_interruption_duration, which uses the
            // same column.
            if (!map.contains(QLatin1String(c.column)))
                map.insert(QLatin1String(c.column), QLatin1String(c.variable));
        }
        map.insert(QStringLiteral("duration"), QStringLiteral("duration"));
        return map;
    }();
    // A column without an entry is its own name.
    return reverse.value(column, column);
}

QString garminColumnToVariable(const QString &column)
{
    static const QHash<QString, QString> reverse = [] {
        QHash<QString, QString> map;
        // Each Garmin column is listed once, so no entry overwrites another. If a column were
        // given a second name, the later one would win here, the opposite of the Polar rule.
        for (const SleepRangeColumn &c : garminSleepVariableToColumnMap())
            map.insert(QLatin1String(c.column), QLatin1String(c.variable));
        return map;
    }();
    return reverse.value(column, column);
}

// The mean of the values of a night's sample text (a JSON object of offsets to values), rounded
// to a whole number; none when it holds no number.
std::optional<qint64> averageOfSampleText(const QString &text)
{
    const std::optional<Value> samples = Value::parseJson(text.toUtf8());
    // Text that isn't JSON, or is JSON but not an object, counts as having no samples.
    if (!samples || !samples->isMap())
        return std::nullopt;
    double sum = 0;
    qint64 count = 0;
    for (const auto &entry : samples->asMap()) {
        // Other entries are left out of both the sum and the count: for {"0": 50, "60": 53, "120":
        // null} the mean is 103 / 2 = 51.5, rounded to 52.
        if (entry.second.isNumber()) {
            sum += entry.second.toDouble();
            ++count;
        }
    }
    // Also keeps the division below from dividing by zero.
    if (count == 0)
        return std::nullopt;
    return qint64(std::llround(sum / double(count)));
}

// A name the catalogue offers that is made from another name's column: that column is read for
// it and left out of the rows unless it was asked for too.
struct ReadForAnother {
    ReadForAnother(const QStringList &names, QString made, QString from)
        : read(names), made(std::move(made)), from(std::move(from))
    {
        // The members are read through this-> because the parameters of the same name were moved
        // from in the initialiser list.
        asked = names.contains(this->made);
        fromAsked = names.contains(this->from);
        // The source is added only when the caller left it out; fromAsked remembers that, so
        // answer() knows whether to take it out again.
        if (asked && !fromAsked)
            read << this->from;
    }

    // Puts the made value (none when make gives null) under "<prefix><made>" in every row that
    // has the other value.
    template <typename Make> void answer(ValueList &rows, const QString &prefix, Make make) const
    {
        // When the made name was not asked for, the rows stay as they were read.
        if (!asked)
            return;
        const QString fromKey = prefix + from;
        const QString madeKey = prefix + made;
        for (Value &row : rows) {
            ValueMap &map = row.asMap();
            const Value *value = map.find(fromKey);
            if (!value)
                continue;
            // Worked out before the source is removed, because value points into the map and must
            // not be used after that.
            Value result = make(*value);
            // When the source was read only for this, it goes even if the result is null. Such a
            // row then has neither of the two keys.
            if (!fromAsked)
                map.remove(fromKey);
            if (!result.isNull())
                map.insert(madeKey, std::move(result));
        }
    }

    QStringList read; // the names to select by
    QString made;
    QString from;
    bool asked = false;
    bool fromAsked = false;
};

QString ouraColumnToVariable(const QString &column)
{
    static const QHash<QString, QString> reverse = [] {
        QHash<QString, QString> map;
        // As with Garmin, each column appears once in the map, so the order of the entries has no
        // effect.
        for (const SleepRangeColumn &c : ouraSleepVariableToColumnMap())
            map.insert(QLatin1String(c.column), QLatin1String(c.variable));
        return map;
    }();
    return reverse.value(column, column);
}

// None is a variable that names no provider; the reader answers it from both the Polar and the
// Oura table.
enum class SleepProvider { None, Polar, Oura, Garmin };

SleepProvider sleepProviderOf(const QString &variable)
{
    // The provider's name may stand anywhere in the variable, and the first match in this order
    // wins. The test is case-sensitive.
    if (variable.contains(QLatin1String("polar")))
        return SleepProvider::Polar;
    if (variable.contains(QLatin1String("oura")))
        return SleepProvider::Oura;
    if (variable.contains(QLatin1String("garmin")))
        return SleepProvider::Garmin;
    return SleepProvider::None;
}

} // namespace

// Pairs each variable name with its column, the type to read it as and, for some, the rule that 0
// means unmeasured. The column names go into the SQL letter for letter, so their spelling has to
// match the table. The list is built on the first call, and the reference stays valid until the
// program ends.
const std::vector<SleepRangeColumn> &polarSleepVariableToColumnMap()
{
    // readiness_score is left out: the Polar table has no such column.
    static const std::vector<SleepRangeColumn> map = {
        {"start_time", "start_time", SleepColumnKind::DateTime},
        {"end_time", "end_time", SleepColumnKind::DateTime},
        {"date", "date", SleepColumnKind::Text},
        {"light_sleep_duration", "light_sleep", SleepColumnKind::Integer},
        {"deep_sleep_duration", "deep_sleep", SleepColumnKind::Integer},
        {"rem_duration", "rem_sleep", SleepColumnKind::Integer},
        {"awake_duration", "total_interruption_duration", SleepColumnKind::Integer},
        {"sleep_score", "sleep_score", SleepColumnKind::Integer},
        {"hr_average", "heart_rate_avg", SleepColumnKind::Integer},
        {"hr_min", "heart_rate_min", SleepColumnKind::Integer},
        {"hr_max", "heart_rate_max", SleepColumnKind::Integer},
        {"hr_samples", "heart_rate_samples", SleepColumnKind::Text},
        {"hrv_average", "hrv_avg", SleepColumnKind::Integer},
        {"hrv_min", "hrv_min", SleepColumnKind::Integer},
        {"hrv_max", "hrv_max", SleepColumnKind::Integer},
        {"hrv_samples", "hrv_samples", SleepColumnKind::Text},
        // No night breathes 0 times a minute: a Polar export import stored 0.0 for no rate.
        {"breathing_average", "breathing_rate_avg", SleepColumnKind::Real, true},
        {"breathing_min", "breathing_rate_min", SleepColumnKind::Real, true},
        {"breathing_max", "breathing_rate_max", SleepColumnKind::Real, true},
        {"breathing_samples", "breathing_samples", SleepColumnKind::Text},
        {"total_interruption_duration", "total_interruption_duration", SleepColumnKind::Integer},
        {"short_interruption_duration", "short_interruption_duration", SleepColumnKind::Integer},
        {"long_interruption_duration", "long_interruption_duration", SleepColumnKind::Integer},
        {"sleep_charge", "sleep_charde", SleepColumnKind::Integer},
        {"sleep_goal", "sleep_goal", SleepColumnKind::Integer},
        {"sleep_rating", "sleep_rating", SleepColumnKind::Integer},
        {"ans_charge", "ans_charge", SleepColumnKind::Real},
        {"ans_charge_status", "ans_charge_status", SleepColumnKind::Integer},
        {"nightly_recharge_status", "nightly_recharge_status", SleepColumnKind::Integer},
    };
    return map;
}

// Here many names differ from their columns, such as start_time and bedtime_start. A name that is
// missing from this list and is not derived or handled by the reader gives no value. Each column
// should have one name only, as the reverse lookup keeps a single one.
const std::vector<SleepRangeColumn> &ouraSleepVariableToColumnMap()
{
    static const std::vector<SleepRangeColumn> map = {
        {"start_time", "bedtime_start", SleepColumnKind::DateTime},
        {"end_time", "bedtime_end", SleepColumnKind::DateTime},
        {"duration", "total_sleep_duration", SleepColumnKind::Integer},
        {"deep_sleep_duration", "deep_sleep_duration", SleepColumnKind::Integer},
        {"light_sleep_duration", "light_sleep_duration", SleepColumnKind::Integer},
        {"rem_sleep_duration", "rem_sleep_duration", SleepColumnKind::Integer},
        {"awake_duration", "awake_time", SleepColumnKind::Integer},
        {"efficiency", "efficiency", SleepColumnKind::Integer},
        {"latency", "latency", SleepColumnKind::Integer},
        {"hr_average", "average_heart_rate", SleepColumnKind::Real},
        {"hr_min", "min_heart_rate", SleepColumnKind::Real},
        {"hr_max", "max_heart_rate", SleepColumnKind::Real},
        {"hrv_average", "average_hrv", SleepColumnKind::Integer},
        {"hrv_min", "min_hrv", SleepColumnKind::Integer},
        {"hrv_max", "max_hrv", SleepColumnKind::Integer},
        {"breathing_average", "average_breath", SleepColumnKind::Real},
        {"sleep_score", "sleep_score", SleepColumnKind::Integer},
        {"readiness_score", "readiness_score", SleepColumnKind::Integer},
        {"movement", "movement30_sec", SleepColumnKind::Text},
        {"hr_samples", "heart_rate", SleepColumnKind::Text},
        {"hrv_samples", "hrv", SleepColumnKind::Text},
        {"sleep_phase", "sleep_phase5_min", SleepColumnKind::Text},
        {"type", "type", SleepColumnKind::Text},
    };
    return map;
}

const std::vector<SleepRangeColumn> &garminSleepVariableToColumnMap()
{
    // The metric catalogue's Garmin names, then the nights' heart-rate variability and stress.
    // hr_average has no column: it is the mean of the night's heart-rate samples.
    static const std::vector<SleepRangeColumn> map = {
        {"start_time", "start_time", SleepColumnKind::DateTime},
        {"end_time", "end_time", SleepColumnKind::DateTime},
        {"calendar_date", "calendar_date", SleepColumnKind::Text},
        {"duration", "duration_in_seconds", SleepColumnKind::Integer},
        {"deep_sleep_duration", "deep_sleep_duration_in_seconds", SleepColumnKind::Integer},
        {"light_sleep_duration", "light_sleep_duration_in_seconds", SleepColumnKind::Integer},
        {"rem_sleep_duration", "rem_sleep_in_seconds", SleepColumnKind::Integer},
        {"awake_duration", "awake_duration_in_seconds", SleepColumnKind::Integer},
        {"total_nap_duration", "total_nap_duration_in_seconds", SleepColumnKind::Integer},
        {"unmeasurable_sleep", "unmeasurable_sleep_in_seconds", SleepColumnKind::Integer},
        {"sleep_score", "sleep_score", SleepColumnKind::Integer},
        {"overall_sleep_score_value", "overall_sleep_score_value", SleepColumnKind::Integer},
        {"overall_sleep_score_qualifier", "overall_sleep_score_qualifier", SleepColumnKind::Text},
        {"sleep_score_duration", "sleep_score_duration", SleepColumnKind::Text},
        {"sleep_score_stress", "sleep_score_stress", SleepColumnKind::Text},
        {"sleep_score_awake_count", "sleep_score_awake_count", SleepColumnKind::Text},
        {"sleep_score_rem_percentage", "sleep_score_rem_percentage", SleepColumnKind::Text},
        {"sleep_score_restlessness", "sleep_score_restlessness", SleepColumnKind::Text},
        {"sleep_score_light_percentage", "sleep_score_light_percentage", SleepColumnKind::Text},
        {"sleep_score_deep_percentage", "sleep_score_deep_percentage", SleepColumnKind::Text},
        {"validation", "validation", SleepColumnKind::Text},
        {"spo2_samples", "time_offset_sleep_spo2", SleepColumnKind::Text},
        {"respiration_samples", "time_offset_sleep_respiration", SleepColumnKind::Text},
        {"hr_samples", "heart_rate_samples", SleepColumnKind::Text},
        {"hrv_average", "hrv_average", SleepColumnKind::Integer},
        {"hrv_min", "hrv_min", SleepColumnKind::Integer},
        {"hrv_max", "hrv_max", SleepColumnKind::Integer},
        {"hrv_samples", "hrv_samples", SleepColumnKind::Text},
        {"stress_average", "stress_average", SleepColumnKind::Integer},
        {"stress_min", "stress_min", SleepColumnKind::Integer},
        {"stress_max", "stress_max", SleepColumnKind::Integer},
        {"stress_samples", "stress_samples", SleepColumnKind::Text},
    };
    return map;
}

ValueList getPolarSleepForRangeWithSampleFilter(Connection &connection, const QDateTime &start,
                                                const QDateTime &end, const QStringList &names)
{
    // The date is read for each night because it also serves as the row's "id".
    const std::vector<SleepSelected> selected = sleepSelection(
        polarSleepVariableToColumnMap(),
        {{QStringLiteral("start_time"), QStringLiteral("start_time"), SleepColumnKind::DateTime},
         {QStringLiteral("end_time"), QStringLiteral("end_time"), SleepColumnKind::DateTime},
         {QStringLiteral("date"), QStringLiteral("date"), SleepColumnKind::Text}},
        names, polarColumnToVariable);
    // Nights are chosen by when they ended and sorted by when they began, newest first.
    const QString sql = QStringLiteral("      SELECT ") + sleepSelectList(selected) +
                        QStringLiteral("\n      FROM polar_sleeps\n      WHERE end_time BETWEEN ? AND ?\n"
                                       "      ORDER BY start_time DESC\n      ");
    // The end is moved by a day so that the last day counts in full. With an end of Monday 00:00,
    // nights ending up to Tuesday 00:00 are included, as BETWEEN takes in both limits.
    return readSleepRows(connection, sql, {start, end.addSecs(86400)}, selected,
                         QStringLiteral("polar.sleep."), names, QStringLiteral("polar"),
                         QStringLiteral("date"));
}

ValueList getOuraSleepForRangeWithSampleFilter(Connection &connection, const QDateTime &start,
                                               const QDateTime &end, const QStringList &names,
                                               bool longSleepOnly)
{
    // The catalogue's hypnogram is the night's five-minute sleep phases.
    const ReadForAnother hypnogram(names, QStringLiteral("hypnogram"), QStringLiteral("sleep_phase"));
    // The bedtime columns are given the keys start_time and end_time, since the derived values
    // look for "oura.sleep.start_time" and "oura.sleep.end_time". Asking for start_time adds no
    // second column, because bedtime_start is already selected. The names come from
    // hypnogram.read, which may hold sleep_phase in addition to what the caller asked for.
    const std::vector<SleepSelected> selected = sleepSelection(
        ouraSleepVariableToColumnMap(),
        {{QStringLiteral("id"), QStringLiteral("id"), SleepColumnKind::Text},
         {QStringLiteral("bedtime_start"), QStringLiteral("start_time"), SleepColumnKind::DateTime},
         {QStringLiteral("bedtime_end"), QStringLiteral("end_time"), SleepColumnKind::DateTime},
         {QStringLiteral("day"), QStringLiteral("day"), SleepColumnKind::Text}},
        hypnogram.read, ouraColumnToVariable);
    QString sql = QStringLiteral("      SELECT ") + sleepSelectList(selected) +
                  QStringLiteral("\n      FROM oura_sleeps\n      ");
    // The two limits fill the first two question marks in both forms of the query; the sleep type,
    // when used, is the third.
    ValueList parameters{start, end.addSecs(86400)};
    // Keeps only the rows whose type is exactly "long_sleep"; otherwise rows of every type are
    // returned.
    if (longSleepOnly) {
        sql += QStringLiteral("WHERE bedtime_end BETWEEN ? AND ? AND type = ?");
        parameters.push_back(QStringLiteral("long_sleep"));
    } else {
        sql += QStringLiteral("WHERE bedtime_end BETWEEN ? AND ?");
    }
    sql += QStringLiteral("\n      ORDER BY bedtime_start DESC\n      ");
    // The empty id column means these rows get no plain "id"; the id is found under
    // "oura.sleep.id".
    ValueList rows = readSleepRows(connection, sql, parameters, selected, QStringLiteral("oura.sleep."),
                                   names, QStringLiteral("oura"), QString());
    // The phases are passed on unchanged under the second name. This has to follow the read, and
    // it takes sleep_phase out again if only the hypnogram was asked for.
    hypnogram.answer(rows, QStringLiteral("oura.sleep."), [](const Value &phases) { return phases; });
    return rows;
}

ValueList getGarminSleepForRangeWithSampleFilter(Connection &connection, const QDateTime &start,
                                                 const QDateTime &end, const QStringList &names)
{
    // The average heart rate is made from the samples.
    const ReadForAnother average(names, QStringLiteral("hr_average"), QStringLiteral("hr_samples"));
    // summary_id is stored twice in each row: as "garmin.sleep.id" through its key, and as the
    // plain "id" through the id column named below.
    const std::vector<SleepSelected> selected = sleepSelection(
        garminSleepVariableToColumnMap(),
        {{QStringLiteral("summary_id"), QStringLiteral("id"), SleepColumnKind::Text},
         {QStringLiteral("start_time"), QStringLiteral("start_time"), SleepColumnKind::DateTime},
         {QStringLiteral("end_time"), QStringLiteral("end_time"), SleepColumnKind::DateTime},
         {QStringLiteral("calendar_date"), QStringLiteral("calendar_date"), SleepColumnKind::Text}},
        average.read, garminColumnToVariable);
    const QString sql = QStringLiteral("      SELECT ") + sleepSelectList(selected) +
                        QStringLiteral("\n      FROM garmin_sleeps\n      WHERE end_time BETWEEN ? AND ?\n"
                                       "      ORDER BY start_time DESC\n      ");
    // The night's duration is a stored value here, not the time from start to end.
    QStringList derived = names;
    // Only the list for derived values loses the name. The columns were chosen above from the full
    // list, so duration_in_seconds still arrives as "garmin.sleep.duration".
    derived.removeAll(QStringLiteral("duration"));
    ValueList rows =
        readSleepRows(connection, sql, {start, end.addSecs(86400)}, selected, QStringLiteral("garmin.sleep."),
                      derived, QStringLiteral("garmin"), QStringLiteral("summary_id"));
    // Samples without a single number give null, and the night then has no hr_average. The samples
    // themselves stay in the row only if they were asked for.
    average.answer(rows, QStringLiteral("garmin.sleep."), [](const Value &samples) {
        const std::optional<qint64> mean = averageOfSampleText(samples.toQString());
        return mean ? Value(*mean) : Value();
    });
    return rows;
}

QFuture<ValueList> getSleepForRangeMap(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                       const QStringList &variables, bool longSleepOnly)
{
    // Nothing asked for gives an empty list at once, without a database read.
    if (variables.isEmpty())
        return QtFuture::makeReadyFuture(ValueList());
    // Everything is captured by copy, because the read may run after the caller's arguments are
    // gone.
    return database.read<ValueList>([start, end, variables, longSleepOnly](Connection &connection) {
        QStringList names;
        std::vector<SleepProvider> providers;
        for (const QString &variable : variables) {
            // "polar.sleep.hr_average" becomes "hr_average"; a name without a dot is kept whole,
            // as lastIndexOf gives -1. The short names of all variables form one list that goes to
            // each reader, so a name asked for with one provider also appears in the rows of
            // another provider that is read.
            names << variable.mid(variable.lastIndexOf(QLatin1Char('.')) + 1);
            const SleepProvider p = sleepProviderOf(variable);
            // Each provider is kept once, in the order of first mention, and that order decides
            // whose rows come first.
            if (std::find(providers.begin(), providers.end(), p) == providers.end())
                providers.push_back(p);
        }
        // Rows are grouped by provider and newest first within each group; the whole list is not
        // sorted by time.
        ValueList rows;
        bool polarRead = false;
        bool ouraRead = false;
        bool garminRead = false;
        const bool garminNightsAsked = std::any_of(variables.begin(), variables.end(), [](const QString &v) {
            return v.contains(QLatin1String("garmin.sleep."));
        });
        const auto addPolar = [&] {
            if (polarRead)
                return;
            // Polar and Oura can each be reached in two ways, by name and through a variable
            // without a provider. The flag stops the same nights from being added twice, for
            // example for "sleep_score" together with "polar.sleep.hr_min".
            polarRead = true;
            for (Value &row : getPolarSleepForRangeWithSampleFilter(connection, start, end, names))
                rows.push_back(std::move(row));
        };
        const auto addOura = [&] {
            if (ouraRead)
                return;
            ouraRead = true;
            // The only reader that takes longSleepOnly; Polar and Garmin nights are returned
            // whatever its value.
            for (Value &row : getOuraSleepForRangeWithSampleFilter(connection, start, end, names, longSleepOnly))
                rows.push_back(std::move(row));
        };
        for (const SleepProvider p : providers) {
            switch (p) {
            case SleepProvider::Polar:
                addPolar();
                break;
            case SleepProvider::Oura:
                addOura();
                break;
            case SleepProvider::Garmin:
                // Only for the Garmin nights themselves: other Garmin variables (of training, of
                // the daily activity) give no nights, as they always did.
                if (!garminRead && garminNightsAsked) {
                    garminRead = true;
                    for (Value &row : getGarminSleepForRangeWithSampleFilter(connection, start, end, names))
                        rows.push_back(std::move(row));
                }
                break;
            // A variable without a provider brings in Polar and Oura nights, but not Garmin ones.
            // If either table was read earlier in the loop, it is skipped here and the logged time
            // doesn't include it.
            case SleepProvider::None: {
                QElapsedTimer timer;
                timer.start();
                addPolar();
                addOura();
                sleepRangeLog().debug(QStringLiteral("Time taken to get all sleep data: %1 ms").arg(timer.elapsed()));
                break;
            }
            }
        }
        return rows;
    });
}

} // namespace zavoriz
