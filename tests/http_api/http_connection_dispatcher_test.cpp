/*
 * Checks how HttpConnectionDispatcher shares connections and workers among clients and how it cuts
 * a byte stream into requests. A socket test connects through Listener, hands the accepted end to
 * the dispatcher and judges the outcome by what the client end reads back. TestServer is the
 * handler that the dispatcher calls on its own threads, and classify tells the dispatcher how to
 * treat a request from marker headers. Limits are set before start(), which builds the dispatcher
 * from them. The framing cases need no socket: they pass pieces of input to serveBytes and inspect
 * the collected answers.
 */
#include "http_api/http_connection_dispatcher.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace zavoriz {
namespace {

using namespace std::chrono_literals;

// A listening socket on 127.0.0.1 whose connections the test accepts and hands to a dispatcher.
class Listener {
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed sin_port asks the kernel for a free port, so no fixed port has to be
        // available.
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&at), sizeof(at));
        ::listen(m_fd, 64);
        // The port that bind chose is read back in network byte order, hence the ntohs below.
        socklen_t length = sizeof(at);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&at), &length);
        m_port = ntohs(at.sin_port);
    }
    ~Listener() { ::close(m_fd); }

    // A client connection, optionally sending `first` before the server takes it over; -1 on failure.
    int connect(const std::string &first = {})
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(m_port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes the handshake from the listen backlog, so this returns before
        // accept() is called and one thread can play both ends.
        if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0) {
            ::close(fd);
            return -1;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the test program.
        if (!first.empty())
            ::send(fd, first.data(), first.size(), MSG_NOSIGNAL);
        m_clients.push_back(fd);
        return fd;
    }
    // The server's end of the next connection.
    int accept() { return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); }
    // Clearing the list after the loop keeps a second call from closing descriptor numbers that
    // may have been reused.
    void closeClients()
    {
        for (const int fd : m_clients)
            ::close(fd);
        m_clients.clear();
    }

private:
    int m_fd = -1;
    int m_port = 0;
    // Client ends that connect() handed out and closeClients() will close; the server ends from
    // accept() are not tracked here.
    std::vector<int> m_clients;
};

// What a client reads within `wait`: the bytes, and whether the server closed the connection.
struct Read {
    std::string bytes;
    // Also true when recv fails, as after a reset; it stays false when the wait ran out or a whole
    // answer came.
    bool closed = false;
};

// Returns at the first of three events: the wait runs out, the connection ends, or a whole answer
// has arrived. An answer followed by a close therefore takes two calls, the second of which
// reports `closed`.
Read readFrom(int fd, std::chrono::milliseconds wait)
{
    Read read;
    // One deadline covers all the partial reads, so a slow trickle of bytes cannot extend the
    // wait.
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // A negative timeout would make poll wait without end, so time past the deadline counts as
        // 0. A wait of 0ms still polls once, which lets a test look at a connection without
        // blocking.
        if (::poll(&p, 1, int(std::max(left, 0ms).count())) <= 0)
            return read;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        // poll also wakes for a hang-up or a socket error; recv then gives 0 or -1, and both count
        // as closed.
        if (n <= 0) {
            read.closed = true;
            return read;
        }
        read.bytes.append(buffer, std::size_t(n));
        // One answer of the test's server is whole once its last line has come.
        if (read.bytes.size() >= 2 && read.bytes.compare(read.bytes.size() - 2, 2, "\r\n") == 0 &&
            read.bytes.find("\r\n\r\n") != std::string::npos)
            return read;
    }
}

