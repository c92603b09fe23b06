#include "training/details_view/session_details_figures.h"

#include "training/components/lap_table_columns.h"
#include "training/details_view/training_session_details_controller.h"

#include "../training_fixtures.h"

#include "data/database.h"
#include "training/data/save_training_session.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing_training;

namespace {

QString cell(const std::vector<LapTableColumn> &columns, const QString &id, const Lap &lap, int index = 0)
{
    for (const LapTableColumn &column : columns)
        if (column.id == id)
            return column.cellText(lap, index);
    return QStringLiteral("<no column %1>").arg(id);
}

QString figure(const std::vector<SessionFigure> &figures, const QString &label)
{
    for (const SessionFigure &f : figures)
        if (f.label == label)
            return f.unit.isEmpty() ? f.value : f.value + QLatin1Char(' ') + f.unit;
    return QStringLiteral("<absent>");
}

} // namespace

TEST(LapTableColumns, UnitsAndFormulas)
{
    Lap lap{.totalDistance = 1609.34, .duration = std::chrono::minutes(6)};
    lap.speedMax = 16.09;
    lap.hrAverage = 151;
    const auto miles = defineLapColumns(SpeedUnit::Miles);
    EXPECT_EQ(cell(miles, "distance", lap), "1.00");
    EXPECT_EQ(cell(miles, "avgSpeed", lap), "10.0");
    EXPECT_EQ(cell(miles, "maxSpeed", lap), "10.0");
    EXPECT_EQ(miles[2].title, "Distance (mi)");
    EXPECT_EQ(miles[5].title, "Avg Speed (mph)");

    const auto km = defineLapColumns(SpeedUnit::Meters);
    ASSERT_EQ(km.size(), 14u);
    EXPECT_EQ(cell(km, "index", lap, 4), "5");
    EXPECT_EQ(cell(km, "duration", lap), "00:06:00");
    EXPECT_EQ(cell(km, "distance", lap), "1.61");
    EXPECT_EQ(cell(km, "avgSpeed", lap), "16.1");
    EXPECT_EQ(cell(km, "avgPower", lap), "-");
    Lap still{.totalDistance = 0};
    EXPECT_EQ(cell(km, "avgSpeed", still), "-") << "a lap of no duration has no average speed";
}

TEST(LapTableColumns, DefaultsAndTheAddList)
{
    Lap plain{.totalDistance = 1000, .duration = std::chrono::minutes(5)};
    Lap powered = plain;
    powered.powerAverage = 230;
    powered.powerMax = 410;
    const auto columns = defineLapColumns(SpeedUnit::Meters);

    const std::vector<const Lap *> noPower{&plain};
    EXPECT_EQ(defaultLapColumns(noPower, false),
              (QStringList{"index", "duration", "distance", "avgHr", "maxHr", "avgSpeed", "maxSpeed"}));
    QStringList addable;
    for (const LapTableColumn *c : addableLapColumns(columns, noPower, defaultLapColumns(noPower, false)))
        addable << c->id;
    EXPECT_EQ(addable, (QStringList{"avgCadence", "maxCadence", "calories"})) << "no power columns offered";

    const std::vector<const Lap *> withPower{&plain, &powered};
    EXPECT_TRUE(defaultLapColumns(withPower, false).endsWith(QStringLiteral("maxPower")));
    EXPECT_EQ(cell(columns, "avgPower", plain), "-");
    EXPECT_EQ(defaultLapColumns(withPower, true), (QStringList{"index", "duration", "distance"}));
    EXPECT_EQ(addableLapColumns(columns, withPower, defaultLapColumns(withPower, true)).size(), 9u);
}

