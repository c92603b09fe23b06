#pragma once

#include <QString>
#include <QStringList>

namespace zavoriz {

// A new short id for a widget, a graph or a graph variable: "[#" followed by five lowercase
// hexadecimal digits (20 random bits) and "]". Short ids can repeat; callers that need one
// unused among others draw again. Any thread.
QString newShortId();
// A new short id drawn again while it equals one of `taken` (the keys of a graph, the graph ids
// of a page).
QString newShortIdNotIn(const QStringList &taken);

}  // namespace zavoriz
