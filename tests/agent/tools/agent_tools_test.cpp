/*
 * Drives the agent's tools the way the agent does: a tool takes one Value of arguments, and its
 * future is pumped through the event loop until the JSON-like answer is there. The tests compare
 * that answer with what the call left behind: rows in a database or files under a temporary
 * directory, widgets pushed to the shared render controller, or view requests caught by a
 * callback. Bad arguments go through tables of cases that pin the exact error texts. The query
 * tool reports such errors by exception, while the planner, view and widget tools answer with
 * success false, an error and a message.
 */
#include "agent/tools/agent_tools.h"
#include "agent/tools/mcp.h"
#include "agent/tools/sport_types_tool.h"
#include "agent/tools/template_tools.h"
#include "agent/tools/view_tools.h"
#include "agent/tools/widget_render_controller.h"
#include "agent/tools/zavoriz_query_tool.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_sleep.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "planning/templates/file_training_session_template_repository.h"
#include "planning/templates/template_editor_updates.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <memory>

namespace zavoriz {
namespace {

// Runs the event loop until the tool's answer is there (tools continue on the UI thread).
template <typename T> T awaitAnswer(QFuture<T> future)
{
    // The deadline ends the pumping after 20 seconds, so a tool that keeps the loop busy without
    // finishing cannot spin here for good.
    QDeadlineTimer deadline(20000);
    // Blocking on the future instead would deadlock a tool whose continuation is queued to this
    // thread, because nobody would run that continuation. The 20 is the most milliseconds one pass
    // may spend on events before the future is looked at again.
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // An exception stored in the future is rethrown here, so a tool that fails by throwing fails
    // the calling test.
    return future.result();
}

// Every widget the tools push while it lives.
struct PushedWidgets {
    // The connected lambda captures this, so the object has to stay where it was built. Create it
    // before calling the tool under test, since widgets pushed earlier are not replayed into the
    // list.
    PushedWidgets()
    {
        // No receiver object is passed, so the lambda runs directly in the thread that emits the
        // signal, and the connection does not end by itself when this struct goes away.
        connection = QObject::connect(
            &WidgetRenderController::instance(), &WidgetRenderController::widgetAdded,
            [this](std::shared_ptr<const WidgetWithSchema> w, quint64) { widgets.push_back(w); });
    }
    // The controller is a shared instance that outlives the test. Without the disconnect, a widget
    // pushed by a later test would call a lambda whose this is gone.
    ~PushedWidgets() { QObject::disconnect(connection); }
    // Runs what is queued on the event loop at this moment, so a push that was posted and not made
    // directly is in the list before the test counts it.
    void settle() { QCoreApplication::processEvents(); }
    // Shared ownership keeps a widget readable for the asserts, whatever the controller does with
    // its own reference.
    std::vector<std::shared_ptr<const WidgetWithSchema>> widgets;
    QMetaObject::Connection connection;
};

// The list comparison is sensitive to order as well as to content, so adding, renaming or moving a
// tool has to be matched here.
TEST(AgentTools, RegisterElevenToolsInTheirFixedOrder)
{
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    MCP registry;
    // The last two services stay empty. That is enough here because the tools are registered and
    // listed but not run.
    registerAgentTools(registry, AgentToolServices{&db, dir.path(), {}, {}});
    EXPECT_EQ(registry.registeredTools(),
              (QStringList{"sqlite_query", "zavoriz_query", "show_widget", "create_training_template",
                           "list_training_templates", "schedule_training_session", "get_users_sport_types",
                           "get_training_session_by_id", "open_sleep_session", "open_training_session",
                           "open_daily_activity"}));
}

// --- zavoriz_query ---------------------------------------------------------------------------

class ZavorizQueryTool : public ::testing::Test {
protected:
    // Replaces the fetch of the sleep domain, so the tests decide which rows the query tool works
    // on and can see which range it asked for.
    ZavorizQueryTool()
    {
        context.database = &db;
        context.fetchOverrides["sleep"] = [this](const MetricQueryContext &,
                                                 const DomainFetchRequest &request) {
            // Keeps the range the tool worked out from its arguments. This is how the tests check
            // quick selections, which do not show up in the rows.
            ranges.push_back({request.start, request.end});
            // The same two rows come back for whatever range is asked: Wednesday 6 March 2024 with
            // bedtime, score and HRV, and Thursday 7 March with a score alone. Row counts in the
            // tests therefore change through roll-up, not through the range.
            return QtFuture::makeReadyFuture(ValueList{Value::map({{"domainType", "sleep"},
                                                                   {"date", "2024-03-06"},
                                                                   {"id", "s1"},
                                                                   {"bedtime_start_time", "01:00"},
                                                                   {"oura.sleep.score", 80},
                                                                   {"oura.sleep.hrv", 41}}),
                                                       Value::map({{"domainType", "sleep"},
                                                                   {"date", "2024-03-07"},
                                                                   {"id", "s2"},
                                                                   {"oura.sleep.score", 70}})});
        };
    }
    // Returns the message of the exception a query fails with, or a null string when it succeeds.
    // The call and the wait are both inside the try, so it makes no difference whether the tool
    // throws at once or stores the exception in its future, which waitForFinished rethrows.
    QString error(const Value &arguments)
    {
        try {
            zavorizQueryTool(context, arguments, now).waitForFinished();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    // The directory is declared before the database that lives in it. Members are destroyed in
    // reverse order, so the database is closed before its files are removed.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    MetricQueryContext context;
    std::vector<std::pair<QDateTime, QDateTime>> ranges;
    // A fixed clock, handed to the tool as its idea of now, keeps relative ranges the same on
    // whatever day the tests run.
    const QDateTime now{QDate(2024, 3, 20), QTime(12, 0)};
};

// Nine days and one variable stay below the weekly roll-up, and date combining is off, so the rows
// arrive one per fetched night and their keys can be checked directly.
TEST_F(ZavorizQueryTool, RowsKeepDatesTimesAskedVariablesAndIdentity)
{
    const Value rows = awaitAnswer(zavorizQueryTool(
        context,
        Value::map(
            {{"variables", Value::list({"oura.sleep.score"})},
             {"dateRange", Value::map({{"start", "2024-03-01T00:00:00"}, {"end", "2024-03-10T00:00:00"}})},
             {"performDateCombining", false}}),
        now));
    // An assert and not an expect, because the next line indexes the list and would read past its
    // end if no rows came.
    ASSERT_EQ(rows.asList().size(), 2u);
    const Value &row = rows.asList()[0];
    // The order of keys is part of the check. The fetched row has id ahead of the bedtime, while
    // the answer gives the date and time fields first, then the asked variable, and the identity
    // last.
    EXPECT_EQ(row.asMap().keys(),
              (std::vector<QString>{"date", "bedtime_start_time", "oura.sleep.score", "id"}));
    // The fetch delivered hrv too, but the arguments asked for the score alone, so the tool has to
    // filter what it passes on.
    EXPECT_FALSE(row.contains("oura.sleep.hrv"));
    EXPECT_FALSE(row.contains("domainType"));
}

TEST_F(ZavorizQueryTool, AQuickSelectionNameGivesItsRangeAndAnUnknownOneTheLast28Days)
{
    // Runs a query with the named range and returns the range that reached the fetch. Clearing
    // first makes the front entry belong to this call and not to the previous one.
    const auto ask = [this](const char *type) {
        ranges.clear();
        awaitAnswer(zavorizQueryTool(context,
                                     Value::map({{"variables", Value::list({"oura.sleep.score"})},
                                                 {"dateRange", Value::map({{"type", type}})}}),
                                     now));
        // If the fetch was never reached, a pair of invalid dates comes back. The expectations
        // below then fail with a readable difference where front() on an empty vector would be
        // undefined.
        return ranges.empty() ? std::pair<QDateTime, QDateTime>{} : ranges.front();
    };
    const auto month = ask("previousCalendarMonth");
    // With now at 20 March 2024 the previous calendar month is February, so the range has to start
    // on its first day and not 30 days back.
    EXPECT_EQ(month.first.date(), QDate(2024, 2, 1));
    // This is not one of the names the tool knows. It falls back to 28 days without an error, so a
    // wrong name from the agent still yields data.
    const auto unknown = ask("lastMonth");
    EXPECT_EQ(unknown.first.daysTo(unknown.second), 28);
}

// Pins the texts word for word, since they are what the caller gets to correct its arguments.
TEST_F(ZavorizQueryTool, WrongArgumentsFailWithTheirMessages)
{
    // A valid range and a valid variable list, shared by the cases so that what is left wrong in a
    // case is the thing its message names.
    const Value range = Value::map({{"start", "2024-03-01T00:00:00"}, {"end", "2024-03-10T00:00:00"}});
    const Value one = Value::list({"oura.sleep.score"});
    struct Case {
        Value arguments;
        const char *message;
    };
    const Case cases[] = {
        {Value::map({{"dateRange", range}}), "Invalid argument(s): Variables list cannot be empty"},
        {Value::map({{"variables", one}}),
         "Invalid argument(s): Date range must have either \"type\" or both \"start\" and \"end\" fields"},
        {Value::map({{"variables", one},
                     {"dateRange", Value::map({{"start", "yesterday"}, {"end", "2024-03-10"}})}}),
         "Invalid argument(s): Invalid date format. Use ISO8601 format (e.g., \"2025-01-01T00:00:00Z\")"},
        {Value::map({{"variables", one},
                     {"dateRange", Value::map({{"start", "2024-03-10"}, {"end", "2024-03-01"}})}}),
         "Invalid argument(s): End date cannot be before start date"},
        {Value::map(
             {{"variables", one},
              {"dateRange", range},
              {"filters",
               Value::map({{"dataField", "oura.sleep.score"}, {"comparison", "LessThan"}, {"value", 5}})}}),
         "Invalid argument(s): Invalid filters format: Invalid operator: LessThan"},
        {Value::map(
             {{"variables", one}, {"dateRange", range}, {"filters", Value::map({{"comparison", "<"}})}}),
         "Invalid argument(s): Invalid filters format: Filter must have dataField and operator"},
        {Value::map({{"variables", one}, {"dateRange", range}, {"rollupType", "Median"}}),
         "Invalid argument(s): Invalid rollup type: Median. Supported types: avg, min, max, sum, count"},
        {Value::map({{"variables", one}, {"dateRange", range}, {"rollupTimeframe", "fortnight"}}),
         "Invalid argument(s): Invalid rollup timeframe: fortnight. Supported timeframes: second, "
         "fiveSecond, min, fiveMin, "
         "hour, day, week, month, year"},
    };
    // The message is streamed on failure to tell which row of the table broke, as the cases share
    // one line.
    for (const Case &c : cases)
        EXPECT_EQ(error(c.arguments), QString::fromUtf8(c.message)) << c.message;
    // Any letter case of the roll-up names is accepted.
    EXPECT_EQ(error(Value::map({{"variables", one},
                                {"dateRange", range},
                                {"rollupType", "AVERAGE"},
                                {"rollupTimeframe", "FiveMin"}})),
              QString());
}

// The weekly roll-up needs both conditions: more than one variable and a range longer than 60
// days. The three calls vary one condition at a time and read the result from the row count.
TEST_F(ZavorizQueryTool, TwoVariablesOverMoreThanSixtyDaysRollUpToWeeks)
{
    // Queries from 1 January 2024 up to the given end. Two rows back means the nights stayed
    // separate; one row means they were merged into their common week.
    const auto rowsFor = [this](const char *end, QStringList variables) {
        ValueList names;
        for (const QString &v : variables)
            names.push_back(v);
        return awaitAnswer(zavorizQueryTool(
                               context,
                               Value::map({{"variables", Value(names)},
                                           {"dateRange",
                                            Value::map({{"start", "2024-01-01T00:00:00"}, {"end", end}})},
                                           {"performDateCombining", false}}),
                               now))
            .asList();
    };
    // A weekly roll-up joins the Wednesday and the Thursday.
    EXPECT_EQ(rowsFor("2024-03-01T00:00:00", {"oura.sleep.score", "oura.sleep.hrv"}).size(), 2u); // 60 days
    // January has 31 days and February 2024 has 29, so 1 March is exactly 60 days after the start
    // and still daily. One day more makes 61 and crosses the limit.
    EXPECT_EQ(rowsFor("2024-03-02T00:00:00", {"oura.sleep.score", "oura.sleep.hrv"}).size(), 1u); // 61 days
    // The same 61 days with a single variable keep the daily rows, so length alone does not
    // trigger the roll-up.
    EXPECT_EQ(rowsFor("2024-03-02T00:00:00", {"oura.sleep.score"}).size(), 2u);
}

TEST(IsDateTimeField, NamesDatesAndTimes)
{
    // The decision rests on the name alone and ignores letter case. That is why runtime counts as
    // a time field although the word means a duration.
    for (const char *key :
         {"date", "DateTime", "timestamp", "date_local", "start_date", "bedtime_end_time", "runtime"})
        EXPECT_TRUE(isDateTimeField(QString::fromUtf8(key))) << key;
    // The plural dates is the near miss: containing the word date is not enough to match.
    for (const char *key : {"domainType", "oura.sleep.score", "dates", "id"})
        EXPECT_FALSE(isDateTimeField(QString::fromUtf8(key))) << key;
}

// --- the planner's tools -----------------------------------------------------------------------

class PlannerTools : public ::testing::Test {
protected:
    // The setup is here and not in a constructor because the fatal ASSERT macros return from the
    // function, which a constructor does not allow. A failure here also keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TrainingSessionTemplate t;
        t.title = QStringLiteral("Tempo");
        t.workoutType = WorkoutType::Run;
        t.createdDate = QDateTime::currentDateTime();
        // Writes to the directory that the tests later pass to the tools, so a tool finds this
        // template through its own access to the same files.
        FileTrainingSessionTemplateRepository templates(dir.path());
        const TemplateStoreResult saved = templates.saveTemplate(t).result();
        ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
        // The id comes from the saved record, because the template was handed over without one
        // being set here.
        templateId = saved.record->id;
    }
    // Reads the planned sessions back through a repository of its own, so the tests see what was
    // stored and not just what the tool says it stored.
    QList<PlannedTrainingSession> stored()
    {
        FilePlannedTrainingSessionRepository sessions(dir.path());
        return sessions.getPlannedSessions().result();
    }
    // The smallest structure the create tool accepts in these tests: one active step of 600
    // seconds, which is ten minutes.
    Value step() const
    {
        return Value::map({{"type", "step"},
                           {"intensity", "active"},
                           {"length", Value::map({{"unit", "second"}, {"value", 600.0}})}});
    }
    QTemporaryDir dir;
    QString templateId;
};

TEST_F(PlannerTools, ScheduleStoresEachDateAndShowsEachSession)
{
    // Has to exist before the tool is called, or the widgets it pushes would be missed.
    PushedWidgets pushed;
    const Value answer = awaitAnswer(scheduleTrainingSessionTool(
        dir.path(),
        Value::map({{"templateId", templateId},
                    {"scheduledDates", Value::list({"2030-05-01T07:00:00", "2030-05-03T07:00:00"})},
                    {"status", "Completed"},
                    {"notes", "  legs  "}})));
    pushed.settle();
    // Prints the whole answer on failure, since its error field explains why the scheduling was
    // refused.
    ASSERT_TRUE(answer["success"].toBool()) << answer.toJsonText().constData();
    EXPECT_EQ(answer["sessionsCreated"], Value(2));
    EXPECT_EQ(answer["message"], Value("Successfully scheduled 2 training sessions"));
    // The status was sent as Completed. It is matched without regard to case and answered in its
    // lower-case form.
    EXPECT_EQ(answer["sessions"].asList()[1]["status"], Value("completed"));
    EXPECT_EQ(answer["sessions"].asList()[0]["notes"], Value("  legs  ")); // as sent; stored trimmed
    const QList<PlannedTrainingSession> sessions = stored();
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0].notes, std::optional<QString>("legs"));
    // The time was sent without an offset, so it is read as local time, which is also what this
    // QDateTime constructor builds.
    EXPECT_EQ(sessions[1].scheduledDate, QDateTime(QDate(2030, 5, 3), QTime(7, 0)));
    // One widget per stored session, in the order of the dates. The template travels in the
    // widget's data, so the title Tempo can be shown from there.
    ASSERT_EQ(pushed.widgets.size(), 2u);
    EXPECT_EQ(pushed.widgets[0]->widgetJson["type"], Value("planned_session_snippet"));
    EXPECT_EQ(pushed.widgets[0]->data["template"]["title"], Value("Tempo"));

