/*
 * Checks the conversions between the training model and its table rows, without a database: rows
 * are built in memory and handed straight to the mappers. Going to rows, a session is flattened
 * into one session row, sub-session rows and lap rows, with samples written as text. Coming back,
 * the laps are sorted under their sub-sessions by id, the text is parsed, and paces, zone times
 * and missing summaries are worked out from the samples. The small builders at the top make rows
 * that share the session id "s", so they fit together as they are.
 */
#include "data/tables/session_lap.h"
#include "data/tables/training_session_entity.h"
#include "data/tables/training_session_session_entity.h"
#include "training/data/entity/training_session_entity.h"
#include "training/data/entity/training_session_lap_entity.h"
#include "training/model/sample_text.h"
#include "training/model/training_session_lap_model_mapper.h"
#include "training/model/training_session_model_mapper.h"

#include "training_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zavoriz;
using namespace zavoriz::testing_training;

namespace {

// The bounds are whole numbers without gaps between zones: 100 is in Zone 1, 120 and 130 in Zone
// 2, 140 and 150 in Zone 3. The cases below use these rates.
TrainingZones threeHrZones()
{
    TrainingZones z;
    z.heartRateZones = {{QStringLiteral("Zone 1"), 0, 117},
                        {QStringLiteral("Zone 2"), 118, 135},
                        {QStringLiteral("Zone 3"), 136, 153}};
    return z;
}

// Makes a lap of one minute with no samples. Some cases add samples that run far past that end;
// zone times come from the sample times, not from the lap's length.
SessionLap lapRow(const QString &id, const QString &sub, const QDateTime &start)
{
    SessionLap row;
    row.id = id;
    row.sessionId = QStringLiteral("s");
    row.subSessionId = sub;
    row.startTime = start;
    row.endTime = start.addSecs(60);
    row.durationSeconds = 60;
    return row;
}

// Makes a session of one hour without distance, speed or heart rate, so a case sets just the
// figures it is about. The capital in the type is there to show that reading turns it to lower
// case.
TrainingSessionEntity sessionRow()
{
    TrainingSessionEntity row;
    row.id = QStringLiteral("s");
    row.type = QStringLiteral("Running");
    row.integration = QStringLiteral("polar");
    row.startTime = local(7, 30);
    row.endTime = local(8, 30);
    row.durationSeconds = 3600;
    return row;
}

// The start is optional because a sub-session may lack one, which matters for the sorting of
// sub-sessions.
TrainingSessionSessionEntity subRow(const QString &id, std::optional<QDateTime> start)
{
    TrainingSessionSessionEntity row;
    row.id = id;
    row.sessionId = QStringLiteral("s");
    row.type = QStringLiteral("Running");
    row.startTime = start;
    return row;
}

} // namespace

TEST(SessionRows, ModelToRowsToModelKeepsEverythingStored)
{
    const TrainingSession original = makeSession();
    TrainingSessionEntity row = fromModelSession(original);
    std::vector<TrainingSessionSessionEntity> subs;
    std::vector<SessionLap> laps;
    // Flattens the tree into two lists. A lap row carries its sub-session's id, and that link is
    // what puts the tree together again below.
    for (const TrainingSubSession &sub : original.sessions) {
        subs.push_back(fromModelSubSession(sub, original.id));
        for (const Lap &lap : sub.laps)
            laps.push_back(fromModelLap(original.id, lap));
    }
    QString error;
    // The device is passed in beside the rows, since the session row holds just its id. On failure
    // the result is empty and the text goes to error, which the next line prints.
    const std::optional<TrainingSession> back =
        mapTrainingSessionFromEntities(row, subs, laps, original.device, TrainingZones::defaults(), &error);
    ASSERT_TRUE(back) << error.toStdString();
    // These sizes are asserted because the loops below index into both trees and would read out of
    // bounds on a mismatch.
    ASSERT_EQ(back->sessions.size(), 2u);
    ASSERT_EQ(back->sessions[0].laps.size(), 2u);
    ASSERT_EQ(back->sessions[1].laps.size(), 1u);
    for (size_t s = 0; s < 2; ++s)
        for (size_t l = 0; l < original.sessions[s].laps.size(); ++l) {
            const Lap &a = original.sessions[s].laps[l];
            const Lap &b = back->sessions[s].laps[l];
            expectSameSamples(a, b);
            // Paces are not stored: one is derived on reading for each speed sample, so the counts
            // must match.
            EXPECT_EQ(b.paceSamples.size(), a.speedSamples.size());
            EXPECT_EQ(a.startTime, b.startTime);
            EXPECT_EQ(a.speedAvg, b.speedAvg);
            EXPECT_EQ(a.type, b.type);
        }
    EXPECT_EQ(back->id, original.id);
    EXPECT_EQ(back->device, original.device);
    EXPECT_EQ(back->deviceId, original.deviceId);
    EXPECT_EQ(back->totalDistance, original.totalDistance);
    EXPECT_EQ(back->notes, original.notes);
    EXPECT_EQ(back->distanceUnits, QStringLiteral("m")); // the stored metres
    EXPECT_EQ(back->durationUnits, QStringLiteral("seconds"));
    EXPECT_EQ(back->date, original.date);
    // Zone times are worked out on reading, from the heart rate samples and the zones passed in.
    EXPECT_TRUE(back->hrZone1.has_value());
}

