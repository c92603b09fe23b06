#pragma once

#include "core/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace zavoriz {

// Widget markers in an assistant's answer: "@@widget[<id>]", optionally followed (after white
// space) by a JSON object in the map form of a dashboard-widget record. Any thread.

struct WidgetMatch {
    QString widgetId;                  // trimmed
    std::optional<QString> jsonConfig; // the object's text
    qsizetype start = 0;               // index of the marker's first "@"
    qsizetype end = 0;                 // just after the object, else the first non-blank after the marker
    bool operator==(const WidgetMatch &) const = default;
};

bool containsWidgetSyntax(const QString &text);
QList<WidgetMatch> findWidgetMatches(const QString &text);
// The index just after the object that starts at `start`, or `start` when there is none (not
// a "{", or its braces never close). Braces inside strings do not count.
qsizetype findJsonEnd(const QString &text, qsizetype start);

// The configuration of a marker's JSON with the defaults filled, or nullopt with *error set to
// the shown text ("Invalid argument(s): Invalid JSON configuration: ...").
std::optional<Value> parseWidgetConfig(const QString &json, QString *error);

// One piece of a message body, in text order.
struct ChatSegment {
    enum class Kind { Markdown, Widget, WidgetError };
    Kind kind = Kind::Markdown;
    QString text;                 // Markdown: the trimmed text; WidgetError: the error's text
    QString widgetId;             // Widget, WidgetError
    std::optional<Value> config;  // Widget: the configuration, none for a marker without JSON
    QString jsonText;             // Widget, WidgetError: the marker's JSON as written
    bool operator==(const ChatSegment &) const = default;
};

// The body split at its markers: trimmed, non-empty text segments and one segment per marker.
QList<ChatSegment> splitChatSegments(const QString &text);

// One JSON line per segment: {"markdown": ...}, {"widget": id, "config": {...}}, {"widget": id}
// or {"widgetError": id, "message": ...}.
Value chatSegmentToJson(const ChatSegment &segment);

}  // namespace zavoriz
