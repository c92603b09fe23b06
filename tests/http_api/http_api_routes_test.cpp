/*
 * These tests send real HTTP requests to a server running on the local machine and check the
 * status, the JSON body, the log lines and what ends up in the files or the database. The fixture
 * object holds the server together with its directory and database, so a test can prepare data
 * behind the server's back, make a request through the client, and then read the store directly.
 * Refusals are table-driven: a struct holds the request and the expected answer, and one
 * parameterized test runs every row. The expected messages are compared word for word, so a
 * reworded server message needs its row changed too.
 */
#include "http_api/routes/http_api_routes.h"

#include "http_api_test_support.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "planning/templates/file_training_session_template_repository.h"
#include "support/log_capture.h"
#include "training/data/save_training_session.h"
#include "training/register_training_queries.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

using httpapitest::HttpApiFixture;

// One refused query. The name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores. The query is appended to the URL as it stands, so special
// characters in it must already be percent-encoded.
struct QueryCase {
    const char *name;
    const char *query;
    int status;
    const char *message;
};
class HttpApiQueryRefusals : public ::testing::TestWithParam<QueryCase> {};

// Each row gets a fixture of its own, so no row depends on what another did.
TEST_P(HttpApiQueryRefusals, AnswerTheirMessage)
{
    HttpApiFixture api;
    auto r = api.client().Get(std::string("/api/v1/query?") + GetParam().query);
    // A result without an answer has no response to point to, so the test must stop here before
    // anything reads the status or the body.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, GetParam().status) << r->body;
    EXPECT_EQ(httpapitest::bodyOf(r)["message"].toQString(), QString::fromUtf8(GetParam().message)) << r->body;
}

// A valid span of nine days for cases whose fault lies elsewhere. It is joined to the string
// literal beside it by the preprocessor's rules, and starts with an ampersand because it always
// follows another parameter. Tests further down use it too, so it must stay defined to the end.
#define RANGE "&start=2025-01-01T00:00:00Z&end=2025-01-10T00:00:00Z"
// Each row breaks one rule. Empty variables count as missing, while commas around an encoded blank
// are present but yield nothing, hence two messages. The year case is 365 days plus one
// microsecond, just over the limit. The far past pair differs in span: one exceeds 365 days, the
// other is a single day and so gets past that check to the range error. The encoded filters read
// like [{"field":"garmin.sleep","operator":"in","value":1}], and some literals are split inside an
// escape, which joining them restores.
INSTANTIATE_TEST_SUITE_P(
    Parameters, HttpApiQueryRefusals,
    ::testing::Values(
        QueryCase{"no_variables", "start=2025-01-01&end=2025-01-02", 400,
                  "Missing required parameter: variables"},
        QueryCase{"empty_variables", "variables=" RANGE, 400, "Missing required parameter: variables"},
        QueryCase{"only_commas", "variables=,%20," RANGE, 400, "Variables parameter cannot be empty"},
        QueryCase{"no_end", "variables=garmin.sleep&start=2025-01-01", 400,
                  "Missing required parameter: end"},
        QueryCase{"limit_letters", "variables=garmin.sleep&limit=ten" RANGE, 400,
                  "Invalid limit parameter: must be an integer"},
        QueryCase{"limit_zero", "variables=garmin.sleep&limit=0" RANGE, 400,
                  "Limit must be a positive integer"},
        QueryCase{"limit_above", "variables=garmin.sleep&limit=10001" RANGE, 400,
                  "Limit cannot exceed 10000"},
        QueryCase{"bad_date", "variables=garmin.sleep&start=yesterday&end=2025-01-01", 400,
                  "Invalid parameter format: Invalid date format: yesterday"},
        QueryCase{"start_after_end", "variables=garmin.sleep&start=2025-02-01&end=2025-01-01", 400,
                  "Start date must be before end date"},
        QueryCase{"a_year_and_a_microsecond",
                  "variables=garmin.sleep&start=2025-01-01T00:00:00Z&end=2026-01-01T00:00:00.000001Z", 400,
                  "Date range cannot exceed 365 days"},
        QueryCase{"a_far_past_start", "variables=garmin.sleep&start=-582542-02-17&end=2025-01-01", 400,
                  "Date range cannot exceed 365 days"},
        QueryCase{"a_far_past_day", "variables=garmin.sleep&start=-582542-02-17&end=-582542-02-18", 400,
                  "Date is out of range"},
        QueryCase{"bad_variable", "variables=fitbit.steps" RANGE, 400,
                  "Invalid variable format: fitbit.steps"},
        QueryCase{"unsupported_operator",
                  "variables=garmin.sleep&filters=%5B%7B%22field%22%3A%22garmin.sleep%22%2C%22operator%22%3A%"
                  "22in%22%2C%22value%22%3A1%7D%5D" RANGE,
                  400, "Unsupported filter operator: in"},
        QueryCase{"invalid_operator",
                  "variables=garmin.sleep&filters=%5B%7B%22field%22%3A%22garmin.sleep%22%2C%22operator%22%3A%"
                  "22between%22%2C%22value%22%3A1%7D%5D" RANGE,
                  400, "Invalid filter operator: between"},
        QueryCase{"filters_not_array", "variables=garmin.sleep&filters=%7B%7D" RANGE, 400,
                  "Failed to parse query parameters: filters must be a JSON array"},
        QueryCase{"bad_filter_field",
                  "variables=garmin.sleep&filters=%5B%7B%22field%22%3A%22fitbit%22%2C%22operator%22%3A%22eq%"
                  "22%2C%22value%22%3A1%7D%5D" RANGE,
                  400, "Invalid filter field format: fitbit"},
        QueryCase{"rollup_case", "variables=garmin.sleep&rollupType=Avg&rollupTimeframe=day" RANGE, 400,
                  "Invalid rollup type: Avg"}),
    [](const auto &info) { return std::string(info.param.name); });