// Pins the columns whose values change on the way into a row: the case of types, whole seconds,
// the ids and empty sample lists.
TEST(SessionRows, ColumnsOfTheSessionRow)
{
    TrainingSession s = makeSession();
    s.type = QStringLiteral("Running");
    // This is 3599.9 seconds. The row holds whole seconds and the fraction is cut off, so 3599 is
    // expected and not 3600.
    s.duration = std::chrono::microseconds(3'599'900'000);
    s.proteinPercentage = 20;
    s.sessions[0].type = QStringLiteral("Running");
    s.sessions[0].laps[0].type = QStringLiteral("Active");
    // A wrong session id in the lap must not reach the row: the id passed to fromModelLap wins.
    s.sessions[0].laps[0].sessionId = QStringLiteral("other");
    const TrainingSessionEntity row = fromModelSession(s);
    EXPECT_EQ(row.type, QStringLiteral("running"));
    EXPECT_EQ(row.durationSeconds, std::optional<qint64>(3599));
    EXPECT_EQ(row.deviceId, 7);
    EXPECT_EQ(row.proteinPercentage, std::optional<double>(20.0));
    EXPECT_FALSE(row.polarRpe);
    // A sub-session's type keeps its capital, while the types of the session and of the lap are
    // stored in lower case.
    EXPECT_EQ(fromModelSubSession(s.sessions[0], s.id).type, QStringLiteral("Running"));
    const SessionLap lap = fromModelLap(s.id, s.sessions[0].laps[0]);
    EXPECT_EQ(lap.type, std::optional<QString>(QStringLiteral("active")));
    EXPECT_EQ(lap.sessionId, s.id);
    // A lap without samples of a kind stores an empty text, not a null.
    EXPECT_EQ(lap.rrSamples, std::optional<QString>(QString()));

    TrainingSession noDevice = s;
    noDevice.device.reset();
    // A session without a device is stored with -1 as the device id.
    EXPECT_EQ(fromModelSession(noDevice).deviceId, -1);
    Lap empty{.id = QStringLiteral("e"), .startTime = local(7, 0), .endTime = local(7, 1)};
    EXPECT_EQ(fromModelLap(s.id, empty).altitudeSamples, std::optional<QString>(QString()));
}

// A summary needs no laps or sub-sessions. The date is the local midnight of the start, and a row
// without an end time gives no session at all.
TEST(SessionRows, SummaryFromTheSessionRowAlone)
{
    const std::optional<TrainingSession> s = fromEntitySession(sessionRow());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->type, QStringLiteral("running"));
    EXPECT_EQ(s->date, QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime));
    EXPECT_TRUE(s->sessions.empty());
    TrainingSessionEntity noEnd = sessionRow();
    noEnd.endTime.reset();
    EXPECT_FALSE(fromEntitySession(noEnd));
}

