/*
 * Checks the numbers integration names are stored under, the text and index forms of the shared
 * enums, and the two-case result type. One table of names is run through the converter, while the
 * plain tests call the enum helpers directly. The lookups by index or name give an empty optional
 * when nothing matches.
 */
#include "data/result.h"
#include "core/shared_enums.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

// `name` becomes the suffix of the test's name, which must be unique and free of blanks, so it
// stands apart from `integration`, which may be empty or hold a space.
struct IntegrationCase {
    const char *name;
    const char *integration;
    int stored;
};

class IntegrationToSql : public ::testing::TestWithParam<IntegrationCase> {};

TEST_P(IntegrationToSql, MapsExactNames)
{
    EXPECT_EQ(IntegrationTypeConverter().toSql(QString::fromUtf8(GetParam().integration)), GetParam().stored);
}

// The match is exact: "Polar" differs only in case and "apple health" only in the blank, so both
// get 5, the same number as the empty text.
INSTANTIATE_TEST_SUITE_P(Names, IntegrationToSql,
                         ::testing::Values(IntegrationCase{"polar", "polar", 0}, IntegrationCase{"oura", "oura", 1},
                                           IntegrationCase{"garmin", "garmin", 2},
                                           IntegrationCase{"zavoriz", "zavoriz", 3},
                                           IntegrationCase{"apple_health", "apple_health", 4},
                                           IntegrationCase{"empty", "", 5}, IntegrationCase{"capital", "Polar", 5},
                                           IntegrationCase{"blank", "apple health", 5}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SharedEnums, TextFormIsTypeDotMember)
{
    EXPECT_EQ(toString(DomainType::Sensing), QStringLiteral("DomainType.sensing"));
    EXPECT_EQ(toString(OrderType::Descending), QStringLiteral("OrderType.descending"));
    EXPECT_EQ(toString(GenericPeriodType::HeartRate), QStringLiteral("GenericPeriodType.heartRate"));
}

TEST(SharedEnums, GenericPeriodTypeIndexRoundTrips)
{
    EXPECT_EQ(genericPeriodTypeFromIndex(2), GenericPeriodType::Steps);
    // Ties both directions together: a member whose index is changed in just one of the two
    // functions fails here.
    for (GenericPeriodType type : allGenericPeriodTypes)
        EXPECT_EQ(genericPeriodTypeFromIndex(toIndex(type)), type);
    EXPECT_EQ(genericPeriodTypeFromIndex(3), std::nullopt);
    EXPECT_EQ(genericPeriodTypeFromIndex(-1), std::nullopt);
}

TEST(SharedEnums, ReadsPlainAndQualifiedNames)
{
    EXPECT_EQ(domainTypeFromName(QStringLiteral("sleep")), DomainType::Sleep);
    EXPECT_EQ(domainTypeFromName(QStringLiteral("weekly")), std::nullopt);
    // The qualified form is the one toString writes, so such text can be read back.
    EXPECT_EQ(domainTypeFromName(QStringLiteral("DomainType.stress")), DomainType::Stress);
    EXPECT_EQ(orderTypeFromName(QStringLiteral("ascending")), OrderType::Ascending);
}

TEST(Result, IsExactlyOneOfTheTwoCases)
{
    const Result<int> ok = Result<int>::success(3);
    const Result<int> failed = Result<int>::failure(QStringLiteral("HTTP 500"));
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value(), 3);
    EXPECT_TRUE(failed.isFailure());
    EXPECT_EQ(failed.message(), QStringLiteral("HTTP 500"));
    EXPECT_NE(ok, failed);
    EXPECT_EQ(ok, Result<int>(Success<int>{3}));
}

}  // namespace
}  // namespace zavoriz
