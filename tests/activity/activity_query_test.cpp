/*
 * Tests the query that turns requested metric names into column lists, reads the Oura, Polar and
 * Garmin tables and returns rows keyed by integration-prefixed metric names. The first tests
 * exercise only the planning step and the SQL text; the fixture tests store rows in a database in
 * a temporary directory and run the whole query. Each insert is waited for before the query
 * starts. A failure is expected to cost as little as possible, one value or one integration, with
 * the rest still returned.
 */
#include "activity/get_activity_summaries_for_range_map.h"
#include "app/await_future.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/garmin_daily_activity.h"
#include "data/tables/oura_activity.h"
#include "data/tables/polar_activity.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using zavoriz::testing::awaitFuture;
using zavoriz::testing::LogCapture;

namespace {

// Rows are stored at local midnight and the query bounds are given the same way, so a row on the
// boundary day matches exactly.
QDateTime dayAt(int month, int day)
{
    return QDateTime(QDate(2024, month, day), QTime(0, 0), Qt::LocalTime);
}

TEST(ActivityQueryPlan, StepsOfOuraAndPolarSelectOnlyTheirColumns)
{
    // One metric name maps to a different column in each table: steps stays steps for Oura and
    // becomes active_steps for Polar.
    const ActivityQueryPlan plan = planActivityQuery(QStringList{"oura.activity.steps", "polar.activity.steps"}, false);
    // The id and the day column lead the list although neither was requested, and BETWEEN takes in
    // both bounds.
    EXPECT_EQ(activitySelectiveStatement("oura_activity_summary", "day", plan.ouraColumns),
              "    SELECT id, day, steps\n    FROM oura_activity_summary\n    WHERE day BETWEEN ? AND ?\n"
              "    ORDER BY day\n    ");
    EXPECT_EQ(activitySelectiveStatement("polar_activity_summary", "date", plan.polarColumns),
              "    SELECT id, date, active_steps\n    FROM polar_activity_summary\n    WHERE date BETWEEN ? AND ?\n"
              "    ORDER BY date\n    ");
    EXPECT_FALSE(plan.ouraSamples);
    EXPECT_FALSE(plan.polarSamples);
}

// One planning case: the requested names and the sample flag, then the exact column lists and
// sample flags expected. Cases are filled by position, so a change in field order must be carried
// into the initialisers below.
struct PlanCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    QStringList variables;
    bool getSamples;
    QStringList oura;
    QStringList polar;
    QStringList garmin;
    bool ouraSamples;
    bool polarSamples;
};

class ActivityQueryPlans : public ::testing::TestWithParam<PlanCase> {};

// Compares whole lists, so an extra, repeated or misplaced column fails just as a missing one
// does.
TEST_P(ActivityQueryPlans, AddTheColumnsTheTablesHave)
{
    const PlanCase &c = GetParam();
    const ActivityQueryPlan plan = planActivityQuery(c.variables, c.getSamples);
    EXPECT_EQ(plan.ouraColumns, c.oura);
    EXPECT_EQ(plan.polarColumns, c.polar);
    EXPECT_EQ(plan.garminColumns, c.garmin);
    EXPECT_EQ(plan.ouraSamples, c.ouraSamples);
    EXPECT_EQ(plan.polarSamples, c.polarSamples);
}

// Each plan starts from the key columns of its table, so an integration with nothing requested
// still lists them. Garmin's total calories have no column of their own and need two. In the case
// with unprefixed names the samples of Oura and Polar are both on although the flag is false; in
// the case with the flag set, only Oura, which a variable names, gets them. An unknown metric adds
// nothing and is no error.
INSTANTIATE_TEST_SUITE_P(
    Variables, ActivityQueryPlans,
    ::testing::Values(
        PlanCase{"garmin_steps", {"garmin.activity.steps"}, false, {"id", "day"}, {"id", "date"},
                 {"summary_id", "day", "steps"}, false, false},
        PlanCase{"polar_active_time_once", {"polar.activity.active_time_minutes"}, false, {"id", "day"},
                 {"id", "date", "duration"}, {"summary_id", "day"}, false, false},
        PlanCase{"garmin_total_is_active_and_bmr", {"garmin.activity.calories_total"}, false, {"id", "day"},
                 {"id", "date"}, {"summary_id", "day", "active_kilocalories", "bmr_kilocalories"}, false, false},
        PlanCase{"missing_columns_add_nothing", {"activity.date", "activity.integration", "activity.hr_samples"}, false,
                 {"id", "day"}, {"id", "date"}, {"summary_id", "day"}, true, true},
        PlanCase{"oura_samples_only_for_oura", {"oura.activity.steps"}, true, {"id", "day", "steps"}, {"id", "date"},
                 {"summary_id", "day"}, true, false},
        PlanCase{"unknown_metric", {"oura.activity.nothing"}, false, {"id", "day"}, {"id", "date"},
                 {"summary_id", "day"}, false, false}),
    [](const ::testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.name); });

