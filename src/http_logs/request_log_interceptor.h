#pragma once

#include "platform/http_client.h"
#include "utils/uuid_generator.h"

namespace zavoriz {

class RequestLogProvider;

// The shared client's interceptor that records every request in the request log and
// completes the entry with its response or error. It never changes or fails a call.
// Client thread (UI) only; the log must outlive the client.
class RequestLogInterceptor final : public HttpInterceptor {
public:
    explicit RequestLogInterceptor(RequestLogProvider &log, UuidGenerator uuids = {});

    void onRequest(HttpRequest &request) override;
    void onResponse(const HttpRequest &request, const HttpResponse &response) override;
    void onError(const HttpRequest &request, const HttpError &error) override;

    // What the log keeps of an Authorization value: its scheme word and "***", never the
    // credentials ("Bearer abc" -> "Bearer ***", "abc" -> "***").
    static QString maskAuthorization(const QString &value);
    // The log's error text: "HTTP <status>: <message>" with a response, else the message,
    // else "Unknown error".
    static QString errorText(const HttpError &error);

private:
    RequestLogProvider &m_log;
    UuidGenerator m_uuids;
};

// The shared client of the app recording its calls in this log: createZavorizHttpClient with a
// RequestLogInterceptor of the log. The log must outlive the client.
std::shared_ptr<HttpClient> createZavorizHttpClient(RequestLogProvider &requestLog,
                                                    HttpClientOptions options = {});

}  // namespace zavoriz
