// The requests answered without the toolkit's request processing (the quick ones on the reader
// thread, the other plain ones on a worker) get the bytes the toolkit wrote for them, and the
// same log lines: every shape of request is served
// both ways side by side (the toolkit's way is how they were all answered before), plain ones
// and those left to the toolkit, alone and pipelined, with and without authentication.
#include "http_api/http_api_server.h"

#include "http_api_test_support.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <random>
#include <string>
#include <vector>

namespace zavoriz {
namespace {

using namespace std::string_literals;
using Quick = HttpApiServer::QuickRequests;

const std::string goodCredentials = httpapitest::basicHeader("athlete:secret");

// Header lines a client may send, plain or not, one each.
std::vector<std::string> headerPool(bool withAuthentication)
{
    std::vector<std::string> pool{
        "Host: 127.0.0.1",
        "Host: 127.0.0.1:19001",
        "host: localhost",
        "HOST: LOCALHOST:80",
        "Host: [::1]",
        "Host:127.0.0.1",
        "Host:   127.0.0.1   ",
        "Host: 127.0.0.1:",
        "Host: 127.0.0.1:1234567",
        "Host: evil.example",
        "Host: 127.0.0.1%3A80",
        "Host: 127.0.0.1\t",
        "Origin: http://localhost:3000",
        "Origin: HTTP://LOCALHOST",
        "Origin: https://127.0.0.1",
        "Origin: http://[::1]:8080",
        "Origin: http://evil.example",
        "Origin: null",
        "Connection: close",
        "Connection: Close",
        "Connection: keep-alive",
        "connection: Keep-Alive",
        "Connection: close, foo",
        "Connection:close",
        "Accept: */*",
        "User-Agent: cpp-httplib/0.11",
        "User-Agent: \xc3\xa9t\xc3\xa9",
        "X-Empty:",
        "X-Spaces:    ",
        "X-Percent: 50%",
        "X-Plus: a+b",
        "X-Nul: a\0b"s,
        "X-Del: a\x7f",
        "X-Bare-CR: a\rb",
        "X-Long: " + std::string(2100, 'a'),
        "X-Fairly-Long: " + std::string(1900, 'b'),
        " Leading: space",
        "No colon here",
        ": no name",
        "Bad Name: value",
        "Range: bytes=0-3",
        "Accept-Encoding: gzip",
        "Accept-Encoding: br",
        "Accept-Encoding: identity",
        "Content-Length: 0",
        "Expect: 100-continue",
        "REMOTE_ADDR: 10.0.0.1",
        "Keep-Alive: timeout=1",
        "Vary: Accept",
    };
    if (withAuthentication) {
        for (const std::string &line :
             {"Authorization: " + goodCredentials, "authorization: " + goodCredentials,
              "Authorization:  " + goodCredentials + "  ",
              "Authorization: basic " + goodCredentials.substr(6),
              "Authorization: Basic%20" + goodCredentials.substr(6)})
            pool.push_back(line);
    }
    return pool;
}

const std::vector<std::string> &requestLines()
{
    static const std::vector<std::string> lines{
        "GET /health HTTP/1.1",
        "GET / HTTP/1.1",
        "GET /health?x=1 HTTP/1.1",
        "GET /health HTTP/1.0",
        "GET /health  HTTP/1.1",
        "get /health HTTP/1.1",
        "HEAD /health HTTP/1.1",
        "GET /nowhere HTTP/1.1",
        "GET /%68ealth HTTP/1.1",
        // Other routes and paths, plain or not, answered on a worker.
        "GET /api/v1/sport-types HTTP/1.1",
        "GET /api/v1/training/templates HTTP/1.1",
        "GET /api/v1/training/sessions HTTP/1.1",
        "GET /api/v1/metrics/garmin HTTP/1.1",
        "GET /api/v1/query HTTP/1.1",
        "GET /api/v1/metrics/ HTTP/1.1",
        "GET //health HTTP/1.1",
        "GET /a+b/c~d!$&'()*,;=:@ HTTP/1.1",
        "GET /health# HTTP/1.1",
        "GET /h\xc3\xa9 HTTP/1.1",
        "GET health HTTP/1.1",
        "GET /a\\b HTTP/1.1",
        "GET /health/ HTTP/1.1",
        "POST /api/v1/training/templates HTTP/1.1",
        "OPTIONS /health HTTP/1.1",
        "OPTIONS /api/v1/query HTTP/1.1",
        "OPTIONS * HTTP/1.1",
    };
    return lines;
}

std::string request(const std::string &line, const std::vector<std::string> &headers)
{
    std::string bytes = line + "\r\n";
    for (const std::string &h : headers)
        bytes += h + "\r\n";
    return bytes + "\r\n";
}

// The error bodies carry the time they were made (and a compressed one cannot be read here:
// it is left out); log lines their time, request id and duration, and the count of refusals is
// written at most once in ten seconds, so whichever serving comes first writes it.
std::string withoutTimes(const std::string &answers)
{
    static const QRegularExpression times(QStringLiteral("\"timestamp\":\"[^\"]*\""));
    return httpapitest::rewriteAnswers(answers, [](std::string &head, std::string &body, std::size_t length) {
        if (head.find("Content-Encoding: ") != std::string::npos && head.rfind("HTTP/1.1 2", 0) != 0) {
            body = "(compressed)";
            head.replace(length + 16, head.find("\r\n", length) - length - 16, body);
        }
        body = QString::fromStdString(body).replace(times, QStringLiteral("\"timestamp\":\"\"")).toStdString();
    });
}

std::string withoutTimes(const QStringList &lines)
{
    static const QRegularExpression stamp(QStringLiteral("^\\S+ "));
    static const QRegularExpression id(QStringLiteral("\\[\\d+\\]"));
    static const QRegularExpression took(QStringLiteral("\\(\\d+ms\\)"));
    std::string out;
    for (QString line : lines) {
        if (!line.contains(QStringLiteral("refused since the last report")))
            out += line.remove(stamp)
                       .replace(id, QStringLiteral("[]"))
                       .replace(took, QStringLiteral("()"))
                       .toStdString() +
                   "\n";
    }
    return out;
}

// Requests of every shape: each request line with each header alone beside a Host (and the
// right credentials), then a seeded mix of several, some pipelined.
std::vector<std::string> requestShapes(bool withAuthentication)
{
    const std::vector<std::string> pool = headerPool(withAuthentication);
    const std::vector<std::string> base =
        withAuthentication ? std::vector<std::string>{"Host: 127.0.0.1", "Authorization: " + goodCredentials}
                           : std::vector<std::string>{"Host: 127.0.0.1"};
    std::vector<std::string> shapes;
    for (const std::string &line : requestLines()) {
        shapes.push_back(request(line, base));
        shapes.push_back(request(line, {}));
        for (const std::string &header : pool) {
            std::vector<std::string> headers = base;
            headers.push_back(header);
            shapes.push_back(request(line, headers));
            headers.insert(headers.begin(), header);
            headers.pop_back();
            shapes.push_back(request(line, headers));
        }
    }
    std::mt19937 random(76);
    const auto pick = [&random](std::size_t n) { return std::size_t(random() % n); };
    for (int i = 0; i < 400; ++i) {
        std::vector<std::string> headers = base;
        const std::size_t count = pick(5);
        for (std::size_t k = 0; k < count; ++k)
            headers.insert(headers.begin() + std::ptrdiff_t(pick(headers.size() + 1)),
                           pool[pick(pool.size())]);
        const std::string &line =
            pick(4) == 0 ? requestLines()[pick(requestLines().size())] : requestLines()[0];
        std::string bytes = request(line, headers);
        if (pick(5) == 0) // pipelined behind a plain one
            bytes = request(requestLines()[pick(2)], base) + bytes + request(requestLines()[0], base);
        shapes.push_back(bytes);
    }
    return shapes;
}

class HttpApiQuickAnswers : public ::testing::TestWithParam<bool> {};

TEST_P(HttpApiQuickAnswers, AreTheToolkitsBytesAndLogLines)
{
    const bool withAuthentication = GetParam();
    std::optional<HttpServerSettings> settings;
    if (withAuthentication)
        settings = httpapitest::athleteSettings();
    HttpApiServer server(0, settings, {});
    // The credentials are checked once and remembered: from then on their requests are quick.
    const std::string signIn =
        request(requestLines()[0], {"Host: 127.0.0.1", "Authorization: " + goodCredentials});
    ASSERT_NE(server.serveBytes({signIn}, Quick::ThroughToolkit).find("200 OK"), std::string::npos);
    int compared = 0;
    for (const std::string &bytes : requestShapes(withAuthentication)) {
        const testing::LogCapture log; // a file of its own for each shape
        const std::string expected = server.serveBytes({bytes}, Quick::ThroughToolkit);
        const QStringList expectedLog = log.messages();
        const std::string answered = server.serveBytes({bytes}, Quick::AsServed);
        const QStringList answeredLog = log.messages().mid(expectedLog.size());
        ASSERT_EQ(withoutTimes(answered), withoutTimes(expected)) << bytes;
        ASSERT_EQ(withoutTimes(answeredLog), withoutTimes(expectedLog)) << bytes;
        // In pieces as a socket may deliver them, too.
        std::vector<std::string_view> pieces;
        for (std::size_t at = 0; at < bytes.size(); at += 7)
            pieces.push_back(std::string_view(bytes).substr(at, 7));
        ASSERT_EQ(withoutTimes(server.serveBytes(pieces, Quick::AsServed)), withoutTimes(expected)) << bytes;
        ++compared;
    }
    EXPECT_GT(compared, 1000);
}

INSTANTIATE_TEST_SUITE_P(Authentication, HttpApiQuickAnswers, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "with" : "without"); });

} // namespace
} // namespace zavoriz
