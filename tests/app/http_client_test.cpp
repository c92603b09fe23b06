/*
 * Runs HttpClient against servers on the local machine and checks both the HttpResult a caller
 * gets and the entry left in the request log. The fixture's fake server plays a prepared answer
 * for each path, and its delays, slow chunks and oversized bodies provoke a chosen failure;
 * special ports play a peer that cannot be reached or never answers. A test registers the answer
 * first, then starts the call and runs the event loop until its future or stream finishes. Other
 * cases cover decoding, masking, worker threads and destroying the client in mid-call, and the
 * console trace is checked without any network.
 */
#include "platform/http_client.h"

#include "app/await_future.h"
#include "fakes/fake_http_server.h"
#include "http_logs/request_log_interceptor.h"
#include "http_logs/request_log_provider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

using namespace std::chrono_literals;

namespace zavoriz {
namespace {

using testing::awaitFuture;
using testing::FakeHttpServer;
using testing::FakeResponse;

// A client's options with all three time-outs the same.
HttpClientOptions withTimeOuts(std::chrono::milliseconds timeOut)
{
    // The other options keep their defaults, so a client made with 20 s still has the 600 s answer
    // deadline and the 256 MiB body bound.
    HttpClientOptions options;
    options.connectTimeout = timeOut;
    options.sendTimeout = timeOut;
    options.receiveTimeout = timeOut;
    options.consoleTrace = false;
    return options;
}

class HttpClientTest : public ::testing::Test {
protected:
    // Declared in this order so the clients (keeping connections alive) go before the server.
    FakeHttpServer m_server;
    // Both clients write to this log, as do those a test creates for itself, so it has to outlive
    // them all.
    RequestLogProvider m_log;
    // Time-outs a busy machine cannot outlast, for the cases that expect an answer; short ones
    // for the cases that wait for a time-out to strike.
    std::shared_ptr<HttpClient> m_client = createZavorizHttpClient(m_log, withTimeOuts(20s));
    std::shared_ptr<HttpClient> m_quick = createZavorizHttpClient(m_log, withTimeOuts(300ms));

    // Runs this thread's event loop while it waits, since the client's work depends on it. After
    // 30 s awaitFuture() records a test failure and returns a default HttpResult.
    HttpResult get(const QString &path, const HttpHeaders &headers = {})
    {
        return awaitFuture(m_client->get(QUrl(m_server.url(path)), headers));
    }
};

TEST(HttpClientOptions, DefaultsAreTheAppsTimeOuts)
{
    const HttpClientOptions options;
    EXPECT_EQ(options.connectTimeout, 20s);
    EXPECT_EQ(options.sendTimeout, 120s);
    EXPECT_EQ(options.receiveTimeout, 120s);
    // This is 50 KiB; the body bound on the next line comes to 268435456 bytes, or 256 MiB.
    EXPECT_EQ(options.backgroundDecodeThreshold, 51200);
    EXPECT_EQ(options.maxBodyBytes, qint64(256) << 20);
    EXPECT_EQ(options.answerDeadline, 600s);
    RequestLogProvider log;
    // Leaving the options out of the factory call must give the same defaults.
    EXPECT_EQ(createZavorizHttpClient(log)->options().connectTimeout, 20s);
}

struct StatusCase {
    const char *name;
    int status;
    bool isResponse;
};

// Takes WithParamInterface rather than TestWithParam, because HttpClientTest already derives from
// ::testing::Test and a second such base would be ambiguous.
class HttpClientStatus : public HttpClientTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HttpClientStatus, BelowFiveHundredIsAResponseAboveIsAnError)
{
    const StatusCase &c = GetParam();
    m_server.on("GET", "/status", FakeResponse::json(c.status, R"({"status":)" + std::to_string(c.status) + "}"));
    const HttpResult result = get(QStringLiteral("/status"));

    EXPECT_EQ(result.isOk(), c.isResponse);
    EXPECT_EQ(result.statusCode(), c.status);
    // Both outcomes must keep the decoded body: a 503 is an error, yet {"status":503} can still be
    // read from it.
    ASSERT_NE(result.anyResponse(), nullptr);
    EXPECT_EQ(result.anyResponse()->data["status"].toInt(), c.status);
    if (!c.isResponse)
        EXPECT_EQ(result.error().kind, HttpErrorKind::BadStatus);

