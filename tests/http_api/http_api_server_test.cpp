/*
 * Exercises the HTTP API from the outside with an HTTP client and from the inside by calling its
 * middleware and password guard directly. The request tests build an HttpApiFixture, which starts
 * a server on a free port over a fresh database and stops it when the test ends, so they share no
 * server state. Tables of named cases feed the parameterised tests for bodies, hosts, credentials,
 * origins and raised errors. The last groups drive BasicAuthGuard without a server: one looks at
 * the priority of its threads, the others move a clock of their own to measure how failures delay
 * a source.
 */
#include "http_api/http_api_server.h"

#include "http_api/middleware/http_api_middleware.h"
#include "http_api_test_support.h"
#include "settings/http_api_password.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zavoriz {
namespace {

using httpapitest::basicHeader;
using httpapitest::HttpApiFixture;
using namespace std::string_literals;

// The client looks header names up without regard to case, so these spellings need not match the
// server's letter for letter.
const char *const corsNames[] = {"Access-Control-Allow-Origin", "Access-Control-Allow-Methods",
                                 "Access-Control-Allow-Headers", "Access-Control-Max-Age"};
const char *const securityNames[] = {"x-content-type-options", "x-frame-options", "x-xss-protection",
                                     "referrer-policy"};

TEST(HttpApiServer, HealthAnswersExactlyWithTheStepHeaders)
{
    // Started in the constructor and stopped in the destructor, so the server lives exactly as
    // long as the test body.
    HttpApiFixture api;
    auto r = api.client().Get("/health");
    // A result without a response is false, and reading through it would crash. The assertion
    // therefore has to come before the first use of r.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // Compared as raw text, so even the space after the colon is part of what clients get.
    EXPECT_EQ(r->body, "{\"status\": \"ok\"}");
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    for (const char *name : corsNames)
        EXPECT_TRUE(r->has_header(name)) << name;
    for (const char *name : securityNames)
        EXPECT_TRUE(r->has_header(name)) << name;
    EXPECT_EQ(r->get_header_value("x-frame-options"), "DENY");
}

TEST(HttpApiServer, UnknownRoutesAndMethodsGetTheCatchAll)
{
    HttpApiFixture api;
    httplib::Client c = api.client();
    // ASSERT_TRUE returns from the function it stands in, here only the lambda, so one missing
    // answer does not skip the calls that follow.
    auto check = [](const httplib::Result &r) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404);
        EXPECT_EQ(r->body, "{\"error\": \"Endpoint not found\"}");
    };
    // A known path with a wrong method gets the same 404 as an unknown path, not a 405. The PUT to
    // /health below pins the same rule.
    check(c.Delete("/api/v1/query"));
    // One segment too many must not match the route that takes a single integration name.
    check(c.Get("/api/v1/metrics/polar/extra"));
    check(c.Get("/nowhere"));
    check(c.Put("/health", "", "application/json"));
}

TEST(HttpApiServer, PreflightAnswersTheFourCorsHeadersOnly)
{
    HttpApiFixture api;
    auto r = api.client().Options("/api/v1/query");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(r->body.empty());
    for (const char *name : corsNames)
        EXPECT_TRUE(r->has_header(name)) << name;
    // A preflight differs from an ordinary answer here: the test fails if the security headers are
    // ever added to it.
    for (const char *name : securityNames)
        EXPECT_FALSE(r->has_header(name)) << name;
    EXPECT_FALSE(r->has_header("Content-Type"));
}

