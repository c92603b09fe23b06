#pragma once

#include "data/session_link_type.h"
#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One link from a planned session to the training session that carried it out.
// Row of the table "session_links"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct SessionLinkEntity {
    QString id;
    QString plannedSessionId;
    QString trainingSessionId;
    SessionLinkType linkType = SessionLinkType::Automatic;
    QDateTime createdDate;
    std::optional<QString> notes;

    bool operator==(const SessionLinkEntity &other) const;
};

template <> const Table<SessionLinkEntity> &tableOf<SessionLinkEntity>();

inline const Table<SessionLinkEntity> &sessionLinksTable()
{
    return tableOf<SessionLinkEntity>();
}
using SessionLinksCompanion = Companion<SessionLinkEntity>;

inline size_t qHash(const SessionLinkEntity &row, size_t seed = 0)
{
    return tableOf<SessionLinkEntity>().hash(row, seed);
}

} // namespace zavoriz