    // The single-date form answers differently: status and notes sit at the top level, and the
    // message names the time. With neither given, the status becomes scheduled and the notes are
    // null.
    const Value one = awaitAnswer(scheduleTrainingSessionTool(
        dir.path(), Value::map({{"templateId", templateId}, {"scheduledDate", "2030-05-04T09:30:00"}})));
    EXPECT_EQ(one["message"], Value("Training session scheduled successfully for 2030-05-04 09:30:00"));
    EXPECT_EQ(one["status"], Value("scheduled"));
    EXPECT_TRUE(one["notes"].isNull());
}

TEST_F(PlannerTools, ScheduleRefusalsStoreNothing)
{
    // One more than the 366 dates allowed. The entries are identical, so the limit counts what was
    // sent and not the distinct days.
    ValueList tooMany;
    for (int i = 0; i < 367; ++i)
        tooMany.push_back(QStringLiteral("2030-01-01T07:00:00"));
    struct Case {
        Value arguments;
        // A QString here, unlike the other case tables, because the last message contains the
        // template id that is known only at run time.
        QString error;
    };
    const Case cases[] = {
        {Value::map({{"scheduledDate", "2030-05-01T07:00:00"}}),
         "Invalid argument(s): templateId is required and cannot be empty"},
        {Value::map({{"templateId", templateId}}),
         "Invalid argument(s): Either scheduledDate or scheduledDates must be provided"},
        {Value::map({{"templateId", templateId},
                     {"scheduledDate", "2030-05-01"},
                     {"scheduledDates", Value::list({"2030-05-02"})}}),
         "Invalid argument(s): Provide either scheduledDate or scheduledDates, not both"},
        {Value::map({{"templateId", templateId}, {"scheduledDates", Value(tooMany)}}),
         "Invalid argument(s): At most 366 dates can be scheduled at once"},
        {Value::map({{"templateId", templateId}, {"scheduledDate", "next monday"}}),
         "Invalid argument(s): Invalid scheduledDate format. Use ISO8601 format (e.g., "
         "\"2025-01-15T09:00:00Z\")"},
        {Value::map({{"templateId", templateId}, {"scheduledDates", Value::list({"2030-05-02", "soon"})}}),
         "Invalid argument(s): Invalid date format in scheduledDates: soon. Use ISO8601 format (e.g., "
         "\"2025-01-15T09:00:00Z\")"},
        {Value::map({{"templateId", templateId}, {"scheduledDate", "2030-05-01"}, {"status", "done"}}),
         "Invalid argument(s): Invalid status: done. Valid statuses: scheduled, completed, skipped, "
         "rescheduled"},
        {Value::map({{"templateId", "nope"}, {"scheduledDate", "2030-05-01"}}),
         QStringLiteral("Template with ID \"nope\" not found. Available templates: %1 (Tempo)")
             .arg(templateId)},
    };
    // The error stands alone in one field and again behind a fixed prefix in the message, so a
    // single expected text checks both.
    for (const Case &c : cases) {
        const Value answer = awaitAnswer(scheduleTrainingSessionTool(dir.path(), c.arguments));
        EXPECT_FALSE(answer["success"].toBool());
        EXPECT_EQ(answer["error"].toQString(), c.error);
        EXPECT_EQ(answer["message"].toQString(),
                  QStringLiteral("Failed to schedule training session: ") + c.error);
    }
    // Checked once after the whole table. It matters most for the list with one good date and one
    // bad one: the good date must not be stored before the bad one is noticed.
    EXPECT_TRUE(stored().isEmpty());
}

// Creating takes two steps: the tool pushes a card that proposes the template, and the card's
// confirm action stores it.
TEST_F(PlannerTools, CreateProposesTheTemplateAndStoresItUnderANewIdOnConfirm)
{
    PushedWidgets pushed;
    const Value answer =
        awaitAnswer(createTrainingTemplateTool(dir.path(), Value::map({{"title", "  Hills  "},
                                                                       {"workoutType", "RUN"},
                                                                       {"structure", Value::list({step()})},
                                                                       {"distancePlanned", 8000}})));
    pushed.settle();
    ASSERT_TRUE(answer["success"].toBool()) << answer.toJsonText().constData();
    EXPECT_TRUE(answer["requires_confirmation"].toBool());
    // The title was sent with blanks around it and comes back trimmed. The sport, sent as RUN, is
    // likewise brought to lower case in the card's data below.
    EXPECT_EQ(answer["template_title"], Value("Hills"));
    ASSERT_EQ(pushed.widgets.size(), 1u);
    const WidgetWithSchema &card = *pushed.widgets[0];
    // The same id in the card and in the answer ties the two together. It identifies the proposal
    // and not the template that results from it.
    EXPECT_EQ(card.widgetJson["confirmationId"], answer["confirmation_id"]);
    EXPECT_EQ(card.data["template"]["workoutType"], Value("run"));

    // Capturing has to begin before the confirm action, as the log line checked at the end is
    // written while the template is being stored.
    const zavoriz::testing::LogCapture log;
    // The action's future carries no value, which awaitAnswer could not return, so a continuation
    // turns it into a bool.
    awaitAnswer(card.actions.at("confirm")().then([] { return true; }));
    FileTrainingSessionTemplateRepository templates(dir.path());
    const QList<TrainingSessionTemplate> all = templates.getTemplates().result();
    // The template from SetUp plus the confirmed one. The new one comes second, and a count of two
    // also shows that confirming stored it once.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].title, QStringLiteral("Hills"));
    // Storing assigns a fresh id, so the confirmation id cannot be used later to look the template
    // up.
    EXPECT_NE(all[1].id, answer["confirmation_id"].toQString());
    EXPECT_EQ(all[1].distancePlanned, std::optional<double>(8000.0));
    // The log names the id the template was stored under.
    EXPECT_TRUE(log.messages().join('\n').contains("Successfully created training template: " + all[1].id))
        << log.messages().join('\n').toStdString();
}

TEST_F(PlannerTools, CreateRefusalsAndTheEditorMode)
{
    const Value structure = Value::list({step()});
    struct Case {
        Value arguments;
        const char *error;
    };
    // Blanks are treated in two ways: a sport of blanks alone counts as missing, while a leading
    // blank before run makes it an unknown sport, because the value is not trimmed before it is
    // compared.
    const Case cases[] = {
        {Value::map({{"workoutType", "run"}, {"structure", structure}}),
         "Invalid argument(s): Title is required and cannot be empty"},
        {Value::map({{"title", "x"}, {"workoutType", " run"}, {"structure", structure}}),
         "Invalid argument(s): Invalid workoutType:  run. Valid types: swim, bike, run, xTrain, mtb, "
         "strength, xcSki, rowing, "
         "walk, other"},
        {Value::map({{"title", "x"}, {"workoutType", "run"}}),
         "Invalid argument(s): Structure is required and cannot be empty"},
        {Value::map({{"title", "x"}, {"structure", structure}}),
         "Invalid argument(s): WorkoutType is required"},
        {Value::map({{"title", "x"}, {"workoutType", " "}, {"structure", structure}}),
         "Invalid argument(s): WorkoutType is required"},
        {Value::map({{"title", "x"}, {"workoutType", "run"}, {"structure", Value::list({Value(3)})}}),
         "Invalid argument(s): Invalid structure format: a step must be a map"},
        {Value::map({{"title", "x"},
                     {"workoutType", "run"},
                     {"structure", structure},
                     {"structureDisplayUnit", "furlong"}}),
         "Invalid argument(s): Invalid structureDisplayUnit: furlong. Valid units: meter, mile, kilometer, "
         "yard"},
        // With no template editor open the template would be lost.
        {Value::map(
             {{"title", "x"}, {"workoutType", "run"}, {"structure", structure}, {"editor_mode", true}}),
         "No template editor is open"},
    };
    // Has to run before the listener below is connected. The last case expects the refusal for a
    // missing editor, and the listener is what stands in for an open one.
    for (const Case &c : cases) {
        const Value answer = awaitAnswer(createTrainingTemplateTool(dir.path(), c.arguments));
        EXPECT_FALSE(answer["success"].toBool());
        EXPECT_EQ(answer["error"].toQString(), QString::fromUtf8(c.error));
        EXPECT_EQ(answer["message"].toQString(),
                  "Failed to create training template: " + QString::fromUtf8(c.error));
    }

    std::vector<TrainingSessionTemplate> received;
    // Declared after the vector it fills, so it is destroyed first and its connection ends while
    // the vector still exists.
    QObject listener;
    QObject::connect(&templateEditorUpdateController(), &TemplateEditorUpdateController::templateUpdated,
                     &listener, [&](const TrainingSessionTemplate &t) { received.push_back(t); });
    const Value editor =
        awaitAnswer(createTrainingTemplateTool(dir.path(), Value::map({{"title", "Intervals"},
                                                                       {"workoutType", "bike"},
                                                                       {"structure", structure},
                                                                       {"editor_mode", true}})));
    // Delivers an update that may have been queued, so the received list is filled before it is
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor["message"], Value("Template updated in editor. Click Save when ready."));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].workoutType, WorkoutType::Bike);
    FileTrainingSessionTemplateRepository templates(dir.path());
    EXPECT_EQ(templates.getTemplates().result().size(), 1); // the editor saves, not the tool
}

