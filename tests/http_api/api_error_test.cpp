// The text of an API error is the JSON of its whole object, also when a thread writes the same
// status, reason and message again at another time (it keeps the text before the time).
#include "http_api/models/api_error.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <string>
#include <vector>

namespace zavoriz {
namespace {

using http_api::ApiError;

struct ErrorCase {
    const char *name;
    int status;
    QString message;
    std::optional<QString> details;
};

class ApiErrorText : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ApiErrorText, IsTheJsonOfTheWholeObjectEachTime)
{
    const ErrorCase &c = GetParam();
    // Times with and without milliseconds and microseconds, in the order a clock gives them.
    const QDateTime first(QDate(2026, 12, 19), QTime(7, 30, 15, 123), QTimeZone::utc());
    const std::vector<QDateTime> times{first, first.addMSecs(877), first.addSecs(3600),
                                       first.addMSecs(1).addDays(40)};
    for (int round = 0; round < 2; ++round) {
        for (const QDateTime &time : times) {
            ApiError e = ApiError::withStatus(c.status, c.message);
            e.details = c.details;
            e.timestamp = time;
            EXPECT_EQ(e.toJsonText(), e.toJson().toJsonText())
                << c.name << " at " << time.toString().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ApiErrorText,
    ::testing::Values(
        ErrorCase{"plain", 400, QStringLiteral("Bad Request"), std::nullopt},
        ErrorCase{"another_status_same_message", 431, QStringLiteral("Bad Request"), std::nullopt},
        ErrorCase{"empty_message", 403, QString(), std::nullopt},
        ErrorCase{"escaped", 401, QStringLiteral("a \"quoted\" \\ line\nand\ttab \x01"), std::nullopt},
        ErrorCase{"unicode", 404, QStringLiteral("caf\u00e9 \u2028 \U0001F3C3"), std::nullopt},
        ErrorCase{"lone_surrogate", 500, QString(QChar(0xd800)), std::nullopt},
        ErrorCase{"time_like_message", 408, QStringLiteral("\"timestamp\":\"2026\"}"), std::nullopt},
        ErrorCase{"with_details", 400, QStringLiteral("Invalid JSON format"), QStringLiteral("at 3")},
        ErrorCase{"unknown_status", 299, QStringLiteral("odd"), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ApiErrorText, ManyMessagesInTurnStayTheirOwn)
{
    // More messages than a thread keeps, each written twice in turn.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 40; ++i) {
            const ApiError e = ApiError::withStatus(400 + i % 3, QStringLiteral("message %1").arg(i));
            EXPECT_EQ(e.toJsonText(), e.toJson().toJsonText()) << i;
        }
    }
}

} // namespace
} // namespace zavoriz
