/*
 * Turns a failed call into an ApiError, and an error code into text for the user. parseApiError
 * first singles out the answers the client gave up on, then prefers a JSON object body read by
 * fromJson, and falls back to the status table when there is no such body or it cannot be read.
 * The code chosen there is what getUserFriendlyMessage and needsUserAction work from; neither
 * looks at the status or the technical message.
 */
#include "providers/api_error_handler.h"

#include "platform/http_client.h"
#include "utils/logging/zavoriz_logger.h"

namespace zavoriz {

namespace {

Logger apiErrorLog()
{
    return getLogger(QStringLiteral("integrations"));
}

// The status table: code and message of a failed status.
struct StatusError {
    int status;
    const char *code;
    const char *message;
};

// Matched by exact status, not by range. The 5xx entries share one code and differ only in
// message, so the user sees the same text for each of them.
constexpr StatusError statusErrors[] = {
    {400, "badRequest", "Bad request to API"},
    {401, "integrationUnauthorized", "Unauthorized - token may be expired"},
    {403, "integrationForbidden", "Forbidden - insufficient permissions"},
    {404, "resourceNotFound", "Resource not found"},
    {429, "rateLimitExceeded", "Rate limit exceeded - please try again later"},
    {500, "providerApiError", "Server error - please try again later"},
    {502, "providerApiError", "Service temporarily unavailable"},
    {503, "providerApiError", "Service temporarily unavailable"},
    {504, "providerApiError", "Service temporarily unavailable"},
};

// Points into the constant table, so the result stays valid for the whole run. Null means no
// status or an unlisted one: 501 gives null although 500 and 502 are listed.
const StatusError *statusError(std::optional<int> status)
{
    if (!status)
        return nullptr;
    for (const StatusError &entry : statusErrors) {
        if (entry.status == *status)
            return &entry;
    }
    return nullptr;
}

// The body as a JSON object: decoded already (a JSON Content-Type), or a text that parses as one.
std::optional<Value> jsonObjectBody(const HttpResponse &response)
{
    if (response.data.isMap())
        return response.data;
    if (response.body.isEmpty())
        return std::nullopt;
    std::optional<Value> parsed = Value::parseJson(response.body);
    // Valid JSON that is not an object, such as an array or a bare number, counts as no body and
    // leaves the status to decide.
    if (parsed && parsed->isMap())
        return parsed;
    return std::nullopt;
}

// Null gives the fallback, but another type is refused rather than converted: an "errorCode" of
// 404 throws instead of becoming "404". An empty text is still a text and is kept.
QString optionalText(const Value &map, const char *key, const char *fallback)
{
    const Value &value = map[key];
    if (value.isNull())
        return QString::fromUtf8(fallback);
    if (!value.isString())
        throw ApiErrorFormatError(QStringLiteral("\"%1\" must be a text, got %2")
                                      .arg(QLatin1String(key), value.toString())
                                      .toStdString());
    return value.toQString();
}

}  // namespace

// Not a full round trip: fromJson ignores "httpStatus", so whoever reads the map back has to put
// the status in again, for example with copyWith.
Value ApiError::toMap() const
{
    return Value::map({{QStringLiteral("errorCode"), errorCode},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("details"), details ? *details : Value()},
                       {QStringLiteral("httpStatus"), httpStatus ? Value(*httpStatus) : Value()}});
}

QByteArray ApiError::toJson() const
{
    return toMap().toJsonText();
}

ApiError ApiError::fromJson(const Value &map)
{
    if (!map.isMap())
        throw ApiErrorFormatError(QStringLiteral("an error body must be an object, got %1").arg(map.toString()).toStdString());
    ApiError error;
    error.errorCode = optionalText(map, "errorCode", "proxyError");
    error.message = optionalText(map, "message", "An unknown error occurred");
    const Value &details = map["details"];
    // A null leaves the optional unset, so after this details is either a map or absent, never a
    // null Value.
    if (!details.isNull()) {
        if (!details.isMap())
            throw ApiErrorFormatError(
                QStringLiteral("\"details\" must be an object, got %1").arg(details.toString()).toStdString());
        error.details = details;
    }
    return error;
}

ApiError ApiError::copyWith(std::optional<int> status) const
{
    ApiError copy = *this;
    // No status means keep the present one; this method cannot clear it.
    if (status)
        copy.httpStatus = status;
    return copy;
}

QString ApiError::toString() const
{
    return QStringLiteral("ApiError(%1): %2").arg(errorCode, message);
}

// The base class is initialised before m_error, so toString() reads the error while it is still
// whole and the move comes after.
ApiErrorException::ApiErrorException(ApiError error)
    : std::runtime_error(error.toString().toStdString()), m_error(std::move(error))
{
}

