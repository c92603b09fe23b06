/*
 * Checks the training queries against a database in a temporary folder, from the column names up
 * to a week's averages. The shared fixture saves two sessions of one day; a case then reads them
 * back through a query, after changing stored lap columns with SQL where it needs nulls, zeros or
 * unreadable text. Saves, updates and queries run asynchronously, so a write is waited for before
 * the read that depends on it, and result() blocks until the answer is there. The cases share no
 * stored data: a new folder and database are made for each.
 */
#include "data/database.h"
#include "training/data/queries/get_session_samples_by_variable.h"
#include "training/data/queries/get_training_sessions.h"
#include "training/data/queries/get_training_session_by_id_as_map.h"
#include "training/data/queries/get_training_sessions_for_range_map.h"
#include "training/data/queries/get_training_sessions_for_workbench.h"
#include "training/data/save_training_session.h"
#include "core/zavoriz_metric_query.h"
#include "core/zavoriz_variable_string_query.h"
#include "training/register_training_queries.h"
#include "training/data/training_session_column_mapping.h"

#include "utils/logging/zavoriz_logger.h"
#include "support/log_capture.h"
#include "training_fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing_training;

// Pins the translation between stored column names and the variable names used in queries. It
// needs no database, so it is a plain TEST without the fixture.
TEST(TrainingColumnMapping, PairsAndLookups)
{
    // An exact count, so adding or removing a pair fails here until the number is changed with it.
    EXPECT_EQ(trainingColumnToVariablePairs().size(), 48u);
    EXPECT_EQ(columnToVariable(QStringLiteral("total_distance")), QStringLiteral("distance"));
    EXPECT_EQ(columnToVariable(QStringLiteral("user_rpe")), QStringLiteral("rpe"));
    EXPECT_EQ(variableToColumn(QStringLiteral("speed_average"))->column, QStringLiteral("speed_avg"));
    // A calculated variable still has a mapping, but is marked as worked out on reading. The
    // distance two lines down has a mapping without that mark, and pace_samples has no mapping at
    // all.
    EXPECT_TRUE(variableToColumn(QStringLiteral("pace_max"))->calculated);
    EXPECT_FALSE(variableToColumn(QStringLiteral("distance"))->calculated);
    EXPECT_FALSE(variableToColumn(QStringLiteral("pace_samples")));
    EXPECT_EQ(getColumnType(QStringLiteral("start_time")), ColumnKind::DateTime);
    EXPECT_EQ(getColumnType(QStringLiteral("total_distance")), ColumnKind::Real);
    // An unknown column is no error: it falls back to Text.
    EXPECT_EQ(getColumnType(QStringLiteral("no_such_column")), ColumnKind::Text);
    // The integration prefix is dropped and duplicates are merged: hr_samples is asked for under
    // garmin and oura but comes back once, so three variables give two columns.
    EXPECT_EQ(requiredSamplesForActivityQuery(
                  {"garmin.activity.hr_samples", "polar.activity.step_samples", "oura.activity.hr_samples"}),
              (QStringList{"hr_samples", "step_samples"}));
}

namespace {

// Gives each case its own database with a polar session "p" and a garmin session "g" that starts
// an hour later on the same day. Cases may therefore overwrite lap rows without disturbing one
// another.
class TrainingQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        TrainingSession polar = makeSession(QStringLiteral("p"));
        polar.integration = QStringLiteral("polar");
        // The three figures agree with one another and are easy to convert: 10000 metres, 10 km/h,
        // and 60 / 10 = 6 minutes a kilometre. The miles cases below rely on these exact values.
        polar.totalDistance = 10000;
        polar.speedAvg = 10;
        polar.paceAverage = 6;
        saveTrainingSession(db, polar).waitForFinished();
        TrainingSession garmin = makeSession(QStringLiteral("g"));
        // The hour's difference fixes the order of the rows: with the newest first, "g" comes
        // before "p".
        garmin.startTime = garmin.startTime.addSecs(3600);
        saveTrainingSession(db, garmin).waitForFinished();
    }
    // Asks for the one day of the fixture and blocks until the rows are there. Both ends of the
    // range are the same midnight, yet sessions later that day are found, so the last day counts
    // in full. An empty integrations list sets no filter; the variable names then decide.
    ValueList rows(const QStringList &variables, const TrainingZones &zones = TrainingZones::defaults(),
                   const QStringList &integrations = {})
    {
        return getTrainingSessionsForRangeMap(db, day, day, zones, integrations, variables).result();
    }

    // Must stay above db. Members are built in the order they are declared and destroyed in
    // reverse, so the folder exists before the database opens in it and is removed after the
    // database is gone.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    const QDateTime day = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime);
};

} // namespace