// --- the view tools ----------------------------------------------------------------------------

// The types each integration recorded: integrations in the order first met, each one's distinct
// types sorted by character code (capitals first).
TEST(AgentTools, SportTypesGroupTheRecordedTypesPerIntegration)
{
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    db.open().waitForFinished();
    // The sessions inserted below carry device_id 1, so the device they refer to goes in first.
    db.execute("INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES (1, 's', "
               "'garmin', 'fr', 'watch')")
        .waitForFinished();
    const QDateTime start(QDate(2024, 3, 2), QTime(8, 0), Qt::LocalTime);
    // Polar is met first and therefore leads the answer. Its running appears twice and is reported
    // once, and Rowing sorts ahead of running because capitals have lower character codes.
    const std::vector<std::pair<QString, QString>> rows{{"polar", "running"},
                                                        {"garmin", "running"},
                                                        {"polar", "Rowing"},
                                                        {"garmin", "cycling"},
                                                        {"polar", "running"}};
    // Gives a session its own id and its own hour: s0 starts at 08:00, s1 at 09:00, up to s4 at
    // 12:00. The order in which the integrations are met is then the same by time and by
    // insertion.
    int n = 0;
    for (const auto &[integration, type] : rows) {
        db.execute("INSERT INTO training_sessions (id, type, integration, start_time, end_time, device_id) "
                   "VALUES (?, ?, ?, ?, ?, 1)",
                   {QStringLiteral("s%1").arg(n), type, integration, start.addSecs(3600 * n),
                    start.addSecs(3600 * n + 60)})
            .waitForFinished();
        ++n;
    }
    const Value answer = awaitAnswer(getUsersSportTypesTool(db));
    // Compares the JSON text, so the order of the integrations counts and not just their contents.
    EXPECT_EQ(answer.toJsonText(),
              QByteArray(R"({"polar":["Rowing","running"],"garmin":["cycling","running"]})"));
}

