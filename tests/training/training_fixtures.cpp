/*
 * Builds laps and a complete session with fixed, repeatable values for tests, and compares the
 * sample series of two laps. makeSession calls makeLap three times and adds segment and session
 * values on top, so its ids, times and samples follow from the id and the sample count. The
 * summary values are mostly constants chosen for the fixture and not computed from the samples, so
 * a test should not expect a recalculation to return them.
 */
#include "training/training_fixtures.h"

namespace zavoriz::testing_training {

// The samples cover the seconds 0 to count - 1, while the end time is start plus count: with 30
// samples from 07:30:00 the last is at 07:30:29 and the lap ends at 07:30:30.
Lap makeLap(const QString &id, const QString &subId, const QString &sessionId, const QDateTime &start, int count)
{
    Lap lap{.id = id,
            .subSessionId = subId,
            .sessionId = sessionId,
            .startTime = start,
            .endTime = start.addSecs(count),
            .duration = std::chrono::seconds(count)};
    for (int i = 0; i < count; ++i) {
        const QDateTime t = start.addSecs(i);
        // The remainders make the values repeat within a known range: heart rate 120 to 159, speed
        // 10 to 12, cadence 80 to 89 and power 200 to 229. Altitude, position and distance grow
        // steadily instead.
        lap.hrSamples.set(t, 120 + i % 40);
        lap.altitudeSamples.set(t, 100.5 + i * 0.25);
        lap.positionSamples.set(t, GeoPosition{52.5 + i * 1e-5, 13.4 + i * 1e-5});
        lap.distanceSamples.set(t, i * 2.75);
        lap.speedSamples.set(t, 10.0 + (i % 5) * 0.5);
        lap.cadenceSamples.set(t, 80.0 + i % 10);
        lap.powerSamples.set(t, 200.0 + i % 30);
    }
    lap.type = QStringLiteral("active");
    // One step beyond the last distance sample: 30 samples give 82.5, while the last sample is 29
    // * 2.75 = 79.75.
    lap.totalDistance = count * 2.75;
    // Integer division: 30 samples give 3, and fewer than 10 give 0.
    lap.caloriesTotal = count / 10;
    lap.hrAverage = 140;
    // The top of the heart rate pattern, which the samples reach only from a count of 40 on; with
    // 30 they end at 149.
    lap.hrMax = 159;
    lap.cadenceAverage = 84.5;
    lap.cadenceMax = 89;
    lap.powerAverage = 214.5;
    lap.powerMax = 229;
    lap.speedAvg = 11;
    lap.speedMax = 12;
    lap.altitudeAverage = 110;
    lap.altitudeMax = 120;
    lap.altitudeMin = 100.5;
    lap.ascentTotal = 12;
    lap.descentTotal = 3;
    lap.notes = QStringLiteral("lap notes");
    lap.triggerMethod = QStringLiteral("manual");
    return lap;
}

// The ids of segments and laps all start with the session's id, so sessions with different ids can
// be stored side by side. The laps are numbered across both segments, l1 to l3.
TrainingSession makeSession(const QString &id, int samplesPerLap)
{
    const QDateTime start = local(7, 30);
    TrainingSubSession run{.id = id + QStringLiteral("-run"),
                           .sessionId = id,
                           .type = QStringLiteral("running"),
                           .startTime = start,
                           .endTime = start.addSecs(2 * samplesPerLap),
                           .duration = std::chrono::seconds(2 * samplesPerLap)};
    run.laps.push_back(makeLap(id + QStringLiteral("-l1"), run.id, id, start, samplesPerLap));
    run.laps.push_back(
        makeLap(id + QStringLiteral("-l2"), run.id, id, start.addSecs(samplesPerLap), samplesPerLap));
    run.totalDistance = 1234.5;
    run.caloriesTotal = 120;
    run.hrAverage = 141;
    run.hrMax = 170;
    run.speedAvg = 11.2;
    run.speedMax = 14.1;
    // Minutes per kilometre for the average speed above: 60 / 11.2 is about 5.36.
    run.paceAverage = 5.36;
    run.exerciseLoad = 12;
    run.primaryBenefit = QStringLiteral("tempo");
    run.hrDurationInZones = {{QStringLiteral("Zone 1"), std::chrono::seconds(20)},
                             {QStringLiteral("Zone 2"), std::chrono::seconds(40)}};
    // The bike starts 10 seconds after the run ends. With 30 samples per lap the run lasts from
    // 07:30:00 to 07:31:00 and the bike from 07:31:10 to 07:31:40.
    const QDateTime bikeStart = start.addSecs(2 * samplesPerLap + 10);
    TrainingSubSession bike{.id = id + QStringLiteral("-bike"),
                            .sessionId = id,
                            .type = QStringLiteral("cycling"),
                            .startTime = bikeStart,
                            .endTime = bikeStart.addSecs(samplesPerLap),
                            .duration = std::chrono::seconds(samplesPerLap)};
    bike.laps.push_back(makeLap(id + QStringLiteral("-l3"), bike.id, id, bikeStart, samplesPerLap));
    bike.totalDistance = 900;
    bike.powerAverage = 210;
    bike.powerMax = 400;

    // The duration counts the pause: three laps of 30 seconds and the 10 between the segments make
    // 100.
    TrainingSession s{.id = id,
                      .type = QStringLiteral("multisport"),
                      .integration = QStringLiteral("garmin"),
                      .date = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime),
                      .startTime = start,
                      .endTime = bike.endTime,
                      .duration = std::chrono::seconds(3 * samplesPerLap + 10)};
    // The list copies both segments, so they have to be complete by now; a later change to run or
    // bike would not reach the session.
    s.sessions = {run, bike};
    // The sum of the two segments, 1234.5 and 900.
    s.totalDistance = 2134.5;
    s.caloriesTotal = 300;
    s.paceAverage = 5.5;
    s.altitudeAverage = 110;
    s.altitudeMax = 120;
    s.altitudeMin = 100.5;
    s.ascentTotal = 40;
    s.descentTotal = 38;
    s.cadenceAverage = 84.5;
    s.cadenceMax = 95;
    s.speedMax = 14.1;
    s.speedAvg = 11.1;
    s.notes = QStringLiteral("good day");
    s.powerAverage = 210;
    s.powerMax = 400;
    s.triggerMethod = QStringLiteral("manual");
    s.stepsTotal = 5000;
    s.hrAverage = 141;
    s.hrMax = 170;
    s.device = Device{.id = 7,
                      .serialNumber = QStringLiteral("SN1"),
                      .manufacturer = QStringLiteral("garmin"),
                      .product = QStringLiteral("Forerunner"),
                      .deviceType = QStringLiteral("watch")};
    // The device's id above, written as text; change both together.
    s.deviceId = QStringLiteral("7");
    s.hrZone1 = 20;
    s.hrZone2 = 40;
    s.exerciseLoad = 55.5;
    s.aerobicTrainingEffect = 3.1;
    s.anaerobicTrainingEffect = 1.2;
    s.primaryBenefit = QStringLiteral("tempo");
    s.hrDurationInZones = {{QStringLiteral("Zone 1"), std::chrono::seconds(20)},
                           {QStringLiteral("Zone 2"), std::chrono::seconds(40)}};
    s.paceDurationInZones = {{QStringLiteral("Zone 3"), std::chrono::seconds(600)},
                             {QStringLiteral("Zone 4"), std::chrono::seconds(1800)}};
    // The shares follow from the times above: 600 of 2400 seconds is 0.25 and 1800 is 0.75. The
    // two paceZone fields below repeat the same seconds.
    s.pacePercentageInZones = {{QStringLiteral("Zone 3"), 0.25}, {QStringLiteral("Zone 4"), 0.75}};
    s.paceZone3 = 600;
    s.paceZone4 = 1800;
    return s;
}

// Covers the seven series that makeLap fills, but no ids, times or summary values. EXPECT lets one
// run report each series that differs.
void expectSameSamples(const Lap &a, const Lap &b)
{
    EXPECT_EQ(a.hrSamples, b.hrSamples);
    EXPECT_EQ(a.altitudeSamples, b.altitudeSamples);
    EXPECT_EQ(a.positionSamples, b.positionSamples);
    EXPECT_EQ(a.distanceSamples, b.distanceSamples);
    EXPECT_EQ(a.speedSamples, b.speedSamples);
    EXPECT_EQ(a.cadenceSamples, b.cadenceSamples);
    EXPECT_EQ(a.powerSamples, b.powerSamples);
}

} // namespace zavoriz::testing_training
