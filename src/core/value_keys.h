#pragma once

#include <QString>

namespace zavoriz {

// Whether two map keys are the same text. Keys are mostly copies of one text (the rows of a
// query share their key texts), and the same buffer is the same key without comparing
// characters.
inline bool isSameKey(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

}  // namespace zavoriz
