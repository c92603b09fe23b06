/*
 * Builds a synthetic session in memory whose samples follow from the second count alone, so each
 * run of the chart tests gets the same values.
 */
#pragma once

#include "training/model/training_session_model.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace zavoriz::testing_charts {

// A "running" session started at 09:41 on 1 May 2024 with `laps` laps of `minutesPerLap`
// minutes of one-second heart rate, speed, pace, distance and altitude.
inline TrainingSession runningSession(int laps = 3, int minutesPerLap = 12)
{
    // Local time keeps the clock texts the tests expect, such as 09:41, the same in every time
    // zone.
    const QDateTime start(QDate(2024, 5, 1), QTime(9, 41), Qt::LocalTime);
    TrainingSession session;
    session.id = QStringLiteral("run-1");
    session.type = QStringLiteral("running");
    session.startTime = start;
    session.endTime = start.addSecs(qint64(laps) * minutesPerLap * 60);
    session.duration = std::chrono::seconds(qint64(laps) * minutesPerLap * 60);
    TrainingSubSession sub{.id = QStringLiteral("run-1-s"), .sessionId = session.id, .type = session.type};
    // Runs on across the laps, so they join without a gap: with 12 minutes each, the second starts
    // at 720.
    int second = 0;
    for (int l = 0; l < laps; ++l) {
        Lap lap{.id = QStringLiteral("lap-%1").arg(l)};
        lap.startTime = start.addSecs(second);
        for (int i = 0; i < minutesPerLap * 60; ++i, ++second) {
            const qint64 t = start.toMSecsSinceEpoch() + qint64(second) * 1000;
            const double speed = 11 + 1.5 * std::sin(second / 120.0);
            lap.hrSamples.set(t, 135 + qint64(15 * std::sin(second / 300.0)) + l * 4);
            lap.speedSamples.set(t, speed);
            // Minutes per kilometre from km/h: 60 / 11 is about 5.45 at second 0.
            lap.paceSamples.set(t, 60.0 / speed);
            lap.distanceSamples.set(t, second * 3.1);
            lap.altitudeSamples.set(t, 120 + 12 * std::sin(second / 400.0));
        }
        lap.endTime = start.addSecs(second);
        sub.laps.push_back(lap);
    }
    session.sessions.push_back(sub);
    return session;
}

} // namespace zavoriz::testing_charts