    ASSERT_EQ(m_log.size(), 1);
    const HttpRequestLog entry = m_log.logs().first();
    EXPECT_TRUE(entry.isComplete);
    EXPECT_EQ(entry.statusCode, c.status);
    EXPECT_EQ(entry.method, QStringLiteral("GET"));
    EXPECT_EQ(entry.url, m_server.url(QStringLiteral("/status")));
    EXPECT_TRUE(entry.responseTime.has_value());
    ASSERT_TRUE(entry.responseHeaders.has_value());
    EXPECT_EQ(entry.responseHeaders->value(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    // The log draws the line where the result does: a 404 leaves a complete entry without an error
    // message, while a 503 gets one that begins with "HTTP 503: ".
    if (c.isResponse) {
        EXPECT_FALSE(entry.errorMessage.has_value());
    } else {
        ASSERT_TRUE(entry.errorMessage.has_value());
        EXPECT_TRUE(entry.errorMessage->startsWith(QStringLiteral("HTTP %1: ").arg(c.status)));
    }
}

// 499 and 500 lie on either side of the limit: a 4xx status is an answer for the caller to
// interpret, a 5xx status becomes BadStatus.
INSTANTIATE_TEST_SUITE_P(Statuses, HttpClientStatus,
                         ::testing::Values(StatusCase{"ok", 200, true}, StatusCase{"created", 201, true},
                                           StatusCase{"not_found", 404, true}, StatusCase{"last_4xx", 499, true},
                                           StatusCase{"server_error", 500, false},
                                           StatusCase{"unavailable", 503, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, ReceiveTimeOutFailsTheCallAndCompletesItsLogEntry)
{
    FakeResponse slow = FakeResponse::json(200, "{}");
    slow.delay = 5s;   // interrupted when the server stops
    m_server.on("GET", "/slow", slow);
    // Connecting and sending succeed at once; it is the wait for the answer, held back for 5 s,
    // that outlasts the quick client's 300 ms.
    const HttpResult result = awaitFuture(m_quick->get(QUrl(m_server.url(QStringLiteral("/slow")))));

    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error().kind, HttpErrorKind::ReceiveTimeout);
    const HttpRequestLog entry = m_log.logs().first();
    // The entry has to be closed even though no answer came. It then holds no status, and its
    // error text is the same one the caller gets.
    EXPECT_TRUE(entry.isComplete);
    EXPECT_FALSE(entry.statusCode.has_value());
    EXPECT_EQ(entry.errorMessage, result.error().message);
}

// An answer longer than the call's bound ends it as it passes the bound, whether or not it says
// its length first; nothing of it is handed on, and the log entry says why.
struct LongAnswerCase {
    const char *name;
    size_t bytes;
    // When true, the length is announced up front and can be refused from the header; when false,
    // the excess shows only as the received bytes are counted.
    bool declareLength;
    bool refused;
};
class HttpClientLongAnswer : public HttpClientTest, public ::testing::WithParamInterface<LongAnswerCase> {};

TEST_P(HttpClientLongAnswer, IsCutOffAtTheBound)
{
    const LongAnswerCase &c = GetParam();
    HttpClientOptions options = withTimeOuts(20s);
    // 256 KiB lies between the sizes of the cases: 64u << 20 is 64 MiB, past the bound, and 128u
    // << 10 is 128 KiB, within it.
    options.maxBodyBytes = 256 * 1024;
    const auto bounded = createZavorizHttpClient(m_log, options);
    m_server.on("GET", "/long", FakeResponse::tooLarge(c.bytes, c.declareLength));
    HttpRequest request;
    request.url = QUrl(m_server.url(QStringLiteral("/long")));
    // The error message names the sender by this text; without it the message falls back to the
    // host, as APerCallBoundReplacesTheClients checks.
    request.answerSource = QStringLiteral("Oura");
    const HttpResult result = awaitFuture(bounded->send(request));
    if (!c.refused) {
        // What matters here is that the bound did not strike. The filler body may fail to decode,
        // so BadResponse is accepted as well as success.
        ASSERT_TRUE(result.isOk() || result.error().kind == HttpErrorKind::BadResponse)
            << result.error().message.toStdString();
        return;
    }
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error().kind, HttpErrorKind::TooLarge);
    EXPECT_TRUE(
        result.error().message.startsWith(QStringLiteral("The answer of Oura is larger than 256 KiB")))
        << result.error().message.toStdString();
    EXPECT_FALSE(result.error().response.has_value());
    EXPECT_EQ(m_log.logs().first().errorMessage, result.error().message);
}

INSTANTIATE_TEST_SUITE_P(Answers, HttpClientLongAnswer,
                         ::testing::Values(LongAnswerCase{"declaredPastTheBound", 64u << 20, true, true},
                                           LongAnswerCase{"chunkedPastTheBound", 64u << 20, false, true},
                                           LongAnswerCase{"chunkedWithinTheBound", 128u << 10, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, APerCallBoundReplacesTheClients)
{
    // 1 MiB is far below the client's own bound of 256 MiB, so TooLarge can only come from the 64
    // KiB set on the request.
    m_server.on("GET", "/long", FakeResponse::tooLarge(1u << 20, false));
    HttpRequest request;
    request.url = QUrl(m_server.url(QStringLiteral("/long")));
    request.maxBodyBytes = 64 * 1024;
    const HttpResult result = awaitFuture(m_client->send(request));
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error().kind, HttpErrorKind::TooLarge);
    EXPECT_TRUE(result.error().message.contains(QStringLiteral("64 KiB")))
        << result.error().message.toStdString();
    EXPECT_TRUE(result.error().message.contains(QStringLiteral("127.0.0.1"))); // no source: the host
}

// An answer that drips a byte at a time renews the receive time-out with every byte; the
// deadline of the whole call ends it.
TEST_F(HttpClientTest, ADrippingAnswerEndsAtTheDeadline)
{
    HttpClientOptions options = withTimeOuts(20s);
    options.answerDeadline = 400ms;
    const auto bounded = createZavorizHttpClient(m_log, options);
    // With a byte about every 20 ms the 20 s receive time-out never runs out, which leaves the 400
    // ms deadline as the limit that strikes.
    m_server.on("GET", "/drip", FakeResponse::dripping(" ", 20ms));
    const HttpResult result = awaitFuture(bounded->get(QUrl(m_server.url(QStringLiteral("/drip")))));
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error().kind, HttpErrorKind::DeadlineExceeded) << result.error().message.toStdString();
    EXPECT_TRUE(
        result.error().message.startsWith(QStringLiteral("The whole answer did not arrive within 400 ms")))
        << result.error().message.toStdString();
    EXPECT_EQ(m_log.logs().first().errorMessage, result.error().message);
}

TEST_F(HttpClientTest, APerCallDeadlineReplacesTheClients)
{
    m_server.on("GET", "/drip", FakeResponse::dripping(" ", 20ms));
    HttpRequest request;
    request.url = QUrl(m_server.url(QStringLiteral("/drip")));
    // The client's own deadline is 600 s and awaitFuture() gives up after 30 s, so
    // DeadlineExceeded shows that this value was used.
    request.deadline = 300ms;
    const HttpResult result = awaitFuture(m_client->send(request));
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error().kind, HttpErrorKind::DeadlineExceeded);
}

// A stream goes on for as long as its answer comes, unless the call sets a deadline.
TEST_F(HttpClientTest, AStreamHasNoDeadlineUnlessItSetsOne)
{
    HttpClientOptions options = withTimeOuts(20s);
    options.answerDeadline = 100ms;
    const auto bounded = createZavorizHttpClient(m_log, options);
    FakeResponse events;
    events.chunks = {"data: 1\n\n", "data: 2\n\n", "data: 3\n\n", "data: 4\n\n"};
    events.chunkDelay = 60ms; // 240 ms in all, past the client's deadline
    events.contentType = "text/event-stream";
    m_server.on("GET", "/events", events);
    HttpRequest request;
    request.url = QUrl(m_server.url(QStringLiteral("/events")));
    QObject owner;
    HttpStream *stream = bounded->stream(request, &owner);
    // The spy has to exist before the event loop runs, or the signal could be missed. Its wait()
    // runs that loop for up to 10 s.
    QSignalSpy finished(stream, &HttpStream::finished);
    ASSERT_TRUE(finished.wait(10000));
    // The first first() picks the earliest emission and the second its first argument, a QVariant
    // that holds the HttpResult.
    EXPECT_TRUE(finished.first().first().value<HttpResult>().isOk());
}

TEST_F(HttpClientTest, ConnectTimeOutFailsTheCall)
{
    testing::UnreachablePort port;
    const HttpResult result = awaitFuture(m_quick->get(QUrl(port.url(QStringLiteral("/never")))));
    ASSERT_FALSE(result.isOk());
    // A peer that cannot be reached must be told apart from one that refuses, which gives the kind
    // Connection in RefusedConnectionIsAnErrorWithoutStatus.
    EXPECT_EQ(result.error().kind, HttpErrorKind::ConnectTimeout);
    EXPECT_TRUE(m_log.logs().first().errorMessage->contains(QStringLiteral("timed out")));
}

TEST_F(HttpClientTest, StalledUploadFailsWithSendTimeOut)
{
    testing::SilentPort port;
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(port.url(QStringLiteral("/upload")));
    // Once the buffers are full the upload stands still, so the client is still sending when its
    // 300 ms run out. A small body could be buffered whole, and the call would then end as a
    // receive time-out.
    request.body = QByteArray(32 * 1024 * 1024, 'x');   // far more than the socket buffers hold
    const HttpResult result = awaitFuture(m_quick->send(request));
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error().kind, HttpErrorKind::SendTimeout) << result.error().message.toStdString();
}

TEST_F(HttpClientTest, PerCallSendTimeOutReplacesTheClients)
{
    testing::SilentPort port;
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(port.url(QStringLiteral("/upload")));
    request.body = QByteArray(32 * 1024 * 1024, 'x');
    request.sendTimeout = 300ms;
    const HttpResult result = awaitFuture(m_client->send(request));
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error().kind, HttpErrorKind::SendTimeout) << result.error().message.toStdString();
    // The client itself allows 20 s, so the 300 ms in the message proves that the request's own
    // limit was applied.
    EXPECT_TRUE(result.error().message.contains(QStringLiteral("after 300 ms")))
        << result.error().message.toStdString();
}

