/*
 * Turns stored colour texts into colours and colours back into text. Every reader of tag colours
 * tries readBareHexColor first, then applies its own rewriting, if it has one, and sends the text
 * through parseIntegerText and colorFromInteger, which keeps the lowest 32 bits. The functions
 * share no state; the readers differ in the rewriting and in what an unreadable text gives.
 */
#include "tags/tag_color.h"

#include <algorithm>
#include <limits>

namespace zavoriz {

std::optional<qint64> parseIntegerText(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i + 1 < t.size() && t[i] == QLatin1Char('0') && (t[i + 1] == QLatin1Char('x') || t[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return std::nullopt;
    // Hexadecimal texts may use all 64 bits (as a two's-complement value); decimal ones must fit.
    quint64 value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0 || digit >= base)
            return std::nullopt;
        // Checked before multiplying, since quint64 would wrap around without notice. In base 16,
        // sixteen F digits just fit and a seventeenth is refused.
        if (value > (std::numeric_limits<quint64>::max() - quint64(digit)) / quint64(base))
            return std::nullopt;
        value = value * quint64(base) + quint64(digit);
    }
    // A negative decimal may reach one further: 9223372036854775808 is refused, but with a minus
    // sign it is the smallest qint64.
    if (base == 10 && value > quint64(std::numeric_limits<qint64>::max()) + (negative ? 1u : 0u))
        return std::nullopt;
    const qint64 signedValue = qint64(value);
    // Negated as unsigned, because negating the smallest qint64 directly would overflow, which is
    // undefined.
    return negative ? qint64(0 - quint64(signedValue)) : signedValue;
}

QColor colorFromInteger(qint64 value)
{
    return QColor::fromRgba(QRgb(quint64(value) & 0xFFFFFFFFu));
}

QString argbText(const QColor &color)
{
    return QStringLiteral("0x%1").arg(color.rgba(), 8, 16, QLatin1Char('0'));
}

std::optional<QColor> readBareHexColor(const QString &text)
{
    const QString t = text.trimmed();
    if ((t.size() != 6 && t.size() != 8) ||
        !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const quint64 value = t.toULongLong(nullptr, 16);
    // Six digits carry no alpha, so it is set to FF: "336699" gives 0xFF336699, while "80336699"
    // keeps its alpha of 80.
    return QColor::fromRgba(QRgb(t.size() == 6 ? (0xFF000000u | value) : value));
}

std::optional<QColor> readStrictTagColor(const QString &text)
{
    if (const auto bare = readBareHexColor(text))
        return bare;
    const std::optional<qint64> value = parseIntegerText(text);
    if (!value)
        return std::nullopt;
    return colorFromInteger(*value);
}

QColor readKindColor(const QString &text)
{
    if (const auto bare = readBareHexColor(text))
        return *bare;
    if (const auto value = parseIntegerText(text))
        return colorFromInteger(*value);
    QString replaced = text;
    // Eight digits survive this too: "#ff2196f3" becomes "0xFFff2196f3", and colorFromInteger
    // drops the extra FF. In "#808080" the FF becomes the alpha.
    replaced.replace(QLatin1Char('#'), QStringLiteral("0xFF"));
    if (const auto value = parseIntegerText(replaced))
        return colorFromInteger(*value);
    return QColor::fromRgba(kTagFallbackGrey);
}

QColor readChipColor(const QString &text)
{
    if (const auto bare = readBareHexColor(text))
        return *bare;
    QString t = text;
    if (t.startsWith(QLatin1Char('#')))
        t.replace(0, 1, QStringLiteral("0xFF"));
    if (const auto value = parseIntegerText(t))
        return colorFromInteger(*value);
    return QColor::fromRgba(kChipFallbackBlue);
}

QColor readLabelColor(const QString &text)
{
    if (const auto bare = readBareHexColor(text))
        return *bare;
    QString t = text;
    const qsizetype at = t.indexOf(QLatin1String("0x"));
    // This makes "0x2196f3" opaque, while in "0xff2196f3" the added FF falls above the lowest 32
    // bits. A text starting with "#" does not parse and gives grey.
    if (at >= 0)
        t.replace(at, 2, QStringLiteral("0xFF"));
    if (const auto value = parseIntegerText(t))
        return colorFromInteger(*value);
    return QColor::fromRgba(kTagFallbackGrey);
}

QColor readSwatchColor(const QString &text)
{
    if (const auto bare = readBareHexColor(text))
        return *bare;
    QString t;
    // Texts of digits alone are set apart first, as the last branch would read them as
    // hexadecimal: "4280391411" is 0xFF2196F3 in decimal.
    const bool decimalOnly =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (decimalOnly)
        t = text;
    else if (text.startsWith(QLatin1Char('#')))
        t = QStringLiteral("0xFF") + text.mid(1);
    else if (text.startsWith(QLatin1String("0x")))
        t = text;
    else
        t = QStringLiteral("0xFF") + text;
    if (const auto value = parseIntegerText(t))
        return colorFromInteger(*value);
    return QColor::fromRgba(kTagFallbackGrey);
}

QString editorColorText(const QColor &color)
{
    return QStringLiteral("#%1").arg(color.rgba(), 8, 16, QLatin1Char('0'));
}

QString settingsColorText(const QColor &color)
{
    // Unlike argbText this does not pad: an alpha of 0F gives "0xf2196f3", with seven digits.
    return QStringLiteral("0x") + QString::number(color.rgba(), 16);
}

} // namespace zavoriz