// Shows which sessions a list of variables selects and which keys a row holds beyond those asked
// for, such as the id, the start time and the device name.
TEST_F(TrainingQueries, RangeMapRowsCarryTheAskedColumns)
{
    const ValueList both = rows({"polar.training.distance", "garmin.training.distance"});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]["garmin.training.id"], Value("g")); // newest first
    EXPECT_EQ(both[1]["polar.training.distance"], Value(10000.0));
    EXPECT_EQ(both[1]["domainType"], Value("training"));
    // Without position samples among the variables the trail is an empty list, not a missing key,
    // so a reader can take its size without a check.
    EXPECT_EQ(both[1]["crumbTrailLocations"], Value::list());
    EXPECT_EQ(both[1]["device.name"], Value("Forerunner"));
    EXPECT_TRUE(both[1]["polar.training.start_time"].isDateTime());
    // The prefix of a variable also selects sessions: naming polar alone leaves the garmin session
    // out. The next line has names without an integration, which match both.
    EXPECT_EQ(rows({"polar.training.distance"}).size(), 1u);
    EXPECT_EQ(rows({"training.id", "training.type"}).size(), 2u);
}

// Distance and speed are multiplied by 0.621371 and pace by 1.60934, because a mile takes longer
// than a kilometre. The stored 10000 metres become 10 km first, then 6.21371 miles.
TEST_F(TrainingQueries, RangeMapMilesConvertDistanceSpeedAndPace)
{
    TrainingZones miles = TrainingZones::defaults();
    miles.miles = true;
    const ValueList r = rows(
        {"polar.training.distance", "polar.training.speed_average", "polar.training.pace_average"}, miles);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0]["polar.training.distance"].toDouble(), 6.21371, 1e-9);
    EXPECT_NEAR(r[0]["polar.training.speed_average"].toDouble(), 6.21371, 1e-9);
    EXPECT_NEAR(r[0]["polar.training.pace_average"].toDouble(), 9.65604, 1e-9);
    // The pace worked out from the speed samples is in the same unit as the stored one: 60 / the
    // slowest speed 10 km/h is 6 minutes a kilometre, 9.65604 a mile.
    const ValueList computed = rows({"polar.training.pace_average", "polar.training.pace_max"}, miles);
    ASSERT_EQ(computed.size(), 1u);
    EXPECT_NEAR(computed[0]["polar.training.pace_max"].toDouble(), 9.65604, 1e-9);
}

// Covers keys that do not map one to one to what was asked: zones come as a full set, and
// positions come back under another name.
TEST_F(TrainingQueries, RangeMapZonesPaceMaxAndRoute)
{
    const ValueList r =
        rows({"polar.training.hr_zone_1", "polar.training.pace_max", "polar.training.position_samples"});
    ASSERT_EQ(r.size(), 1u);
    const Value &row = r[0];
    // Asking for hr_zone_1 alone brings the five heart rate zones and the five pace zones of this
    // run. Zone 6 is absent with the default zones.
    for (int n = 1; n <= 5; ++n) {
        EXPECT_TRUE(row.contains(QStringLiteral("polar.training.hr_zone_%1").arg(n))) << n;
        EXPECT_TRUE(row.contains(QStringLiteral("polar.training.pace_zone_%1").arg(n))) << n;
    }
    EXPECT_FALSE(row.contains(QStringLiteral("polar.training.hr_zone_6")));
    EXPECT_EQ(row["polar.training.pace_max"], Value(6.0)); // 60 / the slowest speed 10
    // Three laps of 30 positions are joined into one trail. The raw position text is used to build
    // it and is not passed on in the row.
    EXPECT_EQ(row["crumbTrailLocations"].size(), 90u);
    EXPECT_FALSE(row.contains(QStringLiteral("polar.training.position_samples")));
    // 120..159 bpm over three 30 s laps: every second counted once, the last of each lap not at all.
    qint64 total = 0;
    for (int n = 1; n <= 5; ++n)
        total += row[QStringLiteral("polar.training.hr_zone_%1").arg(n)].toInt();
    // By that count 3 * 29 = 87 seconds are to be expected; the bound is kept a little lower.
    EXPECT_GT(total, 80);
}

