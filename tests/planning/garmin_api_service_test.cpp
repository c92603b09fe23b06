// The Garmin workout API client against the fake backend: headers and bodies, the status
// table, the 404 recoveries, network failures and the missing token.
#include "planning/export/garmin/garmin_api_service.h"

#include "app/await_future.h"
#include "platform/http_client.h"
#include "fakes/fake_garmin_workout_api.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zavoriz {
namespace {

using Route = testing::FakeGarminWorkoutApi::Route;
using testing::FakeResponse;
using testing::awaitFuture;

// The order of the fields matters, because C++ initialises members in the order they are declared.
// The service needs the fake's base URL and a live HttpClient, so both stand above it. The service
// gets its token through a lambda that reads the field when called, so a test can change or drop
// the token after the service is built.
class GarminApi : public ::testing::Test {
protected:
    testing::FakeGarminWorkoutApi fake;
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(quietOptions());
    std::optional<QString> token = QStringLiteral("tok-1");
    GarminApiService api{*http, fake.apiBaseUrl(), [this] { return token; }};

    // A destructor body runs before the members are destroyed, so the client goes while the fake,
    // the token and the service still exist.
    ~GarminApi() override { http.reset(); }   // before the fake stops

    static HttpClientOptions quietOptions()
    {
        HttpClientOptions options;
        options.consoleTrace = false;
        return options;
    }