class ViewTools : public ::testing::Test {
protected:
    // The callback records the requests where the application would open a window. It captures
    // this, so the services must not be used after the fixture is gone.
    ViewTools()
    {
        services.database = &db;
        services.openView = [this](const ViewRequest &request) { opened.push_back(request); };
    }
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    ViewToolServices services;
    std::vector<ViewRequest> opened;
};

TEST_F(ViewTools, OpenToolsOpenTheirViewsWithTitles)
{
    Value answer = awaitAnswer(
        openDailyActivityTool(services, Value::map({{"date", "2025-01-05"}, {"integration", "garmin"}})));
    EXPECT_TRUE(answer["success"].toBool());
    // The id is taken as it is, without a lookup: no session s9 is stored, and the view is still
    // requested. The date that comes with it ends up in the title.
    answer = awaitAnswer(
        openSleepSessionTool(services, Value::map({{"sessionId", "s9"}, {"date", "2025-02-10"}})));
    EXPECT_EQ(answer["message"], Value("Sleep session opened successfully"));
    answer = awaitAnswer(openTrainingSessionTool(services, Value::map({{"sessionId", "run-1"}})));
    EXPECT_EQ(answer["message"], Value("Training session opened successfully"));
    // A start time at which no session starts opens nothing and still succeeds.
    answer =
        awaitAnswer(openTrainingSessionTool(services, Value::map({{"sessionId", "2025-01-05T07:00:00Z"}})));
    EXPECT_TRUE(answer["success"].toBool());

    // Four successful calls, but three requests, because the start time matched no session and so
    // opened nothing.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].slot, ViewSlot::ActivityDetails);
    EXPECT_EQ(opened[0].date, QDate(2025, 1, 5));
    EXPECT_EQ(opened[0].integration, QStringLiteral("garmin"));
    EXPECT_EQ(opened[0].title, QStringLiteral("Activity Jan 05, 2025"));
    EXPECT_EQ(opened[1].slot, ViewSlot::SleepDetails);
    EXPECT_EQ(opened[1].text, QStringLiteral("s9"));
    EXPECT_EQ(opened[1].title, QStringLiteral("Sleep Feb 10, 2025"));
    EXPECT_EQ(opened[2].text, QStringLiteral("run-1"));
    // An id without a date leaves nothing to format, so the title is the plain one.
    EXPECT_EQ(opened[2].title, QStringLiteral("Training Session"));
}