// The raw samples come back as pairs of variable name and samples, joined over the laps of a
// session. Heart rates are integers and speeds are doubles.
TEST_F(TrainingQueries, RawSamplesByVariable)
{
    const SessionSamples one = getSessionSamplesByVariable(db, QStringLiteral("p"), {"hr", "pace"}).result();
    // Two variables were asked for but one entry comes back: pace has no stored samples of its
    // own, so it is dropped. Asking for pace alone gives an empty result.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].first, QStringLiteral("hr"));
    EXPECT_EQ(one[0].second.size(), 90u);
    EXPECT_TRUE(one[0].second.entries()[0].second.isInt());
    EXPECT_TRUE(getSessionSamplesByVariable(db, QStringLiteral("p"), {"pace"}).result().empty());
    const auto many = getMultipleSessionsSamplesByVariable(
                          db, {QStringLiteral("g"), QStringLiteral("none"), QStringLiteral("p")}, {"speed"})
                          .result();
    // The answer follows the ids as asked, and the unknown id keeps its place with an empty speed
    // entry. Callers can therefore match results to ids by position, unlike the workbench query
    // below, which drops unknown ids.
    ASSERT_EQ(many.size(), 3u);
    EXPECT_EQ(many[0].first, QStringLiteral("g"));
    EXPECT_EQ(many[1].second[0].second.size(), 0u);
    EXPECT_TRUE(many[2].second[0].second.entries()[0].second.isDouble());
}

TEST_F(TrainingQueries, RawSamplesSkipUnreadableItemsAndLogThoseWithoutATimeOrValue)
{
    // Borrows a time from the stored text, so that the items built below are certain to have the
    // format the database really holds.
    const QString stored =
        db.read<QString>([](Connection &c) {
              return c.query(QStringLiteral("SELECT hr_samples FROM training_session_laps WHERE id = 'p-l1'"))
                  .front()
                  .value(QStringLiteral("hr_samples"))
                  .toQString();
          }).result();
    // The column is a list of "time;value" items parted by commas: cut at the first comma, then at
    // the first semicolon, it leaves the time of the first sample.
    const QString time = stored.section(QLatin1Char(','), 0, 0).section(QLatin1Char(';'), 0, 0);
    ASSERT_FALSE(time.isEmpty());
    // Emptying all three laps first leaves p-l1 as the one source of samples, so the sizes checked
    // below count nothing but the items written next.
    db.execute(QStringLiteral("UPDATE training_session_laps SET hr_samples = NULL WHERE session_id = 'p'"))
        .waitForFinished();
    // Writes six items at one time T: "T;72", "broken", ";73", "T;x", an empty one and "T;74.5".
    // The first and last can be read; the other four each fail in a different way.
    db.execute(QStringLiteral("UPDATE training_session_laps SET hr_samples = ? WHERE id = 'p-l1'"),
               {time + QStringLiteral(";72,broken,;73,") + time + QStringLiteral(";x,,") + time +
                QStringLiteral(";74.5")})
        .waitForFinished();
    // The app log goes to a file of this case while it runs.
    QTemporaryDir logs;
    // Has to come before the query, so that its messages land in this file, which is then read
    // before the logger is shut down.
    LogManager::initialize(logs.path());
    const SessionSamples one = getSessionSamplesByVariable(db, QStringLiteral("p"), {"hr"}).result();
    QFile log(LogManager::logFilePath());
    // If the file cannot be opened the text stays empty, and the two checks for a logged message
    // fail instead of the case crashing.
    const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    LogManager::shutdown();
    ASSERT_EQ(one.size(), 1u);
    // The later readable item at the same time stands; the unreadable ones add nothing.
    ASSERT_EQ(one[0].second.size(), 1u);
    EXPECT_EQ(one[0].second.entries()[0].second, Value(74.5));
    EXPECT_TRUE(logged.contains(QStringLiteral("Error parsing sample pair: ;73"))) << qPrintable(logged);
    EXPECT_TRUE(logged.contains(QStringLiteral("Error parsing sample pair: ") + time + QStringLiteral(";x")))
        << qPrintable(logged);
    // An item without a semicolon is skipped silently; a message is written only for one that has
    // the semicolon but lacks a usable time or value.
    EXPECT_FALSE(logged.contains(QStringLiteral("broken")));
}

