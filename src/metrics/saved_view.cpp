/*
 * Converts saved views to and from the JSON text that holds them as one array. Writing goes from
 * each view through toMap to a Value tree and then to text; reading parses the text first and
 * rebuilds each view with fromMap, so the keys in toMap and fromMap must stay in step. Dates
 * travel as milliseconds since the epoch.
 */
#include "metrics/saved_view.h"

#include "core/record_reading.h"

namespace zavoriz {

namespace {

// A fallback of 0 gives 1 January 1970 UTC, which is a valid QDateTime, so callers can't detect it
// with isNull().
QDateTime dateAt(const Value &map, const char *key)
{
    return QDateTime::fromMSecsSinceEpoch(record::integer(map, key, 0));
}

}  // namespace

Value SavedView::toMap() const
{
    ValueList graphMaps;
    graphMaps.reserve(graphs.size());
    for (const GraphConfiguration &graph : graphs)
        graphMaps.push_back(graph.toMap());
    return Value::map({
        {QStringLiteral("name"), name},
        {QStringLiteral("graphs"), Value(std::move(graphMaps))},
        {QStringLiteral("filters"), filtersToList(filters)},
        {QStringLiteral("timeRange"), timeRange ? timeRange->toMap() : Value()},
        {QStringLiteral("createdAt"), Value(qint64(createdAt.toMSecsSinceEpoch()))},
        {QStringLiteral("updatedAt"), Value(qint64(updatedAt.toMSecsSinceEpoch()))},
    });
}

QByteArray SavedView::toJson() const
{
    return toMap().toJsonText();
}

SavedView SavedView::fromMap(const Value &map)
{
    record::requireMap(map, "saved view");
    SavedView view;
    view.name = record::text(map, "name", QString());
    view.graphs = record::records<GraphConfiguration>(map, "graphs", [](const Value &m) { return GraphConfiguration::fromMap(m); });
    if (const ValueList *filters = record::list(map, "filters"))
        view.filters = filtersFromList(*filters, "saved view filters");
    const Value &range = map["timeRange"];
    // Null is what toMap writes for a view without a range, so it leaves the optional empty.
    if (!range.isNull()) {
        if (!range.isMap())
            record::wrongType("timeRange", "an object", range);
        view.timeRange = ZavorizWidgetTimeRange::fromMap(range);
    }
    view.createdAt = dateAt(map, "createdAt");
    view.updatedAt = dateAt(map, "updatedAt");
    return view;
}

// An unset change keeps the current value, so this can replace a time range but not remove it. The
// name and createdAt are always kept.
SavedView SavedView::copyWith(const Changes &changes, const QDateTime &newUpdatedAt) const
{
    SavedView copy = *this;
    if (changes.graphs)
        copy.graphs = *changes.graphs;
    if (changes.filters)
        copy.filters = *changes.filters;
    if (changes.timeRange)
        copy.timeRange = changes.timeRange;
    copy.updatedAt = newUpdatedAt;
    return copy;
}

QByteArray savedViewsToJson(const QList<SavedView> &views)
{
    ValueList items;
    items.reserve(size_t(views.size()));
    for (const SavedView &view : views)
        items.push_back(view.toMap());
    return Value(std::move(items)).toJsonText();
}

// An exception from one item leaves the function, so callers never get a partial list.
QList<SavedView> savedViewsFromJson(const QByteArray &text)
{
    QString error;
    const std::optional<Value> json = Value::parseJson(text, &error);
    // Valid JSON of another shape, such as {}, is refused too.
    if (!json || !json->isList())
        throw RecordReadError(QStringLiteral("saved_views.json is not a JSON array") +
                              (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    QList<SavedView> views;
    for (const Value &item : json->asList())
        views.append(SavedView::fromMap(item));
    return views;
}

}  // namespace zavoriz
