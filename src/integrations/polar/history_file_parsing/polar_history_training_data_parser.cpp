/*
 * Turns the JSON of one exported training session into a TrainingSession with sub-sessions, laps
 * and samples. parseSessionFromJsonFileString parses the text and hands the object to
 * parseTrainingSessionFile, which reads the times, drops a session outside the range, fills the
 * session-wide values and then has parseSubSession build each exercise. There the laps come before
 * the samples, because the samples are cut up by the laps' start and end. One PolarTimes is passed
 * by reference through the whole file, and the ids nest: session id, then exercise index, then lap
 * number.
 */
#include "integrations/polar/history_file_parsing/polar_history_training_data_parser.h"

#include "integrations/polar/history_file_parsing/polar_export_values.h"
#include "integrations/polar/history_file_parsing/polar_history_data_parser.h"
#include "training/polar/map_polar_session_type_to_fit_session_type.h"

#include <algorithm>
#include <cstdlib>

namespace zavoriz {

using namespace polar_export;

namespace {

double number(const Value &object, const char *key)
{
    return PolarHistoryDataParser::parseNumeric(object[key]);
}

double nested(const Value &object, const char *key, const char *part)
{
    return PolarHistoryDataParser::parseNumeric(object[key][part]);
}

qint64 wholeNumber(double value, const char *what)
{
    return truncatedInteger(value, what);
}

// Zero speed gives pace 0 instead of a division by zero; a speed of 12 gives 60 / 12 = 5.
double paceOf(double speed)
{
    return speed == 0 ? 0.0 : 60.0 / speed;
}

// The summary values an exercise or an automatic lap gives its laps.
struct LapFigures {
    double distance = 0;
    double cadenceAverage = 0, cadenceMax = 0;
    double powerAverage = 0, powerMax = 0;
    double speedAverage = 0, speedMax = 0;
    qint64 hrAverage = 0, hrMax = 0;

    // Works on an exercise and on an automatic lap alike, since both are read by the same keys.
    // Heart rates are read as doubles first and then made whole, so a fractional average is
    // accepted.
    static LapFigures of(const Value &object)
    {
        LapFigures f;
        f.distance = number(object, "distance");
        f.cadenceAverage = nested(object, "cadence", "avg");
        f.cadenceMax = nested(object, "cadence", "max");
        f.powerAverage = nested(object, "power", "avg");
        f.powerMax = nested(object, "power", "max");
        f.speedAverage = nested(object, "speed", "avg");
        f.speedMax = nested(object, "speed", "max");
        f.hrAverage = wholeNumber(nested(object, "heartRate", "avg"), "a heart rate");
        f.hrMax = wholeNumber(nested(object, "heartRate", "max"), "a heart rate");
        return f;
    }

