#pragma once

#include "core/value.h"

#include <QString>

#include <chrono>

namespace zavoriz {

// Display texts for query values. UI thread or any thread: all functions are pure
// apart from reading the machine's local time zone.

// Formats one query value for the metric its variable string names (durations, times of
// day, distances, speeds, plain numbers). Never fails: anything unexpected gives the
// value's plain text ("null" for a missing value).
QString attemptToFormatVariableData(const QString &variable, const Value &value);

// Hours (at least two digits), minutes and seconds joined by ":", "-" in front when negative;
// fractions of a second are dropped: 3723 s gives 01:02:03.
QString printDuration(std::chrono::microseconds duration);

// Fixed-point text with exactly `decimals` digits after ".", rounded from the exact stored
// binary value with an exact half going away from zero (0.125 -> "0.13", 1.005 -> "1.00",
// 5.25 with one decimal -> "5.3"). The C library and QString::number round such halves to
// even, which is why this exists. Magnitudes of 1e21 and more use the plain number text.
QString toStringAsFixed(double value, int decimals);

// Whole seconds as H:MM:SS left-padded with "0" to eight characters (07:30:00).
QString formatSleepDuration(int64_t seconds);

// What a view shows for a value its data does not hold: "-", as the data table shows a missing
// cell. Never 0: absent is not zero.
QString missingValueText();

}  // namespace zavoriz
