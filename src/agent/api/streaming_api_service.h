#pragma once

#include "agent/api/sse_event.h"
#include "core/value.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace zavoriz {

class HttpClient;
class HttpResult;
class HttpStream;

// Where the assistant calls go and how they are authorised. The app fills it from the account,
// the settings and the built-in configuration; tests point it at a fake backend.
struct AssistantBackendConfig {
    // The account's bearer token; none when signed out. Never logged.
    std::function<std::optional<QString>()> token;
    // The assistant address: the customLLMUrl setting when set, else the backend base + "/api".
    std::function<QString()> assistantAddress;
    // The backend base address (session start, question-and-answer chat).
    std::function<QString()> backendBaseAddress;
    // Shows an error notification (title, message); may be empty.
    std::function<void(const QString &title, const QString &message)> notifyError;
};

// The events of one streamed answer, pulled one at a time so a consumer can run a tool before
// it takes the next. Belongs to the caller of startStreamingChat; deleting it stops the call.
// UI thread only.
class SSEEventStream final : public QObject {
    Q_OBJECT
public:
    ~SSEEventStream() override;

    // The next event, or none once the stream has ended. One call at a time.
    QFuture<std::optional<SSEEvent>> next();
    bool isEnded() const { return m_ended && m_pending.empty(); }
    bool hasEnded() const { return m_ended; }   // no further event will arrive

signals:
    void eventAvailable();   // an event was queued for next()
    void ended();            // the last event is queued

private:
    explicit SSEEventStream(QObject *parent);
    void push(SSEEvent event);
    void end();
    void stopReading();   // ends the HTTP call, keeping what was received

    std::deque<SSEEvent> m_pending;
    std::shared_ptr<void> m_waiting;   // the promise of a next() that found nothing yet
    bool m_ended = false;
    bool m_cancelRequested = false;
    int m_status = 0;
    QByteArray m_line;
    QByteArray m_errorBody;
    bool m_lastWasCarriageReturn = false;
    QPointer<HttpStream> m_http;
    friend class StreamingApiService;
};

// The client of the assistant backend's streaming chat: posts a message, turns the server-sent
// event lines of the answer into events (every failure becomes one error event with a text for
// the user), posts tool results back, and cancels the running request. Lives on the UI thread.
class StreamingApiService final : public QObject {
    Q_OBJECT
public:
    StreamingApiService(HttpClient &client, AssistantBackendConfig config, QObject *parent = nullptr);

    // The error event's text when nobody is signed in: nothing is sent then.
    static QString noTokenText() { return QStringLiteral("Authentication required - no token available"); }

    // Longest line of the event stream; a longer one ends the stream with an error.
    static constexpr qsizetype maxLineBytes = 1024 * 1024;

    // A new stream owned by `owner` (this service when none).
    SSEEventStream *startStreamingChat(const QString &sessionId, const QString &userInput,
                                       const std::optional<Value> &context, QObject *owner = nullptr);
    // Posts the JSON form of a tool result; true when the backend accepted it. Never fails.
    QFuture<bool> sendToolResult(const Value &toolResultJson, const QString &sessionId, const QString &status,
                                 const QString &toolCallId);
    // Cancels the newest running stream, which then ends with "Stream cancelled".
    void cancelCurrentStream();

private:
    void feed(SSEEventStream *stream, const QByteArray &data);
    void handleLine(SSEEventStream *stream, const QByteArray &line);
    void finish(SSEEventStream *stream, const HttpResult &result);

    HttpClient &m_client;
    AssistantBackendConfig m_config;
    QPointer<SSEEventStream> m_current;
};

}  // namespace zavoriz
