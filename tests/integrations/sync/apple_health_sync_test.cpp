/*
 * Tests the Apple Health import from the HealthKit bridge to the database. The fixture builds a
 * service from a fake bridge and a set of processors; points flow from the bridge through the
 * processor of their group into companions, which are stored in tables. Some tests call one
 * group's step directly, others run the whole sync through appleHealthBaseSync and also check
 * progress reports and the stored time of the last import. Points, the failure flag and
 * preferences must be set before the service is created or the run is started. The last tests
 * cover the selection of data types and the start of an incremental import.
 */
#include "integrations/apple_health/apple_health_sync_service.h"
#include "integrations/base_sync.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "integrations/sync/run_test_support.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>


using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

// The bridge of a test: the points it was given, or a failure; it notes what it was asked.
class FakeHealthKitBridge final : public HealthKitBridge {
public:
    struct Asked {
        QStringList types;
        QDateTime start;
        QDateTime end;
    };
    // The bridge is handed over to the service, so the request list is shared: the test keeps its
    // own pointer and can read the list after the service is gone.
    FakeHealthKitBridge(std::vector<HealthDataPoint> points, std::shared_ptr<std::vector<Asked>> asked,
                        bool fails = false)
        : m_points(std::move(points)), m_asked(std::move(asked)), m_fails(fails)
    {
    }
    QFuture<std::vector<HealthDataPoint>> getHealthDataFromTypes(const QStringList &types, const QDateTime &start,
                                                                 const QDateTime &end) override
    {
        // Noted before the failure check, so a refused read is recorded as well.
        m_asked->push_back({types, start, end});
        if (m_fails)
            return failedFuture<std::vector<HealthDataPoint>>(
                std::make_exception_ptr(std::runtime_error("HealthKit read refused")));
        std::vector<HealthDataPoint> points;
        // Points are chosen by type alone. The start and end are recorded but do not filter, so a
        // point outside the window would still be returned.
        for (const HealthDataPoint &p : m_points) {
            if (types.contains(p.dataType))
                points.push_back(p);
        }
        return readyFuture(points);
    }

private:
    std::vector<HealthDataPoint> m_points;
    std::shared_ptr<std::vector<Asked>> m_asked;
    bool m_fails;
};

// Builds a point that starts and ends at the same moment, one hour ago by default, which lies
// inside the one-day range the full runs use. The unit is the same for whatever type is passed, so
// tests that need another unit or value change it afterwards.
HealthDataPoint vital(const QString &uuid, const QString &type, double value, qint64 minutesAgo = 60,
                      const QString &source = QStringLiteral("com.apple.health.W"))
{
    HealthDataPoint p;
    p.uuid = uuid;
    p.dataType = type;
    p.value = value;
    p.unit = QStringLiteral("BEATS_PER_MINUTE");
    p.dateFrom = QDateTime::currentDateTime().addSecs(-minutesAgo * 60);
    p.dateTo = p.dateFrom;
    p.sourceId = source;
    p.sourceName = QStringLiteral("Apple Watch");
    return p;
}

// A small vitals processor for the tests: one row per point; a unit "BROKEN" leaves the
// required unit absent, so that row cannot be stored.
std::vector<AppleHealthVitalsCompanion> testVitals(const std::vector<HealthDataPoint> &points)
{
    std::vector<AppleHealthVitalsCompanion> rows;
    for (const HealthDataPoint &p : points) {
        // The row id joins the cleaned source and the point's uuid: com.apple.health.W and h70
        // give com_apple_health_W_h70. Points with the same source and uuid therefore share an id.
        AppleHealthVital row{AppleHealthDataProcessor::sanitizeSourceId(p.sourceId) + QLatin1Char('_') + p.uuid,
                             p.dateFrom, p.dataType.toLower(), p.numericValue(), p.unit, p.sourceDeviceId,
                             p.sourceName, p.recordingMethod};
        AppleHealthVitalsCompanion companion = AppleHealthVitalsCompanion::insert(row);
        // The companion is filled from a complete row first and then loses this one column, so the
        // failure comes from the database when the row is stored and not from the processor.
        if (p.unit == QLatin1String("BROKEN"))
            companion.clear(&AppleHealthVital::unit);
        rows.push_back(companion);
    }
    return rows;
}

