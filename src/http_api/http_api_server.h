#pragma once

#include "settings/http_api_server_status.h"
#include "http_api/routes/http_api_routes.h"
#include "settings/settings_model.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavoriz {

// The local HTTP API: cpp-httplib on 127.0.0.1 only. One reader thread takes every connection's
// bytes until its request is complete (bounded head, body and time, a cap of unauthenticated
// connections per client; see HttpConnectionDispatcher); the workers then run the request chain
// (which reaches the core through futures and blocks only those workers), except for the quick
// routes of a client that passed, or needs no, authentication: the reader answers those itself,
// reading a plain one and writing its answer without the toolkit (the same bytes). Bodies over
// 1 MiB are refused with 413; every refusal gets a JSON body. Basic authentication applies when the
// settings hold both a user name and a password (hashed). start() and stop() from one thread;
// the destructor stops.
class HttpApiServer final {
public:
    static constexpr qsizetype maxBodyBytes = 1024 * 1024;
    static constexpr int workerCount = 16;

    HttpApiServer(int port, std::optional<HttpServerSettings> authentication, HttpApiServices services);
    ~HttpApiServer();
    HttpApiServer(const HttpApiServer &) = delete;
    HttpApiServer &operator=(const HttpApiServer &) = delete;

    int port() const; // the bound port once running (the free one picked for port 0)
    bool isRunning() const;
    QString url() const; // "http://127.0.0.1:<port>"
    bool hasAuthentication() const;
    int connectionCount() const; // the connections held open now

    // Binds and starts serving; throws std::runtime_error when the port cannot be bound.
    // Logs a warning and does nothing when already running.
    void start();
    void stop();

    // How serveBytes answers the requests without a body: as the running server does (from
    // their bytes alone where they are plain), or all through the toolkit's request processing, as the
    // server did before it answered them without, so that both can be held side by side.
    enum class QuickRequests { AsServed, ThroughToolkit };

    // One connection's bytes, arriving in the pieces of `reads`, served on the calling thread
    // without a socket, through the same reader, request chain and router as the running server
    // (without its time-outs, caps and holds); the answers as the client would read them. Need
    // not be started. The fuzz target's way in.
    std::string serveBytes(const std::vector<std::string_view> &reads,
                           QuickRequests quick = QuickRequests::AsServed);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Set running once the process-wide server has started. Lives for the process.
HttpApiServerStatus &httpApiServerRunningStream();
// The process-wide server: created by the first call with that port; later calls keep the port
// and replace the authentication settings only when given (effective before the start only).
HttpApiServer &getHttpApiServer(std::optional<HttpServerSettings> authentication, int port,
                                const HttpApiServices &services);
bool isHttpApiServerRunning();
// Starts the process-wide server when `enabled`; the future fails with the binding error.
QFuture<void> startHttpApiServerFromSettings(const HttpServerSettings &settings,
                                             const HttpApiServices &services);

} // namespace zavoriz
