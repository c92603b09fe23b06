#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zavoriz::httpapitest {

// Many raw connections to a local server that behave badly in every way a client can: broken
// request lines, heads of a megabyte, declared bodies of 100 MB, requests sent a byte at a time,
// wrong and missing passwords, hostile query parameters, and connections that send nothing.
// Each connection comes from one of `addresses` loopback addresses (127.0.0.2 on), so a server's
// per-client limits see several clients, or with `ownAddress` from 127.0.0.1, the address every
// local program has, the well-behaved client's too. A closed connection is opened again at once.
// Runs on its own thread between start() and stop().
class HostileCrowd {
public:
    enum Kind {
        BrokenLine,
        HugeHead,
        HugeBody,
        Slow,
        WrongPassword,
        MissingPassword,
        HostileQuery,
        Idle,
        KindCount
    };

    // How often the crowd acts: a round as soon as answers arrive (at most every 20 ms apart),
    // or a round every 20 ms whatever the answers, so that a server answering faster does not
    // get a heavier crowd (and the crowd takes less of the processor itself).
    enum class Pace { ByAnswers, Fixed };

    static constexpr int ownAddress = 0;

    // `count` connections, their kinds taken in turn from `kinds` (every kind when empty).
    HostileCrowd(int port, int count, int addresses = 10, std::vector<Kind> kinds = {},
                 Pace pace = Pace::ByAnswers)
        : m_port(port), m_addresses(addresses), m_pace(pace)
    {
        if (kinds.empty()) {
            for (int k = 0; k < KindCount; ++k)
                kinds.push_back(Kind(k));
        }
        for (int i = 0; i < count; ++i)
            m_connections.push_back(Connection{-1, kinds[std::size_t(i) % kinds.size()], 0, i});
    }
    ~HostileCrowd()
    {
        stop();
        for (Connection &c : m_connections) {
            if (c.fd >= 0)
                ::close(c.fd);
        }
    }

    // Raises the soft limit of open files to what `needed` takes, as far as the hard limit lets;
    // false when it cannot.
    static bool allowOpenFiles(rlim_t needed)
    {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return false;
        if (limit.rlim_cur >= needed)
            return true;
        if (limit.rlim_max < needed)
            return false;
        limit.rlim_cur = needed;
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }

    void start()
    {
        for (Connection &c : m_connections)
            open(c);
        m_thread = std::thread([this] {
            while (!m_stopping)
                round();
        });
    }

    void stop()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    long opened() const { return m_opened; }   // connections opened in all
    long answers() const { return m_answers; } // reads that brought bytes
    int rounds() const { return m_rounds; }

private:
    struct Connection {
        int fd;
        Kind kind;
        std::size_t sent;
        int index;
    };

    static std::string request(const std::string &target, const std::string &extraHeaders = {})
    {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
    }

    void open(Connection &c)
    {
        c.sent = 0;
        c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (c.fd < 0)
            return;
        if (m_addresses != ownAddress) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + uint32_t(c.index % m_addresses));
            ::bind(c.fd, reinterpret_cast<sockaddr *>(&from), sizeof(from));
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(m_port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(c.fd, reinterpret_cast<sockaddr *>(&to), sizeof(to));
        ++m_opened;
    }

    // Sends what the socket takes; false when the connection is gone.
    bool send(Connection &c, const std::string &bytes)
    {
        const ssize_t n = ::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            c.sent += std::size_t(n);
            return true;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN || errno == EINPROGRESS;
    }

