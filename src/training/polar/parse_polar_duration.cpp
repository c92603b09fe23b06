#include "training/polar/parse_polar_duration.h"

#include <cmath>

namespace zavoriz {

namespace {

// The number right before `unit` in `text`: the run of digits (and, for seconds, one fraction)
// that ends at the unit letter; 0 when the unit is absent or not preceded by a number.
double numberBefore(const QString &text, QChar unit, bool allowFraction)
{
    const qsizetype at = text.indexOf(unit);
    if (at <= 0)
        return 0;
    qsizetype begin = at;
    bool seenPoint = false;
    while (begin > 0) {
        const QChar c = text.at(begin - 1);
        if (c.isDigit()) {
            --begin;
        } else if (allowFraction && c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            --begin;
        } else {
            break;
        }
    }
    if (begin == at)
        return 0;
    bool ok = false;
    const double value = text.mid(begin, at - begin).toDouble(&ok);
    return ok ? value : 0;
}

}  // namespace

TrainingDuration parsePolarDuration(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return TrainingDuration{0};
    QString rest = *text;
    const bool negative = rest.startsWith(QLatin1Char('-'));
    if (negative)
        rest.remove(0, 1);
    const qsizetype pt = rest.indexOf(QLatin1String("PT"));
    if (pt >= 0)
        rest.remove(pt, 2);
    const double hours = numberBefore(rest, QLatin1Char('H'), false);
    const double minutes = numberBefore(rest, QLatin1Char('M'), false);
    const double seconds = numberBefore(rest, QLatin1Char('S'), true);
    const double ms = std::round((hours * 3600 + minutes * 60 + seconds) * 1000);
    const qint64 micros = qint64(ms) * 1000;
    return TrainingDuration{negative ? -micros : micros};
}

}  // namespace zavoriz
