#include "http_api/http_api_server.h"

#include "http_api/http_connection_dispatcher.h"
#include "http_api/middleware/http_api_middleware.h"
#include "http_api/models/api_error.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <httplib.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QMutex>
#include <QPromise>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace zavoriz {

namespace {

Logger httpServerLog()
{
    return getLogger(QStringLiteral("HttpApi"));
}

ApiRequest toApiRequest(const httplib::Request &req)
{
    ApiRequest request;
    request.method = QByteArray::fromStdString(req.method).toUpper();
    request.path = QString::fromStdString(req.path);
    for (const auto &[name, value] : req.params)
        request.query.append({QString::fromStdString(name), QString::fromStdString(value)});
    for (const auto &[name, value] : req.headers)
        request.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    request.body = QByteArray::fromStdString(req.body);
    request.peerAddress = QString::fromStdString(req.remote_addr);
    QString uri =
        QStringLiteral("http://") + QString::fromStdString(req.get_header_value("Host")) + request.path;
    if (!req.params.empty()) {
        QStringList pairs;
        for (const auto &[name, value] : req.params)
            pairs << QString::fromStdString(name) + QLatin1Char('=') + QString::fromStdString(value);
        uri += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
    }
    request.requestedUri = uri;
    return request;
}

void writeResponse(const ApiResponse &response, httplib::Response &res)
{
    res.status = response.statusCode;
    std::string contentType;
    for (const auto &[name, value] : response.headers) {
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            contentType = value.toStdString();
        else
            res.set_header(name.toStdString(), value.toStdString());
    }
    if (!contentType.empty())
        res.set_content(response.body.toStdString(), contentType);
    else
        res.body = response.body.toStdString();
}

// The value of the first header `name` (lower case) in a request head, trimmed.
std::optional<QByteArray> headerValue(std::string_view head, std::string_view name)
{
    std::size_t at = head.find("\r\n");
    while (at != std::string_view::npos && at + 2 < head.size()) {
        const std::size_t start = at + 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string_view line =
            head.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (line.size() > name.size() && line[name.size()] == ':' &&
            QByteArray::fromRawData(line.data(), qsizetype(name.size()))
                    .compare(QByteArray::fromRawData(name.data(), qsizetype(name.size())),
                             Qt::CaseInsensitive) == 0)
            return QByteArray(line.data() + name.size() + 1, qsizetype(line.size() - name.size() - 1))
                .trimmed();
        at = end;
    }
    return std::nullopt;
}

// Whether the request line at the front of a head ("GET /health HTTP/1.1") asks a quick route.
bool isQuickRequestLine(std::string_view head)
{
    const std::string_view line = head.substr(0, head.find("\r\n"));
    const std::size_t methodEnd = line.find(' ');
    if (methodEnd == std::string_view::npos)
        return false;
    const std::size_t targetEnd = line.find(' ', methodEnd + 1);
    if (targetEnd == std::string_view::npos)
        return false;
    return isQuickRoute(line.substr(0, methodEnd), line.substr(methodEnd + 1, targetEnd - methodEnd - 1));
}

// The toolkit's request processing behind our own connection handling: its accept loop hands
// each socket to the dispatcher, whose workers give it complete requests only.
class DispatchedServer final : public httplib::Server {
public:
    DispatchedServer()
    {
        // The accept loop runs the "task" at once: adopting a socket never blocks.
        new_task_queue = [] { return new InlineQueue; };
    }

    void setDispatcher(HttpConnectionDispatcher *dispatcher) { m_dispatcher = dispatcher; }

    void serve(httplib::Stream &stream, bool &close)
    {
        bool closed = false;
        const bool written = process_request(stream, false, closed, nullptr);
        close = closed || !written;
    }

private:
    struct InlineQueue final : httplib::TaskQueue {
        void enqueue(std::function<void()> fn) override { fn(); }
        void shutdown() override {}
    };

    bool process_and_close_socket(socket_t sock) override
    {
        if (m_dispatcher) {
            m_dispatcher->adopt(sock);
        } else {
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
        }
        return true;
    }

    HttpConnectionDispatcher *m_dispatcher = nullptr;
};

HttpConnectionLimits connectionLimits()
{
    HttpConnectionLimits limits;
    limits.maxBodyBytes = size_t(HttpApiServer::maxBodyBytes);
    limits.workerCount = HttpApiServer::workerCount;
    return limits;
}

} // namespace

