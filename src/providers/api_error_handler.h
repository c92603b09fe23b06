#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace zavoriz {

struct HttpResponse;
class HttpResult;

// The error of a call to the makers' backend for an integration (the Polar and Oura proxies,
// the Garmin data files, the connection endpoints): a code of the vocabulary below, a technical
// message for the log (never shown), the backend's details and the HTTP status. A value.
//
// Codes: "integrationNotActive", "integrationTokenExpired", "integrationUnauthorized",
// "integrationForbidden", "rateLimitExceeded", "providerApiError", "invalidProxyPath",
// "badRequest", "resourceNotFound", "proxyError", and the two of answers the app refuses itself:
// "answerTooLarge" (longer than its kind's bound) and "answerTimedOut" (not whole within its
// deadline). Any other text is kept and reads as unknown.
struct ApiError {
    QString errorCode;
    QString message;
    std::optional<Value> details;   // a map
    std::optional<int> httpStatus;

    // {"errorCode", "message", "details", "httpStatus"}: always the four keys, absent as null.
    Value toMap() const;
    QByteArray toJson() const;
    // Reads "errorCode" (absent or null: "proxyError"), "message" (absent or null: "An unknown
    // error occurred") and "details" (an object or null); never "httpStatus". A value of
    // another type throws ApiErrorFormatError.
    static ApiError fromJson(const Value &map);
    // A copy with the status replaced when one is given.
    ApiError copyWith(std::optional<int> status) const;
    QString toString() const;   // "ApiError(<code>): <message>"

    bool operator==(const ApiError &) const = default;
};

// A backend error body that cannot be read as an ApiError.
class ApiErrorFormatError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An ApiError on its way up a failed future or call; what() is its toString().
class ApiErrorException final : public std::runtime_error {
public:
    explicit ApiErrorException(ApiError error);
    const ApiError &error() const { return m_error; }

private:
    ApiError m_error;
};

// The ApiError of a failed call's response (none: "proxyError" / "No response from server").
// A JSON object body is read with fromJson and gets the response's status; otherwise the code
// and message come from the status. Never throws.
ApiError parseApiError(const HttpResponse *response);
// The same for a call's outcome: its response, or the one its error carries; an answer past its
// bound is "answerTooLarge", one past its deadline "answerTimedOut", each with the client's message.
ApiError parseApiError(const HttpResult &result);

// The code of a failed status (400 "badRequest", 401 "integrationUnauthorized", 403
// "integrationForbidden", 404 "resourceNotFound", 429 "rateLimitExceeded", 500 and 502-504
// "providerApiError", else "proxyError"), for fetchers that set their own message.
QString errorCodeForStatus(std::optional<int> status);

// The message for the user of a code, naming the provider (a display name such as "Oura", or
// an integration name).
QString getUserFriendlyMessage(const QString &errorCode, const QString &provider);

// True for "integrationNotActive", "integrationTokenExpired" and "integrationForbidden": the
// user has to reconnect or grant permissions.
bool needsUserAction(const ApiError &error);

}  // namespace zavoriz
