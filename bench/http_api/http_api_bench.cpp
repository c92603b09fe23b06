// Throughput of the local HTTP API: /health over 16 keep-alive connections with Basic
// authentication (a success is cached per header), alone and while 4 more connections keep
// sending wrong passwords (each one a full hash check, at most two at once); /health over one
// keep-alive connection beside its anchor, the same request chain called in this process (and
// the server's own reading, parsing and writing of the same bytes without a socket), with and
// without authentication; and a good client among a thousand hostile connections.
#include "http_api/hostile_crowd.h"
#include "http_api/http_api_test_support.h"
#include "http_api/middleware/http_api_middleware.h"
#include "http_api/routes/http_api_routes.h"
#include "utils/heap_settings.h"
#include "utils/time_utils.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace zavoriz {
namespace {

using httpapitest::basicHeader;
using httpapitest::HttpApiFixture;

std::optional<HttpServerSettings> credentials()
{
    HttpServerSettings s;
    s.enabled = true;
    s.username = QStringLiteral("athlete");
    s.setPassword(QStringLiteral("secret"));
    return s;
}

void healthLoad(benchmark::State &state, int attackers)
{
    HttpApiFixture api(credentials());
    constexpr int connections = 16;
    constexpr int requestsPerConnection = 500;
    const httplib::Headers good{{"Authorization", basicHeader("athlete:secret")}};
    std::atomic<long> refused{0};
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::vector<std::thread> noise;
        for (int a = 0; a < attackers; ++a)
            noise.emplace_back([&, a] {
                httplib::Client c("127.0.0.1", api.server->port());
                c.set_keep_alive(true);
                for (int i = 0; !done; ++i) {
                    auto r = c.Get(
                        "/health",
                        {{"Authorization", basicHeader("athlete:wrong" + std::to_string(a * 100000 + i))}});
                    if (r && r->status == 401)
                        ++refused;
                }
            });
        std::atomic<long> failed{0};
        std::vector<std::thread> clients;
        for (int n = 0; n < connections; ++n)
            clients.emplace_back([&] {
                httplib::Client c("127.0.0.1", api.server->port());
                c.set_keep_alive(true);
                for (int i = 0; i < requestsPerConnection; ++i) {
                    auto r = c.Get("/health", good);
                    if (!r || r->status != 200)
                        ++failed;
                }
            });
        for (std::thread &t : clients)
            t.join();
        done = true;
        for (std::thread &t : noise)
            t.join();
        if (failed)
            state.SkipWithError("a /health request failed");
    }
    state.SetItemsProcessed(state.iterations() * connections * requestsPerConnection);
    state.counters["wrong_passwords"] = benchmark::Counter(double(refused), benchmark::Counter::kIsRate);
}

void BM_HealthWithCachedAuth(benchmark::State &state)
{
    healthLoad(state, 0);
}
void BM_HealthWhileWrongPasswordsArrive(benchmark::State &state)
{
    healthLoad(state, 4);
}
double percentileOf(std::vector<double> values, int p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, values.size() * std::size_t(p) / 100)];
}

// A client of one kept connection that does no more than a client must: it writes the request's
// bytes and reads the answer up to the end its Content-Length gives (the toolkit's client parses
// every header into a map and checks the socket before each request).
class RawKeptClient {
public:
    explicit RawKeptClient(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int yes = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawKeptClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // The status of the answer, or 0 when the connection failed.
    int request(const std::string &bytes)
    {
        if (m_fd < 0 || ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
            return 0;
        m_input.clear();
        for (;;) {
            const std::size_t headEnd = m_input.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const std::size_t at = m_input.find("Content-Length: ");
                const std::size_t length =
                    at < headEnd ? std::size_t(std::strtoul(m_input.c_str() + at + 16, nullptr, 10)) : 0;
                if (m_input.size() >= headEnd + 4 + length)
                    return m_input.size() > 12 ? std::atoi(m_input.c_str() + 9) : 0;
            }
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), 0);
            if (n <= 0)
                return 0;
            m_input.append(chunk, std::size_t(n));
        }
    }

private:
    int m_fd = -1;
    std::string m_input;
};

