/*
 * Makes the error values that the HTTP API answers with, and writes them as JSON for the client or
 * as one line of text for logs. The named constructors all go through withStatus(), which takes
 * the short error text from the status code. ApiException carries such a value through a throw, so
 * that whoever catches it can still send the full answer.
 */
#include "http_api/models/api_error.h"

#include "utils/iso_date_time.h"

#include <algorithm>
#include <charconv>

namespace zavoriz::http_api {

// The text also becomes the "error" field of the JSON body. A code without a case here, such as
// 409, yields "Unknown", so a new status needs its own case.
QString httpReasonPhrase(int statusCode)
{
    switch (statusCode) {
    case 200:
        return QStringLiteral("OK");
    case 400:
        return QStringLiteral("Bad Request");
    case 401:
        return QStringLiteral("Unauthorized");
    case 403:
        return QStringLiteral("Forbidden");
    case 404:
        return QStringLiteral("Not Found");
    case 405:
        return QStringLiteral("Method Not Allowed");
    case 408:
        return QStringLiteral("Request Timeout");
    case 413:
        return QStringLiteral("Payload Too Large");
    case 414:
        return QStringLiteral("URI Too Long");
    case 416:
        return QStringLiteral("Range Not Satisfiable");
    case 431:
        return QStringLiteral("Request Header Fields Too Large");
    case 500:
        return QStringLiteral("Internal Server Error");
    case 503:
        return QStringLiteral("Service Unavailable");
    default:
        return QStringLiteral("Unknown");
    }
}

// Leaves the details unset; the callers that accept details add them afterwards.
ApiError ApiError::withStatus(int statusCode, const QString &message)
{
    ApiError e;
    e.statusCode = statusCode;
    e.error = httpReasonPhrase(statusCode);
    e.message = message;
    return e;
}

ApiError ApiError::badRequest(const QString &message, const std::optional<QString> &details)
{
    ApiError e = withStatus(400, message);
    e.details = details;
    return e;
}

ApiError ApiError::unauthorized(const QString &message)
{
    return withStatus(401, message);
}

ApiError ApiError::forbidden(const QString &message)
{
    return withStatus(403, message);
}

ApiError ApiError::notFound(const QString &message, const std::optional<QString> &details)
{
    ApiError e = withStatus(404, message);
    e.details = details;
    return e;
}

ApiError ApiError::payloadTooLarge(const QString &message)
{
    return withStatus(413, message);
}

ApiError ApiError::internalServerError(const QString &message, const std::optional<QString> &details)
{
    ApiError e = withStatus(500, message);
    e.details = details;
    return e;
}

// The fields, and the local time of the timestamp, must stay the same as in toJsonText(), which
// writes them by hand: a field added here has to be added there.
Value ApiError::toJson() const
{
    ValueMap json;
    json.insert(QStringLiteral("statusCode"), statusCode);
    json.insert(QStringLiteral("error"), error);
    json.insert(QStringLiteral("message"), message);
    // Absent details leave the key out altogether instead of writing null.
    if (details)
        json.insert(QStringLiteral("details"), *details);
    json.insert(QStringLiteral("timestamp"), formatIsoDateTime(timestamp.toLocalTime()));
    return Value(std::move(json));
}

namespace {

// A text as a JSON string, as Value's JSON writes it: most texts here are printable ASCII
// without quotes or backslashes and go in as they are; any other goes through that writer.
void appendJsonString(QByteArray &out, const QString &text)
{
    // Each character in this range is one byte in UTF-8 and needs no escape in JSON, so the length
    // in characters is also the length in bytes. An empty text counts as plain and gives two
    // quotes.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u <= 0x7f && u != u'"' && u != u'\\';
    });
    if (!plain) {
        // The writer puts the surrounding quotes itself, so none are added on this path.
        out += Value(text).toJsonText();
        return;
    }
    out += '"';
    const qsizetype at = out.size();
    out.resize(at + text.size());
    // Taken after the resize, which may move the block.
    char *to = out.data() + at;
    for (const QChar c : text)
        *to++ = char(c.unicode());
    out += '"';
}

// A number's decimal digits as JSON and QString::arg write an int, in `digits`.
QLatin1String decimal(int number, char (&digits)[12])
{
    const auto end = std::to_chars(digits, digits + sizeof(digits), number).ptr;
    return QLatin1String(digits, qsizetype(end - digits));
}

} // namespace

// The same text as toJson()'s, written straight into one block: every refused request gets one.
QByteArray ApiError::toJsonText() const
{
    QByteArray out;
    // An estimate that spares regrowing in the usual case; texts that need escapes or are not
    // ASCII may still make the block grow.
    out.reserve(96 + error.size() + message.size() + (details ? details->size() + 12 : 0));
    char digits[12];
    const QLatin1String status = decimal(statusCode, digits);
    out += "{\"statusCode\":";
    out.append(status.data(), status.size());
    out += ",\"error\":";
    appendJsonString(out, error);
    out += ",\"message\":";
    appendJsonString(out, message);
    if (details) {
        out += ",\"details\":";
        appendJsonString(out, *details);
    }
    out += ",\"timestamp\":\"";
    // Written between plain quotes without the string writer, since an ISO date holds nothing that
    // JSON escapes.
    appendIsoDateTime(out, timestamp.toLocalTime());
    out += "\"}";
    return out;
}

// Gives, for example, "ApiError(404): No such item - id 7", and stops after the message when there
// are no details.
QString ApiError::toString() const
{
    QString text;
    text.reserve(16 + message.size() + (details ? details->size() + 3 : 0));
    text += QLatin1String("ApiError(");
    char digits[12];
    text += decimal(statusCode, digits);
    text += QLatin1String("): ");
    text += message;
    if (details) {
        text += QLatin1String(" - ");
        text += *details;
    }
    return text;
}

// The base class is initialised before the member, so the text is made while `error` is still
// whole, and only then is it moved. what() is therefore the toString() line in UTF-8.
ApiException::ApiException(ApiError error)
    : std::runtime_error(error.toString().toStdString()), m_error(std::move(error))
{
}

} // namespace zavoriz::http_api