    // Leaves the lap's paces, times and ids alone; a caller that wants paces from the summary sets
    // them itself.
    void applyTo(Lap &lap) const
    {
        lap.totalDistance = distance;
        lap.cadenceAverage = cadenceAverage;
        lap.cadenceMax = cadenceMax;
        lap.powerAverage = powerAverage;
        lap.powerMax = powerMax;
        lap.speedAvg = speedAverage;
        lap.speedMax = speedMax;
        lap.hrAverage = hrAverage;
        lap.hrMax = hrMax;
    }
};

// Every sample of an exercise by kind, in file order.
struct ExerciseSamples {
    SampleSeries<qint64> hr;
    SampleSeries<double> cadence;
    SampleSeries<double> power;
    SampleSeries<double> speed;
    // Derived from the speed samples while parsing, so it has no entry where the speed was 0.
    SampleSeries<double> pace;
    SampleSeries<double> distance;
    SampleSeries<double> altitude;
    SampleSeries<GeoPosition> position;
};

// Entries of a kind that no branch below names are walked but stored nowhere. A single entry
// without a usable time is dropped, while a kind that is not a list fails the whole file.
ExerciseSamples parseSampleData(const Value &samples, PolarTimes &times)
{
    ExerciseSamples out;
    for (const auto &[kind, entries] : samples.asMap()) {
        // Skipped ahead of the list check, so these two kinds may have another shape without
        // failing the file.
        if (kind == QLatin1String("rr") || kind == QLatin1String("swimming"))
            continue;
        if (!entries.isList())
            throw PolarExportError(QStringLiteral("the samples \"%1\" must be a list").arg(kind.left(40)));
        for (const Value &entry : entries.asList()) {
            if (entry.isNull())
                continue;
            const Value &dateTime = entry["dateTime"];
            if (!dateTime.isString())
                continue;
            const std::optional<qint64> at = times.instant(dateTime.toQString());
            if (!at)
                continue;
            if (kind == QLatin1String("heartRate")) {
                out.hr.set(*at, wholeNumber(number(entry, "value"), "a heart-rate sample"));
            } else if (kind == QLatin1String("cadence")) {
                out.cadence.set(*at, number(entry, "value"));
            } else if (kind == QLatin1String("leftPedalCrankBasedPower")) {
                // Power samples carry their number under "currentPower", not under "value" as the
                // other single-number kinds do.
                out.power.set(*at, number(entry, "currentPower"));
            } else if (kind == QLatin1String("speed")) {
                const double speed = number(entry, "value");
                out.speed.set(*at, speed);
                if (speed != 0)   // a standstill has no pace
                    out.pace.set(*at, 60.0 / speed);
            } else if (kind == QLatin1String("distance")) {
                out.distance.set(*at, number(entry, "value"));
            } else if (kind == QLatin1String("altitude")) {
                out.altitude.set(*at, number(entry, "value"));
            } else if (kind == QLatin1String("recordedRoute")) {
                out.position.set(*at, GeoPosition{number(entry, "latitude"), number(entry, "longitude")});
            }
        }
    }
    return out;
}

// The start counts and the end does not, so a sample on the border of two adjoining laps goes to
// the later one only. With laps of 0 to 300000 ms and 300000 to 600000 ms, a sample at 300000
// lands in the second, and one at 600000 in neither.
template <typename T> SampleSeries<T> duringLap(const SampleSeries<T> &series, qint64 startMs, qint64 endMs)
{
    SampleSeries<T> part;
    for (const auto &[ms, value] : series) {
        if (ms >= startMs && ms < endMs)
            part.set(ms, value);
    }
    return part;
}

// The series must not be empty, since the sum is divided by its size; the callers check this
// first. Values 120, 130 and 140 give a mean of 130 and a maximum of 140.
template <typename T> std::pair<double, double> meanAndMax(const SampleSeries<T> &series)
{
    double sum = 0;
    double largest = 0;
    bool first = true;
    for (const auto &[ms, value] : series) {
        sum += double(value);
        // Starting from the first value rather than from 0 keeps the maximum right when all values
        // are negative.
        largest = first ? double(value) : std::max(largest, double(value));
        first = false;
    }
    return {sum / double(series.size()), largest};
}

// Replaces summary figures by figures from the lap's own samples. Heart rate, cadence and power
// keep their summary value when they have no samples; distance is not touched.
void recalculateMetricsForLap(Lap &lap)
{
    if (!lap.hrSamples.isEmpty()) {
        const auto [mean, largest] = meanAndMax(lap.hrSamples);
        // The cast drops the fraction: a mean of 130.7 is stored as 130.
        lap.hrAverage = qint64(mean);
        lap.hrMax = qint64(largest);
    }
    if (!lap.cadenceSamples.isEmpty())
        std::tie(lap.cadenceAverage, lap.cadenceMax) = meanAndMax(lap.cadenceSamples);
    if (!lap.powerSamples.isEmpty())
        std::tie(lap.powerAverage, lap.powerMax) = meanAndMax(lap.powerSamples);
    // Cleared first, so the paces come only from the lap's speed samples and stay 0 without them.
    lap.paceAverage = 0;
    lap.paceMax = 0;
    if (!lap.speedSamples.isEmpty()) {
        const auto [mean, largest] = meanAndMax(lap.speedSamples);
        // A mean of 0 would divide by zero, so the summary's average speed is then kept. The pace
        // comes from the mean speed, not from averaging paces: speeds 10 and 14 have mean 12,
        // hence pace 5.
        if (mean > 0) {
            lap.speedAvg = mean;
            lap.paceAverage = 60.0 / mean;
        }
        lap.speedMax = largest;
        // The highest speed gives the smallest pace number, so paceMax is the fastest pace.
        if (largest > 0)
            lap.paceMax = 60.0 / largest;
    }
}

// A TrainingDuration counts microseconds, so dividing by 1000 gives milliseconds and drops any
// smaller rest.
QDateTime plus(const QDateTime &time, TrainingDuration duration)
{
    return time.addMSecs(duration.count() / 1000);
}

// Builds one exercise in a fixed order: times, summary figures, laps, samples, then the last lap's
// recalculation. `index` is the exercise's place in the file and becomes part of its id.
TrainingSubSession parseSubSession(const Value &exercise, qsizetype index, bool isLast, const QString &sessionId,
                                   const QDateTime &sessionStop, PolarTimes &times)
{
    if (!exercise.isMap())
        throw PolarExportError(QStringLiteral("an exercise must be an object"));
    TrainingSubSession sub;
    sub.id = QStringLiteral("%1_%2").arg(sessionId).arg(index);
    sub.sessionId = sessionId;
    sub.startTime = times.dateTime(requiredText(exercise, "startTime"), "startTime");
    sub.endTime = times.dateTime(requiredText(exercise, "stopTime"), "stopTime");
    // The last exercise takes the session's stop time when the two differ by more than 60 seconds
    // either way; at exactly 60 its own time stays. This must come before the duration and the
    // laps, which are both built on endTime.
    if (isLast && std::llabs(sub.endTime.secsTo(sessionStop)) > 60)
        sub.endTime = sessionStop;
    // The detailed sport is preferred, then the plain one, then "Unknown".
    const QString sport = optionalText(exercise, "detailedSportInfo")
                              .value_or(optionalText(exercise, "sport").value_or(QStringLiteral("Unknown")));
    sub.type = mapPolarSessionTypeToFitSessionType(sport);
    // Milliseconds times 1000 give the microseconds a TrainingDuration counts: 90 seconds become
    // 90,000,000.
    sub.duration = TrainingDuration(sub.startTime.msecsTo(sub.endTime) * 1000);
    // Read once and used for the sub-session as well as for a remainder lap or a lap covering the
    // whole exercise.
    const LapFigures figures = LapFigures::of(exercise);
    // An exercise without a distance (a strength session) has none.
    if (!exercise["distance"].isNull())
        sub.totalDistance = figures.distance;
    sub.caloriesTotal = wholeNumber(number(exercise, "calories"), "\"calories\"");
    sub.cadenceAverage = figures.cadenceAverage;
    sub.cadenceMax = figures.cadenceMax;
    sub.altitudeAverage = nested(exercise, "altitude", "avg");
    sub.altitudeMax = nested(exercise, "altitude", "max");
    sub.altitudeMin = nested(exercise, "altitude", "min");
    sub.speedAvg = figures.speedAverage;
    sub.speedMax = figures.speedMax;
    sub.powerAverage = figures.powerAverage;
    sub.powerMax = figures.powerMax;
    sub.hrAverage = figures.hrAverage;
    sub.hrMax = figures.hrMax;

    // Reads sub.id by reference, so the id has to be set before the first call.
    auto newLap = [&](const QString &id, const QDateTime &start, const QDateTime &end, TrainingDuration duration) {
        Lap lap;
        lap.id = id;
        lap.subSessionId = sub.id;
        lap.sessionId = sessionId;
        lap.startTime = start;
        lap.endTime = end;
        lap.duration = duration;
        return lap;
    };
    const Value &autoLaps = exercise["autoLaps"];
    // Null is let through and leads to one lap for the whole exercise; another type fails the
    // file.
    if (!autoLaps.isNull() && !autoLaps.isList())
        throw PolarExportError(QStringLiteral("\"autoLaps\" must be a list"));
    if (!autoLaps.asList().empty()) {
        // Only a duration is read for an automatic lap, so each starts where the one before ended.
        // From 10:00, durations of 5 and 6 minutes give 10:00 to 10:05 and 10:05 to 10:11.
        QDateTime lapStart = sub.startTime;
        double lapDistances = 0;
        for (const Value &auto_ : autoLaps.asList()) {
            // A lap without a duration counts as zero long: it is kept, but takes no samples as
            // its start equals its end.
            const TrainingDuration duration = PolarHistoryDataParser::parseDuration(
                optionalText(auto_, "duration").value_or(QStringLiteral("PT0S")));
            const QDateTime lapEnd = plus(lapStart, duration);
            // Adding too large a duration yields an invalid time, which would also become the
            // start of the next lap.
            if (!lapEnd.isValid())
                throw PolarExportError(QStringLiteral("an automatic lap's \"duration\" is out of range"));
            Lap lap = newLap(QStringLiteral("%1_%2").arg(sub.id).arg(sub.laps.size()), lapStart, lapEnd, duration);
            const LapFigures own = LapFigures::of(auto_);
            own.applyTo(lap);
            lap.paceAverage = paceOf(own.speedAverage);
            lap.paceMax = paceOf(own.speedMax);
            lapDistances += own.distance;
            sub.laps.push_back(std::move(lap));
            lapStart = lapEnd;
        }
        // A remainder of one second or less gets no lap, nor do laps that run past the exercise's
        // end, where the difference is negative.
        if (lapStart.secsTo(sub.endTime) > 1) {
            Lap rest = newLap(QStringLiteral("%1_%2").arg(sub.id).arg(sub.laps.size()), lapStart, sub.endTime,
                              TrainingDuration(lapStart.msecsTo(sub.endTime) * 1000));
            figures.applyTo(rest);
            // Must follow applyTo, which writes the full distance. An exercise of 10000 with laps
            // adding up to 9600 leaves 400; laps adding up to more leave 0.
            rest.totalDistance = std::max(figures.distance - lapDistances, 0.0);
            sub.laps.push_back(std::move(rest));
        }
    } else {
        // The suffix is the exercise's index, not 0: the single lap of exercise 1 in session 77 is
        // "77_1_1".
        Lap whole = newLap(QStringLiteral("%1_%2").arg(sub.id).arg(index), sub.startTime, sub.endTime, sub.duration);
        figures.applyTo(whole);
        sub.laps.push_back(std::move(whole));
    }

    const ExerciseSamples samples = parseSampleData(requiredObject(exercise, "samples"), times);
    for (Lap &lap : sub.laps) {
        // The same bounds as isSampleDuringLap, taken once per lap.
        const qint64 from = lap.startTime.toMSecsSinceEpoch();
        const qint64 to = lap.endTime.toMSecsSinceEpoch();
        lap.hrSamples = duringLap(samples.hr, from, to);
        lap.cadenceSamples = duringLap(samples.cadence, from, to);
        lap.powerSamples = duringLap(samples.power, from, to);
        lap.speedSamples = duringLap(samples.speed, from, to);
        lap.paceSamples = duringLap(samples.pace, from, to);
        lap.distanceSamples = duringLap(samples.distance, from, to);
        lap.altitudeSamples = duringLap(samples.altitude, from, to);
        lap.positionSamples = duringLap(samples.position, from, to);
    }
    // There is a last lap in either case, as both branches above add at least one. A remainder or
    // whole lap starts with exercise-wide figures, which its own samples now replace.
    recalculateMetricsForLap(sub.laps.back());
    return sub;
}

} // namespace

std::optional<TrainingSession> PolarHistoryTrainingDataParser::parseSessionFromJsonFileString(
    const QByteArray &text, const QString &path, const std::optional<QDateTime> &start,
    const std::optional<QDateTime> &end)
{
    const Value object = parseJsonText(text);
    if (!object.isMap())
        throw PolarExportError(QStringLiteral("A training-session file holds a JSON object"));
    return parseTrainingSessionFile(object, path, start, end);
}

// The range is checked right after the two times, so a session outside it returns none without its
// other values being read or checked.
std::optional<TrainingSession> PolarHistoryTrainingDataParser::parseTrainingSessionFile(
    const Value &object, const QString &path, const std::optional<QDateTime> &start,
    const std::optional<QDateTime> &end)
{
    PolarTimes times;
    TrainingSession session;
    session.startTime = times.dateTime(requiredText(object, "startTime"), "startTime");
    session.endTime = times.dateTime(requiredText(object, "stopTime"), "stopTime");
    // By local day, the end day included: a range ending on a day's midnight keeps that day's sessions.
    if ((start && session.startTime.toLocalTime().date() < start->toLocalTime().date()) ||
        (end && session.endTime.toLocalTime().date() > end->toLocalTime().date()))
        return std::nullopt;
    // Comes from the file's path, not its content. It has to be set before the exercises are read,
    // since their ids and their laps' ids begin with it.
    session.id = PolarHistoryDataParser::extractIdFromFilePath(path);
    session.integration = QStringLiteral("polar");
    // The local day of the start counts, so a session running past midnight stays on the day it
    // began.
    session.date = times.midnight(session.startTime.toLocalTime().date());
    session.startTimeUtcOffset = optionalInteger(object, "timeZoneOffset").value_or(0);
    if (!object["distance"].isNull())
        session.totalDistance = number(object, "distance");
    // Taken from the file's text, unlike a sub-session's duration, which is computed from its
    // start and end.
    session.duration = PolarHistoryDataParser::parseDuration(optionalText(object, "duration").value_or(QString()));
    session.caloriesTotal = wholeNumber(number(object, "kiloCalories"), "\"kiloCalories\"");
    session.hrAverage = wholeNumber(number(object, "averageHeartRate"), "\"averageHeartRate\"");
    session.hrMax = wholeNumber(number(object, "maximumHeartRate"), "\"maximumHeartRate\"");
    const QString deviceId = optionalText(object, "deviceId").value_or(QStringLiteral("unnown"));
    session.device = Device{std::nullopt, deviceId, QStringLiteral("polar"), deviceId, deviceId};

    if (const Value &load = object["loadInformation"]; !load.isNull()) {
        if (!load.isMap())
            throw PolarExportError(QStringLiteral("\"loadInformation\" must be an object"));
        session.polarCardioLoad = number(load, "cardioLoad");
        session.polarMuscleLoad = number(load, "muscleLoad");
        session.polarPerceivedLoad = number(load, "perceivedLoad");
        session.polarCardioLoadInterpretation = optionalText(load, "cardioLoadInterpretation");
        session.polarMuscleLoadInterpretation = optionalText(load, "muscleLoadInterpretation");
        session.polarPerceivedLoadInterpretation = optionalText(load, "perceivedLoadInterpretation");
        // A rating given as text is kept as it is; another type is stored in its text form.
        if (const Value &rpe = load["sessionRpe"]; !rpe.isNull())
            session.userRpe = rpe.isString() ? rpe.toQString() : rpe.toString();
    }

    const ValueList &exercises = requiredList(object, "exercises");
    if (exercises.empty())
        throw PolarExportError(QStringLiteral("\"exercises\" is empty"));
    // The flag marks the last exercise, whose end may be moved to the session's end.
    for (size_t i = 0; i < exercises.size(); ++i)
        session.sessions.push_back(
            parseSubSession(exercises[i], qsizetype(i), i + 1 == exercises.size(), session.id, session.endTime, times));
    // Several exercises make the session "multisport", even when they share one sport.
    session.type = session.sessions.size() == 1 ? session.sessions.front().type : QStringLiteral("multisport");
    return session;
}

// Keeps the same bounds as duringLap; a change to one belongs in the other.
bool PolarHistoryTrainingDataParser::isSampleDuringLap(qint64 epochMs, const Lap &lap)
{
    return epochMs >= lap.startTime.toMSecsSinceEpoch() && epochMs < lap.endTime.toMSecsSinceEpoch();
}

} // namespace zavoriz