TEST(HttpApiServer, RootDescribesTheApi)
{
    HttpApiFixture api;
    auto r = api.client().Get("/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the rest of the body.
    EXPECT_TRUE(r->body.rfind("{\n  \"name\": \"Zavoriz HTTP API\",\n", 0) == 0);
    // The body ends in a closing brace, a newline and six spaces, eight bytes in all. The trailing
    // blanks are part of the expected text, so trimming or reformatting the description breaks
    // this.
    EXPECT_TRUE(r->body.size() > 6 && r->body.substr(r->body.size() - 8) == "}\n      ");
    EXPECT_EQ(httpapitest::bodyOf(r)["endpoints"]["metrics"].toQString(), "/api/v1/metrics/{integration}");
}

struct PostCase {
    const char *name;
    const char *contentType;
    // A std::string and not a pointer, because some bodies are generated by length.
    std::string body;
    int status;
    const char *message;
};
// Empty on purpose: it only ties the parameter type to the suite name that TEST_P and the
// instantiation share.
class HttpApiPosts : public ::testing::TestWithParam<PostCase> {};

TEST_P(HttpApiPosts, RefuseBadBodiesWithAJsonError)
{
    HttpApiFixture api;
    const PostCase &c = GetParam();
    auto r = api.client().Post("/api/v1/training/templates", c.body, c.contentType);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    // bodyOf gives an empty Value when the answer is not JSON, so a wrong body shows up as failed
    // comparisons below and not as a crash.
    const Value body = httpapitest::bodyOf(r);
    // The status is repeated inside the JSON and has to agree with the one on the status line.
    EXPECT_EQ(body["statusCode"], Value(c.status)) << r->body;
    EXPECT_EQ(body["message"].toQString(), QString::fromUtf8(c.message)) << r->body;
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
}

// Each body is chosen so that one check decides. "{}" is valid JSON, so text_plain can fail only
// on its type, while the charset case must get past the type check to reach the empty body. The
// oversize body is one byte above maxBodyBytes, the smallest that must be refused. The 100000 open
// brackets must come back as a parse error without exhausting the stack through nesting.
INSTANTIATE_TEST_SUITE_P(
    Bodies, HttpApiPosts,
    ::testing::Values(
        PostCase{"text_plain", "text/plain", "{}", 400,
                 "Content-Type must be application/json for POST requests"},
        PostCase{"broken_json", "application/json", "{\"title\": ", 400, "Invalid JSON format"},
        PostCase{"empty_with_charset", "application/json; charset=utf-8", "", 400,
                 "Request body is required"},
        PostCase{"oversize", "application/json", std::string(HttpApiServer::maxBodyBytes + 1, ' '), 413,
                 "Request body exceeds the limit of 1 MiB"},
        PostCase{"deep_json", "application/json", std::string(100000, '['), 400, "Invalid JSON format"}),
    [](const auto &info) { return std::string(info.param.name); });

// Uses the same request as the text_plain case but looks at the headers: this refusal comes back
// without those of the CORS and security steps, unlike the 401 answers further down, which do
// carry them.
TEST(HttpApiServer, ChainRaisedErrorsCarryOnlyTheContentType)
{
    HttpApiFixture api;
    auto r = api.client().Post("/api/v1/training/templates", "{}", "text/plain");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
    EXPECT_FALSE(r->has_header("x-frame-options"));
    EXPECT_EQ(httpapitest::bodyOf(r)["error"].toQString(), "Bad Request");
}

struct HostCase {
    const char *name;
    const char *host;
    const char *origin; // "" for none
    int status;
};
class HttpApiHosts : public ::testing::TestWithParam<HostCase> {};

TEST_P(HttpApiHosts, OnlyLoopbackNamesAndOriginsAreServed)
{
    HttpApiFixture api;
    // A Host given here takes the place of the one the client would fill in, while the connection
    // still goes to 127.0.0.1. Only the name in the request varies.
    httplib::Headers headers{{"Host", GetParam().host}};
    // An empty string sends no Origin at all. That differs from the text "null", which is sent as
    // a value and must be refused.
    if (*GetParam().origin)
        headers.emplace("Origin", GetParam().origin);
    auto r = api.client().Get("/health", headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, GetParam().status) << r->body;
    if (r->status == 403)
        EXPECT_EQ(httpapitest::bodyOf(r)["statusCode"], Value(403));
}

// LOCALHOST shows that the name is compared without regard to case, and ::1 comes in brackets with
// a port. 127.0.0.1.evil.example would pass a mere prefix comparison, and localhost:80x a check
// that ignored what follows the colon. The origin cases keep a good Host, so that only the Origin
// can decide.
INSTANTIATE_TEST_SUITE_P(
    Names, HttpApiHosts,
    ::testing::Values(HostCase{"ip", "127.0.0.1:19001", "", 200}, HostCase{"localhost", "LOCALHOST", "", 200},
                      HostCase{"ipv6", "[::1]:8080", "", 200},
                      HostCase{"rebound_name", "evil.example:19001", "", 403},
                      HostCase{"prefix_trick", "127.0.0.1.evil.example", "", 403},
                      HostCase{"port_trick", "localhost:80x", "", 403},
                      HostCase{"foreign_origin", "127.0.0.1", "https://evil.example", 403},
                      HostCase{"null_origin", "127.0.0.1", "null", 403},
                      HostCase{"loopback_origin", "127.0.0.1", "http://localhost:3000", 200}),
    [](const auto &info) { return std::string(info.param.name); });

// With authentication on.
class HttpApiAuth : public ::testing::Test {
protected:
    // Static because it runs while the member api is being initialised, before the fixture is
    // complete.
    static std::optional<HttpServerSettings> credentials()
    {
        HttpServerSettings s;
        s.enabled = true;
        s.username = QStringLiteral("athlete");
        // The colon in the password is deliberate: "athlete:pa:ss" must be split at the first
        // colon, giving "athlete" and "pa:ss".
        s.setPassword(QStringLiteral("pa:ss"));
        return s;
    }
    HttpApiFixture api{credentials()};
};

struct AuthCase {
    const char *name;
    std::string header; // "" for none
    int status;
    const char *message;
};
// HttpApiAuth already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class HttpApiAuthCases : public HttpApiAuth, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(HttpApiAuthCases, AnswerTheChallengeOrServe)
{
    httplib::Headers headers;
    if (!GetParam().header.empty())
        headers.emplace("Authorization", GetParam().header);
    auto r = api.client().Get("/health", headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, GetParam().status);
    // The accepted case has no message to compare, so the challenge is examined only where a 401
    // is expected.
    if (GetParam().status == 401) {
        EXPECT_EQ(httpapitest::bodyOf(r)["message"].toQString(), QString::fromUtf8(GetParam().message));
        EXPECT_EQ(r->get_header_value("www-authenticate"), "Basic realm=\"Zavoriz HTTP API\"");
        // A refusal by the authentication step still passes the CORS and security steps on its way
        // out.
        EXPECT_TRUE(r->has_header("Access-Control-Allow-Origin"));
        EXPECT_TRUE(r->has_header("x-content-type-options"));
    }
}

// The messages tell how far a header got: the scheme, then the base64 and UTF-8 decoding, then the
// colon, then the comparison. The scheme is matched with its capital B. Wrong user and wrong
// password share one message, so an answer does not tell which half was wrong. Literals with a NUL
// inside need the s suffix, since a conversion from a plain literal would stop at the first NUL
// and test something else.
INSTANTIATE_TEST_SUITE_P(
    Headers, HttpApiAuthCases,
    ::testing::Values(
        AuthCase{"missing", "", 401, "Missing Authorization header"},
        AuthCase{"lower_case_scheme", "basic " + QByteArray("athlete:pa:ss").toBase64().toStdString(), 401,
                 "Invalid Authorization header format"},
        AuthCase{"bearer", "Bearer abc", 401, "Invalid Authorization header format"},
        AuthCase{"not_base64", "Basic %%%not-base64", 401, "Invalid credentials encoding"},
        AuthCase{"not_utf8", "Basic " + QByteArray("\xff\xfe:x").toBase64().toStdString(), 401,
                 "Invalid credentials encoding"},
        AuthCase{"no_colon", basicHeader("athlete"), 401, "Invalid credentials format"},
        AuthCase{"wrong_password", basicHeader("athlete:wrong"), 401, "Invalid username or password"},
        AuthCase{"wrong_user", basicHeader("Athlete:pa:ss"), 401, "Invalid username or password"},
        AuthCase{"password_with_colon", basicHeader("athlete:pa:ss"), 200, ""},
        // The password and the user name match only as their whole bytes.
        AuthCase{"password_and_a_nul", basicHeader("athlete:pa:ss"s + '\0'), 401,
                 "Invalid username or password"},
        AuthCase{"password_and_two_nuls", basicHeader("athlete:pa:ss\0\0"s), 401,
                 "Invalid username or password"},
        AuthCase{"nul_then_password", basicHeader("athlete:\0pa:ss"s), 401, "Invalid username or password"},
        AuthCase{"password_cut_at_a_nul", basicHeader("athlete:pa\0ss"s), 401,
                 "Invalid username or password"},
        AuthCase{"password_prefix", basicHeader("athlete:pa:s"), 401, "Invalid username or password"},
        AuthCase{"password_suffix", basicHeader("athlete:pa:sss"), 401, "Invalid username or password"},
        AuthCase{"empty_password", basicHeader("athlete:"), 401, "Invalid username or password"},
        AuthCase{"user_and_a_nul", basicHeader("athlete\0:pa:ss"s), 401, "Invalid username or password"},
        AuthCase{"user_prefix", basicHeader("athlet:pa:ss"), 401, "Invalid username or password"},
        AuthCase{"user_suffix", basicHeader("athletes:pa:ss"), 401, "Invalid username or password"}),
    [](const auto &info) { return std::string(info.param.name); });

// The first good request and its repeats must answer alike, whether or not the guard remembers the
// header. The last request differs from the accepted one only in the case of one letter, so an
// earlier success must not let a near match through.
TEST_F(HttpApiAuth, RootNeedsNoCredentialsAndRepeatsStayAccepted)
{
    EXPECT_EQ(api.client().Get("/")->status, 200);
    const httplib::Headers good{{"Authorization", basicHeader("athlete:pa:ss")}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(api.client().Get("/health", good)->status, 200);
    EXPECT_EQ(api.client().Get("/health", {{"Authorization", basicHeader("athlete:pa:sS")}})->status, 401);
}

// A web page of another site can neither read the API nor try its password, with or without
// authentication: its requests and preflights are refused before any check, without CORS
// headers. A page of a loopback origin (a local tool's) is named and may send credentials; an
// answer that allows any origin never allows the credentials header.
struct CrossSiteCase {
    const char *name;
    bool authentication;
    const char *method;
    const char *origin; // "" for none
    bool credentials;
    int status;
    const char *allowOrigin; // "" for no Access-Control-Allow-Origin
    bool allowsCredentials;  // "Authorization" among Access-Control-Allow-Headers
};
class HttpApiCrossSite : public ::testing::TestWithParam<CrossSiteCase> {};

TEST_P(HttpApiCrossSite, ForeignPagesAreRefusedAndOnlyLoopbackPagesMaySendCredentials)
{
    const CrossSiteCase &c = GetParam();
    // The empty optional is written with its type so that both branches of the conditional have a
    // common type.
    HttpApiFixture api(c.authentication ? httpapitest::athleteSettings()
                                        : std::optional<HttpServerSettings>());
    httplib::Headers headers;
    if (*c.origin)
        headers.emplace("Origin", c.origin);
    if (c.credentials)
        headers.emplace("Authorization", basicHeader("athlete:secret"));
    // These two headers are what a browser sends to ask leave for a GET with credentials. The
    // preflight cases in the table carry no Authorization header themselves.
    if (std::string(c.method) == "OPTIONS") {
        headers.emplace("Access-Control-Request-Method", "GET");
        headers.emplace("Access-Control-Request-Headers", "authorization");
    }
    httplib::Client client = api.client();
    auto r = std::string(c.method) == "OPTIONS" ? client.Options("/api/v1/training/sessions", headers)
                                                : client.Get("/api/v1/training/sessions", headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    // get_header_value gives an empty string for an absent header, so "" in the table really
    // checks that no origin is allowed.
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), c.allowOrigin);
    const std::string allowed = r->get_header_value("Access-Control-Allow-Headers");
    EXPECT_EQ(allowed.find("Authorization") != std::string::npos, c.allowsCredentials) << allowed;
    // Holds for each case whatever the table says, so a new row with wrong expectations cannot
    // quietly accept the forbidden pair.
    if (r->get_header_value("Access-Control-Allow-Origin") == "*")
        EXPECT_EQ(allowed.find("Authorization"), std::string::npos);
}

// With authentication on, a foreign page without credentials gets 403 and not 401, which shows
// that the origin is checked first. The loopback preflight gets 200 without credentials, so it is
// not challenged. A loopback origin is echoed exactly, port included, whereas a request without an
// Origin gets "*" and no leave for Authorization.
INSTANTIATE_TEST_SUITE_P(
    Origins, HttpApiCrossSite,
    ::testing::Values(
        CrossSiteCase{"foreign_with_credentials", true, "GET", "https://evil.example", true, 403, "", false},
        CrossSiteCase{"foreign_without_credentials", true, "GET", "https://evil.example", false, 403, "",
                      false},
        CrossSiteCase{"foreign_preflight", true, "OPTIONS", "https://evil.example", false, 403, "", false},
        CrossSiteCase{"foreign_preflight_without_authentication", false, "OPTIONS",
                      "http://evil.example:19001", false, 403, "", false},
        CrossSiteCase{"foreign_without_authentication", false, "GET", "http://127.0.0.1.evil.example", false,
                      403, "", false},
        CrossSiteCase{"file_page", true, "GET", "null", true, 403, "", false},
        CrossSiteCase{"loopback_page_with_credentials", true, "GET", "http://localhost:3000", true, 200,
                      "http://localhost:3000", true},
        CrossSiteCase{"loopback_preflight", true, "OPTIONS", "http://127.0.0.1:8080", false, 200,
                      "http://127.0.0.1:8080", true},
        CrossSiteCase{"local_tool_with_credentials", true, "GET", "", true, 200, "*", false},
        CrossSiteCase{"local_tool_preflight", true, "OPTIONS", "", false, 200, "*", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HttpApiServer, GarbageOnTheSocketGetsAClientError)
{
    HttpApiFixture api;
    // A raw socket is needed because the HTTP client would only send a well-formed request.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(api.server->port()));
    // The waitFor calls block by themselves, so the test needs no event loop; each gives up after
    // five seconds.
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("NOT A REQUEST\r\n\r\n");
    ASSERT_TRUE(socket.waitForReadyRead(5000));
    const QByteArray answer = socket.readAll();
    // Any 4xx status will do; the exact code is left open.
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 4")) << answer.constData();
    // The server still serves.
    EXPECT_EQ(api.client().Get("/health")->status, 200);
}

TEST(HttpApiServer, SecondPortBindFailsAndIsReported)
{
    HttpApiFixture api;
    // Empty services are enough, since start() has to fail at the bind, before a request could
    // need them.
    HttpApiServer other(api.server->port(), std::nullopt, HttpApiServices{});
    // Must exist before start(), which writes the line the test looks for.
    zavoriz::testing::LogCapture log;
    EXPECT_THROW(other.start(), std::runtime_error);
    EXPECT_TRUE(
        log.contains(QStringLiteral("Failed to start HTTP API server on port %1").arg(api.server->port())));
    EXPECT_FALSE(other.isRunning());
}

TEST(HttpApiServer, DisabledSettingsStartNothing)
{
    HttpServerSettings settings;
    settings.enabled = false;
    // Waiting for the future keeps the check below from running ahead of the start.
    startHttpApiServerFromSettings(settings, HttpApiServices{}).waitForFinished();
    EXPECT_FALSE(isHttpApiServerRunning());
}

// The two guards of the chain answer what a handler raises besides an API error: the error step
// with a 500 naming no detail of the route, the authentication step with its own 500 when the
// error is about the credentials (any other error travels on to the error step).
struct RaisedCase {
    const char *name;
    // Text of the exception the handler throws; it must not appear in the answer, which carries
    // the fixed message below.
    const char *raised;
    bool throughAuthentication;
    const char *error;
    const char *message;
    // Searched for inside the log, so a part of the line is enough.
    const char *logged;
};
class HttpApiRaisedErrors : public ::testing::TestWithParam<RaisedCase> {};

TEST_P(HttpApiRaisedErrors, AnswerTheirServerError)
{
    const RaisedCase &c = GetParam();
    const std::string raised = c.raised;
    ApiHandler handler = [raised](const ApiRequest &) -> ApiResponse { throw std::runtime_error(raised); };
    // The order of wrapping matters: authentication goes around the handler and the error step
    // around both, so an error that authentication lets through still finds the outer guard.
    if (c.throughAuthentication)
        handler = createBasicAuthMiddleware(std::make_shared<BasicAuthGuard>(httpapitest::athleteSettings()))(
            handler);
    handler = createErrorMiddleware()(handler);
    ApiRequest request;
    request.method = "GET";
    request.path = QStringLiteral("/api/v1/sport-types");
    request.requestedUri = QStringLiteral("http://127.0.0.1/api/v1/sport-types");
    // The credentials are right, so the authentication step calls the handler and the exception
    // comes from there, not from a refused login.
    request.headers.append({"authorization", QByteArray::fromStdString(basicHeader("athlete:secret"))});
    zavoriz::testing::LogCapture log;
    const ApiResponse response = handler(request);
    EXPECT_EQ(response.statusCode, 500);
    EXPECT_EQ(response.header("content-type"), "application/json");
    const Value body = Value::parseJson(response.body).value_or(Value());
    EXPECT_EQ(body["error"].toQString(), QString::fromUtf8(c.error)) << response.body.constData();
    EXPECT_EQ(body["message"].toQString(), QString::fromUtf8(c.message)) << response.body.constData();
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged)));
}

