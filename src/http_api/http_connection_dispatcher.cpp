#include "http_api/http_connection_dispatcher.h"

#include "http_api/models/api_error.h"
#include "utils/logging/zavoriz_logger.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zavoriz {

namespace {

using Clock = std::chrono::steady_clock;

Logger dispatcherLog()
{
    return getLogger(QStringLiteral("HttpApi"));
}

constexpr std::string_view continueLine = "HTTP/1.1 100 Continue\r\n\r\n";

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A refusal the reader writes itself, in the JSON form of every other error of the API.
std::string refusal(int status, const QString &message)
{
    const std::string body = http_api::ApiError::withStatus(status, message).toJsonText().toStdString();
    return "HTTP/1.1 " + std::to_string(status) + " " + http_api::httpReasonPhrase(status).toStdString() +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

struct Connection {
    enum class State { Reading, Busy, Draining };

    int fd = -1;
    std::string client; // the peer's address: the key of the per-client limits and turns
    int port = 0;
    State state = State::Reading;
    std::string input; // bytes read and not yet served (a request, perhaps the start of the next)
    Clock::time_point deadline;
    bool requestStarted = false;
    bool peerClosed = false;
    // Where the scan of `input` stands: the head's line count and end, the body's length.
    std::size_t scanned = 0;
    int lines = 0;
    std::size_t headEnd = 0; // 0 while the head is incomplete
    bool chunked = false;
    std::size_t bodyLength = 0; // with Content-Length
    std::size_t chunkAt = 0;    // with chunks: the offset of the next chunk's size line
    bool continueSent = false;
    std::size_t requestBytes = 0; // the complete request's length, once it is
    std::size_t drainBudget = 0;
    bool closeAfter = false; // set by the worker
};

using ConnectionPtr = std::shared_ptr<Connection>;

enum class Scan { Incomplete, Complete, Refused };

// One buffered request to the toolkit's request processing; the answer goes to the socket.
class BufferedStream final : public httplib::Stream {
public:
    BufferedStream(const Connection &connection, std::chrono::milliseconds writeTimeout)
        : m_connection(connection), m_writeDeadline(Clock::now() + writeTimeout),
          m_swallowContinue(connection.continueSent)
    {
    }

    bool failed() const { return m_failed; }

    bool is_readable() const override { return m_read < m_connection.requestBytes; }
    bool is_writable() const override { return waitWritable(); }

    ssize_t read(char *ptr, size_t size) override
    {
        const std::size_t n = std::min(size, m_connection.requestBytes - m_read);
        std::memcpy(ptr, m_connection.input.data() + m_read, n);
        m_read += n;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        // The reader answered "Expect: 100-continue" already, before it had the body.
        if (m_swallowContinue && std::string_view(ptr, size) == continueLine) {
            m_swallowContinue = false;
            return ssize_t(size);
        }
        std::size_t sent = 0;
        while (sent < size) {
            const ssize_t n = ::send(m_connection.fd, ptr + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += std::size_t(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitWritable()) {
                continue;
            } else {
                m_failed = true;
                return -1;
            }
        }
        return ssize_t(size);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_connection.client;
        port = m_connection.port;
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        ip.clear();
        port = 0;
        if (::getsockname(m_connection.fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
            address.ss_family != AF_INET)
            return;
        const auto *in = reinterpret_cast<const sockaddr_in *>(&address);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
        ip = text;
        port = ntohs(in->sin_port);
    }

    // The toolkit refuses sockets from FD_SETSIZE on, as it would select() on them; this stream
    // never lets it touch the socket, so a process with many connections must not trip that check.
    socket_t socket() const override { return m_connection.fd < FD_SETSIZE ? m_connection.fd : 0; }

private:
    bool waitWritable() const
    {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_writeDeadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{m_connection.fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, int(left));
            if (r < 0 && errno == EINTR)
                continue;
            return r > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP));
        }
    }

    const Connection &m_connection;
    Clock::time_point m_writeDeadline;
    bool m_swallowContinue = false;
    std::size_t m_read = 0;
    bool m_failed = false;
};

} // namespace

struct HttpConnectionDispatcher::Impl {
    HttpConnectionLimits limits;
    Serve serve;
    Prefer prefer;
    int epollFd = -1;
    int wakeFd = -1;
    std::thread reader;
    std::vector<std::thread> workers;
    std::atomic<bool> stopping{false};