TEST_F(HttpClientTest, UnansweredRequestFailsWithReceiveTimeOut)
{
    testing::SilentPort port;
    // A GET has next to nothing to send, so on the same kind of port that stalls an upload the
    // request gets out and the wait for its answer fails instead.
    const HttpResult result = awaitFuture(m_quick->get(QUrl(port.url(QStringLiteral("/quiet")))));
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error().kind, HttpErrorKind::ReceiveTimeout) << result.error().message.toStdString();
}

TEST_F(HttpClientTest, PerCallReceiveTimeOutReplacesTheClients)
{
    FakeResponse slowish = FakeResponse::json(200, R"({"ok":true})");
    // Twice the quick client's 300 ms and well under the 10 s set on the request, so the call
    // succeeds only if the longer limit replaces the shorter one.
    slowish.delay = 600ms;
    m_server.on("GET", "/slowish", slowish);
    HttpRequest request;
    request.url = QUrl(m_server.url(QStringLiteral("/slowish")));
    request.receiveTimeout = 10s;
    const HttpResult result = awaitFuture(m_quick->send(request));
    ASSERT_TRUE(result.isOk()) << result.error().message.toStdString();
    EXPECT_TRUE(result.response().data["ok"].toBool());
}

TEST_F(HttpClientTest, RefusedConnectionIsAnErrorWithoutStatus)
{
    // The server in the inner scope is destroyed before the call, which leaves a port number that
    // nothing listens on. The connection is then refused rather than left to time out.
    int closedPort = 0;
    {
        FakeHttpServer gone;
        closedPort = gone.port();
    }
    const HttpResult result =
        awaitFuture(m_client->get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort))));
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error().kind, HttpErrorKind::Connection);
    EXPECT_FALSE(result.error().message.isEmpty());
    const HttpRequestLog entry = m_log.logs().first();
    EXPECT_TRUE(entry.isComplete);
    EXPECT_FALSE(entry.statusCode.has_value());
    EXPECT_EQ(entry.errorMessage, result.error().message);
    // A failed call gets its time as well, although no answer arrived.
    EXPECT_TRUE(entry.responseTime.has_value());
}