// All three cases throw the same exception type. The last two also run the same chain, so only the
// text decides between them: "credential store locked" is answered by the authentication step,
// "the disk is gone" by the error step.
INSTANTIATE_TEST_SUITE_P(
    Errors, HttpApiRaisedErrors,
    ::testing::Values(RaisedCase{"handler", "the disk is gone", false, "Internal Server Error",
                                 "An internal server error occurred",
                                 "HTTP API: Unhandled error in GET http://127.0.0.1/api/v1/sport-types"},
                      RaisedCase{"credentials", "credential store locked", true, "Authentication error",
                                 "An error occurred during authentication",
                                 "HTTP API: authentication failed"},
                      RaisedCase{"other_behind_authentication", "the disk is gone", true,
                                 "Internal Server Error", "An internal server error occurred",
                                 "HTTP API: Unhandled error in GET"}),
    [](const auto &info) { return std::string(info.param.name); });

// The nice values of this process's threads, read from /proc.
std::vector<int> threadNiceValues()
{
    std::vector<int> values;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        // A thread may end between the listing and the open, so a missing file is passed over and
        // not treated as a failure.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // After the name in parentheses: the state (the third field) on; the nice value is the 19th.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // The split starts at field 3, so field 19 has index 19 - 3 = 16. Cutting at the last
        // parenthesis keeps blanks or parentheses in a thread's name from shifting the count.
        if (fields.size() > 16)
            values.push_back(fields[16].toInt());
    }
    return values;
}

