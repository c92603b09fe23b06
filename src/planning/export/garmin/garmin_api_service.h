#pragma once

#include "planning/export/garmin/garmin_workout.h"
#include "planning/sessions/planned_training_session.h"
#include "planning/templates/training_session_template.h"

#include <QDate>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

class HttpClient;
class HttpResult;

// A failed call of the Garmin workout API: a message for the user and the HTTP status (401 for
// a missing account token, 0 for a network failure, a status of 500 or more, or an answer of
// the wrong shape).
struct GarminApiException {
    QString message;
    int statusCode = 0;
};

// A value, or the failure that prevented it.
template <typename T>
struct GarminApiResult {
    T value{};
    std::optional<GarminApiException> error;
    bool ok() const { return !error; }
};

// The outcome of scheduling a planned session; never a failure of the future.
struct GarminApiExportResult {
    bool success = false;
    std::optional<QString> workoutId;    // the workout scheduled (or that failed to schedule)
    std::optional<QString> scheduleId;   // on success
    std::optional<QString> error;
    std::optional<int> statusCode;       // of a failed call, when one was answered
};

// The client of the makers' Garmin workout API under "<api base>/api/garmin/workout-api": list,
// create and update workouts, schedule one on a date, delete a schedule, and schedule a planned
// session (recreating its workout once when Garmin no longer knows it). Every request carries
// "Authorization: Bearer <account token>"; without a token none is sent. Holds no state between
// calls and is copied into its own continuations, so it may go before its answers arrive. Call on
// the HTTP client's thread (the UI thread); the client must outlive the calls.
class GarminApiService {
public:
    // The account's access token, none while signed out (AuthNotifier::idToken).
    using TokenProvider = std::function<std::optional<QString>()>;

    GarminApiService(HttpClient &client, QString apiBaseUrl, TokenProvider token);

    // "<api base>/api/garmin/workout-api".
    QString baseUrl() const { return m_baseUrl; }

    QFuture<GarminApiResult<std::vector<GarminWorkout>>> getWorkouts() const;
    // Creates the workout when it has no id, else updates it; an update answered 404 (Garmin
    // forgot the workout) creates it anew, once. The workout id as text, none on any failure.
    QFuture<std::optional<QString>> createOrUpdateWorkout(const GarminWorkout &workout) const;
    QFuture<GarminApiResult<bool>> deleteWorkoutSchedule(qint64 scheduleId) const;
    // Schedules the template's Garmin workout on the session's local calendar day.
    QFuture<GarminApiExportResult> exportPlannedSession(const PlannedTrainingSession &session,
                                                        const TrainingSessionTemplate &t) const;

    // The single calls (GarminApiException for any failure).
    QFuture<GarminApiResult<std::optional<qint64>>> createWorkout(const Value &workout) const;
    QFuture<GarminApiResult<std::optional<QString>>> updateWorkout(qint64 workoutId, const Value &workout) const;
    QFuture<GarminApiResult<std::optional<qint64>>> createWorkoutSchedule(qint64 workoutId, const QDate &date) const;

    // The user-facing message of a failed status; kind is "workout" or "schedule".
    static QString messageForStatus(int status, const QString &kind);
    // Logs what Garmin will refuse or ignore in a workout document; never changes it.
    static void validateWorkoutStructure(const Value &workout);

private:
    QFuture<HttpResult> send(const QByteArray &method, const QString &path, const std::optional<Value> &body,
                             const QString &token) const;
    QFuture<GarminApiExportResult> retryWithRecreatedWorkout(const PlannedTrainingSession &session,
                                                             const TrainingSessionTemplate &t) const;

    HttpClient &m_client;
    QString m_baseUrl;
    TokenProvider m_token;
};

// Keeps a template's Garmin workout in step with the template. Never fails its futures. A
// copyable value like the client it holds.
class GarminTemplateExportService {
public:
    explicit GarminTemplateExportService(GarminApiService api) : m_api(std::move(api)) {}

    // Creates or updates the template's workout; the workout id, or none on failure.
    QFuture<std::optional<QString>> syncTemplateToGarmin(const TrainingSessionTemplate &t) const;
    // Creates a new workout for a template whose workout Garmin no longer knows.
    QFuture<std::optional<QString>> recreateWorkoutForTemplate(const TrainingSessionTemplate &t) const;

private:
    GarminApiService m_api;
};

}  // namespace zavoriz
