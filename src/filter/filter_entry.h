#pragma once

#include "core/zavoriz_filter.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zavoriz {

// The text form of row filters as the filter editor reads it: a field of ASCII word characters
// (dotted parts allowed), an operator ("=", "!=", "<", ">") and a value part: for "=" and "!="
// values separated by commas (any may match), for "<" and ">" one value. Pure; any thread.

// "=", "!=", "<", ">", in this order.
const QStringList &filterOperators();

// Whether the text holds an operator.
bool containsFilterOperator(const QString &text);
// The text split at every operator, empty parts kept ("a <= 5" gives three parts).
QStringList splitAtFilterOperators(const QString &text);
// The text without any blank.
QString withoutBlanks(const QString &text);

// A complete entry: the pattern holds, it splits into two parts, and its value part is a number
// or a day.month.year date for "<" and ">", else comma-separated values that are all non-empty.
bool isValidFilter(const QString &entry);
// Whether the value reads as a real number ("5", "-1.5", "1e3").
bool readsAsNumber(const QString &value);

// The filter of an entry without blanks (the field, the operator between it and the value part,
// the values), with the given id; none when the entry does not split into two parts or its
// operator is unknown.
std::optional<ZavorizFilter> filterFromEntry(const QString &entry, const QString &id);

// The entry that edits a filter: "<field> <operator> " and its first value (for "<" and ">",
// and for fewer than two values) or all values joined by ",".
QString filterEditText(const ZavorizFilter &filter);

// The field names offered while no operator is typed: the catalogue's entries that contain the
// text (any letter case), each once, in catalogue order; the four operators when the text ends
// with a blank. "null" is never offered.
QStringList filterFieldSuggestions(const QString &text, const QStringList &catalogue);
// The value texts offered for a field: each once, in order of first appearance, "null" left out.
QStringList distinctSuggestions(const QStringList &texts);

}  // namespace zavoriz
