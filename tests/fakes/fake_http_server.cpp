/*
 * Runs a scripted HTTP server on the loopback interface inside a test, along with two bare TCP
 * ports on which a client's connection hangs or stalls. A request reaches one catch-all handler,
 * which records it, picks the newest matching route, lets that route's handler build the answer,
 * waits out its delay and then sends a whole body or streams chunks. Routes and recorded requests
 * are shared between test and server threads under one mutex. A separate flag and condition
 * variable cut waits short at shutdown. The constructor returns once the server is running, and
 * stopping joins its thread.
 */
#include "fakes/fake_http_server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zavoriz::testing {

namespace {

// A route path ending in "*" takes every path that begins with the part before it.
bool fakeRouteMatches(const std::string &route, const std::string &path)
{
    if (!route.empty() && route.back() == '*')
        return path.compare(0, route.size() - 1, route, 0, route.size() - 1) == 0;
    return route == path;
}

bool equalsIgnoringCase(const std::string &a, const std::string &b)
{
    // The sizes are compared first because std::equal gets no end for b and would read past it if
    // b were shorter.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char holding a non-ASCII
               // byte can have, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

struct Route {
    std::string method;
    std::string path;
    FakeHttpServer::Handler handler;
};

}  // namespace

std::string RecordedRequest::header(const std::string &name) const
{
    // The multimap's keys are case-sensitive, so a lookup by key would miss "content-type" when
    // the client sent "Content-Type". That is why the entries are scanned one by one.
    for (const auto &[key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    // An absent header and one with an empty value look the same to the caller; hasHeader tells
    // them apart.
    return {};
}

bool RecordedRequest::hasHeader(const std::string &name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &entry) { return equalsIgnoringCase(entry.first, name); });
}

FakeResponse FakeResponse::json(int status, std::string body)
{
    FakeResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

FakeResponse FakeResponse::text(int status, std::string body)
{
    FakeResponse response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = "text/plain";
    return response;
}

// The source stops once at least `bytes` have been made, so the total is not exact. For 100000 it
// gives 65589 and then 65580 bytes, and ends on the third call. Sent chunked, all 131169 bytes go
// out; with a declared length the second chunk is cut to 34411.
FakeResponse FakeResponse::tooLarge(size_t bytes, bool declareLength)
{
    FakeResponse response;
    const std::string record = R"({"id":"x","day":"2024-02-05","type":"long_sleep","score":1},)";
    // The running total lives inside the function object. A fixed route hands out a fresh copy of
    // the response per request, so a second request gets the body from its beginning again.
    response.chunkSource = [record, bytes,
                            sent = size_t(0)](size_t index) mutable -> std::optional<std::string> {
        if (sent >= bytes)
            return std::nullopt;
        // Only chunk 0 opens the object and the list. Nothing closes them, so the text stays
        // incomplete JSON wherever it is cut.
        std::string chunk = index == 0 ? std::string(R"({"data":[)") : std::string();
        while (chunk.size() < 64 * 1024)
            chunk += record;
        sent += chunk.size();
        return chunk;
    };
    if (declareLength)
        response.contentLength = bytes;
    return response;
}

FakeResponse FakeResponse::dripping(std::string piece, std::chrono::milliseconds every)
{
    FakeResponse response;
    response.chunkDelay = every;
    // The source has no end of its own: the stream lasts until waitFor reports the stop or a write
    // to the client fails.
    response.chunkSource = [piece](size_t) -> std::optional<std::string> { return piece; };
    return response;
}

// `mutex` guards routes and recorded, while stopMutex serves only the stop signal. No code here
// holds both at once, so there is no lock order to keep.
struct FakeHttpServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::vector<Route> routes;           // the newest route for a key wins
    std::vector<RecordedRequest> recorded;

    std::mutex stopMutex;
    std::condition_variable stopCondition;
    // Atomic because waitFor reads it without stopMutex when there is nothing to wait for.
    std::atomic<bool> stopping = false;

    // Sleeps, but returns early (false) when the server is stopping.
    bool waitFor(std::chrono::milliseconds duration)
    {
        // Even without a delay the stop flag is reported, so a stream with chunkDelay 0 still ends
        // when the server stops.
        if (duration.count() <= 0)
            return !stopping;
        std::unique_lock lock(stopMutex);
        // wait_for gives the predicate's final value, true meaning "stopping", so it is negated.
        // If the flag is already set, the call returns without sleeping.
        return !stopCondition.wait_for(lock, duration, [this] { return stopping.load(); });
    }

    void handle(const httplib::Request &request, httplib::Response &response)
    {
        RecordedRequest recordedRequest;
        recordedRequest.method = request.method;
        recordedRequest.path = request.path;
        for (const auto &[key, value] : request.params)
            recordedRequest.query.emplace(key, value);
        for (const auto &[key, value] : request.headers) {
            // cpp-httplib adds these itself; they were not sent by the client.
            if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT")
                continue;
            recordedRequest.headers.emplace(key, value);
        }
        recordedRequest.body = request.body;
        // Answers go out uncompressed: cpp-httplib would otherwise brotli every large body for a
        // client that offers "br" (Qt does), which is slow. The request object is cpp-httplib's
        // own non-const local; only the header that picks the encoding is dropped.
        const_cast<httplib::Request &>(request).headers.erase("Accept-Encoding");

        // The handler is copied out under the lock and called after its release. It may therefore
        // take its time, or call on() or requests() itself, which would deadlock on the
        // non-recursive mutex otherwise.
        Handler handler;
        {
            // Recording comes before answering, so a test that has its answer also finds the
            // request in the list. Requests without a route are recorded too.
            std::lock_guard lock(mutex);
            recorded.push_back(recordedRequest);
            for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
                if (it->method == request.method && fakeRouteMatches(it->path, request.path)) {
                    handler = it->handler;
                    break;
                }
            }
        }

        // No lock is held here, so the same handler can run on several server threads at once and
        // must guard any state of its own, as onSequence does.
        FakeResponse answer = handler ? handler(recordedRequest)
                                      : FakeResponse::json(404, R"({"error":"not found"})");
        // A stop during the delay, or before it, turns the answer into a bare 503, which lets the
        // server thread finish promptly.
        if (!waitFor(answer.delay)) {
            response.status = 503;
            return;
        }
        response.status = answer.status;
        for (const auto &[key, value] : answer.headers)
            response.set_header(key, value);
        // The order of the branches sets the precedence: chunkSource first, then chunks, then
        // body.
        if (answer.chunkSource) {
            const auto source = answer.chunkSource;
            const auto chunkDelay = answer.chunkDelay;
            if (answer.contentLength) {
                // httplib passes a byte offset, not a chunk number, so the index is counted here.
                // Copies of the provider share it through the pointer.
                auto next = std::make_shared<size_t>(0);
                response.set_content_provider(
                    *answer.contentLength, answer.contentType,
                    [this, source, chunkDelay, next](size_t, size_t length, httplib::DataSink &sink) mutable {
                        if (!waitFor(chunkDelay))
                            return false;
                        std::optional<std::string> chunk = source((*next)++);
                        // Running dry before the declared length is reached cannot be a normal
                        // end, so false breaks the connection off and the client sees a truncated
                        // body.
                        if (!chunk)
                            return false;
                        // `length` is what remains of the declared size. The tail of the last
                        // chunk is dropped, as sending it would overrun Content-Length.
                        return sink.write(chunk->data(), std::min(chunk->size(), length));
                    });
            } else {
                response.set_chunked_content_provider(
                    answer.contentType,
                    [this, source, chunkDelay, next = size_t(0)](size_t, httplib::DataSink &sink) mutable {
                        if (!waitFor(chunkDelay))
                            return false;
                        std::optional<std::string> chunk = source(next++);
                        // done() writes the closing chunk, which makes this a complete body for
                        // the client; returning false instead would abort the connection.
                        if (!chunk) {
                            sink.done();
                            return true;
                        }
                        return sink.write(chunk->data(), chunk->size());
                    });
            }
            return;
        }
        if (answer.chunks.empty()) {
            response.set_content(answer.body, answer.contentType);
            return;
        }
        // httplib calls the provider after this method has returned and `answer` is gone, so the
        // lambda must own the chunks, the delay and the callback.
        auto chunks = std::make_shared<std::vector<std::string>>(std::move(answer.chunks));
        const auto chunkDelay = answer.chunkDelay;
        auto beforeChunk = answer.beforeChunk;
        response.set_chunked_content_provider(
            answer.contentType, [this, chunks, chunkDelay, beforeChunk, next = size_t(0)](size_t, httplib::DataSink &sink) mutable {
                // The end is checked before the wait, so no delay follows the last chunk: three
                // chunks with a chunkDelay of 100 ms take about 300 ms, the first one arriving
                // after 100.
                if (next >= chunks->size()) {
                    sink.done();
                    return true;
                }
                if (!waitFor(chunkDelay))
                    return false;
                // `next` is still the index of the chunk about to be written; it is advanced only
                // below, after the callback has agreed.
                if (beforeChunk && !beforeChunk(next))
                    return false;
                const std::string &chunk = (*chunks)[next++];
                return sink.write(chunk.data(), chunk.size());
            });
    }
};