TEST_F(HttpClientTest, AuthorizationIsSentButMaskedInTheLog)
{
    m_server.on("GET", "/api/users/me", FakeResponse::json(200, R"({"id":"u1"})"));
    const HttpResult result = get(QStringLiteral("/api/users/me"), {{"Authorization", "Bearer secret-token-123"},
                                                                     {"X-Trace", "abc"}});
    ASSERT_TRUE(result.isOk());
    // Masking must touch the log's copy alone; the server has to receive the header exactly as the
    // caller set it.
    EXPECT_EQ(m_server.requests().at(0).header("Authorization"), "Bearer secret-token-123");

    const HttpRequestLog entry = m_log.logs().first();
    // The scheme stays readable and the token gives way to asterisks, while a header such as
    // X-Trace is stored unchanged.
    EXPECT_EQ(entry.requestHeaders.value(QStringLiteral("Authorization")), QStringLiteral("Bearer ***"));
    EXPECT_EQ(entry.requestHeaders.value(QStringLiteral("X-Trace")), QStringLiteral("abc"));
    for (const QString &value : entry.requestHeaders)
        EXPECT_FALSE(value.contains(QStringLiteral("secret")));
}

TEST_F(HttpClientTest, LogKeepsTheNewestThousandRequests)
{
    m_server.on("GET", "/n", FakeResponse::json(200, "{}"));
    // The app's time-outs: a thousand calls queue behind the few connections per host.
    HttpClientOptions options;
    options.consoleTrace = false;
    // The assignment destroys the fixture's first client, which has no calls running yet. The new
    // one writes to the same log.
    m_client = createZavorizHttpClient(m_log, options);
    QList<QFuture<HttpResult>> calls;
    // One request more than the log holds: i runs from 0 to 1000, so the entry for i=0 is the one
    // that has to drop out.
    for (int i = 0; i < 1001; ++i)
        calls.append(m_client->get(QUrl(m_server.url(QStringLiteral("/n?i=%1").arg(i)))));
    int failed = 0;
    for (const QFuture<HttpResult> &call : calls) {
        const HttpResult result = awaitFuture(call);
        // The counter moves only on a failure, and the first three are reported with their
        // message. Further ones show up in the successLogs() count at the end.
        if (!result.isOk() && failed++ < 3)
            ADD_FAILURE() << result.error().message.toStdString();
    }

    ASSERT_EQ(m_log.size(), 1000);
    const QList<HttpRequestLog> logs = m_log.logs();
    EXPECT_TRUE(logs.first().url.endsWith(QStringLiteral("?i=1000")));   // newest first
    EXPECT_TRUE(logs.last().url.endsWith(QStringLiteral("?i=1")));       // the first one is gone
    EXPECT_EQ(m_log.successLogs(), 1000);
}

