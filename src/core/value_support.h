#pragma once

#include "core/value.h"

#include <cstddef>

// What the files of Value and ValueMap (value.cpp, value_json.cpp, value_map.cpp) share; nothing
// else includes it.
namespace zavoriz::value_support {

// What a missing key or index reads as.
inline const Value &nullValue()
{
    static const Value null;
    return null;
}

// One open list or map of a walk over nested values.
struct WalkFrame {
    const ValueList *list = nullptr;
    const ValueMap *map = nullptr;
    size_t next = 0;
    size_t size() const { return list ? list->size() : map->size(); }
};

} // namespace zavoriz::value_support