FakeHttpServer::FakeHttpServer() : m_impl(std::make_unique<Impl>())
{
    Impl &impl = *m_impl;
    // The reference stays valid because Impl lives on the heap behind m_impl until the server
    // thread has been joined.
    auto handler = [&impl](const httplib::Request &request, httplib::Response &response) {
        impl.handle(request, response);
    };
    // One pattern takes all paths and leaves the choice of route to handle, so routes can be added
    // while the server is running.
    const char *anyPath = R"(.*)";
    impl.server.Get(anyPath, handler);
    impl.server.Post(anyPath, handler);
    impl.server.Put(anyPath, handler);
    impl.server.Patch(anyPath, handler);
    impl.server.Delete(anyPath, handler);
    impl.server.Options(anyPath, handler);
    // An idle kept-alive connection occupies a server thread, and stop() waits for those threads;
    // one second bounds that wait.
    impl.server.set_keep_alive_timeout(1);
    impl.server.set_tcp_nodelay(true);   // no Nagle wait between header and body writes
    // Binding happens before the thread starts, so the port is known to the caller and a failure
    // can be thrown while there is no thread to join.
    impl.port = impl.server.bind_to_any_port("127.0.0.1");
    if (impl.port <= 0)
        throw std::runtime_error("FakeHttpServer: cannot bind 127.0.0.1");
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    // Waiting for the loop to run matters for stop() as well: a stop request made before that
    // could be lost, and the join would then hang.
    while (!impl.server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpServer::~FakeHttpServer()
{
    stop();
}

int FakeHttpServer::port() const
{
    return m_impl->port;
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_impl->port);
}

QString FakeHttpServer::url(const QString &path) const
{
    return baseUrl() + path;
}

void FakeHttpServer::on(const std::string &method, const std::string &path, FakeResponse response)
{
    on(method, path, Handler([response](const RecordedRequest &) { return response; }));
}

void FakeHttpServer::on(const std::string &method, const std::string &path, Handler handler)
{
    // Older routes for the same key stay in the list and are merely hidden by the new one.
    std::lock_guard lock(m_impl->mutex);
    m_impl->routes.push_back({method, path, std::move(handler)});
}

void FakeHttpServer::onSequence(const std::string &method, const std::string &path,
                                std::vector<FakeResponse> responses)
{
    // An empty list would make size() - 1 wrap around below, so it is replaced by one default
    // answer.
    if (responses.empty())
        responses.push_back(FakeResponse::json(200, "{}"));
    // The count is shared because handle copies the handler for each request: a count held by
    // value would start at 0 every time. The mutex could not be copied with the handler either.
    auto state = std::make_shared<std::pair<std::mutex, size_t>>();
    auto shared = std::make_shared<std::vector<FakeResponse>>(std::move(responses));
    on(method, path, Handler([state, shared](const RecordedRequest &) {
           std::lock_guard lock(state->first);
           // The index sticks at the last answer: with three responses, five requests get 0, 1, 2,
           // 2, 2.
           const size_t index = std::min(state->second, shared->size() - 1);
           ++state->second;
           return (*shared)[index];
       }));
}

std::vector<RecordedRequest> FakeHttpServer::requests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->recorded;
}

