/*
 * Prepares JSON text for display: one function reprints it from its parsed value, the other cuts
 * it into classed spans. The cutter uses regular expressions instead of the parser, so it also
 * accepts text that is not valid JSON. Its spans follow the text without gaps or overlaps, so
 * joined in order they give the input back.
 */
#include "common_components/json_spans.h"

#include "core/value.h"

#include <QRegularExpression>

namespace zavoriz {

QString formatJsonForDisplay(const QString &text)
{
    const std::string utf8 = text.toStdString();
    const std::optional<Value> json = Value::parseJson(std::string_view(utf8));
    // Text that does not parse comes back unchanged.
    return json ? QString::fromUtf8(json->toJsonText(2)) : text;
}

// Takes the earliest match of any class at each step. For {"a": 1} the spans are Structure {, Key
// "a", Structure :, Space, Number 1, Structure }. Empty text gives an empty list.
QList<JsonSpan> parseJsonToSpans(const QString &text)
{
    struct Pattern {
        JsonTokenClass tokenClass;
        QRegularExpression re;
    };
    static const Pattern patterns[] = {
        {JsonTokenClass::String, QRegularExpression(QStringLiteral(R"("(?:[^"\\]|\\.)*")"))},
        {JsonTokenClass::Number, QRegularExpression(QStringLiteral(R"(\b\d+(?:\.\d+)?\b)"))},
        {JsonTokenClass::Boolean, QRegularExpression(QStringLiteral(R"(\b(?:true|false)\b)"))},
        {JsonTokenClass::Null, QRegularExpression(QStringLiteral(R"(\bnull\b)"))},
        {JsonTokenClass::Structure, QRegularExpression(QStringLiteral(R"([{}\[\],:])"))},
        {JsonTokenClass::Space, QRegularExpression(QStringLiteral(R"(\s+)"))},
    };
    static const QRegularExpression colonAhead(QStringLiteral(R"(\s*:)"));

    QList<JsonSpan> spans;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    // The next match of every class is kept and only searched again once the scan passes it.
    QRegularExpressionMatch next[std::size(patterns)];
    qsizetype nextStart[std::size(patterns)];
    // -2 means the class must be searched from pos; -1 means it has no match in the rest of the
    // text, so it is not searched again.
    for (size_t i = 0; i < std::size(patterns); ++i)
        nextStart[i] = -2;
    while (pos < n) {
        int best = -1;
        qsizetype bestStart = n;
        for (size_t i = 0; i < std::size(patterns); ++i) {
            if (nextStart[i] == -2 || (nextStart[i] >= 0 && nextStart[i] < pos)) {
                next[i] = patterns[i].re.match(text, pos);
                nextStart[i] = next[i].hasMatch() ? next[i].capturedStart() : -1;
            }
            if (nextStart[i] >= 0 && nextStart[i] < bestStart) {
                bestStart = nextStart[i];
                best = int(i);
            }
        }
        if (best < 0)
            break;
        // Characters no pattern claims before the match become one Other span.
        if (bestStart > pos)
            spans.append({JsonTokenClass::Other, text.mid(pos, bestStart - pos)});
        const qsizetype length = next[best].capturedLength();
        JsonTokenClass tokenClass = patterns[best].tokenClass;
        // A string is a key if a colon follows, with or without whitespace. The match is anchored
        // right behind the string; unanchored, "b" in {"a": "b", "c": 1} would find the later
        // colon and become a key.
        if (tokenClass == JsonTokenClass::String
            && colonAhead.match(text, bestStart + length, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption).hasMatch())
            tokenClass = JsonTokenClass::Key;
        spans.append({tokenClass, text.mid(bestStart, length)});
        pos = bestStart + std::max<qsizetype>(length, 1);
        // Drops matches that began inside the span just taken, such as the digits in "12".
        for (size_t i = 0; i < std::size(patterns); ++i) {
            if (nextStart[i] >= 0 && nextStart[i] < pos)
                nextStart[i] = -2;
        }
    }
    if (pos < n)
        spans.append({JsonTokenClass::Other, text.mid(pos)});
    return spans;
}

}  // namespace zavoriz