// A flood of wrong passwords takes little of the processor time the server's other work wants:
// the hash checks run on threads of their own at a lower priority, not on the callers' threads.
TEST(HttpApiAuthGuard, ChecksPasswordsOnThreadsOfALowerPriority)
{
    const int callerPriority = ::getpriority(PRIO_PROCESS, 0);
    // 19 is the highest nice value and so the lowest priority; no thread could be found below it.
    if (callerPriority >= 19)
        GTEST_SKIP() << "the process runs at the lowest priority already";
    // A larger nice value means a lower priority, hence the greater-than.
    const auto lowest = [callerPriority] {
        const std::vector<int> values = threadNiceValues();
        return std::count_if(values.begin(), values.end(), [&](int nice) { return nice > callerPriority; });
    };
    // Counted before the guard exists, so threads that already ran at a lower priority are not
    // credited to it.
    const auto before = lowest();
    BasicAuthGuard guard(httpapitest::athleteSettings());
    const QByteArray right = QByteArray::fromStdString(basicHeader("athlete:secret"));
    std::atomic<int> accepted{0}, refused{0};
    std::vector<std::thread> callers;
    // Callers 0, 2 and 4 bring the right password, and 1, 3 and 5 bring "guess1", "guess3" and
    // "guess5", which gives the three and three expected below.
    for (int i = 0; i < 6; ++i)
        callers.emplace_back([&, i] {
            const bool wrong = i % 2 == 1;
            const QString password = wrong ? QStringLiteral("guess%1").arg(i) : QStringLiteral("secret");
            const QByteArray header =
                wrong ? QByteArray::fromStdString(basicHeader("athlete:" + password.toStdString())) : right;
            // The conditional picks one of the two atomics itself, not a copy, and the increment
            // then applies to it.
            ++(guard.isAccepted(header, QStringLiteral("athlete"), password) ? accepted : refused);
        });
    // The threads use the guard and the counters by reference, so they must be finished before the
    // results are read and the locals go away.
    for (std::thread &caller : callers)
        caller.join();
    EXPECT_EQ(accepted.load(), 3);
    EXPECT_EQ(refused.load(), 3);
    EXPECT_TRUE(guard.isRemembered(right));
    // Read while the guard is still in scope; its threads have to outlast the checks they ran to
    // be counted.
    EXPECT_GT(lowest(), before);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), callerPriority) << "the caller's own priority is left alone";
}

