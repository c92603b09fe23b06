#include "core/json_reader.h"

#include "core/value.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace zavoriz {

namespace {

// "<what> at line L, column C", the line and column (both from 1) of a byte offset in the text,
// made in one piece: a fuzzed or broken text reaches here on every failed read.
QString faultAt(const char *what, std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    char buffer[96];
    const int size = std::snprintf(buffer, sizeof buffer, "%s at line %zu, column %zu", what, line, column);
    return QString::fromLatin1(buffer, qsizetype(std::clamp(size, 0, int(sizeof buffer) - 1)));
}

struct JsonTooDeep {};

} // namespace

QString jsonSyntaxErrorText(std::string_view text, size_t position)
{
    // The parser counts the character that failed as read, and the end of the text as one more.
    if (position > text.size())
        return faultAt("unexpected end of JSON", text, text.size());
    return faultAt("syntax error", text, position ? position - 1 : 0);
}

std::optional<nlohmann::ordered_json> readJsonDocument(std::string_view text, QString *error)
{
    using Json = nlohmann::ordered_json;
    // The callback sees each array and object open with the number of those around it.
    const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t event, Json &) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= maxJsonDepth)
            throw JsonTooDeep();
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), limitDepth);
    } catch (const JsonTooDeep &) {
        if (error)
            *error = QStringLiteral("JSON nested too deeply");
    } catch (const Json::parse_error &e) {
        if (error)
            *error = jsonSyntaxErrorText(text, e.byte);
    } catch (const std::exception &) {
        if (error)
            *error = QStringLiteral("JSON could not be read");
    }
    return std::nullopt;
}

} // namespace zavoriz
