/*
 * Checks how a user record from the backend is read into ZavorizUserInfo and ZavorizUser, and how
 * those values then compare, hash and print. JSON text goes through parse into a Value, then
 * through fromApiMap for the whole record or fromMap for the bare user object, and the tests look
 * at the fields or at the UserRecordFormatError that comes out. A table of small records separates
 * readable shapes from refused ones. The tests after it work on pairs of values, because equality,
 * hash and text have to agree with one another.
 */
#include "authentication/zavoriz_user.h"

#include <gtest/gtest.h>

using namespace zavoriz;

namespace {

// Dereferences the parse result unchecked, so callers must pass well-formed JSON. The refused
// records below are valid JSON of the wrong shape.
Value parse(const char *json)
{
    return *Value::parseJson(QByteArray(json));
}

// Mixes what reading has to accept: one time without a fraction and one with milliseconds, a null
// displayName, no polarUserId and an unknown key.
const char *recordJson =
    R"({"user":{"id":"u1","email":"a@b.c","displayName":null,"createdAt":"2024-01-02T03:04:05Z",)"
    R"("updatedAt":"2024-02-03T04:05:06.000Z"},"integrations":["polar","garmin"],"extra":1})";

} // namespace

TEST(ZavorizUserInfo, ReadsTheBackendRecord)
{
    const ZavorizUserInfo info = ZavorizUserInfo::fromApiMap(parse(recordJson));
    EXPECT_EQ(info.user.id, QStringLiteral("u1"));
    EXPECT_TRUE(info.user.displayName.isEmpty());
    // QDateTime equality compares instants, so a local time for the same moment would pass the
    // next check; the UTC form needs its own.
    EXPECT_EQ(info.user.createdAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(info.user.createdAt, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_FALSE(info.user.polarUserId.has_value());
    ASSERT_EQ(info.integrations.size(), 2);
    EXPECT_EQ(info.integrations[0].name, QStringLiteral("polar"));
    EXPECT_EQ(info.integrations[1].name, QStringLiteral("garmin"));
}

struct RecordCase {
    const char *name;
    const char *json;
    bool readable;
};

class UserRecordShapes : public ::testing::TestWithParam<RecordCase> {};

TEST_P(UserRecordShapes, ReadOrRefuse)
{
    if (GetParam().readable)
        EXPECT_NO_THROW(ZavorizUserInfo::fromApiMap(parse(GetParam().json)));
    else
        EXPECT_THROW(ZavorizUserInfo::fromApiMap(parse(GetParam().json)), UserRecordFormatError);
}

// The one readable record has dates without a time of day and neither id nor email, so those may
// be absent, while both times and the integrations list are required. A field that is present must
// still have the right type: a missing id passes, the number 5 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserRecordShapes,
    ::testing::Values(
        RecordCase{"empty_integrations",
                   R"({"user":{"createdAt":"2024-01-02","updatedAt":"2024-01-02"},"integrations":[]})", true},
        RecordCase{"no_integrations", R"({"user":{"createdAt":"2024-01-02","updatedAt":"2024-01-02"}})",
                   false},
        RecordCase{"null_integrations",
                   R"({"user":{"createdAt":"2024-01-02","updatedAt":"2024-01-02"},"integrations":null})",
                   false},
        RecordCase{"integration_not_text",
                   R"({"user":{"createdAt":"2024-01-02","updatedAt":"2024-01-02"},"integrations":[1]})",
                   false},
        RecordCase{"missing_time", R"({"user":{"createdAt":"2024-01-02"},"integrations":[]})", false},
        RecordCase{"bad_time", R"({"user":{"createdAt":"soon","updatedAt":"2024-01-02"},"integrations":[]})",
                   false},
        RecordCase{"id_not_text",
                   R"({"user":{"id":5,"createdAt":"2024-01-02","updatedAt":"2024-01-02"},"integrations":[]})",
                   false},
        RecordCase{"error_object", R"({"error":"unauthorized"})", false},
        RecordCase{"not_object", R"([1])", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ZavorizUser, PolarUserIdTakesNoPartInEqualityHashOrText)
{
    const Value base =
        parse(R"({"id":"u","createdAt":"2024-01-02T00:00:00Z","updatedAt":"2024-01-02T00:00:00Z"})");
    Value withPolar = base;
    withPolar[QStringLiteral("polarUserId")] = 123456;
    const ZavorizUser a = ZavorizUser::fromMap(base);
    const ZavorizUser b = ZavorizUser::fromMap(withPolar);
    // The map holds a number, but the field is text.
    EXPECT_EQ(b.polarUserId, QStringLiteral("123456"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.toString(), b.toString());
    // Absent email and displayName print as empty text, and times always show three fraction
    // digits.
    EXPECT_EQ(a.toString(), QStringLiteral("ZavorizUser(id: u, email: , displayName: , createdAt: 2024-01-02 "
                                           "00:00:00.000Z, updatedAt: 2024-01-02 00:00:00.000Z)"));
}

TEST(ZavorizUserInfo, TwoReadsAreEqualAndMapHoldsLinkObjects)
{
    const ZavorizUserInfo a = ZavorizUserInfo::fromApiMap(parse(recordJson));
    const ZavorizUserInfo b = ZavorizUserInfo::fromApiMap(parse(recordJson));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // The backend sends bare names; written out, each becomes an object with its method.
    EXPECT_TRUE(a.toJson().contains(
        R"("integrations":[{"name":"polar","method":"oauth"},{"name":"garmin","method":"oauth"}])"));
    EXPECT_TRUE(a.toJson().contains(R"("createdAt":"2024-01-02T03:04:05.000Z")"));
    // The links appear in their own text form.
    EXPECT_TRUE(a.toString().endsWith(QStringLiteral(
        ", integrations: [IntegrationWithMethod(name: polar, method: IntegrationMethod.oauth), "
        "IntegrationWithMethod(name: garmin, method: IntegrationMethod.oauth)])")))
        << a.toString().toStdString();
    EXPECT_TRUE(a.toString().startsWith(QStringLiteral("ZavorizUserInfo(user: ZavorizUser(id: ")));
}
