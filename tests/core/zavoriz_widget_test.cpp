/*
 * Checks how a dashboard widget is read from a map, changed through copies and written back.
 * fromMap does not fail outright: some bad values get a default, while others turn the whole
 * widget into a fallback that holds on to its input and writes it out again. Table suites cover
 * the lenient and strict fields and the changes a fallback survives. Other tests cover the key
 * order of the map, the warning for a missing type, the round trip, and the two ways of copying,
 * copyWith and copyWithNulls.
 */
#include "core/zavoriz_widget.h"

#include "core/record_json.h"
#include "utils/logging/zavoriz_logger.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace zavoriz;

namespace {

// Collects the keys in the order the map yields them, so comparing the result checks their order
// as well as their presence.
QStringList keysOf(const Value &map)
{
    QStringList keys;
    for (const auto &entry : map.asMap())
        keys << entry.first;
    return keys;
}

TEST(ZavorizWidget, WritesTheTwentyFourKeysInOrder)
{
    const ZavorizWidget widget = ZavorizWidget::fromMap(recordJson(R"({"type": "graph", "id": "w1", "name": "Load"})"));
    EXPECT_EQ(keysOf(widget.toMap()),
              (QStringList{"type", "graphConfiguration", "maxItems", "orderBy", "orderType", "hideHeader", "x", "y",
                           "smallScreenX", "smallScreenY", "smallScreenWidth", "smallScreenHeight", "id", "name",
                           "progressTarget", "queryVariable", "filters", "columns", "width", "height", "timeRange",
                           "calendarConfiguration", "clockGraphConfiguration", "sessionMapOptions"}));
    // An unset configuration is written as null and not left out, so the key list does not depend
    // on which fields are set.
    EXPECT_TRUE(widget.toMap()["graphConfiguration"].isNull());
}

struct ReadCase {
    const char *name;
    const char *json;
    // Each row brings its own check, because rows look at different fields; rows that expect a
    // fallback share expectFallback.
    std::function<void(const ZavorizWidget &)> check;
};

class WidgetReader : public testing::TestWithParam<ReadCase> {};

TEST_P(WidgetReader, ReadsLenientlyOrFallsBack)
{
    GetParam().check(ZavorizWidget::fromMap(recordJson(GetParam().json)));
}

void expectFallback(const ZavorizWidget &w)
{
    EXPECT_TRUE(w.isFallback());
    EXPECT_EQ(w.name, "failed to parse widget");
    EXPECT_EQ(w.type, ZavorizWidgetType::Graph);
    EXPECT_EQ(w.id, "");
    EXPECT_EQ(w.width, 1);
    EXPECT_EQ(w.height, 1);
    EXPECT_FALSE(w.graphConfiguration);
}

// Position and size are lenient: "3" reads as 3, while 2.0 gives 0 for x and "abc" gives 1 for
// width. A small-screen value stays empty when absent but becomes 0 when its text is unreadable.
// maxItems cuts 7.9 to 7, yet text there makes a fallback, as do a text hideHeader, columns that
// are no list and a filter that is no map. A bad nested record, such as a graph variable without a
// colour, also fails the whole widget. A basic calendar or session map without its options gets
// defaults.
INSTANTIATE_TEST_SUITE_P(
    Maps, WidgetReader,
    testing::Values(
        ReadCase{"x_text", R"({"x": "3"})", [](const ZavorizWidget &w) { EXPECT_EQ(w.x, 3); }},
        ReadCase{"x_real", R"({"x": 2.0})", [](const ZavorizWidget &w) { EXPECT_EQ(w.x, 0); }},
        ReadCase{"width_text", R"({"width": "abc"})", [](const ZavorizWidget &w) { EXPECT_EQ(w.width, 1); }},
        ReadCase{"width_missing", R"({})", [](const ZavorizWidget &w) { EXPECT_EQ(w.width, 1); }},
        ReadCase{"small_screen_absent", R"({})", [](const ZavorizWidget &w) { EXPECT_FALSE(w.smallScreenX); }},
        ReadCase{"small_screen_text", R"({"smallScreenX": "a"})",
                 [](const ZavorizWidget &w) { EXPECT_EQ(w.smallScreenX, 0); }},
        ReadCase{"small_screen_bool", R"({"smallScreenWidth": true})",
                 [](const ZavorizWidget &w) { EXPECT_EQ(w.smallScreenWidth, 1); }},
        ReadCase{"max_items_real", R"({"maxItems": 7.9})", [](const ZavorizWidget &w) { EXPECT_EQ(w.maxItems, 7); }},
        ReadCase{"max_items_text", R"({"maxItems": "7"})", expectFallback},
        ReadCase{"hide_header_text", R"({"hideHeader": "true"})", expectFallback},
        ReadCase{"columns_not_list", R"({"columns": "a"})", expectFallback},
        ReadCase{"filter_not_map", R"({"filters": [1]})", expectFallback},
        ReadCase{"no_type", R"({"name": "n"})",
                 [](const ZavorizWidget &w) {
                     // A missing type gives a graph too, so the name shows that the map was really
                     // read and this is not the fallback.
                     EXPECT_EQ(w.type, ZavorizWidgetType::Graph);
                     EXPECT_EQ(w.name, "n");
                 }},
        ReadCase{"qualified_type", R"({"type": "ZavorizWidgetType.clockGraph", "id": "c1"})",
                 [](const ZavorizWidget &w) {
                     EXPECT_EQ(w.type, ZavorizWidgetType::ClockGraph);
                     // The configuration was not in the map; a clock widget gets one by itself,
                     // carrying the widget's own id.
                     ASSERT_TRUE(w.clockGraphConfiguration);
                     EXPECT_EQ(w.clockGraphConfiguration->id, "c1");
                 }},
        ReadCase{"session_map_defaults", R"({"type": "sessionMap"})",
                 [](const ZavorizWidget &w) { EXPECT_EQ(w.sessionMapOptions, SessionMapOptions{}); }},
        // A whole number where a real is expected reads as that real.
        ReadCase{"session_map_whole_radius", R"({"type": "sessionMap", "sessionMapOptions": {"dbscanEpsilonInMeters": 100}})",
                 [](const ZavorizWidget &w) {
                     EXPECT_FALSE(w.isFallback());
                     EXPECT_EQ(w.sessionMapOptions->dbscanEpsilonInMeters, 100.0);
                 }},
        ReadCase{"basic_calendar_default", R"({"type": "basicCalendar"})",
                 [](const ZavorizWidget &w) { EXPECT_EQ(w.calendarConfiguration, CalendarConfiguration{}); }},
        ReadCase{"graph_without_calendar", R"({"type": "graph"})",
                 [](const ZavorizWidget &w) { EXPECT_FALSE(w.calendarConfiguration); }},
        ReadCase{"graph_variable_without_colour",
                 R"({"type": "graph", "graphConfiguration": {"variables": [{"variable": "a.b.c"}]}})", expectFallback}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ZavorizWidget, AMapWithoutATypeIsAGraphAfterAWarning)
{
    // The app log goes to a file of this case while it runs.
    QTemporaryDir logs;
    // Logging has to be running before the read, because the warning is written during fromMap.
    LogManager::initialize(logs.path());
    const ZavorizWidget widget = ZavorizWidget::fromMap(recordJson(R"({"name": "n"})"));
    QFile log(LogManager::logFilePath());
    // A log that cannot be opened gives an empty text, so the expectation below fails in the
    // ordinary way.
    const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    // Logging stops before the temporary directory is deleted at the end of the test.
    LogManager::shutdown();
    EXPECT_EQ(widget.type, ZavorizWidgetType::Graph);
    EXPECT_TRUE(logged.contains(QStringLiteral(" WARNING ")) &&
                logged.contains(QStringLiteral("Failed to parse dashboard widget type: null")))
        << qPrintable(logged);
}

TEST(ZavorizWidget, FallbackWritesItsInputBack)
{
    // The text in maxItems is what makes this map unreadable. "custom" is not a widget key, so its
    // survival shows that the input itself is kept and not rebuilt from fields.
    const Value input = recordJson(R"({"type": "trainingList", "maxItems": "7", "id": "keep", "custom": [1, 2]})");
    const ZavorizWidget widget = ZavorizWidget::fromMap(input);
    ASSERT_TRUE(widget.isFallback());
    EXPECT_EQ(widget.toJson(), input.toJsonText());
}

struct FallbackChangeCase {
    const char *name;
    // Rows name only the fields they change. C++ requires designated initialisers to follow the
    // order in which the members are declared.
    ZavorizWidget::Changes changes;
    const char *expected; // the map written back; nullptr: an ordinary widget now
    friend void PrintTo(const FallbackChangeCase &c, std::ostream *os) { *os << c.name; }
};
class FallbackChange : public ::testing::TestWithParam<FallbackChangeCase> {};

// The dashboard grid moves and resizes widgets through copyWith, and the home page gives a widget
// without an id one; a widget that did not read keeps its stored form then, with its new place
// and id in it.
TEST_P(FallbackChange, KeepsTheStoredFormWhenOnlyItsPlaceChanges)
{
    // The stored form already has an x but no other place key, so the cases cover both replacing a
    // key and adding one.
    const ZavorizWidget widget = ZavorizWidget::fromMap(
        recordJson(R"({"type": "trainingList", "maxItems": "7", "x": 1, "custom": [1, 2]})"));
    ASSERT_TRUE(widget.isFallback());
    const ZavorizWidget changed = widget.copyWith(GetParam().changes);
    // A null expectation means the change turned the fallback into an ordinary widget, so there is
    // no stored form left to compare.
    if (!GetParam().expected) {
        EXPECT_FALSE(changed.isFallback());
        return;
    }
    EXPECT_TRUE(changed.isFallback());
    // The expected text is parsed and written again, which removes its line breaks and indentation
    // from the comparison.
    EXPECT_EQ(changed.toJson(), recordJson(GetParam().expected).toJsonText());
}

// In "moved", x changes from 1 to 2 in its old position, and y, width and height are added at the
// end. Small-screen changes leave the main x alone, and a 0 is written like any other number. An
// empty change keeps the stored form. A new name or type makes an ordinary widget, even when a
// move comes with it.
INSTANTIATE_TEST_SUITE_P(
    Changes, FallbackChange,
    ::testing::Values(
        FallbackChangeCase{"moved",
                           {.height = 4, .width = 3, .x = 2, .y = 5},
                           R"({"type": "trainingList", "maxItems": "7", "x": 2, "custom": [1, 2], "y": 5,
                               "width": 3, "height": 4})"},
        FallbackChangeCase{
            "moved_on_a_small_screen",
            {.smallScreenHeight = 2, .smallScreenWidth = 1, .smallScreenX = 0, .smallScreenY = 9},
            R"({"type": "trainingList", "maxItems": "7", "x": 1, "custom": [1, 2], "smallScreenX": 0,
                               "smallScreenY": 9, "smallScreenWidth": 1, "smallScreenHeight": 2})"},
        FallbackChangeCase{
            "nothing", {}, R"({"type": "trainingList", "maxItems": "7", "x": 1, "custom": [1, 2]})"},
        FallbackChangeCase{
            "given_an_id",
            {.id = QStringLiteral("k")},
            R"({"type": "trainingList", "maxItems": "7", "x": 1, "custom": [1, 2], "id": "k"})"},
        FallbackChangeCase{"renamed", {.name = QStringLiteral("n")}, nullptr},
        FallbackChangeCase{"moved_and_retyped", {.type = ZavorizWidgetType::Graph, .x = 2}, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ZavorizWidget, RoundTripsItsMapForm)
{
    const Value input = recordJson(R"({"type": "progressCalendar", "id": "p", "name": "Sleep", "x": 1, "y": 2,
        "width": 4, "height": 3, "smallScreenX": 0, "maxItems": 5, "orderBy": "date", "orderType": "descending",
        "columns": ["a"], "filters": [{"dataField": "type", "comparison": "=", "values": ["run"], "id": "f"}],
        "queryVariable": {"variable": "oura.sleep.score", "type": "average", "timeType": "weekly"},
        "progressTarget": {"type": "average", "granularity": "weekly", "target": 10000, "variable": "v", "limitType": "moreThan"},
        "timeRange": {"start": 1700000000000, "end": 1700500000000, "type": "custom"}})");
    const ZavorizWidget widget = ZavorizWidget::fromMap(input);
    // This check must come first: a fallback writes its input back, so the round trip below would
    // succeed without a single field having been read.
    ASSERT_FALSE(widget.isFallback()) << widget.readError().toStdString();
    const ZavorizWidget again = ZavorizWidget::fromMap(widget.toMap());
    // The second writing is compared with the first, not with the input, because the written map
    // also holds keys the input left out.
    EXPECT_EQ(again.toJson(), widget.toJson());
    // The target was given as the whole number 10000 and is written as a real.
    EXPECT_EQ(widget.toMap()["progressTarget"]["target"], Value(10000.0));
    // A range of type custom keeps its stored end, in milliseconds, where a dynamic one would
    // write null.
    EXPECT_EQ(widget.toMap()["timeRange"]["end"], Value(qint64(1700500000000)));
}

TEST(ZavorizWidget, CopyWithNullsClearsTheSevenAndKeepsTheRest)
{
    // The fields to be cleared are filled in first; otherwise finding them empty in the copy would
    // prove nothing.
    ZavorizWidget widget = ZavorizWidget::fromMap(recordJson(R"({"type": "clockGraph", "id": "c", "name": "n",
        "maxItems": 3, "orderBy": "x", "orderType": "ascending", "graphConfiguration": {},
        "progressTarget": {}, "columns": ["a"]})"));
    const SessionMapOptions options{.useTagsColors = true};
    // For the fields this copy covers, leaving one out means clearing it, whereas copyWith keeps
    // what is not named. Fields outside that group, such as columns and name, carry over.
    const ZavorizWidget copy = widget.copyWithNulls({.sessionMapOptions = options});
    EXPECT_FALSE(copy.graphConfiguration);
    EXPECT_FALSE(copy.progressTarget);
    EXPECT_FALSE(copy.maxItems);
    EXPECT_FALSE(copy.orderBy);
    EXPECT_FALSE(copy.orderType);
    EXPECT_EQ(copy.sessionMapOptions, options);
    EXPECT_EQ(copy.clockGraphConfiguration, widget.clockGraphConfiguration);
    EXPECT_EQ(copy.columns, widget.columns);
    EXPECT_EQ(copy.name, "n");
}

TEST(ZavorizWidget, GraphVariablesNeedAGraphConfiguration)
{
    // A query value widget has no graph configuration to hold variables, so copyWith drops them
    // and does not create one.
    const ZavorizWidget plain = ZavorizWidget::fromMap(recordJson(R"({"type": "queryValue"})"));
    const ZavorizVariable v = ZavorizVariable::fromMap(recordJson(R"({"color": 1})"));
    EXPECT_FALSE(plain.copyWith({.graphVariables = std::vector{v}}).graphConfiguration);
    // An empty graphConfiguration map is enough: it gives a configuration without variables, to
    // which the copy adds one.
    const ZavorizWidget graph = ZavorizWidget::fromMap(recordJson(R"({"type": "graph", "graphConfiguration": {}})"));
    const ZavorizWidget changed = graph.copyWith({.graphVariables = std::vector{v}});
    ASSERT_TRUE(changed.graphConfiguration);
    EXPECT_EQ(changed.graphConfiguration->variables.size(), 1u);
    EXPECT_NE(changed, graph);   // a new graph configuration is another object
    // A copy that leaves the graph configuration untouched still equals its source, so the
    // inequality above comes from the replaced configuration and not from copying.
    EXPECT_EQ(graph.copyWith({.name = graph.name}), graph);
}

TEST(ZavorizWidget, DefaultDimensions)
{
    // Default sizes depend on the widget type: these two differ in the first two numbers and share
    // the last two.
    EXPECT_EQ(ZavorizWidget::getDefaultDimensions(ZavorizWidgetType::BasicCalendar), (ZavorizWidgetDimensions{4, 2, 2, 2}));
    EXPECT_EQ(ZavorizWidget::getDefaultDimensions(ZavorizWidgetType::RecentSleep), (ZavorizWidgetDimensions{2, 3, 2, 2}));
}

} // namespace
