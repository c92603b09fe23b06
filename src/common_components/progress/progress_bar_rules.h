#pragma once

// What the progress-bar views show, as pure functions of the controller's numbers. Any thread.

#include "core/calculation_type.h"
#include "core/value.h"

#include <QColor>
#include <QDateTime>
#include <QString>

namespace zavoriz {

// The progress of a target: the aggregate of the variable over the rows by the calculation type
// (cumulative: the one row's value, else the sum), as a real, and that divided by the target
// (0 for a target of 0). Not limited: negative or above 1 as the numbers give.
struct ProgressResult {
    double value = 0;
    double progress = 0;
    bool operator==(const ProgressResult &) const = default;
};
ProgressResult computeProgress(const ValueList &rows, const QString &variable, CalculationType type, double target);

// The linear bar: value / target limited to 0..2 (0 for a target of 0).
double targetBarRatio(double value, double target);
// Segments in a width: a tenth of it, limited to 20..50.
int progressSegmentCount(double width);
// Segments filled green for a ratio (limited to 0..1 first).
int filledSegmentCount(int segments, double ratio);
// "<100 x ratio>%", limited to 0..999.99, two decimals: 0.5 gives "50.00%".
QString progressBadgeText(double ratio);
// How long ago the period began, in whole units cut toward zero: "<m>m ago" under an hour,
// "<h>h ago" under a day, "<d>d ago" up to 29 days, else "<d / 30>mo ago".
QString formatRelativeFromStart(const QDateTime &periodStart, const QDateTime &now);

// The ring: its colour by progress (each bound strictly exceeded: above 1 green 100, above 0.8
// light green 100, above 0.6 orange 100, above 0.4 deep orange 100, else red 100).
QColor progressRingColor(double progress);
// The ring's centre text, not limited: 3.0 gives "300.00%".
QString progressRingText(double progress);

}  // namespace zavoriz
