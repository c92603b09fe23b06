#pragma once

#include "core/graph_limit.h"

#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// The list changes of the limit editors. Each takes the host's list and gives a new one; the
// editors never change a list in place. Any thread.

// A decimal real: an optional sign, digits with an optional point and exponent; white space
// around it is ignored. Anything else (the empty text too) gives nullopt.
std::optional<double> parseLimitValue(const QString &text);

// The list with a new line appended: a fresh random UUID, the value, colour and type.
std::vector<GraphLimit> withLimitAdded(const std::vector<GraphLimit> &limits, double value, quint32 color, LimitType type);
std::vector<GraphLimit> withLimitRemoved(const std::vector<GraphLimit> &limits, int index);
// The line at the index replaced in place by `limit`; an index out of range changes nothing.
std::vector<GraphLimit> withLimitReplaced(const std::vector<GraphLimit> &limits, int index, const GraphLimit &limit);
// Every line with the edited line's id dropped and the edited line appended: a saved colour
// moves its line last.
std::vector<GraphLimit> withEditedLimitLast(const std::vector<GraphLimit> &limits, const GraphLimit &edited);

// The text a value field shows: a real always with a decimal point ("120.0").
QString limitValueText(double value);

inline constexpr quint32 limitBlueAccent = 0xFF448AFFu;
inline constexpr quint32 limitBlack = 0xFF000000u;

}  // namespace zavoriz
