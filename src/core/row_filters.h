#pragma once

#include "core/value.h"
#include "core/zavoriz_filter.h"

#include <QRegularExpression>

namespace zavoriz {

// One or two digits, "." or "-", one or two digits, "." or "-", four digits: a day, month and
// year as users type them (5.1.2024, 05-01-2024, 5-1.2024). Built once.
const QRegularExpression &dateRegex();

// The rows that pass every filter (AND in list order; the values of one filter combine with OR),
// in their order. A filter with an empty data field or no values keeps every row. A data field
// without "." tests the first key of the row that contains it (case-sensitive), else the key
// itself; a missing key or a null value drops the row.
//
// When a filter's data field contains "integration", the first such filter first prunes the
// rows: every key other than "domainType" and "id" that contains none of its values is removed.
// The pruning works on copies (Value maps are copy-on-write): the caller's rows never change.
// With no filters the rows come back as they are. Any thread.
ValueList applyFiltersToMaps(const ValueList &rows, const ZavorizFilters &filters);

// Whether one row value compares true with one filter value: dates by calendar day when the
// filter value reads as d.m.yyyy, numbers numerically (a value that is no number: false), all
// else as lower-cased texts in UTF-16 order.
bool rowValueMatches(const Value &rowValue, QuerableItemFilterComparison comparison, const Value &filterValue);

} // namespace zavoriz
