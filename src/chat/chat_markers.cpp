/*
 * Finds widget markers in message text, reads the JSON object that may follow each one, and cuts
 * the text into an ordered list of segments. splitChatSegments drives the rest: findWidgetMatches
 * locates the markers, findJsonEnd measures the object behind a marker, and parseWidgetConfig
 * turns that object into a configuration with its defaults filled in. A marker whose JSON is
 * rejected becomes an error segment, so the rest of the message is still split as usual. Nothing
 * is kept between calls apart from the compiled pattern.
 */
#include "chat/chat_markers.h"

#include "utils/logging/zavoriz_logger.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace zavoriz {

namespace {

const QRegularExpression &markerPattern()
{
    // Compiled on first use; a function-local static is initialised once even when threads arrive
    // together. The id needs at least one character, so a marker with empty brackets stays
    // ordinary text.
    static const QRegularExpression pattern(QStringLiteral("@@widget\\[([^\\]]+)\\]"));
    return pattern;
}

Logger markerLog()
{
    return getLogger(QStringLiteral("ChatMarkers"));
}

QString argumentPrefix()
{
    return QStringLiteral("Invalid argument(s): ");
}

}  // namespace

bool containsWidgetSyntax(const QString &text)
{
    const bool found = markerPattern().match(text).hasMatch();
    if (found)
        markerLog().debug(QStringLiteral("Content sample: ") + text.left(200) + QStringLiteral("..."));
    return found;
}

// Counts brace depth outside strings and does not check that the text is valid JSON. In {"a":"}"}
// the brace inside the string is skipped and the last one, met at depth 1, ends the object, so the
// result is start + 9.
qsizetype findJsonEnd(const QString &text, qsizetype start)
{
    if (start >= text.size() || text[start] != QLatin1Char('{'))
        return start;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        // The character after a backslash is passed over whole: an escaped quote does not end the
        // string, and the second of two backslashes does not escape the quote behind it.
        if (escaped) {
            escaped = false;
        } else if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if (c == QLatin1Char('"')) {
            inString = !inString;
        } else if (!inString) {
            if (c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char('}')) {
                if (depth == 1)
                    return i + 1;
                --depth;
            }
        }
    }
    return start;
}

QList<WidgetMatch> findWidgetMatches(const QString &text)
{
    QList<WidgetMatch> matches;
    // The scan covers the whole text and knows nothing of the JSON, so a marker written inside
    // another marker's object is reported as a match of its own.
    auto it = markerPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        WidgetMatch match;
        match.widgetId = m.captured(1).trimmed();
        match.start = m.capturedStart();
        qsizetype i = m.capturedEnd();
        while (i < text.size() && text[i].isSpace())
            ++i;
        // Stands when no object follows or its braces never close; a stray brace then stays in the
        // message as text.
        match.end = i;
        markerLog().debug(QStringLiteral("Found widget: %1 at position %2").arg(match.widgetId).arg(match.start));
        if (i < text.size() && text[i] == QLatin1Char('{')) {
            const qsizetype e = findJsonEnd(text, i);
            if (e > i) {
                match.jsonConfig = text.mid(i, e - i);
                match.end = e;
                markerLog().debug(QStringLiteral("Found JSON config for widget %1: ").arg(match.widgetId)
                                  + match.jsonConfig->left(100) + QStringLiteral("..."));
            }
        }
        if (!match.jsonConfig)
            markerLog().debug(QStringLiteral("No JSON config found for widget ") + match.widgetId);
        matches.append(match);
    }
    markerLog().debug(QStringLiteral("Found %1 widget matches").arg(matches.size()));
    return matches;
}

std::optional<Value> parseWidgetConfig(const QString &json, QString *error)
{
    // The error pointer may be null. A reason can carry the prefix a second time: input that
    // parses but is no map gives "Invalid argument(s): Invalid JSON configuration: Invalid
    // argument(s): Widget configuration must be a JSON object".
    auto fail = [error](const QString &why) {
        if (error)
            *error = argumentPrefix() + QStringLiteral("Invalid JSON configuration: ") + why;
        return std::nullopt;
    };
    QString parseError;
    std::optional<Value> parsed = Value::parseJson(json.toUtf8(), &parseError);
    if (!parsed)
        return fail(QStringLiteral("FormatException: ") + parseError);
    if (!parsed->isMap())
        return fail(argumentPrefix() + QStringLiteral("Widget configuration must be a JSON object"));
    Value config = *parsed;
    if (!config.contains(QStringLiteral("type")))
        return fail(argumentPrefix() + QStringLiteral("Widget configuration must include \"type\" field"));
    auto fillNull = [&config](const char *key, Value value) {
        if (config[key].isNull())
            config[key] = std::move(value);
    };
    // Taken from the current time, so parsing the same JSON again later gives another id.
    fillNull("id", QStringLiteral("embedded_widget_%1").arg(QDateTime::currentMSecsSinceEpoch()));
    fillNull("name", "Embedded Widget");
    fillNull("x", 0);
    fillNull("y", 0);
    fillNull("width", 2);
    fillNull("height", 2);
    fillNull("filters", Value::list());
    fillNull("columns", Value::list());
    // Tested by presence, unlike the fields above, which are tested for null.
    if (!config.contains(QStringLiteral("timeRange")))
        config["timeRange"] = Value::map({{"type", "past_days"}, {"value", 7}});
    return config;
}

// In "Hi @@widget[a] bye" the match runs from 3 to 15, which gives the text "Hi", the widget a and
// the text "bye".
QList<ChatSegment> splitChatSegments(const QString &text)
{
    QList<ChatSegment> segments;
    auto addText = [&segments](const QString &piece) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            segments.append(ChatSegment{ChatSegment::Kind::Markdown, trimmed, {}, {}});
    };
    qsizetype position = 0;
    for (const WidgetMatch &match : findWidgetMatches(text)) {
        if (position < match.start)
            addText(text.mid(position, match.start - position));
        if (match.jsonConfig && !match.jsonConfig->isEmpty()) {
            QString error;
            if (std::optional<Value> config = parseWidgetConfig(*match.jsonConfig, &error)) {
                segments.append(ChatSegment{ChatSegment::Kind::Widget, {}, match.widgetId, std::move(config), *match.jsonConfig});
            } else {
                markerLog().error(QStringLiteral("Error processing embedded widget: ") + error);
                segments.append(ChatSegment{ChatSegment::Kind::WidgetError, error, match.widgetId, {}, *match.jsonConfig});
            }
        } else {
            segments.append(ChatSegment{ChatSegment::Kind::Widget, {}, match.widgetId, {}});
        }
        // The inner marker ends before the outer object does; without the max, position would move
        // back and the tail of the JSON would show up as text.
        position = std::max(position, match.end);   // a marker inside an earlier one's JSON
    }
    if (position < text.size())
        addText(text.mid(position));
    return segments;
}

Value chatSegmentToJson(const ChatSegment &segment)
{
    switch (segment.kind) {
    case ChatSegment::Kind::Markdown: return Value::map({{"markdown", segment.text}});
    case ChatSegment::Kind::Widget:
        if (segment.config)
            return Value::map({{"widget", segment.widgetId}, {"config", *segment.config}});
        return Value::map({{"widget", segment.widgetId}});
    case ChatSegment::Kind::WidgetError: return Value::map({{"widgetError", segment.widgetId}, {"message", segment.text}});
    }
    // The switch handles each Kind, so this answers just a value outside the enum.
    return Value();
}

}  // namespace zavoriz