// The window reaches 60 seconds to both sides and includes its edge. For 08:00:00 the session at
// 08:01:00 is exactly 60 seconds off and opens; for 07:59:59.500 it is 60.5 seconds off and does
// not, so fractions of a second must not be cut away.
TEST_F(ViewTools, AStartTimeOpensEverySessionStartingWithinAMinuteOfIt)
{
    db.open().waitForFinished();
    db.execute("INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES (1, 's', "
               "'garmin', 'fr', 'watch')")
        .waitForFinished();
    const QDateTime eight(QDate(2025, 1, 5), QTime(8, 0), Qt::LocalTime);
    // Seconds relative to eight o'clock: one before, one exact, one on the edge of the window and
    // one beyond it.
    const std::vector<std::pair<QString, int>> starts{
        {"at_eight", 0}, {"half_a_minute_before", -30}, {"a_minute_after", 60}, {"two_minutes_after", 120}};
    for (const auto &[id, offset] : starts)
        db.execute(
              "INSERT INTO training_sessions (id, type, integration, start_time, end_time, duration_seconds, "
              "device_id) VALUES (?, 'running', 'garmin', ?, ?, 1800, 1)",
              {id, eight.addSecs(offset), eight.addSecs(offset + 1800)})
            .waitForFinished();
    // Asks for a start time and returns the ids of the opened sessions. The ids are sorted, so the
    // tests do not depend on the order in which the views are opened.
    const auto openedFor = [this](const char *time) {
        opened.clear();
        const Value answer =
            awaitAnswer(openTrainingSessionTool(services, Value::map({{"sessionId", time}})));
        EXPECT_EQ(answer["message"], Value("Training session opened successfully")) << time;
        QStringList ids;
        for (const ViewRequest &request : opened)
            ids << request.text;
        ids.sort();
        return ids;
    };
    EXPECT_EQ(openedFor("2025-01-05T08:00:00"),
              QStringList({"a_minute_after", "at_eight", "half_a_minute_before"}));
    // Half a second more than a minute before the next start: that one is not opened.
    EXPECT_EQ(openedFor("2025-01-05T07:59:59.500"), QStringList({"at_eight", "half_a_minute_before"}));
    // The latest session starts at 08:02, 58 minutes earlier. Nothing opens, and the message
    // checked inside the helper still reports success.
    EXPECT_EQ(openedFor("2025-01-05T09:00:00"), QStringList());
}

