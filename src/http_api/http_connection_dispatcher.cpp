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
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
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

// A refusal the reader writes itself, in the JSON form of every other error of the API,
// appended to `out` in one block.
void appendRefusal(std::string &out, int status, const QString &message)
{
    const QByteArray body = http_api::ApiError::withStatus(status, message).toJsonText();
    const QString reason = http_api::httpReasonPhrase(status);
    out.reserve(out.size() + 112 + std::size_t(reason.size()) + std::size_t(body.size()));
    out += "HTTP/1.1 ";
    out += std::to_string(status);
    out += ' ';
    if (std::all_of(reason.begin(), reason.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        for (const QChar c : reason)
            out += char(c.unicode());
    } else {
        out += reason.toStdString();
    }
    out += "\r\nContent-Type: application/json\r\nContent-Length: ";
    out += std::to_string(body.size());
    out += "\r\nConnection: close\r\n\r\n";
    out.append(body.constData(), std::size_t(body.size()));
}

std::string refusal(int status, const QString &message)
{
    std::string out;
    appendRefusal(out, status, message);
    return out;
}

void sendNow(int fd, std::string_view bytes)
{
    [[maybe_unused]] const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The text and port of an IPv4 address; nothing for another family.
void ipv4Text(const sockaddr_storage &address, std::string &ip, int &port)
{
    if (address.ss_family != AF_INET)
        return;
    const auto *in = reinterpret_cast<const sockaddr_in *>(&address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
    ip = text;
    port = ntohs(in->sin_port);
}

struct Connection {
    // See the class comment for how a connection moves between these.
    enum class State { Reading, Held, Busy, Draining };

    explicit Connection(const HttpRequestReader::Limits &limits) : reader(limits) {}

    int fd = -1;
    std::string *sink = nullptr; // where answers go instead of the socket (serveBytes)
    std::string client;          // the peer's address: the key of the per-client caps and turns
    int port = 0;
    std::string localAddress; // the server's end, asked once (the toolkit asks it of every request)
    int localPort = 0;
    State state = State::Reading;
    HttpRequestReader reader;
    Clock::time_point deadline; // of the time-out of its state; of a hold, its end
    // When it last became idle or began its request: over the cap, the client's connection with
    // the earliest goes first.
    Clock::time_point since;
    // A request of it carried credentials that the server accepted: it no longer counts against
    // its client's cap and is never closed to make room.
    bool authenticated = false;
    bool peerClosed = false;
    std::size_t drainBudget = 0;
    bool closeAfter = false; // set by the worker
    // The part of an answer made on the reader thread that the socket did not take at once: a
    // worker sends it (and nothing else) before the connection reads again.
    std::string unsent;
    // Its places in the lists of connections that may be closed to admit others (the
    // unauthenticated ones; see Impl::Closable), or -1. A Busy one stays listed while it waits in
    // the queue; once a worker has it, it is dropped from the lists when met there.
    int listedKind = -1;
    std::list<Connection *>::iterator inClient;
    std::list<Connection *>::iterator inAll;
};

using ConnectionPtr = std::shared_ptr<Connection>;

// One buffered request to the toolkit's request processing; the answer goes to the socket.
class BufferedStream final : public httplib::Stream {
public:
    // With `collect`, the answer is appended there instead of written to the socket.
    BufferedStream(const Connection &connection, std::chrono::milliseconds writeTimeout,
                   std::string *collect = nullptr)
        : m_connection(connection), m_collect(collect ? collect : connection.sink),
          m_request(connection.reader.request()), m_writeDeadline(Clock::now() + writeTimeout),
          m_swallowContinue(connection.reader.continueSent())
    {
    }

    bool failed() const { return m_failed; }

    bool is_readable() const override { return m_read < m_request.size(); }
    bool is_writable() const override { return m_collect || waitWritable(); }

    // The toolkit reads a request's head one byte per call: that byte is handed over without a
    // copy routine.
    ssize_t read(char *ptr, size_t size) override
    {
        if (size == 1 && m_read < m_request.size()) {
            *ptr = m_request[m_read++];
            return 1;
        }
        const std::size_t n = std::min(size, m_request.size() - m_read);
        std::memcpy(ptr, m_request.data() + m_read, n);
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
        if (m_collect) {
            m_collect->append(ptr, size);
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
        ip = m_connection.localAddress;
        port = m_connection.localPort;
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
    std::string *m_collect = nullptr;
    std::string_view m_request;
    Clock::time_point m_writeDeadline;
    bool m_swallowContinue = false;
    std::size_t m_read = 0;
    bool m_failed = false;
};

// Serves the complete request at the front of the connection's reader on the calling thread;
// whether the connection must end after it. With `collect`, the answer is appended there
// instead of written to the socket. One without a body goes to `answerPlain` first (when
// given): where that reads it, its answer is written in one block, else `serve` serves it.
bool serveOne(const HttpConnectionDispatcher::Serve &serve,
              const HttpConnectionDispatcher::AnswerQuick &answerPlain, const Connection &c,
              std::chrono::milliseconds writeTimeout, std::string *collect = nullptr)
{
    BufferedStream stream(c, writeTimeout, collect);
    bool close = false;
    try {
        thread_local std::string answer; // its capacity kept between requests
        answer.clear();
        if (answerPlain && c.reader.request().size() == c.reader.head().size() &&
            answerPlain(c.reader.request(), c.client, answer, close)) {
            stream.write(answer.data(), answer.size());
            if (answer.capacity() > 64 * 1024)
                std::string().swap(answer);
        } else {
            serve(stream, close);
        }
    } catch (...) {
        close = true;
    }
    return close || stream.failed();
}

// Answers the complete request at the front of the connection's reader from its bytes alone
// when the server calls it quick and it has no body; false when it is left to the toolkit.
bool answerQuickly(const HttpConnectionDispatcher::Classify &classify,
                   const HttpConnectionDispatcher::AnswerQuick &answerQuick, const Connection &c,
                   std::string &answer, bool &close)
{
    if (!classify || !answerQuick || c.reader.request().size() != c.reader.head().size())
        return false;
    return classify(c.reader.head(), c.client).quick &&
           answerQuick(c.reader.request(), c.client, answer, close);
}

} // namespace

struct HttpConnectionDispatcher::Impl {
    HttpConnectionLimits limits;
    Serve serve;
    Classify classify;
    AnswerQuick answerQuick;
    std::string answer; // of the request answered on the reader thread; its capacity kept
    int epollFd = -1;
    int wakeFd = -1;
    std::thread reader;
    std::vector<std::thread> workers;
    std::atomic<bool> stopping{false};

    // The unauthenticated connections that no worker serves, by the order in which their kinds
    // are closed to make room: refused ones first, then those idle or arriving (the oldest first:
    // idle the longest, or the slowest to send), then those whose complete request waits, held
    // out its source's back-off and then queued for a worker (the newest first: those that have
    // waited longest are the nearest to their answer, a first sign-in among them).
    using Closable = std::array<std::list<Connection *>, 4>;
    static int closableKind(Connection::State state)
    {
        switch (state) {
        case Connection::State::Draining:
            return 0;
        case Connection::State::Reading:
            return 1;
        case Connection::State::Held:
            return 2;
        case Connection::State::Busy:
            return 3;
        }
        return 1;
    }
    static bool newestFirst(int kind) { return kind >= 2; }

    // The unauthenticated connections of one peer address.
    struct Client {
        int count = 0; // held against the cap
        Closable closable;
    };

    // The connections, their clients and the lists: the reader thread and adopt().
    mutable std::mutex mutex;
    std::unordered_map<int, ConnectionPtr> connections;
    std::unordered_map<std::string, Client> clients;
    Closable closable;                   // every client's
    std::vector<ConnectionPtr> returned; // from the workers, back to the reader
    bool trimPending = false;
    Clock::time_point nextExpiry; // reader thread only

    // Complete requests, one queue per client, the clients taking turns; authenticated ones apart.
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

    // All below hold `mutex`.
    bool readFrom(const ConnectionPtr &c);
    void examine(const ConnectionPtr &c, HttpRequestReader::State state);
    void dispatch(const ConnectionPtr &c);
    bool answerHere(const ConnectionPtr &c);
    HttpRequestReader::State resumeReading(const ConnectionPtr &c);
    void refuse(const ConnectionPtr &c, int status, const QString &message, std::size_t drainBudget);
    void enqueue(const ConnectionPtr &c, bool first);
    bool dequeue(Connection &c);
    void takeBack(const ConnectionPtr &c);
    void close(const ConnectionPtr &c);
    void expire(Clock::time_point now);
    int waitMilliseconds(Clock::time_point now) const;

    void list(Connection &c);
    void unlist(Connection &c);
    void markAuthenticated(Connection &c);
    bool hasRoom(const std::string *client) const;
    bool makeRoom(const std::string *client);
};

HttpConnectionDispatcher::HttpConnectionDispatcher(HttpConnectionLimits limits, Serve serve,
                                                   Classify classify, AnswerQuick answerQuick)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->limits = limits;
    m_impl->serve = std::move(serve);
    m_impl->classify = std::move(classify);
    m_impl->answerQuick = std::move(answerQuick);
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
    for (int i = 0; m_impl->classify && i < limits.preferredWorkerCount; ++i)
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
    auto c = std::make_shared<Connection>(d.limits.readerLimits());
    c->fd = socket;
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getpeername(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        ipv4Text(address, c->client, c->port);
    length = sizeof(address);
    if (::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        ipv4Text(address, c->localAddress, c->localPort);
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));

    std::lock_guard lock(d.mutex);
    if (d.stopping) {
        ::close(socket);
        return;
    }
    // A client usually sends its request with the connection: what is there already is read
    // first, so that a request with credentials accepted before admits its connection whatever
    // the caps of the unauthenticated, and a crowd cannot make it wait or push it out.
    HttpRequestReader::State state = HttpRequestReader::State::Incomplete;
    char chunk[16384];
    const ssize_t n = ::recv(socket, chunk, sizeof(chunk), 0);
    if (n > 0)
        state = c->reader.append(std::string_view(chunk, std::size_t(n)));
    else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        c->peerClosed = true;
    const Verdict verdict = state == HttpRequestReader::State::Complete && d.classify
                                ? d.classify(c->reader.head(), c->client)
                                : Verdict{};
    c->authenticated = verdict.authenticated;
    // Room is made by closing what has not authenticated: first of this client, then of anyone.
    const bool room = (c->authenticated || d.makeRoom(&c->client)) && d.makeRoom(nullptr);
    if (!room) {
        sendNow(socket, refusal(503, QStringLiteral("Too many connections")));
        ::close(socket);
        return;
    }
    if (!c->authenticated)
        ++d.clients[c->client].count;
    c->since = Clock::now();
    c->deadline = c->since + (c->reader.hasBytes() ? d.limits.requestTimeout : d.limits.idleTimeout);
    d.connections.emplace(socket, c);
    d.list(*c);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = socket;
    ::epoll_ctl(d.epollFd, EPOLL_CTL_ADD, socket, &event);
    if (c->reader.hasBytes() || c->peerClosed)
        d.examine(c, state);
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
    d.closable = {};
    d.clients.clear();
    d.connections.clear();
    d.returned.clear();
}

void HttpConnectionDispatcher::serveBytes(const HttpConnectionLimits &limits, const Serve &serve,
                                          const std::vector<std::string_view> &reads, std::string &answers,
                                          const Classify &classify, const AnswerQuick &answerQuick)
{
    Connection c(limits.readerLimits());
    c.sink = &answers;
    for (const std::string_view bytes : reads) {
        HttpRequestReader::State state = c.reader.append(bytes);
        // The same steps as examine(), dispatch() and takeBack() below, without the socket and
        // the workers.
        for (;;) {
            if (c.reader.takeContinue())
                answers += continueLine;
            if (state == HttpRequestReader::State::Refused) {
                appendRefusal(answers, c.reader.refusalStatus(), c.reader.refusalMessage());
                return;
            }
            if (state != HttpRequestReader::State::Complete)
                break;
            bool close = false;
            if (!answerQuickly(classify, answerQuick, c, answers, close))
                close = serveOne(serve, answerQuick, c, limits.writeTimeout);
            if (close)
                return;
            state = c.reader.next();
        }
    }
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

// Reads what the connection sent and acts on it; false when nothing was waiting.
bool HttpConnectionDispatcher::Impl::readFrom(const ConnectionPtr &c)
{
    if (c->state == Connection::State::Busy || c->state == Connection::State::Held)
        return false;
    char chunk[16384];
    bool read = false;
    for (;;) {
        const ssize_t n = ::recv(c->fd, chunk, sizeof(chunk), 0);
        if (n > 0 && c->state == Connection::State::Draining) {
            read = true;
            c->drainBudget -= std::min(c->drainBudget, std::size_t(n));
            if (c->drainBudget == 0) {
                close(c);
                return true;
            }
            continue;
        }
        if (n > 0) {
            const bool idle = !c->reader.hasBytes();
            // One chunk at a time: the head's scan may refuse the request before more is stored.
            const HttpRequestReader::State state = c->reader.append(std::string_view(chunk, std::size_t(n)));
            if (idle && c->reader.hasBytes()) {
                // A request begins: its own time-out, and its age counts from now.
                c->since = Clock::now();
                c->deadline = c->since + limits.requestTimeout;
                list(*c);
            }
            examine(c, state);
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return read;
        c->peerClosed = true;
        break;
    }
    if (c->state == Connection::State::Draining)
        close(c);
    else
        examine(c, c->reader.state());
    return true;
}

void HttpConnectionDispatcher::Impl::examine(const ConnectionPtr &c, HttpRequestReader::State state)
{
    if (c->reader.takeContinue())
        sendNow(c->fd, continueLine);
    switch (state) {
    case HttpRequestReader::State::Refused:
        refuse(c, c->reader.refusalStatus(), c->reader.refusalMessage(), c->reader.drainBytes());
        return;
    case HttpRequestReader::State::Complete:
        dispatch(c);
        return;
    case HttpRequestReader::State::Incomplete:
        if (c->peerClosed)
            close(c);
        return;
    }
}

// A complete request: served at once by the workers, or held first when its client is in a
// back-off (without a worker, and still closable to make room), or answered here when it is
// quick (and so the pipelined ones after it that are quick too).
void HttpConnectionDispatcher::Impl::dispatch(const ConnectionPtr &c)
{
    for (;;) {
        const Verdict verdict = classify ? classify(c->reader.head(), c->client) : Verdict{};
        if (verdict.authenticated)
            markAuthenticated(*c);
        if (!c->authenticated && verdict.hold.count() > 0) {
            c->state = Connection::State::Held;
            c->deadline = Clock::now() + verdict.hold;
            list(*c);
            ::epoll_ctl(epollFd, EPOLL_CTL_DEL, c->fd, nullptr);
            return;
        }
        if (!verdict.quick || c->reader.request().size() != c->reader.head().size()) {
            enqueue(c, verdict.authenticated);
            return;
        }
        if (!answerHere(c))
            return;
        const HttpRequestReader::State state = resumeReading(c);
        if (!c->reader.hasBytes())
            return;
        if (state != HttpRequestReader::State::Complete) {
            examine(c, state);
            return;
        }
        if (c->reader.takeContinue())
            sendNow(c->fd, continueLine);
    }
}

// Serves the complete request at the front on this thread and sends the answer without waiting;
// false when the connection is closed or a worker now sends the rest of the answer.
bool HttpConnectionDispatcher::Impl::answerHere(const ConnectionPtr &c)
{
    answer.clear();
    bool mustClose = false;
    if (!answerQuick || !answerQuick(c->reader.request(), c->client, answer, mustClose))
        mustClose = serveOne(serve, {}, *c, limits.writeTimeout, &answer);
    c->closeAfter = mustClose || c->peerClosed;
    std::size_t sent = 0;
    while (sent < answer.size()) {
        const ssize_t n =
            ::send(c->fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            close(c);
            return false;
        }
    }
    if (sent < answer.size()) {
        c->unsent = answer.substr(sent);
        enqueue(c, true);
        return false;
    }
    if (answer.capacity() > 64 * 1024)
        std::string().swap(answer);
    if (c->closeAfter) {
        close(c);
        return false;
    }
    return true;
}

void HttpConnectionDispatcher::Impl::refuse(const ConnectionPtr &c, int status, const QString &message,
                                            std::size_t drainBudget)
{
    sendNow(c->fd, refusal(status, message));
    ::shutdown(c->fd, SHUT_WR);
    // What the client still sends is read and dropped for a while, so that it reads the answer
    // rather than a reset connection.
    c->state = Connection::State::Draining;
    c->drainBudget = drainBudget;
    c->deadline = Clock::now() + std::min(limits.requestTimeout, std::chrono::milliseconds(2000));
    if (c->reader.capacity() > 64 * 1024)
        trimPending = true;
    c->reader.clear();
    list(*c); // among the first to go when its client needs room
}

void HttpConnectionDispatcher::Impl::enqueue(const ConnectionPtr &c, bool first)
{
    c->state = Connection::State::Busy;
    list(*c);
    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, c->fd, nullptr);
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

// Takes a Busy connection back out of its client's queue; false when a worker has it already.
bool HttpConnectionDispatcher::Impl::dequeue(Connection &c)
{
    std::lock_guard lock(queueMutex);
    const auto it = queues.find(c.client);
    if (it == queues.end())
        return false;
    std::deque<ConnectionPtr> &queue = it->second;
    const auto at =
        std::find_if(queue.begin(), queue.end(), [&c](const ConnectionPtr &q) { return q.get() == &c; });
    if (at == queue.end())
        return false;
    queue.erase(at);
    if (queue.empty()) {
        queues.erase(it);
        turns.erase(std::find(turns.begin(), turns.end(), c.client));
    }
    return true;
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
        // Only this worker touches the connection until it is returned: the reader leaves Busy
        // connections alone, and a queued one is only closed while no worker has it.
        if (c->unsent.empty()) {
            const bool close = serveOne(serve, answerQuick, *c, limits.writeTimeout);
            c->closeAfter = close || c->peerClosed;
        } else {
            // The rest of an answer made on the reader thread.
            BufferedStream stream(*c, limits.writeTimeout);
            const bool written = stream.write(c->unsent.data(), c->unsent.size()) >= 0;
            c->unsent.clear();
            c->closeAfter = c->closeAfter || !written || c->peerClosed;
        }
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
    // Credentials that this request was the first to carry are known now.
    if (!c->authenticated && classify && classify(c->reader.head(), c->client).authenticated)
        markAuthenticated(*c);
    const HttpRequestReader::State state = resumeReading(c);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = c->fd;
    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, c->fd, &event);
    if (c->reader.hasBytes())
        examine(c, state); // the next request was read with this one
}

// An answered connection reads again: its request is dropped, what follows it is scanned (the
// state of the next request) and its idle or request time-out starts.
HttpRequestReader::State HttpConnectionDispatcher::Impl::resumeReading(const ConnectionPtr &c)
{
    const HttpRequestReader::State state = c->reader.next();
    if (c->reader.capacity() > 64 * 1024)
        trimPending = true;
    c->state = Connection::State::Reading;
    c->since = Clock::now();
    c->deadline = c->since + (c->reader.hasBytes() ? limits.requestTimeout : limits.idleTimeout);
    list(*c);
    return state;
}

void HttpConnectionDispatcher::Impl::close(const ConnectionPtr &connection)
{
    const ConnectionPtr c = connection; // the map's may be the only other owner
    if (c->reader.capacity() > 64 * 1024)
        trimPending = true;
    unlist(*c);
    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, c->fd, nullptr);
    ::close(c->fd);
    connections.erase(c->fd);
    if (!c->authenticated) {
        const auto it = clients.find(c->client);
        if (it != clients.end() && --it->second.count <= 0)
            clients.erase(it);
    }
}

void HttpConnectionDispatcher::Impl::expire(Clock::time_point now)
{
    std::vector<ConnectionPtr> late;
    std::vector<ConnectionPtr> released;
    for (const auto &[fd, c] : connections) {
        if (c->state == Connection::State::Busy || c->deadline > now)
            continue;
        (c->state == Connection::State::Held ? released : late).push_back(c);
    }
    for (const ConnectionPtr &c : released)
        enqueue(c, false);
    for (const ConnectionPtr &c : late) {
        if (c->state == Connection::State::Reading && c->reader.hasBytes())
            refuse(c, 408, QStringLiteral("The request did not arrive in time"), 0);
        close(c);
    }
}

// A connection goes to the back of its kind's list whenever its kind changes or its age starts
// again; authenticated ones are never listed.
void HttpConnectionDispatcher::Impl::list(Connection &c)
{
    const int kind = closableKind(c.state);
    if (!c.authenticated && c.listedKind == kind) {
        // Already of that kind (a connection reading its next request): moved to the back in
        // place, without a new node.
        const auto it = clients.find(c.client);
        if (it != clients.end()) {
            std::list<Connection *> &own = it->second.closable[std::size_t(kind)];
            std::list<Connection *> &all = closable[std::size_t(kind)];
            own.splice(own.end(), own, c.inClient);
            all.splice(all.end(), all, c.inAll);
            return;
        }
    }
    unlist(c);
    if (c.authenticated)
        return;
    std::list<Connection *> &own = clients[c.client].closable[std::size_t(kind)];
    std::list<Connection *> &all = closable[std::size_t(kind)];
    c.inClient = own.insert(own.end(), &c);
    c.inAll = all.insert(all.end(), &c);
    c.listedKind = kind;
}

void HttpConnectionDispatcher::Impl::unlist(Connection &c)
{
    if (c.listedKind < 0)
        return;
    closable[std::size_t(c.listedKind)].erase(c.inAll);
    const auto it = clients.find(c.client);
    if (it != clients.end())
        it->second.closable[std::size_t(c.listedKind)].erase(c.inClient);
    c.listedKind = -1;
}

void HttpConnectionDispatcher::Impl::markAuthenticated(Connection &c)
{
    if (c.authenticated)
        return;
    unlist(c);
    c.authenticated = true;
    const auto it = clients.find(c.client);
    if (it != clients.end() && --it->second.count <= 0)
        clients.erase(it);
}

// Whether a new connection fits within the cap of `client`'s unauthenticated connections (with
// no client, within the cap of all connections).
bool HttpConnectionDispatcher::Impl::hasRoom(const std::string *client) const
{
    if (!client)
        return int(connections.size()) < limits.maxConnections;
    const auto it = clients.find(*client);
    return it == clients.end() || it->second.count < limits.maxConnectionsPerClient;
}

// Closes closable connections of `client` (of any client without one), in the order of their
// kinds, until a new connection fits; false when none is left to close. One that has sent a
// request gets the 503 the new one would have had.
bool HttpConnectionDispatcher::Impl::makeRoom(const std::string *client)
{
    const Connection *lookedAt = nullptr;
    while (!hasRoom(client)) {
        Closable *candidates = &closable;
        if (client) {
            const auto it = clients.find(*client);
            if (it == clients.end())
                return false;
            candidates = &it->second.closable;
        }
        const auto kind = std::find_if(candidates->begin(), candidates->end(),
                                       [](const std::list<Connection *> &l) { return !l.empty(); });
        if (kind == candidates->end())
            return false;
        Connection &chosen = newestFirst(int(kind - candidates->begin())) ? *kind->back() : *kind->front();
        if (chosen.state == Connection::State::Busy && !dequeue(chosen)) {
            unlist(chosen); // at a worker: listed again when it comes back
            continue;
        }
        const ConnectionPtr c = connections.at(chosen.fd);
        // What it sent and the reader has not come to yet is read first: a request with credentials
        // accepted before makes it authenticated, and a crowd arriving faster than the reader reads
        // cannot push out such a client's new connection. Once only: then it goes.
        if (c->state == Connection::State::Reading && lookedAt != c.get()) {
            lookedAt = c.get();
            if (readFrom(c))
                continue;
        }
        if (c->state != Connection::State::Draining && c->reader.hasBytes())
            sendNow(c->fd, refusal(503, QStringLiteral("Too many connections")));
        close(c);
    }
    return true;
}

} // namespace zavoriz
