/*
 * Sends HTTP requests through one QNetworkAccessManager and turns the outcome into an HttpResult,
 * delivered by a future or, for answers taken in pieces, by the signals of an HttpStream. Each
 * request becomes a shared Call, which start() ties to the signals of its reply; these move the
 * call from phase to phase and restart the time-out that belongs to the phase. Whatever ends a
 * running call early records the reason on it and aborts the reply, so onFinished can sort out all
 * endings in one place. The answer is then decoded, on a worker thread when it is large JSON,
 * shown to the interceptors and handed over. Calls are run on the client's thread, and send()
 * passes them there when called from another.
 */
#include "platform/http_client.h"

#include "utils/bounded_file_read.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace zavoriz {

namespace {

HttpError closedError()
{
    return HttpError{HttpErrorKind::Cancelled, QStringLiteral("The HTTP client closed before the answer"),
                     std::nullopt};
}

// Completes a future exactly once. When it is dropped unfinished (the client went away),
// the future still gets a result: a Cancelled error.
class ResultPromise {
public:
    // A QPromise must be started before it takes a result, and one destroyed unfinished leaves its
    // future cancelled and without a result. The finish() in the destructor prevents that and does
    // nothing when a result was already given.
    ResultPromise() { m_promise.start(); }
    ~ResultPromise() { finish(closedError()); }
    QFuture<HttpResult> future() { return m_promise.future(); }
    void finish(HttpResult result)
    {
        // The flag is tested and set under the lock, so the first result wins and a later one,
        // such as the Cancelled of the destructor, is dropped.
        std::lock_guard lock(m_mutex);
        if (m_done)
            return;
        m_done = true;
        m_promise.addResult(std::move(result));
        m_promise.finish();
    }

private:
    std::mutex m_mutex;
    QPromise<HttpResult> m_promise;
    bool m_done = false;
};

// Queued: waiting for a free connection (the manager runs a few per host); Connecting: a
// socket is being opened; Sending: the body is going out; Receiving: waiting for answer data.
enum class Phase { Queued, Connecting, Sending, Receiving };

// State of one request. It is shared by Impl::calls, by the lambdas connected to its reply and by
// a start queued from another thread. A non-null reply means the call is running; onFinished and
// the client's destructor clear it, and handlers that come later see that and return.
struct Call {
    HttpRequest request;
    std::shared_ptr<ResultPromise> promise; // send()
    // The stream belongs to the caller, who may delete it at any time, even in a slot, so it is
    // tested before it is used.
    QPointer<HttpStream> stream;            // stream()
    bool isStream = false;
    QNetworkReply *reply = nullptr;
    std::unique_ptr<QTimer> timer;
    std::unique_ptr<QTimer> deadline; // the whole call's
    Phase phase = Phase::Queued;
    // Set before abort(), like tooLarge and cancelled: the aborted reply reports just a
    // cancellation, and onFinished needs the real reason.
    std::optional<HttpErrorKind> timedOut;
    bool tooLarge = false; // the answer passed the call's bound
    qint64 bodyBytes = 0;  // of a streamed body handed over so far
    QByteArray body;       // of any other body, taken in as it arrives
    bool cancelled = false;
    bool started = false;       // responseStarted emitted
    bool streamingBody = false; // body goes out through dataReceived
    bool uploadDone = false;    // the request body (if any) is fully sent
};

// Matching a part of the text covers parameters and suffixes: "application/json; charset=utf-8"
// and "application/problem+json" both count.
bool isJsonContentType(const QByteArray &contentType)
{
    return contentType.toLower().contains("json");
}

struct Decoded {
    Value data;
    QString error; // non-empty: the body is not valid JSON
};

// Never throws: a body whose decoded form does not fit in memory is a decoding error.
Decoded decodeBody(const QByteArray &body, bool json)
{
    // An empty body is no error even under a JSON content type, so a 204 does not end as
    // BadResponse.
    if (body.isEmpty())
        return {};
    try {
        if (!json)
            return {Value(QString::fromUtf8(body)), {}};
        QString error;
        // Malformed JSON still gives the raw text as data, so the reader of the error can see what
        // came. The error text is filled in when the parser gave none, because
        // completeWithResponse recognises a failure by a non-empty text.
        std::optional<Value> parsed = Value::parseJson(body, &error);
        if (!parsed)
            return {Value(QString::fromUtf8(body)),
                    error.isEmpty() ? QStringLiteral("malformed JSON") : error};
        return {std::move(*parsed), {}};
    } catch (const std::bad_alloc &) {
        return {Value(), QStringLiteral("the decoded answer does not fit in memory")};
    } catch (const std::exception &e) {
        return {Value(), QString::fromUtf8(e.what())};
    }
}

// Who answered, as messages name them: the call's source, else its host.
QString answerSourceOf(const HttpRequest &request)
{
    return request.answerSource.isEmpty() ? request.url.host() : request.answerSource;
}

// 1 << 20 is 1 048 576 bytes. It limits what waits unread in a reply, not the length of an answer,
// since readyRead empties the buffer each time.
constexpr qint64 kReadAheadBytes = qint64(1) << 20;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString timeoutMessage(HttpErrorKind kind, std::chrono::milliseconds timeout, const QUrl &url)
{
    // User info and query are cut off, so passwords and parameters in a URL stay out of error
    // messages.
    const QString where = url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    switch (kind) {
    case HttpErrorKind::ConnectTimeout:
        return QStringLiteral("Connection timed out after %1 ms: %2").arg(timeout.count()).arg(where);
    case HttpErrorKind::SendTimeout:
        return QStringLiteral("Sending the request timed out after %1 ms: %2")
            .arg(timeout.count())
            .arg(where);
    case HttpErrorKind::DeadlineExceeded:
        return QStringLiteral("The whole answer did not arrive within %1 ms: %2")
            .arg(timeout.count())
            .arg(where);
    default:
        return QStringLiteral("Receiving the answer timed out after %1 ms: %2")
            .arg(timeout.count())
            .arg(where);
    }
}

} // namespace

