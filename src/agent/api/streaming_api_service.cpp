/*
 * Reads the assistant's answer from a long HTTP response and offers it as events that a reader
 * takes one at a time. Bytes pass through feed, which cuts them into lines, and handleLine, which
 * parses a line and pushes the event; push hands it to a waiting next() or queues it. Refusals and
 * failures are pushed as error events too, so a reader has one path to follow. An error must be
 * pushed before end(), since later pushes are dropped. Tool results go out as requests of their
 * own and do not pass through the event stream.
 */
#include "agent/api/streaming_api_service.h"

#include "platform/http_client.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QPromise>
#include <QStringDecoder>
#include <QUrl>

#include <chrono>

namespace zavoriz {

namespace {

Logger streamingLog()
{
    return getLogger(QStringLiteral("StreamingApi"));
}

using EventPromise = QPromise<std::optional<SSEEvent>>;

// The order of the tests decides: a text with both "404" and "timeout" gives the "not available"
// answer. The word "timeout" is matched in any case and backs up the error kinds, so an error of
// another kind whose text says "Timeout" still counts as one.
QString streamFailureText(const HttpError &error)
{
    const QString text = error.message;
    if (text.contains(QLatin1String("404")) || text.contains(QLatin1String("Not Found")))
        return QStringLiteral(
            "Streaming service is not available. Please try again later or switch to HTTP mode.");
    const bool timeout = error.kind == HttpErrorKind::ConnectTimeout ||
                         error.kind == HttpErrorKind::SendTimeout ||
                         error.kind == HttpErrorKind::ReceiveTimeout ||
                         text.contains(QLatin1String("timeout"), Qt::CaseInsensitive);
    if (timeout)
        return QStringLiteral("Connection timed out. Please check your internet connection and try again.");
    return QStringLiteral("Connection failed. Please try again.");
}

// The reason phrase of a refused call's status line, "Unknown error" when it came without one.
QString statusMessageOf(const HttpResponse &response)
{
    return response.statusMessage.isEmpty() ? QStringLiteral("Unknown error") : response.statusMessage;
}

// The log record of a refused call; the request's headers (with the token) are not part of it.
QString refusalRecord(const HttpResponse &response, const QByteArray &body, const QString &url)
{
    // Header names alone are recorded; their values stay out of the log.
    QStringList names;
    for (const auto &[name, value] : response.headers)
        names << QString::fromLatin1(name);
    // The status is filled in first, then the other four in a single arg() call, so percent signs
    // in the body or in the address are not taken for places to fill.
    return QStringLiteral(
               "{statusCode: %1, statusMessage: %2, headers: [%3], responseBody: %4, requestUrl: %5}")
        .arg(response.statusCode)
        .arg(statusMessageOf(response), names.join(QStringLiteral(", ")),
             body.isEmpty() ? QStringLiteral("No body available") : QString::fromUtf8(body), url);
}

} // namespace

// SSEEventStream

SSEEventStream::SSEEventStream(QObject *parent) : QObject(parent) {}

// Settles an open next() with the empty optional, so its reader sees an ordinary end and not a
// cancelled future.
SSEEventStream::~SSEEventStream()
{
    if (m_waiting) {
        auto promise = std::static_pointer_cast<EventPromise>(m_waiting);
        promise->addResult(std::nullopt);
        promise->finish();
    }
}

// Queued events come before the end, so whatever was pushed ahead of end() is still delivered;
// after that the empty optional means there is no more. With nothing queued the future stays open
// until push(), end() or the destructor settles it. Call again only then: there is room for one
// waiting promise, and a second call would replace the first.
QFuture<std::optional<SSEEvent>> SSEEventStream::next()
{
    if (!m_pending.empty()) {
        SSEEvent event = std::move(m_pending.front());
        m_pending.pop_front();
        return readyFuture(std::optional<SSEEvent>(std::move(event)));
    }
    if (m_ended)
        return readyFuture(std::optional<SSEEvent>());
    auto promise = std::make_shared<EventPromise>();
    promise->start();
    m_waiting = promise;
    return promise->future();
}

// An event goes either to the waiting reader or into the queue, never to both. eventAvailable() is
// emitted just for the queued case.
void SSEEventStream::push(SSEEvent event)
{
    if (m_ended)
        return;
    if (m_waiting) {
        auto promise = std::static_pointer_cast<EventPromise>(m_waiting);
        // Released before the promise is finished: a continuation may run at once and call next()
        // again, and a reset after that would throw away the new promise.
        m_waiting.reset();
        promise->addResult(std::optional<SSEEvent>(std::move(event)));
        promise->finish();
        return;
    }
    m_pending.push_back(std::move(event));
    emit eventAvailable();
}

void SSEEventStream::end()
{
    if (m_ended)
        return;
    // Set before the waiting reader is settled, so a next() called from its continuation gets the
    // end at once and does not wait for an event that cannot come.
    m_ended = true;
    if (m_waiting) {
        auto promise = std::static_pointer_cast<EventPromise>(m_waiting);
        m_waiting.reset();
        promise->addResult(std::nullopt);
        promise->finish();
    }
    emit ended();
}

// Cancels the HTTP read but does not end the event stream. The caller ends it beforehand, or the
// finished handler does so afterwards.
void SSEEventStream::stopReading()
{
    if (m_http && !m_http->isFinished())
        m_http->cancel();
}

// StreamingApiService

StreamingApiService::StreamingApiService(HttpClient &client, AssistantBackendConfig config, QObject *parent)
    : QObject(parent), m_client(client), m_config(std::move(config))
{
}

// Returns a stream in every case, so the caller needs no separate error path. Without a token the
// error is queued and the stream ended before the return; the first next() gives the error and the
// second gives the end. The new stream becomes the one cancelCurrentStream acts on, and an earlier
// one keeps running.
SSEEventStream *StreamingApiService::startStreamingChat(const QString &sessionId, const QString &userInput,
                                                        const std::optional<Value> &context, QObject *owner)
{
    auto *stream = new SSEEventStream(owner ? owner : this);
    m_current = stream;
    const std::optional<QString> token = m_config.token ? m_config.token() : std::nullopt;
    if (!token || token->isEmpty()) {
        streamingLog().warning(QStringLiteral("No account token; the assistant stream is not started"));
        stream->push(SSEEvent::error(noTokenText()));
        stream->end();
        return stream;
    }
    const QString url = (m_config.assistantAddress ? m_config.assistantAddress() : QString()) +
                        QStringLiteral("/agentic/chat/stream");
    ValueMap body;
    body.insert(QStringLiteral("session_id"), sessionId);
    body.insert(QStringLiteral("user_input"), userInput);
    if (context)
        body.insert(QStringLiteral("context"), *context);
    HttpRequest request = HttpRequest::json("POST", QUrl(url), Value(std::move(body)),
                                            {{"Authorization", "Bearer " + token->toUtf8()},
                                             {"Accept", "text/event-stream"},
                                             {"Cache-Control", "no-cache"}});
    request.sendTimeout = std::chrono::seconds(10);
    request.receiveTimeout = std::chrono::seconds(600);
    HttpStream *http = m_client.stream(std::move(request), stream);
    stream->m_http = http;
    // The status is kept on the stream because the data and finished handlers choose by it.
    connect(http, &HttpStream::responseStarted, stream, [this, stream](int status, const HttpHeaders &) {
        stream->m_status = status;
        if (status == 429) {
            if (m_config.notifyError)
                m_config.notifyError(
                    QStringLiteral("Too many requests"),
                    QStringLiteral("Please wait a few moments before sending another message"));
            // Ended before the read is stopped, so the finished handler finds the stream closed
            // and adds no second error or notification.
            stream->push(SSEEvent::error(QStringLiteral("Rate limited")));
            stream->end();
            stream->stopReading();
        }
    });
    connect(http, &HttpStream::dataReceived, stream, [this, stream](const QByteArray &data) {
        if (stream->m_ended)
            return;
        // Only a 200 body holds events. Any other body is collected for the log, up to 64 KiB:
        // with 65000 bytes held and 1000 more arriving, 536 are added and the rest is dropped.
        if (stream->m_status == 200)
            feed(stream, data);
        else if (stream->m_errorBody.size() < 64 * 1024)
            stream->m_errorBody += data.left(64 * 1024 - stream->m_errorBody.size());
    });
    // Reports how the request ended unless the stream was already closed by a done event, a rate
    // limit or unusable data. A refusal, a cancel by the user and a transport failure each push
    // one error event, and a normal close pushes nothing of its own; end() then follows for all of
    // them.
    connect(http, &HttpStream::finished, stream, [this, stream, url](const HttpResult &result) {
        if (!stream->m_ended) {
            if (result.isOk() && stream->m_status != 200) {
                const int status = result.response().statusCode;
                streamingLog().error(QStringLiteral("Streaming request refused: ") +
                                     refusalRecord(result.response(), stream->m_errorBody, url));
                if (m_config.notifyError)
                    m_config.notifyError(
                        QStringLiteral("Streaming Error"),
                        QStringLiteral("HTTP %1: %2").arg(status).arg(statusMessageOf(result.response())));
                stream->push(SSEEvent::error(
                    status == 404 ? QStringLiteral("Streaming service is not available. Please try again "
                                                   "later or switch to HTTP mode.")
                                  : QStringLiteral("Backend error: HTTP %1. Please try again.").arg(status)));
            } else if (result.isOk()) {
                // The last line may come without a line break and would otherwise stay in the
                // buffer unread.
                if (!stream->m_line.isEmpty())
                    handleLine(stream, std::exchange(stream->m_line, QByteArray()));
            } else if (result.error().kind == HttpErrorKind::Cancelled && stream->m_cancelRequested) {
                streamingLog().debug(QStringLiteral("The assistant stream was cancelled"));
                stream->push(SSEEvent::error(QStringLiteral("Stream cancelled")));
            } else {
                streamingLog().error(QStringLiteral("The assistant stream failed"), result.error().message);
                stream->push(SSEEvent::error(streamFailureText(result.error())));
            }
            stream->end();
        }
        // A later chat may have become the current one in the meantime, and it must stay reachable
        // for a cancel.
        if (m_current == stream)
            m_current.clear();
    });
    return stream;
}

// Collects bytes until a line break, across chunks of any size. "\n", "\r" and "\r\n" each end a
// line once. When one chunk ends in "\r" and the next begins with "\n", the line is handled at the
// "\r" and the flag kept on the stream makes the "\n" be skipped.
void StreamingApiService::feed(SSEEventStream *stream, const QByteArray &data)
{
    for (const char c : data) {
        // Checked for each byte because handling a line can end the stream; the rest of the chunk
        // is then dropped.
        if (stream->m_ended)
            return;
        if (c == '\n' || c == '\r') {
            const bool secondOfPair = c == '\n' && stream->m_lastWasCarriageReturn;
            stream->m_lastWasCarriageReturn = c == '\r';
            // The buffer is emptied before the line is handled, so the next line starts clean.
            if (!secondOfPair)
                handleLine(stream, std::exchange(stream->m_line, QByteArray()));
            continue;
        }
        stream->m_lastWasCarriageReturn = false;
        // Bounds the memory a line without a break can take. A line of exactly maxLineBytes still
        // passes; one byte more ends the stream.
        if (stream->m_line.size() >= maxLineBytes) {
            streamingLog().error(
                QStringLiteral("An event line of the assistant stream exceeds %1 bytes").arg(maxLineBytes));
            stream->push(SSEEvent::error(QStringLiteral("Connection failed. Please try again.")));
            stream->end();
            stream->stopReading();
            return;
        }
        stream->m_line.append(c);
    }
}

void StreamingApiService::handleLine(SSEEventStream *stream, const QByteArray &bytes)
{
    // Decoding waits for the whole line, so a character split between two chunks is joined first.
    // Stateless makes a sequence cut off at the end of the line an error, where it would otherwise
    // be kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString line = decoder(bytes);
    // Meaningful only after the assignment above, because the decoder does its work when its
    // result is turned into a QString.
    if (decoder.hasError()) {
        streamingLog().error(QStringLiteral("The assistant stream is not UTF-8 text"));
        stream->push(SSEEvent::error(QStringLiteral("Connection failed. Please try again.")));
        stream->end();
        stream->stopReading();
        return;
    }
    // Blank lines, comments such as ": ping" and other fields such as "event: x" carry no event
    // here. Each "data: " line is parsed as an event of its own.
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(':')) ||
        !line.startsWith(QLatin1String("data: ")))
        return;
    const QString data = line.mid(6);
    // The "[DONE]" mark gives no event and does not end the stream; an event of type done or the
    // close of the connection does.
    if (data.trimmed().isEmpty() || data == QLatin1String("[DONE]"))
        return;
    QString error;
    const std::optional<Value> json = Value::parseJson(data.toUtf8(), &error);
    std::optional<SSEEvent> event;
    if (json && !json->isMap())
        error = QStringLiteral("the event is not an object");
    else if (json)
        event = SSEEvent::fromJson(*json, &error);
    // A line that cannot be parsed costs one error event and the reading goes on, unlike bad UTF-8
    // or an overlong line, which end the stream.
    if (!event) {
        streamingLog().error(QStringLiteral("Error parsing SSE data: ") + data.left(200), error);
        stream->push(SSEEvent::error(QStringLiteral("Failed to parse event: ") + error));
        return;
    }
    streamingLog().debug(QStringLiteral("Received SSE event: ") + event->toString());
    // Noted before the event is moved away. The done event is pushed ahead of end() so that the
    // reader still receives it, and then the connection is given up without waiting for the
    // backend to close it.
    const bool done = event->type == SSEEventType::Done;
    stream->push(std::move(*event));
    if (done) {
        stream->end();
        stream->stopReading();
    }
}

