#include "http_api/http_api_server.h"

#include "http_api/http_connection_dispatcher.h"
#include "http_api/http_request_reader.h"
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

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

// The reason phrase of a status as the toolkit writes it in a status line: exported by the
// library this program links, though its header does not declare it.
namespace httplib::detail {
const char *status_message(int status);
}

namespace zavoriz {

namespace {

Logger httpServerLog()
{
    return getLogger(QStringLiteral("HttpApi"));
}

// The chain's answer to a request; the chain answers every failure itself, this is a last guard.
ApiResponse answerThroughChain(const ApiHandler &handler, const ApiRequest &request)
{
    try {
        return handler(request);
    } catch (...) {
        httpServerLog().error(QStringLiteral("HTTP API: a request failed outside the chain"),
                              describeException(std::current_exception()));
        return ApiResponse::json(
            500, http_api::ApiError::internalServerError(QStringLiteral("An internal server error occurred"))
                     .toJsonText());
    }
}

// The JSON body the toolkit's refusals get (oversize body, malformed request line), and any
// answer of 400 or more that has none.
QByteArray refusalBody(int status)
{
    const QString message = status == 413 ? QStringLiteral("Request body exceeds the limit of 1 MiB")
                                          : http_api::httpReasonPhrase(status);
    return http_api::ApiError::withStatus(status, message).toJsonText();
}

// Header names and values as the chain's request holds them. A client sends the same ones again
// and again (its Host, its credentials, the names of its headers): each thread keeps the texts it
// made last in a small table, one per slot of their hash, and a repeated one is shared instead of
// made again. Long ones are always made anew, so that the table holds little.
QByteArray sharedBytes(std::string_view bytes)
{
    constexpr std::size_t maxShared = 160;
    constexpr std::size_t slotCount = 256;
    if (bytes.empty())
        return QByteArray("", 0); // empty, not null, as the toolkit's empty text becomes
    if (bytes.size() > maxShared)
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    thread_local std::array<QByteArray, slotCount> kept;
    std::uint32_t hash = 2166136261U;
    for (const char ch : bytes)
        hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619U;
    QByteArray &slot = kept[hash % slotCount];
    if (std::string_view(slot.constData(), std::size_t(slot.size())) != bytes)
        slot = QByteArray(bytes.data(), qsizetype(bytes.size()));
    return slot;
}

// The text of the last bytes made into one, per thread and use: a client's address, a path.
struct LastText {
    std::string bytes;
    QString text;

