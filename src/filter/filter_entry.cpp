/*
 * Turns the text typed into the filter editor into a filter and back, and works out what to
 * suggest meanwhile. Both the check and the conversion cut the entry at its operators and need
 * exactly two parts; the conversion then recovers the operator from the gap between them. The
 * check is the stricter of the two, so the conversion also takes entries that the check refuses.
 * The functions keep no state apart from constant patterns and the operator list, built on first
 * use.
 */
#include "filter/filter_entry.h"

#include "core/record_reading.h"

#include <QRegularExpression>
#include <QSet>

namespace zavoriz {

namespace {

const QRegularExpression &operatorPattern()
{
    // In "a != b" the scan reaches "!" first and takes both characters, so the "=" is not matched
    // again. "<=" is two matches with an empty part between them.
    static const QRegularExpression pattern(QStringLiteral("(?:=|!=|<|>)"));
    return pattern;
}

const QRegularExpression &entryPattern()
{
    // \w and \d are ASCII only (no Unicode properties).
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*\\w+(?:\\.\\w+)*\\s*(?:=|!=|<|>)\\s*[-]?[\\w\\d][\\w\\d,\\s\\.-]*[\\w\\d]\\s*$"));
    return pattern;
}

const QRegularExpression &datePattern()
{
    // Dots and hyphens may be mixed, and only the digit counts are checked: "1.2-2024" matches.
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,2}[\\.-]\\d{1,2}[\\.-]\\d{4}$"));
    return pattern;
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

}  // namespace

const QStringList &filterOperators()
{
    static const QStringList operators{QStringLiteral("="), QStringLiteral("!="), QStringLiteral("<"), QStringLiteral(">")};
    return operators;
}

bool containsFilterOperator(const QString &text)
{
    return operatorPattern().match(text).hasMatch();
}

QStringList splitAtFilterOperators(const QString &text)
{
    return text.split(operatorPattern());
}

QString withoutBlanks(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (!isBlank(c))
            result += c;
    }
    return result;
}

bool readsAsNumber(const QString &value)
{
    // Digits may be missing on one side of the point, so "5." and ".5" pass while "." and "1e" do
    // not.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?\\s*$"));
    return number.match(value).hasMatch();
}

bool isValidFilter(const QString &entry)
{
    if (!entryPattern().match(entry).hasMatch())
        return false;
    const QStringList parts = splitAtFilterOperators(entry);
    if (parts.size() != 2)
        return false;
    const QString value = parts[1].trimmed();
    if (entry.contains(QLatin1Char('<')) || entry.contains(QLatin1Char('>'))) {
        // A date's day and month roll over as calendar arithmetic does, so every match is a date.
        if (readsAsNumber(value) || datePattern().match(value).hasMatch())
            return true;
    }
    // The pattern lets commas and blanks stand next to each other inside the value, so "a = ab,
    // ,cd" gets this far and fails on its middle piece.
    for (const QString &piece : parts[1].split(QLatin1Char(','))) {
        if (piece.trimmed().isEmpty())
            return false;
    }
    return true;
}

std::optional<ZavorizFilter> filterFromEntry(const QString &entry, const QString &id)
{
    const QStringList parts = splitAtFilterOperators(entry);
    if (parts.size() != 2)
        return std::nullopt;
    const QString field = parts[0].trimmed();
    // The operator is what lies between the two parts: "status!=pending" has 15 characters, less 6
    // and 7, which leaves the 2 characters from position 6, "!=".
    const QString operatorText = entry.mid(parts[0].size(), entry.size() - parts[0].size() - parts[1].size()).trimmed();
    QuerableItemFilterComparison comparison;
    try {
        comparison = getQuerableItemFilterComparisonFromString(operatorText);
    } catch (const RecordReadError &) {
        return std::nullopt;
    }
    ValueList values;
    if (comparison == QuerableItemFilterComparison::Equal || comparison == QuerableItemFilterComparison::NotEqual) {
        for (const QString &piece : parts[1].split(QLatin1Char(','))) {
            const QString trimmed = piece.trimmed();
            // Empty pieces are dropped instead of failing the entry: "a=b,,c" gives the values b
            // and c, and "a=" gives a filter without values.
            if (!trimmed.isEmpty())
                values.push_back(Value(trimmed));
        }
    } else {
        // Ordered comparisons take the whole value part as one value, commas included.
        values.push_back(Value(parts[1].trimmed()));
    }
    return ZavorizFilter(field, comparison, std::move(values), id);
}

QString filterEditText(const ZavorizFilter &filter)
{
    QString text = filter.dataField() + QLatin1Char(' ') + comparisonSymbol(filter.comparison()) + QLatin1Char(' ');
    const ValueList &values = filter.values();
    const bool single = filter.comparison() == QuerableItemFilterComparison::LessThan
                        || filter.comparison() == QuerableItemFilterComparison::MoreThan;
    if (values.size() < 2 || single) {
        if (!values.empty())
            text += values.front().toString();
    } else {
        QStringList texts;
        for (const Value &v : values)
            texts << v.toString();
        text += texts.join(QLatin1Char(','));
    }
    return text;
}

QStringList filterFieldSuggestions(const QString &text, const QStringList &catalogue)
{
    // A trailing blank means the field name is finished: "status " offers operators, "status"
    // still offers names.
    if (!text.isEmpty() && isBlank(text.back()))
        return filterOperators();
    QStringList matching;
    for (const QString &variable : catalogue) {
        // An empty text is contained in every name, so an empty field offers the whole catalogue.
        if (variable.contains(text, Qt::CaseInsensitive))
            matching << variable;
    }
    return distinctSuggestions(matching);
}

QStringList distinctSuggestions(const QStringList &texts)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &t : texts) {
        // The list keeps the order and the set answers whether a text was seen; both comparisons
        // heed letter case.
        if (t == QLatin1String("null") || seen.contains(t))
            continue;
        seen.insert(t);
        result << t;
    }
    return result;
}

}  // namespace zavoriz
