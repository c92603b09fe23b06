#pragma once

#include "core/value.h"
#include "utils/enum_names.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace zavoriz {

// How a row value is compared with a filter's values; all comparisons are strict.
enum class QuerableItemFilterComparison { LessThan, MoreThan, Equal, NotEqual };
template <> struct EnumNames<QuerableItemFilterComparison> {
    static constexpr const char *typeName = "QuerableItemFilterComparison";
    static constexpr std::array<const char *, 4> names{"lessThan", "moreThan", "equal", "notEqual"};
};

// "<", ">", "=", "!=".
QString comparisonSymbol(QuerableItemFilterComparison comparison);
// "<" and "<=" give lessThan, ">" and ">=" moreThan, "=" equal, "!=" notEqual, exactly (no
// trimming); anything else throws RecordReadError("Invalid comparison string").
QuerableItemFilterComparison getQuerableItemFilterComparisonFromString(const QString &text);

// One condition on query rows: the row value under `dataField` compared with each of `values`;
// a row is kept when one comparison holds. A filter without data field or values keeps every
// row. Filters have identity, not value equality: copies of one filter are equal, two filters
// read from the same map are not (copyWith makes a new identity). Immutable; any thread.
class ZavorizFilter {
public:
    ZavorizFilter();
    ZavorizFilter(QString dataField, QuerableItemFilterComparison comparison, ValueList values, QString id);
    // Copies keep the identity. Defined in the .cpp so that files copying filter lists call them
    // instead of compiling them again.
    ZavorizFilter(const ZavorizFilter &);
    ZavorizFilter(ZavorizFilter &&) noexcept;
    ZavorizFilter &operator=(const ZavorizFilter &);
    ZavorizFilter &operator=(ZavorizFilter &&) noexcept;
    ~ZavorizFilter();

    const QString &dataField() const { return m_dataField; }
    QuerableItemFilterComparison comparison() const { return m_comparison; }
    const ValueList &values() const { return m_values; }   // texts after a write and read
    const QString &id() const { return m_id; }

    // {"dataField", "comparison" ("<", ">", "=", "!="), "values" (texts), "id"}, in this order.
    Value toMap() const;
    QByteArray toJson() const;
    // "dataField" and "comparison" are required texts; "values" a list taken as it stands
    // (empty when absent); "id" a text, or a new version-1 UUID when absent. Throws
    // RecordReadError.
    static ZavorizFilter fromMap(const Value &map);

    ZavorizFilter copyWith(const QString &id) const;
    // "QuerableItemFilter(dataField: ..., comparison: ..., values: ..., id: ...)".
    QString toString() const;

    bool operator==(const ZavorizFilter &other) const { return m_identity == other.m_identity; }

private:
    QString m_dataField;
    QuerableItemFilterComparison m_comparison = QuerableItemFilterComparison::Equal;
    ValueList m_values;
    QString m_id;
    quint64 m_identity = 0;
};

using ZavorizFilters = std::vector<ZavorizFilter>;

// The rows that every filter keeps, in their order. The query pipelines and the route query take
// it as an argument; defaultRowFilter() is the app's implementation.
using RowFilter = std::function<ValueList(const ValueList &rows, const ZavorizFilters &filters)>;
RowFilter defaultRowFilter();

Value filtersToList(const ZavorizFilters &filters);
// Throws RecordReadError for an element that is not a filter map.
ZavorizFilters filtersFromList(const ValueList &items, const char *what = "filters");

// A new version-1 (time-based) UUID as lower-case text.
QString newTimeBasedUuidText();

} // namespace zavoriz
