/*
 * Writes small JSON exports to a temporary directory, reads them back through the file-based
 * bridge and checks the points that come out. A read takes a file or a folder, the wanted types
 * and a time range in epoch milliseconds. The tests separate two kinds of bad input: a file that
 * is not an array fails the whole read, while a single bad point is logged and skipped. The last
 * test checks how the export's path is chosen, using an environment variable that the whole
 * process shares.
 */
#include "platform/health_kit_bridge.h"

#include "integrations/integration_test_support.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zavoriz;

namespace {

// Epoch ms of 2024-03-05 10:00 UTC and later.
constexpr qint64 t0 = 1709632800000;

// A failed ASSERT leaves only this helper, not the calling test, and it compiles only because the
// function returns void. The file is closed when the object goes out of scope, so the text is on
// disk before the bridge reads it.
void write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The points start at t0 (h1), one hour later (w1), two hours later (s1) and 26 hours later (h2),
// so a range of one day leaves out only h2. The recording methods 2, 1 and 9 are read as
// automatic, active and unknown. Fields are missing on purpose: w1 has no device id, and s1 has no
// unit or source.
QByteArray exportJson()
{
    return QByteArray(R"([
      {"uuid":"h1","type":"HEART_RATE","value":61,"unit":"BEATS_PER_MINUTE","dateFrom":1709632800000,
       "dateTo":1709632800000,"sourceId":"com.apple.health.X","sourceName":"Apple Watch","sourceDeviceId":"dev-1",
       "recordingMethod":2},
      {"uuid":"w1","type":"WORKOUT","value":{"activityType":"RUNNING"},"unit":"NO_UNIT","dateFrom":1709636400000,
       "dateTo":1709640000000,"sourceId":"com.apple.health.X","sourceName":"Apple Watch","recordingMethod":1,
       "workoutSummary":{"totalEnergyBurned":350.5,"totalDistance":5000}},
      {"uuid":"s1","type":"STEPS","value":120.0,"dateFrom":1709640000000,"dateTo":1709640600000,"recordingMethod":9},
      {"uuid":"h2","type":"HEART_RATE","value":70,"dateFrom":1709726400000,"dateTo":1709726400000}
    ])");
}

// The points are taken out of the future before the local bridge is destroyed.
std::vector<HealthDataPoint> read(const QString &path, const QStringList &types, qint64 fromMs, qint64 toMs)
{
    ExportFileHealthKitBridge bridge(path);
    return zavoriz::testing::finished(
               bridge.getHealthDataFromTypes(types, QDateTime::fromMSecsSinceEpoch(fromMs),
                                             QDateTime::fromMSecsSinceEpoch(toMs)))
        .result();
}

TEST(HealthKitExport, ReadsTheAskedTypesStartingInTheRange)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.json"));
    write(file, exportJson());
    const std::vector<HealthDataPoint> points =
        read(file, {QStringLiteral("HEART_RATE"), QStringLiteral("WORKOUT")}, t0, t0 + 24 * 3600 * 1000 - 1);
    ASSERT_EQ(points.size(), 2u);   // h2 starts after the end, s1 is not asked for

    const HealthDataPoint &hr = points[0];
    EXPECT_EQ(hr.uuid, QStringLiteral("h1"));
    EXPECT_EQ(hr.numericValue(), 61.0);
    EXPECT_EQ(hr.unit, QStringLiteral("BEATS_PER_MINUTE"));
    EXPECT_EQ(hr.dateFrom.toMSecsSinceEpoch(), t0);
    // The time has to be UTC whatever the zone of the machine running the test.
    EXPECT_EQ(hr.dateFrom.timeSpec(), Qt::UTC);
    EXPECT_EQ(hr.sourceDeviceId, QStringLiteral("dev-1"));
    EXPECT_EQ(hr.recordingMethod, QStringLiteral("automatic"));

    const HealthDataPoint &workout = points[1];
    EXPECT_EQ(workout.workoutValue().activityType, QStringLiteral("RUNNING"));
    // w1 carries no sourceDeviceId, and the reader fills in a fixed text instead of leaving it
    // empty.
    EXPECT_EQ(workout.sourceDeviceId, QStringLiteral("unknown"));
    EXPECT_EQ(workout.recordingMethod, QStringLiteral("active"));
    ASSERT_TRUE(workout.workoutSummary);
    EXPECT_EQ(workout.workoutSummary->totalEnergyBurned, 350.5);
    // The workout's value is an object, so asking for a number throws rather than returning 0.
    EXPECT_THROW(workout.numericValue(), std::invalid_argument);
}

