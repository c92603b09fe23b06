#pragma once

#include "agent/api/streaming_api_service.h"

#include <QFuture>
#include <QString>

namespace zavoriz {

class HttpClient;

struct McpSessionStartRequest {
    Value toJson() const { return Value(ValueMap{}); }
};

struct McpSessionStartResponse {
    QString sessionId;
    QString message;
};

// Opens a chat session at the assistant backend ("<base>/api/v2/chat/session/start"; the
// custom assistant address is not used here). Holds no state; UI thread.
class McpApiService final {
public:
    McpApiService(HttpClient &client, AssistantBackendConfig config) : m_client(client), m_config(std::move(config)) {}

    // Fails with std::runtime_error: no token, a transport failure, a refusal ("Backend error:
    // <status>", with a notification) or an answer without the two texts.
    QFuture<McpSessionStartResponse> startSession(const McpSessionStartRequest &request = {});

private:
    HttpClient &m_client;
    AssistantBackendConfig m_config;
};

}  // namespace zavoriz