    // The connections and the per-client counts: the reader thread and adopt().
    mutable std::mutex mutex;
    std::unordered_map<int, ConnectionPtr> connections;
    std::map<std::string, int> perClient;
    std::vector<ConnectionPtr> returned; // from the workers, back to the reader
    bool trimPending = false;
    Clock::time_point nextExpiry; // reader thread only

    // Complete requests, one queue per client, the clients taking turns.
    std::mutex queueMutex;
    std::condition_variable queueReady;
    std::map<std::string, std::deque<ConnectionPtr>> queues;
    std::deque<std::string> turns;
    std::deque<ConnectionPtr> preferred;

    void runReader();
    void runWorker(bool preferredOnly);
    void wake() const
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof(one));
    }

    void readFrom(const ConnectionPtr &c);
    void examine(const ConnectionPtr &c);
    Scan scan(Connection &c, int &status, QString &message) const;
    void refuse(const ConnectionPtr &c, int status, const QString &message, std::size_t drainBudget);
    void enqueue(const ConnectionPtr &c);
    void takeBack(const ConnectionPtr &c);
    void close(const ConnectionPtr &c);
    void expire(Clock::time_point now);
    int waitMilliseconds(Clock::time_point now) const;
};

HttpConnectionDispatcher::HttpConnectionDispatcher(HttpConnectionLimits limits, Serve serve, Prefer prefer)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->limits = limits;
    m_impl->serve = std::move(serve);
    m_impl->prefer = std::move(prefer);
    m_impl->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    m_impl->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_impl->epollFd < 0 || m_impl->wakeFd < 0)
        throw std::runtime_error("cannot create the HTTP API's connection reader");
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_impl->wakeFd;
    ::epoll_ctl(m_impl->epollFd, EPOLL_CTL_ADD, m_impl->wakeFd, &event);
    m_impl->reader = std::thread([impl = m_impl.get()] { impl->runReader(); });
    for (int i = 0; i < std::max(1, limits.workerCount); ++i)
        m_impl->workers.emplace_back([impl = m_impl.get()] { impl->runWorker(false); });
    for (int i = 0; m_impl->prefer && i < limits.preferredWorkerCount; ++i)
        m_impl->workers.emplace_back([impl = m_impl.get()] { impl->runWorker(true); });
}

HttpConnectionDispatcher::~HttpConnectionDispatcher()
{
    stop();
    if (m_impl->epollFd >= 0)
        ::close(m_impl->epollFd);
    if (m_impl->wakeFd >= 0)
        ::close(m_impl->wakeFd);
}

int HttpConnectionDispatcher::connectionCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return int(m_impl->connections.size());
}

void HttpConnectionDispatcher::adopt(int socket)
{
    Impl &d = *m_impl;
    auto c = std::make_shared<Connection>();
    c->fd = socket;
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getpeername(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0 &&
        address.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&address);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
        c->client = text;
        c->port = ntohs(in->sin_port);
    }
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));

    std::lock_guard lock(d.mutex);
    int &count = d.perClient[c->client];
    if (d.stopping || count >= d.limits.maxConnectionsPerClient ||
        int(d.connections.size()) >= d.limits.maxConnections) {
        if (count == 0)
            d.perClient.erase(c->client);
        const std::string answer = refusal(503, QStringLiteral("Too many connections"));
        [[maybe_unused]] const ssize_t n =
            ::send(socket, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(socket);
        return;
    }
    ++count;
    c->deadline = Clock::now() + d.limits.idleTimeout;
    d.connections.emplace(socket, c);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = socket;
    ::epoll_ctl(d.epollFd, EPOLL_CTL_ADD, socket, &event);
}

void HttpConnectionDispatcher::stop()
{
    Impl &d = *m_impl;
    if (d.stopping.exchange(true))
        return;
    d.wake();
    if (d.reader.joinable())
        d.reader.join();
    {
        std::lock_guard lock(d.queueMutex);
        d.queues.clear();
        d.turns.clear();
        d.preferred.clear();
    }
    d.queueReady.notify_all();
    for (std::thread &worker : d.workers)
        worker.join();
    d.workers.clear();
    std::lock_guard lock(d.mutex);
    for (auto &[fd, c] : d.connections)
        ::close(fd);
    d.connections.clear();
    d.perClient.clear();
    d.returned.clear();
}