    // Takes the id as free text, since a template keeps it as a string. That lets tests pass ids
    // such as "abc" that cannot be turned into a number.
    static TrainingSessionTemplate synced(const QString &garminId)
    {
        TrainingSessionTemplate t;
        t.id = QStringLiteral("t1");
        t.title = QStringLiteral("Tempo");
        t.workoutType = WorkoutType::Run;
        t.createdDate = QDateTime::currentDateTime();
        t.garminWorkoutId = garminId;
        return t;
    }
    // The default time is half an hour before midnight. In a zone behind UTC, turning it into UTC
    // would give 8 March, so a date taken from the wrong clock shows up there in the request body.
    static PlannedTrainingSession session(const QDateTime &at = QDateTime(QDate(2025, 3, 7), QTime(23, 30)))
    {
        PlannedTrainingSession s;
        s.id = QStringLiteral("p1");
        s.templateId = QStringLiteral("t1");
        s.scheduledDate = at;
        s.createdDate = at;
        return s;
    }
    // The id decides the route in createOrUpdateWorkout: without one the workout is created by a
    // POST-style create request, with one it is updated under that id.
    static GarminWorkout workout(std::optional<qint64> id = std::nullopt)
    {
        GarminWorkout w;
        w.workoutId = id;
        w.workoutName = QStringLiteral("Tempo");
        w.sport = QStringLiteral("RUNNING");
        return w;
    }
};

TEST_F(GarminApi, WithoutTokenNothingIsSent)
{
    // Reset after the service was built, so the test also relies on the token being asked for at
    // call time and not kept from construction.
    token.reset();
    // Creating reports failure only as an empty optional, with no message or status. Listing and
    // deleting carry an error object, which is why the two kinds of call are checked differently
    // here.
    EXPECT_FALSE(awaitFuture(api.createOrUpdateWorkout(workout())).has_value());
    const auto listed = awaitFuture(api.getWorkouts());
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error->message, "Authentication required");
    EXPECT_EQ(listed.error->statusCode, 401);
    EXPECT_EQ(awaitFuture(api.deleteWorkoutSchedule(3)).error->statusCode, 401);
    // The 401 above was made by the client itself: no request had reached the fake to answer it.
    EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(GarminApi, CreateSendsTheDocumentWithBearerAndGivesTheNewId)
{
    // 1001 is the first id the fake hands out for a created workout; the recovery tests below
    // count on the same number.
    EXPECT_EQ(awaitFuture(api.createOrUpdateWorkout(workout())), QStringLiteral("1001"));
    const auto requests = fake.requests(Route::CreateWorkout);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    // The comparison is on the whole text, so key order counts too. An absent workoutId must be
    // left out of the body altogether, not written as null.
    EXPECT_EQ(requests[0].body, R"({"workoutName":"Tempo","sport":"RUNNING"})");
}

TEST_F(GarminApi, UpdateAnswered204KeepsTheId)
{
    // A 204 answer has no body to read an id from, so the returned 42 has to come from the workout
    // that was passed in.
    EXPECT_EQ(awaitFuture(api.createOrUpdateWorkout(workout(42))), QStringLiteral("42"));
    const auto requests = fake.requests(Route::UpdateWorkout);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/garmin/workout-api/workout/42");
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_TRUE(fake.requests(Route::CreateWorkout).empty());
}

TEST_F(GarminApi, UpdateOfAWorkoutGarminForgotCreatesItOnce)
{
    // A status set with scriptStatus stays in force for later requests to that route, so the
    // second call below also gets 404 for its update.
    fake.scriptStatus(Route::UpdateWorkout, 404);
    EXPECT_EQ(awaitFuture(api.createOrUpdateWorkout(workout(42))), QStringLiteral("1001"));
    EXPECT_EQ(fake.requests(Route::UpdateWorkout).size(), 1u);
    EXPECT_EQ(fake.requests(Route::CreateWorkout).size(), 1u);
    fake.scriptStatus(Route::CreateWorkout, 404);
    EXPECT_FALSE(awaitFuture(api.createOrUpdateWorkout(workout(42))).has_value());
    // The count covers the whole test: one create from each call. When the create itself is
    // answered 404, there is no further attempt, so the fallback cannot loop.
    EXPECT_EQ(fake.requests(Route::CreateWorkout).size(), 2u);
}

TEST_F(GarminApi, ScheduleAnswers)
{
    // The scripted answers are used up one per request, in order. They cover the two accepted
    // forms of a schedule answer, a bare number and an object with scheduleId, and then an object
    // that has no id.
    fake.script(Route::CreateSchedule, {FakeResponse::json(200, "12345"), FakeResponse::json(200, R"({"scheduleId": 77})"),
                                        FakeResponse::json(200, "{}")});
    const auto bare = awaitFuture(api.exportPlannedSession(session(), synced("9")));
    EXPECT_TRUE(bare.success);
    EXPECT_EQ(bare.scheduleId, QStringLiteral("12345"));
    EXPECT_EQ(bare.workoutId, QStringLiteral("9"));
    EXPECT_EQ(awaitFuture(api.exportPlannedSession(session(), synced("9"))).scheduleId, QStringLiteral("77"));
    const auto empty = awaitFuture(api.exportPlannedSession(session(), synced("9")));
    // A 200 status is not enough for success; without a schedule id the export fails. The result
    // still names the workout it tried, so the caller does not lose that id.
    EXPECT_FALSE(empty.success);
    EXPECT_EQ(empty.error, QStringLiteral("Failed to create workout schedule"));
    EXPECT_EQ(empty.workoutId, QStringLiteral("9"));
}

TEST_F(GarminApi, ScheduleSendsTheLocalCalendarDay)
{
    awaitFuture(api.exportPlannedSession(session(QDateTime(QDate(2025, 3, 7), QTime(23, 30))), synced("9")));
    const auto requests = fake.requests(Route::CreateSchedule);
    ASSERT_EQ(requests.size(), 1u);
    // The template holds "9" as text, but the request carries it as a JSON number. The day stays 7
    // March although the session starts at 23:30, and no time of day is sent.
    EXPECT_EQ(requests[0].body, R"({"workoutId":9,"date":"2025-03-07"})");
}

TEST_F(GarminApi, AScheduleOfAForgottenWorkoutRecreatesItOnceAndRetriesOnce)
{
    // The path through the service is: schedule workout 9, get 404, create the workout anew as
    // 1001, schedule 1001, get schedule 8. The result must carry the new workout id, because
    // Garmin no longer knows the one in the template.
    fake.script(Route::CreateSchedule, {FakeResponse::json(404, "{}"), FakeResponse::json(200, R"({"scheduleId": 8})")});
    const auto result = awaitFuture(api.exportPlannedSession(session(), synced("9")));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.workoutId, QStringLiteral("1001"));
    EXPECT_EQ(result.scheduleId, QStringLiteral("8"));
    EXPECT_EQ(fake.requests(Route::CreateWorkout).size(), 1u);
    const auto schedules = fake.requests(Route::CreateSchedule);
    ASSERT_EQ(schedules.size(), 2u);
    EXPECT_EQ(schedules[1].body, R"({"workoutId":1001,"date":"2025-03-07"})");
}

