#include "hostile_crowd.h"
#include "http_api/http_connection_dispatcher.h"
#include "http_api_test_support.h"
#include "utils/logging/zavoriz_logger.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zavoriz {
namespace {

using httpapitest::basicHeader;
using httpapitest::HostileCrowd;
using httpapitest::HttpApiFixture;

// A blocking connection from 127.0.0.1 with generous time-outs for a loaded machine.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval timeout{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `head` then `fill` repeatedly up to `total` bytes, stopping as soon as an answer is
// there; returns the answer's first bytes.
std::string sendUntilAnswered(int port, const std::string &head, const std::string &fill, std::size_t total)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    std::size_t sent = 0;
    bool writable = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
    while (writable && sent < total && !fill.empty()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0)
            break;
        const ssize_t n = ::send(fd, fill.data(), fill.size(), MSG_NOSIGNAL);
        writable = n > 0;
        sent += std::size_t(std::max<ssize_t>(n, 0));
    }
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        answer.append(buffer, std::size_t(n));
        if (answer.find("\r\n\r\n") != std::string::npos && answer.find('}') != std::string::npos)
            break;
    }
    ::close(fd);
    return answer;
}

struct HeadCase {
    const char *name;
    std::string head;
    std::string fill;
    std::size_t total;
    const char *status;
};

class HttpApiHeads : public ::testing::TestWithParam<HeadCase> {};

// Heads beyond the limits are refused as soon as they cross them, before the rest is stored,
// and the refusal is the API's JSON error.
TEST_P(HttpApiHeads, AreRefusedBeforeTheyAreStored)
{
    HttpApiFixture api(httpapitest::athleteSettings());
    const HeadCase &c = GetParam();
    const std::string answer = sendUntilAnswered(api.server->port(), c.head, c.fill, c.total);
    EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << answer.substr(0, 300);
    EXPECT_NE(answer.find("\"statusCode\""), std::string::npos) << answer.substr(0, 300);
    // The server serves on.
    auto r = api.client().Get("/health", {{"Authorization", basicHeader("athlete:secret")}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, HttpApiHeads,
    ::testing::Values(HeadCase{"many_short_header_lines", "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n",
                               "X: y\r\n", 3'000'000 * 6, "431"},
                      HeadCase{"a_megabyte_of_long_header_lines",
                               "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n",
                               "X-Fill: " + std::string(8000, 'a') + "\r\n", std::size_t(1) << 20, "431"},
                      HeadCase{"a_declared_body_of_100_MB",
                               "POST /api/v1/training/sessions/schedule HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/json\r\nContent-Length: 104857600\r\n\r\n",
                               {},
                               0,
                               "413"},
                      HeadCase{"a_content_length_that_is_no_number",
                               "POST /api/v1/training/sessions/schedule HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Length: 12abc\r\n\r\n",
                               {},
                               0,
                               "400"}),
    [](const auto &info) { return std::string(info.param.name); });

// Connections that never finish their request hold no worker: an authenticated request is
// answered while more of them than there are workers keep trickling bytes.
TEST(HttpApiHostile, SlowConnectionsDoNotHoldAnAuthenticatedRequest)
{
    HttpApiFixture api(httpapitest::athleteSettings());
    HostileCrowd crowd(api.server->port(), 4 * HttpApiServer::workerCount, 1,
                       {HostileCrowd::Slow, HostileCrowd::Idle});
    crowd.start();
    httplib::Client client("127.0.0.1", api.server->port());
    client.set_read_timeout(30, 0);
    for (int i = 0; i < 5; ++i) {
        auto r = client.Get("/health", {{"Authorization", basicHeader("athlete:secret")}});
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, "{\"status\": \"ok\"}");
    }
    crowd.stop();
}

// One client address holds a bounded number of unauthenticated connections: each one over the
// cap takes the place of the client's oldest, which the server answers "Too many connections"
// and closes, while an authenticated request is served. (The connections begin a request: one
// that sends nothing is accepted only after a while, in an order of the system's own.)
TEST(HttpApiHostile, ConnectionsPerClientAreCapped)
{
    HttpApiFixture api(httpapitest::athleteSettings());
    constexpr int attempts = 200;
    constexpr int cap = HttpConnectionLimits{}.maxConnectionsPerClient;
    const std::string begun = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    std::vector<int> fds;
    for (int i = 0; i < attempts; ++i) {
        const int fd = connectTo(api.server->port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, begun.data(), begun.size(), MSG_NOSIGNAL), ssize_t(begun.size()));
        fds.push_back(fd);
        // In turn: the server has this one before the next arrives.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return api.server->connectionCount() >= std::min(i + 1, cap); }, 30000));
    }
    // The first ones are refused and closed in turn; the last `cap` stay open and silent (looked
    // at before their request time-out).
    for (int i = 0; i < attempts; ++i) {
        const bool first = i < attempts - cap;
        pollfd p{fds[size_t(i)], POLLIN, 0};
        const bool answered = ::poll(&p, 1, first ? 30000 : 0) > 0;
        EXPECT_EQ(answered, first) << i;
        if (!answered)
            continue;
        std::string answer;
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fds[size_t(i)], buffer, sizeof(buffer), 0)) > 0;)
            answer.append(buffer, std::size_t(n));
        EXPECT_EQ(answer.rfind("HTTP/1.1 503 ", 0), 0u) << i << ": " << answer;
        EXPECT_NE(answer.find("Too many connections"), std::string::npos) << i;
    }
    EXPECT_LE(api.server->connectionCount(), cap);
    httplib::Client client("127.0.0.1", api.server->port());
    client.set_read_timeout(30, 0);
    auto r = client.Get("/health", {{"Authorization", basicHeader("athlete:secret")}});
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    for (int fd : fds)
        ::close(fd);
}

