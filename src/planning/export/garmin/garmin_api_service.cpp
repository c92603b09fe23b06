/*
 * Talks to the Garmin workout and schedule endpoints over HTTP and builds the export of templates
 * and planned sessions on those calls. Each request method asks for the account token, goes
 * through send() and gives a result with either a value or a message and status; status 0 stands
 * for no usable answer, and a missing token is reported as 401 without a request. The export
 * methods branch on status 404: a workout Garmin does not know is created again, and a schedule
 * refused for that reason is tried once more with the new workout.
 */
#include "planning/export/garmin/garmin_api_service.h"

#include "platform/http_client.h"
#include "planning/export/garmin/garmin_workout_model_mapper.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QPromise>
#include <QUrl>

#include <memory>

namespace zavoriz {
namespace {

Logger garminApiLogger()
{
    return getLogger(QStringLiteral("GarminApi"));
}

// Lets an early exit, such as a missing token, return the same future type as the path that goes
// over the network.
template <typename T>
QFuture<T> readyFuture(T value)
{
    return QtFuture::makeReadyFuture(std::move(value));
}

// Continues `future` with `fn`, which returns a further future, and gives that one's result.
template <typename U, typename T, typename Fn>
QFuture<U> chain(QFuture<T> future, Fn fn)
{
    // Shared by the two nested callbacks, because QPromise cannot be copied.
    auto promise = std::make_shared<QPromise<U>>();
    promise->start();
    andThen(future, [promise, fn = std::move(fn)](T value) mutable {
        // The outer future finishes only once the inner one has delivered, so callers see a single
        // step however many requests lie behind it.
        andThen(fn(std::move(value)), [promise](U result) {
            promise->addResult(std::move(result));
            promise->finish();
        });
    });
    return promise->future();
}

// Sets only the error and leaves the value at its default. The status is kept beside the message
// because the export methods decide by it, not by the text.
template <typename T>
GarminApiResult<T> failure(const QString &message, int status)
{
    GarminApiResult<T> r;
    r.error = GarminApiException{message, status};
    return r;
}

template <typename T>
GarminApiResult<T> success(T value)
{
    GarminApiResult<T> r;
    r.value = std::move(value);
    return r;
}

// A call that failed before or instead of an answer with a status below 500.
bool isNetworkFailure(const HttpResult &result)
{
    // A refusal such as 404 is still an answer and passes this test, so callers have to check the
    // status code as well.
    return !result.isOk();
}

// Accepts only a value that is already an integer and attempts no conversion; everything else, a
// missing field included, gives an empty optional.
std::optional<qint64> integerOf(const Value &v)
{
    if (v.isInt())
        return v.toInt();
    return std::nullopt;
}

// The status stays empty when the failure did not come from a request. The workout id is passed
// when it is still of use to the caller although the export failed.
GarminApiExportResult exportFailure(const QString &error, std::optional<int> status = std::nullopt,
                                    std::optional<QString> workoutId = std::nullopt)
{
    GarminApiExportResult r;
    r.success = false;
    r.error = error;
    r.statusCode = status;
    r.workoutId = std::move(workoutId);
    return r;
}

}  // namespace

// The paths given to send() are appended to this base, so "/workout" ends up as
// ".../api/garmin/workout-api/workout". The token provider is kept rather than a token, and is
// asked anew for every call.
GarminApiService::GarminApiService(HttpClient &client, QString apiBaseUrl, TokenProvider token)
    : m_client(client), m_baseUrl(apiBaseUrl + QStringLiteral("/api/garmin/workout-api")), m_token(std::move(token))
{
}

// Turns a status into text for the user; kind is "workout" or "schedule" and is put only into the
// texts that have a placeholder. With "schedule", 403 speaks of permission to "create schedules".
// Statuses without a case of their own share the general text.
QString GarminApiService::messageForStatus(int status, const QString &kind)
{
    switch (status) {
    case 400: return QStringLiteral("Invalid %1 data sent to Garmin. Please check your workout structure.").arg(kind);
    case 401: return QStringLiteral("Garmin authentication expired. Please reconnect your Garmin account.");
    case 403: return QStringLiteral("Access denied. You may not have permission to create %1s in Garmin Connect.").arg(kind);
    case 404: return QStringLiteral("Garmin service temporarily unavailable. Please try again later.");
    case 412: return QStringLiteral("Missing workout import permissions. Please grant Garmin Connect workout import access.");
    case 429: return QStringLiteral("Too many requests to Garmin. Please wait a few minutes and try again.");
    default: return QStringLiteral("Failed to sync %1 to Garmin Connect. Please try again later.").arg(kind);
    }
}

// Only writes to the log: it returns nothing and does not stop the request, so a malformed workout
// is still sent. Segment and step numbers in the messages count from 0, so the first step of the
// first segment is "Step 0 in segment 0".
void GarminApiService::validateWorkoutStructure(const Value &workout)
{
    const Logger log = garminApiLogger();
    if (workout["workoutName"].toQString().isEmpty())
        log.warning(QStringLiteral("Workout has no name"));
    if (workout["sport"].isNull())
        log.error(QStringLiteral("Workout has no sport"));
    const ValueList &segments = workout["segments"].asList();
    for (size_t i = 0; i < segments.size(); ++i) {
        // Entries that are not maps are passed over, as there are no fields to check in them.
        if (!segments[i].isMap())
            continue;
        const ValueList &steps = segments[i]["steps"].asList();
        if (steps.empty())
            log.warning(QStringLiteral("Segment %1 has no steps - workout requires at least one step").arg(i));
        for (size_t j = 0; j < steps.size(); ++j) {
            if (!steps[j].isMap())
                continue;
            // Tests for the key itself, so a targetType that is present but null raises no
            // warning. The stepId check below looks at the value instead, and there a null counts
            // as absent.
            if (!steps[j].contains(QStringLiteral("targetType")))
                log.warning(QStringLiteral("Step %1 in segment %2 missing targetType - Garmin API requires this field").arg(j).arg(i));
            if (!steps[j]["stepId"].isNull())
                log.warning(QStringLiteral("Step %1 in segment %2 contains stepId - this should not be sent to Garmin API").arg(j).arg(i));
        }
    }
    // These fields are reported when they hold a value, but they are not removed from the workout.
    for (const char *key : {"workoutId", "ownerId", "createdDate", "updatedDate"}) {
        if (!workout[key].isNull())
            log.warning(QStringLiteral("Workout contains %1 - this should not be sent to Garmin API").arg(QLatin1String(key)));
    }
}

// Common path of all requests: adds the base address, the bearer token and the JSON content type.
// The caller has already checked that a token exists; a body is left out for GET and DELETE.
QFuture<HttpResult> GarminApiService::send(const QByteArray &method, const QString &path, const std::optional<Value> &body,
                                           const QString &token) const
{
    HttpRequest request;
    if (body)
        request = HttpRequest::json(method, QUrl(m_baseUrl + path), *body);
    // Set again for both cases, since a request without a body has been given no method or address
    // so far. The headers follow after json(), which replaces the whole request object.
    request.method = method;
    request.url = QUrl(m_baseUrl + path);
    request.setHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader("Content-Type", "application/json");
    return m_client.send(request);
}

// Gives the full list or a failure, never a part of the list.
QFuture<GarminApiResult<std::vector<GarminWorkout>>> GarminApiService::getWorkouts() const
{
    using Result = GarminApiResult<std::vector<GarminWorkout>>;
    const Logger log = garminApiLogger();
    log.info(QStringLiteral("Fetching workouts from Garmin V2"));
    // Asked for before anything is sent; without a token the answer is a 401 made here, and no
    // request goes out.
    const std::optional<QString> token = m_token();
    if (!token) {
        log.error(QStringLiteral("No account token: cannot fetch workouts"));
        return readyFuture(failure<std::vector<GarminWorkout>>(QStringLiteral("Authentication required"), 401));
    }
    return andThen(
        send("GET", QStringLiteral("/workout"), std::nullopt, *token),
        [log](const HttpResult &result) -> Result {
            if (isNetworkFailure(result)) {
                log.error(QStringLiteral("Network error while fetching workouts"), result.error().message);
                return failure<std::vector<GarminWorkout>>(
                    QStringLiteral("Network error while fetching workouts"), 0);
            }
            const HttpResponse &response = result.response();
            if (response.statusCode != 200) {
                const QString message = messageForStatus(response.statusCode, QStringLiteral("workout"));
                log.error(QStringLiteral("Failed to fetch workouts: %1 - %2")
                              .arg(response.statusCode)
                              .arg(message));
                return failure<std::vector<GarminWorkout>>(message, response.statusCode);
            }
            // A 200 whose body is not a list is treated like a network failure, with status 0 and
            // the real reason in the log only.
            if (!response.data.isList()) {
                log.error(QStringLiteral("Network error while fetching workouts"),
                          QStringLiteral("the answer is not a list"));
                return failure<std::vector<GarminWorkout>>(
                    QStringLiteral("Network error while fetching workouts"), 0);
            }
            std::vector<GarminWorkout> workouts;
            for (const Value &element : response.data.asList()) {
                QString error;
                std::optional<GarminWorkout> w = GarminWorkout::fromJson(element, &error);
                // One unreadable element fails the whole call, so a caller cannot mistake a
                // shortened list for the complete one.
                if (!w) {
                    log.error(QStringLiteral("Network error while fetching workouts"), error);
                    return failure<std::vector<GarminWorkout>>(
                        QStringLiteral("Network error while fetching workouts"), 0);
                }
                workouts.push_back(std::move(*w));
            }
            log.info(QStringLiteral("Successfully fetched %1 workouts from Garmin V2").arg(workouts.size()));
            return success(std::move(workouts));
        });
}

// On success the optional always holds the new id: an answer without an integer workoutId is
// turned into a failure with status 0.
QFuture<GarminApiResult<std::optional<qint64>>> GarminApiService::createWorkout(const Value &workout) const
{
    using Result = GarminApiResult<std::optional<qint64>>;
    const Logger log = garminApiLogger();
    // The label depends only on whether the key "segments" is present, not on how many segments
    // there are.
    log.debug(QStringLiteral("Creating V2 workout with structure: %1 - %2")
                  .arg(workout["sport"].toQString(),
                       workout.contains(QStringLiteral("segments")) ? QStringLiteral("Multi-sport") : QStringLiteral("Single-sport")));
    // Checked here, so createOrUpdateWorkout() does not need to do it before creating.
    validateWorkoutStructure(workout);
    const std::optional<QString> token = m_token();
    if (!token) {
        log.error(QStringLiteral("No account token: cannot create workout"));
        return readyFuture(failure<std::optional<qint64>>(QStringLiteral("Authentication required"), 401));
    }
    return andThen(
        send("POST", QStringLiteral("/workout"), workout, *token), [log](const HttpResult &result) -> Result {
            if (isNetworkFailure(result)) {
                log.error(QStringLiteral("Network error while creating workout"), result.error().message);
                return failure<std::optional<qint64>>(QStringLiteral("Network error while creating workout"),
                                                      0);
            }
            const HttpResponse &response = result.response();
            if (response.statusCode != 200) {
                const QString message = messageForStatus(response.statusCode, QStringLiteral("workout"));
                log.error(QStringLiteral("Failed to create workout: %1 - %2")
                              .arg(response.statusCode)
                              .arg(message));
                return failure<std::optional<qint64>>(message, response.statusCode);
            }
            log.debug(QStringLiteral("Response data: ") + QString::fromUtf8(response.body));
            const std::optional<qint64> id = integerOf(response.data["workoutId"]);
            if (!id) {
                log.error(QStringLiteral("Network error while creating workout"),
                          QStringLiteral("the answer holds no workoutId"));
                return failure<std::optional<qint64>>(QStringLiteral("Network error while creating workout"),
                                                      0);
            }
            log.info(QStringLiteral("Successfully created V2 workout with ID: %1").arg(*id));
            return success(std::optional<qint64>(id));
        });
}

// Replaces the workout under its id and gives that id back as text. Unlike createWorkout() it does
// not call validateWorkoutStructure(); createOrUpdateWorkout() does so before calling it.
QFuture<GarminApiResult<std::optional<QString>>> GarminApiService::updateWorkout(qint64 workoutId, const Value &workout) const
{
    using Result = GarminApiResult<std::optional<QString>>;
    const Logger log = garminApiLogger();
    log.debug(QStringLiteral("Updating V2 workout %1 with structure: %2").arg(workoutId).arg(workout["sport"].toQString()));
    const std::optional<QString> token = m_token();
    if (!token) {
        log.error(QStringLiteral("No account token: cannot update workout"));
        return readyFuture(failure<std::optional<QString>>(QStringLiteral("Authentication required"), 401));
    }
    return andThen(
        send("PUT", QStringLiteral("/workout/%1").arg(workoutId), workout, *token),
        [log, workoutId](const HttpResult &result) -> Result {
            if (isNetworkFailure(result)) {
                log.error(QStringLiteral("Network error while updating workout"), result.error().message);
                return failure<std::optional<QString>>(QStringLiteral("Network error while updating workout"), 0);
            }
            const int status = result.response().statusCode;
            // 204 means success without a body, so it is accepted next to 200, and the body is not
            // read in either case.
            if (status != 200 && status != 204) {
                const QString message = messageForStatus(status, QStringLiteral("workout"));
                log.error(QStringLiteral("Failed to update workout: %1 - %2").arg(status).arg(message));
                return failure<std::optional<QString>>(message, status);
            }
            log.info(QStringLiteral("Successfully updated V2 workout with ID: %1").arg(workoutId));
            // The id comes from the argument, not from the answer: 123 gives "123".
            return success(std::optional<QString>(QString::number(workoutId)));
        });
}

// Puts a workout on a calendar day. A successful result may still hold no schedule id, so callers
// have to test the value as well as ok().
QFuture<GarminApiResult<std::optional<qint64>>> GarminApiService::createWorkoutSchedule(qint64 workoutId,
                                                                                        const QDate &date) const
{
    using Result = GarminApiResult<std::optional<qint64>>;
    const Logger log = garminApiLogger();
    const std::optional<QString> token = m_token();
    if (!token) {
        log.error(QStringLiteral("No account token: cannot create workout schedule"));
        return readyFuture(failure<std::optional<qint64>>(QStringLiteral("Authentication required"), 401));
    }
    // The day is sent as text without a time of day; choosing the right time zone is left to the
    // caller.
    const Value body = Value::map({{QStringLiteral("workoutId"), workoutId},
                                   {QStringLiteral("date"), date.toString(QStringLiteral("yyyy-MM-dd"))}});
    return andThen(
        send("POST", QStringLiteral("/schedule/"), body, *token), [log](const HttpResult &result) -> Result {
            if (isNetworkFailure(result)) {
                log.error(QStringLiteral("Network error while creating schedule"), result.error().message);
                return failure<std::optional<qint64>>(QStringLiteral("Network error while creating schedule"),
                                                      0);
            }
            const HttpResponse &response = result.response();
            if (response.statusCode != 200) {
                const QString message = messageForStatus(response.statusCode, QStringLiteral("schedule"));
                log.error(QStringLiteral("Failed to create workout schedule: %1 - %2")
                              .arg(response.statusCode)
                              .arg(message));
                return failure<std::optional<qint64>>(message, response.statusCode);
            }
            log.debug(QStringLiteral("Response data: ") + QString::fromUtf8(response.body));
            // The answer may be the bare number or an object: both 42 and an object whose
            // scheduleId is 42 give 42.
            if (const std::optional<qint64> bare = integerOf(response.data))
                return success(std::optional<qint64>(bare));
            // Without an integer scheduleId this is a success with an empty value, unlike
            // createWorkout(), which reports a missing id as a failure.
            return success(integerOf(response.data["scheduleId"]));
        });
}

// Gives true once Garmin has accepted the deletion; a failure carries the status, so the caller
// can tell a 404 from other refusals.
QFuture<GarminApiResult<bool>> GarminApiService::deleteWorkoutSchedule(qint64 scheduleId) const
{
    using Result = GarminApiResult<bool>;
    const Logger log = garminApiLogger();
    log.info(QStringLiteral("Deleting workout schedule %1 from Garmin API").arg(scheduleId));
    const std::optional<QString> token = m_token();
    if (!token) {
        log.error(QStringLiteral("No account token: cannot delete schedule %1").arg(scheduleId));
        return readyFuture(failure<bool>(QStringLiteral("Authentication required"), 401));
    }
    return andThen(
        send("DELETE", QStringLiteral("/schedule/%1").arg(scheduleId), std::nullopt, *token),
        [log, scheduleId](const HttpResult &result) -> Result {
            if (isNetworkFailure(result)) {
                log.error(QStringLiteral("Error deleting schedule %1 from Garmin API").arg(scheduleId), result.error().message);
                return failure<bool>(QStringLiteral("Network error while deleting schedule"), 0);
            }
            const int status = result.response().statusCode;
            // Any status below 300 counts as done, which covers 200 as well as 204.
            if (status >= 300) {
                const QString message = messageForStatus(status, QStringLiteral("schedule"));
                log.error(QStringLiteral("Failed to delete schedule %1: %2 - %3").arg(scheduleId).arg(status).arg(message));
                return failure<bool>(message, status);
            }
            log.info(QStringLiteral("Successfully deleted workout schedule %1 from Garmin").arg(scheduleId));
            return success(true);
        });
}

// Creates the workout when it has no id and updates it otherwise. The id to store is the result:
// the old one after an update, a new one after a creation. Errors are only logged and come back as
// an empty optional, so the caller does not see the status.
QFuture<std::optional<QString>> GarminApiService::createOrUpdateWorkout(const GarminWorkout &workout) const
{
    const Logger log = garminApiLogger();
    log.info(QStringLiteral("Creating or updating Garmin workout: %1 (ID: %2)")
                 .arg(workout.workoutName, workout.workoutId ? QString::number(*workout.workoutId) : QStringLiteral("null")));
    const Value json = workout.toJson();
    // Reduces the result of a creation to the id as text. It is shared by the plain creation and
    // by the one that follows a 404.
    auto created = [log](const GarminApiResult<std::optional<qint64>> &r) -> std::optional<QString> {
        if (!r.ok()) {
            log.error(QStringLiteral("Error creating or updating Garmin workout: ") + r.error->message);
            return std::nullopt;
        }
        return r.value ? std::optional<QString>(QString::number(*r.value)) : std::nullopt;
    };
    if (!workout.workoutId)
        return andThen(createWorkout(json), created);
    // Needed only on the update path. If the update ends in 404, createWorkout() checks the same
    // structure once more.
    validateWorkoutStructure(json);
    // The continuation runs after this method has returned, so it holds a copy of the service
    // instead of a pointer to this object.
    const GarminApiService self = *this;
    return chain<std::optional<QString>>(
        updateWorkout(*workout.workoutId, json),
        [self, json, created, log](const GarminApiResult<std::optional<QString>> &r) -> QFuture<std::optional<QString>> {
            if (r.ok())
                return readyFuture(r.value);
            // Only 404 leads to a new workout. After other errors the workout may still exist at
            // Garmin, and creating it again could leave two.
            if (r.error->statusCode == 404) {
                // Garmin no longer knows the workout: make it anew, once, so the caller gets the
                // id to store instead of keeping a dead one.
                log.warning(QStringLiteral("Workout not found in Garmin; creating it anew"));
                return andThen(self.createWorkout(json), created);
            }
            log.error(QStringLiteral("Error creating or updating Garmin workout: ") + r.error->message);
            return readyFuture(std::optional<QString>());
        });
}

// Schedules the template's Garmin workout on the session's day. The template must already have a
// Garmin id; if Garmin no longer knows that workout, the export goes on in
// retryWithRecreatedWorkout(). Failures are reported inside the result.
QFuture<GarminApiExportResult> GarminApiService::exportPlannedSession(const PlannedTrainingSession &session,
                                                                      const TrainingSessionTemplate &t) const
{
    const Logger log = garminApiLogger();
    log.info(QStringLiteral("Scheduling planned session %1 to Garmin API").arg(session.id));
    // A missing id and an empty one are treated alike: nothing is sent, and the user is asked to
    // save the template first.
    if (!t.garminWorkoutId || t.garminWorkoutId->isEmpty()) {
        log.warning(QStringLiteral("Template %1 is not synced to Garmin").arg(t.id));
        return readyFuture(exportFailure(QStringLiteral("Template is not synced to Garmin. Please save the template first.")));
    }
    // The id is stored as text but the request needs a number. Text such as "12a" clears the flag
    // and ends the export before a request is made.
    bool isInteger = false;
    const qint64 workoutId = t.garminWorkoutId->toLongLong(&isInteger);
    if (!isInteger) {
        const QString error = QStringLiteral("Invalid Garmin workout ID: ") + *t.garminWorkoutId;
        log.error(error + QStringLiteral(" for session ") + session.id);
        return readyFuture(exportFailure(error));
    }
    const GarminApiService self = *this;
    // The local calendar day counts: a session at 23:30 UTC is at 01:30 the next day in a zone two
    // hours ahead, and is scheduled for that next day.
    return chain<GarminApiExportResult>(
        createWorkoutSchedule(workoutId, session.scheduledDate.toLocalTime().date()),
        [self, session, t, log](const GarminApiResult<std::optional<qint64>> &r) -> QFuture<GarminApiExportResult> {
            if (!r.ok()) {
                // Here 404 is taken to mean that the workout is gone, not the schedule. Other
                // errors go back to the caller with message and status.
                if (r.error->statusCode == 404) {
                    log.warning(QStringLiteral("Workout %1 not found in Garmin for session %2. Attempting to recreate workout...")
                                    .arg(*t.garminWorkoutId, session.id));
                    return self.retryWithRecreatedWorkout(session, t);
                }
                return readyFuture(exportFailure(r.error->message, r.error->statusCode));
            }
            // The request succeeded but brought no schedule id. Without one the session could not
            // be matched to its schedule later, so this counts as a failure; it has no status but
            // names the workout.
            if (!r.value)
                return readyFuture(exportFailure(QStringLiteral("Failed to create workout schedule"), std::nullopt, t.garminWorkoutId));
            GarminApiExportResult ok;
            ok.success = true;
            ok.workoutId = t.garminWorkoutId;
            ok.scheduleId = QString::number(*r.value);
            return readyFuture(ok);
        });
}

// Second and last attempt: makes a new workout from the template and schedules that. It does not
// call itself or exportPlannedSession(), so another 404 ends in a failure and not in a loop.
QFuture<GarminApiExportResult> GarminApiService::retryWithRecreatedWorkout(const PlannedTrainingSession &session,
                                                                           const TrainingSessionTemplate &t) const
{
    const Logger log = garminApiLogger();
    const GarminApiService self = *this;
    return chain<GarminApiExportResult>(
        GarminTemplateExportService(*this).recreateWorkoutForTemplate(t),
        [self, session, log](const std::optional<QString> &newId) -> QFuture<GarminApiExportResult> {
            // No new workout exists at this point, so the failure carries no workout id, and
            // nothing is scheduled.
            if (!newId)
                return readyFuture(exportFailure(
                    QStringLiteral("Failed to recreate workout in Garmin. The template may have invalid configuration.")));
            bool isInteger = false;
            // The id went through text on its way here and has to become a number again for the
            // schedule request.
            const qint64 id = newId->toLongLong(&isInteger);
            if (!isInteger)
                return readyFuture(exportFailure(
                    QStringLiteral("Invalid recreated workout ID: %1 for session %2").arg(*newId, session.id)));
            log.info(QStringLiteral("Retrying schedule creation for session %1 with recreated workout ID: %2").arg(session.id, *newId));
            return andThen(
                self.createWorkoutSchedule(id, session.scheduledDate.toLocalTime().date()),
                [session, newId, log](const GarminApiResult<std::optional<qint64>> &r) {
                    // From here on the new workout exists at Garmin even if scheduling fails. Both
                    // failures below therefore carry newId, so the caller can learn of it and need
                    // not fall back on the stale id.
                    if (!r.ok())
                        return exportFailure(QStringLiteral("Garmin API error during retry for session %1: %2")
                                                 .arg(session.id, r.error->message),
                                             r.error->statusCode, newId);
                    if (!r.value)
                        return exportFailure(QStringLiteral("Failed to create schedule even after recreating workout for session ") +
                                                 session.id,
                                             std::nullopt, newId);
                    log.info(QStringLiteral("Successfully scheduled session %1 after workout recreation. New workout ID: %2, Schedule ID: %3")
                                 .arg(session.id, *newId)
                                 .arg(*r.value));
                    // The result names the new workout, not the one in the template. The template
                    // is not changed here, so a caller that keeps the id has to take it from this
                    // result.
                    GarminApiExportResult ok;
                    ok.success = true;
                    ok.workoutId = newId;
                    ok.scheduleId = QString::number(*r.value);
                    return ok;
                });
        });
}

// Converts the template and sends it as an update if it has a usable Garmin id. The result is the
// id that is valid afterwards, which can differ from the template's when the workout had to be
// made anew; it is empty on failure.
QFuture<std::optional<QString>> GarminTemplateExportService::syncTemplateToGarmin(const TrainingSessionTemplate &t) const
{
    const Logger log = garminApiLogger();
    log.info(QStringLiteral("Starting Garmin sync for template: ") + t.title);
    GarminWorkout workout = GarminWorkoutModelMapper::convertTemplateToGarminWorkout(t);
    if (t.garminWorkoutId) {
        bool isInteger = false;
        const qint64 id = t.garminWorkoutId->toLongLong(&isInteger);
        // Text that is not a number is not copied to the workout, so it cannot end up in the
        // address of an update request.
        if (isInteger)
            workout.workoutId = id;
    }
    // The callback needs just the id for its messages, so it is copied instead of the whole
    // template; the reference t need not live until the answer comes.
    const QString templateId = t.id;
    return andThen(m_api.createOrUpdateWorkout(workout), [log, templateId](const std::optional<QString> &id) {
        if (!id)
            log.warning(QStringLiteral("Failed to sync template %1 to Garmin").arg(templateId));
        else
            log.info(QStringLiteral("Successfully synced template %1 to Garmin with ID: %2").arg(templateId, *id));
        return id;
    });
}

// Makes a new workout from the template whatever id the template holds. The new id is returned and
// not written to the template.
QFuture<std::optional<QString>> GarminTemplateExportService::recreateWorkoutForTemplate(const TrainingSessionTemplate &t) const
{
    const Logger log = garminApiLogger();
    // Serves the log messages only; a template without an id shows up there as "null".
    const QString oldId = t.garminWorkoutId.value_or(QStringLiteral("null"));
    log.info(QStringLiteral("Recreating stale Garmin workout for template: %1 (old ID: %2)").arg(t.title, oldId));
    GarminWorkout workout = GarminWorkoutModelMapper::convertTemplateToGarminWorkout(t);
    // An empty id makes createOrUpdateWorkout() take its creation branch; with an id it would try
    // an update first.
    workout.workoutId.reset();
    const QString templateId = t.id;
    return andThen(m_api.createOrUpdateWorkout(workout), [log, templateId,
                                                          oldId](const std::optional<QString> &id) {
        if (!id)
            log.warning(QStringLiteral("Failed to recreate workout for template ") + templateId);
        else
            log.info(QStringLiteral("Successfully recreated workout for template %1: old ID=%2, new ID=%3").arg(templateId, oldId, *id));
        return id;
    });
}

}  // namespace zavoriz
