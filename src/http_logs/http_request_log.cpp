/*
 * Builds the finished form of a log entry from the unfinished one and leaves the original
 * untouched.
 */
#include "http_logs/http_request_log.h"

namespace zavoriz {

HttpRequestLog HttpRequestLog::copyWith(std::optional<qint64> newResponseTime,
                                        std::optional<HeaderMap> newResponseHeaders,
                                        std::optional<int> newStatusCode,
                                        std::optional<QString> newErrorMessage) const
{
    HttpRequestLog copy = *this;
    if (newResponseTime)
        copy.responseTime = newResponseTime;
    if (newResponseHeaders)
        copy.responseHeaders = std::move(newResponseHeaders);
    if (newStatusCode)
        copy.statusCode = newStatusCode;
    if (newErrorMessage)
        copy.errorMessage = std::move(newErrorMessage);
    // Set even when no value was given: 200 with no error text and an error without a status both
    // count as finished.
    copy.isComplete = true;
    return copy;
}

}  // namespace zavoriz
