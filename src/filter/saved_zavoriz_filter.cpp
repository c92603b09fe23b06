/*
 * Converts saved filters to and from the JSON kept on disk. Writing builds one map per filter and
 * turns the list into text once; reading parses the text, checks that it is an array and hands
 * each item to fromMap, which checks the field types before using them. One bad item fails the
 * whole read, so a caller does not get a partial list that it might write back.
 */
#include "filter/saved_zavoriz_filter.h"

#include "core/record_reading.h"

namespace zavoriz {

Value SavedZavorizFilter::toMap() const
{
    return Value::map({{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("filters"), filtersToList(filters)}});
}

QByteArray SavedZavorizFilter::toJson() const
{
    return toMap().toJsonText();
}

SavedZavorizFilter SavedZavorizFilter::fromMap(const Value &map)
{
    record::requireMap(map, "saved filter");
    const Value &id = map["id"];
    const Value &name = map["name"];
    const Value &filters = map["filters"];
    if (!id.isString() || !name.isString() || !filters.isList())
        throw RecordReadError(QStringLiteral("A saved filter needs an id, a name and a list of filters"));
    return SavedZavorizFilter{id.toQString(), name.toQString(), filtersFromList(filters.asList(), "saved filter filters")};
}

QByteArray savedFiltersToJson(const QList<SavedZavorizFilter> &filters)
{
    ValueList items;
    items.reserve(size_t(filters.size()));
    for (const SavedZavorizFilter &filter : filters)
        items.push_back(filter.toMap());
    return Value(std::move(items)).toJsonText();
}

QList<SavedZavorizFilter> savedFiltersFromJson(const QByteArray &text)
{
    // Blank text is not valid JSON, so it is answered before parsing and an empty file reads as no
    // filters.
    if (text.trimmed().isEmpty())
        return {};
    QString error;
    const std::optional<Value> json = Value::parseJson(text, &error);
    // Covers text that does not parse as well as valid JSON of another kind, such as a single map;
    // the parser's message is added when there is one.
    if (!json || !json->isList())
        throw RecordReadError(QStringLiteral("saved_filters.json is not a JSON array") +
                              (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    QList<SavedZavorizFilter> out;
    for (const Value &item : json->asList())
        out.append(SavedZavorizFilter::fromMap(item));
    return out;
}

} // namespace zavoriz