// The least a server of kept connections does for a request, as a floor for the real one: it
// waits for its one connection to be readable (epoll), reads until a head ends and sends a
// fixed answer (the real one's bytes) in one write; no parsing, no chain, no answer to make.
// What a round trip costs the transport and the two ends' waiting alone. Started on the cores of
// the calling thread; its client must close its connection before it is destroyed.
class BareAnswerServer {
public:
    explicit BareAnswerServer(std::string answer) : m_answer(std::move(answer))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~BareAnswerServer()
    {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR); // ends an accept that no client came to
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    void run()
    {
        const int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        const int poll = ::epoll_create1(EPOLL_CLOEXEC);
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        ::epoll_ctl(poll, EPOLL_CTL_ADD, fd, &event);
        std::string input;
        char chunk[16384];
        while (!m_stopping) {
            if (::epoll_wait(poll, &event, 1, 100) <= 0)
                continue;
            const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                break;
            if (n < 0)
                continue;
            input.append(chunk, std::size_t(n));
            for (std::size_t end = input.find("\r\n\r\n"); end != std::string::npos;
                 end = input.find("\r\n\r\n")) {
                input.erase(0, end + 4);
                [[maybe_unused]] const ssize_t sent =
                    ::send(fd, m_answer.data(), m_answer.size(), MSG_NOSIGNAL);
            }
        }
        ::close(poll);
        ::close(fd);
    }

    std::string m_answer;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// Pins the calling thread (and the threads it starts from then on) to the cores of a list such as
// "0-5,8"; false when the list is empty or wrong.
bool pinTo(const std::string &list)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    bool any = false;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        const std::string part = list.substr(at, end - at);
        const std::size_t dash = part.find('-');
        const int first = std::atoi(part.c_str());
        const int last = dash == std::string::npos ? first : std::atoi(part.c_str() + dash + 1);
        for (int core = first; core <= last && core < CPU_SETSIZE; ++core) {
            CPU_SET(core, &set);
            any = true;
        }
        at = end + 1;
    }
    return any && ::sched_setaffinity(0, sizeof(set), &set) == 0;
}

// /health over one kept connection against the same request chain called in this process, in
// turns of `batch` requests each (so both sides see the same moment of the machine): the
// counters give each side's rate, the ratio, and the connection's p50 and p99 per request. The
// server's own reading, parsing and writing of the same request's bytes without a socket
// (serveBytes) is a third side, and a bare server that only sends the same answer back over a
// kept connection of the same client (BareAnswerServer) a fourth: the floor of the transport.
// With `state.range(0)`, Basic authentication (the header
// accepted before); with `state.range(1)`, the connection's client is RawKeptClient instead of
// the toolkit's, so that less of the time measured is the client's. With
// ZAVORIZ_BENCH_SERVER_CPUS ("13"), the server's threads run on those cores while this thread
// (the client, and the in-process sides) stays on the cores the process was given: the two ends
// of the connection on cores of their own.
void BM_HealthOneKeptConnectionAgainstChain(benchmark::State &state)
{
    const bool withAuthentication = state.range(0) != 0;
    std::optional<HttpServerSettings> authentication;
    if (withAuthentication)
        authentication = credentials();
    cpu_set_t given;
    CPU_ZERO(&given);
    ::sched_getaffinity(0, sizeof(given), &given);
    const char *serverCores = std::getenv("ZAVORIZ_BENCH_SERVER_CPUS");
    if (serverCores && !pinTo(serverCores)) {
        state.SkipWithError("ZAVORIZ_BENCH_SERVER_CPUS names no core");
        return;
    }
    HttpApiFixture api(authentication); // its threads start on the cores of this thread
    if (serverCores) {
        ::sched_setaffinity(0, sizeof(given), &given);
        state.SetLabel(std::string("server on cores ") + serverCores);
    }
    const std::string authorization = basicHeader("athlete:secret");
    httplib::Headers headers;
    if (withAuthentication)
        headers.emplace("Authorization", authorization);

    // The chain as the server builds it, over the same services.
    HttpApiServices services;
    services.database = &api.database;
    services.dataDirectory = api.dir.path();
    services.queryContext.database = &api.database;
    const std::shared_ptr<BasicAuthGuard> guard =
        withAuthentication ? std::make_shared<BasicAuthGuard>(*authentication) : nullptr;
    const ApiHandler chain = createHttpApiHandler(createHttpApiRouter(services), guard);
    ApiRequest request;
    request.method = "GET";
    request.path = QStringLiteral("/health");
    request.headers = {{"Host", "127.0.0.1"},
                       {"Accept", "*/*"},
                       {"User-Agent", "cpp-httplib/0.11"},
                       {"Connection", "keep-alive"}};
    if (withAuthentication)
        request.headers.append({"Authorization", QByteArray::fromStdString(authorization)});
    request.peerAddress = QStringLiteral("127.0.0.1");
    request.requestedUri = QStringLiteral("http://127.0.0.1/health");
    std::string bytes = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n"
                        "User-Agent: cpp-httplib/0.11\r\nConnection: keep-alive\r\n";
    if (withAuthentication)
        bytes += "Authorization: " + authorization + "\r\n";
    bytes += "\r\n";
    const std::vector<std::string_view> reads{bytes};

    // The bare server on the server's cores, answering with the real answer's bytes.
    if (serverCores)
        pinTo(serverCores);
    BareAnswerServer bare(api.server->serveBytes(reads));
    ::sched_setaffinity(0, sizeof(given), &given);

    const bool rawClient = state.range(1) != 0;
    httplib::Client kept("127.0.0.1", api.server->port());
    kept.set_keep_alive(true);
    RawKeptClient raw(api.server->port());
    httplib::Client keptToBare("127.0.0.1", bare.port());
    keptToBare.set_keep_alive(true);
    std::optional<RawKeptClient> rawToBare;
    if (rawClient)
        rawToBare.emplace(bare.port());
    const auto overTheConnection = [&] {
        if (rawClient)
            return raw.request(bytes) == 200;
        auto r = kept.Get("/health", headers);
        return r && r->status == 200;
    };
    const auto overTheBareConnection = [&] {
        if (rawClient)
            return rawToBare->request(bytes) == 200;
        auto r = keptToBare.Get("/health", headers);
        return r && r->status == 200;
    };
    long failed = 0;
    // The first answers: the credentials checked once and remembered, each side warmed up.
    for (int i = 0; i < 100; ++i) {
        failed += overTheConnection() ? 0 : 1;
        failed += chain(request).statusCode == 200 ? 0 : 1;
        failed += api.server->serveBytes(reads).find("200 OK") != std::string::npos ? 0 : 1;
        failed += overTheBareConnection() ? 0 : 1;
    }
    constexpr int batch = 2000;
    std::vector<double> micros;
    double socketSeconds = 0, chainSeconds = 0, bytesSeconds = 0, bareSeconds = 0;
    long requests = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < batch; ++i)
            failed += chain(request).statusCode == 200 ? 0 : 1;
        chainSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        for (int i = 0; i < batch; ++i)
            failed += api.server->serveBytes(reads).size() > 0 ? 0 : 1;
        bytesSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        for (int i = 0; i < batch; ++i) {
            const auto one = Clock::now();
            const bool ok = overTheConnection();
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - one).count());
            failed += ok ? 0 : 1;
        }
        socketSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        for (int i = 0; i < batch; ++i)
            failed += overTheBareConnection() ? 0 : 1;
        bareSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        requests += batch;
    }
    if (failed)
        state.SkipWithError("a /health request failed");
    const double socketRate = double(requests) / socketSeconds;
    const double chainRate = double(requests) / chainSeconds;
    state.counters["socket_req_per_s"] = socketRate;
    state.counters["chain_calls_per_s"] = chainRate;
    state.counters["serve_bytes_per_s"] = double(requests) / bytesSeconds;
    state.counters["ratio_to_chain"] = chainRate / socketRate;
    state.counters["ratio_to_serve_bytes"] = (double(requests) / bytesSeconds) / socketRate;
    // How many calls of the chain one bare round trip of the same client costs: the ratio that
    // the transport alone leaves to the server.
    state.counters["bare_req_per_s"] = double(requests) / bareSeconds;
    state.counters["bare_ratio_to_chain"] = chainRate / (double(requests) / bareSeconds);
    state.counters["p50_us"] = percentileOf(micros, 50);
    state.counters["p99_us"] = percentileOf(micros, 99);
}
BENCHMARK(BM_HealthOneKeptConnectionAgainstChain)
    ->ArgNames({"auth", "raw_client"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// A line of the process's status from /proc ("VmRSS", "RssAnon"), in MiB.
double statusMiB(const std::string &name = "VmRSS")
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0)
            return std::stod(line.substr(name.size() + 1)) / 1024.0;
    }
    return 0;
}

double residentMiB()
{
    return statusMiB();
}

// The cores this process may not run on ("0-5,8"), where a crowd of its own runs apart from the
// server; empty when this process may run on every core. ZAVORIZ_BENCH_CROWD_CPUS names them instead.
std::string coresApart()
{
    if (const char *chosen = std::getenv("ZAVORIZ_BENCH_CROWD_CPUS"))
        return chosen;
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (::sched_getaffinity(0, sizeof(mine), &mine) != 0)
        return {};
    std::string list;
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    for (long core = 0; core < online && core < CPU_SETSIZE; ++core) {
        if (!CPU_ISSET(core, &mine))
            list += (list.empty() ? "" : ",") + std::to_string(core);
    }
    return list;
}

// The crowd's side when this program runs as one:
// "--hostile-crowd PORT COUNT FIXED_PACE CORES ADDRESSES" (ADDRESSES 0: the client's own).
// It says "ready" once every connection is opened and acts until its input closes.
int runCrowdProcess(int argc, char **argv)
{
    if (argc < 7)
        return 2;
    pinTo(argv[5]);
    const int count = std::atoi(argv[3]);
    if (!httpapitest::HostileCrowd::allowOpenFiles(rlim_t(count + 256)))
        return 3;
    httpapitest::HostileCrowd crowd(std::atoi(argv[2]), count, std::atoi(argv[6]), {},
                                    std::atoi(argv[4]) ? httpapitest::HostileCrowd::Pace::Fixed
                                                       : httpapitest::HostileCrowd::Pace::ByAnswers);
    crowd.start();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    crowd.stop();
    return 0;
}

// A hostile crowd in a process of its own, on the cores this one does not use, so that its work
// is not counted against the server's processor or memory. Stops and waits for it when destroyed.
class CrowdProcess {
public:
    CrowdProcess(int port, int count, bool fixedPace, int addresses)
    {
        int input[2], output[2];
        // Closed on exec: the child keeps only the ends made its input and output.
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        const std::string portText = std::to_string(port), countText = std::to_string(count),
                          paceText = fixedPace ? "1" : "0", cores = coresApart(),
                          addressText = std::to_string(addresses);
        char *args[] = {const_cast<char *>("/proc/self/exe"),    const_cast<char *>("--hostile-crowd"),
                        const_cast<char *>(portText.c_str()),    const_cast<char *>(countText.c_str()),
                        const_cast<char *>(paceText.c_str()),    const_cast<char *>(cores.c_str()),
                        const_cast<char *>(addressText.c_str()), nullptr};
        if (::posix_spawn(&m_pid, "/proc/self/exe", &actions, nullptr, args, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        char ready[6] = {};
        m_ready = m_pid > 0 && ::read(output[0], ready, 5) == 5 && std::string(ready) == "ready";
        ::close(output[0]);
    }
    ~CrowdProcess()
    {
        if (m_input >= 0)
            ::close(m_input);
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    bool ready() const { return m_ready; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    bool m_ready = false;
};

// A well-behaved client's time per request (alternately /health over a kept connection and a
// query over a new one), alone and while `state.range(0)` hostile connections of every kind
// hold, the crowd acting as fast as answers come or (`state.range(1)`) at a fixed pace, in this
// process or (`state.range(2)`) in one of its own on the other cores, from ten other loopback
// addresses or (`state.range(3)`) from the client's own, 127.0.0.1; the counters give its
// median and 99th percentile (of both kinds of request and of each), and the memory of this
// process before, during and after the crowd (resident, and without the program's own pages
// read from its file).
void BM_GoodClientAmongHostileConnections(benchmark::State &state)
{
    const int hostile = int(state.range(0));
    if (!httpapitest::HostileCrowd::allowOpenFiles(rlim_t(3 * hostile + 256))) {
        state.SkipWithError("the open-file limit is too low");
        return;
    }
    HttpApiFixture api(credentials());
    const httplib::Headers good{{"Authorization", basicHeader("athlete:secret")}};
    std::vector<double> millis, keptMillis, freshMillis;
    double before = 0, during = 0, after = 0, beforeAnon = 0, afterAnon = 0;
    long failed = 0;
    // The good client's first requests grow the server's memory once (the database opened, its
    // statements prepared, the workers' first allocations): made before the memory is taken, so
    // that what is compared after is the crowd's share.
    for (int i = 0; i < 40; ++i) {
        httplib::Client warm("127.0.0.1", api.server->port());
        warm.Get(
            i % 2 == 0
                ? "/health"
                : "/api/v1/query?variables=garmin.sleep.durationInSeconds&start=2025-01-01&end=2025-01-31",
            good);
    }
    for (auto _ : state) {
        before = residentMiB();
        beforeAnon = statusMiB("RssAnon");
        std::unique_ptr<httpapitest::HostileCrowd> crowd;
        std::unique_ptr<CrowdProcess> crowdProcess;
        const int addresses = state.range(3) ? httpapitest::HostileCrowd::ownAddress : 10;
        if (hostile > 0 && state.range(2)) {
            crowdProcess =
                std::make_unique<CrowdProcess>(api.server->port(), hostile, state.range(1) != 0, addresses);
            if (!crowdProcess->ready()) {
                state.SkipWithError("the crowd's process did not start");
                return;
            }
        } else if (hostile > 0) {
            crowd = std::make_unique<httpapitest::HostileCrowd>(
                api.server->port(), hostile, addresses, std::vector<httpapitest::HostileCrowd::Kind>{},
                state.range(1) ? httpapitest::HostileCrowd::Pace::Fixed
                               : httpapitest::HostileCrowd::Pace::ByAnswers);
            crowd->start();
        }
        httplib::Client kept("127.0.0.1", api.server->port());
        kept.set_read_timeout(30, 0);
        for (int i = 0; i < 400; ++i) {
            const auto start = std::chrono::steady_clock::now();
            bool ok = false;
            if (i % 2 == 0) {
                auto r = kept.Get("/health", good);
                ok = r && r->status == 200;
            } else {
                httplib::Client fresh("127.0.0.1", api.server->port());
                fresh.set_keep_alive(false);
                fresh.set_read_timeout(30, 0);
                auto r = fresh.Get(
                    "/api/v1/query?variables=garmin.sleep.durationInSeconds&start=2025-01-01&end=2025-01-31",
                    good);
                ok = r && r->status == 200;
            }
            const double took =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            millis.push_back(took);
            (i % 2 == 0 ? keptMillis : freshMillis).push_back(took);
            failed += ok ? 0 : 1;
        }
        during = std::max(during, residentMiB());
        crowd.reset();
        crowdProcess.reset();
        // The server lets go of the crowd's connections within its time-outs (the kept one
        // stays); a last request after them shows it serving and lets the memory settle.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (api.server->connectionCount() > 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto settled = kept.Get("/health", good);
        failed += settled && settled->status == 200 ? 0 : 1;
        after = residentMiB();
        afterAnon = statusMiB("RssAnon");
    }
    const auto percentile = [](std::vector<double> &values, int p) {
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, values.size() * std::size_t(p) / 100)];
    };
    state.counters["p50_ms"] = percentile(millis, 50);
    state.counters["p99_ms"] = percentile(millis, 99);
    state.counters["max_ms"] = millis.back();
    state.counters["kept_p99_ms"] = percentile(keptMillis, 99);   // /health over the kept connection
    state.counters["fresh_p99_ms"] = percentile(freshMillis, 99); // a query over a new connection
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_during_MiB"] = during;
    state.counters["rss_after_MiB"] = after;
    state.counters["anon_before_MiB"] = beforeAnon; // without the program's own pages read from its file
    state.counters["anon_after_MiB"] = afterAnon;
    state.counters["failed"] = double(failed);
}
BENCHMARK(BM_GoodClientAmongHostileConnections)
    ->ArgNames({"hostile", "fixed_pace", "own_process", "own_address"})
    ->Args({0, 0, 0, 0})
    ->Args({1000, 0, 0, 0})
    ->Args({1000, 1, 0, 0})
    ->Args({1000, 0, 1, 0})
    ->Args({1000, 1, 1, 0})
    ->Args({1000, 0, 0, 1})
    ->Args({1000, 1, 0, 1})
    ->Args({1000, 0, 1, 1})
    ->Args({1000, 1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK(BM_HealthWithCachedAuth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_HealthWhileWrongPasswordsArrive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace zavoriz

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();        // as the app does first thing
    zavoriz::pinLocalTimeZone(); // and as it does before any log line
    if (argc > 1 && std::strcmp(argv[1], "--hostile-crowd") == 0)
        return zavoriz::runCrowdProcess(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
