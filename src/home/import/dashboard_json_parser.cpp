/*
 * Turns import bytes into dashboards or a single widget, or into an error text. Both parsers start
 * in readImportDocument, which checks the size, decodes and trims the text, parses it, checks the
 * nesting and then trims the string values. The size test comes before any decoding, and the
 * nesting test before the recursive trimming, so those steps work on input already bounded. The
 * functions share no state; results and errors travel back by value in ImportResult.
 */
#include "home/import/dashboard_json_parser.h"

#include "core/value.h"

#include <utility>
#include <vector>

namespace zavoriz {

namespace {

bool isImportBlank(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

QString trimImportText(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isImportBlank(text.at(first)))
        ++first;
    while (last > first && isImportBlank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

// The deepest nesting of lists and maps, walked without recursion.
int nestingDepth(const Value &root)
{
    int deepest = 0;
    // Holds pointers into root with the number of containers around each value; the tree must not
    // change during the walk. A scalar root gives 0, while {"A": [{}]} counts 1 for the map, 2 for
    // the list and 3 for the inner map.
    std::vector<std::pair<const Value *, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        // Copied, not referenced, because pop_back destroys the stack's last entry.
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (value->isList()) {
            deepest = std::max(deepest, depth + 1);
            for (const Value &item : value->asList())
                pending.push_back({&item, depth + 1});
        } else if (value->isMap()) {
            deepest = std::max(deepest, depth + 1);
            for (const auto &entry : value->asMap())
                pending.push_back({&entry.second, depth + 1});
        }
    }
    return deepest;
}

// Trims every string value; the depth is already known to be small.
void trimStrings(Value &value)
{
    if (value.isString()) {
        value = Value(trimImportText(value.toQString()));
    } else if (value.isList()) {
        for (Value &item : value.asList())
            trimStrings(item);
    } else if (value.isMap()) {
        for (auto &entry : value.asMap())
            trimStrings(entry.second);
    }
}

// The document of an import text, checked against the limits, its strings trimmed.
ImportResult<Value> readImportDocument(const QByteArray &bytes)
{
    if (bytes.size() > maxImportBytes)
        return {{}, QStringLiteral("The text is larger than 10 MB")};
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text = trimImportText(text);
    if (text.isEmpty())
        return {{}, QStringLiteral("Please enter JSON data")};
    QString error;
    std::optional<Value> document = Value::parseJson(text.toUtf8(), &error);
    if (!document)
        return {{}, error};
    // Exactly 64 levels pass and 65 are refused, which bounds the recursion of trimStrings below.
    if (nestingDepth(*document) > maxImportDepth)
        return {{}, QStringLiteral("JSON nested too deeply (more than %1 levels)").arg(maxImportDepth)};
    trimStrings(*document);
    return {*std::move(document), {}};
}

}  // namespace

ImportResult<DashboardList> parseDashboardJson(const QByteArray &text)
{
    const ImportResult<Value> document = readImportDocument(text);
    if (!document.ok())
        return {{}, document.error};
    if (!document.value.isMap())
        return {{}, QStringLiteral("Invalid dashboard format")};
    DashboardList dashboards;
    for (const auto &[name, value] : document.value.asMap()) {
        // A document with no list members therefore succeeds with an empty DashboardList.
        if (!value.isList())
            continue;
        NamedDashboard dashboard{name, {}};
        for (const Value &element : value.asList()) {
            // Dashboards gathered before this element are dropped with it, so the caller gets no
            // partial list.
            if (!element.isMap())
                return {{}, QStringLiteral("Invalid dashboard format: a widget of \"%1\" is not an object").arg(name)};
            dashboard.widgets.push_back(ZavorizWidget::fromMap(element));
        }
        dashboards.push_back(std::move(dashboard));
    }
    return {std::move(dashboards), {}};
}

ImportResult<ZavorizWidget> parseWidgetJson(const QByteArray &text)
{
    const ImportResult<Value> document = readImportDocument(text);
    if (!document.ok())
        return {{}, document.error};
    if (!document.value.isMap())
        return {{}, QStringLiteral("Invalid widget format")};
    return {ZavorizWidget::fromMap(document.value), {}};
}

}  // namespace zavoriz
