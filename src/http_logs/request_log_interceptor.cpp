/*
 * Follows a call of the HTTP client through the request log. onRequest adds an unfinished entry
 * and leaves its id and start time in the request's extra map; onResponse or onError reads them
 * back, looks the entry up and stores a completed copy under the same id. The extra map is the
 * only link between the two halves, so a request without the id is passed over. Authorization
 * values are masked before the entry is built, so the log does not receive them in full.
 */
#include "http_logs/request_log_interceptor.h"

#include "http_logs/request_log_provider.h"

#include <QDateTime>
#include <QStringList>

namespace zavoriz {

namespace {

const QString requestLogIdKey = QStringLiteral("requestLogId");
const QString startTimeKey = QStringLiteral("startTime");

// Folds the header list into a map, joining repeats in the order they arrive: two values "a" and
// "b" under one name become "a, b". The map's keys are case-sensitive, so names that differ in
// case stay separate.
HeaderMap joinedHeaders(const HttpHeaders &headers)
{
    HeaderMap map;
    for (const auto &[name, value] : headers) {
        const QString key = QString::fromUtf8(name);
        const QString text = QString::fromUtf8(value);
        auto it = map.find(key);
        if (it == map.end())
            map.insert(key, text);
        else
            *it += QStringLiteral(", ") + text;
    }
    return map;
}

// Returns no value when the start time is absent, which keeps the entry's response time empty
// instead of counting from the epoch.
std::optional<qint64> elapsedSinceStart(const HttpRequest &request)
{
    const QVariant start = request.extra.value(startTimeKey);
    if (!start.isValid())
        return std::nullopt;
    return QDateTime::currentMSecsSinceEpoch() - start.toLongLong();
}

}  // namespace

RequestLogInterceptor::RequestLogInterceptor(RequestLogProvider &log, UuidGenerator uuids)
    : m_log(log), m_uuids(uuids)
{
}

void RequestLogInterceptor::onRequest(HttpRequest &request)
{
    const QString id = m_uuids.v4();
    const QDateTime now = QDateTime::currentDateTime();
    // Both values must be in place before the call goes on, because the later callbacks find the
    // entry through them.
    request.extra.insert(requestLogIdKey, id);
    request.extra.insert(startTimeKey, now.toMSecsSinceEpoch());

    HeaderMap headers;
    for (const auto &[name, value] : request.headers) {
        const QString key = QString::fromUtf8(name);
        const QString text = QString::fromUtf8(value);
        // Header names are compared without regard to case, so "authorization" is masked too. Only
        // the log's copy changes; the request keeps its real value.
        headers.insert(key, key.compare(QStringLiteral("Authorization"), Qt::CaseInsensitive) == 0
                                ? maskAuthorization(text)
                                : text);
    }

    HttpRequestLog entry;
    entry.id = id;
    entry.method = QString::fromUtf8(request.method).toUpper();
    entry.url = request.url.toString();
    entry.timestamp = now;
    entry.requestHeaders = std::move(headers);
    m_log.addLog(entry);
}

void RequestLogInterceptor::onResponse(const HttpRequest &request, const HttpResponse &response)
{
    const QString id = request.extra.value(requestLogIdKey).toString();
    if (id.isEmpty())
        return;
    const std::optional<HttpRequestLog> entry = m_log.find(id);
    if (!entry)
        return;   // cleared or pushed out meanwhile
    // The empty error text keeps whatever the entry already holds. The copy is marked complete
    // even if no elapsed time is known.
    m_log.updateLog(id, entry->copyWith(elapsedSinceStart(request), joinedHeaders(response.headers),
                                        response.statusCode, std::nullopt));
}

void RequestLogInterceptor::onError(const HttpRequest &request, const HttpError &error)
{
    const QString id = request.extra.value(requestLogIdKey).toString();
    if (id.isEmpty())
        return;
    const std::optional<HttpRequestLog> entry = m_log.find(id);
    if (!entry)
        return;
    // Without a response, as after a failed connection, both stay empty and the entry ends with an
    // error text but no status.
    std::optional<HeaderMap> headers;
    std::optional<int> status;
    if (error.response) {
        headers = joinedHeaders(error.response->headers);
        status = error.response->statusCode;
    }
    m_log.updateLog(id, entry->copyWith(elapsedSinceStart(request), std::move(headers), status, errorText(error)));
}

QString RequestLogInterceptor::maskAuthorization(const QString &value)
{
    // Only a known scheme word is kept: anything else could be part of the secret.
    static const QStringList schemes{QStringLiteral("Bearer"), QStringLiteral("Basic"), QStringLiteral("Digest"),
                                     QStringLiteral("Token"),  QStringLiteral("Negotiate"), QStringLiteral("OAuth")};
    // Trimming first means a leading blank cannot hide the scheme word: " Bearer abc" is cut at
    // index 6 and gives "Bearer ***".
    const QString trimmed = value.trimmed();
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    if (space > 0) {
        const QString scheme = trimmed.left(space);
        for (const QString &known : schemes) {
            if (scheme.compare(known, Qt::CaseInsensitive) == 0)
                return scheme + QStringLiteral(" ***");
        }
    }
    // Reached for a value with no space and for an unknown first word, so "abc def" is masked as a
    // whole.
    return QStringLiteral("***");
}

QString RequestLogInterceptor::errorText(const HttpError &error)
{
    if (error.response)
        return QStringLiteral("HTTP %1: %2").arg(error.response->statusCode).arg(error.message);
    if (!error.message.isEmpty())
        return error.message;
    return QStringLiteral("Unknown error");
}

std::shared_ptr<HttpClient> createZavorizHttpClient(RequestLogProvider &requestLog, HttpClientOptions options)
{
    return createZavorizHttpClient(std::make_shared<RequestLogInterceptor>(requestLog), std::move(options));
}

}  // namespace zavoriz
