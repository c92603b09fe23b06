#pragma once

#include "core/workout_type.h"
#include "planning/calendar/calendar_items.h"
#include "planning/sessions/planned_training_session.h"
#include "planning/templates/training_session_template.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace zavoriz {

// How a day is cut into time slots: slot i starts i × minutesPerSlot after midnight.
struct TimeSlotInfo {
    int slotCount = 24;
    int minutesPerSlot = 60;
    double slotHeight = 60;
    bool operator==(const TimeSlotInfo &) const = default;
};

// The week view's layout for the height its slots get: 48 half-hour slots of 80 px from 3840
// px on, else 24 hourly slots of 60 px.
TimeSlotInfo weekTimeSlotInfo(double availableHeight);
// The day dialog's: 24 hourly slots of 40 px.
inline constexpr TimeSlotInfo dayDialogTimeSlotInfo{24, 60, 40};

// Whether an instant lies in the slot starting at hour:minute: the same hour, and with
// half-hour slots a minute in [minute, minute + 30).
bool liesInSlot(const QDateTime &time, int slotHour, int slotMinute, int minutesPerSlot);
// Index of the slot a local time falls in.
int slotIndexOf(const QTime &time, const TimeSlotInfo &info);

// "07:30".
QString formatTimeSlot(const QTime &time);

// Colours that carry meaning on the calendar.
QColor workoutTypeColor(WorkoutType type);
QColor sportColor(const QString &recordedType);   // by the stored type text, in lower case
QColor linkStatusColor(bool linked);              // green linked, orange not
// A tag's colour text: "#" and hex digits read as "0xFF" and those digits; else integer text.
// Unreadable or missing: grey 0xFFBDBDBD.
QColor calendarTagColor(const std::optional<QString> &text);

// The stand-in for a template that is gone: "Unknown", other, never stored.
TrainingSessionTemplate placeholderTemplate();
// The template with that id among `templates`, else the placeholder.
TrainingSessionTemplate templateOrPlaceholder(const QList<TrainingSessionTemplate> &templates, const QString &id);
// The planned session with the item's id among `sessions`, else one made from the item.
PlannedTrainingSession plannedSessionOrFallback(const QList<PlannedTrainingSession> &sessions,
                                                const CalendarPlannedSessionItem &item);

// Sidebar labels: 0.75 h "45min"; 5250 m "5.3km" (a tie rounds up).
QString plannedMinutesLabel(double hours);
QString plannedKilometresLabel(double metres);
// Whether a template matches the lower-cased search text (title, type name, description).
bool templateMatchesSearch(const TrainingSessionTemplate &t, const QString &query);

}  // namespace zavoriz
