// Throughput of the local HTTP API: /health over 16 keep-alive connections with Basic
// authentication (a success is cached per header), alone and while 4 more connections keep
// sending wrong passwords (each one a full hash check, at most two at once).
#include "http_api/http_api_test_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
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
