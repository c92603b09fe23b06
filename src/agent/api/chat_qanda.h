#pragma once

#include "agent/api/streaming_api_service.h"
#include "core/value.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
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
};

// The question call with which the add-widget panel asks the assistant backend for widgets:
// POST "<backend>/api/chat" {"question": "<question> integrations: <names>", "history": [...]}
// with the account's bearer token. 200 gives the history followed by the answer ("answer");
// 429 notifies "Too many messages" / "Please wait a few moments before sending another
// message", any other status (or no answer) "Error" / "An error occurred while sending the
// message"; both give an empty list. Without a token, or while a custom assistant address is
// set, it sends nothing and fails. Call on the HTTP client's thread (the UI thread).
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

private:
    HttpClient &m_client;
    Config m_config;
};

} // namespace zavoriz