class ActivityQuery : public ::testing::Test {
protected:
    // Declared before the database so that it is destroyed after it: members are destroyed in
    // reverse order, and the directory has to outlast the database working in it.
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};

    // Steps are 1000 plus the id, so row 1 carries 1001 and a value can be traced to its row.
    // Passing no alerts stores a null.
    void addPolar(qint64 id, const QDateTime &date, const QString &duration, std::optional<qint64> alerts)
    {
        PolarActivity row;
        row.id = id;
        row.date = date;
        row.created = date;
        row.duration = duration;
        row.activeSteps = 1000 + id;
        row.sedentaryTimeSeconds = 5400;
        row.inactivityAlertCount = alerts;
        row.stepSamples = QStringLiteral("[1,2]");
        // The insert runs asynchronously; without the wait, the query could start before the row
        // is there.
        insertRow(database, polarActivitySummaryTable(), row, OnConflict::Replace).waitForFinished();
    }
    // The class text 0123 is what the samples test expects back unchanged. Steps are alike on each
    // row, so only id and day tell Oura rows apart.
    void addOura(const QString &id, const QDateTime &day)
    {
        OuraActivity row;
        row.id = id;
        row.day = day;
        row.steps = 7000;
        row.class5min = QStringLiteral("0123");
        row.metSampleTimeStamp = day;
        insertRow(database, ouraActivitySummaryTable(), row, OnConflict::Replace).waitForFinished();
    }
    // Active 500 and BMR 1700 add up to the 2200 the total test expects. The heart rates are not
    // set, which the test on zero heart rates relies on.
    void addGarmin(const QString &id, const QDateTime &day)
    {
        GarminDailyActivity row;
        row.summaryId = id;
        row.day = day;
        row.activeKilocalories = 500;
        row.bmrKilocalories = 1700;
        row.steps = 12000;
        insertRow(database, garminDailyActivityEntitiesTable(), row, OnConflict::Replace).waitForFinished();
    }
    // Without integrations the query covers Oura and Polar but not Garmin. Without variables the
    // metrics are not narrowed down, and steps still come.
    ValueList query(const QDateTime &start, const QDateTime &end, bool samples, std::optional<QStringList> integrations,
                    std::optional<QStringList> variables)
    {
        return awaitFuture(getActivitySummariesForRangeMap(database, start, end, samples, integrations, variables));
    }
};

TEST_F(ActivityQuery, RowsCarryThePrefixedMetricsThenTheDomain)
{
    addOura("o1", dayAt(3, 5));
    addPolar(1, dayAt(3, 5), "PT2H5M", 3);
    addGarmin("g1", dayAt(3, 5));
    const ValueList rows =
        query(dayAt(3, 5), dayAt(3, 5), false, std::nullopt, QStringList{"oura.activity.steps", "polar.activity.steps"});
    // Three rows were stored, but Garmin's stays out because no integrations are given. Oura's row
    // comes before Polar's.
    ASSERT_EQ(rows.size(), 2u);
    // Columns come back under metric names, so Oura's day column appears as date. The domain is
    // added last.
    EXPECT_EQ(rows[0].asMap().keys(), (std::vector<QString>{"oura.activity.id", "oura.activity.date",
                                                             "oura.activity.steps", "domainType"}));
    EXPECT_EQ(rows[0]["oura.activity.date"], Value(dayAt(3, 5)));
    EXPECT_EQ(rows[1].asMap().keys(), (std::vector<QString>{"polar.activity.id", "polar.activity.date",
                                                             "polar.activity.steps", "domainType"}));
    // 1000 plus id 1, read from active_steps.
    EXPECT_EQ(rows[1]["polar.activity.steps"], Value(1001));
    EXPECT_EQ(rows[1]["domainType"], Value("activity"));
}

