#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

namespace zavoriz::http_api {

// The error body of the local HTTP API (its own namespace: the integrations have an ApiError
// of their own).
struct ApiError {
    int statusCode = 500;
    QString error;     // the status's reason phrase
    QString message;
    std::optional<QString> details;
    QDateTime timestamp = QDateTime::currentDateTime();

    static ApiError badRequest(const QString &message, const std::optional<QString> &details = std::nullopt);
    static ApiError unauthorized(const QString &message);
    static ApiError forbidden(const QString &message);
    static ApiError notFound(const QString &message, const std::optional<QString> &details = std::nullopt);
    static ApiError payloadTooLarge(const QString &message);
    static ApiError internalServerError(const QString &message, const std::optional<QString> &details = std::nullopt);
    // Any other status, its reason phrase from the status table.
    static ApiError withStatus(int statusCode, const QString &message);

    // {"statusCode", "error", "message", "details"?, "timestamp"}.
    Value toJson() const;
    QByteArray toJsonText() const;   // compact
    QString toString() const;        // "ApiError(<statusCode>): <message>[ - <details>]"
};

// Carries an ApiError out of a route or a step; the error step turns it into the answer.
class ApiException : public std::runtime_error {
public:
    explicit ApiException(ApiError error);
    const ApiError &error() const { return m_error; }

private:
    ApiError m_error;
};

// The reason phrase of an HTTP status ("Not Found"), "Unknown" for statuses outside the table.
QString httpReasonPhrase(int statusCode);

}  // namespace zavoriz::http_api
