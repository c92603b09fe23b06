/*
 * Checks the in-memory HTTP request log and the interceptor that fills it. The helpers build log
 * entries for running and finished requests; the provider tests add them and check order, limit,
 * counts, filters and the change signal, which QSignalSpy counts. The interceptor tests cover the
 * masking of credentials, the text made from an error, and the id that ties a request to its log
 * entry. No request is sent: onRequest is called directly.
 */
#include "http_logs/request_log_interceptor.h"
#include "http_logs/request_log_provider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace zavoriz {
namespace {

// Has no status, time or error, so it stands for a request that is still running.
HttpRequestLog entry(const QString &id, const QString &method = QStringLiteral("GET"),
                     const QString &url = QStringLiteral("https://api.example/x"))
{
    HttpRequestLog log;
    log.id = id;
    log.method = method;
    log.url = url;
    log.timestamp = QDateTime::currentDateTime();
    return log;
}

// A status of nullopt together with an error stands for a request that failed before any response
// came.
HttpRequestLog completed(const QString &id, std::optional<int> status, std::optional<qint64> time,
                         std::optional<QString> error = std::nullopt, const QString &method = QStringLiteral("GET"),
                         const QString &url = QStringLiteral("https://api.example/x"))
{
    // Goes through copyWith, which marks the entry complete, so these entries take the same route
    // as real completions.
    return entry(id, method, url).copyWith(time, HeaderMap{}, status, error);
}

TEST(RequestLogProvider, KeepsTheNewestThousandNewestFirst)
{
    RequestLogProvider log;
    QSignalSpy changed(&log, &RequestLogProvider::logsChanged);
    // One more than the log keeps: "0" is dropped when "1000" arrives, leaving 1000 down to 1.
    for (int i = 0; i < 1001; ++i)
        log.addLog(entry(QString::number(i)));
    EXPECT_EQ(log.size(), 1000);
    // One signal for each addition, including the one that also dropped an entry.
    EXPECT_EQ(changed.count(), 1001);
    EXPECT_EQ(log.logs().first().id, QStringLiteral("1000"));
    EXPECT_EQ(log.logs().last().id, QStringLiteral("1"));
    EXPECT_FALSE(log.find(QStringLiteral("0")));
}

TEST(RequestLogProvider, UpdateReplacesInPlaceAndIgnoresUnknownIds)
{
    RequestLogProvider log;
    log.addLog(entry(QStringLiteral("a")));
    log.addLog(entry(QStringLiteral("b")));
    // Created after the additions, so it counts only what the updates emit.
    QSignalSpy changed(&log, &RequestLogProvider::logsChanged);
    log.updateLog(QStringLiteral("a"), completed(QStringLiteral("a"), 200, 5));
    log.updateLog(QStringLiteral("zz"), completed(QStringLiteral("zz"), 200, 5));
    // The unknown id "zz" neither adds an entry nor signals a change.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(log.logs().last().statusCode, 200);
    // "a" is still last although it changed most recently: an update does not move an entry to the
    // front.
    EXPECT_EQ(log.logs().last().id, QStringLiteral("a"));
    EXPECT_EQ(log.size(), 2);
}

TEST(RequestLogProvider, CountsSuccessesErrorsAndAverageTime)
{
    RequestLogProvider log;
    // With nothing to average the result is 0, not a division by zero; a lone running request,
    // which has no time yet, gives the same.
    EXPECT_EQ(log.averageResponseTime(), 0.0);
    log.addLog(entry(QStringLiteral("running")));
    EXPECT_EQ(log.averageResponseTime(), 0.0);
    log.addLog(completed(QStringLiteral("ok"), 200, 10));
    log.addLog(completed(QStringLiteral("missing"), 404, 20));
    log.addLog(completed(QStringLiteral("down"), 500, 30, QStringLiteral("HTTP 500: down")));
    log.addLog(completed(QStringLiteral("refused"), std::nullopt, 40, QStringLiteral("Connection refused")));
    // The running request is neither a success nor an error. The errors are the 404, the 500 and
    // the refused connection, which has no status.
    EXPECT_EQ(log.successLogs(), 1);
    EXPECT_EQ(log.errorLogs(), 3);
    // (10 + 20 + 30 + 40) / 4 = 25. Failed requests count with their time; dividing by all five
    // entries would give 20.
    EXPECT_DOUBLE_EQ(log.averageResponseTime(), 25.0);
    // This entry has no error text, so the status 404 alone keeps it from being a success.
    EXPECT_FALSE(log.find(QStringLiteral("missing"))->isSuccess());
}

TEST(RequestLogProvider, FiltersByMethodAddressAndErrors)
{
    RequestLogProvider log;
    log.addLog(completed(QStringLiteral("1"), 200, 1, std::nullopt, QStringLiteral("GET"),
                         QStringLiteral("https://x/API/users")));
    log.addLog(completed(QStringLiteral("2"), 404, 1, std::nullopt, QStringLiteral("POST"),
                         QStringLiteral("https://x/other")));
    log.addLog(completed(QStringLiteral("3"), 200, 1, std::nullopt, QStringLiteral("GET"),
                         QStringLiteral("https://x/api/more")));
    auto ids = [](const QList<HttpRequestLog> &logs) {
        QStringList result;
        for (const auto &l : logs)
            result << l.id;
        return result;
    };
    // The arguments are errors only, method and address, and nullopt leaves a filter out. The
    // method matches in any case, and the result keeps the newest first.
    EXPECT_EQ(ids(log.getFilteredLogs(std::nullopt, QStringLiteral("get"), std::nullopt)), QStringList({"3", "1"}));
    // "api" finds both "/API/users" and "/api/more", so the address is matched without regard to
    // case.
    EXPECT_EQ(ids(log.getFilteredLogs(std::nullopt, std::nullopt, QStringLiteral("api"))), QStringList({"3", "1"}));
    EXPECT_EQ(ids(log.getFilteredLogs(true, std::nullopt, std::nullopt)), QStringList({"2"}));
    // Filters combine: "3" is a GET too, but its address lacks "users".
    EXPECT_EQ(ids(log.getFilteredLogs(false, QStringLiteral("GET"), QStringLiteral("users"))), QStringList({"1"}));
}

TEST(RequestLogProvider, ClearEmptiesAndNotifies)
{
    RequestLogProvider log;
    log.addLog(entry(QStringLiteral("a")));
    QSignalSpy changed(&log, &RequestLogProvider::logsChanged);
    log.clearLogs();
    EXPECT_EQ(log.size(), 0);
    // Clearing signals once for the whole log, not once for each entry.
    EXPECT_EQ(changed.count(), 1);
}

TEST(HttpRequestLog, CopyWithKeepsIdentityAndCompletes)
{
    HttpRequestLog original = entry(QStringLiteral("a"));
    // Set before copying, so that the comparison below does not merely compare two empty maps.
    original.requestHeaders.insert(QStringLiteral("Accept"), QStringLiteral("*/*"));
    // The arguments are response time, response headers, status and error. Headers passed as
    // nullopt stay absent in the copy, while passing no error does not keep it from being
    // complete.
    const HttpRequestLog copy = original.copyWith(12, std::nullopt, 404, std::nullopt);
    EXPECT_EQ(copy.id, original.id);
    EXPECT_EQ(copy.requestHeaders, original.requestHeaders);
    EXPECT_EQ(copy.timestamp, original.timestamp);
    EXPECT_EQ(copy.statusCode, 404);
    EXPECT_EQ(copy.responseTime, 12);
    EXPECT_FALSE(copy.responseHeaders.has_value());
    EXPECT_TRUE(copy.isComplete);
}

struct MaskCase {
    const char *name;
    const char *value;
    const char *masked;
};

class AuthorizationMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(AuthorizationMask, KeepsOnlyAKnownScheme)
{
    EXPECT_EQ(RequestLogInterceptor::maskAuthorization(QString::fromLatin1(GetParam().value)),
              QString::fromLatin1(GetParam().masked));
}

// The first word is kept only when it is a known scheme. In "secretpart other" it may itself be
// part of the secret, so the whole value is masked, as is a token without a scheme. An empty value
// gives "***" too.
INSTANTIATE_TEST_SUITE_P(Values, AuthorizationMask,
                         ::testing::Values(MaskCase{"bearer", "Bearer eyJhbGciOi.abc.def", "Bearer ***"},
                                           MaskCase{"basic", "Basic dXNlcjpwYXNz", "Basic ***"},
                                           MaskCase{"bare_token", "secret-token", "***"},
                                           MaskCase{"unknown_scheme", "secretpart other", "***"},
                                           MaskCase{"empty", "", "***"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RequestLogInterceptor, ErrorTextNamesTheStatusWhenThereIsAResponse)
{
    HttpResponse response;
    response.statusCode = 503;
    // The status comes from the response. Without a response the message stands alone, and without
    // a message either a fixed text takes its place.
    EXPECT_EQ(RequestLogInterceptor::errorText({HttpErrorKind::BadStatus, QStringLiteral("down"), response}),
              QStringLiteral("HTTP 503: down"));
    EXPECT_EQ(RequestLogInterceptor::errorText({HttpErrorKind::Connection, QStringLiteral("refused"), std::nullopt}),
              QStringLiteral("refused"));
    EXPECT_EQ(RequestLogInterceptor::errorText({HttpErrorKind::Connection, QString(), std::nullopt}),
              QStringLiteral("Unknown error"));
}

TEST(RequestLogInterceptor, RecordsTheRequestWithIdAndStartTime)
{
    RequestLogProvider log;
    RequestLogInterceptor interceptor(log);
    HttpRequest request;
    // Given in lower case to show that the log records the method in upper case.
    request.method = "get";
    request.url = QUrl(QStringLiteral("https://api.example/x?y=1"));
    request.headers = {{"authorization", "Bearer t0ken"}};
    // Changes the request as well as the log: the entry's id and the start time are put into
    // request.extra.
    interceptor.onRequest(request);
    ASSERT_EQ(log.size(), 1);
    const HttpRequestLog recorded = log.logs().first();
    EXPECT_EQ(recorded.id, request.extra.value(QStringLiteral("requestLogId")).toString());
    EXPECT_EQ(recorded.id.size(), 36);
    EXPECT_TRUE(request.extra.contains(QStringLiteral("startTime")));
    EXPECT_EQ(recorded.method, QStringLiteral("GET"));
    EXPECT_EQ(recorded.url, QStringLiteral("https://api.example/x?y=1"));
    // The value is masked before it is stored, and the lower-case header name is recognised.
    EXPECT_EQ(recorded.requestHeaders.value(QStringLiteral("authorization")), QStringLiteral("Bearer ***"));
    EXPECT_FALSE(recorded.isComplete);
}

}  // namespace
}  // namespace zavoriz