    const QString &of(std::string_view next)
    {
        if (text.isNull() || next != bytes) {
            bytes = next;
            text = QString::fromUtf8(next.data(), qsizetype(next.size()));
        }
        return text;
    }
};

const QString &peerText(const std::string &client)
{
    thread_local LastText last;
    return last.of(client);
}

const QString &requestedUriOf(std::string_view host, const QString &path)
{
    thread_local std::string lastHost;
    thread_local QString lastPath;
    thread_local QString lastUri;
    if (lastUri.isNull() || host != lastHost || path != lastPath) {
        lastHost = host;
        lastPath = path;
        lastUri = QStringLiteral("http://") + QString::fromUtf8(host.data(), qsizetype(host.size())) + path;
    }
    return lastUri;
}

// The method as the chain's request holds it (upper case): those of the routes share one text each.
QByteArray methodOf(const std::string &method)
{
    static const QByteArray known[] = {QByteArrayLiteral("GET"),    QByteArrayLiteral("POST"),
                                       QByteArrayLiteral("PUT"),    QByteArrayLiteral("PATCH"),
                                       QByteArrayLiteral("DELETE"), QByteArrayLiteral("OPTIONS"),
                                       QByteArrayLiteral("HEAD")};
    for (const QByteArray &name : known) {
        if (std::string_view(name.constData(), std::size_t(name.size())) == method)
            return name;
    }
    return QByteArray::fromStdString(method).toUpper();
}

ApiRequest toApiRequest(const httplib::Request &req)
{
    ApiRequest request;
    request.method = methodOf(req.method);
    thread_local LastText lastPath;
    request.path = lastPath.of(req.path);
    for (const auto &[name, value] : req.params)
        request.query.append({QString::fromStdString(name), QString::fromStdString(value)});
    request.headers.reserve(qsizetype(req.headers.size()));
    for (const auto &[name, value] : req.headers)
        request.headers.append({sharedBytes(name), sharedBytes(value)});
    request.body = QByteArray::fromStdString(req.body);
    request.peerAddress = peerText(req.remote_addr);
    // The toolkit's first Host, up to a NUL byte as its lookup gives it.
    const std::string_view host = httplib::detail::get_header_value(req.headers, "Host", 0, "");
    request.requestedUri = requestedUriOf(host, request.path);
    if (!req.params.empty()) {
        QStringList pairs;
        for (const auto &[name, value] : req.params)
            pairs << QString::fromStdString(name) + QLatin1Char('=') + QString::fromStdString(value);
        request.requestedUri += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
    }
    return request;
}

// The chain's answer in the toolkit's response: its headers one by one (the content type as the
// toolkit's own), the body copied once.
void writeResponse(const ApiResponse &response, httplib::Response &res)
{
    res.status = response.statusCode;
    thread_local std::string name; // kept between answers: set_header copies them
    thread_local std::string value;
    const QByteArray *contentType = nullptr; // the last one
    for (const auto &[key, text] : response.headers) {
        if (key.compare("content-type", Qt::CaseInsensitive) == 0) {
            contentType = &text;
            continue;
        }
        name.assign(key.constData(), std::size_t(key.size()));
        value.assign(text.constData(), std::size_t(text.size()));
        res.set_header(name, value);
    }
    if (contentType && !contentType->isEmpty()) {
        value.assign(contentType->constData(), std::size_t(contentType->size()));
        res.set_content(response.body.constData(), std::size_t(response.body.size()), value);
    } else {
        res.body.assign(response.body.constData(), std::size_t(response.body.size()));
    }
}
// A GET or OPTIONS in the plain form that the toolkit's parsing reads as its bytes say, made
// into the chain's request without it: the request line "GET <path> HTTP/1.1" (or OPTIONS), the
// path a "/" and printable ASCII without escapes, query or fragment (the toolkit takes such a path
// as it is), then lines of printable ASCII, each a name up to its first colon and a value (spaces
// around it dropped), as the toolkit reads them: a line without a colon or without a value is no
// header. Anything else is left to the toolkit (false): another line or version, a query, a value
// with "%" (the toolkit decodes escapes in values), control bytes, a line longer than the
// toolkit's line buffer, and the headers after which the toolkit answers otherwise than the chain
// says or reads a body (compression, ranges, expectations, a body's length or coding). `close`:
// the first Connection header is "close", as the toolkit asks.
bool readPlainQuickRequest(std::string_view bytes, const std::string &client, ApiRequest &request,
                           bool &close)
{
    static constexpr std::string_view get = "GET ";
    static constexpr std::string_view options = "OPTIONS ";
    static constexpr std::string_view version = " HTTP/1.1\r\n";
    static constexpr std::string_view toolkitHeaders[] = {"accept-encoding", "content-length", "expect",
                                                          "range", "transfer-encoding"};
    constexpr std::size_t maxLineBytes = 2000;
    std::size_t at = 0;
    if (bytes.starts_with(get)) {
        request.method = QByteArrayLiteral("GET");
        at = get.size();
    } else if (bytes.starts_with(options)) {
        request.method = QByteArrayLiteral("OPTIONS");
        at = options.size();
    } else {
        return false;
    }
    const std::size_t pathEnd = bytes.find(' ', at);
    if (pathEnd == std::string_view::npos || pathEnd - at > maxLineBytes ||
        bytes.substr(pathEnd, version.size()) != version || bytes[at] != '/')
        return false;
    const std::string_view path = bytes.substr(at, pathEnd - at);
    for (const char ch : path) {
        if (ch <= ' ' || ch > '~' || ch == '%' || ch == '?' || ch == '#' || ch == '\\')
            return false;
    }
    if (path == "/health") {
        static const QString health = QStringLiteral("/health");
        request.path = health;
    } else if (path == "/") {
        static const QString root = QStringLiteral("/");
        request.path = root;
    } else {
        thread_local LastText lastPath;
        request.path = lastPath.of(path);
    }
    at = pathEnd + version.size();
    std::string_view host;
    bool connectionSeen = false;
    close = false;
    qsizetype lines = 0;
    for (std::size_t line = bytes.find("\r\n", at); line != std::string_view::npos;
         line = bytes.find("\r\n", line + 2))
        ++lines;
    request.headers.reserve(lines);
    for (;;) {
        const std::size_t end = bytes.find("\r\n", at);
        if (end == std::string_view::npos || end - at > maxLineBytes)
            return false;
        if (end == at) { // the blank line: the whole request
            if (end + 2 != bytes.size())
                return false;
            break;
        }
        const std::string_view line = bytes.substr(at, end - at);
        at = end + 2;
        for (const char ch : line) {
            const auto byte = static_cast<unsigned char>(ch);
            if (byte < 0x20 || byte >= 0x7f)
                return false;
        }
        // The toolkit takes a line without a colon, or with nothing after it, for no header.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view value = line.substr(colon + 1);
        if (value.find('%') != std::string_view::npos)
            return false;
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        while (!value.empty() && value.back() == ' ')
            value.remove_suffix(1);
        if (value.empty())
            continue;
        const std::string_view name = line.substr(0, colon); // as it is: the toolkit's key
        for (const std::string_view special : toolkitHeaders) {
            if (equalsIgnoringAsciiCase(name, special))
                return false;
        }
        if (!connectionSeen && equalsIgnoringAsciiCase(name, "connection")) {
            connectionSeen = true;
            close = value == "close";
        }
        if (host.data() == nullptr && equalsIgnoringAsciiCase(name, "host"))
            host = value;
        request.headers.append({sharedBytes(name), sharedBytes(value)});
    }
    request.peerAddress = peerText(client);
    request.requestedUri = requestedUriOf(host, request.path);
    return true;
}

// The chain's answer written as the toolkit writes it for a GET or OPTIONS its handler answered (the
// header conversion of writeResponse, then the toolkit's own steps): the content type under the
// toolkit's name, the other headers that hold no line break; an answer of 400 or more without
// a body gets the refusal body; Content-Length; "Connection: close" or the keep-alive terms;
// text/plain for a body without a type; all in the toolkit's order of names (case aside, one
// name's in the order set), each name and value up to a NUL byte (where the toolkit also stops
// looking for line breaks); then the body.
void writeLikeTheToolkit(const ApiResponse &response, bool close, std::string &out)
{
    struct Line {
        std::string_view name;
        std::string_view value;
        std::uint64_t order = 0; // the name's first eight bytes in lower case, the first the most significant
    };
    static thread_local std::vector<Line> lines; // kept between answers: no allocation per answer
    lines.clear();
    const auto view = [](const QByteArray &bytes) {
        return std::string_view(bytes.data(), std::size_t(bytes.size()));
    };
    const auto upToNul = [](std::string_view text) { return text.substr(0, text.find('\0')); };
    const auto hasLineBreak = [&](std::string_view text) {
        return upToNul(text).find_first_of("\r\n") != std::string_view::npos;
    };
    const auto set = [&](std::string_view name, std::string_view value) {
        if (hasLineBreak(name) || hasLineBreak(value))
            return;
        std::uint64_t order = 0;
        for (std::size_t i = 0; i < 8; ++i)
            order = order << 8 | (i < name.size() ? static_cast<unsigned char>(asciiLower(name[i])) : 0U);
        lines.push_back({name, value, order});
    };
    const auto has = [&](std::string_view name) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const Line &l) { return equalsIgnoringAsciiCase(l.name, name); });
    };
    std::optional<std::string_view> contentType;
    for (const auto &[name, value] : response.headers) {
        if (equalsIgnoringAsciiCase(view(name), "content-type"))
            contentType = view(value);
        else
            set(view(name), view(value));
    }
    std::string_view body = view(response.body);
    if (contentType && !contentType->empty())
        set("Content-Type", *contentType);
    QByteArray refusal;
    if (response.statusCode >= 400 && body.empty()) {
        refusal = refusalBody(response.statusCode);
        body = view(refusal);
        std::erase_if(lines, [&](const Line &l) { return equalsIgnoringAsciiCase(l.name, "content-type"); });
        set("Content-Type", "application/json");
    }
    const std::string length = std::to_string(body.size());
    if (!body.empty())
        set("Content-Length", length);
    static const std::string keepAlive = "timeout=" + std::to_string(CPPHTTPLIB_KEEPALIVE_TIMEOUT_SECOND) +
                                         ", max=" + std::to_string(CPPHTTPLIB_KEEPALIVE_MAX_COUNT);
    if (close)
        set("Connection", "close");
    else
        set("Keep-Alive", keepAlive);
    if (!has("Content-Type") && !body.empty())
        set("Content-Type", "text/plain");
    if (!has("Content-Length") && body.empty())
        set("Content-Length", "0");
    // In the order of names (case aside), those of one name as set: an insertion sort, stable and
    // without a buffer, over a dozen lines. Names whose first eight bytes differ compare by those
    // (a shorter name is padded with zeros, as it comes first); the others byte by byte.
    const auto before = [](const Line &a, const Line &b) {
        if (a.order != b.order)
            return a.order < b.order;
        return std::lexicographical_compare(
            a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
                return static_cast<unsigned char>(asciiLower(x)) < static_cast<unsigned char>(asciiLower(y));
            });
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const Line line = lines[i];
        std::size_t j = i;
        for (; j > 0 && before(line, lines[j - 1]); --j)
            lines[j] = lines[j - 1];
        lines[j] = line;
    }
    out.reserve(out.size() + 64 + body.size() + lines.size() * 48);
    out += "HTTP/1.1 ";
    out += std::to_string(response.statusCode);
    out += ' ';
    out += httplib::detail::status_message(response.statusCode);
    out += "\r\n";
    for (const Line &line : lines) {
        out += upToNul(line.name);
        out += ": ";
        out += upToNul(line.value);
        out += "\r\n";
    }
    out += "\r\n";
    out += body;
}