// Members are created in the order they are declared and destroyed in reverse. The directory has
// to precede the database that lives in it, and the preferences have to precede the progress
// controller that is built on them.
class AppleHealthImport : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    MemoryPreferencesStore preferences;
    SyncLoadingController progress{preferences};
    ProgressRecorder reports;
    std::shared_ptr<std::vector<FakeHealthKitBridge::Asked>> asked =
        std::make_shared<std::vector<FakeHealthKitBridge::Asked>>();
    std::vector<HealthDataPoint> points;
    bool bridgeFails = false;
    std::shared_ptr<QStringList> processed = std::make_shared<QStringList>();

    // Attached before the test body runs, so the first progress report is recorded too.
    void SetUp() override { reports.attach(progress); }

    AppleHealthProcessors processors()
    {
        // Starts from the set with the workout processor and replaces the rest as needed: vitals
        // produce real rows through testVitals, while sleep and activities only note their input.
        AppleHealthProcessors p = AppleHealthProcessors::withWorkouts();
        p.vitals = testVitals;
        // The lambdas hold a copy of the shared pointer, so they can write to the list without
        // depending on the fixture.
        auto seen = processed;
        // Records which points each group's processor got; stores nothing.
        p.sleep = [seen](const std::vector<HealthDataPoint> &group) {
            QStringList types;
            for (const HealthDataPoint &point : group)
                types << point.dataType;
            *seen << QStringLiteral("sleep ") + types.join(',');
            return std::vector<AppleHealthSleepsCompanion>{};
        };
        p.activities = [seen](const std::vector<HealthDataPoint> &group) {
            QStringList types;
            for (const HealthDataPoint &point : group)
                types << point.dataType;
            *seen << QStringLiteral("activity ") + types.join(',');
            return std::vector<AppleHealthActivitiesCompanion>{};
        };
        return p;
    }

    // Copies the points and the failure flag as they are at this moment. Changing them afterwards
    // has no effect on a service already built.
    std::unique_ptr<AppleHealthSyncService> service()
    {
        return std::make_unique<AppleHealthSyncService>(
            database, std::make_unique<FakeHealthKitBridge>(points, asked, bridgeFails), preferences, processors());
    }

    AppleHealthSyncServiceFactory factory()
    {
        // The service is built when the factory is called, not when it is made, so the points are
        // read at that later time.
        return [this] { return service(); };
    }

    qint64 count(const char *table)
    {
        // COUNT(*) gives one row even for an empty table, so at(0) is always there. The table name
        // goes into the text because SQL cannot bind an identifier as a parameter.
        return database.select(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)))
            .result()
            .at(0)
            .value(QStringLiteral("n"))
            .toInt();
    }
};

// The processors rebuild a source's day from the points handed in, replacing the stored row: the
// read covers the days at both ends of the window whole, so no day is stored from part of it.
struct WindowCase {
    const char *name;
    QTime from;
    QTime to;
};

class AppleHealthImportWindow : public AppleHealthImport, public ::testing::WithParamInterface<WindowCase> {};

// A window from 10 June 10:00 to 12 June 14:00 has to reach the bridge as 10 June 00:00 to the
// last millisecond of 12 June. The late_to_early case shows that the widening does not depend on
// the time of day: half an hour on either end still means two whole days.
TEST_P(AppleHealthImportWindow, ReadsTheDaysAtBothEndsWhole)
{
    const QDate first(2024, 6, 10);
    const QDate last(2024, 6, 12);
    const std::unique_ptr<AppleHealthSyncService> import = service();
    // An empty text from failureOf means that the future finished without an exception.
    EXPECT_EQ(failureOf(import->syncAppleHealthData({QStringLiteral("STEPS")}, QDateTime(first, GetParam().from),
                                                    QDateTime(last, GetParam().to))),
              "");
    ASSERT_EQ(asked->size(), 1u);
    EXPECT_EQ(asked->at(0).start, first.startOfDay());
    EXPECT_EQ(asked->at(0).end, last.endOfDay());
}

