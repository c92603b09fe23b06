/*
 * Reads colours from text and derives them from random numbers or seeds. The readers check every
 * character before converting and answer bad input with a fallback: grey from parseColor, nullopt
 * from hexToColor. A seeded colour goes from the seed to bytes, to a hash, to a generator of its
 * own, and then through the same code as a random colour.
 */
#include "common_components/color_utils.h"

#include <cmath>

namespace zavoriz {

namespace {

constexpr uint32_t kGrey = 0xFF9E9E9Eu;

bool allHex(QStringView text)
{
    // Empty text has to fail here, as the loop alone would accept it.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// FNV-1a over UTF-8: stable across runs and machines (qHash is seeded per process).
uint64_t stableHash(const QByteArray &bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (char c : bytes) {
        // char may be signed; without the cast a byte above 127 would extend its sign and flip the
        // upper bits of the hash.
        hash ^= uint8_t(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

uint32_t parseColor(const QString &input)
{
    const QString text = input.trimmed();
    bool ok = false;
    if (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))) {
        const QStringView digits = QStringView(text).mid(2);
        // Eight digits fill 32 bits. No alpha is added in this form, so "0x112233" keeps alpha 0.
        if (!allHex(digits) || digits.size() > 8)
            return kGrey;
        const uint32_t v = digits.toUInt(&ok, 16);
        return ok ? v : kGrey;
    }
    if (text.startsWith(QLatin1Char('#')) && text.size() == 7 && allHex(QStringView(text).mid(1)))
        return 0xFF000000u | QStringView(text).mid(1).toUInt(&ok, 16);
    // Tested before the decimal form, so "123456" is the colour 0xFF123456, while the seven digits
    // of "1234567" are read as a decimal number.
    if (text.size() == 6 && allHex(text))
        return 0xFF000000u | text.toUInt(&ok, 16);
    if (allDigits(text)) {
        const qulonglong v = text.toULongLong(&ok, 10);
        if (!ok || v > 0xFFFFFFFFull)
            return kGrey;
        return uint32_t(v);
    }
    return kGrey;
}

// Sixteen digits are the most that 64 bits hold. "#80FF0000" gives FF0000, and the short "F00" is
// not expanded but read as 000F00.
std::optional<QColor> hexToColor(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    if (!allHex(digits) || digits.size() > 16)
        return std::nullopt;
    bool ok = false;
    const qulonglong v = digits.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgb(QRgb(0xFF000000u | (v & 0xFFFFFFu)));
}

QColor generateRandomColor(std::mt19937_64 &random)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double hue = unit(random) * 360.0;
    // HSL to RGB, as QColor::fromHslF does, kept explicit so the result never depends on Qt's rounding.
    const double s = 0.7, l = 0.6;
    // With these constants c is 0.56 and m below is 0.32, so channels lie between 0.32 and 0.88.
    // Hue 90 gives hp 1.5 and x 0.28, hence (0.60, 0.88, 0.32).
    const double c = (1 - std::fabs(2 * l - 1)) * s;
    const double hp = hue / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1) { r = c; g = x; }
    else if (hp < 2) { r = x; g = c; }
    else if (hp < 3) { g = c; b = x; }
    else if (hp < 4) { g = x; b = c; }
    else if (hp < 5) { r = x; b = c; }
    else { r = c; b = x; }
    const double m = l - c / 2;
    return QColor::fromRgbF(float(r + m), float(g + m), float(b + m), 1.0f);
}

QColor generateSeededColor(const Value &seed)
{
    QByteArray key;
    // The bound keeps the cast within the range of qlonglong. Fractions, NaN and infinities fail
    // the test and are keyed by their text.
    if (seed.isNumber() && std::trunc(seed.toDouble()) == seed.toDouble() && std::fabs(seed.toDouble()) < 9e18)
        key = QByteArray::number(qlonglong(seed.toDouble()));   // 1 and 1.0 are the same seed
    else
        key = seed.toString().toUtf8();
    std::mt19937_64 random(stableHash(key));
    return generateRandomColor(random);
}

}  // namespace zavoriz
