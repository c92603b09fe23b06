#pragma once

#include "http_api/http_request_reader.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Stream;
}

namespace zavoriz {

// What one connection and one client may take from the local HTTP API.
struct HttpConnectionLimits {
    std::size_t maxHeaderBytes = 64 * 1024; // the request line and its headers together
    int maxHeaderCount = 100;
    std::size_t maxBodyBytes = 1024 * 1024;
    // Connections that have not authenticated, per peer address. Every local program has the
    // same address, so a new connection over the cap is not refused while the client holds one
    // that no worker serves: one is closed to make room, refused ones first, then the longest
    // idle or slowest to send (what it sent is read first: it may carry accepted credentials),
    // then the latest of those whose request waits (held, then queued). Authenticated
    // connections do not count.
    int maxConnectionsPerClient = 128;
    int maxConnections = 2048; // all together; over it the oldest unauthenticated one of any client goes
    std::chrono::milliseconds requestTimeout{5000}; // from a request's first byte to its last
    std::chrono::milliseconds idleTimeout{5000};    // waiting for the next request of a connection
    std::chrono::milliseconds writeTimeout{5000};
    int workerCount = 16;
    int preferredWorkerCount = 2; // more workers that serve authenticated requests only

    HttpRequestReader::Limits readerLimits() const { return {maxHeaderBytes, maxHeaderCount, maxBodyBytes}; }
};

// Reads the requests of accepted connections on one thread (epoll, never blocking on a socket),
// frames each with an HttpRequestReader (oversize heads and bodies refused before they are
// stored), and hands each complete request to a pool of workers that take the client addresses
// in turn, authenticated requests first (with workers of their own, so that requests stuck
// behind a slow check cannot hold them). A connection that is slow, idle or half-open therefore
// holds no worker, and one client's flood waits behind the others' requests rather than in front
// of them. A cheap request (the server says which) without a body is answered on the reader
// thread at once instead, from an authenticated client or where the server asks no credentials:
// handing it to a worker and back would cost more than its answer (and where the server can
// read it from its bytes alone, so would the toolkit's request processing). Its answer is sent
// in one write without waiting; what the socket does not take at once a worker sends (a client
// that does not read cannot hold the reader). A connection's life on the reader thread:
//   adopt() -> Reading (idle, or its request arriving; bounded by the idle and request time-outs)
//           -> Held (complete, waiting out its client's back-off; no worker) -> Busy (queued, then
//              at a worker) -> back to Reading for the next request, or closed;
//   a refused request -> Draining (the refusal sent; what still comes is dropped) -> closed.
// Owns the sockets it adopts; adopt() from any thread; the destructor stops.
class HttpConnectionDispatcher final {
public:
    // Serves the one complete request the stream holds and writes the answer to it; sets `close`
    // when the connection must end after it. Runs on a worker.
    using Serve = std::function<void(httplib::Stream &stream, bool &close)>;
    // What the server makes of a complete request's head (request line and headers) from a
    // client (its peer address). Asked on the reader thread before a worker serves the request,
    // and again after, so that credentials first accepted by that request count from then on;
    // must be quick.
    struct Verdict {
        // It carries credentials accepted before: served first, and its connection no longer
        // counts against its client's cap of unauthenticated connections.
        bool authenticated = false;
        // Served only after this long, waiting without a worker (the back-off of a client whose
        // passwords were wrong).
        std::chrono::milliseconds hold{0};
        // Cheap to answer (no database, no disk, no hash check) and allowed: answered on the
        // reader thread when it has no body.
        bool quick = false;
    };
    using Classify = std::function<Verdict(std::string_view head, const std::string &client)>;
    // Answers a request of a client (a quick one, see Verdict, or any other) from its complete
    // bytes, without the toolkit's request processing: appends the whole answer to `answer`, sets `close`
    // when the connection must end after it and returns true; returns false, having done nothing, when the
    // request is not of the plain form it reads, and Serve then serves it as any other. Runs on
    // the reader thread for a quick request; a worker asks it first of any other request without
    // a body, so that a plain one is answered without the toolkit's request processing there too.
    using AnswerQuick = std::function<bool(std::string_view request, const std::string &client,
                                           std::string &answer, bool &close)>;

    HttpConnectionDispatcher(HttpConnectionLimits limits, Serve serve, Classify classify = {},
                             AnswerQuick answerQuick = {});
    ~HttpConnectionDispatcher();
    HttpConnectionDispatcher(const HttpConnectionDispatcher &) = delete;
    HttpConnectionDispatcher &operator=(const HttpConnectionDispatcher &) = delete;

    int connectionCount() const;

    // Takes over an accepted socket; refuses it with 503 when its client or the server is full
    // of connections of which none may be closed for it.
    void adopt(int socket);
    // Ends the reader and the workers (each finishes the request it serves) and closes every socket.
    void stop();

    // One connection's bytes served on the calling thread without a socket: they arrive in the
    // pieces of `reads`, the reader frames them with these limits, each complete request is
    // served in turn, and every answer (the interim "100 Continue" and the reader's refusals
    // too) is appended to `answers`, until a request ends the connection or the bytes end; with
    // `classify` and `answerQuick`, a quick request is answered as the reader thread answers it.
    // No time-outs, caps or holds. The fuzz target's way in.
    static void serveBytes(const HttpConnectionLimits &limits, const Serve &serve,
                           const std::vector<std::string_view> &reads, std::string &answers,
                           const Classify &classify = {}, const AnswerQuick &answerQuick = {});

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zavoriz
