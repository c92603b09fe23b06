/*
 * Makes up training sessions and nights from fixed formulas and stores them in the app's database.
 * seedRecentData() picks the days and ids, sessionOf() builds a session out of consecutive laps
 * from lapOf(), and nightBefore() builds one night. Nothing is random, so the same day gives the
 * same ids and values again. Sessions are saved one after another and the nights in one
 * transaction, each waited for, so the data can be read once the function returns.
 */
#include "journeys/layout_data.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_sleep.h"
#include "training/data/save_training_session.h"
#include "training/model/training_session_model.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <exception>

namespace zavoriz::testing {

namespace {

// One lap of `seconds` one-second samples from `start`: heart rate, speed (km/h), distance,
// cadence, power, altitude and, outdoors, a track heading north-east.
Lap lapOf(const QString &sessionId, const QString &subId, int index, const QDateTime &start, int seconds,
          double speedKmh, bool track, double distanceBefore)
{
    Lap lap;
    lap.id = QStringLiteral("%1-lap-%2").arg(sessionId).arg(index);
    lap.subSessionId = subId;
    lap.sessionId = sessionId;
    lap.startTime = start;
    lap.endTime = start.addSecs(seconds);
    lap.duration = std::chrono::seconds(seconds);
    for (int i = 0; i < seconds; ++i) {
        const QDateTime t = start.addSecs(i);
        // The angle counts seconds from the session's start, not the lap's, so the curves run on
        // smoothly from one lap to the next.
        const double wave = std::sin((index * seconds + i) / 90.0);
        lap.hrSamples.set(t, 138 + qint64(12 * wave) + index);
        lap.speedSamples.set(t, speedKmh + 0.8 * wave);
        // Dividing km/h by 3.6 gives metres per second. At 11.5 km/h a lap of 720 seconds covers
        // 2300 m, so the second lap's samples start at 2300.
        lap.distanceSamples.set(t, distanceBefore + i * speedKmh / 3.6);
        lap.cadenceSamples.set(t, 84 + 3 * wave);
        lap.powerSamples.set(t, 220 + 25 * wave);
        lap.altitudeSamples.set(t, 40 + 6 * wave);
        if (track) {
            // Degrees moved since the session's start: an hour's run climbs about 0.036 in
            // latitude and 0.05 in longitude, with a sideways swing of up to 0.002 that keeps the
            // track from being a straight line.
            const double s = (index * seconds + i) * 1e-5;
            lap.positionSamples.set(t, GeoPosition{52.50 + s, 13.40 + s * 1.4 + 0.002 * std::sin(s * 400)});
        }
    }
    lap.type = QStringLiteral("active");
    lap.totalDistance = seconds * speedKmh / 3.6;
    // The averages and maxima are written by hand to fit the formulas above, not computed from the
    // samples; power, for one, peaks at 220 + 25 = 245. A change to a formula needs the same
    // change here.
    lap.hrAverage = 138 + index;
    lap.hrMax = 150 + index;
    lap.speedAvg = speedKmh;
    lap.speedMax = speedKmh + 0.8;
    lap.cadenceAverage = 84;
    lap.powerAverage = 220;
    lap.powerMax = 245;
    lap.triggerMethod = QStringLiteral("distance");
    return lap;
}

// Builds a session with a single sub-session whose laps follow each other without gaps. Length and
// distance come from the laps; most other totals are fixed figures, the same for each sport.
TrainingSession sessionOf(const QString &id, const QString &sport, const QDateTime &start, int laps, int secondsPerLap,
                          double speedKmh, bool track)
{
    TrainingSubSession part;
    part.id = id + QStringLiteral("-") + sport;
    part.sessionId = id;
    part.type = sport;
    part.startTime = start;
    double distance = 0;
    for (int i = 0; i < laps; ++i) {
        Lap lap = lapOf(id, part.id, i, start.addSecs(qint64(i) * secondsPerLap), secondsPerLap, speedKmh, track, distance);
        // Has to come before the move below, which leaves the lap's contents unspecified. The sum
        // is also the next lap's distanceBefore.
        distance += lap.totalDistance;
        part.laps.push_back(std::move(lap));
    }
    part.endTime = start.addSecs(qint64(laps) * secondsPerLap);
    part.duration = std::chrono::seconds(laps * secondsPerLap);
    part.totalDistance = distance;
    part.hrAverage = 142;
    part.hrMax = 171;
    part.speedAvg = speedKmh;
    part.speedMax = speedKmh + 3;
    // Whole-number division: an hour's run gives 3600 / 6 = 600.
    part.caloriesTotal = laps * secondsPerLap / 6;

    TrainingSession session;
    session.id = id;
    session.type = sport;
    session.integration = QStringLiteral("garmin");
    session.date = QDateTime(start.date(), QTime(0, 0), Qt::LocalTime);
    session.startTime = start;
    session.endTime = part.endTime;
    session.duration = part.duration;
    session.totalDistance = distance;
    session.caloriesTotal = part.caloriesTotal;
    session.hrAverage = 142;
    session.hrMax = 171;
    session.speedAvg = speedKmh;
    session.speedMax = speedKmh + 3;
    // Minutes per kilometre: 60 / 11.5 is about 5.2.
    session.paceAverage = 60.0 / speedKmh;
    session.cadenceAverage = 84;
    session.powerAverage = 220;
    session.powerMax = 310;
    session.ascentTotal = 48;
    session.descentTotal = 46;
    session.altitudeAverage = 40;
    session.altitudeMax = 46;
    session.altitudeMin = 34;
    session.exerciseLoad = 96;
    session.aerobicTrainingEffect = 3.2;
    // The zones add up to 3600 seconds, the length of a run of five laps of 720.
    session.hrDurationInZones = {{QStringLiteral("Zone 1"), std::chrono::seconds(300)},
                                 {QStringLiteral("Zone 2"), std::chrono::seconds(1500)},
                                 {QStringLiteral("Zone 3"), std::chrono::seconds(1200)},
                                 {QStringLiteral("Zone 4"), std::chrono::seconds(500)},
                                 {QStringLiteral("Zone 5"), std::chrono::seconds(100)}};
    // Moved last, since the end time, duration and calories above are read from the part.
    session.sessions = {std::move(part)};
    return session;
}

// An Oura night before `day`: five-minute stages through light, deep, light and REM cycles with
// a few awake spells, heart rate and HRV as the provider stores them.
OuraSleep nightBefore(const QDate &day, int index)
{
    OuraSleep row;
    row.id = QStringLiteral("layout-night-") + day.toString(Qt::ISODate);
    row.day = day.toString(Qt::ISODate);
    row.type = QStringLiteral("long_sleep");
    // Bedtime is 22:45, 22:50 or 22:55 on the evening before; the remainder keeps the minutes
    // below 60, beyond which QTime would be invalid.
    row.bedtimeStart = QDateTime(day.addDays(-1), QTime(22, 45 + index % 3 * 5));
    const int hours = 7 + index % 2;
    row.bedtimeEnd = row.bedtimeStart.addSecs(hours * 3600);
    // Twelve five-minute slots an hour, so 84 or 96 in a night.
    const int slotCount = hours * 12;
    const char cycle[] = "422211112222333332";
    QString phases;
    QStringList hr, hrv;
    for (int i = 0; i < slotCount; ++i) {
        // The pattern has 18 characters, so it repeats every 90 minutes; the remainder must match
        // its length. The extra condition holds at slots 36 and 73, and the latter breaks the
        // regular rhythm.
        phases += QLatin1Char(i == 0 || i % 37 == 36 ? '4' : cycle[i % 18]);
        const double t = double(i) / slotCount;
        // A shallow bowl with a small ripple: about 56 at bedtime, lowest near 48 at 45% of the
        // night, about 60 at the end.
        hr << QString::number(qRound(48 + 10 * std::pow(2 * t - 0.9, 2) + 2 * std::sin(i * 0.7)));
        hrv << QString::number(qRound(45 + 9 * std::sin(i * 0.31) - 6 * t));
    }
    row.sleepPhase5Min = phases;
    row.heartRate = hr.join(QLatin1Char(','));
    row.heartRateStart = row.bedtimeStart;
    // 300 seconds is one slot, so the comma-separated values line up with the phases from
    // bedtimeStart on.
    row.heartRateInterval = 300;
    row.hrv = hrv.join(QLatin1Char(','));
    row.hrvStart = row.bedtimeStart;
    row.hrvInterval = 300;
    row.totalSleepDuration = hours * 3600 - 1500;
    row.deepSleepDuration = 5400;
    row.remSleepDuration = 6300;
    // What remains after 1500 awake and 11700 deep and REM: for seven hours 25200 - 1500 - 11700 =
    // 12000, so the four durations fill the night exactly.
    row.lightSleepDuration = hours * 3600 - 1500 - 11700;
    row.awakeTime = 1500;
    row.averageHeartRate = 51 + index % 4;
    row.averageHrv = 44 + index % 6;
    row.averageBreath = 14.5;
    // The remainder keeps the score between 70 and 94 while it jumps from night to night: 70, 77,
    // 84, 91, then 73.
    row.sleepScore = 70 + (index * 7) % 25;
    row.readinessScore = 72 + (index * 5) % 20;
    return row;
}

}  // namespace

// The database is recognised by its address. A repeated call for it returns the ids of the first
// one, even if today differs.
LayoutData seedRecentData(ZavorizDatabase &database, const QDate &today)
{
    // Once per database: the journeys of a binary share the app and its database.
    static const ZavorizDatabase *seeded = nullptr;
    static LayoutData stored;
    if (seeded == &database && !stored.run.isEmpty())
        return stored;
    LayoutData ids;
    const QString day = today.toString(QStringLiteral("yyyyMMdd"));
    ids.run = QStringLiteral("layout-run-") + day;
    ids.ride = QStringLiteral("layout-ride-") + day;
    ids.swim = QStringLiteral("layout-swim-") + day;
    std::vector<TrainingSession> sessions;
    // Ten runs, 2 to 20 days back. Only the latest gets the id that is returned; the others add
    // their distance in days to stay unique.
    for (int back = 2; back <= 20; back += 2)
        sessions.push_back(sessionOf(back == 2 ? ids.run : QStringLiteral("layout-run-%1-%2").arg(day).arg(back), QStringLiteral("running"),
                                     QDateTime(today.addDays(-back), QTime(7, 15)), 5, 720, 11.5, true));
    for (int back = 3; back <= 21; back += 6)
        sessions.push_back(sessionOf(back == 3 ? ids.ride : QStringLiteral("layout-ride-%1-%2").arg(day).arg(back), QStringLiteral("cycling"),
                                     QDateTime(today.addDays(-back), QTime(17, 30)), 3, 1800, 28, true));
    // 99 laps of 30 seconds at 3 km/h make 25 m each, without a track.
    sessions.push_back(sessionOf(ids.swim, QStringLiteral("swimming"), QDateTime(today.addDays(-1), QTime(6, 40)), 99, 30, 3, false));
    for (TrainingSession &session : sessions)
        saveTrainingSession(database, std::move(session)).waitForFinished();

    std::vector<OuraSleep> nights;
    for (int back = 0; back < 21; ++back)
        nights.push_back(nightBefore(today.addDays(-back), back));
    try {
        // The lambda holds its own copy of the nights. waitForFinished() rethrows an exception
        // kept in the future, which is how a failed insert reaches the catch below.
        database
            .transaction<int>([nights](Connection &c) {
                for (const OuraSleep &row : nights)
                    insertRow(c, ouraSleepsTable(), row);
                return 0;
            })
            .waitForFinished();
    } catch (const std::exception &) {
        // The nights are stored already (the app was started again over the same home).
    }
    // Set only at the end, so a call that an exception cuts short is not remembered as done.
    seeded = &database;
    stored = ids;
    return ids;
}

}  // namespace zavoriz::testing
