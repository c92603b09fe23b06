/*
 * Parses the text address of a metric into its parts and writes it back. Parsing cuts the roll-up
 * and the look-back out of the text by pattern and splits what is left at the dots; toString
 * appends them again in a fixed order. Both directions use the same spelling of the timeframes.
 */
#include "core/zavoriz_variable_string.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace zavoriz {

QString rollupTimeframeText(RollupTimeframe timeframe)
{
    switch (timeframe) {
    case RollupTimeframe::FiveSecond:
        return QStringLiteral("5second");
    case RollupTimeframe::FiveMin:
        return QStringLiteral("5min");
    default:
        return enumName(timeframe);
    }
}

std::optional<RollupTimeframe> rollupTimeframeFromText(const QString &text)
{
    // Compares with the spelling that the writer uses, so "5min" gives FiveMin while the
    // enumerator's name "fiveMin" gives nothing.
    for (RollupTimeframe t : allValues<RollupTimeframe>())
        if (rollupTimeframeText(t) == text)
            return t;
    return std::nullopt;
}

ZavorizVariableString ZavorizVariableString::fromString(const QString &input)
{
    static const QRegularExpression rollupPattern(QStringLiteral("\\.rollup\\(([A-Za-z0-9_]+),\\s*([A-Za-z0-9_]+)\\)"));
    static const QRegularExpression lookbackPattern(QStringLiteral("\\.lookback\\(([0-9]+)\\)"));
    QString text = input;
    std::optional<RollupType> rollupType;
    std::optional<RollupTimeframe> rollupTimeframe;
    std::optional<qint64> lookback;

    if (const QRegularExpressionMatch m = rollupPattern.match(text); m.hasMatch()) {
        rollupType = enumFromExactName<RollupType>(m.captured(1));
        if (!rollupType)
            throw VariableStringFormatError(QStringLiteral("Invalid rollup type: ") + m.captured(1));
        rollupTimeframe = rollupTimeframeFromText(m.captured(2));
        if (!rollupTimeframe)
            throw VariableStringFormatError(QStringLiteral("Invalid rollup timeframe: ") + m.captured(2));
        // Cut out before the split below, which lets the two suffixes stand in either order:
        // "a.b.c.lookback(7).rollup(avg, 5min)" leaves "a.b.c.lookback(7)" for the next pattern.
        text.remove(text.indexOf(m.captured(0)), m.capturedLength(0));
    }
    if (const QRegularExpressionMatch m = lookbackPattern.match(text); m.hasMatch()) {
        bool ok = false;
        const qint64 days = m.captured(1).toLongLong(&ok);
        // The pattern admits digits only, so this fails just for a number too large for 64 bits.
        if (!ok)
            throw VariableStringFormatError(QStringLiteral("Invalid lookback days: ") + m.captured(1));
        lookback = days;
        text.remove(text.indexOf(m.captured(0)), m.capturedLength(0));
    }

    const QStringList parts = text.split(QLatin1Char('.'));
    // The custom form keeps the name alone: "custom.x" gives an empty integration and the metric
    // x, with no roll-up or look-back.
    if (parts.size() == 2 && parts[0] == QLatin1String("custom"))
        return ZavorizVariableString{QString(), QStringLiteral("custom"), parts[1], std::nullopt, std::nullopt, std::nullopt};
    if (parts.size() < 3)
        throw VariableStringFormatError(
            QStringLiteral("Invalid variable string format. Expected \"integration.type.metric\""));
    return ZavorizVariableString{parts[0], parts[1], parts[2], rollupType, rollupTimeframe, lookback};
}

std::optional<ZavorizVariableString> ZavorizVariableString::tryFromString(const QString &text, QString *error)
{
    try {
        return fromString(text);
    } catch (const VariableStringFormatError &e) {
        // *error is written only on failure; after a success it still holds what the caller had in
        // it.
        if (error)
            *error = e.message();
    }
    return std::nullopt;
}

QString ZavorizVariableString::toString() const
{
    // An empty integration leaves out its dot too, so the custom form comes back as "custom.x" and
    // not ".custom.x".
    QString out = integration.isEmpty() ? type + QLatin1Char('.') + metric
                                        : integration + QLatin1Char('.') + type + QLatin1Char('.') + metric;
    if (rollupType && rollupTimeframe)
        out += QStringLiteral(".rollup(%1, %2)").arg(enumName(*rollupType), rollupTimeframeText(*rollupTimeframe));
    if (lookbackDays)
        out += QStringLiteral(".lookback(%1)").arg(*lookbackDays);
    return out;
}

size_t qHash(const ZavorizVariableString &v, size_t seed)
{
    size_t h = ::qHash(v.integration, seed) ^ ::qHash(v.type, seed) ^ ::qHash(v.metric, seed);
    // An absent part mixes in 0, which leaves the hash as it is.
    h ^= v.rollupType ? ::qHash(int(*v.rollupType) + 1, seed) : 0;
    h ^= v.rollupTimeframe ? ::qHash(int(*v.rollupTimeframe) + 1, seed) : 0;
    h ^= v.lookbackDays ? ::qHash(*v.lookbackDays, seed) : 0;
    return h;
}

} // namespace zavoriz
