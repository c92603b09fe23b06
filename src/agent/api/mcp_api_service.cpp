/*
 * Turns one POST into a future that holds either a complete session answer or an exception. The
 * address and the token are read through the config's callbacks on each call, so a changed account
 * counts from the next call on. The continuation checks transport, then status, then the shape of
 * the data; the first check that fails throws, and that throw is what fails the future.
 */
#include "agent/api/mcp_api_service.h"

#include "platform/http_client.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QUrl>

#include <stdexcept>

namespace zavoriz {

QFuture<McpSessionStartResponse> McpApiService::startSession(const McpSessionStartRequest &request)
{
    const std::optional<QString> token = m_config.token ? m_config.token() : std::nullopt;
    if (!token || token->isEmpty())
        return failedFuture<McpSessionStartResponse>(std::make_exception_ptr(std::runtime_error("No account token")));
    const QUrl url((m_config.backendBaseAddress ? m_config.backendBaseAddress() : QString())
                   + QStringLiteral("/api/v2/chat/session/start"));
    // Copied, so the continuation needs neither this service nor its config when the answer
    // arrives.
    auto notify = m_config.notifyError;
    return andThen(
        m_client.send(HttpRequest::json("POST", url, request.toJson(),
                                        {{"Authorization", "Bearer " + token->toUtf8()}})),
        [notify](const HttpResult &result) {
            if (!result.isOk())
                throw std::runtime_error(result.error().message.toStdString());
            const HttpResponse &response = result.response();
            if (response.statusCode != 200) {
                getLogger(QStringLiteral("McpApi")).error(QStringLiteral("Starting an assistant session was refused: ")
                                                          + QString::fromUtf8(response.body.left(2000)));
                if (notify)
                    notify(QStringLiteral("MCP Error"), QStringLiteral("An error occurred while starting the session"));
                throw std::runtime_error(QStringLiteral("Backend error: %1").arg(response.statusCode).toStdString());
            }
            const Value &data = response.data;
            // Both fields must be texts. An empty text passes; a number or a null in either one
            // fails the start.
            if (!data.isMap() || !data["session_id"].isString() || !data["message"].isString())
                throw std::runtime_error("The session start answer lacks session_id or message");
            return McpSessionStartResponse{data["session_id"].toQString(), data["message"].toQString()};
        });
}

}  // namespace zavoriz
