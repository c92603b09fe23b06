/*
 * Turns Garmin's JSON sleep summaries into table rows, stores them so that a night known under two
 * ids stays one row, and turns stored rows into the Sleep model. Scalar keys are type-checked
 * while a summary is read, but the sample maps are kept as JSON text and decoded only when a row
 * becomes a Sleep. The savers share one path: parse, look up the id the night already has, write
 * under that id. HRV data from a separate file has to be merged into the summary before it is
 * saved.
 */
#include "sleep/garmin/garmin_sleep_entity.h"

#include "core/record_reading.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/time_utils.h"
#include "utils/then_in.h"

#include <cmath>

namespace zavoriz {

namespace {

Logger garminSleepLog()
{
    return getLogger(QStringLiteral("garmin_sleep"));
}

// An offset map column: keys are whole seconds after start. Entries read before a failure stay.
template <typename T, typename Read>
SampleSeries<T> garminOffsetSeries(const std::optional<QString> &text, const QDateTime &start,
                                   const char *message, Read read)
{
    SampleSeries<T> series;
    // An absent column is normal and gives an empty series without a log entry; only text that
    // cannot be decoded is logged.
    if (!text)
        return series;
    try {
        const std::optional<Value> parsed = Value::parseJson(text->toUtf8());
        if (!parsed || !parsed->isMap())
            throw RecordReadError(QStringLiteral("not a JSON object"));
        const qint64 startMs = start.toMSecsSinceEpoch();
        for (const auto &[key, value] : parsed->asMap()) {
            bool ok = false;
            const qint64 offset = key.toLongLong(&ok);
            // The bound of a billion seconds either way, about 31 years, keeps the multiplication
            // by 1000 below far inside 64 bits. With a start of 23:00:00 the key "90" becomes the
            // sample time 23:01:30.
            if (!ok || offset < -1000000000LL || offset > 1000000000LL)
                throw RecordReadError(QStringLiteral("the key is not a whole number of seconds: ") + key);
            const std::optional<T> v = read(value);
            if (!v)
                throw RecordReadError(QStringLiteral("a value of the wrong type at ") + key);
            series.set(startMs + offset * 1000, *v);
        }
    } catch (const RecordReadError &e) {
        // The error ends here, so one bad column costs at most the rest of its own series and the
        // other fields of the night are still filled.
        garminSleepLog().warning(QLatin1String(message) + e.message());
    }
    return series;
}

std::optional<qint64> garminInteger(const Value &v)
{
    // Only values held as integers pass. A fractional number gives nullopt, which makes
    // garminOffsetSeries stop at that entry.
    return v.isInt() ? std::optional<qint64>(v.toInt()) : std::nullopt;
}

qint64 garminRoundedMean(double sum, size_t n)
{
    // n must not be 0, so callers test for an empty set first. The values 61 and 62 give 61.5 and
    // thus 62.
    return qint64(std::round(sum / double(n))); // halves away from zero
}

// Reads typed values out of one summary and names the offending key in the RecordReadError it
// throws. It keeps only a reference, so the summary has to outlive the reader. Required keys must
// have the right type; for optional ones null means absent, but a wrong type still throws.
class GarminSummaryReader {
public:
    explicit GarminSummaryReader(const Value &summary) : m_summary(summary) {}
    [[noreturn]] static void wrong(const QString &key, const char *what)
    {
        throw RecordReadError(
            QStringLiteral("Garmin sleep: \"%1\" must be %2").arg(key, QLatin1String(what)));
    }
    QString requiredText(const char *key) const
    {
        const Value &v = m_summary[key];
        if (!v.isString())
            wrong(QLatin1String(key), "a text");
        return v.toQString();
    }
    qint64 requiredInteger(const char *key) const
    {
        const Value &v = m_summary[key];
        if (!v.isInt())
            wrong(QLatin1String(key), "an integer");
        return v.toInt();
    }
    // Takes the value itself, with the key only for the error text, so that members of nested
    // objects such as overallSleepScore can be read too.
    std::optional<qint64> optionalInteger(const Value &v, const QString &key) const
    {
        if (v.isNull())
            return std::nullopt;
        if (!v.isInt())
            wrong(key, "an integer");
        return v.toInt();
    }
    std::optional<qint64> optionalInteger(const char *key) const
    {
        return optionalInteger(m_summary[key], QLatin1String(key));
    }
    std::optional<QString> optionalText(const Value &v, const QString &key) const
    {
        if (v.isNull())
            return std::nullopt;
        if (!v.isString())
            wrong(key, "a text");
        return v.toQString();
    }
    // Keeps whatever JSON the key holds without testing its shape; garminOffsetSeries finds out
    // whether it is a map when the row is turned into a Sleep.
    std::optional<QString> jsonText(const char *key) const
    {
        const Value &v = m_summary[key];
        if (v.isNull())
            return std::nullopt;
        return QString::fromUtf8(v.toJsonText());
    }
    const Value &at(const char *key) const { return m_summary[key]; }

private:
    const Value &m_summary;
};

// The id a night is stored under. Garmin's service names a night by its summary, an export by
// its date, so the night synced and the same night imported come with two ids: a stored night
// of another id whose time overlaps this one's (or that starts at the same second, for nights
// without a length) is the same night, and it is saved again under the stored id, as one row.
// A night stored under its own id keeps it.
QString storedIdOfSameNight(Connection &c, const GarminSleep &row)
{
    // Two nights overlap when each starts before the other ends. A stored night from 23:00 to
    // 07:00 matches one from 23:10 to 07:05, but not a sleep starting at exactly 07:00, because
    // both comparisons are strict. The ordering puts a row with this very id first, and otherwise
    // the matching row that starts earliest. The inner UNION ALL may name a row twice, which has
    // no effect inside IN.
    const qint64 start = row.startTime.toSecsSinceEpoch();
    const qint64 end = row.endTime.toSecsSinceEpoch();
    // The rows that can match are found through the key and the opening indexes on the end and
    // the start (`+ 0`: see runOpeningStatements), and are then tested and ordered as the whole
    // table would be, in the same (row id) order: an import of years of nights, each saved after
    // the nights before it, looks at none of those instead of every one.
    const Value stored = c.queryValue(
        QStringLiteral("SELECT summary_id FROM garmin_sleeps WHERE rowid IN ("
                       "SELECT rowid FROM garmin_sleeps WHERE summary_id = ?1 "
                       "UNION ALL SELECT rowid FROM garmin_sleeps WHERE end_time + 0 > ?3 "
                       "UNION ALL SELECT rowid FROM garmin_sleeps WHERE start_time + 0 = ?4) "
                       "AND (summary_id = ?1 OR (start_time < ?2 AND end_time > ?3) OR start_time = ?4) "
                       "ORDER BY summary_id = ?1 DESC, start_time LIMIT 1"),
        {row.summaryId, end, start, start});
    // Without a matching row the query gives no text, and the night is new and keeps its own id.
    return stored.isString() ? stored.toQString() : row.summaryId;
}

} // namespace

SleepPhase garminSleepPhaseFromString(const QString &text)
{
    const QString word = text.toLower();
    if (word == QLatin1String("light"))
        return SleepPhase::light;
    if (word == QLatin1String("deep"))
        return SleepPhase::deep;
    if (word == QLatin1String("rem"))
        return SleepPhase::rem;
    return SleepPhase::awake;
}

Sleep sleepFromGarmin(const GarminSleep &row)
{
    const QDateTime start = row.startTime;
    Sleep s;
    // The complete row also travels along as JSON, beside the fields set one by one below.
    s.data = garminSleepsTable().toJson(row);
    s.integration = QStringLiteral("garmin");
    s.id = row.summaryId;
    s.type = QStringLiteral("long_sleep");
    // The night's day is its calendar date, the morning it ends (as Oura's and Polar's nights,
    // and as the explorer lists it): a night begun at 23:00 on the 14th is the night of the 15th.
    const QDate night = QDate::fromString(row.calendarDate.left(10), Qt::ISODate);
    // Only the first ten characters of the calendar date are parsed, so a time after the date does
    // no harm. If they form no valid date, the day falls back to the start, with its time of day
    // instead of midnight.
    s.date = night.isValid() ? QDateTime(night, QTime(0, 0)) : start;
    s.startTime = start;
    s.endTime = row.endTime;
    const QTime st = start.time();
    const QTime et = row.endTime.time();
    // These are clock positions, not lengths: a start at 23:47:30 gives 1427 minutes and 85650
    // seconds, an end at 07:05:10 gives 425 and 25510. After a night across midnight the end is
    // therefore the smaller number, and the difference of the two is not the duration.
    s.startTimeFromMidnightMinutes = st.hour() * 60 + st.minute();
    s.startTimeFromMidnightSeconds = st.hour() * 3600 + st.minute() * 60 + st.second();
    s.endTimeFromMidnightMinutes = et.hour() * 60 + et.minute();
    s.endTimeFromMidnightSeconds = et.hour() * 3600 + et.minute() * 60 + et.second();
    s.duration = row.durationInSeconds;

    if (!row.sleepLevelsMap.isEmpty()) {
        s.hypnogram = garminOffsetSeries<SleepPhase>(
            row.sleepLevelsMap, start,
            "Error parsing sleep levels map: ", [](const Value &v) -> std::optional<SleepPhase> {
                // This reader always gives a phase, since unknown words count as awake, so only a
                // bad key or a text that is no map can cut the hypnogram short.
                return garminSleepPhaseFromString(v.toString());
            });
    }
    s.spo2Samples = garminOffsetSeries<qint64>(row.timeOffsetSleepSpo2, start,
                                               "Error parsing SpO2 samples: ", garminInteger);
    // Respiration is read as a floating-point number, so fractional rates are kept, unlike the
    // integer series around it.
    s.breathingSamples = garminOffsetSeries<double>(
        row.timeOffsetSleepRespiration, start,
        "Error parsing respiration samples: ", [](const Value &v) { return v.number(); });
    s.hrSamples =
        garminOffsetSeries<qint64>(row.heartRateSamples, start, "Error parsing HR samples: ", garminInteger);
    s.hrvSamples =
        garminOffsetSeries<qint64>(row.hrvSamples, start, "Error parsing HRV samples: ", garminInteger);
    s.stressSamples =
        garminOffsetSeries<qint64>(row.stressSamples, start, "Error parsing stress samples: ", garminInteger);

    // The first sample seeds both limits, so the initial zeros never pass for a minimum or
    // maximum. Samples of 58, 52 and 61 give 52, 61 and a mean of 57.
    const auto stats = [](const SampleSeries<qint64> &series) {
        qint64 lo = 0, hi = 0;
        double sum = 0;
        bool first = true;
        for (const auto &[msecs, v] : series) {
            lo = first ? v : std::min(lo, v);
            hi = first ? v : std::max(hi, v);
            sum += double(v);
            first = false;
        }
        return std::make_tuple(lo, hi, series.isEmpty() ? qint64(0) : garminRoundedMean(sum, series.size()));
    };
    if (!s.hrSamples.isEmpty()) {
        const auto [lo, hi, avg] = stats(s.hrSamples);
        s.hrMin = lo;
        s.hrMax = hi;
        s.hrAvg = avg;
    }
    std::optional<qint64> hrvMin = row.hrvMin;
    std::optional<qint64> hrvMax = row.hrvMax;
    qint64 hrvAvg = row.hrvAverage.value_or(0);
    // The samples decide only when the row has neither a minimum nor a maximum, and then they
    // replace a stored average as well. With a stored average of 48 and samples of 40, 50 and 63,
    // the result is 40, 63 and 51. If either limit is stored, the row's three values are used.
    if (!s.hrvSamples.isEmpty() && !row.hrvMin && !row.hrvMax) {
        const auto [lo, hi, avg] = stats(s.hrvSamples);
        hrvMin = lo;
        hrvMax = hi;
        hrvAvg = avg;
    }
    s.hrvMin = hrvMin;
    // A missing maximum or average becomes 0, while a missing minimum stays empty.
    s.hrvMax = hrvMax.value_or(0);
    s.hrvAvg = hrvAvg;
    if (!s.breathingSamples.isEmpty()) {
        double sum = 0;
        for (const auto &[msecs, v] : s.breathingSamples)
            sum += v;
        s.breathingAvg = sum / double(s.breathingSamples.size());
    } else {
        s.breathingAvg.reset(); // no samples: no breathing rate, not one of 0.0
    }

    s.remDuration = row.remSleepInSeconds;
    s.deepSleepDuration = row.deepSleepDurationInSeconds;
    s.lightSleepDuration = row.lightSleepDurationInSeconds;
    s.awakeDuration = row.awakeDurationInSeconds;
    s.unrecognizedSleepDuration = 0;
    s.sleepScore = row.sleepScore;
    s.stressAvg = row.stressAverage;
    s.stressMin = row.stressMin;
    s.stressMax = row.stressMax;
    s.unmeasurableSleepDuration = row.unmeasurableSleepInSeconds;
    s.totalNapDuration = row.totalNapDurationInSeconds;
    s.startTimeOffsetInSeconds = row.startTimeOffsetInSeconds;
    s.sleepScoreDuration = row.sleepScoreDuration;
    s.sleepScoreStress = row.sleepScoreStress;
    s.sleepScoreAwakeCount = row.sleepScoreAwakeCount;
    s.sleepScoreRemPercentage = row.sleepScoreRemPercentage;
    s.sleepScoreRestlessness = row.sleepScoreRestlessness;
    s.sleepScoreLightPercentage = row.sleepScoreLightPercentage;
    s.sleepScoreDeepPercentage = row.sleepScoreDeepPercentage;
    // The weekday follows the start, not the night's date: a night begun on Thursday at 23:00
    // counts as Thursday although its date is Friday. The number runs from 1 for Monday to 7 for
    // Sunday.
    s.weekday = getWeekDayString(start);
    s.weekdayNumber = start.date().dayOfWeek();
    return s;
}

GarminSleep garminSleepFromJson(const Value &summary)
{
    // The type is checked before the reader looks up any key, so a list or plain value is reported
    // as such and not as a missing key.
    if (!summary.isMap())
        throw RecordReadError(QStringLiteral("Garmin sleep: a sleep summary must be an object"));
    const GarminSummaryReader r(summary);
    GarminSleep row;
    row.summaryId = r.requiredText("summaryId");
    row.calendarDate = r.requiredText("calendarDate");
    const qint64 startSeconds = r.requiredInteger("startTimeInSeconds");
    row.durationInSeconds = r.requiredInteger("durationInSeconds");
    // The start may lie at most 315,360,000,000 seconds from the epoch, about 10,000 years, and
    // the duration may be at most 8,640,000 seconds, which is 100 days. The test has to come
    // before the start is turned into milliseconds and the end is computed from both.
    if (std::llabs(startSeconds) > 100LL * 365 * 86400 * 100 ||
        std::llabs(row.durationInSeconds) > 100LL * 86400)
        throw RecordReadError(QStringLiteral("Garmin sleep: the start or duration is out of range"));
    row.totalNapDurationInSeconds = r.requiredInteger("totalNapDurationInSeconds");
    row.startTimeOffsetInSeconds = r.requiredInteger("startTimeOffsetInSeconds");
    row.unmeasurableSleepInSeconds = r.requiredInteger("unmeasurableSleepInSeconds");
    row.deepSleepDurationInSeconds = r.requiredInteger("deepSleepDurationInSeconds");
    row.lightSleepDurationInSeconds = r.requiredInteger("lightSleepDurationInSeconds");
    row.remSleepInSeconds = r.requiredInteger("remSleepInSeconds");
    row.awakeDurationInSeconds = r.requiredInteger("awakeDurationInSeconds");
    row.validation = r.requiredText("validation");
    row.startTime = QDateTime::fromMSecsSinceEpoch(startSeconds * 1000);
    // The end is derived, not read: a start at 23:00 with 28800 seconds ends at 07:00.
    // storedIdOfSameNight compares nights by this value.
    row.endTime = row.startTime.addSecs(row.durationInSeconds);
    // This column is a plain text, not an optional one, so missing levels are stored as the JSON
    // word null.
    row.sleepLevelsMap = r.at("sleepLevelsMap").isNull()
                             ? QStringLiteral("null")
                             : QString::fromUtf8(r.at("sleepLevelsMap").toJsonText());
    row.timeOffsetSleepSpo2 = r.jsonText("timeOffsetSleepSpo2");
    row.timeOffsetSleepRespiration = r.jsonText("timeOffsetSleepRespiration");
    row.hrvSamples = r.jsonText("hrvSamples");
    row.stressSamples = r.jsonText("stressSamples");
    row.heartRateSamples = r.jsonText("heartRateSamples");
    row.hrvAverage = r.optionalInteger("hrvAverage");
    row.hrvMin = r.optionalInteger("hrvMin");
    row.hrvMax = r.optionalInteger("hrvMax");
    row.stressAverage = r.optionalInteger("stressAverage");
    row.stressMin = r.optionalInteger("stressMin");
    row.stressMax = r.optionalInteger("stressMax");
    const Value &overall = r.at("overallSleepScore");
    // Without an overall score its value, its qualifier and sleepScore all stay unset; anything
    // present that is not an object rejects the whole summary.
    if (!overall.isNull()) {
        if (!overall.isMap())
            GarminSummaryReader::wrong(QStringLiteral("overallSleepScore"), "an object");
        row.overallSleepScoreValue =
            r.optionalInteger(overall["value"], QStringLiteral("overallSleepScore.value"));
        row.overallSleepScoreQualifier =
            r.optionalText(overall["qualifierKey"], QStringLiteral("overallSleepScore.qualifierKey"));
        row.sleepScore = row.overallSleepScoreValue;
    }
    const Value &scores = r.at("sleepScores");
    // More lenient than the overall score: if the group or the member is missing or no object, the
    // result is simply empty. Only a qualifierKey that is present and not a text throws.
    const auto qualifier = [&](const char *member) -> std::optional<QString> {
        if (!scores.isMap())
            return std::nullopt;
        const Value &m = scores[member];
        if (!m.isMap())
            return std::nullopt;
        return r.optionalText(m["qualifierKey"], QStringLiteral("sleepScores.") + QLatin1String(member));
    };
    row.sleepScoreDuration = qualifier("totalDuration");
    row.sleepScoreStress = qualifier("stress");
    row.sleepScoreAwakeCount = qualifier("awakeCount");
    row.sleepScoreRemPercentage = qualifier("remPercentage");
    row.sleepScoreRestlessness = qualifier("restlessness");
    row.sleepScoreLightPercentage = qualifier("lightPercentage");
    row.sleepScoreDeepPercentage = qualifier("deepPercentage");
    return row;
}

QFuture<GarminSleep> saveGarminSleepEntityFromJson(ZavorizDatabase &database, const Value &summary)
{
    GarminSleep row;
    try {
        row = garminSleepFromJson(summary);
    } catch (const RecordReadError &e) {
        // A malformed summary fails the future before any transaction is opened. The exception
        // keeps its type, which lets the sync skip such a file yet stop on other errors.
        return QtFuture::makeExceptionalFuture<GarminSleep>(std::make_exception_ptr(e));
    }
    return database.transaction<GarminSleep>([row](Connection &c) mutable {
        // The lookup and the write share one transaction, so no other write can come between
        // finding the id and using it. The changed id is also in the row handed back.
        row.summaryId = storedIdOfSameNight(c, row);
        insertRow(c, garminSleepsTable(), row, OnConflict::Replace);
        return row;
    });
}

QFuture<void> saveGarminSleepEntityFromJsonSimple(ZavorizDatabase &database, const Value &summary)
{
    GarminSleep row;
    try {
        row = garminSleepFromJson(summary);
    } catch (const RecordReadError &e) {
        return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(e));
    }
    return database.transaction<void>([row](Connection &c) mutable {
        row.summaryId = storedIdOfSameNight(c, row);
        upsert(c, garminSleepsTable(), Companion<GarminSleep>::fromRow(row));
    });
}

