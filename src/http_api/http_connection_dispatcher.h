#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace httplib {
class Stream;
}

namespace zavoriz {

// What one connection and one client may take from the local HTTP API.
struct HttpConnectionLimits {
    std::size_t maxHeaderBytes = 64 * 1024; // the request line and its headers together
    int maxHeaderCount = 100;
    std::size_t maxBodyBytes = 1024 * 1024;
    int maxConnectionsPerClient = 128; // per peer address
    int maxConnections = 2048;
    std::chrono::milliseconds requestTimeout{5000}; // from a request's first byte to its last
    std::chrono::milliseconds idleTimeout{5000};    // waiting for the next request of a connection
    std::chrono::milliseconds writeTimeout{5000};
    int workerCount = 16;
    int preferredWorkerCount = 2; // more workers that serve preferred requests only
};

// Reads the requests of accepted connections on one thread (epoll, never blocking on a socket),
// refuses oversize heads and bodies before storing them, and hands each complete request to a pool
// of workers that take the client addresses in turn, preferred requests first (with workers of
// their own, so that requests stuck behind a slow check cannot hold them). A connection that is
// slow, idle or half-open therefore holds no worker, and one client's flood waits behind the
// others' requests rather than in front of them. Owns the sockets it adopts; adopt() from any thread; the
// destructor stops.
class HttpConnectionDispatcher final {
public:
    // Serves the one complete request the stream holds and writes the answer to it; sets `close`
    // when the connection must end after it. Runs on a worker.
    using Serve = std::function<void(httplib::Stream &stream, bool &close)>;
    // Whether a complete request's head (request line and headers) goes before the others, such
    // as one carrying credentials accepted before. Runs on the reader thread; must be quick.
    using Prefer = std::function<bool(std::string_view head)>;

    HttpConnectionDispatcher(HttpConnectionLimits limits, Serve serve, Prefer prefer = {});
    ~HttpConnectionDispatcher();
    HttpConnectionDispatcher(const HttpConnectionDispatcher &) = delete;
    HttpConnectionDispatcher &operator=(const HttpConnectionDispatcher &) = delete;

    int connectionCount() const;

    // Takes over an accepted socket; refuses it with 503 when its client or the server is full.
    void adopt(int socket);
    // Ends the reader and the workers (each finishes the request it serves) and closes every socket.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zavoriz
