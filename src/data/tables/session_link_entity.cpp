/*
 * Describes how a link between a planned and a completed session is stored, and compares such
 * links through the same descriptor.
 */
#include "data/tables/session_link_entity.h"

namespace zavoriz {

template <> const Table<SessionLinkEntity> &tableOf<SessionLinkEntity>()
{
    // The link type uses its index in JSON, not its name. In the list "automatic" has position 0
    // and "manual" position 1, so a name put in front would shift both.
    static const Table<SessionLinkEntity> table(
        TableNames{"session_links", "SessionLinkEntity", "SessionLinksCompanion", true},
        {
            column("id", &SessionLinkEntity::id),
            column("planned_session_id", &SessionLinkEntity::plannedSessionId),
            column("training_session_id", &SessionLinkEntity::trainingSessionId),
            enumColumn("link_type", &SessionLinkEntity::linkType, {"automatic", "manual"}, EnumJson::Index,
                       QStringLiteral("SessionLinkType")),
            column("created_date", &SessionLinkEntity::createdDate),
            column("notes", &SessionLinkEntity::notes),
        },
        {"id"});
    return table;
}

bool SessionLinkEntity::operator==(const SessionLinkEntity &other) const
{
    return tableOf<SessionLinkEntity>().equal(*this, other);
}

} // namespace zavoriz
