/*
 * Checks that dashboards and single widgets survive the way out to JSON text and back, and that
 * unusable text is refused with a message. The round trip tests build widgets in memory, export
 * them and parse the result with the import functions, so writer and reader are held to the same
 * format. The import tests feed hand-written text to the parsers and look at the ImportResult,
 * which carries either a value or an error text.
 */
#include "home/export/dashboard_export.h"
#include "home/import/dashboard_json_parser.h"

#include "home/home_test_widgets.h"

#include <gtest/gtest.h>

#include "core/value.h"

namespace zavoriz {
namespace {

using testing::dashboardTestWidget;

TEST(DashboardExport, WritesOneIndentedMemberThatImportsBack)
{
    const std::vector<ZavorizWidget> widgets{dashboardTestWidget("a", ZavorizWidgetType::Graph, 0, 0, 4, 3),
                                             dashboardTestWidget("b", ZavorizWidgetType::QueryValue, 4, 1, 2, 2)};
    const QByteArray json = dashboardExportJson("Run", widgets);
    EXPECT_TRUE(json.startsWith("{\n  \"Run\": [\n    {\n      \"type\""));
    const std::optional<Value> document = Value::parseJson(json);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->size(), 1u);
    // The count covers members that are written as null, such as graphConfiguration below, so a
    // member added to the export or left out of it changes this number.
    EXPECT_EQ((*document)["Run"].at(0).size(), 24u);
    EXPECT_TRUE((*document)["Run"].at(0)["graphConfiguration"].isNull());

    const ImportResult<DashboardList> back = parseDashboardJson(json);
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    ASSERT_EQ(back.value.size(), 1u);
    EXPECT_EQ(back.value[0].name, "Run");
    ASSERT_EQ(back.value[0].widgets.size(), 2u);
    EXPECT_EQ(back.value[0].widgets[0], widgets[0]);
    EXPECT_EQ(back.value[0].widgets[1], widgets[1]);
    // Compared on its own, so that the check of the id does not rest on what widget equality
    // covers.
    EXPECT_EQ(back.value[0].widgets[1].id, "b");
}

TEST(DashboardExport, EmptyDashboardHasAnEmptyArray)
{
    EXPECT_EQ(dashboardExportJson("Empty", {}), "{\n  \"Empty\": []\n}");
}

TEST(DashboardExport, OffersSanitizedFileNames)
{
    // The colon and the space after it each become an underscore, hence the two in a row; letters
    // are lowered.
    EXPECT_EQ(dashboardExportFileName("My Run: Week 1"), "my_run__week_1_dashboard.json");
    ZavorizWidget widget = dashboardTestWidget("w");
    widget.name = "Heart/Rate";
    EXPECT_EQ(widgetExportFileName(widget), "heart_rate_widget.json");
    // A run of blanks, tabs and line breaks becomes a single underscore, unlike the colon and
    // space above.
    EXPECT_EQ(sanitizeFileName("a<b>c:d\"e|f?g*h\\i \t\n j"), "a_b_c_d_e_f_g_h_i_j");
}

TEST(WidgetExport, ImportsBackWithItsIdAndPlace)
{
    const ZavorizWidget widget = dashboardTestWidget("[#0a1b2]", ZavorizWidgetType::ProgressBar, 3, 5, 4, 2);
    const ImportResult<ZavorizWidget> back = parseWidgetJson(widgetExportJson(widget));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value, widget);
    EXPECT_EQ(back.value.id, "[#0a1b2]");
}

struct RefusedImportCase {
    const char *name;
    QByteArray text;
    const char *error;   // contained in the error
};
class RefusedDashboardImport : public ::testing::TestWithParam<RefusedImportCase> {};

// A refusal is complete: in the widget_is_text case the first widget is well formed, yet the list
// comes back empty.
TEST_P(RefusedDashboardImport, NamesTheFault)
{
    const ImportResult<DashboardList> result = parseDashboardJson(GetParam().text);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.value.empty());
    EXPECT_TRUE(result.error.contains(QString::fromUtf8(GetParam().error))) << result.error.toStdString();
}

// A lone byte order mark counts as no input. The too_deep text closes all its brackets, so only
// its depth can be at fault: 70 arrays inside an object, an array and another object. In too_large
// the padding alone is 10 * 1024 * 1024 bytes and the text around it takes the input past that
// size; it is otherwise valid JSON.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedDashboardImport,
    ::testing::Values(RefusedImportCase{"empty", "", "Please enter JSON data"},
                      RefusedImportCase{"blanks", " \n\t ", "Please enter JSON data"},
                      RefusedImportCase{"byte_order_mark", "\xEF\xBB\xBF", "Please enter JSON data"},
                      RefusedImportCase{"array", "[]", "Invalid dashboard format"},
                      RefusedImportCase{"number", "42", "Invalid dashboard format"},
                      RefusedImportCase{"widget_is_number", R"({"Run": [1]})", "Invalid dashboard format"},
                      RefusedImportCase{"widget_is_text", R"({"Run": [{"type": "graph"}, "x"]})", "Invalid dashboard format"},
                      RefusedImportCase{"syntax", R"({"Run": [})", "line 1"},
                      RefusedImportCase{"too_deep", QByteArray(R"({"Run": [{"a": )") + QByteArray(70, '[') +
                                                        QByteArray(70, ']') + "}]}",
                                        "nested too deeply"},
                      RefusedImportCase{"too_large", QByteArray("{\"Run\": [], \"pad\": \"") +
                                                         QByteArray(10 * 1024 * 1024, 'x') + "\"}",
                                        "10 MB"}),
    [](const auto &info) { return std::string(info.param.name); });

// The leading byte order mark and the blanks around the document are accepted. The name of a
// dashboard keeps its spaces, while the name and id of a widget are trimmed. The count member
// holds no array and is passed over without an error, so two dashboards remain, in the order of
// the text.
TEST(DashboardImport, ReadsArraysTrimsValuesAndSkipsTheRest)
{
    const QByteArray text = "\xEF\xBB\xBF  " R"({" Run ": [{"type": "graph", "name": "  Weekly  ", "id": " x "}],
                                                   "count": 3, "Empty": []})" "\n";
    const ImportResult<DashboardList> result = parseDashboardJson(text);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    ASSERT_EQ(result.value.size(), 2u);
    EXPECT_EQ(result.value[0].name, " Run ");
    ASSERT_EQ(result.value[0].widgets.size(), 1u);
    EXPECT_EQ(result.value[0].widgets[0].name, "Weekly");
    EXPECT_EQ(result.value[0].widgets[0].id, "x");
    EXPECT_EQ(result.value[1].name, "Empty");
    EXPECT_TRUE(result.value[1].widgets.empty());

    // An object without members is a valid import of no dashboards, whereas blank text is an
    // error.
    const ImportResult<DashboardList> none = parseDashboardJson("{}");
    EXPECT_TRUE(none.ok());
    EXPECT_TRUE(none.value.empty());
}

TEST(WidgetImport, RefusesWhatIsNoObject)
{
    EXPECT_EQ(parseWidgetJson("  ").error, "Please enter JSON data");
    EXPECT_EQ(parseWidgetJson("[1]").error, "Invalid widget format");
    // A type of the wrong kind does not refuse the widget; it is read as a fallback widget
    // instead.
    const ImportResult<ZavorizWidget> odd = parseWidgetJson(R"({"type": 5})");
    ASSERT_TRUE(odd.ok());
    EXPECT_TRUE(odd.value.isFallback());
}

}  // namespace
}  // namespace zavoriz
