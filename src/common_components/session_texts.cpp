/*
 * Puts session figures into short texts, the detail line taking its first part from the duration
 * formatter.
 */
#include "common_components/session_texts.h"

#include <QStringList>

namespace zavoriz {

QString formatSessionDuration(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    // Below an hour the largest unit alone is shown and the rest is cut off, not rounded: 119
    // seconds give "1m".
    if (hours == 0) {
        if (minutes > 0)
            return QStringLiteral("%1m").arg(minutes);
        return QStringLiteral("%1s").arg(seconds);
    }
    // Seconds are dropped here too, so 7259 seconds give "2h".
    if (minutes == 0)
        return QStringLiteral("%1h").arg(hours);
    return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
}

QString sessionBlockDetailLine(const QTime &start, qint64 durationSeconds, std::optional<double> distance,
                               const QString &distanceUnit, std::optional<qint64> heartRate)
{
    QStringList parts{formatSessionDuration(durationSeconds)};
    if (distance && *distance > 0)
        parts << QString::number(*distance, 'f', 1) + distanceUnit;
    if (heartRate && *heartRate > 0)
        parts << QStringLiteral("%1 bpm").arg(*heartRate);
    return start.toString(QStringLiteral("HH:mm")) + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

} // namespace zavoriz
