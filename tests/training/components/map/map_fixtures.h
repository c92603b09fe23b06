/*
 * Builds synthetic running sessions for the map tests without randomness or the current time, so
 * the same arguments give the same positions and times. loopSession fills each lap with one-second
 * samples, moves its clock on by the lap and the gap, and then sets the session's times and totals
 * to match the laps.
 */
#pragma once

#include "training/model/training_session_model.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <functional>

namespace zavoriz::testing_maps {

inline QDateTime mapStart() { return QDateTime(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC); }

// A loop around a park: `laps` laps of `samplesPerLap` one-second samples, `gapSeconds` between
// the laps, heart rate rising and falling along the way, pace from the speed.
inline TrainingSession loopSession(int laps = 4, int samplesPerLap = 300, int gapSeconds = 0,
                                   const QString &id = QStringLiteral("map-1"), double centreLat = 52.515)
{
    TrainingSubSession sub{.id = id + QStringLiteral("-sub"), .sessionId = id, .type = QStringLiteral("running")};
    const int total = laps * samplesPerLap;
    QDateTime at = mapStart();
    sub.startTime = at;
    for (int l = 0; l < laps; ++l) {
        Lap lap{.id = QStringLiteral("%1-l%2").arg(id).arg(l + 1), .subSessionId = sub.id, .sessionId = id};
        lap.startTime = at;
        for (int i = 0; i < samplesPerLap; ++i) {
            const int k = l * samplesPerLap + i;
            // k runs on across the laps, so all laps together make one turn: with 4 laps of 300
            // samples, lap 2 starts at k = 300, a quarter of the way round.
            const double angle = 2 * M_PI * k / total;
            const double wiggle = 0.0009 * std::sin(angle * 9);
            const double lat = centreLat + (0.010 + wiggle) * std::sin(angle);
            const double lng = 13.35 + (0.018 + wiggle) * std::cos(angle);
            const qint64 ms = at.toMSecsSinceEpoch() + qint64(i) * 1000;
            lap.positionSamples.set(ms, GeoPosition{lat, lng});
            lap.hrSamples.set(ms, qint64(135 + 30 * std::sin(angle * 2)));
            const double speed = 11 + 2.5 * std::cos(angle * 3);
            lap.speedSamples.set(ms, speed);
            lap.paceSamples.set(ms, 60.0 / speed);
        }
        // The last sample lies one second before this end, since i stops at samplesPerLap - 1.
        lap.endTime = at.addSecs(samplesPerLap);
        lap.duration = std::chrono::seconds(samplesPerLap);
        lap.totalDistance = samplesPerLap * 3.1;
        lap.hrAverage = 140;
        lap.paceAverage = 5.25;
        sub.laps.push_back(lap);
        at = lap.endTime.addSecs(gapSeconds);
    }
    // Needs at least one lap, as back() on an empty list is undefined.
    sub.endTime = sub.laps.back().endTime;
    TrainingSession session{.id = id, .type = QStringLiteral("running"), .integration = QStringLiteral("garmin"),
                            .startTime = sub.startTime, .endTime = sub.endTime};
    session.date = QDateTime(mapStart().date(), QTime(0, 0), Qt::LocalTime);
    // Gaps count here but not in the distance: 2 laps of 5 samples with a gap of 59 give 69
    // seconds and a distance of 31.
    session.duration = std::chrono::seconds(sub.startTime.secsTo(sub.endTime));
    session.totalDistance = total * 3.1;
    session.sessions = {sub};
    return session;
}

} // namespace zavoriz::testing_maps
