/*
 * Reads filters, metrics, variables and graph configurations from JSON text and checks their
 * defaults, their refusals and what they write back. Refusals go through readRecord, which turns a
 * failed fromMap into an empty result with an error text. Some wrong fields fall back to a default
 * while others refuse the whole record, and the tests fix which does which. Equality also differs:
 * a filter's id counts, a limit's id does not, and a configuration equals its copies but not a
 * second reading of the same map.
 */
#include "core/graph_configuration.h"
#include "core/record_reading.h"
#include "core/zavoriz_querable_metric.h"

#include "core/record_json.h"

#include <gtest/gtest.h>

using namespace zavoriz;

namespace {

// Expects the read to be refused and gives its message. A read that succeeds fails the test here,
// yet the function still returns, so the caller's comparison runs too.
template <typename Read> std::string errorOf(Read read)
{
    QString error;
    EXPECT_FALSE(readRecord(read, &error));
    return error.toStdString();
}

// The map has no id, so each reading makes a new one. That alone makes a and b unequal, while a
// copy keeps the id and stays equal.
TEST(ZavorizFilter, ReadsWithAFreshIdAndWritesValuesAsTexts)
{
    const Value map = recordJson(R"({"dataField": "integration", "comparison": ">=", "values": [5, true]})");
    const ZavorizFilter a = ZavorizFilter::fromMap(map);
    const ZavorizFilter b = ZavorizFilter::fromMap(map);
    EXPECT_EQ(a.id().size(), 36);
    EXPECT_NE(a.id(), b.id());
    EXPECT_NE(a, b);
    const ZavorizFilter copy = a;
    EXPECT_EQ(copy, a);
    // ">=" is read as MoreThan and written as ">", so the text written can differ from the text
    // read.
    EXPECT_EQ(a.comparison(), QuerableItemFilterComparison::MoreThan);
    // The values keep their own types in memory; only toJson turns 5 and true into "5" and "true".
    EXPECT_EQ(a.values(), (ValueList{5, true}));
    EXPECT_EQ(a.toJson().toStdString(),
              R"({"dataField":"integration","comparison":">","values":["5","true"],"id":")" + a.id().toStdString() + R"("})");
}

TEST(ZavorizFilter, RefusesUnknownComparisonsAndMissingFields)
{
    // The comparison is matched as it stands: spaces around "=" are not trimmed, and "==" is no
    // other spelling of it.
    EXPECT_EQ(errorOf([] { return ZavorizFilter::fromMap(recordJson(R"({"dataField": "a", "comparison": " = "})")); }),
              "Invalid comparison string");
    EXPECT_EQ(errorOf([] { return ZavorizFilter::fromMap(recordJson(R"({"dataField": "a", "comparison": "=="})")); }),
              "Invalid comparison string");
    EXPECT_FALSE(readRecord([] { return ZavorizFilter::fromMap(recordJson(R"({"comparison": "="})")); }));
    // A single value is not taken as a list of one; the record is refused.
    EXPECT_FALSE(readRecord([] { return ZavorizFilter::fromMap(recordJson(R"({"dataField": "a", "comparison": "=", "values": 1})")); }));
    EXPECT_EQ(getQuerableItemFilterComparisonFromString("<="), QuerableItemFilterComparison::LessThan);
}

// No key has a default, so leaving out isCategorizable refuses the record. With no id being made,
// two readings of one map are equal.
TEST(ZavorizQuerableMetric, RequiresAllFourKeys)
{
    const Value map = recordJson(R"({"variable": "a.b.c", "description": "d", "isIntraDay": true, "isCategorizable": false})");
    EXPECT_EQ(ZavorizQuerableMetric::fromMap(map), ZavorizQuerableMetric::fromMap(map));
    EXPECT_EQ(ZavorizQuerableMetric::fromMap(map).toMap(), map);
    EXPECT_FALSE(readRecord([] { return ZavorizQuerableMetric::fromMap(recordJson(R"({"variable": "a", "description": "d", "isIntraDay": true})")); }));
}

TEST(ZavorizVariable, ReadsDefaultsFromAColourAlone)
{
    const ZavorizVariable v = ZavorizVariable::fromMap(recordJson(R"({"color": 4278190335})"));
    // 4278190335 is 0xFF0000FF, which is above the largest signed 32-bit number, so the colour has
    // to be held unsigned.
    EXPECT_EQ(v.color, 0xFF0000FFu);
    EXPECT_EQ(v.type, GraphType::Line);
    EXPECT_EQ(v.calculationType, CalculationType::Sum);
    // A missing stackedColumn reads as an empty text, not as an unset one; the copyWith test below
    // depends on that difference.
    EXPECT_EQ(v.stackedColumn, QString(""));
    EXPECT_EQ(v.yAxisSide, YAxisSide::Left);
    EXPECT_EQ(v.xAxisSide, XAxisSide::Bottom);
    EXPECT_FALSE(v.target);
    EXPECT_FALSE(v.timeRange);
    EXPECT_EQ(ZavorizVariable::fromMap(v.toMap()), v);
}

struct VariableCase {
    const char *name;
    const char *json;
    // A piece of the message that must occur in it, not the whole message.
    const char *error;   // empty: reads
};
class VariableReader : public testing::TestWithParam<VariableCase> {};

TEST_P(VariableReader, ReadsOrRefuses)
{
    QString error;
    const auto read = readRecord([&] { return ZavorizVariable::fromMap(recordJson(GetParam().json)); }, &error);
    // The read must succeed exactly when no error is expected; the message is printed if the two
    // disagree.
    EXPECT_EQ(bool(read), !*GetParam().error) << error.toStdString();
    if (*GetParam().error)
        EXPECT_NE(error.toStdString().find(GetParam().error), std::string::npos) << error.toStdString();
}

// Whole numbers are treated differently by field: position refuses 1.0 and takes 1, while a
// target's value takes 5 as well as 5.0. Granularity is case-sensitive and refuses an unknown
// name.
INSTANTIATE_TEST_SUITE_P(
    Maps, VariableReader,
    testing::Values(VariableCase{"no_colour", R"({})", "color"},
                    VariableCase{"real_position", R"({"color": 1, "position": 1.0})", "position"},
                    VariableCase{"int_position", R"({"color": 1, "position": 1})", ""},
                    VariableCase{"whole_target_value",
                                 R"({"color": 1, "target": {"id": 1, "metricName": "x", "value": 5, "granularity": "weekly"}})", ""},
                    VariableCase{"granularity_case",
                                 R"({"color": 1, "target": {"id": 1, "metricName": "x", "value": 5.0, "granularity": "Weekly"}})",
                                 "Unknown granularity: Weekly"},
                    VariableCase{"limit_not_map", R"({"color": 1, "limits": [3]})", "limits"}),
    [](const auto &info) { return std::string(info.param.name); });

// A name is read with or without its "CalculationType." prefix. An unknown one such as "median"
// gives Sum and does not refuse the record, unlike an unknown granularity.
TEST(ZavorizVariable, EnumerationsByNameOrQualifiedWithDefaults)
{
    EXPECT_EQ(ZavorizVariable::fromMap(recordJson(R"({"color": 1, "calculationType": "CalculationType.max"})")).calculationType,
              CalculationType::Max);
    EXPECT_EQ(ZavorizVariable::fromMap(recordJson(R"({"color": 1, "calculationType": "median"})")).calculationType,
              CalculationType::Sum);
}

// copyWith keeps the fields it is not given, here showMin, except stackedColumn, which it clears.
// A caller that wants to keep that column must pass it again.
TEST(ZavorizVariable, CopyWithAlwaysSetsTheStackedColumn)
{
    ZavorizVariable v = ZavorizVariable::fromMap(recordJson(R"({"color": 1, "stackedColumn": "training.type", "showMin": true})"));
    const ZavorizVariable copy = v.copyWith({.color = 2u});
    EXPECT_FALSE(copy.stackedColumn);
    EXPECT_TRUE(copy.showMin);
    EXPECT_TRUE(copy.toMap()["stackedColumn"].isNull());
    // The cleared column is written as null and read back as an empty text, so the unset state
    // does not survive a round trip.
    EXPECT_EQ(ZavorizVariable::fromMap(copy.toMap()).stackedColumn, QString(""));
}

// The two limits differ in id, in 120 against 120.0 and in the prefix of the type, and the
// variables still compare equal.
TEST(ZavorizVariable, LimitsCompareWithoutIds)
{
    ZavorizVariable a = ZavorizVariable::fromMap(recordJson(R"({"color": 1, "limits": [{"id": "x", "value": 120, "color": 5, "type": "LimitType.lessThan"}]})"));
    ZavorizVariable b = ZavorizVariable::fromMap(recordJson(R"({"color": 1, "limits": [{"id": "y", "value": 120.0, "color": 5, "type": "lessThan"}]})"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.limits[0].type, LimitType::LessThan);
    // The value is written as a real number even when read from 120, and the id is written
    // although equality ignores it.
    EXPECT_EQ(a.limits[0].toJson().toStdString(), R"({"value":120.0,"color":5,"type":"lessThan","id":"x"})");
}

TEST(GraphConfiguration, EmptyMapGivesTheDefaults)
{
    const GraphConfiguration g = GraphConfiguration::fromMap(Value(ValueMap()));
    EXPECT_EQ(g.baseGraphType, BaseGraphType::Basic);
    EXPECT_EQ(g.xAxisType, GraphXAxisType::Date);
    EXPECT_FALSE(g.xAxis);
    EXPECT_TRUE(g.showLegend && g.showXLabels && g.showYLabels);
    EXPECT_EQ(g.tagDisplayConfig, TagDisplayConfiguration{});
    EXPECT_TRUE(g.toMap()["xAxis"].isNull());
    EXPECT_TRUE(g.toMap()["stackedColumn"].isNull());
    // The defaults are written out in full, nine entries, even when nothing was given.
    EXPECT_EQ(g.toMap()["tagDisplayConfig"].size(), 9u);
}

TEST(GraphConfiguration, ReadsLenientFieldsAndRefusesWrongTypes)
{
    const GraphConfiguration g = GraphConfiguration::fromMap(
        recordJson(R"({"xAxisType": "GraphXAxisType.week", "xAxis": 5, "position": 2.7, "tagDisplayConfig": {"tagSpacing": 6}})"));
    EXPECT_EQ(g.xAxisType, GraphXAxisType::Week);
    // An xAxis of the wrong type is ignored and left unset, with no refusal.
    EXPECT_FALSE(g.xAxis);
    // 2.7 is cut to 2, not rounded to 3. A variable's position, in contrast, refuses a real
    // number.
    EXPECT_EQ(g.position, 2);
    EXPECT_EQ(g.tagDisplayConfig.tagSpacing, 6.0);
    // Giving one tag setting leaves the others at their defaults.
    EXPECT_EQ(g.tagDisplayConfig.maxTagsPerPoint, 3);
    EXPECT_EQ(GraphConfiguration::fromMap(recordJson(R"({"xAxisType": "yearly"})")).xAxisType, GraphXAxisType::Date);
    // Not every field is lenient: a real number for maxTagsPerPoint or a text for showLegend
    // refuses the whole configuration.
    EXPECT_FALSE(readRecord([] { return GraphConfiguration::fromMap(recordJson(R"({"tagDisplayConfig": {"maxTagsPerPoint": 2.0}})")); }));
    EXPECT_FALSE(readRecord([] { return GraphConfiguration::fromMap(recordJson(R"({"showLegend": "yes"})")); }));
}

// The same map with the same id gives two unequal configurations. A C++ copy stays equal to its
// source, but copyWith makes a new identity even when it changes nothing.
TEST(GraphConfiguration, HasIdentityNotValueEquality)
{
    const Value map = recordJson(R"({"id": "g"})");
    const GraphConfiguration a = GraphConfiguration::fromMap(map);
    EXPECT_NE(a, GraphConfiguration::fromMap(map));
    const GraphConfiguration copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_NE(a.copyWith({}), a);
    // Here copyWith({}) keeps the stacked column, the opposite of ZavorizVariable::copyWith.
    EXPECT_EQ(a.copyWith({.stackedColumn = QStringLiteral("sleep.type")}).copyWith({}).stackedColumn, QString("sleep.type"));
}

} // namespace
