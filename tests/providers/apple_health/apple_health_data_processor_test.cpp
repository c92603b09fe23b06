/*
 * Checks the steps that clean up Apple Health points and their JSON: filtering unsound points,
 * dropping repeated identifiers, grouping by type, bounding the length of the encoded text and
 * rewriting source identifiers. Each step is a static call that returns its result, so the tests
 * exercise the steps one by one, without shared state. The points come from one helper that places
 * them around a fixed clock, and the same clock is passed to the validation, so the verdicts do
 * not depend on the machine's time.
 */
#include "providers/apple_health/apple_health_data_processor.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zavoriz;

namespace {

// The clock of these cases: the points are placed around it and checked against it, however long
// the binary ran before a case.
QDateTime checkedAt()
{
    return QDateTime(QDate(2024, 5, 14), QTime(10, 0), Qt::UTC);
}

// The defaults describe a heart rate sample that began an hour before the clock and ended half an
// hour before it, so a case changes just the property it is about. Positive offsets lie in the
// future.
HealthDataPoint point(const QString &uuid, double value, qint64 fromOffsetSecs = -3600, qint64 toOffsetSecs = -1800)
{
    const QDateTime now = checkedAt();
    HealthDataPoint p;
    p.uuid = uuid;
    p.value = value;
    p.dataType = QStringLiteral("HEART_RATE");
    p.dateFrom = now.addSecs(fromOffsetSecs);
    p.dateTo = now.addSecs(toOffsetSecs);
    return p;
}

struct ValidityCase {
    const char *name;
    HealthDataPoint point;
    bool passes;
};

class PointValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(PointValidity, KeepsOnlySoundPoints)
{
    // A single point goes in, so the size of the result is the verdict: 1 for kept, 0 for dropped.
    const std::vector<HealthDataPoint> kept =
        AppleHealthDataProcessor::validateDataPoints({GetParam().point}, checkedAt());
    EXPECT_EQ(kept.size(), GetParam().passes ? 1u : 0u);
}

// The number is replaced by a workout value, so the checks for sign and finiteness must not turn
// away a value of another kind.
HealthDataPoint workoutPoint()
{
    HealthDataPoint p = point(QStringLiteral("w"), 0);
    p.dataType = QStringLiteral("WORKOUT");
    p.value = HealthWorkoutValue{QStringLiteral("RUNNING")};
    return p;
}

// Sound apart from its identifier, so nothing else can be the cause when it is dropped.
HealthDataPoint withoutId()
{
    return point(QString(), 60);
}

// An end may lie ahead of the clock, a start may not. An end 23 hours ahead passes and one 25
// hours ahead is dropped, so the limit lies between them, while a start of 60 seconds ahead is
// already too much. Zero counts as a real value.
INSTANTIATE_TEST_SUITE_P(
    Points, PointValidity,
    ::testing::Values(ValidityCase{"zero_passes", point(QStringLiteral("a"), 0), true},
                      ValidityCase{"negative", point(QStringLiteral("a"), -1), false},
                      ValidityCase{"nan", point(QStringLiteral("a"), std::nan("")), false},
                      ValidityCase{"infinite", point(QStringLiteral("a"), std::numeric_limits<double>::infinity()), false},
                      ValidityCase{"end_23_hours_ahead", point(QStringLiteral("a"), 1, -60, 23 * 3600), true},
                      ValidityCase{"end_25_hours_ahead", point(QStringLiteral("a"), 1, -60, 25 * 3600), false},
                      ValidityCase{"start_a_minute_ahead", point(QStringLiteral("a"), 1, 60, 120), false},
                      ValidityCase{"start_after_end", point(QStringLiteral("a"), 1, -60, -120), false},
                      ValidityCase{"empty_identifier", withoutId(), false},
                      ValidityCase{"workout_value_passes", workoutPoint(), true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AppleHealthPoints, DroppedPointsAreCountedInTheLog)
{
    zavoriz::testing::LogCapture log;
    // The first point is negative and the last has no identifier, which makes the 2 in the
    // message.
    AppleHealthDataProcessor::validateDataPoints(
        {point(QStringLiteral("a"), -1), point(QStringLiteral("b"), 3), point(QString(), 3)}, checkedAt());
    EXPECT_TRUE(log.contains(QStringLiteral("AppleHealthDataProcessor: Filtered out 2 invalid data points")));
}

// Identifier a comes with 1 and later with 3. The later point is dropped, not merged, and the
// remaining ones keep their order.
TEST(AppleHealthPoints, TheFirstPointOfAnIdentifierStays)
{
    const std::vector<HealthDataPoint> kept = AppleHealthDataProcessor::removeDuplicates(
        {point(QStringLiteral("a"), 1), point(QStringLiteral("b"), 2), point(QStringLiteral("a"), 3)});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].numericValue(), 1);
    EXPECT_EQ(kept[1].uuid, QStringLiteral("b"));
}

// HEART_RATE would come first in a map sorted by name, so STEPS in front shows that the order is
// that of the input. The same steps point is given twice and counted twice: grouping does not
// remove duplicates.
TEST(AppleHealthPoints, GroupsKeepFirstAppearanceOrder)
{
    HealthDataPoint steps = point(QStringLiteral("s"), 10);
    steps.dataType = QStringLiteral("STEPS");
    const auto groups = AppleHealthDataProcessor::groupDataPointsByType(
        {steps, point(QStringLiteral("h1"), 60), steps, point(QStringLiteral("h2"), 61)});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, QStringLiteral("STEPS"));
    EXPECT_EQ(groups[0].second.size(), 2u);
    EXPECT_EQ(groups[1].second[1].uuid, QStringLiteral("h2"));
}

