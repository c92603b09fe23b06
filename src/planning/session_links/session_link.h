#pragma once

#include "core/value.h"
#include "data/session_link_type.h"
#include "data/tables/session_link_entity.h"
#include "training/model/training_session_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// "automatic" or "manual".
QString sessionLinkTypeName(SessionLinkType type);

// One planned session tied to the training session recorded for it. An immutable value; equality
// compares the id and the two session ids only (type, date and notes are not compared).
struct SessionLink {
    QString id;   // empty until stored
    QString plannedSessionId;
    QString trainingSessionId;
    SessionLinkType linkType = SessionLinkType::Manual;
    QDateTime createdDate;
    std::optional<QString> notes;

    static SessionLink fromEntity(const SessionLinkEntity &row);
    SessionLinkEntity toEntity() const;

    // "id", "plannedSessionId", "trainingSessionId", "linkType" (its name), "createdDate"
    // (milliseconds since the epoch), "notes".
    Value toMap() const;
    QByteArray toJson() const;

    // Replacements; a field left out keeps its value.
    struct Changes {
        std::optional<QString> id;
        std::optional<QString> plannedSessionId;
        std::optional<QString> trainingSessionId;
        std::optional<SessionLinkType> linkType;
        std::optional<QDateTime> createdDate;
        std::optional<QString> notes;
    };
    SessionLink copyWith(const Changes &changes) const;

    // "SessionLink(id: <id>, plannedSessionId: <id>, trainingSessionId: <id>, linkType: SessionLinkType.manual)"
    QString toString() const;
    bool operator==(const SessionLink &other) const
    {
        return id == other.id && plannedSessionId == other.plannedSessionId &&
               trainingSessionId == other.trainingSessionId;
    }
};

// Whether a planned session is linked, and to which training session.
struct SessionLinkStatus {
    bool isLinked = false;
    std::optional<QString> linkedTrainingSessionId;   // present only when linked

    QString toString() const;
    bool operator==(const SessionLinkStatus &) const = default;
};

// A planned session's link with the summary of the training session it points to.
struct ExistingLinkDetails {
    SessionLink sessionLink;
    TrainingSession trainingSession;   // summary values only

    QString toString() const;
};

}  // namespace zavoriz