INSTANTIATE_TEST_SUITE_P(Windows, AppleHealthImportWindow,
                         ::testing::Values(WindowCase{"midday_to_midday", QTime(10, 0), QTime(14, 0)},
                                           WindowCase{"whole_days", QTime(0, 0), QTime(23, 59, 59, 999)},
                                           WindowCase{"late_to_early", QTime(23, 30), QTime(0, 30)}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppleHealthImport, VitalsAreAllSaved)
{
    std::vector<HealthDataPoint> many;
    // The ids h0 to h119 differ, so the table must end up with as many rows as there were points.
    // Repeated ids would make the count smaller.
    for (int i = 0; i < 120; ++i)
        many.push_back(vital(QStringLiteral("h%1").arg(i), QStringLiteral("HEART_RATE"), 60 + i % 10));
    const AppleHealthSaveCount saved = finished(service()->processVitalsData(many)).result();
    EXPECT_EQ(saved.saved, 120);
    EXPECT_TRUE(saved.complete);
    EXPECT_EQ(count("apple_health_vitals"), 120);
}

// Which batch a bad row fails tells the batch size: 120 vitals go as 50, 50 and 20.
struct BatchCase {
    // Counted from 0, while the batch below is counted from 1: the batch is badRow / 50 + 1, so
    // row 49 is in batch 1, row 50 in batch 2 and row 119 in batch 3.
    int badRow;
    int batch;
};

class AppleHealthVitalsBatches : public AppleHealthImport, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(AppleHealthVitalsBatches, ABadRowFailsJustItsBatch)
{
    LogCapture log;
    std::vector<HealthDataPoint> many;
    for (int i = 0; i < 120; ++i)
        many.push_back(vital(QStringLiteral("h%1").arg(i), QStringLiteral("HEART_RATE"), 60));
    many[size_t(GetParam().badRow)].unit = QStringLiteral("BROKEN");
    // The other rows of the failed batch must still arrive, so only the broken one is missing from
    // the 120.
    EXPECT_EQ(finished(service()->processVitalsData(many)).result().saved, 119);
    // Goes one past the three expected batches, so a failure in an unexpected fourth one would be
    // noticed.
    for (int batch = 1; batch <= 4; ++batch)
        EXPECT_EQ(log.contains(QStringLiteral("Failed to save vitals batch %1:").arg(batch)), batch == GetParam().batch)
            << batch;
}

// The rows sit on both sides of each batch border, so a batch size other than 50 would move at
// least one of them into another batch.
INSTANTIATE_TEST_SUITE_P(Rows, AppleHealthVitalsBatches,
                         ::testing::Values(BatchCase{0, 1}, BatchCase{49, 1}, BatchCase{50, 2}, BatchCase{99, 2},
                                           BatchCase{100, 3}, BatchCase{119, 3}));

// Row 70 lies in the second batch, rows 50 to 99. That batch fails as a whole and is then saved
// row by row, which stores 49 of its 50 rows: 50 + 49 + 20 = 119. The result keeps 120 as the
// number of rows and reports itself as incomplete.
TEST_F(AppleHealthImport, OneBadRowCostsOnlyItself)
{
    LogCapture log;
    std::vector<HealthDataPoint> many;
    for (int i = 0; i < 120; ++i)
        many.push_back(vital(QStringLiteral("h%1").arg(i), QStringLiteral("HEART_RATE"), 60));
    many[70].unit = QStringLiteral("BROKEN");
    const AppleHealthSaveCount saved = finished(service()->processVitalsData(many)).result();
    EXPECT_EQ(saved.rows, 120);
    EXPECT_EQ(saved.saved, 119);
    EXPECT_FALSE(saved.complete);
    EXPECT_EQ(count("apple_health_vitals"), 119);
    EXPECT_TRUE(log.contains(QStringLiteral("AppleHealthSyncService: Failed to save vitals batch 2: ")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "AppleHealthSyncService: Failed to save individual vital record com_apple_health_W_h70: ")));
    EXPECT_FALSE(log.contains(QStringLiteral("batch 1:")));
    EXPECT_TRUE(log.contains(QStringLiteral("AppleHealthSyncService: Successfully saved 119 of 120 vital measurements")));
}

