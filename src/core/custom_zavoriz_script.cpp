/*
 * Converts user scripts to and from their stored maps, checks names against Dart's rules for
 * identifiers and finds the metric keys that a script's source indexes. Reading demands the id,
 * name and script texts, takes missing lists as empty and gives nullopt at the first failure. The
 * name check and the key search work on plain text and need no script object.
 */
#include "core/custom_zavoriz_script.h"

#include "core/record_reading.h"

#include <QRegularExpression>
#include <algorithm>
#include <QSet>

namespace zavoriz {

QString scriptTypeName(ScriptType type)
{
    return type == ScriptType::Date ? QStringLiteral("date") : QStringLiteral("session");
}

ScriptType scriptTypeFromName(const QString &name)
{
    // The match is exact: "date" gives Date, while "Date", an empty text or an unknown one gives
    // Session without an error.
    return name == QLatin1String("date") ? ScriptType::Date : ScriptType::Session;
}

Value CustomZavorizScript::toMap() const
{
    ValueList used;
    for (const QString &m : usedMetrics)
        used.push_back(m);
    ValueList results;
    for (const ZavorizQuerableMetric &r : resultQuerableVariables)
        results.push_back(r.toMap());
    return Value::map({{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("script"), script},
                       {QStringLiteral("scriptType"), scriptTypeName(scriptType)},
                       {QStringLiteral("usedMetrics"), Value(used)},
                       {QStringLiteral("resultQuerableVariables"), Value(results)}});
}

std::optional<CustomZavorizScript> CustomZavorizScript::fromMap(const Value &map, QString *error)
{
    // Gives the empty optional, so that a check below can report and return in one statement.
    auto fail = [&](const QString &message) -> std::optional<CustomZavorizScript> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (!map.isMap())
        return fail(QStringLiteral("a script is not an object"));
    CustomZavorizScript s;
    // All three are checked before one is copied, and in this order: with both "id" and "script"
    // missing, the message names "id".
    for (const char *key : {"id", "name", "script"}) {
        if (!map[key].isString())
            return fail(QStringLiteral("script without a text \"%1\"").arg(QLatin1String(key)));
    }
    // Read before the lists, whose error messages name the script by this id.
    s.id = map["id"].toQString();
    s.name = map["name"].toQString();
    s.script = map["script"].toQString();
    s.scriptType = scriptTypeFromName(map["scriptType"].toQString());
    const Value &used = map["usedMetrics"];
    if (!used.isNull()) {
        if (!used.isList())
            return fail(QStringLiteral("\"usedMetrics\" of script %1 is not a list").arg(s.id));
        for (const Value &m : used.asList()) {
            if (!m.isString())
                return fail(QStringLiteral("\"usedMetrics\" of script %1 holds a non-text entry").arg(s.id));
            s.usedMetrics.append(m.toQString());
        }
    }
    const Value &results = map["resultQuerableVariables"];
    if (!results.isNull()) {
        if (!results.isList())
            return fail(QStringLiteral("\"resultQuerableVariables\" of script %1 is not a list").arg(s.id));
        for (const Value &r : results.asList()) {
            // readRecord() is handed error itself, so a failure returns directly; fail() would
            // overwrite the message.
            auto v = readRecord([&r] { return ZavorizQuerableMetric::fromMap(r); }, error);
            if (!v)
                return std::nullopt;
            s.resultQuerableVariables.append(*v);
        }
    }
    return s;
}

// Accepts ASCII letters, _ and $, and digits after the first character: "x1" and "$a" pass, "1x"
// and "é" do not. Reserved words are compared with case, so "class" is refused and "Class" passes.
bool isDartIdentifier(const QString &name)
{
    static const QSet<QString> reserved = {
        QStringLiteral("assert"),   QStringLiteral("break"),   QStringLiteral("case"),
        QStringLiteral("catch"),    QStringLiteral("class"),   QStringLiteral("const"),
        QStringLiteral("continue"), QStringLiteral("default"), QStringLiteral("do"),
        QStringLiteral("else"),     QStringLiteral("enum"),    QStringLiteral("extends"),
        QStringLiteral("false"),    QStringLiteral("final"),   QStringLiteral("finally"),
        QStringLiteral("for"),      QStringLiteral("if"),      QStringLiteral("in"),
        QStringLiteral("is"),       QStringLiteral("new"),     QStringLiteral("null"),
        QStringLiteral("rethrow"),  QStringLiteral("return"),  QStringLiteral("super"),
        QStringLiteral("switch"),   QStringLiteral("this"),    QStringLiteral("throw"),
        QStringLiteral("true"),     QStringLiteral("try"),     QStringLiteral("var"),
        QStringLiteral("void"),     QStringLiteral("while"),   QStringLiteral("with"),
    };
    if (name.isEmpty() || reserved.contains(name))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_') ||
                            c == QLatin1Char('$');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

} // namespace zavoriz

namespace zavoriz {

// Gives the keys in order of first appearance, without repeats. With a result variable "y", the
// source m['x'] + m["z"] + m['x'] + m['y'] gives x, z. The source is searched, not parsed, so a
// match inside a comment counts too.
QStringList scriptUsedMetrics(const QString &source, const QList<ZavorizQuerableMetric> &resultVariables)
{
    // One alternative per quote style, so that a key in double quotes may hold a single quote and
    // the other way round. The brackets must touch the quotes: [ 'x' ] with spaces is not found.
    static const QRegularExpression index(QStringLiteral(R"re(\['([^']+)'\]|\["([^"]+)"\])re"));
    QStringList out;
    for (auto it = index.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Just one of the two groups takes part in a match; the other has length 0.
        const QString key = m.capturedLength(1) > 0 ? m.captured(1) : m.captured(2);
        if (key.isEmpty() || out.contains(key))
            continue;
        // A key the script itself produces is a result and not a metric it reads.
        if (std::any_of(resultVariables.begin(), resultVariables.end(),
                        [&key](const ZavorizQuerableMetric &v) { return v.variable == key; }))
            continue;
        out.append(key);
    }
    return out;
}

} // namespace zavoriz