TEST_F(ActivityQuery, PolarDurationBecomesMinutesAndNullsStayOut)
{
    addPolar(1, dayAt(3, 5), "PT2H5M", std::nullopt);
    // The second row has an empty duration, the first a null alert count. They are treated
    // differently: the empty text gives 0 minutes, the null leaves its key out.
    addPolar(2, dayAt(3, 6), "", 2);
    const ValueList rows = query(dayAt(3, 5), dayAt(3, 6), false, QStringList{"polar"},
                                 QStringList{"polar.activity.active_time_minutes", "polar.activity.inactivity_alerts",
                                             "polar.activity.sedentary_time"});
    ASSERT_EQ(rows.size(), 2u);
    // PT2H5M is 2 * 60 + 5 = 125 minutes.
    EXPECT_EQ(rows[0]["polar.activity.active_time_minutes"], Value(125));
    EXPECT_FALSE(rows[0].contains("polar.activity.inactivity_alerts"));
    // This query passes the stored seconds through, while the reads that build DailyActivity
    // records turn them into minutes.
    EXPECT_EQ(rows[0]["polar.activity.sedentary_time"], Value(5400));
    EXPECT_EQ(rows[1]["polar.activity.active_time_minutes"], Value(0));
    EXPECT_EQ(rows[1]["polar.activity.inactivity_alerts"], Value(2));
    // Catches the raw duration text slipping through under some other key beside the converted
    // minutes.
    for (const Value &row : rows)
        for (const auto &[key, value] : row.asMap())
            EXPECT_FALSE(value.isString() && value.toQString().startsWith("PT")) << key.toStdString();
}

TEST_F(ActivityQuery, SamplesBringTheStoredTextsAndTheEndTakesADayMore)
{
    addOura("o1", dayAt(3, 5));
    addOura("o2", dayAt(3, 6));
    addOura("o3", dayAt(3, 7));
    // The end of 5 March moves to 6 March and is inclusive, so the days stored at midnight on the
    // 5th and 6th match and the 7th does not.
    const ValueList rows = query(dayAt(3, 4), dayAt(3, 5), true, QStringList{"oura"}, QStringList{"oura.activity.steps"});
    ASSERT_EQ(rows.size(), 2u);
    // The classes are not among the variables; asking for samples brings them, as stored text and
    // not split into slots.
    EXPECT_EQ(rows[0]["oura.activity.activity_classes"], Value("0123"));
    EXPECT_EQ(rows[1]["oura.activity.date"], Value(dayAt(3, 6)));
}

TEST_F(ActivityQuery, GarminTotalIsActivePlusBmrAndGarminOnlyWhenNamed)
{
    addGarmin("g1", dayAt(3, 5));
    // Naming a Garmin metric is not enough: the integration itself has to be in the list.
    EXPECT_TRUE(query(dayAt(3, 5), dayAt(3, 5), false, std::nullopt, QStringList{"garmin.activity.steps"}).empty());
    const ValueList rows =
        query(dayAt(3, 5), dayAt(3, 5), false, QStringList{"garmin"}, QStringList{"garmin.activity.calories_total"});
    ASSERT_EQ(rows.size(), 1u);
    // 500 + 1700 = 2200. The BMR part read for the sum also appears under its own key.
    EXPECT_EQ(rows[0]["garmin.activity.calories_total"], Value(2200));
    EXPECT_EQ(rows[0]["garmin.activity.calories_bmr"], Value(1700));
    EXPECT_EQ(rows[0]["garmin.activity.id"], Value("g1"));
}

