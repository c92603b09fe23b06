/*
 * Reduces rows, a target or a pair of times to the numbers, colours and short texts that the
 * linear bar and the ring draw. An aggregate over the rows is divided by the target; the resulting
 * ratio then picks a segment count, a percentage or a colour. The functions keep no state, so they
 * can be called in any order.
 */
#include "common_components/progress/progress_bar_rules.h"

#include "common_components/value_formatting.h"
#include "utils/data_utils.h"

#include <algorithm>
#include <cmath>

namespace zavoriz {

ProgressResult computeProgress(const ValueList &rows, const QString &variable, CalculationType type, double target)
{
    Value aggregate;
    switch (type) {
    case CalculationType::Sum:
        aggregate = getSumForVariable(variable, rows);
        break;
    case CalculationType::Average:
        aggregate = getAverageForVariable(variable, rows);
        break;
    case CalculationType::Min:
        aggregate = getMinForVariable(variable, rows);
        break;
    case CalculationType::Max:
        aggregate = getMaxForVariable(variable, rows);
        break;
    case CalculationType::Cumulative:
        aggregate = getCumulativeForVariable(variable, rows);
        break;
    }
    const double value = aggregate.toDouble();
    return {value, target != 0 ? value / target : 0.0};
}

double targetBarRatio(double value, double target)
{
    if (target == 0)
        return 0;
    const double ratio = value / target;
    // std::clamp would let a NaN through, since its comparisons are false for NaN, so it becomes 0
    // first. A value of 150 against 60 is 2.5 and comes back as 2.
    return std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 2.0);
}

int progressSegmentCount(double width)
{
    // A width of 300 gives 30 segments; a width of 75 gives 7, raised to 20.
    return std::clamp(int(std::floor(width / 10)), 20, 50);
}

int filledSegmentCount(int segments, double ratio)
{
    // Rounded down, so the last segment fills only at the full target: 30 segments at 0.99 give
    // 29.
    return int(std::floor(segments * std::clamp(ratio, 0.0, 1.0)));
}

QString progressBadgeText(double ratio)
{
    return toStringAsFixed(std::clamp(100 * ratio, 0.0, 999.99), 2) + QLatin1Char('%');
}

QString formatRelativeFromStart(const QDateTime &periodStart, const QDateTime &now)
{
    const qint64 minutes = periodStart.secsTo(now) / 60;
    if (minutes < 60)
        return QStringLiteral("%1m ago").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("%1h ago").arg(hours);
    const qint64 days = hours / 24;
    // Months begin at 30 days, so the division by 30 gives at least 1; 65 days read "2mo ago".
    if (days > 29)
        return QStringLiteral("%1mo ago").arg(days / 30);
    return QStringLiteral("%1d ago").arg(days);
}

QColor progressRingColor(double progress)
{
    if (progress > 1)
        return QColor::fromRgba(0xFFC8E6C9);
    if (progress > 0.8)
        return QColor::fromRgba(0xFFDCEDC8);
    if (progress > 0.6)
        return QColor::fromRgba(0xFFFFE0B2);
    if (progress > 0.4)
        return QColor::fromRgba(0xFFFFCCBC);
    return QColor::fromRgba(0xFFFFCDD2);
}

QString progressRingText(double progress)
{
    return toStringAsFixed(100 * progress, 2) + QLatin1Char('%');
}

}  // namespace zavoriz