    void act(Connection &c, bool answered)
    {
        static const std::string fill = "X-Fill: " + std::string(8000, 'a') + "\r\n";
        static const std::string zeros(64 * 1024, '0');
        static const std::string hostileTarget =
            "/api/v1/query?variables=%00%1b%5b31m%0d%0a,../../etc&start=-582542-02-17&end=99999999-12-31&x=" +
            std::string(3000, '%');
        bool alive = true;
        switch (c.kind) {
        case BrokenLine:
            if (c.sent == 0)
                alive = send(c, "\x01\x02 NOT\tHTTP \x1b[2J\r\n\r\n");
            break;
        case HugeHead:
            if (c.sent == 0)
                alive = send(c, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n");
            else if (c.sent < (std::size_t(1) << 20))
                alive = send(c, fill);
            break;
        case HugeBody:
            if (c.sent == 0)
                alive = send(c, "POST /api/v1/training/sessions/schedule HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/json\r\nContent-Length: 104857600\r\n\r\n");
            else if (c.sent < 100u * 1024 * 1024)
                alive = send(c, zeros);
            break;
        case Slow:
            alive = send(c, c.sent == 0 ? std::string("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")
                                        : std::string("a"));
            break;
        case WrongPassword:
            if (c.sent == 0 || answered)
                alive = send(c, request("/api/v1/training/sessions",
                                        "Authorization: Basic " +
                                            base64("athlete:guess" + std::to_string(m_rounds)) + "\r\n"));
            break;
        case MissingPassword:
            if (c.sent == 0 || answered)
                alive = send(c, request("/api/v1/training/sessions"));
            break;
        case HostileQuery:
            if (c.sent == 0 || answered)
                alive =
                    send(c, request(hostileTarget, "Authorization: Basic " +
                                                       base64(std::string("athlete:\0\x1b", 10)) + "\r\n"));
            break;
        case Idle:
        case KindCount:
            break;
        }
        if (!alive)
            reopen(c);
    }

    void reopen(Connection &c)
    {
        if (c.fd >= 0)
            ::close(c.fd);
        open(c);
    }

    void round()
    {
        ++m_rounds;
        std::vector<pollfd> fds;
        fds.reserve(m_connections.size());
        for (const Connection &c : m_connections)
            fds.push_back(pollfd{c.fd, POLLIN, 0});
        // Paces the crowd: a round each 20 ms, sooner when answers arrive unless the pace is fixed.
        if (m_pace == Pace::ByAnswers) {
            ::poll(fds.data(), fds.size(), 20);
        } else {
            const auto roundEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            for (auto left = std::chrono::milliseconds(20); left.count() > 0;
                 left = std::chrono::duration_cast<std::chrono::milliseconds>(
                     roundEnd - std::chrono::steady_clock::now()))
                ::poll(nullptr, 0, int(left.count()));
        }
        char buffer[16384];
        for (std::size_t i = 0; i < m_connections.size(); ++i) {
            Connection &c = m_connections[i];
            bool answered = false;
            bool closed = c.fd < 0;
            while (!closed) {
                const ssize_t n = ::recv(c.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (n > 0) {
                    answered = true;
                    ++m_answers;
                    continue;
                }
                if (n < 0 &&
                    (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN || errno == EINPROGRESS))
                    break;
                closed = true;
            }
            if (closed)
                reopen(c);
            else
                act(c, answered);
        }
    }

    static std::string base64(const std::string &text)
    {
        static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (std::size_t i = 0; i < text.size(); i += 3) {
            uint32_t n = uint32_t(uint8_t(text[i])) << 16;
            if (i + 1 < text.size())
                n |= uint32_t(uint8_t(text[i + 1])) << 8;
            if (i + 2 < text.size())
                n |= uint8_t(text[i + 2]);
            out += table[(n >> 18) & 63];
            out += table[(n >> 12) & 63];
            out += i + 1 < text.size() ? table[(n >> 6) & 63] : '=';
            out += i + 2 < text.size() ? table[n & 63] : '=';
        }
        return out;
    }

    int m_port;
    int m_addresses;
    Pace m_pace = Pace::ByAnswers;
    std::vector<Connection> m_connections;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<long> m_opened{0};
    std::atomic<long> m_answers{0};
    std::atomic<int> m_rounds{0};
};

} // namespace zavoriz::httpapitest