// A server that answers each request with its request line; requests carrying "X-Stall" wait
// until released, so that they hold their worker.
class TestServer {
public:
    // Nothing sets the flag back, so later "X-Stall" requests pass straight through and a second
    // call changes nothing.
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }
    int stalled() const
    {
        std::lock_guard lock(m_mutex);
        return m_stalled;
    }
    // m_stalled only grows, so `count` is the total of requests that have reached the stall, not
    // of those still in it. False means that 30 seconds passed first.
    bool waitStalled(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_stalled >= count; });
    }

    // Echoes the request line as the body, so a test can tell from an answer which request it
    // belongs to. Several threads may be in here at once: the request is local to the call, and
    // the stall state is touched only under m_mutex.
    void serve(httplib::Stream &stream, bool &close)
    {
        std::string request;
        char buffer[4096];
        // Reads all that the stream offers before answering. Each call writes a single answer, so
        // pipelined requests get one each only if the stream stops at the end of its own request.
        while (stream.is_readable()) {
            const ssize_t n = stream.read(buffer, sizeof(buffer));
            if (n <= 0)
                break;
            request.append(buffer, std::size_t(n));
        }
        if (request.find("X-Stall") != std::string::npos) {
            std::unique_lock lock(m_mutex);
            // Counted under the lock before waiting, so once waitStalled() returns, these requests
            // are held until release().
            ++m_stalled;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_released; });
        }
        const std::string line = request.substr(0, request.find("\r\n"));
        // The length includes the closing line end: "GET /a HTTP/1.1" has 15 characters, so
        // Content-Length is 17.
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(line.size() + 2) +
                                   "\r\n\r\n" + line + "\r\n";
        stream.write(answer.data(), answer.size());
        // Keeps the connection open for the next request, which the pipelined and "/again"
        // requests depend on.
        close = false;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    int m_stalled = 0;
};

// Requests carrying "X-Key: good" are authenticated; "X-Hold" ones wait two seconds; "X-Quick"
// ones may be answered by the reader.
HttpConnectionDispatcher::Verdict classify(std::string_view head, const std::string &)
{
    // Each marker is looked for on its own, so a test can combine them in one request. The search
    // is a plain, case-sensitive one over the head, and the second argument plays no part.
    HttpConnectionDispatcher::Verdict verdict;
    verdict.authenticated = head.find("X-Key: good") != std::string_view::npos;
    if (head.find("X-Hold") != std::string_view::npos)
        verdict.hold = 2s;
    verdict.quick = head.find("X-Quick") != std::string_view::npos;
    return verdict;
}

// Each line in `headers` must bring its own "\r\n", because the last one added here forms the
// empty line that ends the head. With no headers it directly follows the Host line.
std::string request(const std::string &path, const std::string &headers = {})
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

class HttpConnectionDispatcherTest : public ::testing::Test {
protected:
    // Small limits let a test reach them with few connections: the fourth unauthenticated one is
    // already over the cap.
    HttpConnectionDispatcherTest()
    {
        limits.maxConnectionsPerClient = 3;
        limits.workerCount = 2;
        limits.preferredWorkerCount = 1;
    }
    // Stalled handlers are released first, since they run on the dispatcher's threads and would
    // otherwise stay blocked in serve(). The dispatcher then goes while the server its handler
    // uses still exists.
    ~HttpConnectionDispatcherTest() override
    {
        server.release();
        dispatcher.reset();
        listener.closeClients();
    }

    // Kept out of the constructor so that a test can change `limits` first. The handler refers to
    // this fixture's server, which must outlive the dispatcher.
    void start()
    {
        dispatcher = std::make_unique<HttpConnectionDispatcher>(
            limits, [this](httplib::Stream &stream, bool &close) { server.serve(stream, close); }, classify);
    }
    // Connects (sending `first` at once), then hands the server's end to the dispatcher.
    int open(const std::string &first = {})
    {
        // Each call accepts its own connection before another is made, so connections are adopted
        // in the order they were opened; "oldest" and "latest" in the tests rest on that.
        const int fd = listener.connect(first);
        dispatcher->adopt(listener.accept());
        return fd;
    }

    HttpConnectionLimits limits;
    Listener listener;
    TestServer server;
    // Null until start(). As the last member it would also be destroyed first, before the server
    // that its handler calls.
    std::unique_ptr<HttpConnectionDispatcher> dispatcher;
};

TEST_F(HttpConnectionDispatcherTest, AConnectionOverItsClientsCapClosesItsOldestIdleOne)
{
    start();
    const int first = open();
    const int second = open();
    const int third = open();
    const int fourth = open(request("/fourth"));
    // Waiting for this close and for the fourth's answer means the cap has been applied before the
    // zero-wait checks below look at the others.
    EXPECT_TRUE(readFrom(first, 10s).closed);
    EXPECT_EQ(readFrom(fourth, 10s).bytes.substr(0, 15), "HTTP/1.1 200 OK");
    for (const int fd : {second, third})
        EXPECT_FALSE(readFrom(fd, 0ms).closed);
    // The second, third and fourth remain; an answered connection stays open and still counts.
    EXPECT_EQ(dispatcher->connectionCount(), 3);
}