ApiError parseApiError(const HttpResponse *response)
{
    if (!response)
        return {QStringLiteral("proxyError"), QStringLiteral("No response from server"), std::nullopt, std::nullopt};
    // Zero or a negative statusCode is taken as no status, so it is neither stored in the error
    // nor looked up in the table.
    const std::optional<int> status = response->statusCode > 0 ? std::optional<int>(response->statusCode)
                                                               : std::nullopt;
    if (const std::optional<Value> body = jsonObjectBody(*response)) {
        try {
            // A readable object decides the code even when it names none: a 404 with the body {}
            // gives "proxyError", not "resourceNotFound", and keeps 404 as its httpStatus.
            return ApiError::fromJson(*body).copyWith(status);
        } catch (const std::exception &e) {
            // Execution goes on below after the warning, so a 429 whose "message" is a number
            // still becomes "rateLimitExceeded". The query and user info are cut from the logged
            // URL because they can carry credentials.
            apiErrorLog().warning(QStringLiteral("The error body of %1 cannot be read; using its status")
                                      .arg(response->url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)),
                                  QString::fromUtf8(e.what()));
        }
    }
    ApiError error;
    error.httpStatus = status;
    if (const StatusError *entry = statusError(status)) {
        error.errorCode = QString::fromLatin1(entry->code);
        error.message = QString::fromLatin1(entry->message);
    } else {
        error.errorCode = QStringLiteral("proxyError");
        error.message = QStringLiteral("An error occurred");
    }
    return error;
}

ApiError parseApiError(const HttpResult &result)
{
    // Only these two kinds are settled here. Other failures go on to the response overload, which
    // also takes the null pointer of a call that got no response.
    if (!result.isOk()) {
        // Answers the app refused itself: no status or body to read them by.
        if (result.error().kind == HttpErrorKind::TooLarge)
            return {QStringLiteral("answerTooLarge"), result.error().message, std::nullopt, std::nullopt};
        if (result.error().kind == HttpErrorKind::DeadlineExceeded)
            return {QStringLiteral("answerTimedOut"), result.error().message, std::nullopt, std::nullopt};
    }
    return parseApiError(result.anyResponse());
}

// Uses the same table as parseApiError, so a status gives the same code in both when no JSON
// object body overrides it.
QString errorCodeForStatus(std::optional<int> status)
{
    const StatusError *entry = statusError(status);
    return entry ? QString::fromLatin1(entry->code) : QStringLiteral("proxyError");
}

// Codes are compared exactly, case included, and the provider's name is inserted as given.
QString getUserFriendlyMessage(const QString &errorCode, const QString &provider)
{
    if (errorCode == QLatin1String("integrationNotActive"))
        return QStringLiteral("Please connect your %1 account first").arg(provider);
    if (errorCode == QLatin1String("integrationTokenExpired") || errorCode == QLatin1String("integrationUnauthorized"))
        return QStringLiteral("Your %1 connection has expired. Please reconnect.").arg(provider);
    if (errorCode == QLatin1String("integrationForbidden"))
        return QStringLiteral("You need to grant additional permissions for %1").arg(provider);
    if (errorCode == QLatin1String("rateLimitExceeded"))
        return QStringLiteral("Too many requests to %1. Please try again in a few moments.").arg(provider);
    if (errorCode == QLatin1String("providerApiError"))
        return QStringLiteral("The %1 service is temporarily unavailable. Please try again.").arg(provider);
    if (errorCode == QLatin1String("invalidProxyPath") || errorCode == QLatin1String("badRequest"))
        return QStringLiteral("Invalid request to %1 API").arg(provider);
    if (errorCode == QLatin1String("resourceNotFound"))
        return QStringLiteral("Resource not found in %1").arg(provider);
    // The one message that does not name the provider.
    if (errorCode == QLatin1String("proxyError"))
        return QStringLiteral("An unexpected error occurred. Please try again later.");
    if (errorCode == QLatin1String("answerTooLarge"))
        return QStringLiteral("The answer from %1 was larger than the app takes; nothing of it was saved.")
            .arg(provider);
    if (errorCode == QLatin1String("answerTimedOut"))
        return QStringLiteral("%1 did not finish its answer in time. Please try again later.").arg(provider);
    // Reached by codes outside the vocabulary, which fromJson lets through unchanged, and by an
    // empty code.
    return QStringLiteral("An error occurred with %1").arg(provider);
}

// Looks at the code alone: a 403 whose body says "rateLimitExceeded" gives false.
bool needsUserAction(const ApiError &error)
{
    return error.errorCode == QLatin1String("integrationNotActive") ||
           error.errorCode == QLatin1String("integrationTokenExpired") ||
           error.errorCode == QLatin1String("integrationForbidden");
}

}  // namespace zavoriz