TEST_F(HttpClientTest, PostsJsonBody)
{
    m_server.on("POST", "/api/user", FakeResponse::json(201, R"({"created":true})"));
    const HttpResult result = awaitFuture(
        m_client->post(QUrl(m_server.url(QStringLiteral("/api/user"))), Value::map({{"name", "Ana"}, {"age", 31}})));
    ASSERT_TRUE(result.isOk());
    EXPECT_EQ(result.response().statusCode, 201);
    const auto request = m_server.requests().at(0);
    // Compares the exact text, so it also fixes the key order, name before age as they were given,
    // and the absence of spaces.
    EXPECT_EQ(request.body, R"({"name":"Ana","age":31})");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
}

TEST_F(HttpClientTest, LargeJsonBodyIsDecoded)
{
    std::string body = "[";
    for (int i = 0; i < 20000; ++i)
        body += (i ? "," : "") + std::to_string(i);
    body += "]";
    // The array is 108891 bytes long: 88890 digits, 19999 commas and two brackets. That is past
    // the default backgroundDecodeThreshold of 51200, and a shorter body would no longer test
    // decoding above it.
    ASSERT_GE(body.size(), 51200u);
    m_server.on("GET", "/big", FakeResponse::json(200, body));
    const HttpResult result = get(QStringLiteral("/big"));
    ASSERT_TRUE(result.isOk()) << result.error().message.toStdString();
    ASSERT_EQ(result.response().data.size(), 20000u);
    // The last element shows that the array came through whole and in order.
    EXPECT_EQ(result.response().data.at(19999).toInt(), 19999);
}

