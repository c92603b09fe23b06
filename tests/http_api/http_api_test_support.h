#pragma once

#include "data/database.h"
#include "http_api/http_api_server.h"

#include <httplib.h>

#include <QTemporaryDir>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace zavoriz::httpapitest {

// A real API server on 127.0.0.1 and a free port over a fresh database and data folder.
class HttpApiFixture {
public:
    explicit HttpApiFixture(std::optional<HttpServerSettings> authentication = std::nullopt)
    {
        HttpApiServices services;
        services.database = &database;
        services.dataDirectory = dir.path();
        services.queryContext.database = &database;
        server = std::make_unique<HttpApiServer>(0, std::move(authentication), services);
        server->start();
    }
    ~HttpApiFixture()
    {
        server->stop();
    }

    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", server->port());
        c.set_keep_alive(false);
        return c;
    }

    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    std::unique_ptr<HttpApiServer> server;
};

inline Value bodyOf(const httplib::Result &r)
{
    return Value::parseJson(r->body).value_or(Value());
}

// Settings with Basic authentication for "athlete" and "secret".
inline HttpServerSettings athleteSettings()
{
    HttpServerSettings s;
    s.enabled = true;
    s.username = QStringLiteral("athlete");
    s.setPassword(QStringLiteral("secret"));
    return s;
}

inline std::string basicHeader(const std::string &credentials)
{
    return "Basic " + QByteArray::fromStdString(credentials).toBase64().toStdString();
}

// A stream of answers as the server wrote it, each answer's head and body (its Content-Length
// bytes; where the head sets none, no body) handed to `rewrite` and put together again. `lengthAt`
// is where "Content-Length: " stands in the head, or npos. What follows the last whole head is
// kept as it is.
inline std::string
rewriteAnswers(const std::string &answers,
               const std::function<void(std::string &head, std::string &body, std::size_t lengthAt)> &rewrite)
{
    std::string out;
    for (std::size_t at = 0; at < answers.size();) {
        const std::size_t headEnd = answers.find("\r\n\r\n", at);
        if (headEnd == std::string::npos) {
            out += answers.substr(at);
            break;
        }
        std::string head = answers.substr(at, headEnd + 4 - at);
        const std::size_t lengthAt = head.find("Content-Length: ");
        const std::size_t bodyBytes =
            lengthAt == std::string::npos ? 0 : std::stoul(head.substr(lengthAt + 16));
        std::string body = answers.substr(headEnd + 4, bodyBytes);
        rewrite(head, body, lengthAt);
        out += head + body;
        at = headEnd + 4 + bodyBytes;
    }
    return out;
}

}  // namespace zavoriz::httpapitest