// Wrong passwords slow their source down, a bounded back-off that the clock ends: with a clock
// of the test's own, a hash of few rounds and one source guessing.
class HttpApiBackOff : public ::testing::Test {
protected:
    static HttpServerSettings cheapSettings()
    {
        HttpServerSettings s = httpapitest::athleteSettings();
        // Replaces the hash made by athleteSettings with one of the same password at 1000 rounds,
        // so the many guesses stay quick.
        s.password = hashHttpApiPassword(QStringLiteral("secret"), 1000);
        return s;
    }
    bool attempt(const QString &password, const QString &source)
    {
        // The guard takes the header as well as the password taken from it, so both are built from
        // the same text and cannot disagree.
        const QByteArray header = QByteArray::fromStdString(basicHeader("athlete:" + password.toStdString()));
        return guard.isAccepted(header, QStringLiteral("athlete"), password, source);
    }
    // Returns void because ASSERT_FALSE needs it. The numbering starts at 0 on each call, so later
    // calls repeat earlier passwords, and the repeats must count as failures too.
    void guess(int times, const QString &source = QStringLiteral("127.0.0.1"))
    {
        for (int i = 0; i < times; ++i)
            ASSERT_FALSE(attempt(QStringLiteral("guess%1").arg(i), source));
    }

    // Declared before guard, whose clock reads it: members are initialised in this order. Time
    // moves only when a test adds to it.
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
    BasicAuthGuard guard{cheapSettings(), [this] { return now; }};
};

