/*
 * Turns a monitoring FIT file into the same kind of daily-summary map that a Garmin JSON export
 * holds for a day. A path is read into bytes, fit_codec parses the bytes, and the parsed day is
 * split into a record of single values and a list of heart-rate pairs. The functions that return a
 * plain Value then write the pairs into that record as text, while the split form leaves this last
 * step to the caller. A day that does not parse travels up as nullopt, and only the function that
 * takes a path turns exceptions into a log entry and nullopt.
 */
#include "integrations/garmin/history_file_parsing/garmin_daily_activity_fit.h"

#include "integrations/garmin/history_file_parsing/garmin_export_json.h"
#include "training/fit/import/fit_parser.h"
#include "training/model/sample_text.h"
#include "utils/bounded_file_read.h"
#include "utils/logging/zavoriz_logger.h"

#include "fit_codec/models/parsed_daily_activity.h"
#include "fit_codec/parsers/monitoring_parser.h"

#include <QDateTime>
#include <QFile>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zavoriz {

using namespace garmin_export;

namespace {

Logger garminMonitoringLog()
{
    return getLogger(QStringLiteral("garmin_monitoring_import"));
}

// [[offset, bpm], ...] ascending by whole seconds from the day start. The samples come in time
// order, so their rounded offsets do too: samples of one second are neighbours, and the last of
// them is kept.
HeartRatePairs heartRatePairs(const fit_codec::DaySamples &samples, int64_t dayStartMs)
{
    // Room for the case where no two samples share a second; shared seconds only leave some of it
    // unused.
    HeartRatePairs bySecond;
    bySecond.reserve(samples.size());
    for (const auto &[time, bpm] : samples) {
        // Offsets 60, 60 and 61 with 70, 72 and 75 bpm give [60,72] and [61,75]. Comparing with
        // the last pair alone is enough only while the samples are in time order; unordered input
        // would leave a second in the list twice.
        const qint64 offset = roundedSeconds(time - dayStartMs);
        if (!bySecond.empty() && bySecond.back().first == offset)
            bySecond.back().second = bpm;
        else
            bySecond.emplace_back(offset, bpm);
    }
    return bySecond;
}

} // namespace

QString heartRateSamplesText(const HeartRatePairs &pairs)
{
    // The merger counts this text as a blank series, so a day without samples never displaces one
    // that has them.
    if (pairs.empty())
        return QStringLiteral("{}");
    // The text Value's JSON writer gives for a list of two-integer lists, written directly: a
    // day holds up to 86,400 pairs. Written in place into a buffer of the longest pairs (",[",
    // two integers of at most 20 characters, "," and "]"), not cleared first.
    constexpr size_t kMaxPair = 2 + 20 + 1 + 20 + 1;
    // The two extra bytes are for the outer brackets. One pair therefore gets 44 + 2 bytes, of
    // which "[[0,61]]" uses 8.
    const std::unique_ptr<char[]> buffer(new char[pairs.size() * kMaxPair + 2]);
    char *p = buffer.get();
    *p++ = '[';
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0)
            *p++ = ',';
        *p++ = '[';
        // The call returns the position after the digits it wrote, which is where the next
        // character goes.
        p = writeSampleInteger(p, pairs[i].first);
        *p++ = ',';
        p = writeSampleInteger(p, pairs[i].second);
        *p++ = ']';
    }
    *p++ = ']';
    // The buffer is uninitialised beyond p, so the length must come from p and not from the
    // allocated size.
    return QString::fromLatin1(buffer.get(), qsizetype(p - buffer.get()));
}

Value withHeartRateText(Value record, const HeartRatePairs &pairs)
{
    // Uses the key that splitParsedDailyActivity filled with an empty text, so the map gets no
    // second entry for the series.
    record.asMap().insert(QLatin1String(kHeartRateSamplesKey), heartRateSamplesText(pairs));
    return record;
}

Value convertParsedDailyActivityToMap(const fit_codec::ParsedDailyActivity &activity)
{
    // The record and the pairs are separate members, so moving the record out leaves the pairs
    // intact for the same call.
    DailyActivityFromFit split = splitParsedDailyActivity(activity);
    return withHeartRateText(std::move(split.record), split.heartRate);
}