// The accepted side of the limit that the refusal table tests from above: 2025 has 365 days, so
// from one 1 January to the next is exactly the longest span allowed. It also shows that "tag" is
// a variable without an integration prefix, and that a rollup type is accepted in lower case and
// without a timeframe.
TEST(HttpApiQuery, ExactlyAYearRunsTheQuery)
{
    HttpApiFixture api;
    auto r = api.client().Get("/api/v1/query?variables=garmin.sleep.durationInSeconds,tag&start=2025-01-01T00:00:00Z"
                              "&end=2026-01-01T00:00:00Z&limit=5&rollupType=avg");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    const Value body = httpapitest::bodyOf(r);
    EXPECT_TRUE(body["success"].toBool());
    // The count is compared with the rows in the same answer and not with a fixed number, so the
    // check also holds when the database has no sleep data.
    EXPECT_EQ(body["metadata"]["dataPoints"], Value(qint64(body["data"].size())));
    EXPECT_TRUE(body["metadata"]["integrations"].isList());
}

// Base for the training tests: every test starts with a single stored template, "tmpl-1" titled
// "Intervals", and no planned sessions. Tests below rely on that, such as the one that lists the
// available templates and the one that expects two after creating its own.
class HttpApiTraining : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A separate repository object on the server's directory: the template reaches the server
        // only through the stored file.
        FileTrainingSessionTemplateRepository templates(api.dir.path());
        TrainingSessionTemplate t;
        t.id = QStringLiteral("tmpl-1");
        t.title = QStringLiteral("Intervals");
        t.workoutType = WorkoutType::Run;
        t.createdDate = QDateTime::currentDateTime();
        // Waiting on the result makes sure the template is saved before a request needs it. A
        // fatal failure in SetUp keeps the test body from running, so no test goes on without its
        // template.
        ASSERT_TRUE(templates.saveTemplate(t).result().ok());
    }

    // Takes the body as raw text, so that tests can send JSON of the wrong shape or with wrong
    // types.
    httplib::Result schedule(const std::string &body) { return api.client().Post("/api/v1/training/sessions/schedule", body, "application/json"); }

    HttpApiFixture api;
};