TEST_F(GarminApi, ASecond404AfterRecreatingFails)
{
    // Both schedule attempts get this 404, while the create between them succeeds with the fake's
    // normal answer.
    fake.scriptStatus(Route::CreateSchedule, 404);
    const auto result = awaitFuture(api.exportPlannedSession(session(), synced("9")));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.statusCode, 404);
    // The text is made of a prefix for the retry with the session's id, followed by the general
    // message for status 404. A failure of the first attempt has no such prefix.
    EXPECT_EQ(result.error, QStringLiteral("Garmin API error during retry for session p1: Garmin service temporarily "
                                           "unavailable. Please try again later."));
    EXPECT_EQ(fake.requests(Route::CreateWorkout).size(), 1u);
    EXPECT_EQ(fake.requests(Route::CreateSchedule).size(), 2u);
}

TEST_F(GarminApi, TemplatesWithoutUsableWorkoutIdsSendNothing)
{
    // Two separate checks come before the network: an id that is missing, and an id that is
    // present but not numeric. Each has its own message, and the second repeats the bad id.
    TrainingSessionTemplate unsynced = synced("x");
    unsynced.garminWorkoutId.reset();
    EXPECT_EQ(awaitFuture(api.exportPlannedSession(session(), unsynced)).error,
              QStringLiteral("Template is not synced to Garmin. Please save the template first."));
    EXPECT_EQ(awaitFuture(api.exportPlannedSession(session(), synced("abc"))).error, QStringLiteral("Invalid Garmin workout ID: abc"));
    EXPECT_EQ(fake.requestCount(), 0u);
}

// Statuses such as 403 or 404 reach the caller unchanged, but a 503 is reported as 0, the same as
// when no usable answer came. Code that looks at statusCode cannot tell those cases apart.
TEST_F(GarminApi, ServerErrorsAreNetworkErrorsWithStatusZero)
{
    fake.scriptStatus(Route::CreateSchedule, 503);
    const auto scheduled = awaitFuture(api.exportPlannedSession(session(), synced("9")));
    EXPECT_FALSE(scheduled.success);
    EXPECT_EQ(scheduled.statusCode, 0);
    EXPECT_EQ(scheduled.error, QStringLiteral("Network error while creating schedule"));
    fake.scriptStatus(Route::ListWorkouts, 503);
    EXPECT_EQ(awaitFuture(api.getWorkouts()).error->statusCode, 0);
    // An answer of 200 whose JSON is an object and not an array ends on the same error path as a
    // failed connection.
    fake.script(Route::ListWorkouts, {FakeResponse::json(200, R"({"not": "a list"})")});
    EXPECT_EQ(awaitFuture(api.getWorkouts()).error->message, "Network error while fetching workouts");
}

TEST_F(GarminApi, DeleteSchedule)
{
    EXPECT_TRUE(awaitFuture(api.deleteWorkoutSchedule(5001)).value);
    EXPECT_EQ(fake.requests(Route::DeleteSchedule).at(0).path, "/api/garmin/workout-api/schedule/5001");
    fake.scriptStatus(Route::DeleteSchedule, 404);
    // Deleting a schedule that is already gone counts as an error and not as done, so a caller
    // that wants to ignore it has to check for 404 itself.
    const auto missing = awaitFuture(api.deleteWorkoutSchedule(5001));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error->message, "Garmin service temporarily unavailable. Please try again later.");
    EXPECT_EQ(missing.error->statusCode, 404);
}

TEST_F(GarminApi, ListParsesTheWorkouts)
{
    fake.script(Route::ListWorkouts, {FakeResponse::json(200, R"([{"workoutId": 3, "workoutName": "A", "sport": "RUNNING"}])")});
    const auto listed = awaitFuture(api.getWorkouts());
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value.size(), 1u);
    EXPECT_EQ(listed.value[0].workoutId, 3);
}