size_t FakeHttpServer::requestCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->recorded.size();
}

std::vector<RecordedRequest> FakeHttpServer::requestsTo(const std::string &method, const std::string &path) const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<RecordedRequest> result;
    for (const RecordedRequest &request : m_impl->recorded) {
        // The path is compared exactly; a trailing "*" has no special meaning here, unlike in
        // on().
        if (request.method == method && request.path == path)
            result.push_back(request);
    }
    return result;
}

void FakeHttpServer::clearRequests()
{
    // Routes are left alone, and a sequence goes on where it was rather than starting again.
    std::lock_guard lock(m_impl->mutex);
    m_impl->recorded.clear();
}

void FakeHttpServer::stop()
{
    // A second call, such as the destructor's after an explicit stop, finds the thread already
    // joined and does nothing.
    if (!m_impl->thread.joinable())
        return;
    {
        // The flag is set under the mutex so that a waiter cannot check it, miss the notification
        // and then sleep its full delay.
        std::lock_guard lock(m_impl->stopMutex);
        m_impl->stopping = true;
    }
    // Sleepers are woken before the join, which would otherwise last as long as the longest
    // scripted delay.
    m_impl->stopCondition.notify_all();
    m_impl->server.stop();
    m_impl->thread.join();
}

UnreachablePort::UnreachablePort()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    // A backlog of 0 keeps the accept queue as small as the kernel allows, so a few connections
    // fill it.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 0) != 0)
        throw std::runtime_error("UnreachablePort: cannot listen on 127.0.0.1");
    // Port 0 let the kernel choose, so the real number has to be read back; `address` then also
    // serves as the target for the fillers.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Nothing ever accepts: once these fill the accept queue, the kernel drops further SYNs.
    for (int i = 0; i < 3; ++i) {
        // The fillers are non-blocking because a connect to a full queue would hang this
        // constructor too. They stay open to keep their places until the destructor closes them.
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (filler < 0)
            continue;
        ::fcntl(filler, F_SETFL, ::fcntl(filler, F_GETFL) | O_NONBLOCK);
        ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
        m_fillers.push_back(filler);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the handshakes settle
}

UnreachablePort::~UnreachablePort()
{
    for (int filler : m_fillers)
        ::close(filler);
    if (m_listener >= 0)
        ::close(m_listener);
}

QString UnreachablePort::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
}

SilentPort::SilentPort()
{
    // The kernel completes handshakes by itself for a listening socket, so clients get connected
    // although accept is not called; up to about 16 of them wait in the backlog.
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    // A small receive buffer, inherited by the connections, so an upload stalls early.
    const int small = 4096;
    ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 16) != 0)
        throw std::runtime_error("SilentPort: cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
}

SilentPort::~SilentPort()
{
    if (m_listener >= 0)
        ::close(m_listener);
}

QString SilentPort::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
}

}  // namespace zavoriz::testing
