#pragma once

#include <QString>

namespace zavoriz {

// A new short id for a widget, a graph or a graph variable: "[#" followed by five lowercase
// hexadecimal digits (20 random bits) and "]". Short ids can repeat; callers that need one
// unused among others draw again. Any thread.
QString newShortId();

}  // namespace zavoriz