// A thousand hostile connections of every kind held at once, from other addresses or from the
// well-behaved client's own (as every local program's is), while its requests, over one kept
// connection and over new ones, keep being answered correctly; its first request signs it in.
class HttpApiCrowd : public ::testing::TestWithParam<int> {};

TEST_P(HttpApiCrowd, AWellBehavedClientIsServedWhileAThousandHostileConnectionsHold)
{
    constexpr int hostile = 1000;
    if (!HostileCrowd::allowOpenFiles(3 * hostile))
        GTEST_SKIP() << "the open-file limit does not allow " << 3 * hostile << " descriptors";
    HttpApiFixture api(httpapitest::athleteSettings());
    const httplib::Headers good{{"Authorization", basicHeader("athlete:secret")}};
    HostileCrowd crowd(api.server->port(), hostile, GetParam());
    crowd.start();
    httplib::Client kept("127.0.0.1", api.server->port());
    kept.set_read_timeout(30, 0);
    int answered = 0;
    for (int i = 0; i < 60; ++i) {
        auto q = kept.Get(
            "/api/v1/query?variables=garmin.sleep.durationInSeconds&start=2025-01-01&end=2025-01-31", good);
        ASSERT_TRUE(q) << i << ": " << httplib::to_string(q.error());
        ASSERT_EQ(q->status, 200) << q->body;
        const Value body = httpapitest::bodyOf(q);
        ASSERT_TRUE(body.isMap()) << q->body;
        httplib::Client fresh("127.0.0.1", api.server->port());
        fresh.set_keep_alive(false);
        fresh.set_read_timeout(30, 0);
        auto h = fresh.Get("/health", good);
        ASSERT_TRUE(h) << i << ": " << httplib::to_string(h.error());
        ASSERT_EQ(h->status, 200) << h->body;
        ASSERT_EQ(h->body, "{\"status\": \"ok\"}");
        ++answered;
    }
    crowd.stop();
    EXPECT_EQ(answered, 60);
    EXPECT_GE(crowd.opened(), hostile);
    // From other addresses the crowd is within the caps and gets its refusals; from the client's
    // own it is over its cap, and its oldest connections keep being closed to make room.
    if (GetParam() == HostileCrowd::ownAddress)
        EXPECT_GT(crowd.opened(), hostile);
    else
        EXPECT_GT(crowd.answers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Addresses, HttpApiCrowd, ::testing::Values(10, HostileCrowd::ownAddress),
                         [](const auto &info) {
                             return info.param == HostileCrowd::ownAddress
                                        ? std::string("from_its_own_address")
                                        : std::string("from_other_addresses");
                         });

// Requests without the password are counted, not logged one by one with their URIs: a flood of
// them adds a line or two to the day's log, and nothing a client sent.
TEST(HttpApiHostile, UnauthenticatedRequestsAreNotLoggedPerUri)
{
    QTemporaryDir logs;
    ASSERT_TRUE(LogManager::initialize(logs.path()));
    const QString path = LogManager::logFilePath();
    {
        HttpApiFixture api(httpapitest::athleteSettings());
        httplib::Client client("127.0.0.1", api.server->port());
        client.set_read_timeout(30, 0);
        for (int i = 0; i < 200; ++i) {
            auto r =
                client.Get("/api/v1/training/sessions?probe=flood-marker-" + std::to_string(i) + "%1b%00");
            ASSERT_TRUE(r) << i << ": " << httplib::to_string(r.error());
            ASSERT_EQ(r->status, 401);
        }
        auto r = client.Get("/health", {{"Authorization", basicHeader("athlete:secret")}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }
    LogManager::shutdown();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    EXPECT_FALSE(log.contains("flood-marker")) << log.left(2000).constData();
    EXPECT_LE(log.count("Authorization header"), 2) << log.left(2000).constData();
    EXPECT_FALSE(log.contains('\x1b'));
    EXPECT_FALSE(log.contains('\0'));
}

} // namespace
} // namespace zavoriz