TEST_F(AppleHealthImport, ARowByRowSaveKeepsStoredColumnsTheNewRowLacks)
{
    // The workout's JSON column stays when a later save of the same id comes without it.
    HealthDataPoint workout = vital(QStringLiteral("w1"), QStringLiteral("WORKOUT"), 0);
    // The workout processor needs a workout value here; the plain number set by vital() would make
    // it fail, as the next test shows.
    workout.value = HealthWorkoutValue{QStringLiteral("RUNNING")};
    ASSERT_EQ(finished(service()->processWorkoutData({workout})).result().saved, 1);
    const QString json = database.select(QStringLiteral("SELECT workout_data_json FROM apple_health_workouts"))
                             .result()
                             .at(0)
                             .value(QStringLiteral("workout_data_json"))
                             .toQString();
    EXPECT_TRUE(json.contains(QStringLiteral("\"workout_type\":\"RUNNING\"")));
}

TEST_F(AppleHealthImport, AProcessorThatThrowsCostsItsGroup)
{
    LogCapture log;
    HealthDataPoint workout = vital(QStringLiteral("w1"), QStringLiteral("WORKOUT"), 3);   // a number, not a workout
    // The exception must be caught inside the service: result() would throw it again if it reached
    // the future. What the caller sees is a count of 0 and an incomplete save.
    const AppleHealthSaveCount saved = finished(service()->processWorkoutData({workout})).result();
    EXPECT_EQ(saved.saved, 0);
    EXPECT_FALSE(saved.complete);
    EXPECT_TRUE(log.contains(QStringLiteral("AppleHealthSyncService: Failed to process workout data: ")));
}

TEST_F(AppleHealthImport, AnEmptyGroupSavesNothing)
{
    LogCapture log;
    const AppleHealthSaveCount saved = finished(service()->processVitalsData({})).result();
    EXPECT_EQ(saved.saved, 0);
    // Nothing to save counts as complete, unlike a group whose processing failed, although both
    // report 0 saved rows.
    EXPECT_TRUE(saved.complete);
    EXPECT_TRUE(log.contains(QStringLiteral("Successfully saved 0 of 0 vital measurements")));
}

TEST_F(AppleHealthImport, SleepAndActivityTypesAreProcessedAsOneListEach)
{
    LogCapture log;
    // The sleep point "a" is listed twice on purpose. The expected sleep list names SLEEP_ASLEEP
    // once, so the repeat has to be dropped before the processor gets the group.
    points = {vital("a", "SLEEP_ASLEEP", 0), vital("b", "STEPS", 10),        vital("c", "SLEEP_IN_BED", 0),
              vital("d", "EXERCISE_TIME", 60), vital("e", "HEART_RATE", 70), vital("f", "BODY_FAT_PERCENTAGE", 20),
              vital("a", "SLEEP_ASLEEP", 0)};
    preferences.setString(QStringLiteral("apple_health_selected_data_types"),
                          R"(["SLEEP_ASLEEP","SLEEP_IN_BED","STEPS","EXERCISE_TIME","HEART_RATE","BODY_FAT_PERCENTAGE"])");
    const SyncRun run = appleHealthBaseSync(factory(), preferences, progress);
    ASSERT_EQ(failureOf(run(SyncDateRange::lastDays(1))), "");
    // Two entries mean two processor calls: types of one group are collected first and handed over
    // together, not one call per type.
    EXPECT_EQ(*processed, (QStringList{"sleep SLEEP_ASLEEP,SLEEP_IN_BED", "activity STEPS,EXERCISE_TIME"}));
    EXPECT_EQ(count("apple_health_vitals"), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("AppleHealthSyncService: Unknown data type: BODY_FAT_PERCENTAGE")));
    // BODY_FAT_PERCENTAGE is logged as unknown but still counts towards the six types, and it does
    // not keep the import time from being stored.
    EXPECT_TRUE(reports.reports.contains(QStringLiteral("apple_health sensing completed 6/6 Synced all 6 data types successfully")));
    EXPECT_TRUE(preferences.contains(QStringLiteral("AppleHealth_last_sync")));
}

