#pragma once

#include "utils/enum_names.h"

namespace zavoriz {

// The side of a graph variable's y-axis and x-axis. Stored by name.
enum class YAxisSide { Left, Right };
template <> struct EnumNames<YAxisSide> {
    static constexpr const char *typeName = "YAxisSide";
    static constexpr std::array<const char *, 2> names{"left", "right"};
};

enum class XAxisSide { Bottom, Top };
template <> struct EnumNames<XAxisSide> {
    static constexpr const char *typeName = "XAxisSide";
    static constexpr std::array<const char *, 2> names{"bottom", "top"};
};

} // namespace zavoriz