void HttpConnectionDispatcher::Impl::runReader()
{
    std::vector<epoll_event> events(256);
    while (!stopping) {
        const int n =
            ::epoll_wait(epollFd, events.data(), int(events.size()), waitMilliseconds(Clock::now()));
        if (n < 0 && errno != EINTR) {
            dispatcherLog().error(QStringLiteral("HTTP API: the connection reader stopped"),
                                  QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        std::unique_lock lock(mutex);
        for (int i = 0; i < n; ++i) {
            const int fd = events[size_t(i)].data.fd;
            if (fd == wakeFd) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t r = ::read(wakeFd, &count, sizeof(count));
                continue;
            }
            const auto it = connections.find(fd);
            if (it != connections.end()) {
                const ConnectionPtr c = it->second; // a copy: reading may close and erase it
                readFrom(c);
            }
        }
        std::vector<ConnectionPtr> back;
        back.swap(returned);
        for (const ConnectionPtr &c : back)
            takeBack(c);
        // Deadlines are looked at every 50 ms, not on every wake: a scan walks all connections.
        const auto now = Clock::now();
        if (now >= nextExpiry) {
            expire(now);
            nextExpiry = now + std::chrono::milliseconds(50);
        }
        // Large buffers of closed connections go back to the system once the rush is over.
        if (trimPending && connections.size() < 16) {
            trimPending = false;
            lock.unlock();
            ::malloc_trim(0);
        }
    }
}

int HttpConnectionDispatcher::Impl::waitMilliseconds(Clock::time_point now) const
{
    return int(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(nextExpiry - now).count() + 1));
}

void HttpConnectionDispatcher::Impl::readFrom(const ConnectionPtr &c)
{
    if (c->state == Connection::State::Busy)
        return;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::recv(c->fd, chunk, sizeof(chunk), 0);
        if (n > 0 && c->state == Connection::State::Draining) {
            c->drainBudget -= std::min(c->drainBudget, std::size_t(n));
            if (c->drainBudget == 0) {
                close(c);
                return;
            }
            continue;
        }
        if (n > 0) {
            if (!c->requestStarted) {
                c->requestStarted = true;
                c->deadline = Clock::now() + limits.requestTimeout;
            }
            // One chunk at a time: the head's scan may refuse the request before more is stored.
            c->input.append(chunk, std::size_t(n));
            break;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        c->peerClosed = true;
        break;
    }
    if (c->state == Connection::State::Draining) {
        if (c->peerClosed)
            close(c);
        return;
    }
    examine(c);
}

void HttpConnectionDispatcher::Impl::examine(const ConnectionPtr &c)
{
    int status = 0;
    QString message;
    switch (scan(*c, status, message)) {
    case Scan::Refused:
        // A body a little over the limit is read and dropped, so that its client, still sending,
        // gets to read the refusal; a far larger one is cut off.
        refuse(c, status, message,
               status == 413 && c->bodyLength > 0 ? c->bodyLength + 4096 : std::size_t(256 * 1024));
        return;
    case Scan::Complete:
        enqueue(c);
        return;
    case Scan::Incomplete:
        if (c->peerClosed)
            close(c);
        return;
    }
}

