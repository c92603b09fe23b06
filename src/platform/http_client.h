#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace zavoriz {

// Header name and value pairs in the order given. Names compare case-insensitively.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The value of the first header of that name, or an empty array.
QByteArray headerValue(const HttpHeaders &headers, const QByteArray &name);

// One call. Callers pass full addresses; calls that need the account add their own
// "Authorization: Bearer <token>" header.
struct HttpRequest {
    QByteArray method = "GET"; // upper case
    QUrl url;
    HttpHeaders headers;
    QByteArray body; // sent as is; json() fills it
    // Per-call replacements of the client's receive time-out (e.g. a long-lived event stream) and
    // of its send time-out (the longest stall while the body goes out).
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    // Per-call replacements of the client's bounds on the answer: the most body bytes taken (a
    // longer answer ends the call with a TooLarge error before more of it is held), and the
    // longest the whole call may take, however steadily its answer arrives (DeadlineExceeded).
    // `answerSource` names who answers in their messages ("Oura"; none: the host).
    std::optional<qint64> maxBodyBytes;
    std::optional<std::chrono::milliseconds> deadline;
    QString answerSource;
    // Values that travel with the call from the request stage to its response or error stage
    // ("startTime": request time in ms since the epoch; "requestLogId": its request-log id).
    QVariantMap extra;

    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
    void setHeader(const QByteArray &name, const QByteArray &value); // replaces any earlier one

    // A call with a JSON body: Content-Type "application/json", body the JSON text of `json`.
    static HttpRequest json(const QByteArray &method, const QUrl &url, const Value &json,
                            const HttpHeaders &headers = {});
};

// An answer of the server with a status below 500 (or carried by an error, see HttpError).
struct HttpResponse {
    QUrl url;
    int statusCode = 0;
    HttpHeaders headers;   // a repeated header's values arrive joined by ", "
    QByteArray body;       // empty for streamed calls
    QString statusMessage; // the status line's reason phrase ("Not Found"); empty when none came
    // The decoded body: JSON (maps, lists, ...) when the Content-Type says JSON, else the body
    // as text; null for an empty body.
    Value data;

    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
};

enum class HttpErrorKind {
    BadStatus,        // status 500 or above; `response` holds the answer
    BadResponse,      // a JSON Content-Type with a body that is not JSON; `response` holds it
    ConnectTimeout,   // no connection within the connect time-out
    SendTimeout,      // the request body stalled for the send time-out
    ReceiveTimeout,   // no answer data for the receive time-out
    Connection,       // refused, reset, unknown host, TLS failure, ...
    Cancelled,        // cancelled, or the client went away before the answer
    TooLarge,         // the answer's body is longer than the call's bound; nothing of it is kept
    DeadlineExceeded, // the whole answer did not arrive within the call's deadline
};

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::Connection;
    QString message;
    std::optional<HttpResponse> response;
};

// The outcome of a call: a response (any status below 500; callers check the status) or an
// error. Never throws.
class HttpResult {
public:
    HttpResult() : m_value(HttpError{HttpErrorKind::Cancelled, QStringLiteral("No result"), std::nullopt}) {}
    HttpResult(HttpResponse response) : m_value(std::move(response)) {}
    HttpResult(HttpError error) : m_value(std::move(error)) {}

    bool isOk() const { return std::holds_alternative<HttpResponse>(m_value); }
    explicit operator bool() const { return isOk(); }
    const HttpResponse &response() const { return std::get<HttpResponse>(m_value); } // isOk() only
    const HttpError &error() const { return std::get<HttpError>(m_value); }          // !isOk() only
    // The response's status, or that of the response an error carries; 0 when there is none.
    int statusCode() const;
    // The response, or the one an error carries; null when there is none.
    const HttpResponse *anyResponse() const;

private:
    std::variant<HttpResponse, HttpError> m_value;
};

// A stage hook of the client, run on the client's thread for every call, in the order added.
// Interceptors observe; they may add headers and extra values in onRequest.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual void onRequest(HttpRequest &request) {}
    virtual void onResponse(const HttpRequest &request, const HttpResponse &response) {}
    virtual void onError(const HttpRequest &request, const HttpError &error) {}
};

