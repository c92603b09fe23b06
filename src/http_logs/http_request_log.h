#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace zavoriz {

using HeaderMap = QMap<QString, QString>;

// One request of the shared HTTP client as the request log recorded it. Immutable value.
struct HttpRequestLog {
    QString id;                        // version-4 UUID
    QString method;                    // upper case
    QString url;                       // full address
    std::optional<int> statusCode;     // none until a response exists
    QDateTime timestamp;               // local time of recording
    std::optional<qint64> responseTime;   // ms from recording to response or error
    HeaderMap requestHeaders;          // Authorization value masked
    std::optional<HeaderMap> responseHeaders;   // repeated headers joined by ", "
    std::optional<QString> errorMessage;
    bool isComplete = false;

    bool isSuccess() const { return statusCode && *statusCode >= 200 && *statusCode <= 299; }
    bool isError() const { return (statusCode && *statusCode >= 400) || errorMessage.has_value(); }

    // A completed copy: each given value replaces the entry's, a missing one keeps it.
    HttpRequestLog copyWith(std::optional<qint64> responseTime, std::optional<HeaderMap> responseHeaders,
                            std::optional<int> statusCode, std::optional<QString> errorMessage) const;

    bool operator==(const HttpRequestLog &) const = default;
};

}  // namespace zavoriz
