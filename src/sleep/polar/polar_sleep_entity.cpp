/*
 * Moves Polar nights between JSON, table rows and Sleep models. A row is built in one of two ways:
 * from a night's JSON, where many keys are required, or from a Sleep, whose Polar-only values are
 * read as optional keys of its integrationData. The first kind is upserted, the second inserted
 * with a choice between replacing and ignoring a stored night. Reads select by the date text and
 * convert rows through sleepFromPolar. Wrong types surface as RecordReadError, which the two JSON
 * and Sleep save functions hand over inside their futures.
 */
#include "sleep/polar/polar_sleep_entity.h"

#include "core/record_reading.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "sleep/polar/polar_sleep_entity_to_sleep_model.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <cmath>
#include <stdexcept>

namespace zavoriz {

namespace {

Logger polarSleepLog()
{
    return getLogger(QStringLiteral("polar_sleep"));
}

QString polarDateText(const QDateTime &t)
{
    // Year, month and day with leading zeros sort as text in calendar order, which the BETWEEN of
    // the range read relies on.
    return t.date().toString(QStringLiteral("yyyy-MM-dd"));
}

class PolarNightReader {
public:
    explicit PolarNightReader(const Value &night) : m_night(night) {}

    const Value &at(const char *key) const { return m_night[key]; }
    // Marked noreturn so that the readers can go on after the check as if the value were right,
    // with no return of their own.
    [[noreturn]] static void wrong(const char *key, const char *what)
    {
        throw RecordReadError(QStringLiteral("Polar sleep: \"%1\" must be %2").arg(QLatin1String(key), QLatin1String(what)));
    }
    QString requiredText(const char *key) const
    {
        if (!at(key).isString())
            wrong(key, "a text");
        return at(key).toQString();
    }
    qint64 requiredInteger(const char *key) const
    {
        if (!at(key).isInt())
            wrong(key, "an integer");
        return at(key).toInt();
    }
    QDateTime requiredDateTime(const char *key) const
    {
        // A missing or non-text key already throws in requiredText; the check below is for text
        // that does not parse.
        const std::optional<QDateTime> t = parseIsoDateTime(requiredText(key));
        if (!t)
            wrong(key, "an ISO-8601 date-time");
        return t->toLocalTime();
    }
    std::optional<qint64> optionalInteger(const char *key) const
    {
        const Value &v = at(key);
        if (v.isNull())
            return std::nullopt;
        // A real is refused here, whereas the Oura reader truncates it.
        if (!v.isInt())
            wrong(key, "an integer");
        return v.toInt();
    }
    std::optional<double> optionalReal(const char *key) const
    {
        const Value &v = at(key);
        if (v.isNull())
            return std::nullopt;
        if (!v.isNumber())
            wrong(key, "a number");
        return v.toDouble();
    }
    // Keeps whatever is not null as JSON text without checking its type, so the samples stay in
    // the form they came in.
    std::optional<QString> jsonText(const char *key) const
    {
        const Value &v = at(key);
        if (v.isNull())
            return std::nullopt;
        return QString::fromUtf8(v.toJsonText());
    }
    // Minimum and maximum of a sample object's finite values; none when it has none.
    std::optional<std::pair<double, double>> extremes(const char *key) const
    {
        const Value &v = at(key);
        // No object or an empty one gives none, and the caller then leaves its columns as they
        // are.
        if (!v.isMap() || v.asMap().isEmpty())
            return std::nullopt;
        std::optional<double> lo, hi;
        for (const auto &[k, value] : v.asMap()) {
            const std::optional<double> d = value.number();
            // NaN and infinity are passed over, as they would spoil the comparisons.
            if (!d || !std::isfinite(*d))
                continue;
            lo = lo ? std::min(*lo, *d) : *d;
            hi = hi ? std::max(*hi, *d) : *d;
        }
        // An object that has entries but no finite number among them gives 0 for both.
        return std::make_pair(lo.value_or(0.0), hi.value_or(0.0));
    }

private:
    // Held by reference, so the night must live as long as the reader.
    const Value &m_night;
};

// Truncates toward zero, so 52.9 becomes 52. NaN and values beyond the range of qint64 give 0,
// which keeps the cast defined.
qint64 polarWhole(double d)
{
    return std::fabs(d) < 9.2e18 ? qint64(d) : 0;
}

// A sample series as Polar writes it: "HH:mm" keys, "HH:mm:ss" where a sample has seconds.
template <typename T, typename Convert>
std::optional<QString> polarSeriesText(const SampleSeries<T> &series, Convert convert)
{
    // None instead of an empty object, so that a caller can tell there were no samples and fall
    // back to other data.
    if (series.isEmpty())
        return std::nullopt;
    ValueMap map;
    for (const auto &[msecs, value] : series) {
        // The key is the local time of day, without a date: a sample at 23:05:00 is written as
        // "23:05" and one at 23:05:30 as "23:05:30".
        const QTime t = QDateTime::fromMSecsSinceEpoch(msecs).time();
        const QString key = t.second() ? t.toString(QStringLiteral("HH:mm:ss")) : t.toString(QStringLiteral("HH:mm"));
        // The converter lets one template serve numbers and sleep phases, which need a code of
        // their own in the JSON.
        map.insert(key, convert(value));
    }
    return QString::fromUtf8(Value(std::move(map)).toJsonText());
}

std::vector<Sleep> polarSleepsFromRows(const std::vector<PolarSleep> &rows)
{
    std::vector<Sleep> out;
    out.reserve(rows.size());
    for (const PolarSleep &row : rows) {
        // Caught per row, so an unreadable night is logged by its date and the others are still
        // returned.
        try {
            out.push_back(sleepFromPolar(row));
        } catch (const std::exception &e) {
            polarSleepLog().error(QStringLiteral("Polar sleep %1 could not be read; left out").arg(row.date),
                                  QString::fromUtf8(e.what()));
        }
    }
    return out;
}

} // namespace

QFuture<std::vector<Sleep>> getPolarSleepForRange(ZavorizDatabase &database, const QDateTime &start,
                                                  const QDateTime &end)
{
    // Compares whole days and includes both: the end day counts in full whatever the time in end,
    // so no extra day is added as in the Oura range.
    return andThenAsync(selectRows(database, polarSleepsTable(),
                                   QStringLiteral("WHERE date BETWEEN ? AND ? ORDER BY start_time DESC"),
                                   {polarDateText(start), polarDateText(end)}),
                        [](const std::vector<PolarSleep> &rows) { return polarSleepsFromRows(rows); });
}

QFuture<std::optional<Sleep>> getPolarSleepById(ZavorizDatabase &database, const QString &id)
{
    QString date = id;
    // The suffix is six characters long and no part of the stored date. An id that is already a
    // plain date passes unchanged, so both forms find the night.
    if (date.endsWith(QLatin1String("-polar")))
        date.chop(6);
    return andThen(selectRows(database, polarSleepsTable(), QStringLiteral("WHERE date = ?"), {date}),
                   [](const std::vector<PolarSleep> &rows) -> std::optional<Sleep> {
                       if (rows.empty())
                           return std::nullopt;
                       // A conversion error is not caught here, unlike in the range read.
                       return sleepFromPolar(rows.front());
                   });
}

// Reads one night and throws at the first key that is wrong. Three kinds of keys occur: required
// ones, optional ones that stay empty, and optional ones with 0 as default because their column
// takes a plain value.
PolarSleep polarSleepFromJson(const Value &night)
{
    if (!night.isMap())
        throw RecordReadError(QStringLiteral("Polar sleep: a night must be an object"));
    const PolarNightReader r(night);
    PolarSleep row;
    row.date = r.requiredText("date");
    row.startTime = r.requiredDateTime("sleep_start_time");
    row.endTime = r.requiredDateTime("sleep_end_time");
    row.deviceId = r.requiredText("device_id");
    // The default covers an absent value only; one of the wrong type still throws.
    row.continuity = r.optionalReal("continuity").value_or(0.0);
    row.continuityClass = r.requiredInteger("continuity_class");
    row.lightSleep = r.requiredInteger("light_sleep");
    row.deepSleep = r.requiredInteger("deep_sleep");
    row.remSleep = r.requiredInteger("rem_sleep");
    row.unrecognizedSleep = r.requiredInteger("unrecognized_sleep_stage");
    row.sleepScore = r.requiredInteger("sleep_score");
    row.totalInterruptionDuration = r.requiredInteger("total_interruption_duration");
    row.shortInterruptionDuration = r.requiredInteger("short_interruption_duration");
    row.longInterruptionDuration = r.requiredInteger("long_interruption_duration");
    row.sleepCharde = r.optionalInteger("sleep_charge").value_or(0);
    row.sleepGoal = r.requiredInteger("sleep_goal");
    row.sleepRating = r.optionalInteger("sleep_rating");
    row.sleepCycles = r.optionalInteger("sleep_cycles");
    row.groupDurationScore = r.optionalReal("group_duration_score");
    row.groupSolidityScore = r.optionalReal("group_solidity_score");
    row.groupRegenerationScore = r.optionalReal("group_regeneration_score");
    row.hypnogram = r.jsonText("hypnogram");
    row.heartRateSamples = r.jsonText("heart_rate_samples");
    row.heartRateAvg = r.optionalInteger("heart_rate_avg");
    row.heartRateMin = r.optionalInteger("heart_rate_min");
    row.heartRateMax = r.optionalInteger("heart_rate_max");
    // The samples stand in only when the night gives no minimum. For samples 58 and 51 with
    // neither extreme given, the row gets 51 and 58; with a given maximum of 70 it gets 51 and 70.
    // If the minimum is given but the maximum is not, the maximum stays empty.
    if (!row.heartRateMin) {
        if (const auto e = r.extremes("heart_rate_samples")) {
            row.heartRateMin = polarWhole(e->first);
            if (!row.heartRateMax)
                row.heartRateMax = polarWhole(e->second);
        }
    }
    row.beatToBeatAvg = r.optionalInteger("beat_to_beat_avg");
    row.beatToBeatMin = r.optionalInteger("beat_to_beat_min");
    row.beatToBeatMax = r.optionalInteger("beat_to_beat_max");
    row.hrvAvg = r.optionalInteger("heart_rate_variability_avg");
    row.hrvMin = r.optionalInteger("heart_rate_variability_min");
    row.hrvMax = r.optionalInteger("heart_rate_variability_max");
    // Same rule as for heart rate: a missing minimum opens the fallback, and a given maximum is
    // kept.
    if (!row.hrvMin) {
        if (const auto e = r.extremes("hrv_samples")) {
            row.hrvMin = polarWhole(e->first);
            if (!row.hrvMax)
                row.hrvMax = polarWhole(e->second);
        }
    }
    row.breathingRateAvg = r.optionalReal("breathing_rate_avg");
    row.breathingRateMin = r.optionalReal("breathing_rate_min");
    row.breathingRateMax = r.optionalReal("breathing_rate_max");
    // Same rule again, but these columns are reals, so the extremes are stored without truncation.
    if (!row.breathingRateMin) {
        if (const auto e = r.extremes("breathing_samples")) {
            row.breathingRateMin = e->first;
            if (!row.breathingRateMax)
                row.breathingRateMax = e->second;
        }
    }
    row.nightlyRechargeStatus = r.optionalInteger("nightly_recharge_status");
    row.ansCharge = r.optionalReal("ans_charge");
    row.ansChargeStatus = r.optionalInteger("ans_charge_status");
    row.hrvSamples = r.jsonText("hrv_samples");
    row.breathingSamples = r.jsonText("breathing_samples");
    return row;
}

QFuture<void> savePolarSleepJson(ZavorizDatabase &database, const Value &night)
{
    PolarSleep row;
    try {
        row = polarSleepFromJson(night);
    } catch (const RecordReadError &e) {
        // Reported through the future, so that callers need no try block around the call; nothing
        // has been written at this point.
        return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(e));
    }
    return andThen(upsert(database, polarSleepsTable(), PolarSleepsCompanion::fromRow(row)), [](qint64) {});
}

