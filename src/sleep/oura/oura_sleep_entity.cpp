/*
 * Turns merged Oura sleep periods into table rows, and stored rows back into Sleep models. On the
 * way in, a JSON period is read through a type-checking reader, its heart-rate and HRV series are
 * flattened to comma-joined text with their extremes, and the finished row is upserted. A bad key
 * throws while the row is still being built, before the database is called. On the way out, a
 * select yields rows that sleepFromOura converts. The range read drops a row that fails to
 * convert, while the read by id lets the error through.
 */
#include "sleep/oura/oura_sleep_entity.h"

#include "core/record_reading.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_sleep.h"
#include "sleep/oura/oura_sleep_entity_to_sleep_model.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QStringList>

#include <cmath>

namespace zavoriz {

namespace {

Logger ouraSleepLog()
{
    return getLogger(QStringLiteral("oura_sleep"));
}

// Reading one merged period: required keys throw RecordReadError naming the key.
class OuraPeriodReader {
public:
    explicit OuraPeriodReader(const Value &period) : m_period(period) {}

    // Walks down nested keys one step at a time. Stepping into something that is no map ends the
    // walk with the shared null, so with "readiness" set to null the path readiness, contributors,
    // hrv_balance reads as absent instead of failing.
    const Value &at(const QStringList &path) const
    {
        const Value *v = &m_period;
        for (const QString &key : path) {
            if (!v->isMap())
                return null();
            v = &(*v)[key];
        }
        return *v;
    }
    static const Value &null()
    {
        // Static because at() returns a reference, which must stay valid after the call.
        static const Value n;
        return n;
    }