// The answer and the store treat the same input differently: the status comes back in lower case,
// the notes come back with their blanks as sent, but are stored trimmed.
TEST_F(HttpApiTraining, ScheduleReadsTheStatusInAnyCase)
{
    auto r = schedule(R"({"templateId": "tmpl-1", "scheduledDate": "2025-01-15T09:00:00Z", "status": "Completed", "notes": " easy "})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const Value body = httpapitest::bodyOf(r);
    EXPECT_EQ(body["status"].toQString(), "completed");
    EXPECT_EQ(body["scheduledDate"].toQString(), "2025-01-15T09:00:00.000Z");
    EXPECT_EQ(body["notes"].toQString(), " easy ");
    // The compared text stops after the date because the time that follows is on the local clock
    // and depends on the machine's time zone.
    EXPECT_TRUE(body["message"].toQString().startsWith("Training session scheduled successfully for 2025-01-15 "));
    const QList<PlannedTrainingSession> stored = FilePlannedTrainingSessionRepository(api.dir.path()).getPlannedSessions().result();
    // Must be fatal: front() on an empty list is undefined.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front().notes.value_or(""), "easy");
    EXPECT_EQ(stored.front().id, body["sessionId"].toQString());
}

// One date in the list is answered like one "scheduledDate": the instant in UTC, and the message
// with that instant on the local clock, without fraction.
TEST_F(HttpApiTraining, ScheduleOfAListWithOneDateAnswersTheSingleForm)
{
    auto r = schedule(R"({"templateId": "tmpl-1", "scheduledDates": ["2025-01-15T09:00:00.250Z"]})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const Value body = httpapitest::bodyOf(r);
    // The "sessions" key is what would tell the answer for several dates from the one for a single
    // date.
    EXPECT_FALSE(body.contains("sessions")) << r->body;
    EXPECT_FALSE(body["sessionId"].toQString().isEmpty()) << r->body;
    EXPECT_EQ(body["scheduledDate"].toQString(), "2025-01-15T09:00:00.250Z");
    const QDateTime instant(QDate(2025, 1, 15), QTime(9, 0, 0, 250), Qt::UTC);
    // The expected text goes through the same conversion to local time, so it matches in any time
    // zone. The format has no milliseconds, so the 250 of the request show in "scheduledDate" but
    // not here.
    EXPECT_EQ(body["message"].toQString(),
              QStringLiteral("Training session scheduled successfully for ") +
                  instant.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_EQ(FilePlannedTrainingSessionRepository(api.dir.path()).getPlannedSessions().result().size(), 1);
}

// Two dates are sent so that a refusal which had already stored the first one would show up in the
// final check. The details list each template as its id with the title in brackets, here the one
// from SetUp.
TEST_F(HttpApiTraining, ScheduleOfAnUnknownTemplateNamesTheAvailableOnes)
{
    auto r = schedule(R"({"templateId": "nope", "scheduledDates": ["2025-01-15", "2025-01-16"]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(httpapitest::bodyOf(r)["message"].toQString(), "Template with ID \"nope\" not found");
    EXPECT_EQ(httpapitest::bodyOf(r)["details"].toQString(), "Available templates: tmpl-1 (Intervals)");
    EXPECT_TRUE(FilePlannedTrainingSessionRepository(api.dir.path()).getPlannedSessions().result().isEmpty());
}

// With validateTemplate off, an id that matches no template is accepted. The answer repeats the id
// with its blanks, while the list, read back from the store, shows it trimmed: " ghost " becomes
// "ghost".
TEST_F(HttpApiTraining, ScheduleOfSeveralDatesAndTheListAgree)
{
    auto r = schedule(R"({"templateId": " ghost ", "validateTemplate": false, "scheduledDates": ["2025-01-15", "2025-01-16"]})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(httpapitest::bodyOf(r)["sessionsCreated"], Value(2));
    EXPECT_EQ(httpapitest::bodyOf(r)["templateId"].toQString(), " ghost ");
    auto list = api.client().Get("/api/v1/training/sessions");
    ASSERT_TRUE(list);
    EXPECT_EQ(httpapitest::bodyOf(list)["count"], Value(2));
    EXPECT_EQ(httpapitest::bodyOf(list)["sessions"].at(0)["templateId"].toQString(), "ghost");
}

// One refused schedule request: the raw body to post, and the status and message it must get. The
// name follows the same rules as in the query cases.
struct ScheduleRefusal {
    const char *name;
    const char *body;
    int status;
    const char *message;
};
// Takes the parameter through WithParamInterface because HttpApiTraining already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class HttpApiScheduleRefusals : public HttpApiTraining,
                                public ::testing::WithParamInterface<ScheduleRefusal> {};

// The store is read from its file and not through the server, so a session written despite the
// refusal would be found even if the answer looked right.
TEST_P(HttpApiScheduleRefusals, StoreNothing)
{
    auto r = schedule(GetParam().body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, GetParam().status) << r->body;
    EXPECT_EQ(httpapitest::bodyOf(r)["message"].toQString(), QString::fromUtf8(GetParam().message));
    EXPECT_TRUE(FilePlannedTrainingSessionRepository(api.dir.path()).getPlannedSessions().result().isEmpty());
}

// The rows with a fault in another field use the existing "tmpl-1", so a missing template cannot
// be what refuses them. An empty date list counts as no date at all. A templateId of the wrong
// JSON type is answered with 500 and a general message, unlike the faults in a value, which get
// 400 and name the problem.
INSTANTIATE_TEST_SUITE_P(
    Bodies, HttpApiScheduleRefusals,
    ::testing::Values(
        ScheduleRefusal{"not_object", "[1]", 400, "Invalid JSON format in request body"},
        ScheduleRefusal{"blank_template", R"({"templateId": "  ", "scheduledDate": "2025-01-01"})", 400,
                        "Field \"templateId\" is required and cannot be empty"},
        ScheduleRefusal{"no_date", R"({"templateId": "tmpl-1", "scheduledDates": []})", 400,
                        "Either \"scheduledDate\" or \"scheduledDates\" must be provided"},
        ScheduleRefusal{
            "both_dates",
            R"({"templateId": "tmpl-1", "scheduledDate": "2025-01-01", "scheduledDates": ["2025-01-02"]})",
            400, "Provide either \"scheduledDate\" or \"scheduledDates\", not both"},
        ScheduleRefusal{"bad_status",
                        R"({"templateId": "tmpl-1", "scheduledDate": "2025-01-01", "status": "done"})", 400,
                        "Invalid status: done. Valid statuses: scheduled, completed, skipped, rescheduled"},
        ScheduleRefusal{"template_id_number", R"({"templateId": 5, "scheduledDate": "2025-01-01"})", 500,
                        "Failed to schedule training session"}),
    [](const auto &info) { return std::string(info.param.name); });

// The title is trimmed, so " Tempo " is reported as "Tempo", and the workout type is put in lower
// case. The count is 2 because SetUp stored a template first, and the new one is expected after it
// at index 1, with its single step counted.
TEST_F(HttpApiTraining, CreateTemplateStoresItAndListsIt)
{
    auto r = api.client().Post("/api/v1/training/templates",
                               R"({"title": " Tempo ", "workoutType": "RUN", "structure": [{"name": "warm up", "type": "step",
                                   "intensityClass": "warmUp", "length": {"unit": "second", "value": 600}}]})",
                               "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(httpapitest::bodyOf(r)["workoutType"].toQString(), "run");
    EXPECT_EQ(httpapitest::bodyOf(r)["message"].toQString(), "Training template \"Tempo\" created successfully");
    auto list = api.client().Get("/api/v1/training/templates");
    ASSERT_TRUE(list);
    EXPECT_EQ(httpapitest::bodyOf(list)["count"], Value(2));
    EXPECT_EQ(httpapitest::bodyOf(list)["templates"].at(1)["structureSteps"], Value(1));
}

// Everything but totalTimePlanned is valid here. Its text "1" is not converted to a number: the
// request fails with 500 and the general message.
TEST_F(HttpApiTraining, CreateTemplateWithATextNumberIsAServerError)
{
    auto r = api.client().Post("/api/v1/training/templates",
                               R"({"title": "T", "workoutType": "bike", "totalTimePlanned": "1", "structure": [{"name": "s", "type": "step",
                                   "intensityClass": "active", "length": {"unit": "second", "value": 60}}]})",
                               "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(httpapitest::bodyOf(r)["message"].toQString(), "Failed to create training template");
}

