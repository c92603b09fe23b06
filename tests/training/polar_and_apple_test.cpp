/*
 * Checks how sports and workouts from two outside sources become the app's own types and rows. The
 * Polar cases look a sport up through two tables and pin the sizes of those tables and of the
 * column catalogue, so an added or dropped entry shows up as a changed count. The workout cases
 * hand data points, built in place or read from an export file, to processWorkoutData and look at
 * both outputs of a row: its typed fields and the JSON document it carries.
 */
#include "training/apple_health/apple_health_workout_processor.h"
#include "platform/health_kit_bridge.h"
#include "training/polar/map_polar_session_type_to_fit_session_type.h"
#include "training/polar/polar_querable_training_columns.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using namespace zavoriz;

struct SportCase {
    const char *key;
    const char *type;
};

class PolarSportType : public testing::TestWithParam<SportCase> {};

TEST_P(PolarSportType, MapsThroughBothTables)
{
    EXPECT_EQ(mapPolarSessionTypeToFitSessionType(QString::fromUtf8(GetParam().key)),
              QString::fromUtf8(GetParam().type));
}

// The first two cases differ in letter case alone and must give the same type, and a key that is
// in no table falls back to generic. The key doubles as the name of the test, so a new one has to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PolarSportType,
                         testing::Values(SportCase{"ROAD_RUNNING", "running"},
                                         SportCase{"road_running", "running"},
                                         SportCase{"watersports_canoeing", "kayaking"},
                                         SportCase{"padel", "generic"}, SportCase{"triathlon", "generic"},
                                         SportCase{"triathlon_swimming", "swimming"},
                                         SportCase{"no_such_sport", "generic"}, SportCase{"hiit", "training"},
                                         SportCase{"sup", "stand_up_paddleboarding"}),
                         [](const auto &info) { return std::string(info.param.key); });

TEST(PolarSportTables, SizesAndCrossReferences)
{
    const auto &exercises = polarExerciseToSportMap();
    const auto &fit = polarSportToFitMap();
    EXPECT_EQ(exercises.size(), 171);
    EXPECT_EQ(fit.size(), 171);
    // Counts entries, not distinct sports: two exercises that lead to the same missing key add 2.
    int notKeys = 0;
    QSet<QString> values;
    for (auto it = exercises.begin(); it != exercises.end(); ++it) {
        values.insert(it.value());
        if (!fit.contains(it.value()))
            ++notKeys;
    }
    // The opposite direction: keys of the second table that no exercise leads to.
    int unused = 0;
    for (auto it = fit.begin(); it != fit.end(); ++it)
        if (!values.contains(it.key()))
            ++unused;
    EXPECT_EQ(notKeys, 12);
    EXPECT_EQ(unused, 22);
}

TEST(PolarTrainingCatalogue, EntriesAndFlags)
{
    const auto &columns = polarQuerableTrainingColumns();
    ASSERT_EQ(columns.size(), 53u);
    EXPECT_EQ(columns.front().variable, QStringLiteral("polar.training.distance"));
    EXPECT_EQ(columns.back().variable, QStringLiteral("polar.training.position_samples"));
    EXPECT_EQ(columns.back().description, QStringLiteral("The gps route of the training session"));
    // The 53 entries hold 52 distinct names, so one variable is listed twice; a lookup keyed by
    // variable would merge that pair.
    QSet<QString> distinct;
    QStringList categorisable;
    int intraDay = 0;
    for (const auto &c : columns) {
        distinct.insert(c.variable);
        if (c.isCategorizable)
            categorisable << c.variable.mid(15);
        // The flag adds 0 or 1, which makes the sum a count.
        intraDay += c.isIntraDay;
    }
    EXPECT_EQ(distinct.size(), 52);
    EXPECT_EQ(intraDay, 10);
    EXPECT_EQ(categorisable, (QStringList{"type", "cardio_load_interpretation", "muscle_load_interpretation",
                                          "perceived_load_interpretation", "rpe"}));
    EXPECT_EQ(columns[26].description,
              QStringLiteral(
                  "HR zone 1. This is the duration of time in the first HR zone. You can set your custom HR "
                  "zone limits in the settings page."));
}

