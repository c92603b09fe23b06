#pragma once

#include "core/value.h"
#include "data/tables/abstract_tag.h"

#include <QByteArray>
#include <QColor>
#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

class QObject;

namespace zavoriz {

class AbstractTagsWatch;
class ZavorizDatabase;

// A kind of tag: type code, optional custom name, the integration that defined it and its colour
// text (tags/tag_color.h). A plain value copied out of its row; any thread.
struct AbstractTagModel {
    QString id;
    QString tagTypeCode;
    std::optional<QString> customName;
    QString integration;
    QString color;

    static AbstractTagModel fromEntity(const AbstractTag &row);
    AbstractTag toEntity() const;

    QString displayName() const { return customName.value_or(tagTypeCode); }

    // "id", "tagTypeCode", "customName", "integration", "color" in this order (camelCase keys).
    Value toMap() const;
    QByteArray toJson() const;
    // The kind's colour; never fails (grey for a text no rule reads).
    QColor safeParseColor() const;

    // Equal when id, type code, integration and colour are; the custom name takes no part.
    bool operator==(const AbstractTagModel &other) const;
    size_t hash() const;
    QString toString() const;
};

inline size_t qHash(const AbstractTagModel &kind, size_t seed = 0)
{
    return kind.hash() ^ seed;
}

std::vector<AbstractTagModel> toAbstractTagModels(const std::vector<AbstractTag> &rows);

// Every abstract_tags row as a model, in stored order. Database errors fail the future.
QFuture<std::vector<AbstractTagModel>> getAbstractTags(ZavorizDatabase &database);

// The watched list of every kind (tags/tag_watch.h): the current list first, then a new one
// after every change of abstract_tags. The watch belongs to `parent`.
AbstractTagsWatch *watchAbstractTags(ZavorizDatabase &database, QObject *parent);

} // namespace zavoriz
