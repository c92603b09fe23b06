/*
 * Checks the texts the session details show for laps and sessions, and that a notes save changes
 * nothing else. The lap columns and the figure lists are built from a Lap or TrainingSession in
 * memory, then looked up by column id or label through two helpers, which return a marker text
 * when nothing matches. The expectations therefore compare whole displayed strings, unit included.
 * The tests that need the store open a database in a temporary directory and wait for each write
 * before reading back.
 */
#include "training/details_view/session_details_figures.h"

#include "training/components/lap_table_columns.h"
#include "training/details_view/training_session_details_controller.h"

#include "../training_fixtures.h"

#include "data/database.h"
#include "training/data/queries/get_training_sessions.h"
#include "training/data/save_training_session.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>

using namespace zavoriz;
using namespace zavoriz::testing_training;

namespace {

// Finds the column by id, so a test does not depend on the column order. `index` is the lap's
// position counted from zero. An unknown id gives a text that names it, which shows up in the
// failed expectation instead of an empty string.
QString cell(const std::vector<LapTableColumn> &columns, const QString &id, const Lap &lap, int index = 0)
{
    for (const LapTableColumn &column : columns)
        if (column.id == id)
            return column.cellText(lap, index);
    return QStringLiteral("<no column %1>").arg(id);
}

// Joins value and unit with one space, as in "2.13 km", and gives the bare value when the unit is
// empty. An expected "-" therefore also proves that a missing value carries no unit. "<absent>"
// means that the row is not in the list at all, which the summary tests tell apart from a row
// showing "-".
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
    // The average speed follows from distance and duration: 1609.34 m in 6 minutes (0.1 h) is
    // 16.09 km/h, or 10.0 mph. The distance in miles is 1609.34 / 1609.344, which rounds to 1.00.
    Lap lap{.totalDistance = 1609.34, .duration = std::chrono::minutes(6)};
    // The maximum is held in km/h whatever unit is shown: 16.09 becomes 10.0 in the miles columns.
    lap.speedMax = 16.09;
    lap.hrAverage = 151;
    const auto miles = defineLapColumns(SpeedUnit::Miles);
    EXPECT_EQ(cell(miles, "distance", lap), "1.00");
    EXPECT_EQ(cell(miles, "avgSpeed", lap), "10.0");
    EXPECT_EQ(cell(miles, "maxSpeed", lap), "10.0");
    // The titles are read by position, so these two lines rely on distance being the third column
    // defined and average speed the sixth.
    EXPECT_EQ(miles[2].title, "Distance (mi)");
    EXPECT_EQ(miles[5].title, "Avg Speed (mph)");

    const auto km = defineLapColumns(SpeedUnit::Meters);
    ASSERT_EQ(km.size(), 14u);
    // The lap is passed with index 4 and shown as 5, since laps are counted from one for the
    // reader.
    EXPECT_EQ(cell(km, "index", lap, 4), "5");
    EXPECT_EQ(cell(km, "duration", lap), "00:06:00");
    EXPECT_EQ(cell(km, "distance", lap), "1.61");
    EXPECT_EQ(cell(km, "avgSpeed", lap), "16.1");
    EXPECT_EQ(cell(km, "avgPower", lap), "-");
    // Without a duration the speed would be a division by zero, so the cell has to fall back to
    // the dash.
    Lap still{.totalDistance = 0};
    EXPECT_EQ(cell(km, "avgSpeed", still), "-") << "a lap of no duration has no average speed";
}

// A lap of a run without a heart-rate strap or a foot pod keeps 0 for them: its cells show "-";
// a lap with them shows the figure.
TEST(LapTableColumns, AFigureTheLapDoesNotHoldIsADash)
{
    const auto columns = defineLapColumns(SpeedUnit::Meters, SportKind::Run);
    const Lap bare{.totalDistance = 1000, .duration = std::chrono::minutes(5)};
    // Copied before the four figures are set, so the two laps differ in nothing else.
    Lap measured = bare;
    measured.hrAverage = 151;
    measured.hrMax = 163;
    // The lap cell shows cadence as a whole number, 162.25 as "162", while the session's detailed
    // metrics keep one decimal.
    measured.cadenceAverage = 162.25;
    measured.cadenceMax = 171;
    const struct {
        const char *column, *shown;
    } cases[] = {{"avgHr", "151"}, {"maxHr", "163"}, {"avgCadence", "162"}, {"maxCadence", "171"}};
    for (const auto &c : cases) {
        EXPECT_EQ(cell(columns, QString::fromLatin1(c.column), bare), "-") << c.column;
        EXPECT_EQ(cell(columns, QString::fromLatin1(c.column), measured), QString::fromLatin1(c.shown))
            << c.column;
    }
}

