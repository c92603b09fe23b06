#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>

namespace zavoriz {

// The state of a plan. Declared order is the stored index.
enum class PlannedSessionStatus { Scheduled, Completed, Skipped, Rescheduled };

inline constexpr std::array allPlannedSessionStatuses{PlannedSessionStatus::Scheduled, PlannedSessionStatus::Completed,
                                                      PlannedSessionStatus::Skipped, PlannedSessionStatus::Rescheduled};

QString plannedSessionStatusName(PlannedSessionStatus status);   // "scheduled", ...
// Exact, case-sensitive; anything else (also "Completed") is nullopt.
std::optional<PlannedSessionStatus> plannedSessionStatusFromName(const QString &name);
// The same in any letter case ("Completed" is completed), as the assistant and the HTTP API send it.
std::optional<PlannedSessionStatus> plannedSessionStatusFromNameIgnoringCase(const QString &name);
// Every name in declared order.
QStringList plannedSessionStatusNames();

// One workout template scheduled at a local date and time. Refers to its template by id only.
// An immutable value; equality compares id, template id and scheduled instant only.
struct PlannedTrainingSession {
    QString id;                        // empty until the store assigns one
    QString templateId;
    QDateTime scheduledDate;           // local time
    PlannedSessionStatus status = PlannedSessionStatus::Scheduled;
    std::optional<QString> notes;
    std::optional<QDateTime> completedDate;
    QDateTime createdDate;
    std::optional<QDateTime> modifiedDate;
    std::optional<QString> garminScheduleId;

    // All nine keys, in declared order, null for none; dates as milliseconds since the epoch.
    Value toMap() const;
    QByteArray toJson() const;
    // Fails (nullopt, *error set) when "scheduledDate" or "createdDate" is missing or not whole
    // milliseconds in range, a present "completedDate"/"modifiedDate" is not, or a text key
    // holds another kind of value. An unknown status reads as scheduled.
    static std::optional<PlannedTrainingSession> fromMap(const Value &map, QString *error = nullptr);

    // Replacements; one left out keeps the current value (garminScheduleId and modifiedDate can
    // be set, never cleared). Template, status, notes and completion are always kept.
    struct Changes {
        std::optional<QString> id;
        std::optional<QDateTime> scheduledDate;
        std::optional<QDateTime> createdDate;
        std::optional<QDateTime> modifiedDate;
        std::optional<QString> garminScheduleId;
    };
    PlannedTrainingSession copyWith(const Changes &changes) const;

    // "PlannedTrainingSession(id: <id>, templateId: <id>, scheduledDate: <local ISO text>,
    // status: PlannedSessionStatus.scheduled)"
    QString toString() const;
    size_t hash() const;
    bool operator==(const PlannedTrainingSession &other) const
    {
        return id == other.id && templateId == other.templateId && scheduledDate == other.scheduledDate;
    }
};

}  // namespace zavoriz

Q_DECLARE_METATYPE(zavoriz::PlannedTrainingSession)
