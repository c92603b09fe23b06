/*
 * Flattens a tag row and its kind into one value and gives it out as maps, JSON and text.
 * fromEntity builds the model; toMap and toMapDomainPrefixed both draw on tagColumns, so a column
 * added there appears in both, and in toJson, which serialises toMap. Equality, hash and toString
 * name their fields themselves and have to be extended separately.
 */
#include "tags/tag_model.h"

#include "tags/tag_color.h"

#include <QHash>
#include <QStringList>

namespace zavoriz {
namespace {

Value tagMillis(const QDateTime &time)
{
    // An invalid time becomes an empty Value, since its milliseconds would carry no meaning.
    return time.isValid() ? Value(static_cast<long long>(time.toMSecsSinceEpoch())) : Value();
}

QString tagText(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

QString tagTimeText(const QDateTime &time)
{
    return time.isValid() ? time.toString(Qt::ISODateWithMs) : QStringLiteral("null");
}

size_t tagTimeHash(const QDateTime &time)
{
    // A fixed number stands for every invalid time. Valid times hash by their instant, which
    // agrees with QDateTime's ==, where the same instant in two zones is equal.
    return time.isValid() ? ::qHash(time.toMSecsSinceEpoch()) : 0x5bd1e995u;
}

size_t tagOptionalHash(const std::optional<QString> &text)
{
    return text ? ::qHash(*text) : 0x5bd1e995u;
}

// The twelve columns of the map forms, in order.
std::vector<std::pair<const char *, Value>> tagColumns(const TagModel &t)
{
    return {
        {"integration", t.integration},
        {"id", t.id},
        {"tag_type_code", t.tagTypeCode},
        {"start_time", tagMillis(t.startTime)},
        {"end_time", tagMillis(t.endTime)},
        {"start_day", tagMillis(t.startDay)},
        {"end_day", tagMillis(t.endDay)},
        {"comment", Value(t.comment)},
        {"custom_name", Value(t.customName)},
        {"color", t.color},
        {"abstract_tag_id", t.abstractTagId},
        {"session_id", Value(t.sessionId)},
    };
}

} // namespace

TagModel TagModel::fromEntity(const TypedTag &typed)
{
    const Tag &tag = typed.tag;
    const AbstractTag &kind = typed.abstractTag;
    // The type code, custom name, colour and abstractTagId come from the kind, the rest from the
    // tag. Designated initialisers must follow the order in which TagModel declares its members.
    return TagModel{
        .integration = tag.integration,
        .id = tag.id,
        .tagTypeCode = kind.tagTypeCode,
        .startTime = tag.startTime,
        .endTime = tag.endTime,
        .startDay = tag.startDay,
        .endDay = tag.endDay,
        .comment = tag.comment,
        .customName = kind.customName,
        .sessionId = tag.sessionId,
        .color = kind.color,
        .abstractTagId = kind.id,
    };
}

Value TagModel::toMap() const
{
    ValueMap map;
    for (auto &[key, value] : tagColumns(*this))
        map.insert(QString::fromLatin1(key), std::move(value));
    return Value(std::move(map));
}

Value TagModel::toMapDomainPrefixed() const
{
    ValueMap map;
    map.insert(QStringLiteral("domainType"), QStringLiteral("tag"));
    // With the integration "oura" the start time's key is "oura.tag.start_time"; only domainType
    // has no prefix.
    const QString prefix = integration + QStringLiteral(".tag.");
    for (auto &[key, value] : tagColumns(*this))
        map.insert(prefix + QString::fromLatin1(key), std::move(value));
    return Value(std::move(map));
}

QByteArray TagModel::toJson() const
{
    return toMap().toJsonText();
}

std::optional<QColor> TagModel::colorAsColor() const
{
    // A text such as "#808080" gives nullopt here, as only bare digits and integer texts are read.
    return readStrictTagColor(color);
}

bool TagModel::operator==(const TagModel &o) const
{
    // sessionId and abstractTagId are not compared, so two models that differ only there are
    // equal.
    return integration == o.integration && id == o.id && tagTypeCode == o.tagTypeCode &&
           startTime == o.startTime && endTime == o.endTime && startDay == o.startDay && endDay == o.endDay &&
           comment == o.comment && customName == o.customName && color == o.color;
}

size_t TagModel::hash() const
{
    // Covers exactly the ten fields that == compares; hashing a field that == ignores could give
    // equal models different hashes.
    return ::qHash(integration) ^ ::qHash(id) ^ ::qHash(tagTypeCode) ^ tagTimeHash(startTime) ^
           tagTimeHash(endTime) ^ tagTimeHash(startDay) ^ tagTimeHash(endDay) ^ tagOptionalHash(comment) ^
           tagOptionalHash(customName) ^ ::qHash(color);
}

QString TagModel::toString() const
{
    QStringList parts{
        QStringLiteral("integration: ") + integration,
        QStringLiteral("id: ") + id,
        QStringLiteral("tagTypeCode: ") + tagTypeCode,
        QStringLiteral("startTime: ") + tagTimeText(startTime),
        QStringLiteral("endTime: ") + tagTimeText(endTime),
        QStringLiteral("startDay: ") + tagTimeText(startDay),
        QStringLiteral("endDay: ") + tagTimeText(endDay),
        QStringLiteral("comment: ") + tagText(comment),
        QStringLiteral("customName: ") + tagText(customName),
        QStringLiteral("color: ") + color,
    };
    return QStringLiteral("TagModel(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace zavoriz