// Garmin's daily tables hold 0 where a day has no heart rate (the columns cannot be empty): a
// heart rate of 0 is no measurement, so it stays out of the row as a null does, and a graph of
// resting heart rate has no points at 0 on the days the watch was not worn.
TEST_F(ActivityQuery, AGarminHeartRateOfZeroIsNotAMeasurement)
{
    addGarmin("g1", dayAt(3, 5));
    GarminDailyActivity worn;
    worn.summaryId = QStringLiteral("g2");
    worn.day = dayAt(3, 6);
    worn.minHeartRateInBeatsPerMinute = 44;
    worn.maxHeartRateInBeatsPerMinute = 151;
    worn.averageHeartRateInBeatsPerMinute = 71;
    worn.restingHeartRateInBeatsPerMinute = 52;
    // Inserted directly because addGarmin() sets no heart rates.
    insertRow(database, garminDailyActivityEntitiesTable(), worn, OnConflict::Replace).waitForFinished();
    const QStringList heartRates{"garmin.activity.hr_min", "garmin.activity.hr_max",
                                 "garmin.activity.hr_average", "garmin.activity.hr_resting"};
    const ValueList rows = query(dayAt(3, 5), dayAt(3, 6), false, QStringList{"garmin"},
                                 heartRates + QStringList{"garmin.activity.steps"});
    ASSERT_EQ(rows.size(), 2u);
    for (const QString &metric : heartRates)
        EXPECT_FALSE(rows[0].contains(metric)) << metric.toStdString();
    EXPECT_EQ(rows[0]["garmin.activity.steps"], Value(12000)); // other figures of that day stay
    EXPECT_EQ(rows[1]["garmin.activity.hr_min"], Value(44));
    EXPECT_EQ(rows[1]["garmin.activity.hr_max"], Value(151));
    EXPECT_EQ(rows[1]["garmin.activity.hr_average"], Value(71));
    EXPECT_EQ(rows[1]["garmin.activity.hr_resting"], Value(52));
}

TEST_F(ActivityQuery, AFailingIntegrationGivesNoRowsAndTheOthersStillCome)
{
    addOura("o1", dayAt(3, 5));
    addGarmin("g1", dayAt(3, 5));
    awaitFuture(database.execute("DROP TABLE garmin_daily_activity_entities"));
    // Garmin is named first, so a failure that ended the whole query would lose Oura's row too.
    const ValueList rows = query(dayAt(3, 5), dayAt(3, 5), false, QStringList{"garmin", "oura"}, std::nullopt);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["oura.activity.steps"], Value(7000));
}

TEST_F(ActivityQuery, AnUnreadableDurationGivesZeroMinutesAndIsLogged)
{
    // Has to exist before the query runs, so that it is there when the message is logged.
    LogCapture log;
    // The reading is lenient; only a number past 64 bits fails it.
    addPolar(1, dayAt(3, 5), "PT99999999999999999999H", std::nullopt);
    const ValueList rows = query(dayAt(3, 5), dayAt(3, 5), false, QStringList{"polar"},
                                 QStringList{"polar.activity.active_time_minutes", "polar.activity.steps"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["polar.activity.active_time_minutes"], Value(0));
    // The other figures of the row survive a duration that cannot be read.
    EXPECT_EQ(rows[0]["polar.activity.steps"], Value(1001));
    EXPECT_TRUE(log.contains(QStringLiteral("Error parsing duration 'PT99999999999999999999H': ")));
}

TEST_F(ActivityQuery, AStoredValueOfAnotherKindSkipsOnlyItsColumnAndIsLogged)
{
    LogCapture log;
    addPolar(1, dayAt(3, 5), "PT2H5M", 3);
    addOura("o1", dayAt(3, 5));
    // Raw SQL is needed here because the typed row structs could not put text where a number
    // belongs.
    awaitFuture(database.execute("UPDATE polar_activity_summary SET active_steps = 'many'"));
    awaitFuture(database.execute("UPDATE oura_activity_summary SET steps = 'lots'"));
    const ValueList rows = query(
        dayAt(3, 5), dayAt(3, 5), false, QStringList{"oura", "polar"},
        QStringList{"polar.activity.steps", "polar.activity.active_time_minutes", "oura.activity.steps"});
    ASSERT_EQ(rows.size(), 2u);
    // A value of the wrong kind leaves its key out, where an unreadable duration gives 0. The row
    // itself stays, as the active time below shows.
    EXPECT_FALSE(rows[0].contains("oura.activity.steps"));
    EXPECT_FALSE(rows[1].contains("polar.activity.steps"));
    EXPECT_EQ(rows[1]["polar.activity.active_time_minutes"], Value(125));
    // The message names the table's column, active_steps, and not the metric that was requested.
    EXPECT_TRUE(log.contains(QStringLiteral("Error reading column 'active_steps' from Polar data: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Error reading column 'steps' from Oura data: ")));
}

}  // namespace