// Time-outs and decoding of the shared client. The defaults are the app's; tests pass
// shorter time-outs.
struct HttpClientOptions {
    std::chrono::milliseconds connectTimeout{20'000};
    std::chrono::milliseconds sendTimeout{120'000};    // longest stall while sending the body
    std::chrono::milliseconds receiveTimeout{120'000}; // longest wait for answer data
    // The bounds of a call's answer (calls may set their own): the longest body taken, and the
    // longest a call may take from its start to the last byte of its answer. An answer that
    // drips a byte at a time renews the receive time-out for ever; the deadline ends it. Streamed
    // calls (stream()) have neither: they hand their body over as it comes, for as long as it
    // comes, unless the call sets them.
    qint64 maxBodyBytes = qint64(256) << 20;
    std::chrono::milliseconds answerDeadline{600'000};
    // Bodies of this many bytes or more are decoded on a worker thread.
    qsizetype backgroundDecodeThreshold = 51'200;
    bool consoleTrace = true; // the "*** Response ***" trace of createZavorizHttpClient
};

class HttpStream;

// The one HTTP client of the app (QNetworkAccessManager). Every call returns a
// QFuture<HttpResult> that always finishes with a result, never an exception. Statuses below
// 500 (4xx included) are responses; 500 and above, time-outs and transport failures are
// errors. The client lives on the thread that made it (the UI thread), where its interceptors
// run and its futures finish (large JSON bodies are decoded on a worker in between); send()
// may be called from any thread. Continue with thenIn(future, context, ...) or whenDone(); a
// worker may wait on result(), the client's own thread must not. Destroying the client ends
// its running calls with a Cancelled error. Cancelling a returned future does not stop the call.
// Time-outs: connect runs from the moment a socket starts connecting (calls queued behind the
// few connections per host wait without it); send is the longest stall while the body goes
// out; receive is the longest wait for answer data, renewed by every piece that arrives; the
// deadline bounds the whole call. An answer longer than the call's bound is cut off (Content-
// Length past it, or its bytes as they arrive) and never held whole.
//
//   thenIn(client.get(url, {{"Authorization", "Bearer " + token}}), this, [](const HttpResult &r) {
//       if (!r) return log(r.error().message);
//       if (r.response().statusCode == 404) ...;
//       const Value &json = r.response().data;
//   });
class HttpClient final : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(HttpClientOptions options = {}, QObject *parent = nullptr);
    ~HttpClient() override;

    const HttpClientOptions &options() const;
    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor); // client thread only

    QFuture<HttpResult> send(HttpRequest request);
    QFuture<HttpResult> get(const QUrl &url, const HttpHeaders &headers = {});
    QFuture<HttpResult> post(const QUrl &url, const Value &json, const HttpHeaders &headers = {});
    QFuture<HttpResult> put(const QUrl &url, const Value &json, const HttpHeaders &headers = {});
    QFuture<HttpResult> patch(const QUrl &url, const Value &json, const HttpHeaders &headers = {});
    QFuture<HttpResult> deleteResource(const QUrl &url, const HttpHeaders &headers = {});

    // A call whose answer body is handed over piece by piece as it arrives (server-sent events).
    // Client thread only. The stream belongs to `parent` (deleting it aborts the call).
    HttpStream *stream(HttpRequest request, QObject *parent);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    friend class HttpStream;
};

// A running streamed call. Signals arrive on the client's thread: responseStarted once the
// status and headers are known, dataReceived for each piece of a body with a status below 500
// (a 5xx body is collected into the error instead), then finished exactly once.
class HttpStream final : public QObject {
    Q_OBJECT
public:
    ~HttpStream() override;

    bool isFinished() const { return m_finished; }
    void cancel(); // ends the call with a Cancelled error

signals:
    void responseStarted(int statusCode, const zavoriz::HttpHeaders &headers);
    void dataReceived(const QByteArray &data);
    void finished(const zavoriz::HttpResult &result);

private:
    explicit HttpStream(QObject *parent);
    std::function<void(bool detach)> m_abort; // set while the call runs
    bool m_finished = false;
    friend class HttpClient;
};

// The shared client of the app: the given options, the console trace first (when enabled),
// then the request log's interceptor (http_logs' RequestLogInterceptor, which records every
// call; none: nothing is recorded). Registers nothing itself.
std::shared_ptr<HttpClient> createZavorizHttpClient(std::shared_ptr<HttpInterceptor> requestLog,
                                                    HttpClientOptions options = {});

// The console trace: "*** Response ***" / "*** Error Response ***" blocks on stderr (never the
// log file), with the duration since "startTime".
class ConsoleTraceInterceptor final : public HttpInterceptor {
public:
    void onRequest(HttpRequest &request) override;
    void onResponse(const HttpRequest &request, const HttpResponse &response) override;
    void onError(const HttpRequest &request, const HttpError &error) override;

    // The lines of a response's trace, without line feeds.
    static QStringList responseTrace(const HttpRequest &request, const HttpResponse &response, qint64 nowMs);
    static QStringList errorTrace(const HttpRequest &request, const HttpError &error, qint64 nowMs);
};

} // namespace zavoriz

Q_DECLARE_METATYPE(zavoriz::HttpResult)