    QString requiredText(const char *key) const
    {
        const Value &v = m_period[key];
        if (!v.isString())
            throw RecordReadError(QStringLiteral("Oura sleep: \"%1\" must be a text").arg(QLatin1String(key)));
        return v.toQString();
    }
    double requiredReal(const char *key) const
    {
        const Value &v = m_period[key];
        if (!v.isNumber())
            throw RecordReadError(QStringLiteral("Oura sleep: \"%1\" must be a number").arg(QLatin1String(key)));
        return v.toDouble();
    }
    qint64 requiredInteger(const char *key) const
    {
        // Stricter than optionalInteger: a real is refused here, not truncated.
        const Value &v = m_period[key];
        if (!v.isInt())
            throw RecordReadError(QStringLiteral("Oura sleep: \"%1\" must be an integer").arg(QLatin1String(key)));
        return v.toInt();
    }
    bool requiredBool(const char *key) const
    {
        const Value &v = m_period[key];
        if (!v.isBool())
            throw RecordReadError(QStringLiteral("Oura sleep: \"%1\" must be true or false").arg(QLatin1String(key)));
        return v.toBool();
    }
    QDateTime requiredDateTime(const char *key) const
    {
        // Two errors are possible: requiredText throws when the key holds no text, and the check
        // below throws when the text does not parse.
        const std::optional<QDateTime> t = parseIsoDateTime(requiredText(key));
        if (!t)
            throw RecordReadError(QStringLiteral("Oura sleep: \"%1\" is not a date-time").arg(QLatin1String(key)));
        return t->toLocalTime();
    }
    // An integer or absent: a real is truncated; other types are wrong.
    std::optional<qint64> optionalInteger(const QStringList &path) const
    {
        const Value &v = at(path);
        if (v.isNull())
            return std::nullopt;
        if (v.isInt())
            return v.toInt();
        // The range test comes before the cast because converting a double that does not fit
        // qint64 is undefined; 9.2e18 lies just below 2^63. So 54.7 gives 54 and -3.9 gives -3,
        // while NaN, infinity and 1e19 fall through to the throw.
        if (v.isDouble() && std::isfinite(v.toDouble()) && std::fabs(v.toDouble()) < 9.2e18)
            return qint64(v.toDouble());
        throw RecordReadError(QStringLiteral("Oura sleep: \"%1\" must be an integer").arg(path.join(QLatin1Char('.'))));
    }
    std::optional<double> optionalReal(const QStringList &path) const
    {
        const Value &v = at(path);
        if (v.isNull())
            return std::nullopt;
        if (!v.isNumber())
            throw RecordReadError(QStringLiteral("Oura sleep: \"%1\" must be a number").arg(path.join(QLatin1Char('.'))));
        return v.toDouble();
    }

private:
    // A reference, not a copy: the period must outlive the reader.
    const Value &m_period;
};

// What one series contributes to the row. The fields are filled independently, so a series may
// have text but no start, or a start but no extremes; the callers choose the fallbacks.
struct OuraSeriesColumns {
    std::optional<QString> text;
    std::optional<QDateTime> start;
    std::optional<double> interval;
    std::optional<double> min;
    std::optional<double> max;
};

// Flattens one series object into its columns. With items 60, 255, null, 52 and skip255 set, the
// text keeps all four pieces, while the minimum is 52 and the maximum 60. A series that is no
// object leaves every column empty and is no error.
OuraSeriesColumns ouraSeriesColumns(const OuraPeriodReader &r, const char *key, bool skip255)
{
    OuraSeriesColumns out;
    const Value &series = r.at({QLatin1String(key)});
    if (!series.isMap())
        return out;
    const Value &items = series["items"];
    if (items.isList()) {
        QStringList pieces;
        for (const Value &item : items.asList()) {
            if (item.isNull()) {
                // A null keeps its place in the text, since a sample's time follows from its
                // position when the text is decoded.
                pieces << QStringLiteral("null");
                continue;
            }
            if (!item.isNumber())
                throw RecordReadError(QStringLiteral("Oura sleep: \"%1\" items must be numbers").arg(QLatin1String(key)));
            // Added before the 255 test, so a 255 stays in the text and holds its position; it is
            // left out of the extremes alone.
            pieces << item.toString();
            const double d = item.toDouble();
            if (skip255 && d == 255)
                continue;
            out.min = out.min ? std::min(*out.min, d) : d;
            out.max = out.max ? std::max(*out.max, d) : d;
        }
        // An empty item list gives an empty text, which differs from the absent text of a series
        // without a list.
        out.text = pieces.join(QLatin1Char(','));
    }
    const Value &timestamp = series["timestamp"];
    // A timestamp of another type is passed over, but a text that does not parse fails the whole
    // period.
    if (timestamp.isString()) {
        const std::optional<QDateTime> t = parseIsoDateTime(timestamp.toQString());
        if (!t)
            throw RecordReadError(QStringLiteral("Oura sleep: \"%1\" timestamp is not a date-time").arg(QLatin1String(key)));
        out.start = t->toLocalTime();
    }
    if (series["interval"].isNumber())
        out.interval = series["interval"].toDouble();
    return out;
}

// Builds the complete row or throws at the first key that is wrong, so a caller gets no
// half-filled row.
OuraSleep ouraSleepFromPeriod(const Value &period)
{
    if (!period.isMap())
        throw RecordReadError(QStringLiteral("Oura sleep: a sleep period must be an object"));
    const OuraPeriodReader r(period);
    OuraSleep row;
    row.id = r.requiredText("id");
    row.averageBreath = r.requiredReal("average_breath");
    row.averageHeartRate = r.requiredReal("average_heart_rate");
    row.averageHrv = r.optionalInteger({QStringLiteral("average_hrv")});

    const OuraSeriesColumns hr = ouraSeriesColumns(r, "heart_rate", true);
    row.heartRate = hr.text;
    row.heartRateStart = hr.start;
    row.heartRateInterval = hr.interval;
    // Without a usable sample, for example when all are 255 or null, both extremes fall back to
    // the average, which is a required key.
    row.minHeartRate = hr.min.value_or(row.averageHeartRate);
    row.maxHeartRate = hr.max.value_or(row.averageHeartRate);

    // For HRV a 255 is an ordinary value and counts for the extremes.
    const OuraSeriesColumns hrv = ouraSeriesColumns(r, "hrv", false);
    row.hrv = hrv.text;
    row.hrvStart = hrv.start;
    row.hrvInterval = hrv.interval;
    // Truncates toward zero, so 41.8 becomes 41. A value too large for qint64, or NaN, for which
    // the comparison is false, becomes 0.
    const auto whole = [](double d) { return std::fabs(d) < 9.2e18 ? qint64(d) : qint64(0); };
    // Falls back in two steps: the smallest sample, then the average HRV, then 0.
    row.minHrv = hrv.min ? whole(*hrv.min) : row.averageHrv.value_or(0);
    row.maxHrv = hrv.max ? whole(*hrv.max) : row.averageHrv.value_or(0);

    row.awakeTime = r.requiredInteger("awake_time");
    row.bedtimeEnd = r.requiredDateTime("bedtime_end");
    row.bedtimeStart = r.requiredDateTime("bedtime_start");
    // Checked here only for being a text. sleepFromOura parses it as yyyy-MM-dd, so a text that is
    // no date shows up when the row is read.
    row.day = r.requiredText("day");
    row.deepSleepDuration = r.requiredInteger("deep_sleep_duration");
    row.efficiency = r.requiredInteger("efficiency");
    row.latency = r.requiredInteger("latency");
    row.lightSleepDuration = r.requiredInteger("light_sleep_duration");
    row.lowBatteryAlert = r.requiredBool("low_battery_alert");
    row.lowestHeartRate = r.optionalInteger({QStringLiteral("lowest_heart_rate")});
    row.movement30Sec = r.requiredText("movement_30_sec");
    row.period = r.optionalInteger({QStringLiteral("period")});

    const QString readiness = QStringLiteral("readiness");
    const QString contributors = QStringLiteral("contributors");
    // The readiness values are nested up to three keys deep and optional at each level, whereas
    // the required keys sit at the top of the period.
    row.readinessScore = r.optionalInteger({readiness, QStringLiteral("score")});
    row.readinessScoreActivityBalance = r.optionalInteger({readiness, contributors, QStringLiteral("activity_balance")});
    row.readinessScoreBodyTemperature = r.optionalInteger({readiness, contributors, QStringLiteral("body_temperature")});
    row.readinessScoreHrvBalance = r.optionalInteger({readiness, contributors, QStringLiteral("hrv_balance")});
    row.readinessScorePreviousDayActivity =
        r.optionalInteger({readiness, contributors, QStringLiteral("previous_day_activity")});
    row.readinessScorePreviousNight = r.optionalInteger({readiness, contributors, QStringLiteral("previous_night")});
    row.readinessScoreRecoveryIndex = r.optionalInteger({readiness, contributors, QStringLiteral("recovery_index")});
    row.readinessScoreRestingHeartRate =
        r.optionalInteger({readiness, contributors, QStringLiteral("resting_heart_rate")});
    row.readinessScoreSleepBalance = r.optionalInteger({readiness, contributors, QStringLiteral("sleep_balance")});
    row.temperatureDeviation = r.optionalReal({readiness, QStringLiteral("temperature_deviation")});
    row.temperatureTrendDeviation = r.optionalReal({readiness, QStringLiteral("temperature_trend_deviation")});
    row.readinessScoreDelta = r.optionalInteger({QStringLiteral("readiness_score_delta")});

    row.remSleepDuration = r.requiredInteger("rem_sleep_duration");
    row.restlessPeriods = r.requiredInteger("restless_periods");
    row.timeInBed = r.requiredInteger("time_in_bed");
    row.totalSleepDuration = r.requiredInteger("total_sleep_duration");
    row.sleepPhase5Min = r.requiredText("sleep_phase_5_min");
    row.sleepScore = r.optionalInteger({QStringLiteral("sleep_score")});
    // This object and "sleep_score" are the names under which mergeOuraSleepWithDailySleep puts
    // the daily summary's "contributors" and "score". Renaming them there without changing them
    // here would leave these columns empty.
    const QString scoreContributors = QStringLiteral("sleep_score_contributors");
    row.sleepScoreDeepSleep = r.optionalInteger({scoreContributors, QStringLiteral("deep_sleep")});
    row.sleepScoreEfficiency = r.optionalInteger({scoreContributors, QStringLiteral("efficiency")});
    row.sleepScoreLatency = r.optionalInteger({scoreContributors, QStringLiteral("latency")});
    row.sleepScoreRemSleep = r.optionalInteger({scoreContributors, QStringLiteral("rem_sleep")});
    row.sleepScoreRestfulness = r.optionalInteger({scoreContributors, QStringLiteral("restfulness")});
    row.sleepScoreTiming = r.optionalInteger({scoreContributors, QStringLiteral("timing")});
    row.sleepScoreTotalSleep = r.optionalInteger({scoreContributors, QStringLiteral("total_sleep")});
    row.sleepScoreDelta = r.optionalInteger({QStringLiteral("sleep_score_delta")});
    row.type = r.requiredText("type");
    return row;
}

std::vector<Sleep> ouraSleepsFromRows(const std::vector<OuraSleep> &rows)
{
    std::vector<Sleep> out;
    out.reserve(rows.size());
    for (const OuraSleep &row : rows) {
        // The try sits inside the loop so that one bad row costs that row and not the whole range.
        // The order of the select is kept.
        try {
            out.push_back(sleepFromOura(row));
        } catch (const std::exception &e) {
            ouraSleepLog().error(QStringLiteral("Oura sleep %1 could not be read; left out").arg(row.id),
                                 QString::fromUtf8(e.what()));
        }
    }
    return out;
}

} // namespace

QFuture<std::vector<Sleep>> getOuraSleepForRange(ZavorizDatabase &database, const QDateTime &start,
                                                 const QDateTime &end, bool longSleepOnly)
{
    QString clause = QStringLiteral("WHERE bedtime_end BETWEEN ? AND ?");
    // The added 86400 seconds take in the last day when end is its midnight: an end of Monday
    // 00:00 reaches to Tuesday 00:00. BETWEEN includes both bounds.
    ValueList parameters{start, end.addSecs(86400)};
    if (longSleepOnly) {
        // The placeholder and its parameter are added together, because values are bound by
        // position and their number must match. ORDER BY has to follow the last condition, so it
        // is appended after this block.
        clause += QStringLiteral(" AND type = ?");
        parameters.push_back(QStringLiteral("long_sleep"));
    }
    clause += QStringLiteral(" ORDER BY bedtime_start DESC");
    return andThenAsync(selectRows(database, ouraSleepsTable(), clause, parameters),
                        [](const std::vector<OuraSleep> &rows) { return ouraSleepsFromRows(rows); });
}

QFuture<std::optional<Sleep>> getOuraSleepById(ZavorizDatabase &database, const QString &id)
{
    // Nothing catches a conversion error in this continuation, unlike in the range read, so the
    // caller can tell an unreadable row from a missing one.
    return andThen(selectRows(database, ouraSleepsTable(), QStringLiteral("WHERE id = ?"), {id}),
                   [](const std::vector<OuraSleep> &rows) -> std::optional<Sleep> {
                       if (rows.empty())
                           return std::nullopt;
                       return sleepFromOura(rows.front());
                   });
}

QFuture<void> saveOuraSleepJson(ZavorizDatabase &database, const Value &period)
{
    OuraSleep row;
    try {
        row = ouraSleepFromPeriod(period);
    } catch (const RecordReadError &e) {
        // The read error is handed over inside the future, so callers handle it in the same place
        // as a failed write.
        return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(e));
    }
    // The empty continuation drops the number the upsert gives, leaving a future without a value.
    return andThen(upsert(database, ouraSleepsTable(), OuraSleepsCompanion::fromRow(row)), [](qint64) {});
}

} // namespace zavoriz
