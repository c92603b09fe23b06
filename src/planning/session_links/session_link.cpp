/*
 * Converts session links between their stored row, a keyed map, JSON and log text. The row
 * conversions carry the same six fields both ways, and JSON is built from the map, so a change to
 * the map's keys or values changes the JSON too. Links are changed by copying: copyWith gives a
 * new value and leaves the source as it was.
 */
#include "planning/session_links/session_link.h"

namespace zavoriz {

QString sessionLinkTypeName(SessionLinkType type)
{
    // Anything other than Automatic comes out as "manual".
    return type == SessionLinkType::Automatic ? QStringLiteral("automatic") : QStringLiteral("manual");
}

SessionLink SessionLink::fromEntity(const SessionLinkEntity &row)
{
    // Fields are matched by position. The first three are all strings, so a changed order in
    // either struct would still compile and mix up the ids.
    return SessionLink{row.id, row.plannedSessionId, row.trainingSessionId, row.linkType, row.createdDate, row.notes};
}

SessionLinkEntity SessionLink::toEntity() const
{
    return SessionLinkEntity{id, plannedSessionId, trainingSessionId, linkType, createdDate, notes};
}

Value SessionLink::toMap() const
{
    // An invalid date or absent notes become a null value; the key stays in the map.
    return Value::map({
        {QStringLiteral("id"), id},
        {QStringLiteral("plannedSessionId"), plannedSessionId},
        {QStringLiteral("trainingSessionId"), trainingSessionId},
        {QStringLiteral("linkType"), sessionLinkTypeName(linkType)},
        {QStringLiteral("createdDate"), createdDate.isValid() ? Value(createdDate.toMSecsSinceEpoch()) : Value()},
        {QStringLiteral("notes"), notes ? Value(*notes) : Value()},
    });
}

QByteArray SessionLink::toJson() const
{
    return toMap().toJsonText();
}

SessionLink SessionLink::copyWith(const Changes &changes) const
{
    SessionLink copy = *this;
    if (changes.id)
        copy.id = *changes.id;
    if (changes.plannedSessionId)
        copy.plannedSessionId = *changes.plannedSessionId;
    if (changes.trainingSessionId)
        copy.trainingSessionId = *changes.trainingSessionId;
    if (changes.linkType)
        copy.linkType = *changes.linkType;
    if (changes.createdDate)
        copy.createdDate = *changes.createdDate;
    // An empty optional means "keep", so notes can be replaced here but not removed.
    if (changes.notes)
        copy.notes = changes.notes;
    return copy;
}

QString SessionLink::toString() const
{
    return QStringLiteral("SessionLink(id: %1, plannedSessionId: %2, trainingSessionId: %3, linkType: SessionLinkType.%4)")
        .arg(id, plannedSessionId, trainingSessionId, sessionLinkTypeName(linkType));
}

QString SessionLinkStatus::toString() const
{
    return QStringLiteral("SessionLinkStatus(isLinked: %1, linkedTrainingSessionId: %2)")
        .arg(isLinked ? QStringLiteral("true") : QStringLiteral("false"),
             linkedTrainingSessionId.value_or(QStringLiteral("null")));
}

QString ExistingLinkDetails::toString() const
{
    // One arg call fills both places, so a "%2" inside the link's own text isn't taken for a
    // marker.
    return QStringLiteral("ExistingLinkDetails(sessionLink: %1, trainingSession: %2)")
        .arg(sessionLink.toString(), trainingSession.toString());
}

}  // namespace zavoriz
