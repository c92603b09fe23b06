/*
 * Checks how a provider's failed reply becomes an error code, a message and a verdict on whether
 * the user has to act. Replies are built in memory in the two forms a body can take, decoded JSON
 * or plain text, and a table of cases runs them through parseApiError. Further tests feed codes
 * and statuses straight into the mapping functions. The spelling of a code is what links the
 * parser, the user's message and the verdict, so a renamed code has to change in all of them.
 */
#include "providers/api_error_handler.h"

#include "platform/http_client.h"

#include <gtest/gtest.h>

using namespace zavoriz;

namespace {

// The raw bytes go into body in both forms; decodedJson decides whether data holds the parsed tree
// or the same body as text. That lets one JSON text be tried both ways.
HttpResponse response(int status, const QByteArray &body, bool decodedJson)
{
    HttpResponse r;
    r.url = QUrl(QStringLiteral("http://127.0.0.1/api/oura/proxy/v2/x?token=secret"));
    r.statusCode = status;
    r.body = body;
    if (decodedJson) {
        // A body that does not parse leaves data as constructed and reports nothing here, so a
        // typing error in a case's JSON shows up later as an unexpected code.
        if (std::optional<Value> parsed = Value::parseJson(body))
            r.data = *parsed;
    } else {
        r.data = QString::fromUtf8(body);
    }
    return r;
}

// One reply and the error it must become. The name ends up in the test's name, where gtest accepts
// letters, digits and underscores and wants each one to be unique.
struct ParseCase {
    const char *name;
    int status;
    const char *body;
    bool decodedJson;
    const char *code;
    const char *message;
    bool hasDetails;
};

class ParseApiError : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseApiError, ReadsTheBodyOrFallsBackToTheStatus)
{
    const ParseCase &c = GetParam();
    const HttpResponse r = response(c.status, c.body, c.decodedJson);
    const ApiError error = parseApiError(&r);
    EXPECT_EQ(error.errorCode, QString::fromUtf8(c.code));
    EXPECT_EQ(error.message, QString::fromUtf8(c.message));
    // The status has to come through even where the body supplied the code: code_from_body expects
    // integrationNotActive together with 403.
    EXPECT_EQ(error.httpStatus, std::optional<int>(c.status));
    EXPECT_EQ(error.details.has_value(), c.hasDetails);
}

