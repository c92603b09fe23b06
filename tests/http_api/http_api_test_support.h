#pragma once

#include "data/database.h"
#include "http_api/http_api_server.h"

#include <httplib.h>

#include <QTemporaryDir>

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

}  // namespace zavoriz::httpapitest