TEST(LapFromRow, ZoneTimesFromHeartRateInColumnOrder)
{
    SessionLap row = lapRow(QStringLiteral("l"), QStringLiteral("s"), local(10, 0));
    // A rate counts from its own time until the next sample: 100 holds for 5 s, 150 for 7 s, and
    // 120, as the last one, for none.
    row.hrSamples = QStringLiteral("2024-05-01 10:00:00.000;100,2024-05-01 10:00:05.000;150,"
                                   "2024-05-01 10:00:12.000;120");
    const std::optional<Lap> lap = fromEntityLap(row, threeHrZones().heartRateZones, {});
    ASSERT_TRUE(lap);
    EXPECT_EQ(lap->hrDurationInZones.value(QStringLiteral("Zone 1")), std::chrono::seconds(5));
    // A zone that was never held for any time is listed with zero, so the map has an entry for
    // each zone passed in.
    EXPECT_EQ(lap->hrDurationInZones.value(QStringLiteral("Zone 2")), std::chrono::seconds(0));
    EXPECT_EQ(lap->hrDurationInZones.value(QStringLiteral("Zone 3")), std::chrono::seconds(7));
    EXPECT_EQ(lap->hrDurationInZones.size(), 3u);

    SessionLap skipped = row;
    // Heart rates must be whole numbers, so "72.0" is skipped. The 130 before it then lasts until
    // the next readable sample, 12 s instead of 5.
    skipped.hrSamples = QStringLiteral("2024-05-01 10:00:00.000;130,2024-05-01 10:00:05.000;72.0,"
                                       "2024-05-01 10:00:12.000;140");
    const std::optional<Lap> lap2 = fromEntityLap(skipped, threeHrZones().heartRateZones, {});
    EXPECT_EQ(lap2->hrSamples.size(), 2u);
    EXPECT_EQ(lap2->hrDurationInZones.value(QStringLiteral("Zone 2")), std::chrono::seconds(12));
}

TEST(LapFromRow, PaceFromSpeedAndFallbacks)
{
    SessionLap row = lapRow(QStringLiteral("l"), QStringLiteral("s"), local(10, 0));
    row.type = QStringLiteral("Running");
    // A pace is 60 divided by the speed: 10 gives 6.0 and 12 gives 5.0. Standing still gives 0 and
    // not infinity.
    row.speedSamples = QStringLiteral("2024-05-01 10:00:00.000;10.0,2024-05-01 10:00:10.000;0.0,"
                                      "2024-05-01 10:00:20.000;12.0");
    // The average of 0 counts as missing and is taken from the samples, (80 + 90) / 2 = 85. The
    // row's maximum of 95 also gives way to the samples' 90.
    row.cadenceAverage = 0;
    row.cadenceMax = 95;
    row.cadenceSamples = QStringLiteral("2024-05-01 10:00:00.000;80.0,2024-05-01 10:00:10.000;90.0");
    row.positionSamples = QStringLiteral("2024-05-01 10:00:00.000;52.5x13.4");
    const std::optional<Lap> lap = fromEntityLap(row, {}, TrainingZones::defaults().paceZones);
    ASSERT_TRUE(lap);
    EXPECT_EQ(lap->type, QStringLiteral("running"));
    EXPECT_EQ(*lap->paceSamples.find(local(10, 0)), 6.0);
    EXPECT_EQ(*lap->paceSamples.find(local(10, 0, 10)), 0.0);
    // For a lap this is the largest number, that is the slowest pace. The session's own paceMax
    // follows another rule, shown further down.
    EXPECT_EQ(lap->paceMax, 6.0);
    // The pace of 0 counts in the average, which makes it 3.67 and not 5.5.
    EXPECT_DOUBLE_EQ(lap->paceAverage, (6.0 + 0 + 5.0) / 3);
    EXPECT_EQ(lap->speedMax, 12.0);
    EXPECT_EQ(lap->cadenceAverage, 85);
    EXPECT_EQ(lap->cadenceMax, 90);
    EXPECT_EQ(lap->positionSamples.entries()[0].second, (GeoPosition{52.5, 13.4}));
    // 6.0 min/km for 10 s -> Zone 2; pace 0 is in no zone (no boundary rule for lap paces).
    EXPECT_EQ(lap->paceDurationInZones.value(QStringLiteral("Zone 2")), std::chrono::seconds(10));
    EXPECT_EQ(lap->paceDurationInZones.value(QStringLiteral("Zone 5")), std::chrono::seconds(0));

    SessionLap infinite = lapRow(QStringLiteral("i"), QStringLiteral("s"), local(10, 0));
    // An infinite pace in a row, where no samples can replace it, is read as 0.
    infinite.paceAverage = std::numeric_limits<double>::infinity();
    EXPECT_EQ(fromEntityLap(infinite, {}, {})->paceAverage, 0);
}

