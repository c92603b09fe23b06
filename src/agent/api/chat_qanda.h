#pragma once

#include "agent/api/streaming_api_service.h"
#include "core/value.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

class HttpClient;

// One answer of the older question call: the question, the widget maps, an explanation and
// similar questions.
struct ChatQandA {
    QString question;
    ValueList widgets;
    QString explanation;
    QStringList similarQuestions;

    // {"question", "widgets", "explanation", "similarQuestions"}.
    Value toMap() const;
    // Missing or mistyped members read as empty.
    static ChatQandA fromMap(const Value &map);
    // "ChatQandA(question: ..., widgets: ..., explanation: ..., similarQuestions: ...)".
    QString toString() const;
};

// The question call with which the add-widget panel asks the assistant backend for widgets:
// POST "<backend>/api/chat" {"question": "<question> integrations: <names>", "history": [...]}
// with the account's bearer token (empty when signed out: the backend's refusal is then handled
// by its status). 200 gives the history followed by the answer ("answer"); 429 notifies "Too many
// messages" / "Please wait a few moments before sending another message" and any other status
// below 500 "Error" / "An error occurred while sending the message", both giving an empty list. A
// status of 500 or more, no answer at all, or a 200 answer of the wrong shape fails the future.
// While the settings name a custom assistant address, getChatQandALocal answers instead. Call on
// the HTTP client's thread (the UI thread).
class ChatQandAService final {
public:
    struct Config {
        AssistantBackendConfig backend;
        // The integrations with data in the database and the account's linked ones.
        std::function<QFuture<QStringList>()> integrationNames;
        std::function<bool()> hasCustomAssistantAddress;
    };

    ChatQandAService(HttpClient &client, Config config) : m_client(client), m_config(std::move(config)) {}

    QFuture<std::vector<ChatQandA>> getChatQandA(const QString &question,
                                                 const std::vector<ChatQandA> &history) const;
    // The same call to the custom assistant address: POST "<address>/chat", as the streaming
    // assistant's own calls go to that address.
    QFuture<std::vector<ChatQandA>> getChatQandALocal(const QString &question,
                                                      const std::vector<ChatQandA> &history) const;

private:
    QFuture<std::vector<ChatQandA>> ask(const QString &address, const QString &question,
                                        const std::vector<ChatQandA> &history) const;

    HttpClient &m_client;
    Config m_config;
};

// An event of the older chat view; it carries nothing.
struct ChatEvent {
    bool operator==(const ChatEvent &) const = default;
};

// The view state of the older question-and-answer chat, registered lazily as "metrics_page": the
// question being typed, the scroll position, a busy flag, the exchange so far, its events and an
// error text. Nothing in the app shows it; the question call works without it.
class ChatController final : public QObject {
    Q_OBJECT
public:
    explicit ChatController(QObject *parent = nullptr) : QObject(parent) {}

    const QString &questionText() const { return m_questionText; }
    void setQuestionText(const QString &text);
    int scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(int offset);
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    const std::vector<ChatQandA> &messages() const { return m_messages; }
    void setMessages(std::vector<ChatQandA> messages);
    const std::vector<ChatEvent> &events() const { return m_events; }
    void setEvents(std::vector<ChatEvent> events);
    const std::optional<QString> &error() const { return m_error; }
    void setError(std::optional<QString> error);

signals:
    void changed();

private:
    QString m_questionText;
    int m_scrollOffset = 0;
    bool m_busy = false;
    std::vector<ChatQandA> m_messages;
    std::vector<ChatEvent> m_events;
    std::optional<QString> m_error;
};

} // namespace zavoriz
