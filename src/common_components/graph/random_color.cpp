/*
 * Scales a uniform random number to the 24 colour bits and sets full alpha on top.
 */
#include "common_components/graph/random_color.h"

#include <QRandomGenerator>

namespace zavoriz {

quint32 createRandomColorWithOpacity()
{
    const double r = QRandomGenerator::global()->generateDouble();
    const quint32 n = quint32(r * 16777215.0);
    return 0xFF000000u | (n & 0xFFFFFFu);
}

} // namespace zavoriz