struct HttpApiServer::Impl {
    int port = 0;
    std::optional<HttpServerSettings> authentication;
    HttpApiServices services;
    bool prepared = false;
    std::shared_ptr<BasicAuthGuard> guard;
    DispatchedServer server;
    std::unique_ptr<HttpConnectionDispatcher> dispatcher;
    std::thread thread;
    std::atomic<bool> running{false};
    int listeningSocket = -1;

    void prepare();
};

HttpApiServer::HttpApiServer(int port, std::optional<HttpServerSettings> authentication,
                             HttpApiServices services)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->port = port;
    if (authentication && authentication->username && authentication->password)
        m_impl->authentication = std::move(authentication);
    m_impl->services = std::move(services);
}

HttpApiServer::~HttpApiServer()
{
    stop();
}

int HttpApiServer::port() const
{
    return m_impl->port;
}

bool HttpApiServer::isRunning() const
{
    return m_impl->running;
}

QString HttpApiServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_impl->port);
}

bool HttpApiServer::hasAuthentication() const
{
    return m_impl->authentication.has_value();
}

int HttpApiServer::connectionCount() const
{
    return m_impl->dispatcher ? m_impl->dispatcher->connectionCount() : 0;
}

// The request chain and the toolkit's handlers around it, once: start() and serveBytes() share them.
void HttpApiServer::Impl::prepare()
{
    if (prepared)
        return;
    guard = authentication ? std::make_shared<BasicAuthGuard>(*authentication) : nullptr;
    const ApiHandler handler = createHttpApiHandler(createHttpApiRouter(services), guard);
    server.set_payload_max_length(size_t(maxBodyBytes));
    auto serve = [handler](const httplib::Request &req, httplib::Response &res) {
        try {
            writeResponse(handler(toApiRequest(req)), res);
        } catch (...) {
            // The chain answers every failure itself; this is a last guard.
            httpServerLog().error(QStringLiteral("HTTP API: a request failed outside the chain"),
                                  describeException(std::current_exception()));
            writeResponse(ApiResponse::json(500, http_api::ApiError::internalServerError(
                                                     QStringLiteral("An internal server error occurred"))
                                                     .toJsonText()),
                          res);
        }
    };
    const std::string anyPath = ".*";
    server.Get(anyPath, serve);
    server.Post(anyPath, serve);
    server.Put(anyPath, serve);
    server.Patch(anyPath, serve);
    server.Delete(anyPath, serve);
    server.Options(anyPath, serve);
    // Refusals of the toolkit itself (oversize body, malformed request line) get a JSON body.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &,
                                                                     httplib::Response &res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        const QString message = res.status == 413 ? QStringLiteral("Request body exceeds the limit of 1 MiB")
                                                  : http_api::httpReasonPhrase(res.status);
        res.set_content(http_api::ApiError::withStatus(res.status, message).toJsonText().toStdString(),
                        "application/json");
        return httplib::Server::HandlerResponse::Handled;
    }));
    prepared = true;
}

