/*
 * Turns a night's figures into display text, with a placeholder where no usable number exists.
 */
#include "sleep/sleep_utils.h"

#include "common_components/value_formatting.h"

#include <cmath>

namespace zavoriz {

QString sleepDurationInReadableFormat(double seconds)
{
    // Beyond int64_t's range, about 9.22e18, the cast below would be undefined.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18)
        return QStringLiteral("0");
    return formatSleepDuration(int64_t(seconds));
}

QString measuredSleepFigure(qint64 value, const char *unit)
{
    if (value == 0)
        return QStringLiteral("-");
    return QString::number(value) + QLatin1String(unit);
}

} // namespace zavoriz
