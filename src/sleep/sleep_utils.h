#pragma once

#include <QString>

namespace zavoriz {

// A sleep duration in seconds as hours, minutes and seconds ("07:30:00", "100:00:00"): whole
// seconds (truncated), padded to eight characters. NaN gives "0"; an infinite value gives "0"
// too, as it has no whole number of seconds.
QString sleepDurationInReadableFormat(double seconds);

// A night's heart rate or HRV with its unit ("52 bpm", "45 ms"), or "-" for 0: a night holds 0
// where its source measured none, and no measured night reads 0.
QString measuredSleepFigure(qint64 value, const char *unit = "");

} // namespace zavoriz