TEST_F(ViewTools, MissingOrBadArgumentsAnswerFailures)
{
    struct Case {
        // Wrapping the call in a function delays it until the loop runs it, so one table can mix
        // different tools and service sets.
        std::function<QFuture<Value>()> run;
        const char *error;
        const char *message;
    };
    const Case cases[] = {
        {[&] { return openDailyActivityTool(services, Value::map({})); }, "Missing date parameter",
         "Date parameter is required"},
        {[&] {
             // The wrong format is quoted back in the message, so the caller sees which text could
             // not be read.
             return openDailyActivityTool(services, Value::map({{"date", "05/01/2025"}}));
         },
         "Invalid date format", "Could not parse date \"05/01/2025\". Use YYYY-MM-DD format."},
        {[&] { return openSleepSessionTool(services, Value::map({})); },
         "Missing both sessionId and date parameters", "Either sessionId or date must be provided"},
        {[&] {
             // The date is valid but no night is stored, which gets its own error, separate from
             // the one for a date that cannot be parsed.
             return openSleepSessionTool(services, Value::map({{"date", "2025-01-05"}}));
         },
         "No sleep session found", "No sleep data available for the date: 2025-01-05"},
        {[&] {
             return openSleepSessionTool(services, Value::map({{"date", "05/01/2025"}}));
         },
         "Invalid date format or fetch error",
         "Could not parse date \"05/01/2025\" or fetch sleep data. Use YYYY-MM-DD format."},
        {[&] {
             // The text has the right shape but names month 13 and day 40, so checking the pattern
             // alone would let it through.
             return openSleepSessionTool(services, Value::map({{"sessionId", ""}, {"date", "2025-13-40"}}));
         },
         "Invalid date format or fetch error",
         "Could not parse date \"2025-13-40\" or fetch sleep data. Use YYYY-MM-DD format."},
        {[&] { return openTrainingSessionTool(services, Value::map({})); }, "Missing sessionId parameter",
         "sessionId parameter is required"},
        {[&] { return getTrainingSessionByIdTool(services, Value::map({})); },
         "Missing or empty sessionId parameter", "Session ID is required to fetch training session data"},
        {[&] {
             return getTrainingSessionByIdTool(services, Value::map({{"sessionId", ""}}));
         },
         "Missing or empty sessionId parameter", "Session ID is required to fetch training session data"},
        {[&] {
             return getTrainingSessionByIdTool(services, Value::map({{"sessionId", "none"}}));
         },
         "Training session not found", "No training session found with the specified ID"},
        {[&] {
             // Services without an openView callback. The date is valid, so the call gets past the
             // argument checks and fails at the point of opening.
             return openDailyActivityTool(ViewToolServices{}, Value::map({{"date", "2025-01-05"}}));
         },
         "No window can be opened here", "Failed to open activity details due to an internal error"},
        {[&] {
             return openSleepSessionTool(ViewToolServices{}, Value::map({{"sessionId", "s9"}}));
         },
         "No window can be opened here", "Failed to open sleep session due to an internal error"},
    };
    for (const Case &c : cases) {
        const Value answer = awaitAnswer(c.run());
        EXPECT_FALSE(answer["success"].toBool()) << c.message;
        EXPECT_EQ(answer["error"].toQString(), QString::fromUtf8(c.error));
        EXPECT_EQ(answer["message"].toQString(), QString::fromUtf8(c.message));
    }
    // Covers the whole table: a refused call must not have requested a view before it answered.
    EXPECT_TRUE(opened.empty());
}