TEST(HttpApiMetrics, KnownIntegrationsInAnyCaseAndUnknownOnes)
{
    HttpApiFixture api;
    auto oura = api.client().Get("/api/v1/metrics/OURA");
    ASSERT_TRUE(oura);
    EXPECT_EQ(oura->status, 200);
    EXPECT_GT(httpapitest::bodyOf(oura).size(), 10u);
    // Polar: sleep, stress, training, sensing, then activity metrics.
    auto polar = api.client().Get("/api/v1/metrics/polar");
    ASSERT_TRUE(polar);
    const Value polarVariables = httpapitest::bodyOf(polar);
    // The sizes of the five groups in the order they are listed, 115 in all. The first 27 are
    // sleep variables at indexes 0 to 26, so index 27 must be the first stress one. Adding a Polar
    // variable changes its group's number here, and for sleep also the index below.
    ASSERT_EQ(polarVariables.size(), 27u + 7u + 53u + 13u + 15u);
    EXPECT_TRUE(polarVariables.at(27).toQString().startsWith("polar.stress.")) << polarVariables.at(27).toString().toStdString();
    EXPECT_EQ(polarVariables.at(polarVariables.size() - 1).toQString(), "polar.activity.zone_samples");
    auto other = api.client().Get("/api/v1/metrics/apple_health");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
    EXPECT_EQ(httpapitest::bodyOf(other)["message"].toQString(), "Unknown integration: apple_health");
    EXPECT_EQ(httpapitest::bodyOf(other)["error"].toQString(), "Not Found");
    // Without an integration the path names no route: the catch-all answers.
    auto none = api.client().Get("/api/v1/metrics/");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404);
    // The whole body is compared as text, so its spacing counts. Its shape differs from the
    // refusal above, which carries separate "message" and "error" fields.
    EXPECT_EQ(none->body, "{\"error\": \"Endpoint not found\"}");
}