// Gives the first match; a missing header and one with an empty value look the same to the caller.
QByteArray headerValue(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Every spelling is removed before the new entry is added: with "content-type" present,
    // setting "Content-Type" leaves one header, not two.
    headers.removeIf([&](const auto &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

HttpRequest HttpRequest::json(const QByteArray &method, const QUrl &url, const Value &json,
                              const HttpHeaders &headers)
{
    HttpRequest request;
    request.method = method.toUpper();
    request.url = url;
    // The caller's headers go in first, so that the JSON content type set next replaces one they
    // may contain.
    request.headers = headers;
    request.setHeader("Content-Type", "application/json");
    request.body = json.toJsonText();
    return request;
}

// Also gives the status of an error that carries a response: 503 for a BadStatus error, 0 when
// nothing was answered.
int HttpResult::statusCode() const
{
    const HttpResponse *response = anyResponse();
    return response ? response->statusCode : 0;
}

// The pointer leads into this result, so it is valid only while the result lives unchanged.
const HttpResponse *HttpResult::anyResponse() const
{
    if (isOk())
        return &response();
    const HttpError &e = error();
    return e.response ? &*e.response : nullptr;
}

struct HttpClient::Impl {
    explicit Impl(HttpClient *client, HttpClientOptions opts) : q(client), options(opts), manager(client) {}

    void start(const std::shared_ptr<Call> &call);
    void onTimeout(Call &call);
    bool closing = false; // set when the client starts to close: no call starts after it
    void onFinished(const std::shared_ptr<Call> &call);
    void completeWithResponse(const std::shared_ptr<Call> &call, HttpResponse response,
                              const QString &decodeError);
    void completeWithError(const std::shared_ptr<Call> &call, HttpError error);
    void finish(Call &call, const HttpResult &result);
    std::chrono::milliseconds receiveTimeout(const Call &call) const
    {
        return call.request.receiveTimeout.value_or(options.receiveTimeout);
    }
    std::chrono::milliseconds sendTimeout(const Call &call) const
    {
        return call.request.sendTimeout.value_or(options.sendTimeout);
    }
    // None for a streamed call that sets none.
    std::optional<std::chrono::milliseconds> deadline(const Call &call) const
    {
        // The request's own value wins. For a stream the same return also passes on an unset
        // value, which means no limit; other calls fall back to the client's option.
        if (call.request.deadline || call.isStream)
            return call.request.deadline;
        return options.answerDeadline;
    }
    std::optional<qint64> maxBodyBytes(const Call &call) const
    {
        // Chosen like the deadline: a stream is unbounded unless its request sets a bound.
        if (call.request.maxBodyBytes || call.isStream)
            return call.request.maxBodyBytes;
        return options.maxBodyBytes;
    }
    // Ends a call whose answer is longer than its bound, before more of it is read.
    void refuseLongAnswer(Call &call)
    {
        // The flag has to be set first, because abort() ends the reply and onFinished looks at the
        // flag.
        call.tooLarge = true;
        call.reply->abort();
    }
    bool answerPastBound(const Call &call, qint64 bytes) const
    {
        // The bound itself still passes: with 1000, an answer of 1000 bytes is accepted and one of
        // 1001 is refused. Without a bound no length is too much.
        const std::optional<qint64> bound = maxBodyBytes(call);
        return bound && bytes > *bound;
    }
    // Used only after answerPastBound() said yes, so a bound exists and the 0 of value_or is not
    // shown. No response is attached, as the body is incomplete or dropped.
    HttpError tooLargeError(const Call &call) const
    {
        return HttpError{
            HttpErrorKind::TooLarge,
            QStringLiteral(
                "The answer of %1 is larger than %2, the most this call takes; it was not read: %3")
                .arg(answerSourceOf(call.request), byteSizeText(maxBodyBytes(call).value_or(0)),
                     call.request.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)),
            std::nullopt};
    }
    void restartTimer(Call &call, std::chrono::milliseconds timeout)
    {
        // onFinished gives the timer away, so a late restart finds none and does nothing. A
        // time-out of 0 or less becomes 1 ms.
        if (call.timer)
            call.timer->start(std::max<qint64>(1, timeout.count()));
    }

    HttpClient *q;
    HttpClientOptions options;
    // A member that also has the client as its QObject parent. Impl is destroyed before the
    // client's QObject base deletes its children, and the manager takes itself off that list, so
    // it is destroyed once.
    QNetworkAccessManager manager;
    std::vector<std::shared_ptr<HttpInterceptor>> interceptors;
    // Keeps a running call alive; the entry is made in start() and removed in onFinished or, for
    // all calls together, in the client's destructor.
    std::unordered_map<QNetworkReply *, std::shared_ptr<Call>> calls;
};

void HttpClient::Impl::start(const std::shared_ptr<Call> &call)
{
    // Interceptors run before the network request is built, so a header or URL they change is what
    // goes out. They run in the order they were added, and one that throws stops neither the
    // others nor the call.
    for (const auto &interceptor : interceptors) {
        try {
            interceptor->onRequest(call->request);
        } catch (...) {
            std::fputs("An HTTP interceptor failed on a request; going on\n", stderr);
        }
    }
    const HttpRequest &request = call->request;
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // The standard verbs go through their own calls: only those report requestSent, which
    // ends the connect phase.
    QNetworkReply *reply = nullptr;
    // The comparisons need an upper-case method, which send() and stream() see to. A DELETE with a
    // body takes the custom route, because deleteResource() cannot carry one; PATCH goes there as
    // well.
    if (request.method == "GET")
        reply = manager.get(networkRequest);
    else if (request.method == "DELETE" && request.body.isEmpty())
        reply = manager.deleteResource(networkRequest);
    else if (request.method == "POST")
        reply = manager.post(networkRequest, request.body);
    else if (request.method == "PUT")
        reply = manager.put(networkRequest, request.body);
    else if (request.method == "HEAD")
        reply = manager.head(networkRequest);
    else
        reply = manager.sendCustomRequest(networkRequest, request.method, request.body);
    // The manager reads no further ahead than this, so a long answer is held only as far as its
    // bound and a fast one never piles up between the network and the checks here.
    reply->setReadBufferSize(kReadAheadBytes);
    call->reply = reply;
    // With nothing to upload, requestSent can move the call straight to Receiving. With a body,
    // that waits until uploadProgress reports all of it sent.
    call->uploadDone = request.body.isEmpty();
    call->timer = std::make_unique<QTimer>();
    call->timer->setSingleShot(true);
    // Runs from here to the end of the call, waiting for a connection included, and is not
    // restarted by progress. It therefore ends an answer that trickles in just fast enough to keep
    // the phase timer from firing.
    if (const std::optional<std::chrono::milliseconds> whole = deadline(*call)) {
        call->deadline = std::make_unique<QTimer>();
        call->deadline->setSingleShot(true);
        call->deadline->start(std::max<qint64>(1, whole->count()));
    }
    calls.emplace(reply, call);

    // The lambdas hold the call until the reply is deleted; a signal queued past the end
    // of the call finds reply == nullptr and does nothing.
    QObject::connect(call->timer.get(), &QTimer::timeout, reply, [this, call] {
        if (call->reply)
            onTimeout(*call);
    });
    if (call->deadline) {
        QObject::connect(call->deadline.get(), &QTimer::timeout, reply, [call] {
            if (!call->reply)
                return;
            call->timedOut = HttpErrorKind::DeadlineExceeded;
            call->reply->abort();
        });
    }
    // A POST with a body of 1000 bytes goes through Sending at 400 sent, with a fresh send
    // time-out for each step, and turns to Receiving at 1000 of 1000. Reports after that, or with
    // nothing sent, are ignored so they cannot set the phase back.
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [this, call](qint64 sent, qint64 total) {
        if (!call->reply)
            return;
        if (call->uploadDone || sent <= 0)
            return;
        if (total > 0 && sent >= total) { // all sent: now waiting for the answer
            call->uploadDone = true;
            call->phase = Phase::Receiving;
            restartTimer(*call, receiveTimeout(*call));
        } else {
            call->phase = Phase::Sending;
            restartTimer(*call, sendTimeout(*call));
        }
    });
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, [this, call] {
        // Counts only for a call still queued, so a socket opened later does not set the phase
        // back to Connecting.
        if (!call->reply || call->phase != Phase::Queued)
            return;
        call->phase = Phase::Connecting;
        restartTimer(*call, options.connectTimeout);
    });
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [this, call] {
        if (!call->reply)
            return;
        // The request line and headers are out; a body may still be going.
        if (call->uploadDone) {
            call->phase = Phase::Receiving;
            restartTimer(*call, receiveTimeout(*call));
        } else {
            call->phase = Phase::Sending;
            restartTimer(*call, sendTimeout(*call));
        }
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, call] {
        if (!call->reply)
            return;
        call->phase = Phase::Receiving;
        restartTimer(*call, receiveTimeout(*call));
        // An announced length past the bound ends the call before its body is taken in. An answer
        // may come without a length, so readyRead counts the real bytes as well.
        const QVariant length = call->reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && answerPastBound(*call, length.toLongLong())) {
            refuseLongAnswer(*call);
            return;
        }
        const QVariant status = call->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!call->isStream || call->started || !status.isValid())
            return;
        const int code = status.toInt();
        // started stays false here, so the answer that follows the redirect is the one announced
        // to the stream.
        if (code >= 300 && code < 400)
            return; // a redirect being followed
        call->started = true;
        // A stream gets the pieces of any answer below 500, a 404 included. The body of a 5xx is
        // collected instead, so that it can travel whole in the BadStatus error.
        call->streamingBody = code < 500;
        if (call->stream)
            emit call->stream->responseStarted(code, call->reply->rawHeaderPairs());
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, call] {
        if (!call->reply)
            return;
        call->phase = Phase::Receiving;
        restartTimer(*call, receiveTimeout(*call));
        if (call->streamingBody) {
            const QByteArray data = call->reply->readAll();
            // Counted before the piece is handed on: with a bound of 1000 and two pieces of 600
            // bytes, the first is delivered, the second makes 1200 and ends the call undelivered.
            call->bodyBytes += data.size();
            if (answerPastBound(*call, call->bodyBytes)) {
                refuseLongAnswer(*call);
                return;
            }
            if (call->stream && !data.isEmpty())
                emit call->stream->dataReceived(data);
        } else {
            call->body += call->reply->readAll();
            if (answerPastBound(*call, call->body.size())) {
                // Frees the memory at once; a call marked too large has no more use for its body.
                call->body.clear();
                refuseLongAnswer(*call);
            }
        }
    });
    // The stream's abort function holds the call weakly too, so a stream kept long after its end
    // does not keep the request and its body in memory.
    std::weak_ptr<Call> weak = call;
    QObject::connect(reply, &QNetworkReply::finished, q, [this, weak] {
        if (std::shared_ptr<Call> strong = weak.lock())
            onFinished(strong);
    });
    // A backstop while queued behind other calls of the same host (each of those has its own
    // time-outs); the connect time-out proper starts with the socket.
    restartTimer(*call, options.connectTimeout + sendTimeout(*call) + receiveTimeout(*call));

    if (call->isStream && call->stream) {
        HttpStream *stream = call->stream;
        stream->m_abort = [weak](bool detach) {
            std::shared_ptr<Call> strong = weak.lock();
            if (!strong || !strong->reply)
                return;
            // Detaching comes from the stream's destructor. The QPointer is not yet cleared at
            // that moment, so without this line finish() would emit from a half-destroyed object.
            if (detach)
                strong->stream = nullptr;
            strong->cancelled = true;
            strong->reply->abort();
        };
    }
}