// A bad item costs just that sample: "high" and the empty item are dropped from the altitudes,
// "north" from the positions, and the lap is still read.
TEST(LapFromRow, MalformedItemIsSkippedNotFatal)
{
    SessionLap row = lapRow(QStringLiteral("l"), QStringLiteral("s"), local(10, 0));
    row.altitudeSamples = QStringLiteral("2024-05-01 10:00:00.000;100.0,2024-05-01 10:00:01.000;high,,"
                                         "2024-05-01 10:00:02.000;102.0");
    row.positionSamples =
        QStringLiteral("2024-05-01 10:00:00.000;northx13.4,2024-05-01 10:00:01.000;52.5x13.4");
    const std::optional<Lap> lap = fromEntityLap(row, {}, {});
    ASSERT_TRUE(lap);
    EXPECT_EQ(lap->altitudeSamples.size(), 2u);
    EXPECT_EQ(lap->positionSamples.size(), 1u);

    // A missing end time is different from a bad sample: the whole lap is refused and the reason
    // is put in error.
    SessionLap noEnd = row;
    noEnd.endTime.reset();
    QString error;
    EXPECT_FALSE(fromEntityLap(noEnd, {}, {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(CrumbTrail, SortsAndSkipsMalformed)
{
    ValueList samples{Value::map({{"timestamp", 3000}, {"latitude", 1.0}, {"longitude", 2.0}}),
                      Value::map({{"timestamp", 1000}, {"latitude", 1.5}, {"longitude", 2.5}}),
                      Value::map({{"timestamp", 2000}, {"latitude", 52}, {"longitude", 2.0}})};
    const std::vector<CrumbTrailLocation> trail = createCrumbTrailLocationsFromParsedSamples(samples);
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[0].time.toMSecsSinceEpoch(), 1000);
    EXPECT_EQ(trail[1].time.toMSecsSinceEpoch(), 3000);
    // The list passed in is itself sorted by time: the entry at index 1 was 1000 before the call
    // and is 2000 after it. The skipped sample stays in that list.
    EXPECT_EQ(samples[1]["timestamp"], Value(2000));
    EXPECT_DOUBLE_EQ(convertValueToMiles(10), 6.21371);
}

// Walks through who gets a lap that names no sub-session, or one that does not exist. Such a lap
// is given away only if it names none and there is exactly one sub-session.
TEST(SessionFromRows, LapsWithoutSubSessionIdGoToTheOnlySubSession)
{
    std::vector<TrainingSessionSessionEntity> subs{subRow(QStringLiteral("s"), local(7, 30))};
    // The later lap is listed first to show that laps are sorted by start time on reading.
    std::vector<SessionLap> laps{lapRow(QStringLiteral("l1"), QString(), local(7, 31)),
                                 lapRow(QStringLiteral("l0"), QString(), local(7, 30))};
    auto s =
        mapTrainingSessionFromEntities(sessionRow(), subs, laps, std::nullopt, TrainingZones::defaults());
    ASSERT_TRUE(s);
    ASSERT_EQ(s->sessions[0].laps.size(), 2u);
    EXPECT_EQ(s->sessions[0].laps[0].id, QStringLiteral("l0"));

    std::vector<TrainingSessionSessionEntity> other{subRow(QStringLiteral("x"), local(7, 30))};
    std::vector<SessionLap> laps2{lapRow(QStringLiteral("l1"), QString(), local(7, 31))};
    auto s2 =
        mapTrainingSessionFromEntities(sessionRow(), other, laps2, std::nullopt, TrainingZones::defaults());
    ASSERT_EQ(s2->sessions[0].laps.size(), 1u); // the only sub-session's id, not the session's
    EXPECT_EQ(s2->sessions[0].laps[0].subSessionId, QStringLiteral("x"));

    std::vector<TrainingSessionSessionEntity> another{subRow(QStringLiteral("x"), local(7, 30))};
    // The lap names "y", which is not among the sub-sessions. Being the only sub-session does not
    // entitle "x" to it.
    std::vector<SessionLap> foreign{lapRow(QStringLiteral("l1"), QStringLiteral("y"), local(7, 31))};
    auto s4 = mapTrainingSessionFromEntities(sessionRow(), another, foreign, std::nullopt,
                                             TrainingZones::defaults());
    EXPECT_TRUE(s4->sessions[0].laps.empty()); // a sub-session id that names none is left out

    // With two sub-sessions there is no telling where the lap belongs, so neither gets it, and
    // reading still succeeds.
    std::vector<TrainingSessionSessionEntity> two{subRow(QStringLiteral("a"), local(7, 40)),
                                                  subRow(QStringLiteral("b"), std::nullopt)};
    std::vector<SessionLap> laps3{lapRow(QStringLiteral("l1"), QString(), local(7, 31))};
    auto s3 =
        mapTrainingSessionFromEntities(sessionRow(), two, laps3, std::nullopt, TrainingZones::defaults());
    EXPECT_EQ(s3->sessions[0].id, QStringLiteral("b")); // no start time sorts first
    EXPECT_TRUE(s3->sessions[0].laps.empty());
    EXPECT_TRUE(s3->sessions[1].laps.empty());
}

TEST(SessionFromRows, MilesConvertMetresToKilometresFirst)
{
    TrainingSessionEntity row = sessionRow();
    row.totalDistance = 10000;
    row.speedAvg = 10;
    row.paceAverage = 6;
    // Both lists stay empty: a session row alone is enough for the mapper, and all figures then
    // come from its columns.
    std::vector<TrainingSessionSessionEntity> subs;
    std::vector<SessionLap> laps;
    TrainingZones miles = TrainingZones::defaults();
    miles.miles = true;
    auto s = mapTrainingSessionFromEntities(row, subs, laps, std::nullopt, miles);
    ASSERT_TRUE(s);
    // A missing figure becomes NaN, which is near to nothing, so the check fails without reading
    // an empty optional. Without the step to kilometres the result would be 6213.71.
    EXPECT_NEAR(s->totalDistance.value_or(NAN), 6.21371, 1e-9);
    EXPECT_NEAR(s->speedAvg.value_or(NAN), 6.21371, 1e-9);
    EXPECT_NEAR(s->paceAverage.value_or(NAN), 9.65604, 1e-9);
    EXPECT_EQ(s->distanceUnits, QStringLiteral("mi"));
    EXPECT_FALSE(s->paceMax); // no pace samples to take it from
    // Without miles the distance stays in metres, and its label says so.
    auto metres = mapTrainingSessionFromEntities(row, subs, laps, std::nullopt, TrainingZones::defaults());
    EXPECT_EQ(metres->totalDistance, 10000);
    EXPECT_EQ(metres->distanceUnits, QStringLiteral("m"));
}

TEST(SessionFromRows, SummaryFallsBackToSamples)
{
    TrainingSessionEntity row = sessionRow();
    // The average of 0 sends the heart rate to the samples: (100 + 101) / 2 = 100.5 is cut to 100,
    // and the maximum becomes 101 although the row says 190.
    row.hrAverage = 0;
    row.hrMax = 190;
    row.speedMax = 3;
    // This 7 is not used either. With no distance to divide the time by, the average of the sample
    // paces 0, 5 and 6 replaces it.
    row.paceAverage = 7;
    std::vector<TrainingSessionSessionEntity> subs{subRow(QStringLiteral("s"), local(7, 30))};
    SessionLap lap = lapRow(QStringLiteral("l"), QStringLiteral("s"), local(7, 30));
    lap.hrSamples = QStringLiteral("2024-05-01 07:30:00.000;100,2024-05-01 07:30:01.000;101");
    lap.speedSamples = QStringLiteral("2024-05-01 07:30:00.000;0.0,2024-05-01 07:30:01.000;12.0,"
                                      "2024-05-01 07:30:02.000;10.0");
    std::vector<SessionLap> laps{lap};
    auto s = mapTrainingSessionFromEntities(row, subs, laps, std::nullopt, TrainingZones::defaults());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->hrAverage, 100);
    EXPECT_EQ(s->hrMax, 101);
    EXPECT_EQ(s->speedMax, 3); // a non-zero row value is kept
    EXPECT_DOUBLE_EQ(s->paceAverage.value_or(NAN), (0 + 5.0 + 6.0) / 3);
    EXPECT_EQ(s->paceMax, 5.0);             // the smallest non-zero pace
    EXPECT_EQ(s->sessions[0].paceMax, 6.0); // a sub-session keeps the largest
    EXPECT_FALSE(s->hrZone6);
}

// Shares are fractions of the time spent in the zones, not percentages: 600 / (600 + 1800) = 0.25.
// The last sample repeats the speed before it and serves to close that stretch.
TEST(SessionFromRows, PaceShares)
{
    std::vector<TrainingSessionSessionEntity> subs{subRow(QStringLiteral("s"), local(7, 30))};
    SessionLap lap = lapRow(QStringLiteral("l"), QStringLiteral("s"), local(7, 30));
    // 10 km/h (6.0 min/km, Zone 2) for 600 s, then 12.5 km/h (4.8, Zone 3) for 1800 s.
    lap.speedSamples = QStringLiteral("2024-05-01 07:30:00.000;10.0,2024-05-01 07:40:00.000;12.5,"
                                      "2024-05-01 08:10:00.000;12.5");
    std::vector<SessionLap> laps{lap};
    auto s =
        mapTrainingSessionFromEntities(sessionRow(), subs, laps, std::nullopt, TrainingZones::defaults());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pacePercentageInZones.value(QStringLiteral("Zone 2")), 0.25);
    EXPECT_EQ(s->pacePercentageInZones.value(QStringLiteral("Zone 3")), 0.75);
    EXPECT_EQ(s->paceZone2, std::optional<qint64>(600));
    EXPECT_EQ(s->paceZone3, std::optional<qint64>(1800));
}

// An athlete who counts in miles has pace zones in minutes per mile; the laps' paces are per
// kilometre, so they are measured against the zones in the zones' own unit.
TEST(SessionFromRows, PaceSharesInMileZones)
{
    TrainingZones miles = TrainingZones::defaults();
    miles.miles = true;
    // The default bounds are per kilometre and setting the miles flag does not change them, so the
    // case scales them itself. The paces are scaled by the same factor, so the expected shares
    // equal those of the case before.
    for (PaceZoneBounds &zone : miles.paceZones) {
        zone.lowerBound *= 1.60934;
        zone.upperBound *= 1.60934;
    }
    std::vector<TrainingSessionSessionEntity> subs{subRow(QStringLiteral("s"), local(7, 30))};
    SessionLap lap = lapRow(QStringLiteral("l"), QStringLiteral("s"), local(7, 30));
    // 10 km/h (9.66 min/mi, Zone 2) for 600 s, then 12.5 km/h (7.72 min/mi, Zone 3) for 1800 s.
    lap.speedSamples = QStringLiteral("2024-05-01 07:30:00.000;10.0,2024-05-01 07:40:00.000;12.5,"
                                      "2024-05-01 08:10:00.000;12.5");
    std::vector<SessionLap> laps{lap};
    auto s = mapTrainingSessionFromEntities(sessionRow(), subs, laps, std::nullopt, miles);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pacePercentageInZones.value(QStringLiteral("Zone 2")), 0.25);
    EXPECT_EQ(s->pacePercentageInZones.value(QStringLiteral("Zone 3")), 0.75);
    EXPECT_EQ(s->paceZone2, std::optional<qint64>(600));
    EXPECT_EQ(s->paceZone3, std::optional<qint64>(1800));
    // The lap's own samples stay per kilometre.
    EXPECT_DOUBLE_EQ(s->sessions[0].laps[0].paceSamples.entries()[0].second, 6.0);
}