// Posts the outcome of one tool call, matched to its instruction by toolCallId. The future gives
// true only for status 200; a missing token, a refusal and a transport error are logged and give
// false, so the caller can go on with the stream.
QFuture<bool> StreamingApiService::sendToolResult(const Value &toolResultJson, const QString &sessionId,
                                                  const QString &status, const QString &toolCallId)
{
    streamingLog().debug(
        QStringLiteral("Sending tool result for session: %1, toolCallId: %2").arg(sessionId, toolCallId));
    const std::optional<QString> token = m_config.token ? m_config.token() : std::nullopt;
    if (!token || token->isEmpty()) {
        streamingLog().warning(QStringLiteral("No account token; the tool result is not sent"));
        return readyFuture(false);
    }
    const QString base = m_config.assistantAddress ? m_config.assistantAddress() : QString();
    // The session id is the backend's text: one path segment, percent-encoded.
    const QUrl url(base + QStringLiteral("/agentic/tool-result/") +
                   QString::fromLatin1(QUrl::toPercentEncoding(sessionId)));
    ValueMap body;
    body.insert(QStringLiteral("tool_call_id"), toolCallId);
    body.insert(QStringLiteral("result"), toolResultJson);
    body.insert(QStringLiteral("status"), status);
    // Under the status "error" the reason is repeated as plain text beside the result: a text is
    // taken as it is, another value is written out, and a null becomes "Unknown error".
    if (status == QLatin1String("error")) {
        const Value &error = toolResultJson["error"];
        body.insert(QStringLiteral("error_message"),
                    error.isNull() ? QStringLiteral("Unknown error")
                                   : (error.isString() ? error.toQString() : error.toString()));
    }
    HttpRequest request = HttpRequest::json("POST", url, Value(std::move(body)),
                                            {{"Authorization", "Bearer " + token->toUtf8()}});
    request.sendTimeout = std::chrono::seconds(30);
    request.receiveTimeout = std::chrono::seconds(30);
    // Kept for the refusal record, as the request itself is moved into send().
    const QString shownUrl = url.toString();
    return thenIn(m_client.send(std::move(request)), this, [shownUrl](const HttpResult &result) {
        if (result.isOk() && result.response().statusCode == 200) {
            streamingLog().debug(QStringLiteral("The tool result was accepted"));
            return true;
        }
        if (result.isOk())
            streamingLog().error(QStringLiteral("The tool result was refused: ") +
                                 refusalRecord(result.response(), result.response().body, shownUrl));
        else
            streamingLog().error(QStringLiteral("Sending the tool result failed"), result.error().message);
        return false;
    });
}

void StreamingApiService::cancelCurrentStream()
{
    // Nothing to do without a stream, or when it has ended and may just have queued events left to
    // read.
    if (!m_current || m_current->m_ended)
        return;
    streamingLog().debug(QStringLiteral("Cancelling the assistant stream: User cancelled stream"));
    // Set before the read is stopped, because the finished handler looks at it to tell this cancel
    // from a failure, and that handler may run during the cancel. It pushes the last event and
    // ends the stream.
    m_current->m_cancelRequested = true;
    m_current->stopReading();
    m_current.clear();
}

} // namespace zavoriz

#include "moc_streaming_api_service.cpp"