DailyActivityFromFit splitParsedDailyActivity(const fit_codec::ParsedDailyActivity &activity)
{
    // The day is the local calendar date of the instant. In a zone two hours east of UTC, 22:30
    // UTC on 1 May belongs to 2 May, and dayStartMs is then 22:00 UTC on 1 May.
    const QDate day = QDateTime::fromMSecsSinceEpoch(activity.date).date();
    const QString date = day.toString(Qt::ISODate);
    const qint64 dayStartMs = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
    // A negative heart rate becomes 0, and the merger never lets a FIT 0 replace a JSON number.
    auto nonNegative = [](int64_t v) { return qint64(std::max<int64_t>(v, 0)); };
    ValueMap record;
    record.reserve(30);
    // A day without an id gets one made from its date, such as "garmin_activity_2024-05-02", so
    // the same date gives the same id each time.
    record.insert(QStringLiteral("summaryId"), activity.id.empty() ? QStringLiteral("garmin_activity_") + date
                                                                   : QString::fromStdString(activity.id));
    record.insert(QStringLiteral("calendarDate"), date);
    record.insert(QStringLiteral("activityType"), QStringLiteral("DAILY_FIT"));
    record.insert(QStringLiteral("activeKilocalories"), qint64(activity.activeCalories));
    record.insert(QStringLiteral("bmrKilocalories"), qint64(activity.bmrCalories));
    record.insert(QStringLiteral("steps"), qint64(activity.steps));
    // The constant zeros here, such as the goals and the resting heart rate, keep the map's keys
    // complete. On merging they give way to the JSON record's numbers.
    record.insert(QStringLiteral("stepsGoal"), qint64(0));
    record.insert(QStringLiteral("distanceInMeters"), activity.distanceMeters);
    record.insert(QStringLiteral("durationInSeconds"), qint64(86400));
    record.insert(QStringLiteral("activeTimeInSeconds"), qint64(activity.activeTimeSeconds));
    record.insert(QStringLiteral("startTimeInSeconds"), dayStartMs / 1000);
    record.insert(QStringLiteral("startTimeOffsetInSeconds"), localOffsetSeconds(dayStartMs));
    record.insert(QStringLiteral("moderateIntensityDurationInSeconds"),
                  qint64(activity.moderateIntensitySeconds));
    record.insert(QStringLiteral("vigorousIntensityDurationInSeconds"),
                  qint64(activity.vigorousIntensitySeconds));
    record.insert(QStringLiteral("floorsClimbed"), qint64(activity.floorsClimbed));
    record.insert(QStringLiteral("floorsClimbedGoal"), qint64(0));
    record.insert(QStringLiteral("minHeartRateInBeatsPerMinute"), nonNegative(activity.minHeartRate));
    record.insert(QStringLiteral("maxHeartRateInBeatsPerMinute"), nonNegative(activity.maxHeartRate));
    record.insert(QStringLiteral("averageHeartRateInBeatsPerMinute"), nonNegative(activity.averageHeartRate));
    record.insert(QStringLiteral("restingHeartRateInBeatsPerMinute"), qint64(0));
    record.insert(QLatin1String(kHeartRateSamplesKey), QString()); // written from the pairs
    record.insert(QStringLiteral("intensityDurationGoalInSeconds"), qint64(0));
    // Passed on without a clamp: the merger puts a FIT number in place of a JSON 0 only when it is
    // positive, so a negative level does not replace that 0.
    record.insert(QStringLiteral("averageStressLevel"), qint64(activity.averageStressLevel));
    record.insert(QStringLiteral("maxStressLevel"), qint64(activity.maxStressLevel));
    record.insert(QStringLiteral("stressDurationInSeconds"), qint64(0));
    record.insert(QStringLiteral("restStressDurationInSeconds"), qint64(activity.restStressDurationSeconds));
    record.insert(QStringLiteral("activityStressDurationInSeconds"),
                  qint64(activity.activityStressDurationSeconds));
    record.insert(QStringLiteral("lowStressDurationInSeconds"), qint64(0));
    record.insert(QStringLiteral("mediumStressDurationInSeconds"), qint64(0));
    record.insert(QStringLiteral("stressQualifier"), QStringLiteral("fit_parsed"));
    // The pairs count from the same dayStartMs that startTimeInSeconds was made from, so start
    // time plus offset gives a sample's time.
    return {Value(std::move(record)), heartRatePairs(activity.heartRateSamples, dayStartMs)};
}

std::optional<Value> parseDailyActivityFromFitBytes(const QByteArray &bytes)
{
    std::optional<DailyActivityFromFit> split = parseSplitDailyActivityFromFitBytes(bytes);
    if (!split)
        return std::nullopt;
    return withHeartRateText(std::move(split->record), split->heartRate);
}

std::optional<DailyActivityFromFit> parseSplitDailyActivityFromFitBytes(const QByteArray &bytes)
{
    // The span only views the array's bytes, so the array has to stay alive and unchanged during
    // the call.
    const std::optional<fit_codec::ParsedDailyActivity> parsed = fit_codec::parseDailyActivity(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())));
    if (!parsed)
        return std::nullopt;
    return splitParsedDailyActivity(*parsed);
}

std::optional<Value> parseDailyActivityFromFit(const QString &path)
{
    // Exceptions from reading, parsing and converting all end here, so one bad file costs its own
    // day and does not stop the caller. A nullopt from the parser passes through without a log
    // entry.
    try {
        const BoundedFileRead read = readFileUpTo(path, kMaxFitFileBytes);
        // A failed read with an empty error text is reported as a file that does not exist.
        if (!read.ok())
            throw std::runtime_error(read.error.isEmpty() ? "no such file" : read.error.toStdString());
        return parseDailyActivityFromFitBytes(read.bytes);
    } catch (const std::exception &e) {
        garminMonitoringLog().error(QStringLiteral("Failed to parse daily activity FIT file: %1").arg(path),
                                    QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

} // namespace zavoriz
