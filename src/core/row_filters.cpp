#include "core/row_filters.h"

#include <QDate>
#include <QStringList>

#include <utility>

namespace zavoriz {

namespace {

const QString &domainTypeKey()
{
    static const QString key = QStringLiteral("domainType");
    return key;
}

const QString &idKey()
{
    static const QString key = QStringLiteral("id");
    return key;
}

template <typename T>
bool compareOrdered(const T &row, QuerableItemFilterComparison comparison, const T &filter)
{
    switch (comparison) {
    case QuerableItemFilterComparison::LessThan:
        return row < filter;
    case QuerableItemFilterComparison::MoreThan:
        return filter < row;
    case QuerableItemFilterComparison::Equal:
        return row == filter;
    case QuerableItemFilterComparison::NotEqual:
        return !(row == filter);
    }
    return false;
}

// d.m.yyyy (points or hyphens) as a local date; days and months beyond their range roll over
// as calendar arithmetic does (31.02.2024 is 2 March 2024).
std::optional<QDate> filterDate(const QString &text)
{
    if (!dateRegex().match(text).hasMatch())
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[\\.-]"));
    const QStringList parts = text.split(separators);
    if (parts.size() != 3)
        return std::nullopt;
    const int day = parts[0].toInt();
    const int month = parts[1].toInt();
    const int year = parts[2].toInt();
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// The number a filter value's text spells as a decimal literal: optional sign, digits with an
// optional fraction, an optional exponent, surrounding blanks ignored. Words the C library reads
// as numbers ("inf", "nan") are no numbers here, so a numeric comparison with them is false.
std::optional<double> decimalLiteral(const QString &trimmed)
{
    static const QRegularExpression literal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!literal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double parsed = trimmed.toDouble(&ok);
    return ok ? std::optional<double>(parsed) : std::nullopt;
}

// A filter value read once for all rows: its date, its number and its lower-cased text.
struct PreparedFilterValue {
    std::optional<QDate> date;
    std::optional<double> number;
    QString lowerText;
};

PreparedFilterValue prepareFilterValue(const Value &filterValue)
{
    PreparedFilterValue prepared;
    const QString text = filterValue.toString();
    const QString trimmed = text.trimmed();
    prepared.date = filterDate(trimmed);
    prepared.number = decimalLiteral(trimmed);
    prepared.lowerText = text.toLower();
    return prepared;
}

bool preparedMatches(const Value &rowValue, QuerableItemFilterComparison comparison,
                     const PreparedFilterValue &wanted)
{
    if (rowValue.isDateTime() && wanted.date) {
        const QDateTime row = rowValue.toDateTime();
        if (row.isValid())
            return compareOrdered(row.date(), comparison, *wanted.date);
    }
    if (const std::optional<double> row = rowValue.number())
        return wanted.number && compareOrdered(*row, comparison, *wanted.number);
    return compareOrdered(rowValue.toString().toLower(), comparison, wanted.lowerText);
}

// The tested value of a row: under the first key containing a dot-less data field, else under
// the field itself.
const Value *testedValue(const ValueMap &row, const QString &dataField, bool bySubstring)
{
    if (bySubstring) {
        for (const auto &[key, value] : row) {
            if (key.contains(dataField))
                return &value;
        }
    }
    return row.find(dataField);
}

// Removes every key but "domainType" and "id" that contains none of the values.
void pruneToIntegration(ValueList &rows, const ZavorizFilter &filter)
{
    QStringList wanted;
    for (const Value &value : filter.values())
        wanted.append(value.toString());
    for (Value &row : rows) {
        if (!row.isMap())
            continue;
        std::vector<QString> drop;
        for (const auto &entry : std::as_const(row).asMap()) {
            const QString &key = entry.first;
            if (key == domainTypeKey() || key == idKey())
                continue;
            const bool keep = std::any_of(wanted.cbegin(), wanted.cend(),
                                          [&key](const QString &part) { return key.contains(part); });
            if (!keep)
                drop.push_back(key);
        }
        if (drop.empty())
            continue;
        ValueMap &map = row.asMap(); // detaches this copy from the caller's row
        for (const QString &key : drop)
            map.remove(key);
    }
}

} // namespace

const QRegularExpression &dateRegex()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,2}[\\.-]\\d{1,2}[\\.-]\\d{4}$"));
    return pattern;
}

bool rowValueMatches(const Value &rowValue, QuerableItemFilterComparison comparison, const Value &filterValue)
{
    return preparedMatches(rowValue, comparison, prepareFilterValue(filterValue));
}

ValueList applyFiltersToMaps(const ValueList &rows, const ZavorizFilters &filters)
{
    if (filters.empty())
        return rows;
    ValueList kept = rows; // shares every row until one is pruned
    const auto integration = std::find_if(filters.cbegin(), filters.cend(), [](const ZavorizFilter &f) {
        return f.dataField().contains(QStringLiteral("integration"));
    });
    if (integration != filters.cend())
        pruneToIntegration(kept, *integration);
    for (const ZavorizFilter &filter : filters) {
        if (filter.dataField().isEmpty() || filter.values().empty())
            continue;
        const bool bySubstring = !filter.dataField().contains(QLatin1Char('.'));
        std::vector<PreparedFilterValue> wanted;
        wanted.reserve(filter.values().size());
        for (const Value &value : filter.values())
            wanted.push_back(prepareFilterValue(value));
        ValueList next;
        next.reserve(kept.size());
        for (Value &row : kept) {
            const Value *value = testedValue(std::as_const(row).asMap(), filter.dataField(), bySubstring);
            if (value == nullptr || value->isNull())
                continue;
            const bool passes =
                std::any_of(wanted.cbegin(), wanted.cend(), [&](const PreparedFilterValue &w) {
                    return preparedMatches(*value, filter.comparison(), w);
                });
            if (passes)
                next.push_back(std::move(row));
        }
        kept = std::move(next);
    }
    return kept;
}

} // namespace zavoriz