TEST_F(HttpClientTest, MalformedJsonIsABadResponseNotACrash)
{
    m_server.on("GET", "/broken", FakeResponse::json(200, R"({"a": [1, 2)"));
    const HttpResult result = get(QStringLiteral("/broken"));
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error().kind, HttpErrorKind::BadResponse);
    // The text breaks off inside the array, so the failure comes from decoding and not from the
    // server. The status that did arrive is kept beside the error.
    EXPECT_EQ(result.statusCode(), 200);
}

TEST_F(HttpClientTest, NonJsonBodyIsText)
{
    m_server.on("GET", "/text", FakeResponse::text(200, "plain words"));
    const HttpResult result = get(QStringLiteral("/text"));
    ASSERT_TRUE(result.isOk());
    // A body that is not sent as JSON becomes a string value and does not count as a decoding
    // error.
    EXPECT_EQ(result.response().data.toQString(), QStringLiteral("plain words"));
}

TEST_F(HttpClientTest, ClearingTheLogDuringACallRecordsNothingAndTheCallerGetsTheAnswer)
{
    FakeResponse late = FakeResponse::json(200, R"({"late":1})");
    late.delay = 100ms;
    m_server.on("GET", "/late", late);
    QFuture<HttpResult> call = m_client->get(QUrl(m_server.url(QStringLiteral("/late"))));
    // The server holds its answer for 100 ms, so the log is emptied while the call is still open.
    // Its completion must neither bring an entry back nor keep the result from the caller.
    m_log.clearLogs();
    const HttpResult result = awaitFuture(call);
    ASSERT_TRUE(result.isOk());
    EXPECT_EQ(result.response().data["late"].toInt(), 1);
    EXPECT_EQ(m_log.size(), 0);
}

TEST_F(HttpClientTest, SendWorksFromAWorkerThread)
{
    m_server.on("GET", "/worker", FakeResponse::json(200, R"({"from":"worker"})"));
    const QUrl url(m_server.url(QStringLiteral("/worker")));
    HttpClient *client = m_client.get();
    // The outer future ends as soon as get() has returned and carries the call's own future.
    // waitForFinished() runs no event loop, so get() must not need one to return; the answer
    // itself is then awaited with the loop running.
    QFuture<QFuture<HttpResult>> started = QtConcurrent::run([client, url] { return client->get(url); });
    started.waitForFinished();
    const HttpResult result = awaitFuture(started.result());
    ASSERT_TRUE(result.isOk());
    EXPECT_EQ(result.response().data["from"].toQString(), QStringLiteral("worker"));
}

TEST_F(HttpClientTest, StreamHandsOverThePiecesAsTheyArrive)
{
    FakeResponse events;
    events.contentType = "text/event-stream";
    events.chunks = {"data: one\n\n", "data: two\n\n", "data: three\n\n"};
    events.chunkDelay = 20ms;
    m_server.on("POST", "/chat", events);

    QObject owner;
    HttpStream *stream =
        m_client->stream(HttpRequest::json("POST", QUrl(m_server.url(QStringLiteral("/chat"))), Value::map({{"q", 1}})),
                         &owner);
    QByteArray received;
    int startedStatus = 0;
    // Connecting after stream() has returned loses nothing, because this thread processes no
    // events before finished.wait().
    QObject::connect(stream, &HttpStream::dataReceived, [&](const QByteArray &data) { received += data; });
    QObject::connect(stream, &HttpStream::responseStarted, [&](int status, const HttpHeaders &) { startedStatus = status; });
    QSignalSpy finished(stream, &HttpStream::finished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(startedStatus, 200);
    // The transport may split or join pieces, so the test compares the collected bytes and not the
    // number of signals.
    EXPECT_EQ(received, QByteArray("data: one\n\ndata: two\n\ndata: three\n\n"));
    const auto result = finished.first().first().value<HttpResult>();
    EXPECT_TRUE(result.isOk());
    // A stream's log entry is completed at its end, just like that of an ordinary call.
    EXPECT_TRUE(m_log.logs().first().isComplete);
}

TEST_F(HttpClientTest, CancelledStreamEndsWithCancelledError)
{
    FakeResponse events;
    events.contentType = "text/event-stream";
    events.chunks = {"data: one\n\n", "data: never\n\n"};
    events.chunkDelay = 200ms;
    m_server.on("GET", "/events", events);
    QObject owner;
    HttpRequest request;
    request.url = QUrl(m_server.url(QStringLiteral("/events")));
    HttpStream *stream = m_client->stream(request, &owner);
    QSignalSpy finished(stream, &HttpStream::finished);
    // The first piece triggers the cancel while the next is held back for 200 ms. The stream must
    // still emit finished, with the kind Cancelled, or its user would wait forever.
    QObject::connect(stream, &HttpStream::dataReceived, stream, &HttpStream::cancel);
    ASSERT_TRUE(finished.wait(10000));
    const auto result = finished.first().first().value<HttpResult>();
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error().kind, HttpErrorKind::Cancelled);
}

