/*
 * Cuts the roll-up and look-back suffixes off a variable string, splits the rest at its dots and
 * takes the second part when it is one of six known words.
 */
#include "core/parse_domain_type_string_from_custom_metric_variable.h"

#include <QRegularExpression>
#include <QStringList>

namespace zavoriz {

QString parseTypeFromCustomVariable(const QString &variable)
{
    static const QStringList domains{"sleep", "training", "activity", "stress", "sensing", "tag"};
    static const QRegularExpression rollup(QStringLiteral(R"(\.rollup\((\w+),\s*(\w+)\))"));
    static const QRegularExpression lookback(QStringLiteral(R"(\.lookback\((\d+)\))"));

    // The suffixes go before the split because they bring a dot of their own:
    // "custom.sleep.rollup(sum, week)" would have three parts and read as "sleep", but without the
    // suffix it has two and gives "custom".
    QString text = variable;
    const QRegularExpressionMatch rollupMatch = rollup.match(text);
    if (rollupMatch.hasMatch())
        text.remove(rollupMatch.capturedStart(), rollupMatch.capturedLength());
    const QRegularExpressionMatch lookbackMatch = lookback.match(text);
    if (lookbackMatch.hasMatch())
        text.remove(lookbackMatch.capturedStart(), lookbackMatch.capturedLength());

    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return QStringLiteral("custom"); // "custom.<name>", or no domain part at all
    return domains.contains(parts[1]) ? parts[1] : QStringLiteral("custom");
}

} // namespace zavoriz