// The value of the first header `name` (lower case) in a request head, trimmed, in place.
std::optional<QByteArrayView> headerValue(std::string_view head, std::string_view name)
{
    std::size_t at = head.find("\r\n");
    while (at != std::string_view::npos && at + 2 < head.size()) {
        const std::size_t start = at + 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string_view line =
            head.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (line.size() > name.size() && line[name.size()] == ':' &&
            equalsIgnoringAsciiCase(line.substr(0, name.size()), name))
            return QByteArrayView(line.data() + name.size() + 1, qsizetype(line.size() - name.size() - 1))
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
    ApiHandler handler; // the request chain around the router
    DispatchedServer server;
    std::unique_ptr<HttpConnectionDispatcher> dispatcher;
    std::thread thread;
    std::atomic<bool> running{false};
    int listeningSocket = -1;

    void prepare();
    HttpConnectionDispatcher::Verdict classify(std::string_view head, const std::string &client) const;
    bool answerQuick(std::string_view request, const std::string &client, std::string &answer,
                     bool &close) const;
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
    handler = createHttpApiHandler(createHttpApiRouter(services), guard);
    server.set_payload_max_length(size_t(maxBodyBytes));
    auto serve = [handler = handler](const httplib::Request &req, httplib::Response &res) {
        writeResponse(answerThroughChain(handler, toApiRequest(req)), res);
    };
    const std::string anyPath = ".*";
    server.Get(anyPath, serve);
    server.Post(anyPath, serve);
    server.Put(anyPath, serve);
    server.Patch(anyPath, serve);
    server.Delete(anyPath, serve);
    server.Options(anyPath, serve);
    // A request without a body for the toolkit to read (GET, HEAD, OPTIONS, and none declared)
    // goes to the chain before the toolkit's routing, which would match ".*" against its path, a
    // regular expression's run per request, to come to the same handler. That pattern's "."
    // takes any byte but a line break: a path with one (decoded from an escape) matches no route
    // and is left to the toolkit's answer, as before.
    server.set_pre_routing_handler(
        httplib::Server::HandlerWithResponse([serve](const httplib::Request &req, httplib::Response &res) {
            static const std::string length = "Content-Length";
            static const std::string coding = "Transfer-Encoding";
            const bool bodiless = (req.method == "GET" || req.method == "HEAD" || req.method == "OPTIONS") &&
                                  !req.has_header(length) && !req.has_header(coding);
            if (!bodiless || req.path.find_first_of("\r\n") != std::string::npos)
                return httplib::Server::HandlerResponse::Unhandled;
            serve(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Refusals of the toolkit itself (oversize body, malformed request line) get a JSON body.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            static const std::string json = "application/json";
            const QByteArray body = refusalBody(res.status);
            res.set_content(body.constData(), std::size_t(body.size()), json);
            return httplib::Server::HandlerResponse::Handled;
        }));
    prepared = true;
}

// A client whose credentials passed before goes first, and its connections leave the cap of
// unauthenticated ones: wrong passwords, each a slow hash check, and a crowd of connections from
// the same address then cannot keep it waiting. Credentials not accepted before wait out their
// source's back-off in the reader. A quick route is answered on the reader thread when nothing
// slow can come before its answer: without authentication, or with credentials accepted before.
HttpConnectionDispatcher::Verdict HttpApiServer::Impl::classify(std::string_view head,
                                                                const std::string &client) const
{
    HttpConnectionDispatcher::Verdict verdict;
    const bool quick = isQuickRequestLine(head);
    if (!guard) {
        verdict.quick = quick;
        return verdict;
    }
    const std::optional<QByteArrayView> header = headerValue(head, "authorization");
    if (!header)
        return verdict;
    // Looked up over the head's own bytes: the set only compares them.
    verdict.authenticated = guard->isRemembered(QByteArray::fromRawData(header->data(), header->size()));
    if (!verdict.authenticated)
        verdict.hold = guard->backOff(peerText(client));
    verdict.quick = quick && verdict.authenticated;
    return verdict;
}

// A request in its plain form (a quick one on the reader thread, any other on a worker),
// answered through the chain without the toolkit's request processing (the toolkit's parsing and writing of a
// request cost as much as the whole chain); the answer's bytes are those the toolkit would write.
bool HttpApiServer::Impl::answerQuick(std::string_view request, const std::string &client,
                                      std::string &answer, bool &close) const
{
    ApiRequest apiRequest;
    if (!readPlainQuickRequest(request, client, apiRequest, close))
        return false;
    writeLikeTheToolkit(answerThroughChain(handler, apiRequest), close, answer);
    return true;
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
        Impl *impl = m_impl.get();
        m_impl->dispatcher = std::make_unique<HttpConnectionDispatcher>(
            connectionLimits(),
            [&server](httplib::Stream &stream, bool &close) { server.serve(stream, close); },
            [impl](std::string_view head, const std::string &client) { return impl->classify(head, client); },
            [impl](std::string_view request, const std::string &client, std::string &answer, bool &close) {
                return impl->answerQuick(request, client, answer, close);
            });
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

std::string HttpApiServer::serveBytes(const std::vector<std::string_view> &reads, QuickRequests quick)
{
    m_impl->prepare();
    std::string answers;
    answers.reserve(4096); // a few answers: one block, not one per doubling
    DispatchedServer &server = m_impl->server;
    Impl *impl = m_impl.get();
    HttpConnectionDispatcher::Classify classify;
    HttpConnectionDispatcher::AnswerQuick answerQuick;
    if (quick == QuickRequests::AsServed) {
        classify = [impl](std::string_view head, const std::string &client) {
            return impl->classify(head, client);
        };
        answerQuick = [impl](std::string_view request, const std::string &client, std::string &answer,
                             bool &close) { return impl->answerQuick(request, client, answer, close); };
    }
    HttpConnectionDispatcher::serveBytes(
        connectionLimits(), [&server](httplib::Stream &stream, bool &close) { server.serve(stream, close); },
        reads, answers, classify, answerQuick);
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