// A map whose compact JSON text is exactly `length` characters: {"k":"xxx..."} is 8 + n.
Value jsonOfLength(int length)
{
    // The length has to be 8 or more, as the fixed characters alone take that many.
    return Value::map({{QStringLiteral("k"), QString(length - 8, QLatin1Char('x'))}});
}

// The bound is inclusive: a text of exactly 102400 characters is still returned as it is.
TEST(AppleHealthJson, ALimitTextPassesUnchanged)
{
    const QString text = AppleHealthDataProcessor::encodeJsonSafely(jsonOfLength(102400));
    EXPECT_EQ(text.size(), 102400);
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\"k\":\"xxx")));
}

TEST(AppleHealthJson, OneCharacterMoreIsReplacedByTheErrorObject)
{
    zavoriz::testing::LogCapture log;
    const QString text = AppleHealthDataProcessor::encodeJsonSafely(jsonOfLength(102401));
    const std::optional<Value> replaced = Value::parseJson(text.toUtf8());
    ASSERT_TRUE(replaced);
    // The keys are compared as a list, so their order matters too.
    EXPECT_EQ(replaced->asMap().keys(),
              (std::vector<QString>{"error", "original_size", "max_allowed_size", "truncated_at"}));
    EXPECT_EQ((*replaced)["error"], Value("data_too_large"));
    EXPECT_EQ((*replaced)["original_size"], Value(102401));
    EXPECT_EQ((*replaced)["max_allowed_size"], Value(102400));
    // The time must not end in Z, which would mark it as UTC in ISO 8601.
    EXPECT_FALSE((*replaced)["truncated_at"].toQString().endsWith(QLatin1Char('Z')));
    EXPECT_TRUE(log.contains(QStringLiteral("JSON payload too large (102401 chars), truncating")));
}

TEST(AppleHealthJson, LengthCountsUtf16Units)
{
    // "é" is one UTF-16 unit but two UTF-8 bytes: 102,400 units pass.
    const Value value = Value::map({{QStringLiteral("k"), QString(102392, QChar(0xE9))}});
    // 8 + 102392 makes 102400 units, although the same text takes 204792 bytes as UTF-8.
    EXPECT_EQ(AppleHealthDataProcessor::encodeJsonSafely(value).size(), 102400);
}

TEST(AppleHealthIds, PointsBecomeUnderscores)
{
    EXPECT_EQ(AppleHealthDataProcessor::sanitizeSourceId(QStringLiteral("a.b.c")), QStringLiteral("a_b_c"));
    EXPECT_EQ(AppleHealthDataProcessor::sanitizeSourceId(QStringLiteral("watch")), QStringLiteral("watch"));
}

}  // namespace