TEST(LapTableColumns, DefaultsAndTheAddList)
{
    Lap plain{.totalDistance = 1000, .duration = std::chrono::minutes(5)};
    Lap powered = plain;
    powered.powerAverage = 230;
    powered.powerMax = 410;
    const auto columns = defineLapColumns(SpeedUnit::Meters);

    // The default columns depend on the laps given. No lap here has power, so the power columns
    // are neither shown by default nor offered for adding.
    const std::vector<const Lap *> noPower{&plain};
    EXPECT_EQ(defaultLapColumns(noPower, false),
              (QStringList{"index", "duration", "distance", "avgHr", "maxHr", "avgSpeed", "maxSpeed"}));
    // The addable list leaves out the columns already shown. Cadence and calories are offered
    // although this lap has no figure for them, unlike power.
    QStringList addable;
    for (const LapTableColumn *c : addableLapColumns(columns, noPower, defaultLapColumns(noPower, false)))
        addable << c->id;
    EXPECT_EQ(addable, (QStringList{"avgCadence", "maxCadence", "calories"})) << "no power columns offered";

    // One lap with power among several is enough to bring the power columns in; the lap without it
    // then shows the dash in them.
    const std::vector<const Lap *> withPower{&plain, &powered};
    EXPECT_TRUE(defaultLapColumns(withPower, false).endsWith(QStringLiteral("maxPower")));
    EXPECT_EQ(cell(columns, "avgPower", plain), "-");
    // With true as the second argument the defaults shrink to the first three columns, even though
    // power is present.
    EXPECT_EQ(defaultLapColumns(withPower, true), (QStringList{"index", "duration", "distance"}));
    // Three of the 14 columns are shown, and nine of the other eleven are offered: average and
    // maximum of heart rate, speed, cadence and power make eight, and calories is the ninth.
    EXPECT_EQ(addableLapColumns(columns, withPower, defaultLapColumns(withPower, true)).size(), 9u);
}

