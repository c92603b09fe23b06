#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zavoriz::testing {

// One request as the fake received it.
struct RecordedRequest {
    std::string method;                             // "GET", "POST", ...
    std::string path;                               // without the query
    std::multimap<std::string, std::string> query;  // decoded query parameters
    std::multimap<std::string, std::string> headers;  // names as sent
    std::string body;

    // The first header of that name (case-insensitive), or "" when absent.
    std::string header(const std::string &name) const;
    bool hasHeader(const std::string &name) const;
};

// One scripted answer.
struct FakeResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // Waits this long before answering (interrupted when the server stops).
    std::chrono::milliseconds delay{0};
    // When not empty the body is streamed with chunked encoding: each chunk is written after
    // chunkDelay, and `body` is ignored. Serves server-sent events.
    std::vector<std::string> chunks;
    std::chrono::milliseconds chunkDelay{0};
    // Called on the server's thread before chunk `index` is written; it may wait (for a request
    // the client sends meanwhile, say). False breaks the connection off.
    std::function<bool(size_t index)> beforeChunk;
    // When set, chunks are made as they are written (none of them held), each after chunkDelay,
    // until it gives nullopt or the server stops; `body` and `chunks` are ignored. With
    // contentLength the body is sent with that Content-Length (the chunks cut to fit), else chunked.
    std::function<std::optional<std::string>(size_t index)> chunkSource;
    std::optional<size_t> contentLength;

    static FakeResponse json(int status, std::string body);
    static FakeResponse text(int status, std::string body);
    // The hostile answers of a provider: `bytes` of a JSON text that never ends (a "data" list
    // of the same record over and over), made as it goes, with or without its Content-Length.
    static FakeResponse tooLarge(size_t bytes, bool declareLength);
    // `piece` every `every`, for ever (until the server stops): an answer that never ends though
    // its receive time-out never strikes.
    static FakeResponse dripping(std::string piece, std::chrono::milliseconds every);
};

// A scripted HTTP server on 127.0.0.1 and a free port, for tests of remote conversations.
// Script answers per method and path; every request is recorded with headers and body.
// Unscripted routes answer 404 {"error":"not found"}. Thread-safe: handlers run on the
// server's threads, tests script and read from theirs. Destroy HTTP clients (which keep
// connections alive) before the server stops.
class FakeHttpServer {
public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    FakeHttpServer();   // starts listening at once
    ~FakeHttpServer();  // stops
    FakeHttpServer(const FakeHttpServer &) = delete;
    FakeHttpServer &operator=(const FakeHttpServer &) = delete;

    int port() const;
    QString baseUrl() const;                   // "http://127.0.0.1:<port>"
    QString url(const QString &path) const;    // baseUrl() + path

    // The same answer to every request of that method and path (path without query). A path
    // ending in "*" takes every path that begins with what comes before it ("/workout/*").
    void on(const std::string &method, const std::string &path, FakeResponse response);
    // Answers computed per request.
    void on(const std::string &method, const std::string &path, Handler handler);
    // Answers given in turn; the last one repeats.
    void onSequence(const std::string &method, const std::string &path,
                    std::vector<FakeResponse> responses);

    std::vector<RecordedRequest> requests() const;
    size_t requestCount() const;
    // Requests of one method and path, in arrival order.
    std::vector<RecordedRequest> requestsTo(const std::string &method, const std::string &path) const;
    void clearRequests();

    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A TCP port on 127.0.0.1 that never completes a connection: its accept queue is kept full,
// so a client's connection attempt hangs until the client gives up. For connect time-outs.
class UnreachablePort {
public:
    UnreachablePort();
    ~UnreachablePort();
    UnreachablePort(const UnreachablePort &) = delete;
    UnreachablePort &operator=(const UnreachablePort &) = delete;

    int port() const { return m_port; }
    QString url(const QString &path) const;

private:
    int m_listener = -1;
    std::vector<int> m_fillers;
    int m_port = 0;
};

// A TCP port on 127.0.0.1 whose connections complete but are never read from or answered:
// a client's upload stalls once the socket buffers are full. For send and receive time-outs.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort &) = delete;
    SilentPort &operator=(const SilentPort &) = delete;

    int port() const { return m_port; }
    QString url(const QString &path) const;

private:
    int m_listener = -1;
    int m_port = 0;
};

}  // namespace zavoriz::testing
