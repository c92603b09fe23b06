#include "agent/api/chat_qanda.h"

#include "app/http_client.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"

#include <QUrl>

#include <stdexcept>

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

QFuture<std::vector<ChatQandA>> ChatQandAService::getChatQandA(const QString &question,
                                                               const std::vector<ChatQandA> &history) const
{
    using Answers = std::vector<ChatQandA>;
    if (m_config.hasCustomAssistantAddress && m_config.hasCustomAssistantAddress())
        return failedFuture<Answers>(std::make_exception_ptr(
            std::runtime_error("The question call is not available with a custom assistant address")));
    const std::optional<QString> token = m_config.backend.token ? m_config.backend.token() : std::nullopt;
    if (!token || token->isEmpty())
        return failedFuture<Answers>(std::make_exception_ptr(std::runtime_error("No account token")));
    QFuture<QStringList> names =
        m_config.integrationNames ? m_config.integrationNames() : readyFuture(QStringList());
    HttpClient *client = &m_client;
    const Config config = m_config;
    const QByteArray bearer = "Bearer " + token->toUtf8();
    return names
        .then(uiThread(),
              [client, config, bearer, question, history](QStringList integrations) {
                  integrations.removeDuplicates();
                  ValueList past;
                  for (const ChatQandA &entry : history)
                      past.push_back(entry.toMap());
                  const Value body = Value::map(
                      {{"question", question + QStringLiteral(" integrations: ") + integrations.join(", ")},
                       {"history", Value(std::move(past))}});
                  const QUrl url(
                      (config.backend.backendBaseAddress ? config.backend.backendBaseAddress() : QString()) +
                      QStringLiteral("/api/chat"));
                  return client->send(HttpRequest::json("POST", url, body, {{"Authorization", bearer}}))
                      .then([config, history](const HttpResult &result) {
                          const int status = result.statusCode();
                          const auto notify = [&config](const char *title, const char *message) {
                              if (config.backend.notifyError)
                                  config.backend.notifyError(QString::fromLatin1(title),
                                                             QString::fromLatin1(message));
                          };
                          if (status == 429) {
                              notify("Too many messages",
                                     "Please wait a few moments before sending another message");
                              return Answers{};
                          }
                          const HttpResponse *response = result.anyResponse();
                          if (status != 200 || !response || !response->data["answer"].isMap()) {
                              qandaLog().error(QStringLiteral("The question call failed (%1): ").arg(status) +
                                               (response ? QString::fromUtf8(response->body.left(2000))
                                                         : result.error().message));
                              notify("Error", "An error occurred while sending the message");
                              return Answers{};
                          }
                          Answers answers = history;
                          answers.push_back(ChatQandA::fromMap(response->data["answer"]));
                          return answers;
                      });
              })
        .unwrap();
}

} // namespace zavoriz
