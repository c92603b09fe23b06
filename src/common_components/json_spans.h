#pragma once

#include <QList>
#include <QString>

namespace zavoriz {

// Token classes of the JSON view, in the order in which they are tried at one position.
enum class JsonTokenClass { Key, String, Number, Boolean, Null, Structure, Space, Other };

struct JsonSpan {
    JsonTokenClass tokenClass = JsonTokenClass::Other;
    QString text;
    bool operator==(const JsonSpan &) const = default;
};

// Pretty-prints JSON text with two-blank indents; text that is not JSON comes back unchanged.
QString formatJsonForDisplay(const QString &text);

// Splits text into coloured spans. Works on any text (not only valid JSON); the spans always
// join back to the input.
QList<JsonSpan> parseJsonToSpans(const QString &text);

}  // namespace zavoriz