TEST_F(TrainingQueries, WorkbenchEntriesInTheOrderAsked)
{
    // A lap average of 0 means no reading and must stay out of the session's average. Counted in,
    // it would give (0 + 151 + 140) / 3 = 97 instead of 146.
    db.execute(QStringLiteral("UPDATE training_session_laps SET hr_average = 0 WHERE id = 'p-l1'"))
        .waitForFinished();
    db.execute(QStringLiteral("UPDATE training_session_laps SET hr_average = 151 WHERE id = 'p-l2'"))
        .waitForFinished();
    // "p" is the older session but is asked for first, so the order of the answer cannot come from
    // the start times. The unknown id leaves no gap.
    const auto entries = getTrainingSessionsForWorkbench(db, {"p", "missing", "g"}).result();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, QStringLiteral("p"));
    EXPECT_EQ(entries[1].id, QStringLiteral("g"));
    EXPECT_EQ(entries[0].laps.size(), 3u);
    EXPECT_EQ(entries[0].hrAverage, 146); // (151 + 140) / 2 = 145.5, rounded up
    EXPECT_EQ(entries[0].hrMax, 159);
    EXPECT_EQ(entries[0].duration, std::chrono::seconds(90));
    EXPECT_EQ(entries[0].laps[0].positionSamples.size(), 30u);
    ASSERT_TRUE(entries[0].device);
    EXPECT_EQ(entries[0].device->product, QStringLiteral("Forerunner"));
}

// Follows the session's map through a chain of scripts, with one that succeeds with a warning, one
// that returns the wrong kind of value and one that throws.
TEST_F(TrainingQueries, SessionScriptsApplyInTurn)
{
    const SessionScriptSource none = [] { return std::vector<SessionScript>{}; };
    const std::optional<Value> plain =
        getTrainingSessionByIdAsMap(db, QStringLiteral("p"), TrainingZones::defaults(), none).result();
    ASSERT_TRUE(plain);
    EXPECT_EQ((*plain)["polar.training.id"], Value("p"));

    // The order matters: the failing scripts come after the one that adds a key, so the checks
    // show that their failures do not undo its result.
    const SessionScriptSource scripts = [] {
        SessionScript addsKey{QStringLiteral("1"), QStringLiteral("adds"), [](const ValueMap &m) {
                                  ValueMap out = m;
                                  out.insert(QStringLiteral("extra"), 1);
                                  return std::make_pair(Value(out), QStringList{QStringLiteral("warned")});
                              }};
        // A list cannot stand in for the session, so the map from the script before it is kept;
        // "extra" is still there at the end.
        SessionScript notAMap{QStringLiteral("2"), QStringLiteral("list"),
                              [](const ValueMap &) { return std::make_pair(Value::list(), QStringList{}); }};
        // The return type has to be written out, because a lambda that only throws would be
        // deduced to return void.
        SessionScript throws{QStringLiteral("3"), QStringLiteral("boom"),
                             [](const ValueMap &) -> std::pair<Value, QStringList> {
                                 throw std::runtime_error("interpreter failed");
                             }};
        return std::vector<SessionScript>{addsKey, notAMap, throws};
    };
    // Has to exist before the query runs, since the messages checked below are written during it.
    const zavoriz::testing::LogCapture log;
    const std::optional<Value> applied =
        getTrainingSessionByIdAsMap(db, QStringLiteral("p"), TrainingZones::defaults(), scripts).result();
    ASSERT_TRUE(applied);
    EXPECT_EQ((*applied)["extra"], Value(1));
    // Warnings go under a key that ends in the script's name, while the exception is caught and
    // its text stored under the general key. Both are logged as well.
    EXPECT_EQ((*applied)["_script_processing_errors_adds"], Value::list({"warned"}));
    EXPECT_EQ((*applied)["_script_processing_error_general"], Value("interpreter failed"));
    EXPECT_TRUE(log.contains("Errors applying script \"adds\" (id: 1) to session p: warned"));
    EXPECT_TRUE(log.contains("Error applying custom scripts to session p: interpreter failed"));
    EXPECT_FALSE(
        getTrainingSessionByIdAsMap(db, QStringLiteral("none"), TrainingZones::defaults(), none).result());
    EXPECT_TRUE(log.contains("Training session with id none not found."));
}

