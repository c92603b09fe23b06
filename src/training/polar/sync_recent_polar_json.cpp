/*
 * Fetches the user's recent Polar exercises through the backend and hands the ones not yet stored
 * to a save callback. One shared run object travels through a chain of futures: the HTTP answer
 * fills the exercise list, a database query fills the known ids, and then the exercises are
 * handled in turn. Each exercise becomes a session by strict parsing, where a wrongly typed value
 * throws; that costs only that exercise, while a failure of the request, the list or the query
 * ends the whole run with an empty result. The continuations that change the run object are put on
 * the UI thread.
 */
#include "training/polar/sync_recent_polar_json.h"

#include "platform/http_client.h"
#include "data/database.h"
#include "providers/api_error_handler.h"
#include "providers/provider_request.h"
#include "utils/iso_date_time.h"
#include "training/polar/parse_polar_duration.h"
#include "utils/future_chain.h"
#include "utils/logging/error_report.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"

#include <QSet>
#include <QUrl>

#include <cmath>
#include <memory>

namespace zavoriz {

namespace {

Logger polarExerciseLog()
{
    return getLogger(QStringLiteral("polar"));
}

// Marked noreturn so that callers can use it as a plain guard: the code after the check may rely
// on the value having the right type.
[[noreturn]] void failExercise(const QString &what)
{
    throw PolarExerciseFormatError(what.toStdString());
}

// An explicit JSON null is treated like an absent key. The result is a reference, so the object
// has to outlive it.
const Value &required(const Value &object, const char *key)
{
    const Value &value = object[key];
    if (value.isNull())
        failExercise(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
    return value;
}

QString requiredText(const Value &object, const char *key)
{
    const Value &value = required(object, key);
    if (!value.isString())
        failExercise(QStringLiteral("\"%1\" must be a text, got %2").arg(QLatin1String(key), value.toString()));
    return value.toQString();
}

// Null gives no value, but a value of another type still throws. Callers can therefore tell "not
// given" from "malformed" and supply a default only for the first.
std::optional<QString> optionalText(const Value &object, const char *key)
{
    const Value &value = object[key];
    if (value.isNull())
        return std::nullopt;
    if (!value.isString())
        failExercise(QStringLiteral("\"%1\" must be a text, got %2").arg(QLatin1String(key), value.toString()));
    return value.toQString();
}

std::optional<qint64> optionalInteger(const Value &object, const char *key)
{
    const Value &value = object[key];
    if (value.isNull())
        return std::nullopt;
    if (!value.isInt())
        failExercise(QStringLiteral("\"%1\" must be an integer, got %2").arg(QLatin1String(key), value.toString()));
    return value.toInt();
}

// A number; integers become reals.
std::optional<double> optionalNumber(const Value &object, const char *key)
{
    const Value &value = object[key];
    if (value.isNull())
        return std::nullopt;
    if (!value.isNumber())
        failExercise(QStringLiteral("\"%1\" must be a number, got %2").arg(QLatin1String(key), value.toString()));
    return value.toDouble();
}

// The shared empty list is static because the function returns a reference, which must stay valid
// after the call. Callers can loop over the result without a null check.
const ValueList &optionalList(const Value &object, const char *key)
{
    static const ValueList empty;
    const Value &value = object[key];
    if (value.isNull())
        return empty;
    if (!value.isList())
        failExercise(QStringLiteral("\"%1\" must be a list, got %2").arg(QLatin1String(key), value.toString()));
    return value.asList();
}

// Any value "used as text": a text as is, anything else in its printed form.
QString asText(const Value &value)
{
    return value.isString() ? value.toQString() : value.toString();
}

// The cast cuts toward zero, so 59.9 s counts as 59.
qint64 wholeSeconds(TrainingDuration duration)
{
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

}  // namespace

QString proIntegrationPolarExerciseUrl(const QString &apiBaseUrl)
{
    return apiBaseUrl + QStringLiteral("/api/polar/proxy/v3/exercises?samples=true&zones=true&route=true");
}

SampleSeries<double> parsePolarSampleSimple(const Value &sample, const QDateTime &start)
{
    if (!sample.isMap())
        failExercise(QStringLiteral("a sample must be an object"));
    const qint64 rate = optionalInteger(sample, "recording_rate").value_or(1);
    const QString data = requiredText(sample, "data");
    SampleSeries<double> series;
    // Sample times are milliseconds since the epoch, counted from the start of the exercise.
    const qint64 startMs = start.toMSecsSinceEpoch();
    qint64 offsetMs = 0;
    // The split keeps empty pieces, and the offset advances for unusable ones too, so a gap never
    // shifts later values. With a rate of 5, "80,,82" stores 80 at the start and 82 ten seconds
    // later, with nothing at five seconds.
    for (const QStringView piece : QStringView(data).split(QLatin1Char(','))) {
        bool ok = false;
        const double value = piece.trimmed().toDouble(&ok);
        // The number parser also accepts "nan" and "inf" with ok set, hence the separate
        // finiteness check.
        if (ok && std::isfinite(value)) {
            const qint64 ms = startMs + offsetMs;
            series.set(ms, value);
        }
        offsetMs += rate * 1000;
    }
    return series;
}

ZoneDurations parsePolarHeartRateZones(const Value &zones)
{
    ZoneDurations durations;
    if (zones.isNull())
        return durations;
    if (!zones.isList())
        failExercise(QStringLiteral("\"heart_rate_zones\" must be a list"));
    for (const Value &zone : zones.asList()) {
        if (!zone.isMap())
            failExercise(QStringLiteral("a heart-rate zone must be an object"));
        const std::optional<QString> inZone = optionalText(zone, "in_zone");
        if (!inZone)
            continue;
        // The name must keep this form, since parsePolarJsonSession looks the zones up again as
        // "zone_1" to "zone_5".
        durations.set(QStringLiteral("zone_") + asText(zone["index"]), parsePolarDuration(inZone));
    }
    return durations;
}

// Reads the shared values first, then builds from the inside out: lap, sub-session, session. Each
// level is copied into the next, so a lap must be complete before it goes into its sub-session. A
// format error thrown at any point leaves no half-built session behind.
TrainingSession parsePolarJsonSession(const Value &exercise)
{
    if (!exercise.isMap())
        failExercise(QStringLiteral("an exercise must be an object"));
    const QString id = requiredText(exercise, "id");
    const std::optional<QDateTime> parsedStart = parseIsoDateTime(requiredText(exercise, "start_time"));
    if (!parsedStart)
        failExercise(QStringLiteral("\"start_time\" is not a date-time"));
    const QDateTime start = *parsedStart;
    const TrainingDuration duration = parsePolarDuration(optionalText(exercise, "duration"));
    const QDateTime end = start.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
    // Checked here, long before it is used, so that toInt() further down needs no check of its
    // own. The offset is stored as given and does not shift the start or end time.
    const Value &utcOffset = required(exercise, "start_time_utc_offset");
    if (!utcOffset.isInt())
        failExercise(QStringLiteral("\"start_time_utc_offset\" must be an integer"));

    const std::optional<QString> sport = optionalText(exercise, "sport");
    const std::optional<QString> detailedSport = optionalText(exercise, "detailed_sport_info");
    // The detailed sport wins for the session and the sub-session, while the lap takes the plain
    // sport. With "RUNNING" and "TRAIL_RUNNING" given, the lap says "RUNNING" and the two outer
    // levels say "TRAIL_RUNNING". With neither given, all are empty texts.
    const QString type = detailedSport ? *detailedSport : sport.value_or(QString());
    // An exercise without a distance (a strength session) has none; its lap keeps 0.
    const std::optional<double> givenDistance = optionalNumber(exercise, "distance");
    const double distance = givenDistance.value_or(0);
    const qint64 calories = optionalInteger(exercise, "calories").value_or(0);
    qint64 hrAverage = 0;
    qint64 hrMax = 0;
    if (const Value &hr = exercise["heart_rate"]; !hr.isNull()) {
        if (!hr.isMap())
            failExercise(QStringLiteral("\"heart_rate\" must be an object"));
        hrAverage = optionalInteger(hr, "average").value_or(0);
        hrMax = optionalInteger(hr, "maximum").value_or(0);
    }

    // Zones: durations, their whole seconds and, with a total above 0, the shares in percent.
    const ZoneDurations zones = parsePolarHeartRateZones(exercise["heart_rate_zones"]);
    // Total and shares both use whole seconds, so they agree with each other. Zones of 600, 1200
    // and 200 s total 2000 s and give 30, 60 and 10 percent.
    qint64 totalSeconds = 0;
    for (const auto &[name, time] : zones)
        totalSeconds += wholeSeconds(time);
    ZoneShares shares;
    // Guards the division: without zones, or with only zero times, the shares stay empty.
    if (totalSeconds > 0) {
        for (const auto &[name, time] : zones)
            shares.set(name, double(wholeSeconds(time)) / double(totalSeconds) * 100.0);
    }

    Lap lap;
    lap.id = id;
    lap.subSessionId = id;
    lap.sessionId = id;
    // An absent list fails the exercise, but an empty one is accepted and leaves the lap without
    // samples.
    const Value &samples = required(exercise, "samples");
    if (!samples.isList())
        failExercise(QStringLiteral("\"samples\" must be a list"));
    for (const Value &sample : samples.asList()) {
        if (!sample.isMap())
            failExercise(QStringLiteral("a sample must be an object"));
        // Goes through text so that a type sent as a number or as a text meets the same
        // comparisons below. Types not listed are ignored, and a second sample of the same type
        // replaces the series of the first.
        const QString sampleType = asText(sample["sample_type"]);
        if (sampleType == QLatin1String("0")) {
            SampleSeries<qint64> hr;
            // Heart rates are kept as whole numbers, cut toward zero: 142.9 becomes 142.
            for (const auto &[time, value] : parsePolarSampleSimple(sample, start))
                hr.set(time, qint64(std::trunc(value)));
            lap.hrSamples = hr;
        } else if (sampleType == QLatin1String("1")) {
            lap.speedSamples = parsePolarSampleSimple(sample, start);
        } else if (sampleType == QLatin1String("2")) {
            lap.cadenceSamples = parsePolarSampleSimple(sample, start);
        } else if (sampleType == QLatin1String("3")) {
            lap.altitudeSamples = parsePolarSampleSimple(sample, start);
        } else if (sampleType == QLatin1String("4")) {
            lap.powerSamples = parsePolarSampleSimple(sample, start);
        } else if (sampleType == QLatin1String("10")) {
            lap.distanceSamples = parsePolarSampleSimple(sample, start);
        }
    }
    // The route may be absent. A point that lacks a coordinate fails the whole exercise, unlike an
    // unreadable piece of sample data, which only leaves a gap.
    for (const Value &point : optionalList(exercise, "route")) {
        if (!point.isMap())
            failExercise(QStringLiteral("a route point must be an object"));
        const std::optional<double> lat = optionalNumber(point, "latitude");
        const std::optional<double> lng = optionalNumber(point, "longitude");
        if (!lat || !lng)
            failExercise(QStringLiteral("a route point needs \"latitude\" and \"longitude\""));
        // A point's "time" is a duration since the start, not a clock time, so it is added to the
        // start to get the sample's key.
        const TrainingDuration offset = parsePolarDuration(optionalText(point, "time"));
        lap.positionSamples.set(start.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(offset).count()),
                                GeoPosition{*lat, *lng});
    }
    lap.startTime = start;
    lap.endTime = end;
    lap.duration = duration;
    lap.type = sport.value_or(QString());
    lap.totalDistance = distance;
    lap.caloriesTotal = calories;
    lap.hrAverage = hrAverage;
    lap.hrMax = hrMax;
    lap.hrPercentageInZones = shares;
    lap.hrDurationInZones = zones;

    TrainingSubSession sub;
    sub.id = id;
    sub.sessionId = id;
    sub.type = type;
    sub.startTime = start;
    sub.endTime = end;
    sub.duration = duration;
    // The optional is passed on here and in the session, so that a distance that was not given
    // stays distinct from a distance of 0.
    sub.totalDistance = givenDistance;
    sub.caloriesTotal = calories;
    sub.hrAverage = hrAverage;
    sub.hrMax = hrMax;
    sub.laps = {lap};

    TrainingSession session;
    session.id = id;
    session.integration = QStringLiteral("polar");
    session.type = type;
    // The day is taken in the time zone of the machine, not from the exercise's own UTC offset. A
    // start at 22:30 UTC on a machine at UTC+2 is filed under the next day, at midnight.
    session.date = QDateTime(start.toLocalTime().date(), QTime(0, 0));
    session.startTime = start;
    session.endTime = end;
    session.duration = duration;
    session.startTimeUtcOffset = utcOffset.toInt();
    session.totalDistance = givenDistance;
    session.caloriesTotal = calories;
    session.hrAverage = hrAverage;
    session.hrMax = hrMax;
    // Must come before the device below, which reuses this id and falls back to an empty text
    // without one.
    session.deviceId = optionalText(exercise, "device_id");
    if (const std::optional<QString> device = optionalText(exercise, "device"))
        session.device = Device{std::nullopt, session.deviceId.value_or(QString()), QStringLiteral("Polar"), *device, *device};
    session.sessions = {sub};
    // Without this object the load fields keep their defaults; within it, each key is optional by
    // itself.
    if (const Value &load = exercise["training_load_pro"]; !load.isNull()) {
        if (!load.isMap())
            failExercise(QStringLiteral("\"training_load_pro\" must be an object"));
        session.polarCardioLoad = optionalNumber(load, "cardio-load");
        session.polarMuscleLoad = optionalNumber(load, "muscle-load");
        session.polarPerceivedLoad = optionalNumber(load, "perceived-load");
        session.polarCardioLoadInterpretation = optionalText(load, "cardio-load-interpretation");
        session.polarMuscleLoadInterpretation = optionalText(load, "muscle-load-interpretation");
        session.polarPerceivedLoadInterpretation = optionalText(load, "perceived-load-interpretation");
        session.userRpe = optionalText(load, "user-rpe");
    }
    session.proteinPercentage = optionalInteger(exercise, "protein_percentage");
    session.fatPercentage = optionalInteger(exercise, "fat_percentage");
    session.carbsPercentage = optionalInteger(exercise, "carbohydrate_percentage");
    session.runningIndex = optionalInteger(exercise, "running-index");
    // Copies only zones 1 to 5 to the session's own fields, in whole seconds. A zone with another
    // index remains in the lap's durations, and a zone that was not sent is not set at all.
    for (int zone = 1; zone <= 5; ++zone) {
        if (const TrainingDuration *time = zones.find(QStringLiteral("zone_%1").arg(zone)))
            session.setHrZone(zone, wholeSeconds(*time));
    }
    return session;
}

namespace {

// The state of one sync. Continuations hold it by shared pointer, so it lives until the last of
// them is gone. The exercise list and the stored ids must both be filled before the first
// saveExercise, which reads them; saved grows by one after each successful save.
struct PolarRun {
    PolarExerciseSync sync;
    ValueList exercises;
    QSet<QString> storedIds;
    std::vector<TrainingSession> saved;
};

// Handles one exercise and turns its parse and save errors into a normally completed future,
// because a failed one would reach the outer handler and lose the whole result.
QFuture<void> saveExercise(std::shared_ptr<PolarRun> run, int index)
{
    const Value &exercise = run->exercises.at(size_t(index));
    // The id is read ahead of the parsing so that stored exercises are skipped cheaply and the log
    // can name a broken one. An id that is missing or not a text becomes empty here, skips the
    // lookup and is then rejected by the parser.
    const QString id = exercise.isMap() && exercise["id"].isString() ? exercise["id"].toQString() : QString();
    if (!id.isEmpty() && run->storedIds.contains(id))
        return QtFuture::makeReadyFuture();
    TrainingSession session;
    try {
        session = parsePolarJsonSession(exercise);
    } catch (const std::exception &e) {
        // Without an id the log names the position in the list, counted from 0, so the first
        // exercise is "#0".
        polarExerciseLog().error(QStringLiteral("Skipping Polar exercise %1: it cannot be read")
                                     .arg(id.isEmpty() ? QStringLiteral("#%1").arg(index) : id),
                                 QString::fromUtf8(e.what()));
        return QtFuture::makeReadyFuture();
    }
    // The session counts as saved only once the save has completed. The failure handler wraps both
    // steps and returns normally, which lets the loop go on to the next exercise.
    return onFailedIn(
        thenIn(run->sync.save(session), uiThread(), [run, session] { run->saved.push_back(session); }),
        uiThread(), [id] {
            polarExerciseLog().error(QStringLiteral("Failed to save Polar exercise %1; skipping it").arg(id),
                                     describeError(std::current_exception()));
        });
}

}  // namespace

QFuture<std::vector<TrainingSession>> syncRecentPolarJson(PolarExerciseSync sync)
{
    // Without a token the result is ready at once, and neither the network nor the database is
    // touched.
    if (!sync.idToken || sync.idToken->isEmpty())
        return readyFuture(std::vector<TrainingSession>{});
    auto run = std::make_shared<PolarRun>();
    run->sync = std::move(sync);
    // The outermost layer catches what the inner steps let through: a wrong list format, a failed
    // query or an exception while sending. It logs the failure and yields an empty list.
    return recoverFailure(
        thenIn(
            thenIn(run->sync.http->send(providerGet(
                       *run->sync.http, QUrl(proIntegrationPolarExerciseUrl(run->sync.apiBaseUrl)),
                       *run->sync.idToken, QStringLiteral("Polar"), ProviderAnswerKind::Exercises)),
                   uiThread(),
                   [run](const HttpResult &result) -> QFuture<void> {
                       // A failed request is logged here and completes normally; the next step
                       // then returns the still empty saved list.
                       if (!result) {
                           const ApiError error = parseApiError(result);
                           polarExerciseLog().error(QStringLiteral("Failed to fetch Polar exercises: ") +
                                                        QString::fromUtf8(error.toJson()),
                                                    result.error().message);
                           return QtFuture::makeReadyFuture();
                       }
                       // Any other status ends the sync in the same way, but without a log entry.
                       if (result.response().statusCode != 200)
                           return QtFuture::makeReadyFuture();
                       // The response may already carry parsed data; the raw body is parsed only
                       // when that is not a list.
                       Value list = result.response().data;
                       if (!list.isList()) {
                           if (std::optional<Value> parsed = Value::parseJson(result.response().body))
                               list = *parsed;
                       }
                       // Thrown inside a continuation, this becomes a failure of the future and
                       // ends in the outer handler.
                       if (!list.isList())
                           throw PolarExerciseFormatError("the exercise list is not an array");
                       run->exercises = list.asList();
                       // Only ids of Polar sessions are read, so an equal id from another
                       // integration does not cause an exercise to be skipped.
                       return thenIn(run->sync.database->select(
                                         QStringLiteral(
                                             "SELECT id FROM training_sessions WHERE integration = ?"),
                                         {QStringLiteral("polar")}),
                                     uiThread(), [run](const SqlRows &rows) {
                                         for (const ValueMap &row : rows)
                                             run->storedIds.insert(
                                                 row.value(QStringLiteral("id")).toQString());
                                         // The loop's future is returned, so the step that hands
                                         // out the saved sessions waits for the last exercise.
                                         return forEachInTurn(int(run->exercises.size()), [run](int index) {
                                             return saveExercise(run, index);
                                         });
                                     });
                   }),
            uiThread(), [run] { return run->saved; }),
        uiThread(), [run] {
            polarExerciseLog().error(QStringLiteral("Failed to sync Polar exercises"),
                                     describeError(std::current_exception()));
            return std::vector<TrainingSession>{};
        });
}

}  // namespace zavoriz
