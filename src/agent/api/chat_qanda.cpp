/*
 * Sends a question with the earlier exchange to the assistant backend and turns the reply into an
 * extended history, and also holds the view state of a chat. Both public calls only choose the
 * address; ask() then waits for the integration names, posts the request and sorts the outcome by
 * status. The entries travel as maps made by toMap, while answerOf checks the reply strictly. The
 * controller's setters store a value and announce it through one shared signal.
 */
#include "agent/api/chat_qanda.h"

#include "platform/http_client.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QUrl>

#include <stdexcept>
#include <utility>

namespace zavoriz {

namespace {

Logger qandaLog()
{
    return getLogger(QStringLiteral("ChatQandA"));
}

} // namespace

Value ChatQandA::toMap() const
{
    ValueList similar;
    for (const QString &q : similarQuestions)
        similar.push_back(Value(q));
    return Value::map({{"question", question},
                       {"widgets", Value(widgets)},
                       {"explanation", explanation},
                       {"similarQuestions", Value(std::move(similar))}});
}

// A member of the wrong type does not spoil the others: it keeps its default while the rest are
// still read. This is more lenient than answerOf, which throws on a wrong shape.
ChatQandA ChatQandA::fromMap(const Value &map)
{
    ChatQandA answer;
    if (!map.isMap())
        return answer;
    if (map["question"].isString())
        answer.question = map["question"].toQString();
    if (map["widgets"].isList())
        answer.widgets = map["widgets"].asList();
    if (map["explanation"].isString())
        answer.explanation = map["explanation"].toQString();
    for (const Value &q : map["similarQuestions"].asList())
        if (q.isString())
            answer.similarQuestions << q.toQString();
    return answer;
}

QString ChatQandA::toString() const
{
    // The four texts are filled in by a single arg() call, so a "%2" typed inside the question
    // stays as it is and is not taken for a placeholder.
    return QStringLiteral("ChatQandA(question: %1, widgets: %2, explanation: %3, similarQuestions: %4)")
        .arg(question, Value(widgets).toString(), explanation, Value(toMap()["similarQuestions"]).toString());
}

namespace {

// The answer of a 200: {"answer": {"widgets": [...], "explanation": "...", "similarQuestions": [...]}}.
ChatQandA answerOf(const QString &question, const Value &data)
{
    const Value &answer = data["answer"];
    // All three members must be present with the right type, even when a list is empty; otherwise
    // the exception fails the future of ask().
    if (!answer.isMap() || !answer["widgets"].isList() || !answer["explanation"].isString() ||
        !answer["similarQuestions"].isList())
        throw std::runtime_error("The answer to the question has an unexpected shape");
    ChatQandA entry;
    entry.question = question;
    for (const Value &widget : answer["widgets"].asList()) {
        // One widget that is no map rejects the whole answer, not just that widget.
        if (!widget.isMap())
            throw std::runtime_error("A widget of the answer is not a map");
        entry.widgets.push_back(widget);
    }
    entry.explanation = answer["explanation"].toQString();
    // An entry that is no text is kept in its printed form instead of being refused.
    for (const Value &similar : answer["similarQuestions"].asList())
        entry.similarQuestions << (similar.isString() ? similar.toQString() : similar.toString());
    return entry;
}

} // namespace

QFuture<std::vector<ChatQandA>> ChatQandAService::getChatQandA(const QString &question,
                                                               const std::vector<ChatQandA> &history) const
{
    // The settings are asked on every call, so a changed address applies from the next question
    // on. An unset callback counts as no custom address.
    if (m_config.hasCustomAssistantAddress && m_config.hasCustomAssistantAddress())
        return getChatQandALocal(question, history);
    return ask((m_config.backend.backendBaseAddress ? m_config.backend.backendBaseAddress() : QString()) +
                   QStringLiteral("/api/chat"),
               question, history);
}

QFuture<std::vector<ChatQandA>> ChatQandAService::getChatQandALocal(const QString &question,
                                                                    const std::vector<ChatQandA> &history) const
{
    return ask((m_config.backend.assistantAddress ? m_config.backend.assistantAddress() : QString()) +
                   QStringLiteral("/chat"),
               question, history);
}

QFuture<std::vector<ChatQandA>> ChatQandAService::ask(const QString &address, const QString &question,
                                                      const std::vector<ChatQandA> &history) const
{
    using Answers = std::vector<ChatQandA>;
    // The token is read when the question is asked, before the wait for the integration names, so
    // a change of account during that wait does not affect this request.
    const std::optional<QString> token = m_config.backend.token ? m_config.backend.token() : std::nullopt;
    QFuture<QStringList> names =
        m_config.integrationNames ? m_config.integrationNames() : readyFuture(QStringList());
    // The continuation captures the client's address and a copy of the config instead of this
    // service, so the service may be gone by the time it runs. The client must outlive the call.
    HttpClient *client = &m_client;
    const Config config = m_config;
    const QByteArray bearer = "Bearer " + token.value_or(QString()).toUtf8();
    const QUrl url(address);
    return thenIn(
        names, uiThread(), [client, config, bearer, url, question, history](QStringList integrations) {
            // Names that occur in more than one place are sent once: a, b, a becomes "a, b".
            integrations.removeDuplicates();
            ValueList past;
            for (const ChatQandA &entry : history)
                past.push_back(entry.toMap());
            // The names are added only to the text sent: "Steps?" with a and b goes out as "Steps?
            // integrations: a, b", while the entry added to the history keeps "Steps?".
            const Value body = Value::map(
                {{"question", question + QStringLiteral(" integrations: ") + integrations.join(", ")},
                 {"history", Value(std::move(past))}});
            return andThen(
                client->send(HttpRequest::json("POST", url, body, {{"Authorization", bearer}})),
                [config, history, question](const HttpResult &result) {
                    const int status = result.statusCode();
                    const auto notify = [&config](const char *title, const char *message) {
                        if (config.backend.notifyError)
                            config.backend.notifyError(QString::fromLatin1(title),
                                                       QString::fromLatin1(message));
                    };
                    const HttpResponse *response = result.anyResponse();
                    // This comes first because the branches below dereference the response. A 503
                    // fails the future with "The question call failed: HTTP 503"; without a
                    // response the client's own error message is used.
                    if (!response || status >= 500) {
                        const QString why =
                            response ? QStringLiteral("HTTP %1").arg(status) : result.error().message;
                        qandaLog().error(QStringLiteral("The question call failed: ") + why);
                        throw std::runtime_error(("The question call failed: " + why).toStdString());
                    }
                    if (status == 429) {
                        notify("Too many messages",
                               "Please wait a few moments before sending another message");
                        // The list is empty, not the old history. A 200 gives at least one entry,
                        // so a caller can tell a refusal by the empty list and must not replace
                        // its history with it.
                        return Answers{};
                    }
                    // Other success codes, such as 204, count as refused too. The log takes at
                    // most the first 2000 bytes of the body.
                    if (status != 200) {
                        qandaLog().error(QStringLiteral("The question call was refused (%1): ").arg(status) +
                                         QString::fromUtf8(response->body.left(2000)));
                        notify("Error", "An error occurred while sending the message");
                        return Answers{};
                    }
                    // The history is the one passed to the call, so entries added elsewhere while
                    // the request was running are not in the result.
                    Answers answers = history;
                    answers.push_back(answerOf(question, response->data));
                    return answers;
                });
        });
}

void ChatController::setQuestionText(const QString &text)
{
    // exchange() stores the new text and returns the old one, so the signal is sent only on a real
    // change and after the new value is in place.
    if (std::exchange(m_questionText, text) != text)
        emit changed();
}

void ChatController::setScrollOffset(int offset)
{
    if (std::exchange(m_scrollOffset, offset) != offset)
        emit changed();
}

void ChatController::setBusy(bool busy)
{
    if (std::exchange(m_busy, busy) != busy)
        emit changed();
}

// Unlike the setters for single values, this one and setEvents do not compare, so changed() is
// emitted even when the new list equals the old one.
void ChatController::setMessages(std::vector<ChatQandA> messages)
{
    m_messages = std::move(messages);
    emit changed();
}

void ChatController::setEvents(std::vector<ChatEvent> events)
{
    m_events = std::move(events);
    emit changed();
}

void ChatController::setError(std::optional<QString> error)
{
    // The old value is compared with the member, not with the parameter, which has been moved from
    // by then.
    if (std::exchange(m_error, std::move(error)) != m_error)
        emit changed();
}

} // namespace zavoriz

#include "moc_chat_qanda.cpp"
