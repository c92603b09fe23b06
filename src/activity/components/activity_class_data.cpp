/*
 * Turns a day's scattered activity-class entries into an even minute timeline, and turns class
 * codes, durations and record figures into the names, colours and texts the activity views show.
 * The timeline comes from one walk over two ascending sequences, the minute steps and the map's
 * entries, with the last matched class carried along. The functions keep no state between calls.
 * The overloads for optional values settle the missing case and hand a present value on.
 */
#include "activity/components/activity_class_data.h"

#include <algorithm>
#include <cmath>

namespace zavoriz {

std::vector<ActivityClassData> processActivityClassData(const DailyActivity &activity)
{
    std::vector<ActivityClassData> points;
    if (activity.activityClasses.isEmpty())
        return points;
    // A QMap is ordered by its keys: the entries come sorted by time.
    auto entry = activity.activityClasses.constBegin();
    // Needs a non-empty map, which the return above ensures.
    const QDateTime end = activity.activityClasses.lastKey();
    qint64 current = entry.value();
    const qint64 endMs = end.toMSecsSinceEpoch();
    // Steps of 60,000 ms from the first entry, not from whole minutes: entries 10:00 (2), 10:01:30
    // (5) and 10:03 (4) give 2, 2, 2, 4, the 5 being passed over at 10:02. A last entry off the
    // grid ends the timeline at the step before it.
    for (qint64 t = entry.key().toMSecsSinceEpoch(); t <= endMs; t += 60'000) {
        // Entries before t were either matched or lie off the grid; one pass over them in all.
        while (entry != activity.activityClasses.constEnd() && entry.key().toMSecsSinceEpoch() < t)
            ++entry;
        if (entry != activity.activityClasses.constEnd() && entry.key().toMSecsSinceEpoch() == t)
            current = entry.value();
        points.push_back({QDateTime::fromMSecsSinceEpoch(t), current});
    }
    return points;
}

QString activityClassName(qint64 code)
{
    switch (code) {
    case 0: return QStringLiteral("Non-wear");
    case 1: return QStringLiteral("Resting");
    case 2: return QStringLiteral("Sedentary");
    case 3: return QStringLiteral("Low");
    case 4: return QStringLiteral("Medium");
    case 5: return QStringLiteral("High");
    default: return QStringLiteral("Unknown");
    }
}

QColor activityClassColor(qint64 code)
{
    switch (code) {
    case 1: return QColor::fromRgba(0xFFE0E0E0);
    case 2: return QColor::fromRgba(0xFF90CAF9);
    case 3: return QColor::fromRgba(0xFFFBC02D);
    case 4: return QColor::fromRgba(0xFFF57C00);
    case 5: return QColor::fromRgba(0xFFD32F2F);
    default: return QColor::fromRgba(0xFF9E9E9E);
    }
}

QString formatActivityClassDuration(const QDateTime &start, const QDateTime &time)
{
    // Whole seconds: 3725 gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so "01:02:05".
    // Hours are not wrapped at 24.
    const qint64 seconds = start.secsTo(time);
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') + two(seconds % 60);
}

QString activityMinutesText(qint64 time, const QString &integration)
{
    // The match is case-sensitive: "Oura" would leave the seconds undivided.
    const qint64 minutes = integration == QLatin1String("oura") ? qint64(std::llround(double(time) / 60.0)) : time;
    return QString::number(minutes) + QStringLiteral(" min");
}

QString activityMinutesText(const std::optional<qint64> &time, const QString &integration)
{
    // A recorded zero still reads "0 min"; the dash is for an absent value alone.
    return time ? activityMinutesText(*time, integration) : QStringLiteral("-");
}

QString activityKilometresText(qint64 metres)
{
    return QString::number(double(metres) / 1000.0, 'f', 2);
}

QString activityKilometresText(const std::optional<qint64> &metres)
{
    return metres ? activityKilometresText(*metres) : QStringLiteral("-");
}

QString activityCountText(const std::optional<qint64> &count)
{
    return count ? QString::number(*count) : QStringLiteral("-");
}

QString activityIntegrationTitle(const QString &integration)
{
    return integration.left(1).toUpper() + integration.mid(1).toLower();
}

QString noActivityDataText(const QDate &date, const QString &integration)
{
    QString text = QStringLiteral("No activity data found for %1-%2-%3")
                       .arg(date.year())
                       .arg(date.month(), 2, 10, QLatin1Char('0'))
                       .arg(date.day(), 2, 10, QLatin1Char('0'));
    if (!integration.isEmpty())
        text += QStringLiteral(" in ") + integration;
    return text;
}

}  // namespace zavoriz