TEST(SessionDetailsFigures, SummaryShowsWhatTheSessionHas)
{
    TrainingSession s = makeSession();
    s.type = QStringLiteral("TRAIL_RUNNING");
    // One hundred hours, to show that the duration does not wrap at 24 hours or turn into days.
    s.endTime = s.startTime.addSecs(100 * 3600);
    // The title has only its first letter in upper case, whatever the case of the type, and keeps
    // the underscore.
    EXPECT_EQ(sessionDetailsTitle(s), "Trail_running");
    auto figures = sessionSummaryFigures(s, SpeedUnit::Meters, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(figure(figures, "Date"), "2024-05-01");
    EXPECT_EQ(figure(figures, "Device"), "Forerunner");
    EXPECT_EQ(figure(figures, "Integration"), "garmin");
    EXPECT_EQ(figure(figures, "Duration"), "100:00:00");
    EXPECT_EQ(figure(figures, "Distance"), "2.13 km");
    EXPECT_EQ(figure(figures, "Avg HR"), "141 bpm");
    EXPECT_EQ(figure(figures, "Avg Pace"), "5.5 min/km");

    // In the summary a missing device and a zero heart rate or pace take their row away
    // altogether.
    s.device.reset();
    s.hrAverage = 0;
    s.paceAverage = 0;
    // In miles mode the distance is already in miles and is only formatted, so 3.1 becomes "3.10
    // mi". In metres mode the same field holds metres and is divided by 1000.
    s.totalDistance = 3.1; // read in miles mode
    figures = sessionSummaryFigures(s, SpeedUnit::Miles, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(figure(figures, "Device"), "<absent>");
    EXPECT_EQ(figure(figures, "Avg HR"), "<absent>");
    EXPECT_EQ(figure(figures, "Avg Pace"), "<absent>");
    EXPECT_EQ(figure(figures, "Distance"), "3.10 mi");
    // A session without a distance shows the missing-value text; a recorded 0 is shown as 0.
    s.totalDistance = std::nullopt;
    EXPECT_EQ(figure(sessionSummaryFigures(s, SpeedUnit::Meters, QString()), "Distance"), "-");
    s.totalDistance = 0.0;
    EXPECT_EQ(figure(sessionSummaryFigures(s, SpeedUnit::Meters, QString()), "Distance"), "0.00 km");

    const auto metrics = sessionDetailedMetrics(s, SpeedUnit::Miles);
    QStringList labels;
    for (const SessionFigure &f : metrics)
        labels << f.label;
    // The nine, always all of them, whatever the session holds.
    EXPECT_EQ(labels, (QStringList{"Calories", "Max HR", "Avg Speed", "Max Speed", "Max Pace", "Avg Cadence",
                                   "Max Cadence", "Avg Altitude", "Max Altitude"}));
    // The session's distance is 0 by now, so this figure cannot come from distance over duration.
    EXPECT_EQ(figure(metrics, "Avg Speed"), "11.1 mph");
    // The average pace was set to 0 above and its summary row vanished; a detailed metric without
    // a value keeps its row and shows the dash.
    EXPECT_EQ(figure(metrics, "Max Pace"), "-");
}

struct SportFiguresCase {
    // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
    // underscores. That is why it is kept apart from `type`, which may hold a space.
    const char *name;
    const char *type;
    SpeedUnit unit;
    const char *avgPace;
    const char *cadence;
};
class SessionDetailsSportFigures : public ::testing::TestWithParam<SportFiguresCase> {};

// The figures of a read session, whatever its sport: 9.01 km in 47:12 is 5.24 minutes per
// kilometre (5:14), which the summary writes with one decimal; a ride's cadence counts crank turns.
TEST_P(SessionDetailsSportFigures, PaceIsTimeOverDistanceAndCadenceHasTheSportsUnit)
{
    const SportFiguresCase &c = GetParam();
    TrainingSession s = makeSession();
    s.type = QString::fromLatin1(c.type);
    const bool miles = c.unit == SpeedUnit::Miles;
    // 2832 seconds are the 47:12 of the comment above.
    s.endTime = s.startTime.addSecs(2832);
    // Stored in the unit under test, as a session read in that unit holds it: 9010 metres, or 5.60
    // miles.
    s.totalDistance = miles ? 9010 / 1609.344 : 9010;
    // 47.2 minutes over 9.01 km is 5.24 min/km. A mile is longer, so the pace per mile is
    // multiplied, not divided: 5.24 * 1.609344 is 8.43, shown as 8.4.
    s.paceAverage = 2832 / 60.0 / 9.01 * (miles ? 1.609344 : 1.0);
    s.cadenceAverage = 87;
    const auto summary = sessionSummaryFigures(s, c.unit, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(figure(summary, "Avg Pace"), QString::fromUtf8(c.avgPace));
    // The average speed belongs to the detailed metrics and must not turn up in the summary for
    // any of these sports.
    EXPECT_EQ(figure(summary, "Avg Speed"), "<absent>");
    const auto metrics = sessionDetailedMetrics(s, c.unit);
    ASSERT_EQ(metrics.size(), 9u);
    EXPECT_EQ(figure(metrics, "Avg Cadence"), "87.0 " + QString::fromLatin1(c.cadence));
    // The case sets no maximum, so only the unit is compared, not the fixture's number.
    EXPECT_TRUE(figure(metrics, "Max Cadence").endsWith(QString::fromLatin1(c.cadence)));
}

// The sport is told from the type text. "road" alone counts as a ride and gets rpm, but
// "road_running" is a run and gets spm, so a match on "road" must not win over the running one.
INSTANTIATE_TEST_SUITE_P(
    Sports, SessionDetailsSportFigures,
    ::testing::Values(SportFiguresCase{"run", "running", SpeedUnit::Meters, "5.2 min/km", "spm"},
                      SportFiguresCase{"run_miles", "running", SpeedUnit::Miles, "8.4 min/mi", "spm"},
                      SportFiguresCase{"walk", "walking", SpeedUnit::Meters, "5.2 min/km", "spm"},
                      SportFiguresCase{"ride", "cycling", SpeedUnit::Meters, "5.2 min/km", "rpm"},
                      SportFiguresCase{"commute", "commute", SpeedUnit::Meters, "5.2 min/km", "rpm"},
                      SportFiguresCase{"road_profile", "road", SpeedUnit::Meters, "5.2 min/km", "rpm"},
                      SportFiguresCase{"road_running", "road_running", SpeedUnit::Meters, "5.2 min/km", "spm"},
                      SportFiguresCase{"pool_swim", "pool swim", SpeedUnit::Meters, "5.2 min/km", "spm"}),
    [](const auto &info) { return std::string(info.param.name); });

// A stored session whose file gave no heart rate, cadence, altitude or speed: each such detailed
// metric shows "-" without a unit, never 0; with the value it shows the value and unit.
struct MissingMetricCase {
    // Serves both to look the figure up and to name the test, so no two cases may share a label.
    const char *label;
    void (*clear)(TrainingSession &); // the figure, of the session and of its sub-sessions
    const char *shown;                // while the session holds it
};
class SessionDetailsMissingMetric : public ::testing::TestWithParam<MissingMetricCase> {};

// Takes a figure away from a session and its sub-sessions, and the lap samples the read would
// take it from instead.
template <auto SessionField, auto SubField, auto... LapSamples> void clearFigure(TrainingSession &s)
{
    (s.*SessionField).reset();
    for (TrainingSubSession &sub : s.sessions) {
        (sub.*SubField).reset();
        // The fold empties each sample member named in the template arguments. With none named it
        // expands to nothing and the laps stay as they are.
        for (Lap &lap : sub.laps)
            ((lap.*LapSamples = {}), ...);
    }
}

TEST_P(SessionDetailsMissingMetric, ShowsTheMissingValueText)
{
    const MissingMetricCase &c = GetParam();
    // Declared before the database, so that the database is destroyed first and the directory is
    // removed after it.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    TrainingSession s = makeSession();
    s.type = QStringLiteral("running");
    s.hrMax = 171;
    // Checked before the figure is cleared: it proves that the fixture holds the value, so the
    // dash at the end is the result of clearing it.
    EXPECT_EQ(figure(sessionDetailedMetrics(s, SpeedUnit::Meters), c.label), QString::fromUtf8(c.shown));
    c.clear(s);
    // The session goes through the store because the read can fill a missing figure from
    // sub-sessions or lap samples; checking the object in memory would not notice that.
    saveTrainingSession(db, s).waitForFinished();
    const auto back = getTrainingSessionById(db, s.id, TrainingZones::defaults()).result();
    ASSERT_TRUE(back);
    EXPECT_EQ(figure(sessionDetailedMetrics(*back, SpeedUnit::Meters), c.label), "-");
}

// The template arguments are the session's field, the sub-session's field and then the lap samples
// to empty. Only maximum speed and average cadence need the samples emptied; the other five show
// the dash with the lap samples still in place.
INSTANTIATE_TEST_SUITE_P(
    Figures, SessionDetailsMissingMetric,
    ::testing::Values(
        MissingMetricCase{"Calories",
                          clearFigure<&TrainingSession::caloriesTotal, &TrainingSubSession::caloriesTotal>,
                          "300 kcal"},
        MissingMetricCase{"Max HR", clearFigure<&TrainingSession::hrMax, &TrainingSubSession::hrMax>,
                          "171 bpm"},
        MissingMetricCase{
            "Max Speed",
            clearFigure<&TrainingSession::speedMax, &TrainingSubSession::speedMax, &Lap::speedSamples>,
            "14.1 km/h"},
        MissingMetricCase{"Avg Cadence",
                          clearFigure<&TrainingSession::cadenceAverage, &TrainingSubSession::cadenceAverage,
                                      &Lap::cadenceSamples>,
                          "84.5 spm"},
        MissingMetricCase{"Max Cadence",
                          clearFigure<&TrainingSession::cadenceMax, &TrainingSubSession::cadenceMax>,
                          "95.0 spm"},
        MissingMetricCase{
            "Avg Altitude",
            clearFigure<&TrainingSession::altitudeAverage, &TrainingSubSession::altitudeAverage>, "110.0 m"},
        MissingMetricCase{"Max Altitude",
                          clearFigure<&TrainingSession::altitudeMax, &TrainingSubSession::altitudeMax>,
                          "120.0 m"}),
    [](const auto &info) {
        // A test name may not contain a space, so "Max HR" becomes "Max_HR".
        std::string name = info.param.label;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(SessionDetailsFigures, TheDeviceGoesByItsName)
{
    TrainingSession s = makeSession();
    // The product is stored as a code with a prefix, and the summary has to show the readable
    // name, not that code.
    s.device->product = QStringLiteral("GarminProduct.edge500");
    EXPECT_EQ(figure(sessionSummaryFigures(s, SpeedUnit::Meters, {}), "Device"), "Edge 500");
}

TEST(LapTableColumns, CadenceIsInRpmOnABike)
{
    // The sport changes the unit in the cadence titles, not the column positions: 7 and 8 are the
    // average and maximum cadence for both.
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
    // Reads a whole table sorted by id, so that two snapshots can be compared row by row. The
    // table name is put into the text because SQL cannot bind a table name as a parameter.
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
    // Puts the old notes back into the new row. The comparison of the whole rows then fails if any
    // other column was changed by the save.
    after[0][QStringLiteral("notes")] = before[0].value(QStringLiteral("notes"));
    EXPECT_EQ(after, before);
    EXPECT_EQ(rows("training_session_sessions"), subBefore);
    EXPECT_EQ(rows("training_session_laps"), lapsBefore);

    // Saving a null string clears the notes. A null and an empty QString compare equal, so this
    // does not tell NULL in the column from an empty text.
    saveSessionNotes(db, s.id, QString()).waitForFinished();
    EXPECT_EQ(rows("training_sessions")[0].value(QStringLiteral("notes")).toQString(), QString());

    // An id that is not in the table makes the future fail, and the exception comes out when it is
    // waited for.
    auto missing = saveSessionNotes(db, QStringLiteral("nope"), QStringLiteral("x"));
    EXPECT_THROW(missing.waitForFinished(), std::exception);
}