TEST_F(HttpConnectionDispatcherTest, ARefusedConnectionGoesBeforeAnIdleOne)
{
    start();
    const int idle = open();
    // "12abc" is not a number, so the reader refuses the request itself and the handler is not
    // needed.
    const int refused = open("GET /x HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n");
    EXPECT_EQ(readFrom(refused, 10s).bytes.substr(0, 12), "HTTP/1.1 400");
    // With the idle and the refused one these two make four against a cap of three. Closing the
    // oldest would take `idle`, so its survival shows that the refused one goes first.
    open();
    open();
    EXPECT_FALSE(readFrom(idle, 0ms).closed);
    EXPECT_EQ(dispatcher->connectionCount(), 3);
}

TEST_F(HttpConnectionDispatcherTest, AuthenticatedConnectionsNeitherCountNorGo)
{
    start();
    const int owner = open(request("/mine", "X-Key: good\r\n"));
    // Reading the answer first makes sure the credentials have been seen before the crowd arrives.
    EXPECT_EQ(readFrom(owner, 10s).bytes.substr(0, 15), "HTTP/1.1 200 OK");
    std::vector<int> crowd;
    // Six connections without credentials against a cap of three: 0, 1 and 2 must close, while 3,
    // 4 and 5 stay.
    for (int i = 0; i < 6; ++i)
        crowd.push_back(open());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(readFrom(crowd[std::size_t(i)], 10s).closed) << i;
    EXPECT_EQ(dispatcher->connectionCount(), 4); // the owner's and the three newest
    const std::string again = request("/again");
    ::send(owner, again.data(), again.size(), MSG_NOSIGNAL);
    // The owner's connection is the oldest of all, yet it still serves a second request.
    EXPECT_NE(readFrom(owner, 10s).bytes.find("GET /again"), std::string::npos);
}

// With every connection of the client at a worker there is nothing to close: a new one is
// refused, unless the request it came with carries accepted credentials.
TEST_F(HttpConnectionDispatcherTest, OnlyAnAuthenticatedRequestPassesAClientWhoseConnectionsAreAllServed)
{
    // As many workers as the cap allows connections, so all three can be at a worker at the same
    // time.
    limits.workerCount = 3;
    start();
    std::vector<int> busy;
    for (int i = 0; i < 3; ++i)
        busy.push_back(open(request("/stall", "X-Stall: 1\r\n")));
    // Until all three have reached the handler, one of them could still be waiting and be closed
    // to make room.
    ASSERT_TRUE(server.waitStalled(3));
    const int refused = open(request("/late"));
    const Read answer = readFrom(refused, 10s);
    EXPECT_EQ(answer.bytes.substr(0, 12), "HTTP/1.1 503") << answer.bytes;
    EXPECT_NE(answer.bytes.find("Too many connections"), std::string::npos);
    // The three stalled requests still hold their workers, so this answer also shows that an
    // authenticated request is served beyond workerCount.
    const int owner = open(request("/mine", "X-Key: good\r\n"));
    EXPECT_EQ(readFrom(owner, 10s).bytes.substr(0, 15), "HTTP/1.1 200 OK");
    server.release();
    for (const int fd : busy)
        EXPECT_EQ(readFrom(fd, 10s).bytes.substr(0, 15), "HTTP/1.1 200 OK");
}