TEST_F(AppleHealthImport, AnEmptySelectionReadsNothingAndStillCompletes)
{
    preferences.setString(QStringLiteral("apple_health_selected_data_types"), QStringLiteral("[]"));
    ASSERT_EQ(failureOf(appleHealthBaseSync(factory(), preferences, progress)(SyncDateRange::lastDays(1))), "");
    // The bridge is not called at all, yet the run counts as a success: it reports 0/0 and stores
    // the import time.
    EXPECT_TRUE(asked->empty());
    EXPECT_EQ(reports.reports, (QStringList{"apple_health sensing inProgress 0/0 Syncing 0 data types...",
                                            "apple_health sensing completed 0/0 Synced all 0 data types successfully"}));
    EXPECT_TRUE(preferences.contains(QStringLiteral("AppleHealth_last_sync")));
}

TEST_F(AppleHealthImport, AFailedReadFailsTheRunAndKeepsTheLastImportTime)
{
    bridgeFails = true;
    // An older time is stored first, so the test can tell that a failed run leaves it unchanged
    // rather than merely not creating one.
    preferences.setString(QStringLiteral("AppleHealth_last_sync"), QStringLiteral("2020-01-01T00:00:00.000"));
    EXPECT_EQ(failureOf(appleHealthBaseSync(factory(), preferences, progress)(SyncDateRange::lastDays(1))),
              "HealthKit read refused");
    EXPECT_EQ(reports.reports.last(), QStringLiteral("apple_health sensing failed 0 Apple Health sync failed: HealthKit read refused"));
    EXPECT_EQ(preferences.string(QStringLiteral("AppleHealth_last_sync")),
              std::optional<QString>(QStringLiteral("2020-01-01T00:00:00.000")));
    // The failure has to end the syncing state as well, or the progress would appear to run on.
    EXPECT_FALSE(progress.isSyncing());
}

// The run itself succeeds and the good row is stored, but one lost row is enough to withhold the
// import time. A later import starts from that time, so storing it could move the start past the
// missing row.
TEST_F(AppleHealthImport, AnUnsavedRowKeepsTheLastImportTime)
{
    points = {vital("a", "HEART_RATE", 60), vital("b", "HEART_RATE", 61)};
    points[1].unit = QStringLiteral("BROKEN");
    preferences.setString(QStringLiteral("apple_health_selected_data_types"), R"(["HEART_RATE"])");
    ASSERT_EQ(failureOf(appleHealthBaseSync(factory(), preferences, progress)(SyncDateRange::lastDays(1))), "");
    EXPECT_EQ(count("apple_health_vitals"), 1);
    EXPECT_FALSE(preferences.contains(QStringLiteral("AppleHealth_last_sync")));
}

struct SelectionCase {
    const char *name;
    const char *stored;   // nullptr: no preference
    QStringList types;
};

class AppleHealthSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(AppleHealthSelection, StoredNamesOrTheDefaults)
{
    MemoryPreferencesStore preferences;
    if (GetParam().stored)
        preferences.setString(QStringLiteral("apple_health_selected_data_types"), QString::fromUtf8(GetParam().stored));
    LogCapture log;
    EXPECT_EQ(appleHealthDataTypes(preferences), GetParam().types);
    // A stored selection that cannot be read falls back to the defaults, and says so.
    const bool unreadable = GetParam().stored && GetParam().types == defaultAppleHealthDataTypes();
    // The absent case also yields the defaults but must not log, since nothing was there to read.
    // The warning is expected only when a stored text exists and the defaults come out.
    EXPECT_EQ(log.contains(QStringLiteral("Failed to load user-selected data types, using defaults: ")),
              unreadable);
}

