#pragma once

#include "core/value.h"
#include "data/tables/abstract_tag.h"
#include "data/tables/tag.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// A tags row with the abstract_tags row it points to, as the join of the two tables yields it.
struct TypedTag {
    Tag tag;
    AbstractTag abstractTag;

    // The abstract tag's colour text, unparsed.
    const QString &color() const { return abstractTag.color; }
    bool operator==(const TypedTag &) const = default;
};

// A tag joined with its kind: the form in which views, graphs, the query pipeline and the maps
// handle tags. A plain value copied out of the rows that were read; any thread.
struct TagModel {
    QString integration; // of the tag itself, not of its kind
    QString id;
    QString tagTypeCode;
    QDateTime startTime;
    QDateTime endTime;
    QDateTime startDay;
    QDateTime endDay;
    std::optional<QString> comment;
    std::optional<QString> customName;
    std::optional<QString> sessionId; // none for a tag on days
    QString color;                    // colour text of the kind (tags/tag_color.h)
    QString abstractTagId;

    static TagModel fromEntity(const TypedTag &typed);

    // The name views show: the custom name, else the type code.
    QString displayName() const { return customName.value_or(tagTypeCode); }

    // "integration", "id", "tag_type_code", "start_time", "end_time", "start_day", "end_day",
    // "comment", "custom_name", "color", "abstract_tag_id", "session_id" in this order; times as
    // integer milliseconds since the epoch, absent values as null.
    Value toMap() const;
    // "domainType": "tag", then the same twelve values under "<integration>.tag.<column>", the
    // integration being the tag's own.
    Value toMapDomainPrefixed() const;
    QByteArray toJson() const;
    // The colour text read as integer text; none for any other form ("#..." among them), and
    // the caller picks its fallback.
    std::optional<QColor> colorAsColor() const;

    // Equal when integration, id, type code, the four times, comment, custom name and colour
    // are; the session and the kind's id take no part.
    bool operator==(const TagModel &other) const;
    size_t hash() const;
    QString toString() const;
};

inline size_t qHash(const TagModel &tag, size_t seed = 0)
{
    return tag.hash() ^ seed;
}

} // namespace zavoriz
