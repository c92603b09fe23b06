/*
 * Changes lists of graph limits by copying them, and converts a limit's value between text and
 * number. Removal and replacement go by position, while a saved edit finds its line by id.
 */
#include "common_components/graph/graph_limit_edits.h"

#include "core/value.h"

#include <QRegularExpression>
#include <QUuid>

namespace zavoriz {

std::optional<double> parseLimitValue(const QString &text)
{
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // Text of the right form can still be too large: "1e999" overflows, so it gives nullopt.
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::vector<GraphLimit> withLimitAdded(const std::vector<GraphLimit> &limits, double value, quint32 color, LimitType type)
{
    std::vector<GraphLimit> out = limits;
    out.push_back({QUuid::createUuid().toString(QUuid::WithoutBraces), value, color, type});
    return out;
}

// An index below zero or past the end gives an unchanged copy.
std::vector<GraphLimit> withLimitRemoved(const std::vector<GraphLimit> &limits, int index)
{
    std::vector<GraphLimit> out = limits;
    if (index >= 0 && index < int(out.size()))
        out.erase(out.begin() + index);
    return out;
}

std::vector<GraphLimit> withLimitReplaced(const std::vector<GraphLimit> &limits, int index, const GraphLimit &limit)
{
    std::vector<GraphLimit> out = limits;
    if (index >= 0 && index < int(out.size()))
        out[size_t(index)] = limit;
    return out;
}

std::vector<GraphLimit> withEditedLimitLast(const std::vector<GraphLimit> &limits, const GraphLimit &edited)
{
    std::vector<GraphLimit> out;
    for (const GraphLimit &limit : limits) {
        // When no line has the edited id, nothing is dropped and the edited line is simply added.
        if (limit.id != edited.id)
            out.push_back(limit);
    }
    out.push_back(edited);
    return out;
}

QString limitValueText(double value)
{
    return formatDouble(value);
}

}  // namespace zavoriz