// A session script reads the distance beside the unit it is in: the stored metres, or miles with
// the speed unit miles (so distance / (duration / 3600) is a speed in that unit per hour once
// metres are made kilometres).
TEST_F(TrainingQueries, SessionScriptInputNamesTheUnitOfItsDistance)
{
    // With no scripts the result is the map a script would have been given, which is what this
    // case looks at.
    const SessionScriptSource none = [] { return std::vector<SessionScript>{}; };
    const std::optional<Value> metres =
        getTrainingSessionByIdAsMap(db, QStringLiteral("p"), TrainingZones::defaults(), none).result();
    ASSERT_TRUE(metres);
    EXPECT_EQ((*metres)["polar.training.distance"], Value(10000.0));
    EXPECT_EQ((*metres)["polar.training.distance_units"], Value("m"));
    TrainingZones milesZones = TrainingZones::defaults();
    milesZones.miles = true;
    const std::optional<Value> miles =
        getTrainingSessionByIdAsMap(db, QStringLiteral("p"), milesZones, none).result();
    ASSERT_TRUE(miles);
    EXPECT_NEAR((*miles)["polar.training.distance"].toDouble(), 6.21371, 1e-9);
    EXPECT_EQ((*miles)["polar.training.distance_units"], Value("mi"));
}

// Lap samples that cannot be read are logged and left out; the readable ones are kept.
TEST_F(TrainingQueries, RangeMapLogsLapSamplesThatCannotBeRead)
{
    // Both columns hold bad items of different kinds: "1;abc" has a value that is no integer,
    // "nodate;1.5x2.5" a time that cannot be read, and "bad" no semicolon at all. The last two get
    // different messages.
    db.execute(QStringLiteral("UPDATE training_session_laps SET hr_samples = '0;120,1;abc', "
                              "position_samples = 'nodate;1.5x2.5,bad' WHERE session_id = 'p'"))
        .waitForFinished();
    const zavoriz::testing::LogCapture log;
    const ValueList r = rows({"polar.training.hr_zone_1", "polar.training.position_samples"});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(log.contains("Error parsing HR samples: Invalid integer '1;abc'"));
    EXPECT_TRUE(log.contains("Error parsing individual position sample part: 'nodate;1.5x2.5'. Error: "));
    EXPECT_TRUE(log.contains("Malformed position sample part: 'bad'"));
    EXPECT_EQ(r[0]["crumbTrailLocations"].size(), 0u);
}

// The running pace zones of a ride say nothing: its rows have none, a run's do.
TEST_F(TrainingQueries, RangeMapRowsOfARideHaveNoPaceZones)
{
    TrainingSession ride = makeSession(QStringLiteral("ride"));
    // An integration that the fixture does not use, so the filter below leaves the ride as the
    // single row.
    ride.integration = QStringLiteral("zavoriz");
    ride.type = QStringLiteral("cycling");
    saveTrainingSession(db, ride).waitForFinished();
    const ValueList r = rows({"zavoriz.training.hr_zone_1", "zavoriz.training.pace_max"},
                             TrainingZones::defaults(), {QStringLiteral("zavoriz")});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].contains(QStringLiteral("zavoriz.training.hr_zone_1")));
    for (int n = 1; n <= 5; ++n)
        EXPECT_FALSE(r[0].contains(QStringLiteral("zavoriz.training.pace_zone_%1").arg(n))) << n;
}