// With no stored sessions the answer is an empty object, not an error or a list.
TEST(HttpApiSportTypes, GroupsTheStoredTypesPerIntegration)
{
    HttpApiFixture api;
    auto empty = api.client().Get("/api/v1/sport-types");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->body, "{}");
}

// A refusal is logged twice over: a line with the reason, and an error line with the request's
// method and full URL.
TEST(HttpApiQuery, ARefusedQueryIsLoggedWithItsRequest)
{
    HttpApiFixture api;
    // Set up before the request, so that the lines the request causes are captured.
    zavoriz::testing::LogCapture log;
    auto r = api.client().Get("/api/v1/query?variables=garmin.sleep&limit=0" RANGE);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_TRUE(
        log.contains(QStringLiteral("HTTP API: Query validation error: Limit must be a positive integer")));
    EXPECT_TRUE(log.contains(QStringLiteral("HTTP API Error [")));
    // The port is read from the running server, since it is not fixed in the test.
    EXPECT_TRUE(
        log.contains(QStringLiteral("GET http://127.0.0.1:%1/api/v1/query?").arg(api.server->port())));
}

// The request's own text goes into the error line as it came: a % in it (%2F, read from the
// request's %252F) is no place for the line's other figures.
TEST(HttpApiQuery, TheErrorLineKeepsThePercentSignsOfTheRequest)
{
    HttpApiFixture api;
    zavoriz::testing::LogCapture log;
    // httplib decodes the query once, so a%252Fb arrives as a%2Fb. Decoded again it would become
    // a/b, and the check below would not find it.
    auto r = api.client().Get("/api/v1/query?variables=garmin.sleep&limit=0" RANGE "&note=a%252Fb");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_TRUE(log.contains(QStringLiteral("&note=a%2Fb&")));
    // The request sends variables first, but the line ends with it: httplib keeps parameters in a
    // map sorted by name. That is also why another parameter, start, follows the note.
    EXPECT_TRUE(log.contains(QStringLiteral("&variables=garmin.sleep failed (")));
    // To QString::arg the %2 inside %2F looks like a placeholder. If the request's text were
    // filled in before the other figures, one of them would land in it and the last placeholder
    // would be left over as this text.
    EXPECT_FALSE(log.contains(QStringLiteral("(%4ms)")));
}