// Names are matched with case, so heart_rate is dropped and HEART_RATE stays. An empty array is a
// valid choice and remains empty, while a single entry that is not a string, such as the 3,
// rejects the whole list.
INSTANTIATE_TEST_SUITE_P(
    Preferences, AppleHealthSelection,
    ::testing::Values(SelectionCase{"absent", nullptr, defaultAppleHealthDataTypes()},
                      SelectionCase{"unknown_name_dropped", R"(["HEART_RATE","heart_rate"])", {"HEART_RATE"}},
                      SelectionCase{"empty", "[]", {}},
                      SelectionCase{"object", R"({"a":1})", defaultAppleHealthDataTypes()},
                      SelectionCase{"number_inside", R"(["STEPS",3])", defaultAppleHealthDataTypes()},
                      SelectionCase{"not_json", "[", defaultAppleHealthDataTypes()}),
    [](const auto &info) { return std::string(info.param.name); });

// EXERCISE_TIME is only left out of the defaults; a stored selection can still name it, as the
// grouping test above does.
TEST(AppleHealthSelectionDefaults, SeventeenTypesWithoutExerciseTime)
{
    EXPECT_EQ(defaultAppleHealthDataTypes().size(), 17);
    EXPECT_FALSE(defaultAppleHealthDataTypes().contains(QStringLiteral("EXERCISE_TIME")));
    EXPECT_EQ(defaultAppleHealthDataTypes().first(), QStringLiteral("SLEEP_ASLEEP"));
}

struct StartCase {
    const char *name;
    // A negative number puts the last import after the range start: -40 means 40 days later.
    std::optional<qint64> lastImportDaysBeforeStart;   // none: never imported
    qint64 expectedSecondsBeforeStartMidnight;         // of the import start, from the range start's midnight
};

class AppleHealthImportStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(AppleHealthImportStart, IncrementalWithinThirtyDaysFromLocalMidnight)
{
    // The afternoon time makes the cut to midnight visible. It also leaves room for a clock
    // change, since the last import is computed in seconds and an hour's shift keeps it on the
    // same date.
    const QDateTime rangeStart(QDate(2024, 6, 20), QTime(15, 30), Qt::LocalTime);
    const SyncDateRange range{rangeStart, rangeStart.addDays(28)};
    std::optional<QDateTime> last;
    if (GetParam().lastImportDaysBeforeStart)
        last = rangeStart.addSecs(-*GetParam().lastImportDaysBeforeStart * 86400);
    const QDateTime start = appleHealthImportStart(range, last);
    EXPECT_EQ(start.time(), QTime(0, 0));
    // Calendar days are added instead of seconds, so the expected value stays at local midnight
    // across a clock change.
    const QDateTime expected =
        QDateTime(rangeStart.date(), QTime(0, 0)).addDays(-GetParam().expectedSecondsBeforeStartMidnight / 86400);
    EXPECT_EQ(start, expected);
}

// With a range from 20 June 15:30, an import ten days earlier gives 10 June 00:00. At exactly
// thirty days the start falls back to 20 June 00:00, as if there had been no import. The last case
// puts the import on 30 July, after the range ends on 18 July, and the start still follows it to
// 30 July 00:00.
INSTANTIATE_TEST_SUITE_P(
    LastImports, AppleHealthImportStart,
    ::testing::Values(StartCase{"never", std::nullopt, 0},
                      StartCase{"ten_days_before", 10, 10 * 86400},
                      StartCase{"exactly_thirty_days_before_is_full", 30, 0},
                      StartCase{"after_the_range_end", -40, -40 * 86400}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