// 9.01 km in 47:12 is 5:14 per kilometre, whatever the per-second paces average to (here 6.0).
TEST(SessionFromRows, AveragePaceIsTimeOverDistance)
{
    // The time is 2832 / 60 = 47.2 minutes, and over 9.01 km that makes about 5.24 minutes a
    // kilometre.
    TrainingSessionEntity row = sessionRow();
    row.durationSeconds = 2832;
    row.totalDistance = 9010;
    std::vector<TrainingSessionSessionEntity> subs{subRow(QStringLiteral("s"), local(7, 30))};
    // The sub-session needs its own time and distance, because its average pace is worked out from
    // them in the same way.
    subs[0].durationSeconds = 2832;
    subs[0].totalDistance = 9010;
    SessionLap lap = lapRow(QStringLiteral("l"), QStringLiteral("s"), local(7, 30));
    // These speeds give paces of 8.0 and 4.0, whose mean of 6.0 is well away from 5.24, so the two
    // ways of averaging cannot be confused.
    lap.speedSamples = QStringLiteral("2024-05-01 07:30:00.000;7.5,2024-05-01 07:30:01.000;15.0");
    std::vector<SessionLap> laps{lap};
    auto s = mapTrainingSessionFromEntities(row, subs, laps, std::nullopt, TrainingZones::defaults());
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->paceAverage.value_or(NAN), 2832.0 / 60.0 / 9.01, 1e-9);
    EXPECT_NEAR(s->sessions[0].paceAverage.value_or(NAN), s->paceAverage.value_or(NAN), 1e-12);
    EXPECT_EQ(s->paceMax, 4.0); // the fastest pace sample
    // Without a distance the samples still give it.
    row.totalDistance.reset();
    // The distance has to go from both rows to bring the samples back into play for the session
    // and its sub-session alike.
    subs[0].totalDistance.reset();
    laps = {lap};
    auto noDistance =
        mapTrainingSessionFromEntities(row, subs, laps, std::nullopt, TrainingZones::defaults());
    EXPECT_DOUBLE_EQ(noDistance->paceAverage.value_or(NAN), 6.0);
}