// A database that refuses the read (here: the table is gone) is a server error naming the step.
TEST(HttpApiQuery, AReadTheDatabaseRefusesIsAServerError)
{
    HttpApiFixture api;
    // Waited for, so that the table is gone before the query runs.
    api.database.execute(QStringLiteral("DROP TABLE garmin_sleeps")).waitForFinished();
    zavoriz::testing::LogCapture log;
    auto r = api.client().Get("/api/v1/query?variables=garmin.sleep.durationInSeconds" RANGE);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500) << r->body;
    EXPECT_EQ(httpapitest::bodyOf(r)["message"].toQString(), "Query execution failed") << r->body;
    EXPECT_TRUE(log.contains(QStringLiteral("HTTP API: Query execution failed")));
}

// A swim recorded without a heart-rate strap: the query gives its distance and no heart rate,
// never a heart rate of 0; nor a load or training effect its watch did not give.
TEST(HttpApiQuery, AValueTheSessionDoesNotHoldIsNull)
{
    // The queries for training variables are registered by this call; the other query tests here
    // read only sleep variables and tags.
    registerTrainingQueries();
    HttpApiFixture api;
    const QDateTime start(QDate(2025, 1, 3), QTime(7, 0), Qt::UTC);
    // Heart rate, cadence, load and training effect are left unset, which is what must come back
    // as null. The start on 3 January lies inside the range queried below, and the end is 1800
    // seconds later to agree with the duration.
    TrainingSubSession swim{.id = QStringLiteral("swim_1"),
                            .sessionId = QStringLiteral("swim"),
                            .type = QStringLiteral("lap_swimming"),
                            .startTime = start,
                            .endTime = start.addSecs(1800),
                            .duration = std::chrono::seconds(1800)};
    swim.totalDistance = 1500;
    TrainingSession session{.id = QStringLiteral("swim"),
                            .type = QStringLiteral("lap_swimming"),
                            .integration = QStringLiteral("garmin"),
                            .date = start,
                            .startTime = start,
                            .endTime = swim.endTime,
                            .duration = swim.duration};
    // The session and its one part carry the same distance, so the expected 1500 does not depend
    // on which of them the query reads.
    session.totalDistance = 1500;
    session.sessions = {swim};
    // The save runs asynchronously; without the wait the query could come before the row exists.
    saveTrainingSession(api.database, session).waitForFinished();

    auto r = api.client().Get("/api/v1/"
                              "query?variables=garmin.training.distance,garmin.training.hr_average,garmin."
                              "training.cadence_max,garmin.training.exercise_load,garmin.training.aerobic_"
                              "training_effect" RANGE);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const Value body = httpapitest::bodyOf(r);
    // One stored session gives one row. Fatal, because the checks below read that row, keyed by
    // full variable names.
    ASSERT_EQ(body["data"].size(), 1u) << r->body;
    const Value &row = body["data"].at(0);
    EXPECT_EQ(row["garmin.training.distance"].toDouble(), 1500) << r->body;
    EXPECT_TRUE(row["garmin.training.hr_average"].isNull()) << r->body;
    EXPECT_TRUE(row["garmin.training.cadence_max"].isNull()) << r->body;
    EXPECT_TRUE(row["garmin.training.exercise_load"].isNull()) << r->body;
    EXPECT_TRUE(row["garmin.training.aerobic_training_effect"].isNull()) << r->body;
}

TEST(HttpApiSportTypes, AReadTheDatabaseRefusesIsAServerError)
{
    HttpApiFixture api;
    api.database.execute(QStringLiteral("PRAGMA foreign_keys = OFF")).waitForFinished();
    api.database.execute(QStringLiteral("ALTER TABLE training_sessions RENAME TO training_sessions_away"))
        .waitForFinished();
    auto r = api.client().Get("/api/v1/sport-types");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500) << r->body;
    EXPECT_EQ(httpapitest::bodyOf(r)["message"].toQString(), "Failed to retrieve sport types") << r->body;
}

}  // namespace
}  // namespace zavoriz
