#pragma once

// Orders query rows (maps keyed by variable strings, "domainType", "id", "date") by one key.
// Rows whose value under the key is null or missing go last in both directions. Numbers compare
// by value (ints with doubles), texts by UTF-16 code units, date-times by instant. Two non-null
// values that cannot be compared (a number and a text, a bool, a map) make the call throw
// std::invalid_argument and leave the list in its order. Sorts in place; not stable.
//
//     orderMapsBy("garmin.sleep.score", OrderType::Descending, rows);

#include "core/value.h"
#include "core/shared_enums.h"

#include <QString>

#include <vector>

namespace zavoriz {

std::vector<ValueMap> &orderMapsBy(const QString &key, OrderType direction, std::vector<ValueMap> &rows);
// The same for a list of map values.
ValueList &orderMapsBy(const QString &key, OrderType direction, ValueList &rows);

} // namespace zavoriz