// Rows of integrations and sport types that alternate each keep their own texts and zones.
TEST_F(TrainingQueries, RangeMapRowsOfAlternatingIntegrationsAndSportsKeepTheirOwn)
{
    struct Made {
        const char *id, *integration, *type;
        bool ride;
    };
    // Integration and type change independently from row to row, and the last two rows are alike.
    // Anything remembered from the row before and wrongly reused would show up as a wrong prefix
    // or wrong zones.
    const Made made[] = {{"a1", "zavoriz", "running", false},
                         {"a2", "polar", "cycling", true},
                         {"a3", "zavoriz", "cycling", true},
                         {"a4", "polar", "running", false},
                         {"a5", "polar", "running", false}};
    for (size_t n = 0; n < std::size(made); ++n) {
        TrainingSession session = makeSession(QString::fromLatin1(made[n].id));
        session.integration = QString::fromLatin1(made[n].integration);
        session.type = QString::fromLatin1(made[n].type);
        // The first starts two hours after the polar session and the rest follow at ten minute
        // steps, so all five are newer than both fixture sessions. The end moves by the same
        // amount, which keeps the duration.
        session.startTime = session.startTime.addSecs(7200 + 600 * qint64(n));
        session.endTime = session.endTime.addSecs(7200 + 600 * qint64(n));
        saveTrainingSession(db, session).waitForFinished();
    }
    const ValueList r = rows({"zavoriz.training.pace_zone_1", "polar.training.pace_zone_1"},
                             TrainingZones::defaults(), {QStringLiteral("zavoriz"), QStringLiteral("polar")});
    ASSERT_EQ(r.size(), 6u); // with the polar session of the fixture, oldest last
    for (size_t n = 0; n < std::size(made); ++n) {
        // With five sessions, made[0] is at r[4] and made[4] at r[0]; r[5] is the fixture's polar
        // session.
        const Value &row = r[std::size(made) - 1 - n]; // newest first
        const QString prefix = QString::fromLatin1(made[n].integration) + QStringLiteral(".training.");
        EXPECT_EQ(row[prefix + QStringLiteral("id")], Value(made[n].id)) << n;
        EXPECT_EQ(row[prefix + QStringLiteral("integration")], Value(made[n].integration)) << n;
        EXPECT_EQ(row[prefix + QStringLiteral("type")], Value(made[n].type)) << n;
        EXPECT_EQ(row.contains(prefix + QStringLiteral("pace_zone_1")), !made[n].ride) << n;
    }
}

// Uses a database of its own instead of the fixture, because the select below has no condition and
// counts every lap stored.
TEST(TrainingSessionLaps, LapsStoredWithoutASubSessionBelongToTheOnlyOne)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    TrainingSession single = makeSession(QStringLiteral("one"));
    single.sessions.resize(1); // its sub-session's id is "one-run", not the session's
    for (Lap &lap : single.sessions[0].laps)
        lap.subSessionId.clear();
    saveTrainingSession(db, single).waitForFinished();
    const SqlRows stored =
        db.select(QStringLiteral("SELECT sub_session_id FROM training_session_laps")).result();
    ASSERT_EQ(stored.size(), 2u);
    // Saving leaves the missing link as it is. The sub-session's id is filled in on reading, as
    // the checks below show.
    for (const ValueMap &row : stored)
        EXPECT_EQ(row.value(QStringLiteral("sub_session_id")), Value(QString()));

    const std::optional<TrainingSession> read =
        getTrainingSessionById(db, QStringLiteral("one"), TrainingZones::defaults()).result();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->sessions.size(), 1u);
    ASSERT_EQ(read->sessions[0].laps.size(), 2u);
    EXPECT_EQ(read->sessions[0].laps[0].id, QStringLiteral("one-l1"));
    EXPECT_EQ(read->sessions[0].laps[0].subSessionId, QStringLiteral("one-run"));
    expectSameSamples(read->sessions[0].laps[1], single.sessions[0].laps[1]);
}

TEST_F(TrainingQueries, WorkbenchLapWithNullColumnsAndUnreadablePositions)
{
    // Of the five position items the first and last can be read, one with a space and one with a
    // "T" between date and time. The second has no "x" in its value, the third has "x" where the
    // time should be, and the fourth is empty.
    db.execute(QStringLiteral("UPDATE training_session_laps SET type = NULL, duration_seconds = NULL, "
                              "position_samples = '2024-05-01 07:30:00;1x2,2024-05-01 07:30:01;3,x;4x5,,"
                              "2024-05-01T07:30:02;5x6' WHERE id = 'g-l1'"))
        .waitForFinished();
    // Sets all laps of the session, so it must run before the update of g-l2, which it would
    // otherwise overwrite. The session's maximum is then the largest over its laps, 172.
    db.execute(QStringLiteral("UPDATE training_session_laps SET hr_max = 150 WHERE session_id = 'g'"))
        .waitForFinished();
    db.execute(QStringLiteral("UPDATE training_session_laps SET hr_max = 172 WHERE id = 'g-l2'"))
        .waitForFinished();
    const auto entries = getTrainingSessionsForWorkbench(db, {"g"}).result();
    ASSERT_EQ(entries.size(), 1u);
    const WorkbenchSessionLap &lap = entries[0].laps[0];
    EXPECT_EQ(lap.id, QStringLiteral("g-l1"));
    // Null columns turn into an empty type and a duration of zero; the lap itself is kept.
    EXPECT_EQ(lap.type, QString());
    EXPECT_EQ(lap.duration, std::chrono::seconds(0));
    ASSERT_EQ(lap.positionSamples.size(), 2u); // without "x", without ";" and empty: skipped
    EXPECT_EQ(lap.positionSamples.entries()[1].second, (GeoPosition{5, 6}));
    EXPECT_EQ(entries[0].laps[1].positionSamples.size(), 30u); // the other lap keeps its own
    EXPECT_EQ(entries[0].hrMax, 172);
}