void HttpClient::Impl::onTimeout(Call &call)
{
    if (!call.reply)
        return;
    // The phase tells which wait ran out. A call that never got a connection counts as a connect
    // time-out, like one whose socket did not open.
    switch (call.phase) {
    case Phase::Queued:
    case Phase::Connecting:
        call.timedOut = HttpErrorKind::ConnectTimeout;
        break;
    case Phase::Sending:
        call.timedOut = HttpErrorKind::SendTimeout;
        break;
    case Phase::Receiving:
        call.timedOut = HttpErrorKind::ReceiveTimeout;
        break;
    }
    call.reply->abort();
}

void HttpClient::Impl::onFinished(const std::shared_ptr<Call> &call)
{
    // Clearing the reply below makes this run once per call.
    QNetworkReply *reply = call->reply;
    if (!reply)
        return;
    if (call->timer) {
        call->timer->stop();
        // The timer cannot be deleted directly, as this function can be running inside its timeout
        // signal: onTimeout aborts the reply, and that leads here.
        call->timer.release()->deleteLater(); // may be the sender of the running signal
    }
    if (call->deadline) {
        call->deadline->stop();
        call->deadline.release()->deleteLater();
    }
    calls.erase(reply);
    // Cleared before any result goes out, so a slot or continuation that cancels the stream finds
    // no running reply. The local pointer stays usable below, since deleteLater() waits for the
    // event loop.
    call->reply = nullptr;
    reply->deleteLater();

    // The recorded reasons are looked at before the status, because an aborted reply may already
    // have one, for example when a 200 is cut off for its length.
    if (call->tooLarge) {
        completeWithError(call, tooLargeError(*call));
        return;
    }
    if (call->timedOut) {
        const std::chrono::milliseconds timeout =
            *call->timedOut == HttpErrorKind::ConnectTimeout ? options.connectTimeout
            : *call->timedOut == HttpErrorKind::SendTimeout  ? sendTimeout(*call)
            : *call->timedOut == HttpErrorKind::DeadlineExceeded
                ? deadline(*call).value_or(std::chrono::milliseconds(0))
                : receiveTimeout(*call);
        completeWithError(call, HttpError{*call->timedOut,
                                          timeoutMessage(*call->timedOut, timeout, call->request.url),
                                          std::nullopt});
        return;
    }
    if (call->cancelled) {
        completeWithError(
            call, HttpError{HttpErrorKind::Cancelled, QStringLiteral("Request cancelled"), std::nullopt});
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no answer head arrived, as with a refused connection or an unknown
    // host; the text then comes from Qt.
    if (!status.isValid() || status.toInt() <= 0) {
        const bool aborted = reply->error() == QNetworkReply::OperationCanceledError;
        completeWithError(call, HttpError{aborted ? HttpErrorKind::Cancelled : HttpErrorKind::Connection,
                                          reply->errorString(), std::nullopt});
        return;
    }

    HttpResponse response;
    // The address that answered, which after a redirect differs from the one in the request.
    response.url = reply->url();
    response.statusCode = status.toInt();
    response.statusMessage = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    response.headers = reply->rawHeaderPairs();
    if (call->streamingBody) {
        // Pieces already went out; hand over what is left.
        const QByteArray rest = reply->readAll();
        if (call->stream && !rest.isEmpty())
            emit call->stream->dataReceived(rest);
        // The response of a stream has no body and no data, as the pieces went out through
        // dataReceived.
        completeWithResponse(call, std::move(response), {});
        return;
    }
    try {
        // Takes over what readyRead collected and adds what still waits in the reply. Joining them
        // may need a larger block, and a failed allocation becomes an ordinary error of this call.
        response.body = std::move(call->body);
        response.body += reply->readAll();
    } catch (const std::bad_alloc &) {
        completeWithError(call,
                          HttpError{HttpErrorKind::TooLarge,
                                    QStringLiteral("The answer of %1 does not fit in memory; it was not read")
                                        .arg(answerSourceOf(call->request)),
                                    std::nullopt});
        return;
    }
    if (answerPastBound(*call, response.body.size())) {
        // The last piece came with the end, after the last readyRead.
        completeWithError(call, tooLargeError(*call));
        return;
    }
    const bool json = isJsonContentType(response.header("Content-Type"));
    // Plain text and JSON below the threshold are decoded right here; a JSON body of exactly the
    // threshold already goes to the worker.
    if (!json || response.body.size() < options.backgroundDecodeThreshold) {
        Decoded decoded = decodeBody(response.body, json);
        response.data = std::move(decoded.data);
        completeWithResponse(call, std::move(response), decoded.error);
        return;
    }
    // Large JSON: decode on a worker, continue here. The watcher dies with the client.
    auto *watcher = new QFutureWatcher<Decoded>(q);
    // The lambda keeps the call and its response while the worker decodes. If the client is
    // destroyed first, the connection goes with it, and once the call's last reference is gone its
    // promise answers Cancelled.
    QObject::connect(watcher, &QFutureWatcherBase::finished, q, [this, watcher, call, response]() mutable {
        watcher->deleteLater();
        // Asking for the result of a future that ended without one is not allowed, so the count is
        // checked first.
        Decoded decoded = watcher->future().resultCount() > 0
                              ? watcher->result()
                              : Decoded{Value(), QStringLiteral("decoding stopped")};
        response.data = std::move(decoded.data);
        completeWithResponse(call, std::move(response), decoded.error);
    });
    // The copy shares its bytes with the response, so no large block is duplicated. The future is
    // set after connecting, so that a quick finish is not missed.
    const QByteArray body = response.body;
    watcher->setFuture(QtConcurrent::run([body] { return decodeBody(body, true); }));
}

void HttpClient::Impl::completeWithResponse(const std::shared_ptr<Call> &call, HttpResponse response,
                                            const QString &decodeError)
{
    // Tested before the decoding error, so a 502 with broken JSON is a BadStatus, not a
    // BadResponse. A 4xx is no error at this level: a 404 reaches the caller as a response, and
    // its status has to be checked there.
    if (response.statusCode >= 500) {
        const QString message = QStringLiteral("The server answered with status %1").arg(response.statusCode);
        completeWithError(call, HttpError{HttpErrorKind::BadStatus, message, std::move(response)});
        return;
    }
    if (!decodeError.isEmpty()) {
        const QString message = QStringLiteral("The answer is not valid JSON: %1").arg(decodeError);
        completeWithError(call, HttpError{HttpErrorKind::BadResponse, message, std::move(response)});
        return;
    }
    // Each outcome goes to one kind of hook: the error paths above return before this loop and run
    // onError instead.
    for (const auto &interceptor : interceptors) {
        try {
            interceptor->onResponse(call->request, response);
        } catch (...) {
            std::fputs("An HTTP interceptor failed on a response; going on\n", stderr);
        }
    }
    finish(*call, HttpResult(std::move(response)));
}

void HttpClient::Impl::completeWithError(const std::shared_ptr<Call> &call, HttpError error)
{
    for (const auto &interceptor : interceptors) {
        try {
            interceptor->onError(call->request, error);
        } catch (...) {
            std::fputs("An HTTP interceptor failed on an error; going on\n", stderr);
        }
    }
    finish(*call, HttpResult(std::move(error)));
}

void HttpClient::Impl::finish(Call &call, const HttpResult &result)
{
    if (call.promise)
        call.promise->finish(result);
    if (call.isStream && call.stream && !call.stream->m_finished) {
        // Flag and abort function are settled before the signal, because a slot may cancel or
        // delete the stream. The emit comes last, so nothing touches the stream after that.
        call.stream->m_finished = true;
        call.stream->m_abort = nullptr;
        emit call.stream->finished(result);
    }
}

HttpClient::HttpClient(HttpClientOptions options, QObject *parent)
    : QObject(parent), m_impl(std::make_unique<Impl>(this, options))
{
    qRegisterMetaType<HttpResult>();
    // Time-outs are ours; Qt's own transfer time-out stays off.
    m_impl->manager.setTransferTimeout(0);
}

HttpClient::~HttpClient()
{
    // End running calls: no signal of a dying reply may reach the dying client. Their futures
    // finish here, while the client still exists, so a continuation that answers with a new
    // call (a retry) gets a Cancelled error at once instead of reaching a destroyed client.
    m_impl->closing = true;
    // Moved to a local map, so the loop does not walk a container that belongs to the closing
    // client.
    auto calls = std::move(m_impl->calls);
    for (auto &[reply, call] : calls) {
        // Disconnecting first keeps the abort from reaching onFinished, which would run
        // interceptors and complete the call by the usual path.
        reply->disconnect();
        reply->abort();
        // A stream may outlive the client; its abort function finds no reply and does nothing.
        call->reply = nullptr;
        call->timer.reset();
        call->deadline.reset();
        delete reply;
        // Finished by hand, since other references may still hold the call and delay the promise's
        // own destructor.
        if (call->promise)
            call->promise->finish(closedError());
        if (call->isStream && call->stream && !call->stream->m_finished) {
            call->stream->m_finished = true;
            call->stream->m_abort = nullptr;
            emit call->stream->finished(HttpResult(
                HttpError{HttpErrorKind::Cancelled, QStringLiteral("The HTTP client closed"), std::nullopt}));
        }
    }
    calls.clear(); // their promises end with Cancelled
}

const HttpClientOptions &HttpClient::options() const
{
    return m_impl->options;
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    if (interceptor)
        m_impl->interceptors.push_back(std::move(interceptor));
}

QFuture<HttpResult> HttpClient::send(HttpRequest request)
{
    auto call = std::make_shared<Call>();
    // start() compares the method with upper-case names, so "post" has to become "POST" here.
    request.method = request.method.toUpper();
    call->request = std::move(request);
    call->promise = std::make_shared<ResultPromise>();
    QFuture<HttpResult> future = call->promise->future();
    // Reached when a continuation run by the client's destructor sends again; it gets a finished
    // future instead of a call that nobody would end.
    if (m_impl->closing) {
        call->promise->finish(closedError());
        return future;
    }
    // The network manager may be used only on the thread it lives in. From another thread the
    // start is queued, and if the client is destroyed before it runs, the dropped event releases
    // the call and its promise answers Cancelled.
    if (QThread::currentThread() == thread()) {
        m_impl->start(call);
    } else {
        QMetaObject::invokeMethod(
            this, [this, call] { m_impl->start(call); }, Qt::QueuedConnection);
    }
    return future;
}

QFuture<HttpResult> HttpClient::get(const QUrl &url, const HttpHeaders &headers)
{
    HttpRequest request;
    request.url = url;
    request.headers = headers;
    return send(std::move(request));
}

QFuture<HttpResult> HttpClient::post(const QUrl &url, const Value &json, const HttpHeaders &headers)
{
    return send(HttpRequest::json("POST", url, json, headers));
}

QFuture<HttpResult> HttpClient::put(const QUrl &url, const Value &json, const HttpHeaders &headers)
{
    return send(HttpRequest::json("PUT", url, json, headers));
}

QFuture<HttpResult> HttpClient::patch(const QUrl &url, const Value &json, const HttpHeaders &headers)
{
    return send(HttpRequest::json("PATCH", url, json, headers));
}

QFuture<HttpResult> HttpClient::deleteResource(const QUrl &url, const HttpHeaders &headers)
{
    HttpRequest request;
    request.method = "DELETE";
    request.url = url;
    request.headers = headers;
    return send(std::move(request));
}

// Starts the call directly, without the change of thread that send() makes, so it must be called
// on the client's thread. The stream belongs to the given parent or, without one, to the caller;
// deleting it ends the call.
HttpStream *HttpClient::stream(HttpRequest request, QObject *parent)
{
    auto *stream = new HttpStream(parent);
    auto call = std::make_shared<Call>();
    request.method = request.method.toUpper();
    call->request = std::move(request);
    call->isStream = true;
    call->stream = stream;
    m_impl->start(call);
    return stream;
}

HttpStream::HttpStream(QObject *parent) : QObject(parent) {}

HttpStream::~HttpStream()
{
    // The function is taken out before it runs: the abort leads to finish(), which clears m_abort
    // and would otherwise destroy the function while it is executing. True detaches the stream, so
    // no signal comes from it any more.
    if (auto abort = std::exchange(m_abort, nullptr))
        abort(true);
}

void HttpStream::cancel()
{
    // Unlike the destructor this keeps the stream attached, so finished still arrives, with a
    // Cancelled error. A second cancel(), or one after the end, finds no function and does
    // nothing.
    if (auto abort = std::exchange(m_abort, nullptr))
        abort(false);
}

std::shared_ptr<HttpClient> createZavorizHttpClient(std::shared_ptr<HttpInterceptor> requestLog,
                                                    HttpClientOptions options)
{
    // The order matters: the trace is added first, so with tracing on the request log already sees
    // the startTime it puts into the request.
    auto client = std::make_shared<HttpClient>(options);
    if (options.consoleTrace)
        client->addInterceptor(std::make_shared<ConsoleTraceInterceptor>());
    if (requestLog)
        client->addInterceptor(std::move(requestLog));
    return client;
}

namespace {

void printLines(const QStringList &lines)
{
    // Joined into one text and written with a single call, which keeps the lines of one trace
    // together.
    const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

std::optional<qint64> startTimeOf(const HttpRequest &request)
{
    const QVariant start = request.extra.value(QStringLiteral("startTime"));
    // The entry is missing when onRequest did not run for this request; the traces then leave out
    // the duration line.
    if (!start.isValid())
        return std::nullopt;
    return start.toLongLong();
}

} // namespace

void ConsoleTraceInterceptor::onRequest(HttpRequest &request)
{
    // The request travels with its call to the later hooks, so the start time needs no table of
    // running requests here.
    request.extra.insert(QStringLiteral("startTime"), nowMs());
}

void ConsoleTraceInterceptor::onResponse(const HttpRequest &request, const HttpResponse &response)
{
    printLines(responseTrace(request, response, nowMs()));
}

void ConsoleTraceInterceptor::onError(const HttpRequest &request, const HttpError &error)
{
    printLines(errorTrace(request, error, nowMs()));
}

// The time is passed in rather than read here, so the text depends on the arguments alone: a start
// of 1000 and a now of 1250 give "duration: 250ms".
QStringList ConsoleTraceInterceptor::responseTrace(const HttpRequest &request, const HttpResponse &response,
                                                   qint64 now)
{
    QStringList lines{QStringLiteral("*** Response ***"), QStringLiteral("uri: ") + request.url.toString(),
                      QStringLiteral("statusCode: %1").arg(response.statusCode)};
    if (const auto start = startTimeOf(request))
        lines << QStringLiteral("duration: %1ms").arg(now - *start);
    lines << QStringLiteral("headers:");
    for (const auto &[name, value] : response.headers)
        lines << QStringLiteral(" ") + QString::fromUtf8(name) + QStringLiteral(": ") +
                     QString::fromUtf8(value);
    return lines;
}

// Prints the message only; a response carried by the error, as with BadStatus, does not appear.
QStringList ConsoleTraceInterceptor::errorTrace(const HttpRequest &request, const HttpError &error,
                                                qint64 now)
{
    QStringList lines{QStringLiteral("*** Error Response ***"),
                      QStringLiteral("uri: ") + request.url.toString()};
    if (const auto start = startTimeOf(request))
        lines << QStringLiteral("duration: %1ms").arg(now - *start);
    lines << QStringLiteral("error: ") + error.message;
    return lines;
}

} // namespace zavoriz

#include "moc_http_client.cpp"