// A night stored without its provider's id (an export that lacked it) cannot be opened.
TEST_F(ViewTools, ASleepStoredWithoutIdIsRefused)
{
    // The id is the field deliberately left unset; the day, type and bedtimes make it an otherwise
    // ordinary night.
    OuraSleep night;
    night.day = QStringLiteral("2025-01-05");
    night.type = QStringLiteral("long_sleep");
    night.bedtimeStart = QDateTime(QDate(2025, 1, 4), QTime(23, 0));
    night.bedtimeEnd = QDateTime(QDate(2025, 1, 5), QTime(7, 0));
    insertRow(db, ouraSleepsTable(), night).waitForFinished();
    const Value answer = awaitAnswer(openSleepSessionTool(services, Value::map({{"date", "2025-01-05"}})));
    EXPECT_FALSE(answer["success"].toBool());
    EXPECT_EQ(answer["error"].toQString(), "Invalid parameters");
    // This differs from the answer for a date without sleep data, so the night was found and it is
    // the missing id that stops the tool.
    EXPECT_EQ(answer["message"].toQString(), "Could not determine session ID from parameters");
    EXPECT_TRUE(opened.empty());
}

// A database that refuses the read (here: the table is gone) answers the tool's internal error.
TEST_F(ViewTools, AReadTheDatabaseRefusesIsAnInternalError)
{
    db.execute(QStringLiteral("PRAGMA foreign_keys = OFF")).waitForFinished();
    // The database stays open and usable, but a query that names training_sessions now fails
    // because there is no such table.
    db.execute(QStringLiteral("ALTER TABLE training_sessions RENAME TO training_sessions_away"))
        .waitForFinished();
    struct Case {
        std::function<QFuture<Value>()> run;
        const char *message;
    };
    const Case cases[] = {
        {[&] {
             // The argument has to be a start time. That sends the tool to the table, whereas a
             // plain id is opened without a lookup and would succeed here.
             return openTrainingSessionTool(services, Value::map({{"sessionId", "2025-01-05T07:00:00Z"}}));
         },
         "Failed to open training session due to an internal error"},
        {[&] {
             return getTrainingSessionByIdTool(services, Value::map({{"sessionId", "run-1"}}));
         },
         "Failed to retrieve training session due to an internal error"},
    };
    for (const Case &c : cases) {
        const Value answer = awaitAnswer(c.run());
        EXPECT_FALSE(answer["success"].toBool()) << c.message;
        EXPECT_EQ(answer["message"].toQString(), QString::fromUtf8(c.message));
        // The text is only required to be there, because its wording comes from the failed read
        // and not from the tool.
        EXPECT_FALSE(answer["error"].toQString().isEmpty()) << c.message;
    }
    EXPECT_TRUE(opened.empty());
}

