#include "planning/calendar/planning_calendar_style.h"

#include "tags/tag_color.h"

#include <cmath>

namespace zavoriz {

TimeSlotInfo weekTimeSlotInfo(double availableHeight)
{
    // The limit is 48 × 80 = 3840, so half-hour slots are used only when the whole day fits at
    // their full height.
    return availableHeight >= 3840 ? TimeSlotInfo{48, 30, 80} : TimeSlotInfo{24, 60, 60};
}

bool liesInSlot(const QDateTime &time, int slotHour, int slotMinute, int minutesPerSlot)
{
    // Slots are cut in local time, so an instant held in UTC has to be converted before its hour
    // is compared.
    const QTime t = time.toLocalTime().time();
    if (t.hour() != slotHour)
        return false;
    // With slots of any other length the hour alone decides and slotMinute is not looked at.
    if (minutesPerSlot != 30)
        return true;
    return t.minute() >= slotMinute && t.minute() < slotMinute + 30;
}

int slotIndexOf(const QTime &time, const TimeSlotInfo &info)
{
    const int minutes = time.hour() * 60 + time.minute();
    // The lower bound of 1 avoids a division by zero. 23:59 is minute 1439, which gives slot 47 of
    // 48 half-hour slots. slotCount must be at least 1, or the clamp's bounds cross.
    return std::clamp(minutes / std::max(1, info.minutesPerSlot), 0, info.slotCount - 1);
}

QString formatTimeSlot(const QTime &time)
{
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QColor workoutTypeColor(WorkoutType type)
{
    switch (type) {
    case WorkoutType::Swim:
        return QColor::fromRgba(0xFF00ACC1);
    case WorkoutType::Bike:
        return QColor::fromRgba(0xFF1E88E5);
    case WorkoutType::Run:
        return QColor::fromRgba(0xFFE53935);
    case WorkoutType::Strength:
        return QColor::fromRgba(0xFFFB8C00);
    case WorkoutType::Walk:
        return QColor::fromRgba(0xFF43A047);
    default:
        return QColor::fromRgba(0xFF757575);
    }
}

QColor sportColor(const QString &recordedType)
{
    struct SportColor {
        const char *names[3];
        QRgb color;
    };
    static constexpr SportColor kSportColors[] = {
        {{"run", "running", nullptr}, 0xFFE53935},          {{"bike", "cycling", "ride"}, 0xFF1E88E5},
        {{"swim", "swimming", nullptr}, 0xFF00ACC1},        {{"strength", "weight training", "gym"}, 0xFFFB8C00},
        {{"walk", "walking", nullptr}, 0xFF43A047},         {{"yoga", nullptr, nullptr}, 0xFF8E24AA},
    };
    // The whole text has to match, whatever its case: "Running" is red, while "trail run" falls
    // through to grey.
    const QString type = recordedType.toLower();
    for (const SportColor &entry : kSportColors) {
        for (const char *name : entry.names) {
            if (name && type == QLatin1String(name))
                return QColor::fromRgba(entry.color);
        }
    }
    return QColor::fromRgba(0xFF757575);
}

QColor linkStatusColor(bool linked)
{
    return QColor::fromRgba(linked ? 0xFF43A047 : 0xFFFB8C00);
}

QColor calendarTagColor(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return QColor::fromRgba(0xFFBDBDBD);
    // "#1E88E5" becomes "0xFF1E88E5", an opaque colour; other text is passed on unchanged.
    const QString readable = text->startsWith(QLatin1Char('#')) ? QStringLiteral("0xFF") + text->mid(1) : *text;
    return readStrictTagColor(readable).value_or(QColor::fromRgba(0xFFBDBDBD));
}

TrainingSessionTemplate placeholderTemplate()
{
    TrainingSessionTemplate t;
    t.title = QStringLiteral("Unknown");
    t.workoutType = WorkoutType::Other;
    t.structureDisplayUnit = QStringLiteral("meter");
    t.createdDate = QDateTime::currentDateTime();
    return t;
}

TrainingSessionTemplate templateOrPlaceholder(const QList<TrainingSessionTemplate> &templates, const QString &id)
{
    for (const TrainingSessionTemplate &t : templates) {
        if (t.id == id)
            return t;
    }
    return placeholderTemplate();
}

PlannedTrainingSession plannedSessionOrFallback(const QList<PlannedTrainingSession> &sessions,
                                                const CalendarPlannedSessionItem &item)
{
    for (const PlannedTrainingSession &s : sessions) {
        if (s.id == item.id)
            return s;
    }
    PlannedTrainingSession fallback;
    fallback.id = item.id;
    fallback.templateId = item.templateId;
    fallback.scheduledDate = item.scheduledDate;
    fallback.createdDate = QDateTime::currentDateTime();
    return fallback;
}

QString plannedMinutesLabel(double hours)
{
    // Part minutes are dropped, not rounded: 0.33 h is 19.8 minutes and reads "19min".
    return QStringLiteral("%1min").arg(qint64(std::trunc(hours * 60)));
}

QString plannedKilometresLabel(double metres)
{
    // One decimal, a tie rounding up (5250 m is 5.3 km). The small offset absorbs the binary
    // error of values like 5.25.
    const double tenths = std::floor(metres / 100.0 + 0.5 + 1e-9);
    return QString::number(tenths / 10.0, 'f', 1) + QStringLiteral("km");
}

bool templateMatchesSearch(const TrainingSessionTemplate &t, const QString &query)
{
    // An empty query matches every template.
    if (query.isEmpty())
        return true;
    return t.title.toLower().contains(query) || workoutTypeName(t.workoutType).toLower().contains(query) ||
           (t.description && t.description->toLower().contains(query));
}

}  // namespace zavoriz