// b.json is written first but a.json's point comes first, so files are read in order of name.
// notes.txt is not JSON and would fail the read if it were opened. A path that does not exist
// gives no points and no error.
TEST(HealthKitExport, AFolderIsReadFileByFileAndAMissingExportIsEmpty)
{
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("b.json")), exportJson());
    write(dir.filePath(QStringLiteral("a.json")),
          R"([{"uuid":"first","type":"STEPS","value":1,"dateFrom":1709632800000,"dateTo":1709632800001}])");
    write(dir.filePath(QStringLiteral("notes.txt")), "not read");
    const std::vector<HealthDataPoint> points = read(dir.path(), {QStringLiteral("STEPS")}, t0, t0 + 86400000);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].uuid, QStringLiteral("first"));
    EXPECT_EQ(points[1].recordingMethod, QStringLiteral("unknown"));
    EXPECT_TRUE(read(dir.filePath(QStringLiteral("missing")), {QStringLiteral("STEPS")}, t0, t0 + 1).empty());
}

// Used by both suites below: the JSON is a whole file for one and a single array element for the
// other. The name becomes part of the test's name, so it must be unique within its suite and hold
// only letters, digits and underscores.
struct MalformedCase {
    const char *name;
    const char *json;
};

// A file that is no array of points cannot be read at all.
class MalformedExport : public ::testing::TestWithParam<MalformedCase> {};

// The readable good.json beside the broken file does not rescue the read: the whole call fails,
// and the message has to name the file at fault.
TEST_P(MalformedExport, FailsTheReadNamingTheFile)
{
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("good.json")), exportJson());
    write(dir.filePath(QStringLiteral("broken.json")), GetParam().json);
    ExportFileHealthKitBridge bridge(dir.path());
    const std::string failure = zavoriz::testing::failureOf(bridge.getHealthDataFromTypes(
        {QStringLiteral("HEART_RATE")}, QDateTime::fromMSecsSinceEpoch(0), QDateTime::fromMSecsSinceEpoch(t0 * 2)));
    EXPECT_NE(failure.find("broken.json"), std::string::npos) << failure;
}

// One text is cut off and is not JSON; the other is valid JSON but an object instead of an array.
INSTANTIATE_TEST_SUITE_P(Files, MalformedExport,
                         ::testing::Values(MalformedCase{"not_json", "[{"},
                                           MalformedCase{"object", R"({"uuid":"x"})"}),
                         [](const auto &info) { return std::string(info.param.name); });

// One point that cannot be read is skipped and logged, naming the file and the point; the
// points before and after it, and the other files, are read.
class MalformedPoint : public ::testing::TestWithParam<MalformedCase> {};