TEST(ShowWidgetTool, MarkersFillTheDefaultsAndDropThePlace)
{
    // The widget's own id and its x and y are dropped, and the marker carries the id passed as the
    // first argument. Missing keys are appended after the present ones with their defaults: a 2 by
    // 2 size, empty filters and columns, and the past 7 days.
    EXPECT_EQ(
        generateMarkdownSyntax("w1", Value::map({{"type", "queryValue"}, {"id", "x"}, {"x", 3}, {"y", 1}})),
        QStringLiteral(
            "@@widget[w1] {\"type\":\"queryValue\",\"name\":\"Embedded Widget\",\"width\":2,\"height\":2,"
            "\"filters\":[],\"columns\":[],\"timeRange\":{\"type\":\"past_days\",\"value\":7}}"));
    // Present keys keep their place; a null time range stays.
    EXPECT_EQ(
        generateMarkdownSyntax("w2",
                               Value::map({{"name", nullptr}, {"type", "graph"}, {"timeRange", nullptr}})),
        QStringLiteral(
            "@@widget[w2] {\"name\":\"Embedded Widget\",\"type\":\"graph\",\"timeRange\":null,\"width\":2,"
            "\"height\":2,\"filters\":[],\"columns\":[]}"));

    // The widget may also arrive as JSON text. Its own id is kept here and becomes both the
    // answer's widget_id and the marker's id.
    const Value embedded = awaitAnswer(showWidgetTool(Value::map(
        {{"zavoriz_widget", "{\"type\":\"queryValue\",\"id\":\"mine\"}"}, {"embed_in_markdown", true}})));
    EXPECT_EQ(embedded["widget_id"], Value("mine"));
    EXPECT_TRUE(
        embedded["markdown_syntax"].toQString().startsWith("@@widget[mine] {\"type\":\"queryValue\""));
}

TEST(ShowWidgetTool, ShowsTheRecordOrRefusesWhatIsNoWidget)
{
    PushedWidgets pushed;
    // The other accepted form, a map. Without the embed flag the widget goes to the render
    // controller, where the recorder picks it up.
    const Value shown = awaitAnswer(
        showWidgetTool(Value::map({{"zavoriz_widget", Value::map({{"type", "queryValue"}, {"id", "a"}})}})));
    pushed.settle();
    EXPECT_EQ(shown["message_to_user"], Value("Widget displayed successfully"));
    ASSERT_EQ(pushed.widgets.size(), 1u);
    EXPECT_EQ(pushed.widgets[0]->widgetJson["id"], Value("a"));

    struct Case {
        Value widget;
        const char *error;
    };
    // Three ways of not being a widget: null counts as missing, text that parses to an array is
    // refused because an object is needed, and another type is named in the message.
    const Case cases[] = {
        {Value(), "Invalid argument(s): zavoriz_widget parameter is required"},
        {Value("[1, 2]"),
         "Invalid argument(s): Invalid JSON string for zavoriz_widget parameter: the JSON is not an object"},
        {Value(5),
         "Invalid argument(s): zavoriz_widget parameter must be either a Map or JSON string, got: int"},
    };
    for (const Case &c : cases) {
        const Value answer = awaitAnswer(showWidgetTool(Value::map({{"zavoriz_widget", c.widget}})));
        EXPECT_FALSE(answer["success"].toBool());
        EXPECT_EQ(answer["error"].toQString(), QString::fromUtf8(c.error));
        // This tool puts its text under message_to_user, where the planner and view tools use
        // message.
        EXPECT_EQ(answer["message_to_user"].toQString(),
                  QStringLiteral("Failed to show widget: ") + QString::fromUtf8(c.error));
    }
}

} // namespace
} // namespace zavoriz
