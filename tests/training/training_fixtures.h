#pragma once

#include "training/model/training_session_model.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace zavoriz::testing_training {

// Local instant on 2024-05-01 at the given time.
inline QDateTime local(int h, int m, int s = 0, int ms = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(h, m, s, ms), Qt::LocalTime);
}

inline QDateTime utc(int h, int m, int s = 0, int ms = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(h, m, s, ms), Qt::UTC);
}

// The builders below are defined in training_fixtures.cpp (the library zavoriz_training_fixtures),
// so the test files that build sessions do not each compile them.

// A lap with `count` one-second samples of every stored kind, starting at `start`.
Lap makeLap(const QString &id, const QString &subId, const QString &sessionId, const QDateTime &start, int count);

// A two-segment session (run then bike) with two and one laps, a device and zone times.
TrainingSession makeSession(const QString &id = QStringLiteral("s1"), int samplesPerLap = 30);

// Every sample series of one lap equals the other's.
void expectSameSamples(const Lap &a, const Lap &b);

} // namespace zavoriz::testing_training