void saveGarminSleepEntityFromJsonSimple(Connection &connection, const Value &summary)
{
    GarminSleep row = garminSleepFromJson(summary);
    // The id has to be settled before the upsert, which would otherwise add a second row for a
    // night stored under another id.
    row.summaryId = storedIdOfSameNight(connection, row);
    upsert(connection, garminSleepsTable(), Companion<GarminSleep>::fromRow(row));
}

QFuture<std::optional<GarminSleep>> getGarminSleepById(ZavorizDatabase &database, const QString &summaryId)
{
    // Looks for the stored id only: a night that was saved under an earlier row's id is not found
    // by the id its own summary had.
    return andThen(
        selectRows(database, garminSleepsTable(), QStringLiteral("WHERE summary_id = ?"), {summaryId}),
        [](const std::vector<GarminSleep> &rows) -> std::optional<GarminSleep> {
            if (rows.empty())
                return std::nullopt;
            return rows.front();
        });
}

void mergeGarminHrvIntoSleep(Value &summary, const Value &hrvFile)
{
    const Value &values = hrvFile["hrvValues"];
    // An HRV file without values leaves the summary untouched.
    if (values.isNull())
        return;
    summary["hrvSamples"] = values;
    if (!values.isMap())
        throw RecordReadError(QStringLiteral("\"hrvValues\" must be an object"));
    std::vector<qint64> numbers;
    for (const auto &[key, v] : values.asMap()) {
        const std::optional<double> d = v.number();
        // Values that are no finite number are left out of the statistics. The limit lies just
        // below the largest 64-bit integer, about 9.22e18, because converting a larger double
        // would be undefined.
        if (d && std::isfinite(*d) && std::fabs(*d) < 9.2e18)
            numbers.push_back(qint64(*d));
    }
    // With no usable number the samples stay merged, but the average, minimum and maximum remain
    // as the summary had them.
    if (numbers.empty())
        return;
    double sum = 0;
    for (const qint64 n : numbers)
        sum += double(n);
    // The mean is taken over the truncated numbers: 41.7, 52.2 and 60 count as 41, 52 and 60,
    // which gives 51, with limits 41 and 60. All three are stored as integers, as
    // garminSleepFromJson demands.
    summary["hrvAverage"] = garminRoundedMean(sum, numbers.size());
    summary["hrvMin"] = *std::min_element(numbers.begin(), numbers.end());
    summary["hrvMax"] = *std::max_element(numbers.begin(), numbers.end());
}

} // namespace zavoriz
