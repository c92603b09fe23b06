#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// "CalendarViewMode.month" / "CalendarViewMode.week" as text.
enum class CalendarViewMode { Month, Week };

// One planned session on the planning calendar.
struct CalendarPlannedSessionItem {
    QString id;
    QString templateId;
    QDateTime scheduledDate;   // local
    bool isLinked = false;
    bool operator==(const CalendarPlannedSessionItem &) const = default;
};

// One recorded training session on the planning calendar.
struct CalendarTrainingSessionItem {
    QString id;
    QDateTime startTime;
    QDateTime endTime;
    QString type = QStringLiteral("Unknown");
    qint64 durationSeconds = 0;
    std::optional<qint64> hrAverage;
    std::optional<double> distance;   // metres

    // From one row keyed "<integration>.training.<variable>" (or "training.<variable>"): each
    // variable is the first key ending in "." + its name whose value has the right kind. None
    // (and *error set) without a start or an end time.
    static std::optional<CalendarTrainingSessionItem> fromMap(const ValueMap &row, QString *error = nullptr);
    bool operator==(const CalendarTrainingSessionItem &) const = default;
};

// A half-open range of instants [start, end).
struct CalendarRange {
    QDateTime start;
    QDateTime end;
    bool operator==(const CalendarRange &) const = default;
};

}  // namespace zavoriz
