/*
 * Looks up and edits the header and query lists of API messages by linear scan; the header getters
 * and the presence test share one helper, so the first duplicate counts for each.
 */
#include "http_api/http_api_message.h"

namespace zavoriz {

namespace {

QByteArray firstHeader(const ApiHeaders &headers, QByteArrayView name, bool *found = nullptr)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return value;
        }
    }
    // An absent header and an empty one both return empty bytes; only this flag tells them apart.
    if (found)
        *found = false;
    return {};
}

} // namespace

QByteArray ApiRequest::header(QByteArrayView name) const
{
    return firstHeader(headers, name);
}

bool ApiRequest::hasHeader(QByteArrayView name) const
{
    bool found = false;
    firstHeader(headers, name, &found);
    return found;
}

std::optional<QString> ApiRequest::queryValue(const QString &name) const
{
    for (const auto &[key, value] : query) {
        // Case matters here, unlike in header names.
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QByteArray ApiResponse::header(QByteArrayView name) const
{
    return firstHeader(headers, name);
}

void ApiResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Every duplicate goes first, so exactly one entry remains, now last in the list.
    headers.removeIf([&name](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

ApiResponse ApiResponse::json(int statusCode, const QByteArray &body)
{
    ApiResponse r;
    r.statusCode = statusCode;
    r.body = body;
    r.headers.reserve(chainHeaderRoom);
    // Appending these copies no text, as QByteArray shares its bytes implicitly.
    static const QByteArray name = QByteArrayLiteral("content-type");
    static const QByteArray type = QByteArrayLiteral("application/json");
    r.headers.append({name, type});
    return r;
}

} // namespace zavoriz
