/*
 * Checks the correlation and tag-placement helpers of the graph code as pure functions: values go
 * in, and texts, colours, sizes or positions come out, with no widget shown. The correlation tests
 * follow a coefficient into its text, strength word, direction and colour, and rows through
 * alignment into a matrix. The tag tests build small tags with a shared helper, place them on an
 * 800 by 400 area, and read tags back from raw rows. Expected numbers are literal, so changed
 * defaults in the tag configuration show up here as failures.
 */
#include "common_components/graph/correlation_service.h"
#include "common_components/graph/tags/tag_positioning.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zavoriz {
namespace {

// NaN stands for a missing value. It compares unequal even to itself, so results are tested with
// std::isnan or through the text they format to, not with EXPECT_EQ.
const double nan = std::nan("");

// The name becomes part of the test's name, so it must be unique and hold just letters, digits and
// underscores.
struct PearsonCase {
    const char *name;
    std::vector<double> xs;
    std::vector<double> ys;
    QString text;
    QString strength;
    QString direction;
};
class Pearson : public ::testing::TestWithParam<PearsonCase> {};

TEST_P(Pearson, CoefficientWordsAndText)
{
    const PearsonCase &c = GetParam();
    // One coefficient feeds all three readings, so each row also proves that they agree on what
    // counts as no result.
    const double r = CorrelationService::calculatePearsonCorrelation(c.xs, c.ys);
    EXPECT_EQ(CorrelationService::formatCorrelation(r), c.text);
    EXPECT_EQ(CorrelationService::getCorrelationStrength(r), c.strength);
    EXPECT_EQ(CorrelationService::correlationDirection(r), c.direction);
}

// For {1, 2, 3} and {2, 4, 6} the deviations are -1, 0, 1 and -2, 0, 2: 4 / sqrt(2 * 8) = 1. A NaN
// drops its whole pair, and the two pairs left are too few. A constant series has zero variance,
// which would make the divisor zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pearson,
    ::testing::Values(PearsonCase{"positive", {1, 2, 3}, {2, 4, 6}, "1.000", "Very strong", "positive"},
                    PearsonCase{"negative", {1, 2, 3}, {6, 4, 2}, "-1.000", "Very strong", "negative"},
                    PearsonCase{"two_finite_pairs", {1, 2, nan}, {2, 4, 6}, "N/A", "No data", ""},
                    PearsonCase{"lengths_differ", {1, 2, 3}, {2, 4}, "N/A", "No data", ""},
                    PearsonCase{"constant", {1, 1, 1}, {2, 4, 6}, "N/A", "No data", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CorrelationColors, BandsOpenAtTheirLowerBound)
{
    EXPECT_EQ(CorrelationService::getCorrelationStrength(0.8), QStringLiteral("Very strong"));
    EXPECT_EQ(CorrelationService::correlationColor(0.8).rgba(), 0xFF4CAF50u);
    // The word "Very strong" already applies at exactly 0.8, but the colour at 0.8 still differs
    // from the one at 0.81, so words and colours do not change at the same value.
    EXPECT_EQ(CorrelationService::correlationColor(0.81).rgba(), 0xFF388E3Cu);
    EXPECT_EQ(CorrelationService::correlationColor(-0.5).rgba(), 0xFFE57373u);
    EXPECT_EQ(CorrelationService::correlationColor(0.1).rgba(), 0xFFBDBDBDu);
    EXPECT_EQ(CorrelationService::correlationColor(nan).rgba(), 0xFF9E9E9Eu);
}

TEST(CorrelationPrepare, AlignsOnTheUnionOfXValues)
{
    ZavorizVariable a, b;
    a.key = "a";
    a.variable = "x.a.v";
    a.calculationType = CalculationType::Sum;
    b.key = "b";
    b.variable = "x.b.v";
    b.name = "B";
    b.calculationType = CalculationType::Sum;
    // The rows share just "q". The union is p, q, r, so a becomes 1, 2, NaN and b becomes NaN, 5,
    // 7. Values are read under the variable's name plus the calculation's suffix, here ".sum".
    const LegendSeriesData data{
        {a, {Value::map({{"category", "p"}, {"x.a.v.sum", 1}}), Value::map({{"category", "q"}, {"x.a.v.sum", 2}})}},
        {b, {Value::map({{"category", "q"}, {"x.b.v.sum", 5}}), Value::map({{"category", "r"}, {"x.b.v.sum", 7}})}}};
    const PreparedCorrelationData prepared = CorrelationService::prepareDataForCorrelation(data);
    ASSERT_EQ(prepared.size(), 2u);
    // A metric without a name is labelled by its variable; a name takes precedence where there is
    // one.
    EXPECT_EQ(prepared[0].first, QStringLiteral("x.a.v"));
    EXPECT_EQ(prepared[1].first, QStringLiteral("B"));
    ASSERT_EQ(prepared[0].second.size(), 3u);
    EXPECT_EQ(prepared[0].second[1], 2);
    EXPECT_TRUE(std::isnan(prepared[0].second[2]));
    EXPECT_TRUE(std::isnan(prepared[1].second[0]));
    const CorrelationMatrix matrix = CorrelationService::calculateCorrelationMatrix(prepared);
    // The diagonal is 1 even though a has two finite values, a count that gives no coefficient in
    // the Pearson cases above.
    EXPECT_EQ(matrix[0].second[0].second, 1.0);
}

TagDisplayData tag(const QString &id, const QString &name, const QDateTime &start)
{
    TagDisplayData t;
    t.tagId = id;
    t.customName = name;
    t.startTime = start;
    t.endTime = start;
    return t;
}

TEST(TagPositioning, UnderTheAxisWithAnOverflowCount)
{
    TagDisplayConfiguration config;
    const QDateTime day(QDate(2024, 3, 5), QTime(0, 0));
    std::vector<TagDisplayData> tags;
    // The tags start from 01:00 to 05:00, all on one date, so they compete for the same day's
    // slots.
    for (int i = 0; i < 5; ++i)
        tags.push_back(tag(QStringLiteral("t%1").arg(i), QStringLiteral("ab"), day.addSecs(3600 * (i + 1))));
    // The point is keyed by midnight while the tags start hours later, so a tag finds its point by
    // day and not by exact time.
    const TagPointPositions points{{day.toMSecsSinceEpoch(), QPointF(300, 120)}};
    const auto positions = TagPositioning::calculateTagPositions({800, 400}, config, points, tags);
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_FALSE(positions[2].isOverflow());
    EXPECT_TRUE(positions[3].isOverflow());
    // The first tag sits at 368 and the next 28 lower at 396. The point's own y of 120 plays no
    // part in this mode.
    EXPECT_EQ(positions[0].y, 400 - 40 + 8);
    EXPECT_EQ(positions[1].y, 400 - 40 + 8 + 4 + 24);
    // Three of the five tags are shown, which leaves 2 for the overflow entry.
    EXPECT_EQ(TagPositioning::overflowCount(tags, day.date(), config), 2);
    // Hiding the overflow removes its entry and keeps the three tags, so 4 positions become 3.
    config.overflowMode = TagOverflowMode::Hide;
    EXPECT_EQ(TagPositioning::calculateTagPositions({800, 400}, config, points, tags).size(), 3u);
}

TEST(TagPositioning, EstimatedWidths)
{
    TagDisplayConfiguration config;
    EXPECT_EQ(TagPositioning::estimateTagWidth(tag("a", "ab", {}), config), 40);
    EXPECT_EQ(TagPositioning::estimateTagWidth(tag("a", "abcdefghij", {}), config), 96);
    config.showTagLabels = false;
    EXPECT_EQ(TagPositioning::estimateTagWidth(tag("a", "abcdefghij", {}), config), 24);
}

TEST(TagPositioning, AboveDataPointsLeavesOutTheTopMargin)
{
    TagDisplayConfiguration config;
    config.mode = TagDisplayMode::AboveDataPoints;
    const QDateTime day(QDate(2024, 3, 5), QTime(0, 0));
    const TagPointPositions points{{day.toMSecsSinceEpoch(), QPointF(300, 60)}};
    // A point at y 60 has too little room above it. The tag is dropped, neither pushed down nor
    // counted in an overflow entry.
    EXPECT_TRUE(TagPositioning::calculateTagPositions({800, 400}, config, points, {tag("a", "x", day)}).empty());
}

TEST(TagColors, ReadingsOfColourTexts)
{
    // Six digits get full opacity, with or without "#". Eight digits bring their own alpha first,
    // here 0x80. Colour names are not looked up and end in the fallback grey.
    EXPECT_EQ(parseTagColor("#00FF00").rgba(), 0xFF00FF00u);
    EXPECT_EQ(parseTagColor("00FF00").rgba(), 0xFF00FF00u);
    EXPECT_EQ(parseTagColor("0x8000FF00").rgba(), 0x8000FF00u);
    EXPECT_EQ(parseTagColor("red").rgba(), 0xFF9E9E9Eu);
}

TEST(TagExtraction, PrefixedKeysAndOneTagPerId)
{
    const qint64 start = QDateTime(QDate(2024, 3, 5), QTime(7, 0)).toMSecsSinceEpoch();
    const ValueList rows{Value::map({{"oura.tag.abstract_tag_id", "sauna"}, {"oura.tag.color", "0xFF3B82F6"},
                                     {"oura.tag.start_time", start}, {"oura.tag.custom_name", "Sauna"}}),
                         Value::map({{"oura.tag.abstract_tag_id", "sauna"}, {"oura.tag.color", "0xFF000000"}})};
    // Both rows carry the same id, and here the first one stands: the second row's black does not
    // reach the extracted tag.
    const auto tags = extractTagData(rows);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].tagId, QStringLiteral("sauna"));
    EXPECT_EQ(tags[0].color, QStringLiteral("0xFF3B82F6"));
    EXPECT_EQ(tags[0].startTime.toMSecsSinceEpoch(), start);
    EXPECT_EQ(tags[0].shownName(), QStringLiteral("Sauna"));
    EXPECT_FALSE(normalizeTagData(rows[0]).contains("oura.tag.color"));
    const auto unique = getUniqueTags(rows);
    ASSERT_EQ(unique.size(), 1u);
    EXPECT_EQ(unique[0].second.rgba(), 0xFF000000u);   // a later row replaces the colour
}

}  // namespace
}  // namespace zavoriz