TEST(AppleHealthWorkouts, RowsAndDocument)
{
    // The workout lasts 59.9 s and burns 350.9, figures chosen to show that a row cuts fractions
    // off: rounding would give 60 and 351 instead of 59 and 350.
    HealthDataPoint workout{.uuid = QStringLiteral("U"),
                            .value = HealthWorkoutValue{QStringLiteral("RUNNING")},
                            .dataType = AppleHealthWorkoutProcessor::workoutDataType,
                            .dateFrom = QDateTime(QDate(2024, 5, 1), QTime(7, 0), Qt::UTC),
                            .dateTo = QDateTime(QDate(2024, 5, 1), QTime(7, 0, 59, 900), Qt::UTC),
                            .sourceDeviceId = QStringLiteral("dev"),
                            .sourceId = QStringLiteral("a.b.c"),
                            .sourceName = QStringLiteral("Watch"),
                            .recordingMethod = QStringLiteral("automatic"),
                            .workoutSummary = HealthWorkoutSummary{350.9, 5000.4}};
    // Differs from the workout in its data type alone, so nothing else can explain why it gets no
    // row.
    HealthDataPoint steps = workout;
    steps.dataType = QStringLiteral("STEPS");
    HealthDataPoint noSummary = workout;
    noSummary.uuid = QStringLiteral("V");
    noSummary.value = HealthWorkoutValue{QStringLiteral("UNDERWATER_DIVING")};
    noSummary.workoutSummary.reset();

    const auto rows = AppleHealthWorkoutProcessor::processWorkoutData({workout, steps, noSummary});
    ASSERT_EQ(rows.size(), 2u);
    // The id joins the source id and the uuid, with the dots of the source id turned into
    // underscores.
    EXPECT_EQ(rows[0].id, QStringLiteral("a_b_c_U"));
    EXPECT_EQ(rows[0].duration, 59);
    EXPECT_EQ(rows[0].type, QStringLiteral("running"));
    EXPECT_EQ(rows[0].totalEnergyBurned, std::optional<qint64>(350));
    EXPECT_EQ(rows[0].originalWorkoutType, QStringLiteral("RUNNING"));
    EXPECT_FALSE(rows[0].avgHeartRate);
    const std::optional<Value> doc = Value::parseJson(rows[0].workoutDataJson->toUtf8());
    ASSERT_TRUE(doc);
    QStringList keys;
    // Collected in a list rather than a set, so the order of the keys in the document is checked
    // too.
    for (const auto &[k, v] : doc->asMap())
        keys << k;
    EXPECT_EQ(keys, (QStringList{"source", "uuid", "workout_type", "date_range", "source_info",
                                 "workout_summary"}));
    // The document keeps the fraction that the row's integer field drops.
    EXPECT_EQ((*doc)["workout_summary"]["total_energy_burned"], Value(350.9));
    EXPECT_EQ((*doc)["date_range"]["start"], Value("2024-05-01T07:00:00.000Z"));

    // This activity has no type of its own in the mapping and ends up as other, but the workout
    // still gets a row.
    EXPECT_EQ(rows[1].type, QStringLiteral("other"));
    EXPECT_FALSE(rows[1].totalEnergyBurned);
    EXPECT_FALSE(rows[1].totalDistance);
    EXPECT_TRUE((*Value::parseJson(rows[1].workoutDataJson->toUtf8()))["workout_summary"].isNull());
    EXPECT_TRUE(AppleHealthWorkoutProcessor::processWorkoutData({steps}).empty());
}

// A workout whose export records its energy but not its distance (and one the other way
// round) keeps the figure it lacks absent: its row holds no 0 m and its document a null.
TEST(AppleHealthWorkouts, AFigureTheExportLacksStaysAbsent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"([
      {"uuid":"yoga","type":"WORKOUT","value":{"activityType":"YOGA"},"dateFrom":1709636400000,
       "dateTo":1709640000000,"sourceId":"a.b","workoutSummary":{"totalEnergyBurned":120.7}},
      {"uuid":"ride","type":"WORKOUT","value":{"activityType":"CYCLING"},"dateFrom":1709636400000,
       "dateTo":1709640000000,"sourceId":"a.b","workoutSummary":{"totalEnergyBurned":null,"totalDistance":20000.5}}
    ])");
    // The reader opens the file by its path, so the text has to be flushed to disk first.
    file.close();
    // Both workouts last one hour and end exactly on the upper bound of the range, and both must
    // still be read.
    const std::vector<HealthDataPoint> points = ExportFileHealthKitBridge::readExport(
        path, {QStringLiteral("WORKOUT")}, QDateTime::fromMSecsSinceEpoch(0),
        QDateTime::fromMSecsSinceEpoch(1709640000000));
    const auto rows = AppleHealthWorkoutProcessor::processWorkoutData(points);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].totalEnergyBurned, std::optional<qint64>(120));
    // The message after << is evaluated only when the check fails, that is when the optional holds
    // a value, so dereferencing it there is valid.
    EXPECT_FALSE(rows[0].totalDistance) << *rows[0].totalDistance;
    EXPECT_FALSE(rows[1].totalEnergyBurned) << *rows[1].totalEnergyBurned;
    EXPECT_EQ(rows[1].totalDistance, std::optional<qint64>(20000));
    const Value yoga = *Value::parseJson(rows[0].workoutDataJson->toUtf8());
    EXPECT_EQ(yoga["workout_summary"]["total_energy_burned"], Value(120.7));
    EXPECT_TRUE(yoga["workout_summary"]["total_distance"].isNull());
    const Value ride = *Value::parseJson(rows[1].workoutDataJson->toUtf8());
    EXPECT_TRUE(ride["workout_summary"]["total_energy_burned"].isNull());
    EXPECT_EQ(ride["workout_summary"]["total_distance"], Value(20000.5));
}

TEST(AppleHealthWorkouts, AWorkoutPointWithANumberFailsTheProcessing)
{
    // The data type still says workout, so the point is not passed over as the steps are above;
    // its value is a plain number where an activity is needed, and that throws.
    HealthDataPoint broken{.uuid = QStringLiteral("U"), .value = 3.0,
                           .dataType = AppleHealthWorkoutProcessor::workoutDataType};
    EXPECT_THROW(AppleHealthWorkoutProcessor::processWorkoutData({broken}), std::invalid_argument);
}
