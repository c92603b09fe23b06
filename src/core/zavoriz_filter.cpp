/*
 * Turns filters on query rows into maps or JSON and back, and numbers each filter so that one can
 * be told from another. The two hand-written constructors draw a fresh number, while the defaulted
 * copy and move operations carry it along, so equality follows copies and not contents. Reading
 * checks the map, parses the comparison symbol and ends in the same constructor, which is why a
 * filter read back never equals the one that was written.
 */
#include "core/zavoriz_filter.h"

#include "core/record_reading.h"
#include "core/row_filters.h"

#include <uuid/uuid.h>

#include <atomic>

namespace zavoriz {

namespace {

quint64 nextFilterIdentity()
{
    // Starts at 1, so no constructor hands out the member's default of 0. Relaxed order is enough:
    // only the uniqueness of the number matters, not its order against other memory accesses.
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

QString newTimeBasedUuidText()
{
    uuid_t id;
    uuid_generate_time(id);
    // 36 characters of UUID text and the terminating null.
    char text[37];
    uuid_unparse_lower(id, text);
    return QString::fromLatin1(text);
}

QString comparisonSymbol(QuerableItemFilterComparison comparison)
{
    switch (comparison) {
    case QuerableItemFilterComparison::LessThan: return QStringLiteral("<");
    case QuerableItemFilterComparison::MoreThan: return QStringLiteral(">");
    case QuerableItemFilterComparison::Equal: return QStringLiteral("=");
    case QuerableItemFilterComparison::NotEqual: return QStringLiteral("!=");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when an enumerator is added without a symbol.
    return QStringLiteral("=");
}

QuerableItemFilterComparison getQuerableItemFilterComparisonFromString(const QString &text)
{
    // The inclusive spelling is not kept: a filter read with "<=" is written back with "<".
    if (text == QLatin1String("<") || text == QLatin1String("<="))
        return QuerableItemFilterComparison::LessThan;
    if (text == QLatin1String(">") || text == QLatin1String(">="))
        return QuerableItemFilterComparison::MoreThan;
    if (text == QLatin1String("="))
        return QuerableItemFilterComparison::Equal;
    if (text == QLatin1String("!="))
        return QuerableItemFilterComparison::NotEqual;
    throw RecordReadError(QStringLiteral("Invalid comparison string"));
}

ZavorizFilter::ZavorizFilter() : m_identity(nextFilterIdentity()) {}

ZavorizFilter::ZavorizFilter(QString dataField, QuerableItemFilterComparison comparison, ValueList values, QString id)
    : m_dataField(std::move(dataField)), m_comparison(comparison), m_values(std::move(values)), m_id(std::move(id)),
      m_identity(nextFilterIdentity())
{
}

ZavorizFilter::ZavorizFilter(const ZavorizFilter &) = default;
ZavorizFilter::ZavorizFilter(ZavorizFilter &&) noexcept = default;
ZavorizFilter &ZavorizFilter::operator=(const ZavorizFilter &) = default;
ZavorizFilter &ZavorizFilter::operator=(ZavorizFilter &&) noexcept = default;
ZavorizFilter::~ZavorizFilter() = default;

Value ZavorizFilter::toMap() const
{
    ValueList texts;
    texts.reserve(m_values.size());
    // Values that are not texts are written as their texts, so the number 5 comes back from a
    // stored filter as "5".
    for (const Value &v : m_values)
        texts.push_back(v.isString() ? v : Value(v.toString()));
    return Value::map({{"dataField", m_dataField},
                       {"comparison", comparisonSymbol(m_comparison)},
                       {"values", Value(std::move(texts))},
                       {"id", m_id}});
}

QByteArray ZavorizFilter::toJson() const
{
    return toMap().toJsonText();
}

ZavorizFilter ZavorizFilter::fromMap(const Value &map)
{
    record::requireMap(map, "filters");
    const QString dataField = record::requiredText(map, "dataField");
    const QuerableItemFilterComparison comparison =
        getQuerableItemFilterComparisonFromString(record::requiredText(map, "comparison"));
    // Null when there is no list; the constructor call below then gets an empty one.
    const ValueList *values = record::list(map, "values");
    const std::optional<QString> id = record::optionalText(map, "id");
    return ZavorizFilter(dataField, comparison, values ? *values : ValueList{}, id ? *id : newTimeBasedUuidText());
}

ZavorizFilter ZavorizFilter::copyWith(const QString &id) const
{
    // Going through the constructor gives the result its own identity, even when the id passed in
    // is the old one.
    return ZavorizFilter(m_dataField, m_comparison, m_values, id);
}

QString ZavorizFilter::toString() const
{
    return QStringLiteral("QuerableItemFilter(dataField: %1, comparison: %2, values: %3, id: %4)")
        .arg(m_dataField, enumText(m_comparison), Value(m_values).toString(), m_id);
}

RowFilter defaultRowFilter()
{
    return [](const ValueList &rows, const ZavorizFilters &filters) { return applyFiltersToMaps(rows, filters); };
}

Value filtersToList(const ZavorizFilters &filters)
{
    ValueList out;
    out.reserve(filters.size());
    for (const ZavorizFilter &f : filters)
        out.push_back(f.toMap());
    return Value(std::move(out));
}

ZavorizFilters filtersFromList(const ValueList &items, const char *what)
{
    ZavorizFilters out;
    out.reserve(items.size());
    for (const Value &item : items) {
        // Checked before fromMap, which makes the same check under the fixed name "filters", so
        // that the error can carry the caller's name for the list.
        record::requireMap(item, what);
        out.push_back(ZavorizFilter::fromMap(item));
    }
    return out;
}

} // namespace zavoriz