TEST_F(HttpApiBackOff, DoublesWithEachWrongPasswordAfterTheFirstFewUpToItsBound)
{
    using std::chrono::milliseconds;
    // Pairs of total failures and the wait they cause. Five are free, then the wait is 250 ms
    // doubled for each further one: the sixth gives 250, the eighth 250 * 4 = 1000, the tenth 250
    // * 16 = 4000. The twentieth shows that it stays there.
    const std::vector<std::pair<int, milliseconds>> expected{
        {1, milliseconds(0)},    {5, milliseconds(0)},    {6, milliseconds(250)},   {7, milliseconds(500)},
        {8, milliseconds(1000)}, {9, milliseconds(2000)}, {10, milliseconds(4000)}, {20, milliseconds(4000)}};
    int done = 0;
    for (const auto &[failures, wait] : expected) {
        // The counts are totals, so only the difference is added: going from 10 to 20 makes ten
        // more guesses.
        guess(failures - done);
        done = failures;
        EXPECT_EQ(guard.backOff(QStringLiteral("127.0.0.1")), wait) << failures;
    }
    now += std::chrono::milliseconds(1500);
    // backOff reports what is left of the wait, not its full length: 4000 - 1500 = 2500 ms. It
    // reaches zero once those have passed too.
    EXPECT_EQ(guard.backOff(QStringLiteral("127.0.0.1")), std::chrono::milliseconds(2500));
    now += std::chrono::milliseconds(2500);
    EXPECT_EQ(guard.backOff(QStringLiteral("127.0.0.1")), std::chrono::milliseconds(0));
}

