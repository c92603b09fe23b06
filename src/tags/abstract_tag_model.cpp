/*
 * Turns stored tag kinds into a plain value type and back, and gives that value its map, JSON,
 * text and colour forms. Reading the table passes each row through fromEntity, and toEntity
 * restores the same five fields. The JSON is the text of toMap, and the colour text is parsed only
 * when a colour is asked for.
 */
#include "tags/abstract_tag_model.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "tags/tag_color.h"
#include "tags/tag_watch.h"

#include <QHash>

namespace zavoriz {

AbstractTagModel AbstractTagModel::fromEntity(const AbstractTag &row)
{
    return AbstractTagModel{row.id, row.tagTypeCode, row.customName, row.integration, row.color};
}

AbstractTag AbstractTagModel::toEntity() const
{
    return AbstractTag{id, tagTypeCode, customName, integration, color};
}

Value AbstractTagModel::toMap() const
{
    ValueMap map;
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("tagTypeCode"), tagTypeCode);
    // Inserted even when there is no custom name, so the key is never left out.
    map.insert(QStringLiteral("customName"), Value(customName));
    map.insert(QStringLiteral("integration"), integration);
    map.insert(QStringLiteral("color"), color);
    return Value(std::move(map));
}

QByteArray AbstractTagModel::toJson() const
{
    return toMap().toJsonText();
}

QColor AbstractTagModel::safeParseColor() const
{
    return readKindColor(color);
}

bool AbstractTagModel::operator==(const AbstractTagModel &o) const
{
    return id == o.id && tagTypeCode == o.tagTypeCode && integration == o.integration && color == o.color;
}

// Built from the four fields operator== compares. Mixing in the custom name here alone would give
// equal models different hashes and break lookups in hashed containers.
size_t AbstractTagModel::hash() const
{
    return ::qHash(id) ^ ::qHash(tagTypeCode) ^ ::qHash(integration) ^ ::qHash(color);
}

QString AbstractTagModel::toString() const
{
    // This arg() overload fills all places in one pass, so an id holding "%2" is printed as it is.
    return QStringLiteral("AbstractTagModel(id: %1, tagTypeCode: %2, integration: %3, color: %4)")
        .arg(id, tagTypeCode, integration, color);
}

std::vector<AbstractTagModel> toAbstractTagModels(const std::vector<AbstractTag> &rows)
{
    std::vector<AbstractTagModel> models;
    models.reserve(rows.size());
    for (const AbstractTag &row : rows)
        models.push_back(AbstractTagModel::fromEntity(row));
    return models;
}

QFuture<std::vector<AbstractTagModel>> getAbstractTags(ZavorizDatabase &database)
{
    return database.read<std::vector<AbstractTagModel>>([](Connection &c) {
        return toAbstractTagModels(selectRows(c, abstractTagsTable(), QStringLiteral("ORDER BY rowid")));
    });
}

AbstractTagsWatch *watchAbstractTags(ZavorizDatabase &database, QObject *parent)
{
    return new AbstractTagsWatch(database, parent);
}

} // namespace zavoriz