// Quick requests are answered where they are read: while every worker is held, and pipelined
// ones each in turn; one with a body still goes to a worker.
TEST_F(HttpConnectionDispatcherTest, QuickRequestsAreAnsweredWhileEveryWorkerIsHeld)
{
    limits.workerCount = 1;
    limits.preferredWorkerCount = 1;
    start();
    // Both carry the key: with one ordinary and one preferred worker, two authenticated requests
    // can stall at once, and then no worker is left.
    const int first = open(request("/stall", "X-Key: good\r\nX-Stall: 1\r\n"));
    const int second = open(request("/stall", "X-Key: good\r\nX-Stall: 1\r\n"));
    ASSERT_TRUE(server.waitStalled(2));
    const int quick = open(request("/quick", "X-Key: good\r\nX-Quick: 1\r\n"));
    EXPECT_NE(readFrom(quick, 10s).bytes.find("GET /quick"), std::string::npos);
    const std::string pipelined = request("/one", "X-Quick: 1\r\n") + request("/two", "X-Quick: 1\r\n");
    ::send(quick, pipelined.data(), pipelined.size(), MSG_NOSIGNAL);
    std::string both;
    // The two answers may come in one read or in two, since readFrom returns as soon as what it
    // has ends an answer.
    for (int i = 0; i < 2 && both.find("GET /two") == std::string::npos; ++i)
        both += readFrom(quick, 10s).bytes;
    EXPECT_LT(both.find("GET /one"), both.find("GET /two")) << both;
    const std::string withBody = "POST /body HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Quick: 1\r\nContent-Length: 2\r\n\r\n{}";
    const int bodied = open(withBody);
    // A missing answer can only be seen by waiting for it, so this line costs its full 200 ms when
    // the test passes.
    EXPECT_TRUE(readFrom(bodied, 200ms).bytes.empty()); // waits for a worker
    server.release();
    EXPECT_NE(readFrom(bodied, 30s).bytes.find("POST /body"), std::string::npos);
    for (const int fd : {first, second})
        EXPECT_NE(readFrom(fd, 30s).bytes.find("GET /stall"), std::string::npos);
}