// A template id that is not a number leads straight to a create, without trying an update first.
// That differs from exportPlannedSession, which refuses such an id.
TEST_F(GarminApi, SyncingATemplateUpdatesItsWorkoutOrCreatesOne)
{
    const GarminTemplateExportService sync(api);
    EXPECT_EQ(awaitFuture(sync.syncTemplateToGarmin(synced("42"))), QStringLiteral("42"));
    EXPECT_EQ(awaitFuture(sync.syncTemplateToGarmin(synced("not a number"))), QStringLiteral("1001"));
    EXPECT_EQ(fake.requests(Route::UpdateWorkout).size(), 1u);
    const auto created = fake.requests(Route::CreateWorkout);
    ASSERT_EQ(created.size(), 1u);
    // The provider comes from turning the template into a workout. The hand-built workout in the
    // create test above has none, so its body lacks this key.
    EXPECT_TRUE(created[0].body.find(R"("workoutProvider":"Zavoriz")") != std::string::npos);
}

// The kind is the noun put into some of the messages: 403 with "schedule" speaks of creating
// schedules, and the fallback of syncing a schedule. The 400, 401, 412 and 429 texts here do not
// show it.
struct StatusCase {
    int status;
    const char *kind;
    const char *message;
};

class GarminStatusMessages : public ::testing::TestWithParam<StatusCase> {};

TEST_P(GarminStatusMessages, NameWhatToDo)
{
    EXPECT_EQ(GarminApiService::messageForStatus(GetParam().status, QString::fromLatin1(GetParam().kind)),
              QString::fromUtf8(GetParam().message));
}

// 418 stands for a status without a text of its own and so shows the fallback. The 404 text is
// checked by the delete and retry tests above.
INSTANTIATE_TEST_SUITE_P(
    Statuses, GarminStatusMessages,
    ::testing::Values(
        StatusCase{400, "workout", "Invalid workout data sent to Garmin. Please check your workout structure."},
        StatusCase{401, "schedule", "Garmin authentication expired. Please reconnect your Garmin account."},
        StatusCase{403, "schedule", "Access denied. You may not have permission to create schedules in Garmin Connect."},
        StatusCase{412, "workout", "Missing workout import permissions. Please grant Garmin Connect workout import access."},
        StatusCase{429, "workout", "Too many requests to Garmin. Please wait a few minutes and try again."},
        StatusCase{418, "schedule", "Failed to sync schedule to Garmin Connect. Please try again later."}));

// Each failure of a conversation with Garmin: what the caller gets back (the export's error, or
// none/empty for the calls that give none) and the line the log keeps.
struct FailureCase {
    // Becomes the end of the test's name, so it must be unique in the table and use just letters,
    // digits and underscores, as GoogleTest requires.
    const char *name;
    std::function<void(testing::FakeGarminWorkoutApi &)> script;
    // Runs the call; gives the error text the caller sees (empty when it gets none).
    std::function<QString(const GarminApiService &)> run;
    const char *error;
    const char *logLine;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base next
// to the one the fixture already has.
class GarminApiFailures : public GarminApi, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GarminApiFailures, ReachTheCallerAndTheLog)
{
    const FailureCase &c = GetParam();
    c.script(fake);
    // Has to exist before the call runs, or the line it should catch would be logged too early.
    const zavoriz::testing::LogCapture log;
    EXPECT_EQ(c.run(api), QString::fromUtf8(c.error));
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.logLine))) << log.messages().join('\n').toStdString();
}

// The table's entries get only the service, not the fixture, so this function builds its own
// session and template. The workout id is numeric so that the export gets past its checks and
// sends a request.
QString exportError(const GarminApiService &api)
{
    TrainingSessionTemplate t;
    t.id = QStringLiteral("t1");
    t.title = QStringLiteral("Tempo");
    t.workoutType = WorkoutType::Run;
    t.garminWorkoutId = QStringLiteral("9");
    PlannedTrainingSession s;
    s.id = QStringLiteral("p1");
    s.templateId = t.id;
    s.scheduledDate = QDateTime(QDate(2025, 3, 7), QTime(8, 0));
    const GarminApiExportResult result = awaitFuture(api.exportPlannedSession(s, t));
    EXPECT_FALSE(result.success);
    return result.error.value_or(QString());
}