// The bad element sits between two good ones, at index 1 counted from 0, which gives "point 1" and
// "1 of 3" in the log. The a_ prefix has this file read before b_good.json, hence the order
// before, after, h1, h2.
TEST_P(MalformedPoint, IsSkippedAndTheRestRead)
{
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("b_good.json")), exportJson());
    write(
        dir.filePath(QStringLiteral("a_broken.json")),
        QByteArray(
            R"([{"uuid":"before","type":"HEART_RATE","value":55,"dateFrom":1709632800000,"dateTo":1709632800000},)") +
            GetParam().json +
            R"(,{"uuid":"after","type":"HEART_RATE","value":56,"dateFrom":1709632800001,"dateTo":1709632800001}])");
    // The capture has to exist before the read to see its messages. The range starts at 0 because
    // the bad points carry times such as 1; a later start could drop them by date before their
    // fault mattered.
    zavoriz::testing::LogCapture log;
    const std::vector<HealthDataPoint> points = read(dir.path(), {QStringLiteral("HEART_RATE")}, 0, t0 * 2);
    QStringList uuids;
    for (const HealthDataPoint &p : points)
        uuids << p.uuid;
    EXPECT_EQ(uuids, (QStringList{"before", "after", "h1", "h2"}));
    EXPECT_TRUE(log.contains(QStringLiteral("Skipped point 1 of the Apple Health export a_broken.json: ")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Skipped 1 of 3 points of the Apple Health export a_broken.json")));
}

// Each text must itself be one complete JSON value, or the surrounding array would break and the
// whole file would fail instead of one point. Types are strict: the text "60" is not taken as a
// number, nor the number 5 as a source name.
INSTANTIATE_TEST_SUITE_P(
    Points, MalformedPoint,
    ::testing::Values(
        MalformedCase{"element_not_object", "1"},
        MalformedCase{"no_type", R"({"value":1,"dateFrom":1,"dateTo":1})"},
        MalformedCase{"text_time", R"({"type":"HEART_RATE","value":1,"dateFrom":"x","dateTo":1})"},
        MalformedCase{"no_value", R"({"type":"HEART_RATE","dateFrom":1,"dateTo":1})"},
        MalformedCase{"text_value", R"({"type":"HEART_RATE","value":"60","dateFrom":1,"dateTo":1})"},
        MalformedCase{"numeric_name",
                      R"({"type":"HEART_RATE","value":1,"dateFrom":1,"dateTo":1,"sourceName":5})"},
        MalformedCase{"summary_text",
                      R"({"type":"HEART_RATE","value":1,"dateFrom":1,"dateTo":1,"workoutSummary":"x"})"}),
    [](const auto &info) { return std::string(info.param.name); });

// A figure the workout's source did not record stays absent: it is no 0 kcal or 0 m.
TEST(HealthKitExport, AWorkoutSummarysMissingFigureIsAbsent)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.json"));
    write(file, R"([
      {"uuid":"w1","type":"WORKOUT","value":{"activityType":"YOGA"},"dateFrom":1709636400000,
       "dateTo":1709640000000,"workoutSummary":{"totalEnergyBurned":120}},
      {"uuid":"w2","type":"WORKOUT","value":{"activityType":"RUNNING"},"dateFrom":1709636400000,
       "dateTo":1709640000000,"workoutSummary":{"totalEnergyBurned":null,"totalDistance":0}}
    ])");
    // w1 leaves the distance out and w2 gives the energy as null, and both end up absent. The
    // distance of 0 in w2 is a recorded value and must stay present.
    const std::vector<HealthDataPoint> points = read(file, {QStringLiteral("WORKOUT")}, t0, t0 + 86400000);
    ASSERT_EQ(points.size(), 2u);
    ASSERT_TRUE(points[0].workoutSummary);
    EXPECT_EQ(points[0].workoutSummary->totalEnergyBurned, std::optional<double>(120));
    EXPECT_FALSE(points[0].workoutSummary->totalDistance.has_value());
    ASSERT_TRUE(points[1].workoutSummary);
    EXPECT_FALSE(points[1].workoutSummary->totalEnergyBurned.has_value());
    EXPECT_EQ(points[1].workoutSummary->totalDistance, std::optional<double>(0)); // recorded as 0
}

TEST(HealthKitExport, ThePathComesFromTheEnvironmentOrTheAppDirectory)
{
    // Cleared first because the machine may have the variable set, and cleared again at the end so
    // that later tests in the same process do not see it. When set, its value is the entire path
    // and the app directory is ignored.
    qunsetenv("ZAVORIZ_HEALTHKIT_EXPORT");
    EXPECT_EQ(ExportFileHealthKitBridge::exportPathFor(QStringLiteral("/data/zavoriz")),
              QStringLiteral("/data/zavoriz/apple_health_export"));
    qputenv("ZAVORIZ_HEALTHKIT_EXPORT", "/tmp/export.json");
    EXPECT_EQ(ExportFileHealthKitBridge::exportPathFor(QStringLiteral("/data/zavoriz")), QStringLiteral("/tmp/export.json"));
    qunsetenv("ZAVORIZ_HEALTHKIT_EXPORT");
}

}  // namespace