TEST_F(HttpApiBackOff, SlowsOnlyItsSourceAndForgetsAfterAQuietMinute)
{
    guess(12);
    EXPECT_GT(guard.backOff(QStringLiteral("127.0.0.1")).count(), 0);
    // A second loopback address stands for another source, which must not pay for the first one's
    // failures.
    EXPECT_EQ(guard.backOff(QStringLiteral("127.0.0.2")).count(), 0);
    // One second beyond the limit, so the result does not hang on how the exact boundary is
    // treated.
    now += BasicAuthGuard::failureMemory + std::chrono::seconds(1);
    EXPECT_EQ(guard.backOff(QStringLiteral("127.0.0.1")).count(), 0);
    // A quiet spell clears the count and not just the wait: were the twelve still counted, this
    // thirteenth failure would bring back the full 4000 ms.
    guess(1);
    EXPECT_EQ(guard.backOff(QStringLiteral("127.0.0.1")).count(), 0) << "the earlier ones are forgotten";
}

// The back-off only delays a check: the right password from the same source still passes, and
// once it has passed it never waits again (the reader asks isRemembered first).
TEST_F(HttpApiBackOff, NeverRefusesTheRightPassword)
{
    guess(15);
    ASSERT_GT(guard.backOff(QStringLiteral("127.0.0.1")).count(), 0);
    // The clock stands still here with a wait outstanding, so isAccepted itself must answer
    // without waiting for it to run out. Holding a request back is left to whoever asks backOff.
    EXPECT_TRUE(attempt(QStringLiteral("secret"), QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(guard.isRemembered(QByteArray::fromStdString(basicHeader("athlete:secret"))));
}

} // namespace
} // namespace zavoriz
