#include "http_api/models/api_error.h"

#include "utils/iso_date_time.h"

#include <vector>

namespace zavoriz::http_api {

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

Value ApiError::toJson() const
{
    ValueMap json;
    json.insert(QStringLiteral("statusCode"), statusCode);
    json.insert(QStringLiteral("error"), error);
    json.insert(QStringLiteral("message"), message);
    if (details)
        json.insert(QStringLiteral("details"), *details);
    json.insert(QStringLiteral("timestamp"), formatIsoDateTime(timestamp.toLocalTime()));
    return Value(std::move(json));
}

QByteArray ApiError::toJsonText() const
{
    // Refusals repeat: without details, the text of one status, reason and message differs only
    // in its time, which comes last and needs no escaping. Each thread keeps the text before the
    // time for the last few and puts the time in, instead of writing the whole object again.
    if (details)
        return toJson().toJsonText();
    struct Known {
        int statusCode;
        QString error;
        QString message;
        QByteArray beforeTime;
    };
    thread_local std::vector<Known> known;
    const QByteArray time = formatIsoDateTime(timestamp.toLocalTime()).toUtf8();
    for (const Known &k : known) {
        if (k.statusCode == statusCode && k.error == error && k.message == message)
            return k.beforeTime + time + "\"}";
    }
    const QByteArray text = toJson().toJsonText();
    const QByteArray end = time + "\"}";
    if (text.endsWith(end)) {
        if (known.size() >= 16)
            known.erase(known.begin());
        known.push_back({statusCode, error, message, text.chopped(end.size())});
    }
    return text;
}

QString ApiError::toString() const
{
    QString text = QStringLiteral("ApiError(%1): %2").arg(statusCode).arg(message);
    if (details)
        text += QStringLiteral(" - ") + *details;
    return text;
}

ApiException::ApiException(ApiError error)
    : std::runtime_error(error.toString().toStdString()), m_error(std::move(error))
{
}

} // namespace zavoriz::http_api
