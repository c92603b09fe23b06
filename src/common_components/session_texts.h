#pragma once

#include <QString>
#include <QTime>

#include <optional>

namespace zavoriz {

// The duration of a session as the calendars show it: "0s", "45s", "59m", "2h", "1h 5m".
// Negative durations read as 0.
QString formatSessionDuration(qint64 seconds);

// The detail line of a session block: "07:30 (1h 5m, 12.3km, 145 bpm)"; the distance (one
// decimal, then the unit without a blank) and the heart rate only when given and above 0.
QString sessionBlockDetailLine(const QTime &start, qint64 durationSeconds, std::optional<double> distance,
                               const QString &distanceUnit, std::optional<qint64> heartRate);

} // namespace zavoriz
