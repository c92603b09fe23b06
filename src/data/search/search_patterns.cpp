/*
 * Turns a typed text into LIKE patterns by testing it against two anchored expressions,
 * day.month.year first and then day.month. A match passes its captured digits to one helper that
 * writes the date forms; other text keeps just its own pattern.
 */
#include "data/search/search_patterns.h"

#include <QDate>
#include <QRegularExpression>

namespace zavoriz {

namespace {

// The first % of each template is a literal wildcard before the place marker %1. Day 5, month 1
// give %2024-1-5% and, padded, %2024-01-05%; digits typed as 05 and 01 give the same forms twice.
void appendDatePatterns(QStringList &patterns, const QString &a, const QString &b, const QString &y)
{
    const QString A = a.rightJustified(2, QLatin1Char('0'));
    const QString B = b.rightJustified(2, QLatin1Char('0'));
    patterns << QStringLiteral("%%1-%2-%3%").arg(y, b, a) << QStringLiteral("%%1/%2/%3%").arg(y, b, a)
             << QStringLiteral("%%1-%2-%3%").arg(a, b, y) << QStringLiteral("%%1/%2/%3%").arg(a, b, y)
             << QStringLiteral("%%1-%2-%3%").arg(y, B, A) << QStringLiteral("%%1/%2/%3%").arg(y, B, A)
             << QStringLiteral("%%1-%2-%3%").arg(A, B, y) << QStringLiteral("%%1/%2/%3%").arg(A, B, y);
}

} // namespace

QStringList generateSearchPatterns(const QString &query, int currentYear)
{
    static const QRegularExpression dayMonthYear(QStringLiteral("^(\\d{1,2})[\\.-](\\d{1,2})[\\.-](\\d{4})$"));
    static const QRegularExpression dayMonth(QStringLiteral("^(\\d{1,2})[\\.-](\\d{1,2})$"));
    QStringList patterns{QLatin1Char('%') + query + QLatin1Char('%')};
    if (const QRegularExpressionMatch full = dayMonthYear.match(query); full.hasMatch()) {
        appendDatePatterns(patterns, full.captured(1), full.captured(2), full.captured(3));
    } else if (const QRegularExpressionMatch partial = dayMonth.match(query); partial.hasMatch()) {
        // Without the raw text, 5.1 does not match 15.10. For 2024 the loop runs from 2019 to 2029
        // and gives 88 patterns.
        patterns.clear();
        for (int year = currentYear - 5; year <= currentYear + 5; ++year)
            appendDatePatterns(patterns, partial.captured(1), partial.captured(2), QString::number(year));
    }
    return patterns;
}

QStringList generateSearchPatterns(const QString &query)
{
    return generateSearchPatterns(query, QDate::currentDate().year());
}

} // namespace zavoriz