Scan HttpConnectionDispatcher::Impl::scan(Connection &c, int &status, QString &message) const
{
    // Empty lines before a request line are ignored.
    if (c.headEnd == 0 && c.scanned == 0) {
        std::size_t skip = 0;
        while (skip + 1 < c.input.size() && c.input[skip] == '\r' && c.input[skip + 1] == '\n')
            skip += 2;
        if (skip > 0)
            c.input.erase(0, skip);
        if (c.input.empty())
            c.requestStarted = false;
    }
    if (c.headEnd == 0) {
        std::size_t i = c.scanned;
        for (; i < c.input.size() && i < limits.maxHeaderBytes; ++i) {
            if (c.input[i] != '\n')
                continue;
            if (++c.lines > limits.maxHeaderCount + 1) {
                status = 431;
                message =
                    QStringLiteral("Request headers exceed the limit of %1 lines").arg(limits.maxHeaderCount);
                return Scan::Refused;
            }
            if (i >= 3 && c.input.compare(i - 3, 4, "\r\n\r\n") == 0) {
                c.headEnd = i + 1;
                break;
            }
        }
        c.scanned = i;
        if (c.headEnd == 0) {
            if (c.input.size() >= limits.maxHeaderBytes) {
                status = 431;
                message = QStringLiteral("Request headers exceed the limit of %1 KiB")
                              .arg(limits.maxHeaderBytes / 1024);
                return Scan::Refused;
            }
            return Scan::Incomplete;
        }
        // The head is whole: find how its body ends.
        const std::string_view head(c.input.data(), c.headEnd);
        std::size_t lineStart = head.find("\r\n") + 2;
        std::optional<std::string_view> length;
        bool expectContinue = false;
        while (lineStart < head.size()) {
            const std::size_t lineEnd = head.find("\r\n", lineStart);
            const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 2;
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                continue;
            const std::string_view name = trimmed(line.substr(0, colon));
            const std::string_view value = trimmed(line.substr(colon + 1));
            if (equalsIgnoringCase(name, "content-length")) {
                if (length && *length != value) {
                    status = 400;
                    message = QStringLiteral("Conflicting Content-Length headers");
                    return Scan::Refused;
                }
                length = value;
            } else if (equalsIgnoringCase(name, "transfer-encoding")) {
                c.chunked = c.chunked || value.find("chunked") != std::string_view::npos;
            } else if (equalsIgnoringCase(name, "expect")) {
                expectContinue = equalsIgnoringCase(value, "100-continue");
            }
        }
        if (c.chunked) {
            c.chunkAt = c.headEnd;
        } else if (length) {
            const bool digits =
                !length->empty() && length->size() <= 19 &&
                std::all_of(length->begin(), length->end(), [](char ch) { return ch >= '0' && ch <= '9'; });
            if (!digits) {
                status = 400;
                message = QStringLiteral("Invalid Content-Length header");
                return Scan::Refused;
            }
            const unsigned long long declared = std::stoull(std::string(*length));
            if (declared > limits.maxBodyBytes) {
                c.bodyLength = declared <= 2 * limits.maxBodyBytes ? std::size_t(declared) : 0;
                status = 413;
                message = QStringLiteral("Request body exceeds the limit of 1 MiB");
                return Scan::Refused;
            }
            c.bodyLength = std::size_t(declared);
        }
        if (expectContinue && !c.continueSent && (c.chunked || c.bodyLength > 0) &&
            c.input.size() < c.headEnd + c.bodyLength) {
            c.continueSent = true;
            [[maybe_unused]] const ssize_t n =
                ::send(c.fd, continueLine.data(), continueLine.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
    if (!c.chunked) {
        if (c.input.size() < c.headEnd + c.bodyLength)
            return Scan::Incomplete;
        c.requestBytes = c.headEnd + c.bodyLength;
        return Scan::Complete;
    }
    // Chunks: "<hex size>[;extension]\r\n<data>\r\n", ended by a zero size and the trailers.
    for (;;) {
        if (c.chunkAt - c.headEnd > limits.maxBodyBytes + 64 * 1024) {
            status = 413;
            message = QStringLiteral("Request body exceeds the limit of 1 MiB");
            return Scan::Refused;
        }
        const std::size_t lineEnd = c.input.find("\r\n", c.chunkAt);
        if (lineEnd == std::string::npos) {
            if (c.input.size() - c.chunkAt > 1024) {
                status = 400;
                message = QStringLiteral("Invalid chunked body");
                return Scan::Refused;
            }
            return Scan::Incomplete;
        }
        std::string_view sizeText(c.input.data() + c.chunkAt, lineEnd - c.chunkAt);
        sizeText = trimmed(sizeText.substr(0, sizeText.find(';')));
        std::size_t size = 0;
        if (sizeText.empty() || sizeText.size() > 8) {
            status = 400;
            message = QStringLiteral("Invalid chunked body");
            return Scan::Refused;
        }
        for (const char ch : sizeText) {
            const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                       : -1;
            if (digit < 0) {
                status = 400;
                message = QStringLiteral("Invalid chunked body");
                return Scan::Refused;
            }
            size = size * 16 + std::size_t(digit);
        }
        if (size == 0) {
            // The trailers end with an empty line.
            const std::size_t end = c.input.find("\r\n\r\n", lineEnd);
            if (end == std::string::npos) {
                if (c.input.size() - lineEnd > limits.maxHeaderBytes) {
                    status = 431;
                    message = QStringLiteral("Request headers exceed the limit of %1 KiB")
                                  .arg(limits.maxHeaderBytes / 1024);
                    return Scan::Refused;
                }
                return Scan::Incomplete;
            }
            c.requestBytes = end + 4;
            return Scan::Complete;
        }
        const std::size_t next = lineEnd + 2 + size + 2;
        if (next - c.headEnd > limits.maxBodyBytes + 64 * 1024) {
            status = 413;
            message = QStringLiteral("Request body exceeds the limit of 1 MiB");
            return Scan::Refused;
        }
        if (c.input.size() < next)
            return Scan::Incomplete;
        c.chunkAt = next;
    }
}

void HttpConnectionDispatcher::Impl::refuse(const ConnectionPtr &c, int status, const QString &message,
                                            std::size_t drainBudget)
{
    const std::string answer = refusal(status, message);
    [[maybe_unused]] const ssize_t n =
        ::send(c->fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(c->fd, SHUT_WR);
    // What the client still sends is read and dropped for a while, so that it reads the answer
    // rather than a reset connection.
    c->state = Connection::State::Draining;
    c->drainBudget = drainBudget;
    c->deadline = Clock::now() + std::min(limits.requestTimeout, std::chrono::milliseconds(2000));
    if (c->input.capacity() > 64 * 1024)
        trimPending = true;
    std::string().swap(c->input);
}

void HttpConnectionDispatcher::Impl::enqueue(const ConnectionPtr &c)
{
    c->state = Connection::State::Busy;
    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, c->fd, nullptr);
    const bool first = prefer && prefer(std::string_view(c->input.data(), c->headEnd));
    {
        std::lock_guard lock(queueMutex);
        if (first) {
            preferred.push_back(c);
        } else {
            std::deque<ConnectionPtr> &queue = queues[c->client];
            if (queue.empty())
                turns.push_back(c->client);
            queue.push_back(c);
        }
    }
    // Every worker is woken: one that serves preferred requests only must not swallow the signal.
    queueReady.notify_all();
}

void HttpConnectionDispatcher::Impl::runWorker(bool preferredOnly)
{
    for (;;) {
        ConnectionPtr c;
        {
            std::unique_lock lock(queueMutex);
            queueReady.wait(lock, [this, preferredOnly] {
                return stopping || !preferred.empty() || (!preferredOnly && !turns.empty());
            });
            if (stopping)
                return;
            if (!preferred.empty()) {
                c = std::move(preferred.front());
                preferred.pop_front();
            } else {
                const std::string client = turns.front();
                turns.pop_front();
                auto it = queues.find(client);
                c = it->second.front();
                it->second.pop_front();
                if (it->second.empty())
                    queues.erase(it);
                else
                    turns.push_back(client);
            }
        }
        bool closeAfter = c->peerClosed;
        {
            BufferedStream stream(*c, limits.writeTimeout);
            bool close = false;
            try {
                serve(stream, close);
            } catch (...) {
                close = true;
            }
            closeAfter = closeAfter || close || stream.failed();
        }
        c->closeAfter = closeAfter;
        {
            std::lock_guard lock(mutex);
            returned.push_back(std::move(c));
        }
        wake();
    }
}

void HttpConnectionDispatcher::Impl::takeBack(const ConnectionPtr &c)
{
    if (c->closeAfter) {
        close(c);
        return;
    }
    c->input.erase(0, c->requestBytes);
    if (c->input.capacity() > 64 * 1024) {
        c->input.shrink_to_fit();
        trimPending = true;
    }
    c->state = Connection::State::Reading;
    c->requestStarted = !c->input.empty();
    c->deadline = Clock::now() + (c->requestStarted ? limits.requestTimeout : limits.idleTimeout);
    c->scanned = 0;
    c->lines = 0;
    c->headEnd = 0;
    c->chunked = false;
    c->bodyLength = 0;
    c->chunkAt = 0;
    c->continueSent = false;
    c->requestBytes = 0;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = c->fd;
    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, c->fd, &event);
    if (c->requestStarted)
        examine(c);
}

void HttpConnectionDispatcher::Impl::close(const ConnectionPtr &connection)
{
    const ConnectionPtr c = connection; // the map's may be the only other owner
    if (c->input.capacity() > 64 * 1024)
        trimPending = true;
    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, c->fd, nullptr);
    ::close(c->fd);
    connections.erase(c->fd);
    auto it = perClient.find(c->client);
    if (it != perClient.end() && --it->second <= 0)
        perClient.erase(it);
}

void HttpConnectionDispatcher::Impl::expire(Clock::time_point now)
{
    std::vector<ConnectionPtr> late;
    for (const auto &[fd, c] : connections) {
        if (c->state != Connection::State::Busy && c->deadline <= now)
            late.push_back(c);
    }
    for (const ConnectionPtr &c : late) {
        if (c->state == Connection::State::Reading && c->requestStarted)
            refuse(c, 408, QStringLiteral("The request did not arrive in time"), 0);
        close(c);
    }
}

} // namespace zavoriz