TEST(SessionDetailsFigures, SummaryShowsWhatTheSessionHas)
{
    TrainingSession s = makeSession();
    s.type = QStringLiteral("TRAIL_RUNNING");
    s.endTime = s.startTime.addSecs(100 * 3600);
    EXPECT_EQ(sessionDetailsTitle(s), "Trail_running");
    auto figures = sessionSummaryFigures(s, SpeedUnit::Meters, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(figure(figures, "Date"), "2024-05-01");
    EXPECT_EQ(figure(figures, "Device"), "Forerunner");
    EXPECT_EQ(figure(figures, "Integration"), "garmin");
    EXPECT_EQ(figure(figures, "Duration"), "100:00:00");
    EXPECT_EQ(figure(figures, "Distance"), "2.13 km");
    EXPECT_EQ(figure(figures, "Avg HR"), "141 bpm");
    EXPECT_EQ(figure(figures, "Avg Pace"), "5:30 /km"); // minutes and seconds, as a watch shows it

    s.device.reset();
    s.hrAverage = 0;
    s.paceAverage = 0;
    s.totalDistance = 3.1; // read in miles mode
    figures = sessionSummaryFigures(s, SpeedUnit::Miles, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(figure(figures, "Device"), "<absent>");
    EXPECT_EQ(figure(figures, "Avg HR"), "<absent>");
    EXPECT_EQ(figure(figures, "Avg Pace"), "<absent>");
    EXPECT_EQ(figure(figures, "Distance"), "3.10 mi");

    const auto metrics = sessionDetailedMetrics(s, SpeedUnit::Miles);
    QStringList labels;
    for (const SessionFigure &f : metrics)
        labels << f.label;
    // The nine always there, then what this session also has (ascent, descent and power).
    EXPECT_EQ(labels, (QStringList{"Calories", "Max HR", "Avg Speed", "Max Speed", "Max Pace", "Avg Cadence",
                                   "Max Cadence", "Avg Altitude", "Max Altitude", "Ascent", "Descent",
                                   "Avg Power", "Max Power"}));
    EXPECT_EQ(figure(metrics, "Avg Speed"), "11.1 mph");
    EXPECT_EQ(figure(metrics, "Max Pace"), "- /mi"); // no pace
}

struct SportFiguresCase {
    const char *name;
    const char *type;
    SpeedUnit unit;
    const char *speedOrPace; // label
    const char *summary;     // its text
    const char *maxPace;     // "<absent>" on a bike
    const char *cadence;
};
class SessionDetailsSportFigures : public ::testing::TestWithParam<SportFiguresCase> {};

// 9.01 km in 47:12 on foot is 5:14 per kilometre; on a bike the same is shown as its speed; a
// 1500 m swim in 30:00 is 2:00 per 100 m.
TEST_P(SessionDetailsSportFigures, ShowHowFastAsTheSportReadsIt)
{
    const SportFiguresCase &c = GetParam();
    TrainingSession s = makeSession();
    s.type = QString::fromLatin1(c.type);
    const bool swim = QString::fromLatin1(c.type).contains(QLatin1String("swim"));
    const qint64 seconds = swim ? 1800 : 2832;
    const double metres = swim ? 1500 : 9010;
    const bool miles = c.unit == SpeedUnit::Miles;
    s.endTime = s.startTime.addSecs(seconds);
    s.totalDistance = miles ? metres / 1609.344 : metres;
    s.paceAverage = double(seconds) / 60.0 / (metres / 1000.0) * (miles ? 1.609344 : 1.0);
    s.paceMax = 4.5 * (miles ? 1.609344 : 1.0);
    s.speedAvg = metres / 1000.0 / (double(seconds) / 3600.0) * (miles ? 0.621371 : 1.0);
    const auto summary = sessionSummaryFigures(s, c.unit, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(figure(summary, QString::fromLatin1(c.speedOrPace)), QString::fromUtf8(c.summary));
    const auto metrics = sessionDetailedMetrics(s, c.unit);
    EXPECT_EQ(figure(metrics, "Max Pace"), QString::fromUtf8(c.maxPace));
    EXPECT_TRUE(figure(metrics, "Avg Cadence").endsWith(QString::fromLatin1(c.cadence)));
    EXPECT_TRUE(figure(metrics, "Max Cadence").endsWith(QString::fromLatin1(c.cadence)));
}

INSTANTIATE_TEST_SUITE_P(
    Sports, SessionDetailsSportFigures,
    ::testing::Values(
        SportFiguresCase{"run", "running", SpeedUnit::Meters, "Avg Pace", "5:14 /km", "4:30 /km", "spm"},
        SportFiguresCase{"run_miles", "running", SpeedUnit::Miles, "Avg Pace", "8:26 /mi", "7:15 /mi", "spm"},
        SportFiguresCase{"walk", "walking", SpeedUnit::Meters, "Avg Pace", "5:14 /km", "4:30 /km", "spm"},
        SportFiguresCase{"ride", "cycling", SpeedUnit::Meters, "Avg Speed", "11.5 km/h", "<absent>", "rpm"},
        SportFiguresCase{"commute", "commute", SpeedUnit::Meters, "Avg Speed", "11.5 km/h", "<absent>",
                         "rpm"},
        SportFiguresCase{"ride_miles", "ROAD_BIKING", SpeedUnit::Miles, "Avg Speed", "7.1 mph", "<absent>",
                         "rpm"},
        SportFiguresCase{"pool_swim", "pool swim", SpeedUnit::Meters, "Avg Pace", "2:00 /100 m",
                         "0:27 /100 m", "spm"},
        SportFiguresCase{"swim_miles", "swimming", SpeedUnit::Miles, "Avg Pace", "2:00 /100 m", "0:27 /100 m",
                         "spm"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionDetailsFigures, PowerAndAscentShowWhenTheSessionHasThem)
{
    TrainingSession s = makeSession();
    s.type = QStringLiteral("cycling");
    s.powerAverage = 276.4;
    s.powerMax = 619;
    s.ascentTotal = 514;
    s.descentTotal = 0;
    const auto metrics = sessionDetailedMetrics(s, SpeedUnit::Meters);
    EXPECT_EQ(figure(metrics, "Avg Power"), "276 W");
    EXPECT_EQ(figure(metrics, "Max Power"), "619 W");
    EXPECT_EQ(figure(metrics, "Ascent"), "514 m");
    EXPECT_EQ(figure(metrics, "Descent"), "<absent>");
    s.powerAverage = s.powerMax = s.ascentTotal = 0;
    EXPECT_EQ(figure(sessionDetailedMetrics(s, SpeedUnit::Meters), "Avg Power"), "<absent>");
    EXPECT_EQ(figure(sessionDetailedMetrics(s, SpeedUnit::Meters), "Ascent"), "<absent>");
}

TEST(SessionDetailsFigures, TheDeviceGoesByItsName)
{
    TrainingSession s = makeSession();
    s.device->product = QStringLiteral("GarminProduct.edge500");
    EXPECT_EQ(figure(sessionSummaryFigures(s, SpeedUnit::Meters, {}), "Device"), "Edge 500");
}

TEST(LapTableColumns, CadenceIsInRpmOnABike)
{
    const auto ride = defineLapColumns(SpeedUnit::Meters, SportKind::Ride);
    const auto run = defineLapColumns(SpeedUnit::Meters, SportKind::Run);
    EXPECT_EQ(ride[7].title, "Avg Cadence (rpm)");
    EXPECT_EQ(ride[8].title, "Max Cadence (rpm)");
    EXPECT_EQ(run[7].title, "Avg Cadence (spm)");
}

TEST(SessionDetailsFigures, NotesSaveChangesOnlyTheNotes)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    const TrainingSession s = makeSession();
    saveTrainingSession(db, s).waitForFinished();
    auto rows = [&](const char *table) {
        return db.select(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table))).result();
    };
    auto before = rows("training_sessions");
    const auto subBefore = rows("training_session_sessions");
    const auto lapsBefore = rows("training_session_laps");

    saveSessionNotes(db, s.id, QStringLiteral("felt strong\nsecond line")).waitForFinished();
    auto after = rows("training_sessions");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].value(QStringLiteral("notes")).toQString(), QStringLiteral("felt strong\nsecond line"));
    after[0][QStringLiteral("notes")] = before[0].value(QStringLiteral("notes"));
    EXPECT_EQ(after, before);
    EXPECT_EQ(rows("training_session_sessions"), subBefore);
    EXPECT_EQ(rows("training_session_laps"), lapsBefore);

    saveSessionNotes(db, s.id, QString()).waitForFinished();
    EXPECT_EQ(rows("training_sessions")[0].value(QStringLiteral("notes")).toQString(), QString());

    auto missing = saveSessionNotes(db, QStringLiteral("nope"), QStringLiteral("x"));
    EXPECT_THROW(missing.waitForFinished(), std::exception);
}