// An object, decoded or still text, speaks for itself, and one without the known keys gives
// proxyError even at 500. Plain text, an empty body or an array leaves the choice to the status,
// so 502 gives providerApiError. An object with a field of the wrong type is dropped as a whole:
// list_details sends badRequest with 429 and still becomes rateLimitExceeded.
INSTANTIATE_TEST_SUITE_P(
    Responses, ParseApiError,
    ::testing::Values(
        // The backend's code wins over the status's.
        ParseCase{"code_from_body", 403, R"({"errorCode":"integrationNotActive","message":"x"})", true,
                  "integrationNotActive", "x", false},
        ParseCase{"details_kept", 429, R"({"errorCode":"rateLimitExceeded","message":"slow","details":{"retry":3}})",
                  true, "rateLimitExceeded", "slow", true},
        ParseCase{"object_without_keys", 500, R"({"other":1})", true, "proxyError", "An unknown error occurred", false},
        ParseCase{"json_object_sent_as_text", 401, R"({"errorCode":"integrationTokenExpired","message":"old"})",
                  false, "integrationTokenExpired", "old", false},
        ParseCase{"text_502", 502, "Bad Gateway", false, "providerApiError", "Service temporarily unavailable",
                  false},
        ParseCase{"text_418", 418, "teapot", false, "proxyError", "An error occurred", false},
        ParseCase{"array_body_400", 400, "[1,2]", true, "badRequest", "Bad request to API", false},
        ParseCase{"empty_404", 404, "", false, "resourceNotFound", "Resource not found", false},
        ParseCase{"empty_500", 500, "", false, "providerApiError", "Server error - please try again later", false},
        // A code of the wrong type makes the body unreadable: the status decides.
        ParseCase{"numeric_code", 403, R"({"errorCode":7,"message":"x"})", true, "integrationForbidden",
                  "Forbidden - insufficient permissions", false},
        ParseCase{"list_details", 429, R"({"errorCode":"badRequest","details":[1]})", true, "rateLimitExceeded",
                  "Rate limit exceeded - please try again later", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ApiErrors, NoResponseIsAProxyErrorWithoutStatus)
{
    // The cast names the overload that takes a pointer, as parseApiError also accepts an
    // HttpResult.
    const ApiError error = parseApiError(static_cast<const HttpResponse *>(nullptr));
    EXPECT_EQ(error.errorCode, QStringLiteral("proxyError"));
    EXPECT_EQ(error.message, QStringLiteral("No response from server"));
    EXPECT_FALSE(error.httpStatus);
    // A transport failure carries no response either.
    const ApiError transport = parseApiError(HttpResult(HttpError{HttpErrorKind::Connection, QStringLiteral("refused"), std::nullopt}));
    // Both ways of having no response must stay interchangeable for callers.
    EXPECT_EQ(transport, error);
}

// A BadStatus failure holds the response it got, and that response is what gets parsed. The body
// is plain text, so 503 decides the code; without the response this would end as proxyError.
TEST(ApiErrors, AServerErrorCarriesItsResponse)
{
    HttpError error{HttpErrorKind::BadStatus, QStringLiteral("503"), response(503, "down", false)};
    const ApiError parsed = parseApiError(HttpResult(error));
    EXPECT_EQ(parsed.errorCode, QStringLiteral("providerApiError"));
    EXPECT_EQ(parsed.httpStatus, std::optional<int>(503));
}

// Missing details are written as null instead of being left out. The comparison is on bytes, so
// the order of the keys and the absence of spaces count as well.
TEST(ApiErrors, JsonFormWritesAllFourKeys)
{
    const HttpResponse r = response(404, "", false);
    EXPECT_EQ(parseApiError(&r).toJson(),
              QByteArray(R"({"errorCode":"resourceNotFound","message":"Resource not found","details":null,"httpStatus":404})"));
    EXPECT_EQ(parseApiError(&r).toString(), QStringLiteral("ApiError(resourceNotFound): Resource not found"));
}

// Reading drops the status, so an error written by toJson does not come back whole: 401 goes in
// and none comes out. For copyWith an empty optional means keep, which is why 418 survives the
// second copy and a status cannot be cleared this way.
TEST(ApiErrors, FromJsonIgnoresTheStatusAndCopyWithKeepsItWhenNoneIsGiven)
{
    const ApiError read = ApiError::fromJson(*Value::parseJson(R"({"errorCode":"x","httpStatus":401})"));
    EXPECT_FALSE(read.httpStatus);
    EXPECT_EQ(read.message, QStringLiteral("An unknown error occurred"));
    const ApiError with = read.copyWith(418);
    EXPECT_EQ(with.httpStatus, std::optional<int>(418));
    EXPECT_EQ(with.copyWith(std::nullopt).httpStatus, std::optional<int>(418));
    // Here a field of the wrong type throws, whereas parseApiError answers the same kind of body
    // by falling back to the status.
    EXPECT_THROW(ApiError::fromJson(*Value::parseJson(R"({"message":["a"]})")), ApiErrorFormatError);
}

struct MessageCase {
    const char *code;
    const char *message;
};

class FriendlyMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(FriendlyMessage, NamesTheProvider)
{
    EXPECT_EQ(getUserFriendlyMessage(QString::fromUtf8(GetParam().code), QStringLiteral("Oura")),
              QString::fromUtf8(GetParam().message));
}

// Two pairs of codes share a text: expired with unauthorized, and invalidProxyPath with
// badRequest. The text for proxyError leaves the provider out. Codes match by exact case, so
// IntegrationNotActive with a capital gets the same general text as an empty code.
INSTANTIATE_TEST_SUITE_P(
    Codes, FriendlyMessage,
    ::testing::Values(MessageCase{"integrationNotActive", "Please connect your Oura account first"},
                      MessageCase{"integrationTokenExpired", "Your Oura connection has expired. Please reconnect."},
                      MessageCase{"integrationUnauthorized", "Your Oura connection has expired. Please reconnect."},
                      MessageCase{"integrationForbidden", "You need to grant additional permissions for Oura"},
                      MessageCase{"rateLimitExceeded", "Too many requests to Oura. Please try again in a few moments."},
                      MessageCase{"providerApiError", "The Oura service is temporarily unavailable. Please try again."},
                      MessageCase{"invalidProxyPath", "Invalid request to Oura API"},
                      MessageCase{"badRequest", "Invalid request to Oura API"},
                      MessageCase{"resourceNotFound", "Resource not found in Oura"},
                      MessageCase{"proxyError", "An unexpected error occurred. Please try again later."},
                      MessageCase{"IntegrationNotActive", "An error occurred with Oura"},
                      MessageCase{"", "An error occurred with Oura"}));

// integrationUnauthorized shows the user the same reconnect text as integrationTokenExpired, yet
// does not count as needing action. The two functions therefore cannot be derived from each other.
TEST(ApiErrors, OnlyMissingConnectionsAndPermissionsNeedTheUser)
{
    const auto needs = [](const char *code) { return needsUserAction(ApiError{QString::fromUtf8(code), {}, {}, {}}); };
    EXPECT_TRUE(needs("integrationNotActive"));
    EXPECT_TRUE(needs("integrationTokenExpired"));
    EXPECT_TRUE(needs("integrationForbidden"));
    EXPECT_FALSE(needs("integrationUnauthorized"));
    EXPECT_FALSE(needs("rateLimitExceeded"));
    EXPECT_FALSE(needs("proxyError"));
}

// Server errors are not mapped as one range: 504 becomes providerApiError while 501 becomes
// proxyError. Having no status gives proxyError too.
TEST(ApiErrors, StatusCodesForFetchersThatWriteTheirOwnMessage)
{
    EXPECT_EQ(errorCodeForStatus(400), QStringLiteral("badRequest"));
    EXPECT_EQ(errorCodeForStatus(504), QStringLiteral("providerApiError"));
    EXPECT_EQ(errorCodeForStatus(501), QStringLiteral("proxyError"));
    EXPECT_EQ(errorCodeForStatus(std::nullopt), QStringLiteral("proxyError"));
}

}  // namespace