// An empty id means the call failed; the table can then expect an empty text for failures that
// only the log explains.
QString createdId(const GarminApiService &api, std::optional<qint64> id)
{
    GarminWorkout w;
    w.workoutId = id;
    w.workoutName = QStringLiteral("Tempo");
    w.sport = QStringLiteral("RUNNING");
    return awaitFuture(api.createOrUpdateWorkout(w)).value_or(QString());
}

// The fixed 5001 turns up again in the log lines the table expects. A delete that succeeds gives
// an empty text, which fails the cases that expect a message.
QString deleteError(const GarminApiService &api)
{
    const auto deleted = awaitFuture(api.deleteWorkoutSchedule(5001));
    return deleted.ok() ? QString() : deleted.error->message;
}

// The template has no Garmin id, so syncing takes the create route, the one its table entry
// scripts to fail.
QString syncedId(const GarminApiService &api)
{
    TrainingSessionTemplate t;
    t.id = QStringLiteral("t1");
    t.title = QStringLiteral("Tempo");
    t.workoutType = WorkoutType::Run;
    return awaitFuture(GarminTemplateExportService(api).syncTemplateToGarmin(t)).value_or(QString());
}

// An answer of 200 with "id" in place of "workoutId" is treated like a failed request. A refused
// delete (403) keeps its own message, while a 503 gives the general network text.
INSTANTIATE_TEST_SUITE_P(
    Conversations, GarminApiFailures,
    ::testing::Values(
        FailureCase{"create_server_error", [](auto &f) { f.scriptStatus(Route::CreateWorkout, 503); },
                    [](const GarminApiService &a) { return createdId(a, std::nullopt); }, "",
                    "Network error while creating workout"},
        FailureCase{"create_answer_without_id",
                    [](auto &f) { f.script(Route::CreateWorkout, {FakeResponse::json(200, R"({"id": 4})")}); },
                    [](const GarminApiService &a) { return createdId(a, std::nullopt); }, "",
                    "Network error while creating workout"},
        FailureCase{"update_server_error", [](auto &f) { f.scriptStatus(Route::UpdateWorkout, 503); },
                    [](const GarminApiService &a) { return createdId(a, 42); }, "",
                    "Network error while updating workout"},
        FailureCase{"delete_server_error", [](auto &f) { f.scriptStatus(Route::DeleteSchedule, 503); }, deleteError,
                    "Network error while deleting schedule", "Error deleting schedule 5001 from Garmin API"},
        FailureCase{"delete_refused", [](auto &f) { f.scriptStatus(Route::DeleteSchedule, 403); }, deleteError,
                    "Access denied. You may not have permission to create schedules in Garmin Connect.",
                    "Failed to delete schedule 5001: 403 - Access denied. You may not have permission to create "
                    "schedules in Garmin Connect."},
        FailureCase{"recreate_refused",
                    [](auto &f) {
                        // Both routes must fail for this case: the 404 on the schedule starts the
                        // recreation, and the 400 stops it. The caller is told about the
                        // recreation, not given the usual text for status 400.
                        f.scriptStatus(Route::CreateSchedule, 404);
                        f.scriptStatus(Route::CreateWorkout, 400);
                    },
                    exportError, "Failed to recreate workout in Garmin. The template may have invalid configuration.",
                    "Failed to recreate workout for template t1"},
        FailureCase{"retry_without_schedule_id",
                    [](auto &f) {
                        // The retry is answered with 200 but no schedule id. The same empty answer
                        // on a first attempt gives a different error, so the text shows how far
                        // the recovery got.
                        f.script(Route::CreateSchedule, {FakeResponse::json(404, "{}"), FakeResponse::json(200, "{}")});
                    },
                    exportError, "Failed to create schedule even after recreating workout for session p1",
                    "Retrying schedule creation for session p1 with recreated workout ID: 1001"},
        FailureCase{"sync_refused", [](auto &f) { f.scriptStatus(Route::CreateWorkout, 429); }, syncedId, "",
                    "Failed to sync template t1 to Garmin"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavoriz
