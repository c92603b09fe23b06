// Throughput of the local HTTP API: /health over 16 keep-alive connections with Basic
// authentication (a success is cached per header), alone and while 4 more connections keep
// sending wrong passwords (each one a full hash check, at most two at once).
#include "http_api/hostile_crowd.h"
#include "http_api/http_api_test_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// A well-behaved client's time per request (alternately /health over a kept connection and a
// query over a new one), alone and while `state.range(0)` hostile connections of every kind
// hold, the crowd acting as fast as answers come or (`state.range(1)`) at a fixed pace; the
// counters give its median and 99th percentile, and the memory before, during and after the
// crowd (resident, and without the program's own pages read from its file).
void BM_GoodClientAmongHostileConnections(benchmark::State &state)
{
    const int hostile = int(state.range(0));
    if (!httpapitest::HostileCrowd::allowOpenFiles(rlim_t(3 * hostile + 256))) {
        state.SkipWithError("the open-file limit is too low");
        return;
    }
    HttpApiFixture api(credentials());
    const httplib::Headers good{{"Authorization", basicHeader("athlete:secret")}};
    std::vector<double> millis;
    double before = 0, during = 0, after = 0, beforeAnon = 0, afterAnon = 0;
    long failed = 0;
    for (auto _ : state) {
        before = residentMiB();
        beforeAnon = statusMiB("RssAnon");
        auto crowd = std::make_unique<httpapitest::HostileCrowd>(
            api.server->port(), hostile, 10, std::vector<httpapitest::HostileCrowd::Kind>{},
            state.range(1) ? httpapitest::HostileCrowd::Pace::Fixed : httpapitest::HostileCrowd::Pace::ByAnswers);
        if (hostile > 0)
            crowd->start();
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
                auto r = fresh.Get("/api/v1/query?variables=garmin.sleep.durationInSeconds&start=2025-01-01&end=2025-01-31", good);
                ok = r && r->status == 200;
            }
            millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            failed += ok ? 0 : 1;
        }
        during = std::max(during, residentMiB());
        crowd.reset();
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
    std::sort(millis.begin(), millis.end());
    state.counters["p50_ms"] = millis[millis.size() / 2];
    state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
    state.counters["max_ms"] = millis.back();
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_during_MiB"] = during;
    state.counters["rss_after_MiB"] = after;
    state.counters["anon_before_MiB"] = beforeAnon; // without the program's own pages read from its file
    state.counters["anon_after_MiB"] = afterAnon;
    state.counters["failed"] = double(failed);
}
BENCHMARK(BM_GoodClientAmongHostileConnections)
    ->ArgNames({"hostile", "fixed_pace"})
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK(BM_HealthWithCachedAuth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_HealthWhileWrongPasswordsArrive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace zavoriz

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
