#pragma once

#include "utils/enum_names.h"

namespace zavoriz {

// How the values of a metric over one period or bucket are combined: the aggregation kind of
// graph variables, value widgets, progress bars and the metrics explorer. Stored by name.
enum class CalculationType { Average, Min, Max, Sum, Cumulative };
template <> struct EnumNames<CalculationType> {
    static constexpr const char *typeName = "CalculationType";
    static constexpr std::array<const char *, 5> names{"average", "min", "max", "sum", "cumulative"};
};

} // namespace zavoriz