TEST_F(HttpClientTest, DestroyingTheClientEndsRunningCallsCancelled)
{
    FakeResponse slow = FakeResponse::json(200, "{}");
    slow.delay = 5s;
    m_server.on("GET", "/slow", slow);
    QFuture<HttpResult> call = m_client->get(QUrl(m_server.url(QStringLiteral("/slow"))));
    m_client.reset();
    // No event loop runs between reset() and this check, so the client's destruction itself has to
    // finish the open call. Otherwise whoever holds the future would never get an end.
    ASSERT_TRUE(call.isFinished());
    ASSERT_FALSE(call.result().isOk());
    EXPECT_EQ(call.result().error().kind, HttpErrorKind::Cancelled);
}

TEST_F(HttpClientTest, CallMadeWhileTheClientClosesEndsCancelledAtOnce)
{
    // A caller that answers a cancelled call with a new one (a retry) must not reach a client
    // that is being destroyed.
    FakeResponse slow = FakeResponse::json(200, "{}");
    slow.delay = 5s;
    m_server.on("GET", "/slow", slow);
    // A plain pointer is needed because m_client is already empty while reset() destroys the
    // client, and the continuation below runs during that time.
    HttpClient *client = m_client.get();
    QFuture<HttpResult> retry;
    // The continuation has no context object, so it runs directly when the first call finishes,
    // here from within the client's destruction. That sets retry before reset() returns.
    QFuture<void> first = m_client->get(QUrl(m_server.url(QStringLiteral("/slow")))).then([&](const HttpResult &) {
        retry = client->get(QUrl(m_server.url(QStringLiteral("/slow"))));
    });
    m_client.reset();
    ASSERT_TRUE(first.isFinished());
    // The second call must be turned down at once: waiting for the server's 5 s would need a
    // client that no longer exists.
    ASSERT_TRUE(retry.isFinished());
    ASSERT_FALSE(retry.result().isOk());
    EXPECT_EQ(retry.result().error().kind, HttpErrorKind::Cancelled);
}

TEST(ConsoleTrace, ListsEveryResponseHeaderOnItsOwnLine)
{
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1/x"));
    // The trace works out the duration from this entry and the time passed in: 1250 - 1000 gives
    // 250ms.
    request.extra.insert(QStringLiteral("startTime"), qint64(1000));
    HttpResponse response;
    response.statusCode = 200;
    // The value of Vary contains a comma itself and must stay on one line instead of being split
    // into two.
    response.headers = {{"Content-Type", "application/json"}, {"Vary", "Accept, Origin"}};
    EXPECT_EQ(ConsoleTraceInterceptor::responseTrace(request, response, 1250),
              QStringList({"*** Response ***", "uri: http://127.0.0.1/x", "statusCode: 200", "duration: 250ms",
                           "headers:", " Content-Type: application/json", " Vary: Accept, Origin"}));
    HttpError error{HttpErrorKind::Connection, QStringLiteral("Connection refused"), std::nullopt};
    // Without startTime there is nothing to subtract from, so the error trace leaves out the
    // duration. The error holds no response either, so no status or headers are listed.
    request.extra.clear();
    EXPECT_EQ(ConsoleTraceInterceptor::errorTrace(request, error, 1250),
              QStringList({"*** Error Response ***", "uri: http://127.0.0.1/x", "error: Connection refused"}));
}

}  // namespace
}  // namespace zavoriz
