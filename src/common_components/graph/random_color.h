#pragma once

#include <QtGlobal>

namespace zavoriz {

// A random opaque colour (ARGB) for a graph or metric made by the editors: alpha 0xFF and
// n = floor(r * 0xFFFFFF) of a uniform r in [0, 1) as red, green and blue, so pure white never
// occurs. Any thread.
quint32 createRandomColorWithOpacity();

} // namespace zavoriz