// A client that sends quick requests faster than it reads their answers gets every answer whole
// and in order: what its socket cannot take at once a worker sends, and the reader reads on.
TEST_F(HttpConnectionDispatcherTest, QuickAnswersThatTheSocketCannotTakeAtOnceAllArriveInOrder)
{
    start();
    // Connected by hand instead of through open(), because the server end's send buffer has to be
    // shrunk before the dispatcher adopts it.
    const int fd = listener.connect();
    int small = 2048;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    const int serverEnd = listener.accept();
    ::setsockopt(serverEnd, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    dispatcher->adopt(serverEnd);
    // A request is 62 to 65 bytes long, so 3000 of them come to about 194 kB, far more than the
    // shrunken buffers take at once.
    constexpr int count = 3000;
    std::string requests;
    for (int i = 0; i < count; ++i)
        requests += request("/q" + std::to_string(i), "X-Key: good\r\nX-Quick: 1\r\n");
    std::string answers;
    std::size_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + 30s;
    const std::string last = "GET /q" + std::to_string(count - 1) + " ";
    // Sending and reading share one loop. Sending everything first could lock up: with the answers
    // unread, both directions fill and neither side can go on.
    while (answers.find(last) == std::string::npos && std::chrono::steady_clock::now() < end) {
        // POLLOUT is asked for only while something is unsent; a writable socket would otherwise
        // wake poll at once on every turn.
        pollfd p{fd, short(POLLIN | (sent < requests.size() ? POLLOUT : 0)), 0};
        // The one-second timeout brings the loop back to its 30-second limit even when the socket
        // stays silent.
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        if ((p.revents & POLLOUT) && sent < requests.size()) {
            const ssize_t n = ::send(fd, requests.data() + sent, requests.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += std::size_t(n);
        }
        if (p.revents & POLLIN) {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            // The server closed early; the check below then names the first answer that is
            // missing.
            if (n == 0)
                break;
            if (n > 0)
                answers.append(buffer, std::size_t(n));
        }
    }
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        // The space after the number keeps "/q1" from matching "/q10". Searching from the previous
        // match makes an answer out of order count as missing.
        const std::size_t found = answers.find("GET /q" + std::to_string(i) + " ", at);
        ASSERT_NE(found, std::string::npos) << "answer " << i << " of " << count;
        at = found;
    }
    EXPECT_EQ(answers.substr(answers.size() - 2), "\r\n");
}

TEST_F(HttpConnectionDispatcherTest, AHeadThatNeverEndsIsRefusedAndClosedAtItsDeadline)
{
    // Short, so that the unfinished head below runs into its deadline quickly.
    limits.requestTimeout = 300ms;
    start();
    const int slow = open("GET /slow HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a");
    const Read answer = readFrom(slow, 30s);
    EXPECT_EQ(answer.bytes.substr(0, 12), "HTTP/1.1 408") << answer.bytes;
    // The first read stopped at the whole 408 answer, so the close needs a read of its own.
    EXPECT_TRUE(readFrom(slow, 30s).closed);
}

TEST_F(HttpConnectionDispatcherTest, AHeldRequestHoldsNoWorker)
{
    // With a single worker, a held request that occupied it would keep "/other" from its answer.
    limits.workerCount = 1;
    start();
    const int held = open(request("/held", "X-Hold: 1\r\n"));
    const int other = open(request("/other"));
    EXPECT_EQ(readFrom(other, 10s).bytes.substr(0, 15), "HTTP/1.1 200 OK");
    // This relies on "/other" having been answered within the two seconds that classify gives an
    // "X-Hold" request.
    EXPECT_TRUE(readFrom(held, 0ms).bytes.empty()); // still held
    EXPECT_NE(readFrom(held, 30s).bytes.find("GET /held"), std::string::npos);
}

// Of the requests that wait (held out their client's back-off, or queued for a worker), the
// latest goes to make room: those that have waited longest, a first sign-in among them, are the
// nearest to an answer.
struct WaitingCase {
    const char *name;
    const char *header; // what makes the requests wait: a hold, or else a request at the only worker
};

// Joins the socket fixture with the parameter, so that both kinds of waiting go through the same
// test body.
class WaitingRequests : public HttpConnectionDispatcherTest,
                        public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(WaitingRequests, TheLatestGoesFirst)
{
    const std::string header = GetParam().header;
    limits.workerCount = 1;
    // No extra worker for authenticated requests: in the queued case the stalled request holds the
    // only one there is.
    limits.preferredWorkerCount = 0;
    // Either way three waiting requests just fit. Queued: the stalled one and three waiting fill a
    // cap of 4, and the fifth connection is over it. Held: three fill a cap of 3, and the fourth
    // is over it.
    limits.maxConnectionsPerClient = header.empty() ? 4 : 3; // with room for the stalled one
    start();
    int stalled = -1;
    if (header.empty()) {
        stalled = open(request("/stall", "X-Stall: 1\r\n"));
        // Without this wait "/first" might get the worker before the stalled request and not be
        // waiting at all.
        ASSERT_TRUE(server.waitStalled(1));
    }
    const int first = open(request("/first", header));
    const int second = open(request("/second", header));
    const int latest = open(request("/latest", header));
    open(); // over the cap: one of the waiting goes
    const Read refused = readFrom(latest, 10s);
    EXPECT_EQ(refused.bytes.substr(0, 12), "HTTP/1.1 503") << refused.bytes;
    // Lets the queued requests reach the worker. In the held case nothing is stalled, and the
    // requests are answered once their hold ends.
    server.release();
    EXPECT_NE(readFrom(first, 30s).bytes.find("GET /first"), std::string::npos);
    EXPECT_NE(readFrom(second, 30s).bytes.find("GET /second"), std::string::npos);
    if (stalled >= 0)
        EXPECT_NE(readFrom(stalled, 30s).bytes.find("GET /stall"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WaitingRequests,
                         ::testing::Values(WaitingCase{"held", "X-Hold: 1\r\n"}, WaitingCase{"queued", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

// The reader's framing, fed through serveBytes in the pieces a socket might deliver.
struct FramingCase {
    const char *name;
    // Each element arrives as one read, so where the strings are split is part of the case.
    std::vector<std::string> reads;
    std::vector<std::string> served; // the request lines answered, in order
    const char *refusal;             // the status line of the reader's refusal, or ""
    // Whether a "100 Continue" must appear among the answers; the test fails on an unexpected one
    // as well.
    bool interimContinue = false;
};

std::string headerLines(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "X: 1\r\n";
    return lines;
}

class HttpRequestFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(HttpRequestFraming, ServesEachCompleteRequestOrRefusesTheFirstOverALimit)
{
    const FramingCase &c = GetParam();
    HttpConnectionLimits limits;
    // Low enough to pass with short inputs: 300 letters exceed the head's bytes, and a declared
    // body of 65 is one byte over.
    limits.maxHeaderBytes = 256;
    limits.maxHeaderCount = 8;
    limits.maxBodyBytes = 64;
    TestServer server;
    std::string answers;
    // The views point into the case's own strings, which live as long as the test parameter does.
    const std::vector<std::string_view> reads(c.reads.begin(), c.reads.end());
    HttpConnectionDispatcher::serveBytes(
        limits, [&server](httplib::Stream &stream, bool &close) { server.serve(stream, close); }, reads,
        answers);
    std::vector<std::string> served; // each answer's body: the request line it answers
    // Only 200 answers are collected, so a refusal or a "100 Continue" does not appear in
    // `served`. The +4 skips the empty line after the headers, and the body is taken up to its
    // line end.
    for (std::size_t at = answers.find("HTTP/1.1 200 OK\r\n"); at != std::string::npos;
         at = answers.find("HTTP/1.1 200 OK\r\n", at + 1)) {
        const std::size_t body = answers.find("\r\n\r\n", at) + 4;
        served.push_back(answers.substr(body, answers.find("\r\n", body) - body));
    }
    EXPECT_EQ(served, c.served) << answers;
    // With no refusal expected, no answer may announce a close: the connection has to stay usable,
    // even after an incomplete head.
    if (*c.refusal)
        EXPECT_NE(answers.find(c.refusal), std::string::npos) << answers;
    else
        EXPECT_EQ(answers.find("Connection: close"), std::string::npos) << answers;
    EXPECT_EQ(answers.find("100 Continue") != std::string::npos, c.interimContinue) << answers;
}

// Some cases isolate one rule. Ten "X: 1" lines make a head of only 77 bytes, so just the count of
// 8 can refuse it. The chunk size fffff is hexadecimal for 1048575 and is refused before any of
// its data comes. In sized_body_then_next, "hel" and "lo" complete the 5 bytes, and the rest of
// that read must be taken as the next request.
INSTANTIATE_TEST_SUITE_P(
    Requests, HttpRequestFraming,
    ::testing::Values(
        FramingCase{"one_in_one_piece", {request("/a")}, {"GET /a HTTP/1.1"}, ""},
        FramingCase{
            "byte_pieces", {"GE", "T /a HTTP/1.1\r", "\nHost: x\r\n", "\r", "\n"}, {"GET /a HTTP/1.1"}, ""},
        FramingCase{
            "two_pipelined", {request("/a") + request("/b")}, {"GET /a HTTP/1.1", "GET /b HTTP/1.1"}, ""},
        FramingCase{"empty_lines_before", {"\r\n\r\n" + request("/a")}, {"GET /a HTTP/1.1"}, ""},
        FramingCase{"incomplete_head", {"GET /a HTTP/1.1\r\nHost: x\r\n"}, {}, ""},
        FramingCase{"sized_body_then_next",
                    {"POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhel", "lo" + request("/b")},
                    {"POST /p HTTP/1.1", "GET /b HTTP/1.1"},
                    ""},
        FramingCase{"chunked_body_in_pieces",
                    {"POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nab", "c\r\n0\r\n\r\n"},
                    {"POST /c HTTP/1.1"},
                    ""},
        FramingCase{"continue_before_the_body",
                    {"POST /e HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n", "ok"},
                    {"POST /e HTTP/1.1"},
                    "",
                    true},
        FramingCase{
            "head_over_its_bytes", {"GET /a HTTP/1.1\r\nX: " + std::string(300, 'a')}, {}, "HTTP/1.1 431"},
        FramingCase{"head_over_its_lines", {"GET /a HTTP/1.1\r\n" + headerLines(10)}, {}, "HTTP/1.1 431"},
        FramingCase{"declared_body_over_the_limit",
                    {"POST /p HTTP/1.1\r\nContent-Length: 65\r\n\r\n"},
                    {},
                    "HTTP/1.1 413"},
        FramingCase{"chunks_over_the_limit",
                    {"POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nfffff\r\n"},
                    {},
                    "HTTP/1.1 413"},
        FramingCase{"chunk_size_no_number",
                    {"POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n"},
                    {},
                    "HTTP/1.1 400"},
        FramingCase{"conflicting_lengths",
                    {"POST /p HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"},
                    {},
                    "HTTP/1.1 400"},
        FramingCase{"refusal_after_a_served_one",
                    {request("/a") + "POST /p HTTP/1.1\r\nContent-Length: -1\r\n\r\n"},
                    {"GET /a HTTP/1.1"},
                    "HTTP/1.1 400"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace zavoriz