TEST(SessionFromRows, ARideKeepsNoRunningPaceZones)
{
    SessionLap lap = lapRow(QStringLiteral("l"), QStringLiteral("s"), local(7, 30));
    lap.speedSamples = QStringLiteral("2024-05-01 07:30:00.000;10.0,2024-05-01 07:40:00.000;32.5,"
                                      "2024-05-01 08:10:00.000;30.5");
    // The names differ in case and wording: the first three count as rides, the last as a run. The
    // sub-session's type is "Running" in every turn, so it is the session's type that decides.
    for (const char *type : {"cycling", "ROAD_BIKING", "Commute", "Running"}) {
        TrainingSessionEntity row = sessionRow();
        row.type = QString::fromLatin1(type);
        std::vector<TrainingSessionSessionEntity> subs{subRow(QStringLiteral("s"), local(7, 30))};
        std::vector<SessionLap> laps{lap};
        auto s = mapTrainingSessionFromEntities(row, subs, laps, std::nullopt, TrainingZones::defaults());
        ASSERT_TRUE(s);
        const bool ride = row.type != QLatin1String("Running");
        EXPECT_EQ(s->paceDurationInZones.isEmpty(), ride) << type;
        // The zone times are taken from the laps too, not just from the session's totals, although
        // the lap rows carry no type.
        EXPECT_EQ(s->sessions[0].laps[0].paceDurationInZones.isEmpty(), ride) << type;
        EXPECT_EQ(s->pacePercentageInZones.isEmpty(), ride) << type;
        // For a ride the zone is absent and not 0, which would read as a run that never reached
        // it.
        EXPECT_EQ(s->paceZone3.has_value(), !ride) << type;
    }
}

