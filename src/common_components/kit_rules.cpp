/*
 * Sizes icon buttons, derives avatar initials, checks typed text and times a menu's entrance, with
 * results that depend on the arguments alone. The functions share no state and do not call each
 * other, so their order does not matter. Among the text checks, an empty text passes
 * isAcceptedDateInput and isDigitsOnly, because their loops then find nothing to refuse.
 */
#include "common_components/kit_rules.h"

#include <QStringList>

#include <algorithm>

namespace zavoriz {

IconButtonMetrics iconButtonMetrics(int requestedSize, bool mobile, bool borderless)
{
    IconButtonMetrics m;
    if (mobile) {
        m.iconSize = requestedSize > 16 ? requestedSize + 2 : 20;
        m.boxSize = 38;
    } else {
        m.iconSize = requestedSize;
        m.boxSize = requestedSize + 10;
    }
    m.padding = borderless ? (mobile ? 12 : 4) : 4;
    return m;
}

QString accountInitials(const QString &displayName, const QString &email)
{
    QString initials;
    if (!displayName.isEmpty()) {
        const QStringList parts = displayName.split(QLatin1Char(' '));
        if (parts.size() < 2) {
            initials = displayName.left(1);
        } else {
            // An empty part (leading or double blank) contributes nothing.
            initials = parts[0].left(1) + parts[1].left(1);
            // Two leading blanks make both first parts empty: "  Ann" splits into "", "" and
            // "Ann", and this fallback yields "A".
            if (initials.isEmpty())
                initials = displayName.trimmed().left(1);
        }
    } else {
        initials = email.left(1);
    }
    return initials.toUpper();
}

std::optional<int> parseNumberEntry(const QString &text, int minimum, int maximum)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // ok is false for an empty text, for "12a" and for a value beyond int, so none of these
    // reaches the caller as a number.
    if (!ok || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

QString leadingDecimalNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    // The point is kept even with no digit after it: "12." stays "12.", and ".5" passes whole.
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            ++i;
    }
    return text.left(i).toString();
}

bool isAcceptedDateInput(QStringView text)
{
    if (text.size() > 20)
        return false;
    for (QChar c : text) {
        const bool ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('/') || c == QLatin1Char('-')
                        || c == QLatin1Char('.') || c.isSpace();
        if (!ok)
            return false;
    }
    return true;
}

bool isDigitsOnly(QStringView text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

}  // namespace zavoriz

namespace zavoriz {

double menuEntranceValue(int index, double t)
{
    const double begin = std::clamp(0.05 * index, 0.0, 1.0);
    const double end = std::clamp(0.05 * index + 0.3, 0.0, 1.0);
    if (t <= begin)
        return 0.0;
    if (t >= end || end <= begin)
        return 1.0;
    // x runs from -1 to 0 over the row's window, so the curve starts at 1 - c3 + c1 = 0 and ends
    // at 1. Row 2 runs from 0.1 to 0.4; at t = 0.25, x is -0.5 and the result is 1 - 0.338 +
    // 0.425, about 1.088.
    const double x = (t - begin) / (end - begin) - 1.0;
    constexpr double c1 = 1.70158;
    constexpr double c3 = c1 + 1.0;
    return 1.0 + c3 * x * x * x + c1 * x * x;
}

}  // namespace zavoriz