// Rebuilds a row from a Sleep. Values that Sleep has fields for come from those fields, and what
// only Polar knows comes from integrationData under the same keys as in a night's JSON.
PolarSleep polarSleepFromSleepModel(const Sleep &sleep)
{
    // A named local because the reader only refers to it; a temporary would be gone before the
    // first read. Without integrationData the reader works on an empty Value, which is why the
    // reads below are optional ones.
    const Value extras = sleep.integrationData ? Value(*sleep.integrationData) : Value();
    const PolarNightReader r(extras);
    PolarSleep row;
    row.date = sleep.date.date().toString(QStringLiteral("yyyy-MM-dd"));
    row.startTime = sleep.startTime;
    row.endTime = sleep.endTime;
    // Columns that cannot be empty get a neutral value when the Sleep has none: an empty text
    // here, 0 for the durations and the score.
    row.deviceId = sleep.deviceId.value_or(QString());
    row.continuity = r.optionalReal("continuity").value_or(0.0);
    row.continuityClass = r.optionalInteger("continuity_class").value_or(0);
    row.lightSleep = sleep.lightSleepDuration.value_or(0);
    row.deepSleep = sleep.deepSleepDuration.value_or(0);
    row.remSleep = sleep.remDuration.value_or(0);
    row.unrecognizedSleep = sleep.unrecognizedSleepDuration.value_or(0);
    row.sleepScore = sleep.sleepScore.value_or(0);
    // Absent extras become 0, but an extra of the wrong type still throws RecordReadError, which
    // saveSleep turns into a failed future.
    row.totalInterruptionDuration = r.optionalInteger("total_interruption_duration").value_or(0);
    row.shortInterruptionDuration = r.optionalInteger("short_interruption_duration").value_or(0);
    row.longInterruptionDuration = r.optionalInteger("long_interruption_duration").value_or(0);
    row.sleepCharde = r.optionalInteger("sleep_charge").value_or(0);
    row.sleepGoal = r.optionalInteger("sleep_goal").value_or(0);
    row.sleepRating = r.optionalInteger("sleep_rating");
    row.sleepCycles = r.optionalInteger("sleep_cycles");
    row.groupDurationScore = r.optionalReal("group_duration_score");
    row.groupSolidityScore = r.optionalReal("group_solidity_score");
    row.groupRegenerationScore = r.optionalReal("group_regeneration_score");
    const auto asInt = [](qint64 v) { return Value(v); };
    row.heartRateSamples = polarSeriesText(sleep.hrSamples, asInt);
    // Phases are written as Polar's stage codes, as plain JSON values under the time keys.
    row.hypnogram = polarSeriesText(sleep.hypnogram, [](SleepPhase p) { return Value(polarStageCode(p)); });
    row.hrvSamples = polarSeriesText(sleep.hrvSamples, asInt);
    // Decoded samples win; the JSON kept in the extras is used when the Sleep carries none. The
    // breathing samples below follow the same order.
    if (!row.hrvSamples)
        row.hrvSamples = r.jsonText("hrv_samples");
    row.breathingSamples = polarSeriesText(sleep.breathingSamples, [](double v) { return Value(v); });
    if (!row.breathingSamples)
        row.breathingSamples = r.jsonText("breathing_samples");
    // Averages and extremes are taken over as the Sleep has them and are not worked out again from
    // the samples, unlike on the JSON route.
    row.heartRateAvg = sleep.hrAvg;
    row.heartRateMin = sleep.hrMin;
    row.heartRateMax = sleep.hrMax;
    row.beatToBeatAvg = r.optionalInteger("beat_to_beat_avg");
    row.beatToBeatMin = r.optionalInteger("beat_to_beat_min");
    row.beatToBeatMax = r.optionalInteger("beat_to_beat_max");
    row.hrvAvg = sleep.hrvAvg;
    row.hrvMin = sleep.hrvMin;
    row.hrvMax = sleep.hrvMax;
    row.breathingRateAvg = sleep.breathingAvg;
    row.breathingRateMin = sleep.breathingMin;
    row.breathingRateMax = sleep.breathingMax;
    row.nightlyRechargeStatus = r.optionalInteger("nightly_recharge_status");
    row.ansChargeStatus = r.optionalInteger("ans_charge_status");
    row.ansCharge = r.optionalReal("ans_charge");
    return row;
}

QFuture<void> savePolarEntity(ZavorizDatabase &database, const PolarSleep &row, bool override)
{
    // With override a stored night that conflicts is replaced; without it the stored night stays
    // and the new row is dropped. The number the insert gives is discarded, so the caller is not
    // told which of the two happened.
    return andThen(
        insertRow(database, polarSleepsTable(), row, override ? OnConflict::Replace : OnConflict::Ignore),
        [](qint64) {});
}

QFuture<void> saveSleep(ZavorizDatabase &database, const Sleep &sleep, bool override)
{
    // Checked before the conversion, so a Sleep of another integration fails with invalid_argument
    // and nothing is written to the Polar table.
    if (sleep.integration != QLatin1String("polar")) {
        return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(
            std::invalid_argument(("Unknown sleep integration: " + sleep.integration).toStdString())));
    }
    PolarSleep row;
    try {
        row = polarSleepFromSleepModel(sleep);
    } catch (const RecordReadError &e) {
        return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(e));
    }
    return savePolarEntity(database, row, override);
}

} // namespace zavoriz