// Pins the stored text character by character, since rows already written have to stay readable in
// this format.
TEST(SessionRows, LapRowHoldsTheExactSampleTexts)
{
    const TrainingSession s = makeSession();
    const SessionLap row = fromModelLap(s.id, s.sessions[0].laps[0]);
    // The instants in UTC with "Z", whatever the local zone.
    const auto at = [](int second) { return formatSampleTime(local(7, 30, second).toMSecsSinceEpoch()); };
    ASSERT_TRUE(at(0).endsWith(QLatin1Char('Z')));
    // Heart rates are written without a decimal point. Speeds below keep theirs even for a whole
    // number, as in "10.0", and positions are latitude and longitude joined by an "x".
    EXPECT_TRUE(row.hrSamples->startsWith(at(0) + QStringLiteral(";120,") + at(1) + QStringLiteral(";121,")));
    EXPECT_TRUE(
        row.speedSamples->startsWith(at(0) + QStringLiteral(";10.0,") + at(1) + QStringLiteral(";10.5,")));
    EXPECT_TRUE(row.positionSamples->startsWith(at(0) + QStringLiteral(";52.5x13.4,") + at(1) +
                                                QStringLiteral(";52.50001x13.40001,")));
    EXPECT_TRUE(row.altitudeSamples->startsWith(at(0) + QStringLiteral(";100.5,") + at(1) +
                                                QStringLiteral(";100.75,")));
    // Thirty samples have 29 commas between them, so there is none at the end.
    EXPECT_EQ(row.hrSamples->count(QLatin1Char(',')), 29);
}
