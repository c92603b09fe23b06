#include "core/short_id.h"

#include <QRandomGenerator>

namespace zavoriz {

QString newShortId()
{
    const quint32 bits = QRandomGenerator::global()->generate() & 0xFFFFFu;
    return QStringLiteral("[#%1]").arg(bits, 5, 16, QLatin1Char('0'));
}

QString newShortIdNotIn(const QStringList &taken)
{
    // 2^20 ids: a page never holds enough to make this loop long.
    QString id = newShortId();
    while (taken.contains(id))
        id = newShortId();
    return id;
}

}  // namespace zavoriz