// A week's average of a session figure is that of the sessions that hold it: a session whose
// source gave none (a strength session without a distance, a watch without a load) is left out,
// as a missing calories figure is, while a recorded 0 counts.
struct AbsentFigureCase {
    const char *name;
    const char *metric;
    // A pointer to the member under test, so one test body can set either figure.
    std::optional<double> TrainingSession::*figure;
    double given; // Monday's figure; Thursday's is 1.5 times it, Wednesday's a recorded 0
    double weekAverage;
};

class AbsentFigures : public ::testing::TestWithParam<AbsentFigureCase> {};

// Saves four sessions on four days of one week and compares the rows by day with the average by
// week. For the load these are 30, none, 0 and 45: 75 / 3 = 25, where counting the missing one as
// 0 would give 18.75.
TEST_P(AbsentFigures, AWeeksAverageLeavesOutTheSessionsWithoutTheFigure)
{
    const AbsentFigureCase &c = GetParam();
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    registerTrainingQueries();
    // The sessions differ in day and in the one figure; what is not named here keeps its default.
    const auto save = [&db, &c](int day, std::optional<double> value) {
        const QDateTime start(QDate(2024, 5, day), QTime(7, 30), Qt::LocalTime);
        TrainingSession s{.id = QStringLiteral("d%1").arg(day),
                          .type = QStringLiteral("running"),
                          .integration = QStringLiteral("garmin"),
                          .date = QDateTime(start.date(), QTime(0, 0), Qt::LocalTime),
                          .startTime = start,
                          .endTime = start.addSecs(1800),
                          .duration = std::chrono::seconds(1800)};
        s.*c.figure = value;
        saveTrainingSession(db, s).waitForFinished();
    };
    save(6, c.given);      // Monday
    save(7, std::nullopt); // not given
    save(8, 0.0);          // a recorded 0
    save(9, c.given * 1.5);
    const QString metric = QString::fromLatin1(c.metric);
    MetricQueryContext context{.database = &db, .trainingZones = TrainingZones::defaults()};
    const DateTimeRange week{QDateTime(QDate(2024, 5, 6), QTime(0, 0), Qt::LocalTime),
                             QDateTime(QDate(2024, 5, 12), QTime(23, 59), Qt::LocalTime)};
    const ValueList days = zavorizMetricQuery(context, {metric}, week).result();
    // The day without the figure still has a row, with a null in it, so absence can be told from
    // the recorded 0.
    ASSERT_EQ(days.size(), 4u);
    int without = 0;
    for (const Value &day : days)
        without += day[metric].isNull() ? 1 : 0;
    EXPECT_EQ(without, 1);
    const ValueList averaged =
        zavorizMetricQuery(context, {metric}, week,
                           {.rollupTimeframe = RollupTimeframe::Week, .rollupType = RollupType::Avg})
            .result();
    ASSERT_EQ(averaged.size(), 1u);
    EXPECT_EQ(averaged[0][metric], Value(c.weekAverage));
}

INSTANTIATE_TEST_SUITE_P(TrainingQueries, AbsentFigures,
                         ::testing::Values(AbsentFigureCase{"exercise_load", "garmin.training.exercise_load",
                                                            &TrainingSession::exerciseLoad, 30.0, 25.0},
                                           AbsentFigureCase{"distance", "garmin.training.distance",
                                                            &TrainingSession::totalDistance, 6000.0, 5000.0}),
                         [](const ::testing::TestParamInfo<AbsentFigureCase> &info) {
                             // Becomes part of the test's name, for which gtest accepts letters,
                             // digits and underscores and needs each to be unique.
                             return std::string(info.param.name);
                         });