void HttpApiServer::start()
{
    if (m_impl->running) {
        httpServerLog().warning(
            QStringLiteral("HTTP API server is already running on port %1").arg(m_impl->port));
        return;
    }
    try {
        m_impl->prepare();
        DispatchedServer &server = m_impl->server;
        // A client whose credentials passed before goes first, and its connections leave the
        // cap of unauthenticated ones: wrong passwords, each a slow hash check, and a crowd of
        // connections from the same address then cannot keep it waiting. Credentials not
        // accepted before wait out their source's back-off in the reader.
        // A quick route is answered on the reader thread when nothing slow can come before its
        // answer: without authentication, or with credentials accepted before.
        HttpConnectionDispatcher::Classify classify = [guard = m_impl->guard](std::string_view head,
                                                                              const std::string &client) {
            HttpConnectionDispatcher::Verdict verdict;
            const bool quick = isQuickRequestLine(head);
            if (!guard) {
                verdict.quick = quick;
                return verdict;
            }
            const std::optional<QByteArray> header = headerValue(head, "authorization");
            if (!header)
                return verdict;
            verdict.authenticated = guard->isRemembered(*header);
            if (!verdict.authenticated)
                verdict.hold = guard->backOff(QString::fromStdString(client));
            verdict.quick = quick && verdict.authenticated;
            return verdict;
        };
        m_impl->dispatcher = std::make_unique<HttpConnectionDispatcher>(
            connectionLimits(),
            [&server](httplib::Stream &stream, bool &close) { server.serve(stream, close); },
            std::move(classify));
        server.setDispatcher(m_impl->dispatcher.get());
        // Address reuse only: no SO_REUSEPORT, so no other process can bind the same port and
        // take a share of the connections. A connection is accepted once its first bytes are
        // there (or after a second without any): the reader then finds a client's request with
        // the connection, and one with credentials accepted before is admitted whatever a crowd
        // of idle connections from the same address holds.
        server.set_socket_options([impl = m_impl.get()](int socket) {
            int yes = 1;
            ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
            int deferSeconds = 1;
            ::setsockopt(socket, IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof(deferSeconds));
            impl->listeningSocket = socket;
        });
        // Headers and body go out in separate writes: without this, the body waits for the
        // client's delayed acknowledgement (tens of milliseconds per request).
        server.set_tcp_nodelay(true);
        if (m_impl->port == 0) {
            const int bound = server.bind_to_any_port("127.0.0.1");
            if (bound <= 0)
                throw std::runtime_error("cannot bind 127.0.0.1 to a free port");
            m_impl->port = bound;
        } else if (!server.bind_to_port("127.0.0.1", m_impl->port)) {
            throw std::runtime_error(
                QStringLiteral("cannot bind 127.0.0.1:%1").arg(m_impl->port).toStdString());
        }
        // The toolkit listens with a queue of 5 pending connections; a burst of clients beyond
        // that would see connections dropped, so the queue is widened on the bound socket.
        if (m_impl->listeningSocket >= 0)
            ::listen(m_impl->listeningSocket, SOMAXCONN);
        m_impl->thread = std::thread([&server] { server.listen_after_bind(); });
        // The socket listens already; wait until the accept loop runs, so that stop() cannot
        // come before it (the loop would then never end).
        for (int i = 0; i < 5000 && !server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_impl->running = true;
        httpServerLog().info(QStringLiteral("HTTP API server started on ") + url());
    } catch (...) {
        httpServerLog().error(QStringLiteral("Failed to start HTTP API server on port %1").arg(m_impl->port),
                              describeException(std::current_exception()));
        throw;
    }
}

std::string HttpApiServer::serveBytes(const std::vector<std::string_view> &reads)
{
    m_impl->prepare();
    std::string answers;
    DispatchedServer &server = m_impl->server;
    HttpConnectionDispatcher::serveBytes(
        connectionLimits(), [&server](httplib::Stream &stream, bool &close) { server.serve(stream, close); },
        reads, answers);
    return answers;
}

void HttpApiServer::stop()
{
    if (m_impl->thread.joinable()) {
        m_impl->server.stop();
        m_impl->thread.join();
    }
    if (m_impl->dispatcher) {
        m_impl->dispatcher->stop();
        m_impl->server.setDispatcher(nullptr);
        m_impl->dispatcher.reset();
    }
    m_impl->running = false;
}

// Process-wide instance

namespace {

struct ProcessHttpApi {
    QMutex mutex;
    std::unique_ptr<HttpApiServer> server;
};

ProcessHttpApi &processHttpApi()
{
    static ProcessHttpApi instance;
    return instance;
}

} // namespace

HttpApiServerStatus &httpApiServerRunningStream()
{
    static HttpApiServerStatus *status = new HttpApiServerStatus(); // lives for the process
    return *status;
}

HttpApiServer &getHttpApiServer(std::optional<HttpServerSettings> authentication, int port,
                                const HttpApiServices &services)
{
    ProcessHttpApi &api = processHttpApi();
    QMutexLocker lock(&api.mutex);
    if (!api.server) {
        api.server = std::make_unique<HttpApiServer>(port, std::move(authentication), services);
    } else if (authentication && !api.server->isRunning()) {
        const int firstPort = api.server->port();
        api.server = std::make_unique<HttpApiServer>(firstPort, std::move(authentication), services);
    }
    return *api.server;
}

bool isHttpApiServerRunning()
{
    ProcessHttpApi &api = processHttpApi();
    QMutexLocker lock(&api.mutex);
    return api.server && api.server->isRunning();
}

QFuture<void> startHttpApiServerFromSettings(const HttpServerSettings &settings,
                                             const HttpApiServices &services)
{
    QPromise<void> promise;
    promise.start();
    if (!settings.enabled) {
        httpServerLog().info(QStringLiteral("The local HTTP API is disabled in the settings"));
        promise.finish();
        return promise.future();
    }
    std::optional<HttpServerSettings> authentication;
    if (settings.username && settings.password)
        authentication = settings;
    try {
        HttpApiServer &server = getHttpApiServer(authentication, int(settings.port), services);
        if (!server.isRunning()) {
            server.start();
            httpApiServerRunningStream().setRunning(true);
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
    return promise.future();
}

} // namespace zavoriz
