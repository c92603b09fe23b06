/*
 * Converts planned sessions to and from their map and JSON form and maps statuses to their stored
 * names. Reading is strict about the shape and the two required times but lenient about the
 * status. Problems travel as MapFormError inside the reader, and fromMap() turns them into nullopt
 * with a message.
 */
#include "planning/sessions/planned_training_session.h"

#include "planning/map_form.h"

#include <functional>

namespace zavoriz {
namespace {

// The position is the link to the enum: it must match both the numeric values of
// PlannedSessionStatus and the order of allPlannedSessionStatuses. These words are also what gets
// stored, so after renaming one, older data with the former word would read as Scheduled.
constexpr std::array<const char *, 4> kStatusNames{"scheduled", "completed", "skipped", "rescheduled"};

// Reports bad input by throwing, so it has to be called where MapFormError is caught, as fromMap()
// does.
PlannedTrainingSession readPlannedSession(const Value &map)
{
    if (!map.isMap())
        mapform::fail(QStringLiteral("a planned session is %1 instead of an object").arg(mapform::describeKind(map)));
    PlannedTrainingSession s;
    s.id = mapform::text(map, "id", QString());
    s.templateId = mapform::text(map, "templateId", QString());
    // This and createdDate are required, so a map without them is rejected as a whole, while the
    // optional times may be absent.
    s.scheduledDate = mapform::requiredInstant(map, "scheduledDate");
    const Value &status = map["status"];
    // A status that is missing, not a string or unknown becomes Scheduled and does not reject the
    // session. The match is exact, so "completed" is recognised but "Completed" reads as
    // Scheduled.
    s.status = status.isString() ? plannedSessionStatusFromName(status.toQString()).value_or(PlannedSessionStatus::Scheduled)
                                 : PlannedSessionStatus::Scheduled;
    s.notes = mapform::optionalText(map, "notes");
    s.completedDate = mapform::optionalInstant(map, "completedDate");
    s.createdDate = mapform::requiredInstant(map, "createdDate");
    s.modifiedDate = mapform::optionalInstant(map, "modifiedDate");
    s.garminScheduleId = mapform::optionalText(map, "garminScheduleId");
    return s;
}

}  // namespace

QString plannedSessionStatusName(PlannedSessionStatus status)
{
    // The enum value is used as an index without a check, so it must be one of the four named
    // statuses. A new status needs its name added to the table first.
    return QString::fromLatin1(kStatusNames[size_t(status)]);
}

std::optional<PlannedSessionStatus> plannedSessionStatusFromName(const QString &name)
{
    for (size_t i = 0; i < kStatusNames.size(); ++i) {
        if (name == QLatin1String(kStatusNames[i]))
            return allPlannedSessionStatuses[i];
    }
    return std::nullopt;
}

// For input where the case may vary: "SKIPPED" matches the entry at index 2, which
// plannedSessionStatusFromName() would not accept.
std::optional<PlannedSessionStatus> plannedSessionStatusFromNameIgnoringCase(const QString &name)
{
    for (size_t i = 0; i < kStatusNames.size(); ++i) {
        if (name.compare(QLatin1String(kStatusNames[i]), Qt::CaseInsensitive) == 0)
            return allPlannedSessionStatuses[i];
    }
    return std::nullopt;
}

QStringList plannedSessionStatusNames()
{
    QStringList names;
    for (const char *name : kStatusNames)
        names << QString::fromLatin1(name);
    return names;
}

Value PlannedTrainingSession::toMap() const
{
    // Optional fields without a value keep their key and get an empty Value, so the map has the
    // same nine keys for every session. The keys must stay equal to those readPlannedSession()
    // looks up.
    return Value::map({
        {QStringLiteral("id"), id},
        {QStringLiteral("templateId"), templateId},
        {QStringLiteral("scheduledDate"), mapform::instantValue(scheduledDate)},
        {QStringLiteral("status"), plannedSessionStatusName(status)},
        {QStringLiteral("notes"), notes ? Value(*notes) : Value()},
        {QStringLiteral("completedDate"), mapform::instantValue(completedDate)},
        {QStringLiteral("createdDate"), mapform::instantValue(createdDate)},
        {QStringLiteral("modifiedDate"), mapform::instantValue(modifiedDate)},
        {QStringLiteral("garminScheduleId"), garminScheduleId ? Value(*garminScheduleId) : Value()},
    });
}

QByteArray PlannedTrainingSession::toJson() const
{
    return toMap().toJsonText();
}

std::optional<PlannedTrainingSession> PlannedTrainingSession::fromMap(const Value &map, QString *error)
{
    try {
        return readPlannedSession(map);
    } catch (const MapFormError &e) {
        // error may be null, and it is written only on failure, so callers should judge by the
        // returned optional and not by the text.
        if (error)
            *error = QString::fromStdString(e.what());
        return std::nullopt;
    }
}

// Only fields set in changes replace the original's. An unset field means "keep", so this cannot
// clear modifiedDate or garminScheduleId once they have a value.
PlannedTrainingSession PlannedTrainingSession::copyWith(const Changes &changes) const
{
    PlannedTrainingSession copy = *this;
    if (changes.id)
        copy.id = *changes.id;
    if (changes.scheduledDate)
        copy.scheduledDate = *changes.scheduledDate;
    if (changes.createdDate)
        copy.createdDate = *changes.createdDate;
    if (changes.modifiedDate)
        copy.modifiedDate = changes.modifiedDate;
    if (changes.garminScheduleId)
        copy.garminScheduleId = changes.garminScheduleId;
    return copy;
}

QString PlannedTrainingSession::toString() const
{
    return QStringLiteral("PlannedTrainingSession(id: %1, templateId: %2, scheduledDate: %3, status: PlannedSessionStatus.%4)")
        .arg(id, templateId, scheduledDate.toLocalTime().toString(Qt::ISODateWithMs), plannedSessionStatusName(status));
}

size_t PlannedTrainingSession::hash() const
{
    // The time goes in as milliseconds since the epoch, so the same instant given in two time
    // zones hashes alike. Status, notes and the other dates are left out: sessions that differ
    // only there share a hash, and equality has to tell them apart.
    return std::hash<QString>{}(id) ^ std::hash<QString>{}(templateId) ^
           std::hash<qint64>{}(scheduledDate.toMSecsSinceEpoch());
}

}  // namespace zavoriz
