// The variable editor's show rules, its row and the variable list, with a host that stores
// each change and rebuilds the editors as the metrics explorer does.

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/kit_paint.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/graph/graph_editor_rules.h"
#include "common_components/graph/views/graph_data_selector.h"
#include "common_components/graph/views/graph_limit_editor.h"
#include "common_components/graph/views/graph_variable_list.h"
#include "common_components/popover_controller.h"
#include "common_components/material_icons.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/views/zavoriz_filter_chip.h"
#include "filter/views/filter_input.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

using C = VariableControl;

// One line of the control table: the flags describe a row and the last field is what that row must
// show. A new rule for a kind of row is tested by adding a case here, not a new test body.
struct RowCase {
    const char *name;
    BaseGraphType baseGraphType;
    GraphCoordinatesType coordinates;
    GraphType variableType;
    bool subRange;
    // Sets hasTimeRange and hasFilters together, so a case shows a row with both or with neither;
    // a rule that depends on just one of them needs a field of its own.
    bool withTimeRangeAndFilters;
    // Compared as a vector, so the order counts as much as the content: the same controls in
    // another sequence fail the case.
    std::vector<VariableControl> expected;
};
class VariableRowRules : public ::testing::TestWithParam<RowCase> {};

// Turns a case into the VariableRowContext that the rule function reads, then compares its full
// answer. No widget is built, so a failure here points at the rules and not at the row that draws
// them.
TEST_P(VariableRowRules, ShowExactlyTheRowKindsControls)
{
    const RowCase &c = GetParam();
    VariableRowContext context;
    // Either the graph or the variable alone can switch range mode on. The case
    // "range_parent_in_basic_graph" has a Basic graph with a Range variable, so the second half of
    // the condition makes this true.
    context.rangeMode = c.baseGraphType == BaseGraphType::Range || c.variableType == GraphType::Range;
    context.subRange = c.subRange;
    context.coordinatesType = c.coordinates;
    context.baseGraphType = c.baseGraphType;
    // Held true for each case, so the lists below hold for a variable that has a metric; the row
    // without one is tested on the widget itself, in VariableRowTest.
    context.hasVariableString = true;
    context.hasTimeRange = c.withTimeRangeAndFilters;
    context.hasFilters = c.withTimeRangeAndFilters;
    EXPECT_EQ(shownVariableControls(context), c.expected);
}

// The cases differ from the plain row in telling ways. Stacked bars and 100 % areas lose
// SeriesType, and the area also loses ExtraVisualizations. Polar coordinates put Category in place
// of the axes. A range parent leaves the metric to its sub rows, while a sub row has no buttons
// for time range or filters and shows the picker and the chips only when it carries them. The case
// name becomes part of the test name, so it must be unique in this suite.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VariableRowRules,
    ::testing::Values(
        RowCase{"plain_row",
                BaseGraphType::Basic,
                GraphCoordinatesType::Box,
                GraphType::Line,
                false,
                false,
                {C::Position, C::MoveButtons, C::CopyButton, C::RemoveButton, C::DisplayName, C::MetricPicker,
                 C::CalculationType, C::SeriesType, C::YAxis, C::XAxis, C::Color, C::Visualizations,
                 C::ExtraVisualizations, C::TimeRangeButton, C::FilterButton}},
        RowCase{"plain_row_with_range_and_filters",
                BaseGraphType::StackedBar,
                GraphCoordinatesType::Box,
                GraphType::Bar,
                false,
                true,
                {C::Position, C::MoveButtons, C::CopyButton, C::RemoveButton, C::DisplayName, C::MetricPicker,
                 C::CalculationType, C::YAxis, C::XAxis, C::Color, C::Visualizations, C::ExtraVisualizations,
                 C::TimeRangeButton, C::TimeRangePicker, C::FilterButton, C::FilterChips}},
        RowCase{"range_parent",
                BaseGraphType::Range,
                GraphCoordinatesType::Box,
                GraphType::Line,
                false,
                false,
                {C::Position, C::MoveButtons, C::CopyButton, C::RemoveButton, C::DisplayName, C::Color,
                 C::FilterButton}},
        RowCase{"range_parent_in_basic_graph",
                BaseGraphType::Basic,
                GraphCoordinatesType::Box,
                GraphType::Range,
                false,
                false,
                {C::Position, C::MoveButtons, C::CopyButton, C::RemoveButton, C::DisplayName, C::SeriesType,
                 C::Color, C::FilterButton}},
        RowCase{"range_row",
                BaseGraphType::Range,
                GraphCoordinatesType::Box,
                GraphType::Range,
                true,
                false,
                {C::Position, C::MoveButtons, C::CopyButton, C::RemoveButton, C::DisplayName, C::MetricPicker,
                 C::CalculationType}},
        RowCase{"range_row_with_range_and_filters",
                BaseGraphType::Range,
                GraphCoordinatesType::Box,
                GraphType::Range,
                true,
                true,
                {C::Position, C::MoveButtons, C::CopyButton, C::RemoveButton, C::DisplayName, C::MetricPicker,
                 C::CalculationType, C::TimeRangePicker, C::FilterChips}},
        RowCase{"polar_row",
                BaseGraphType::Basic,
                GraphCoordinatesType::Polar,
                GraphType::Line,
                false,
                false,
                {C::Position, C::MoveButtons, C::CopyButton, C::RemoveButton, C::DisplayName, C::MetricPicker,
                 C::CalculationType, C::Category, C::Color, C::Visualizations, C::ExtraVisualizations,
                 C::TimeRangeButton, C::FilterButton}},
        RowCase{"stacked_area_100",
                BaseGraphType::StackedArea100,
                GraphCoordinatesType::Box,
                GraphType::Line,
                false,
                false,
                {C::Position, C::MoveButtons, C::CopyButton, C::RemoveButton, C::DisplayName, C::MetricPicker,
                 C::CalculationType, C::YAxis, C::XAxis, C::Color, C::Visualizations, C::TimeRangeButton,
                 C::FilterButton}}),
    [](const auto &info) { return std::string(info.param.name); });

// Covers two lists that depend on the x axis: the calculation types offered and the metrics
// offered. Both lose entries when the axis runs within a day.
TEST(VariableEditorRules, IntraDayAxesOfferNoCumulativeAndOnlyIntraDayEntries)
{
    EXPECT_EQ(availableCalculationTypes(GraphXAxisType::Hour),
              (std::vector<CalculationType>{CalculationType::Average, CalculationType::Min,
                                            CalculationType::Max, CalculationType::Sum}));
    // Only the last entry is checked, which pins down that Cumulative is offered on a date axis
    // and that it closes the list.
    EXPECT_EQ(availableCalculationTypes(GraphXAxisType::Date).back(), CalculationType::Cumulative);
    // The repeated "b.hr" is deliberate: it shows that duplicates in the catalogue are dropped.
    // The first flag is the intra-day one, so "a.day" is the entry an intra-day axis must leave
    // out.
    const std::vector<ZavorizQuerableMetric> catalogue{
        {"a.day", "", false, false}, {"b.hr", "", true, false}, {"b.hr", "", true, false}};
    // Five inputs shrink to two: "a.day" is not intra-day, the second "b.hr" is a duplicate, and
    // the two "custom.x" become one entry.
    const auto list = variableMetricList(catalogue, GraphXAxisType::IntraDay, {"custom.x", "custom.x"});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].variable, "b.hr");
    // A custom name is kept although its intra-day flag is false, and its description is set to
    // "custom"; the widget test on intra-day axes uses that description to let such entries pass.
    EXPECT_EQ(list[1], (ZavorizQuerableMetric{"custom.x", "custom", false, false}));
    // A date axis filters nothing out, so the two come from removing the duplicate alone: "a.day"
    // and one "b.hr".
    EXPECT_EQ(variableMetricList(catalogue, GraphXAxisType::Date, {}).size(), 2u);
}

// The number in the button's title counts switches that are both on in the variable and offered by
// the graph, so a flag left on from another graph type does not inflate it.
TEST(VariableEditorRules, VisualizationCountFollowsWhatTheGraphOffers)
{
    ZavorizVariable v;
    v.type = GraphType::Line;
    v.showMovingAverage = true;
    v.showLabel = true;
    GraphConfiguration basic;
    // Moving average and label are on, which gives 2.
    EXPECT_EQ(countedTitle("Visualizations", visualizationCount(v, basic)), "Visualizations (2)");
    // Three flags are now on, yet the scatter graph still counts 2, because the flag set here is
    // left out.
    v.showAverage = true;
    GraphConfiguration scatter;
    scatter.baseGraphType = BaseGraphType::Scatter;
    EXPECT_EQ(visualizationCount(v, scatter), 2); // "Show average" is not offered there
    // A count of zero drops the brackets altogether instead of showing "(0)".
    EXPECT_EQ(countedTitle("Extra Visualizations", 0), "Extra Visualizations");
}

// The last argument is true for a move up and false for a move down. A move that would leave the
// list returns an empty result, which the row tests rely on to see no hand-up.
TEST(VariableEditorRules, MovesExchangePositionsAndStopAtTheEnds)
{
    std::vector<ZavorizVariable> vs(3);
    // Key, index and position start out equal, so the keys read back after a move show the new
    // order directly.
    for (int i = 0; i < 3; ++i) {
        vs[size_t(i)].key = QString::number(i);
        vs[size_t(i)].position = i;
    }
    EXPECT_FALSE(movedVariable(vs, "0", true));
    EXPECT_FALSE(movedVariable(vs, "2", false));
    const auto moved = movedVariable(vs, "1", true);
    ASSERT_TRUE(moved);
    // Moving "1" up swaps it with "0" and leaves "2" alone. The positions are exchanged along with
    // the places, so they still read 0 and 1 from the front.
    EXPECT_EQ(variableKeys(*moved), (QStringList{"1", "0", "2"}));
    EXPECT_EQ((*moved)[0].position, 0);
    EXPECT_EQ((*moved)[1].position, 1);
    // Range variables are addressed by index rather than by key, but stop at the end of the list
    // in the same way.
    EXPECT_FALSE(movedRangeVariable(vs, 0, true));
}

// Stores each edit of one variable and rebuilds its row, as the variable list's host would.
class VariableRowTest : public ::testing::Test {
protected:
    // The theme belongs to the whole application and some tests switch it, so each test begins by
    // setting the dark one again.
    void SetUp() override { applyApplicationTheme(true); }

    // Shows a row in a window of its own and returns it. The width picks the layout: the default
    // of 1200 gives the wide row, while tests of the compact row and its sheets pass 420 or 390.
    // To reach the width argument they must spell out the page's time range as nullopt.
    GraphDataSelector *make(ZavorizVariable variable, GraphConfiguration configuration,
                            std::optional<ZavorizWidgetTimeRange> global = std::nullopt, int width = 1200)
    {
        // These three must be set before inputs() runs below, since it reads the configuration and
        // the page range from the fixture and later rebuilds use them again.
        stored = variable;
        m_configuration = configuration;
        m_global = global;
        // A second make() in one test destroys the earlier window here together with its row, so
        // pointers taken from the old row must not be used afterwards.
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, width < 850 ? 760 : 500);
        auto *layout = new QVBoxLayout(m_window.get());
        // Adding it to the layout makes the window its parent, which then deletes it; the fixture
        // keeps a plain pointer only.
        row = new GraphDataSelector(inputs(variable));
        layout->addWidget(row);
        // Takes up the spare height, so that the row keeps its own height at the top instead of
        // being stretched.
        layout->addStretch(1);
        // The window has to be shown because the tests ask isVisible(), which is false for
        // children of a hidden window.
        m_window->show();
        refreshKitControls(m_window.get());
        QApplication::processEvents();
        return row;
    }

    // Builds the row's inputs from one variable, for the first build as well as for each rebuild.
    // Colour and limits are taken from the variable passed in, so an edit that changes them comes
    // back to the row through its inputs.
    GraphDataSelector::Inputs inputs(const ZavorizVariable &v)
    {
        GraphDataSelector::Inputs in;
        in.graphVariable = v;
        in.configuration = m_configuration;
        in.initialColor = v.color;
        in.limitLines = v.limits;
        in.globalTimeRange = m_global;
        // Plays the host: store, count, then feed the result back. This happens synchronously
        // inside the row's own callback, so once an edit returns, the row already has its new
        // inputs and tests can check its texts at once.
        in.onChanged = [this](const ZavorizVariable &next) {
            stored = next;
            ++handUps;
            row->setInputs(inputs(next));
        };
        // Copies are recorded but not inserted anywhere, and nothing is rebuilt, so a copy leaves
        // both the stored variable and the number of hand-ups unchanged.
        in.onCopy = [this](const ZavorizVariable &copied) { copies.push_back(copied); };
        // Counts the call without touching the stored variable. A test that then finds the time
        // range gone has therefore also seen it removed through onChanged.
        in.onClearTimeRange = [this] { ++clears; };
        return in;
    }

    // A minimal variable with an opaque colour and position 0. Tests change the one field they are
    // about and pass the result to make().
    static ZavorizVariable variable(const QString &metric = "training.distance")
    {
        ZavorizVariable v;
        v.key = "[#00001]";
        v.variable = metric;
        v.color = 0xFF3366CCu;
        v.position = 0;
        // Set explicitly, because the test of the visualization switches expects this same value
        // back after an edit of another field.
        v.stackedColumn = QString();
        return v;
    }

    std::unique_ptr<QWidget> m_window;
    GraphDataSelector *row = nullptr;
    // Holds the variable last given to make() or handed up by the row. A direct setInputs() call
    // from a test does not change it.
    ZavorizVariable stored;
    GraphConfiguration m_configuration;
    std::optional<ZavorizWidgetTimeRange> m_global;
    std::vector<ZavorizVariable> copies;
    // Lets a test prove that nothing was handed up, which comparing the stored variable alone
    // could not show if an unchanged value were sent.
    int handUps = 0;
    int clears = 0;
};

// The rule tested earlier on the plain function, now seen through the widget: the dropdown's texts
// follow the same order of average, min, max and sum.
TEST_F(VariableRowTest, OnAnIntraDayAxisCumulativeIsNotOffered)
{
    GraphConfiguration g;
    g.xAxisType = GraphXAxisType::IntraDay;
    make(variable(), g);
    QComboBox *combo = row->calculationDropdown()->comboBox();
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    EXPECT_EQ(texts, (QStringList{"average", "min", "max", "sum"}));
    // Custom entries carry no intra-day flag but are offered on such an axis anyway, hence the
    // second half of the condition.
    for (const ZavorizQuerableMetric &m : row->metricList())
        EXPECT_TRUE(m.isIntraDay || m.description == "custom") << m.variable.toStdString();
}

// Polar coordinates are used because the "polar_row" case lists Category for them, so a hidden
// control here cannot be put down to the coordinates.
TEST_F(VariableRowTest, AnEmptyVariableStringShowsNoSelectionAndNoCategory)
{
    GraphConfiguration polar;
    polar.coordinatesType = GraphCoordinatesType::Polar;
    make(variable(""), polar);
    EXPECT_EQ(row->metricPicker()->triggerText(), "Metric");
    EXPECT_FALSE(row->control(VariableControl::Category)->isVisible());
}

TEST_F(VariableRowTest, VisualizationSwitchesHandUpTheirNegationAndCount)
{
    // Two switches are on and the first box, "Show average", is off. Clicking it hands up the
    // opposite of its present state, which takes the count in the title from 2 to 3.
    ZavorizVariable v = variable();
    v.showMovingAverage = true;
    v.showLabel = true;
    make(v, GraphConfiguration());
    EXPECT_EQ(row->visualizationsButton()->text(), "Visualizations (2)");
    row->visualizationsPopover().show();
    QApplication::processEvents();
    QList<ZavorizCheckbox *> boxes = row->visualizationsPanel()->findChildren<ZavorizCheckbox *>();
    // Asserted rather than expected, because boxes[0] is used right below.
    ASSERT_EQ(boxes.size(), 4);
    EXPECT_EQ(boxes[0]->text(), "Show average");
    // The click runs the whole round through onChanged and setInputs, so the panel is rebuilt from
    // within it. The pointers in the list must not be used once events have been processed after
    // this.
    boxes[0]->click();
    EXPECT_TRUE(stored.showAverage);
    // An edit of one switch must not alter the stacked column on the way.
    EXPECT_EQ(stored.stackedColumn, QString());
    EXPECT_EQ(row->visualizationsButton()->text(), "Visualizations (3)");
    QApplication::processEvents(); // the old check boxes go
}

// Follows two colours: the picked one, which changes with each choice, and the saved one, which
// changes only on saving. A fully transparent colour is made opaque in both, whereas partial
// transparency is kept.
TEST_F(VariableRowTest, ATransparentColourIsShownOpaqueAndCancelHandsNothingUp)
{
    ZavorizVariable v = variable();
    // The alpha byte is 00, so the row shows the same red, green and blue with FF in front:
    // 0xFF12AB34.
    v.color = 0x0012AB34u;
    make(v, GraphConfiguration());
    EXPECT_EQ(row->savedColor(), 0xFF12AB34u);
    row->changeColor(QColor(0, 0, 0, 0));
    EXPECT_EQ(row->pickedColor(), 0xFF000000u);
    EXPECT_EQ(handUps, 0); // only Save hands up
    EXPECT_EQ(row->savedColor(), 0xFF12AB34u);
    // QColor takes red, green, blue, alpha, while the stored number puts alpha first. Red 80,
    // green 10, blue 20 and alpha 40 thus become 0x40801020, with the alpha of 40 left as it is.
    row->changeColor(QColor(0x80, 0x10, 0x20, 0x40));
    row->saveColor();
    EXPECT_EQ(stored.color, 0x40801020u);
    EXPECT_EQ(row->savedColor(), 0x40801020u);
}

// No page range is passed to make(), so the row has nothing to start from and falls back to a
// range of its own, marked as a custom selection.
TEST_F(VariableRowTest, SetTimeRangeWithoutAPageRangeGivesTheLastThirtyDays)
{
    make(variable(), GraphConfiguration());
    // The range ends at the moment of the click, however long the machine takes around it.
    const QDateTime before = QDateTime::currentDateTime();
    row->setSpecificTimeRange();
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_TRUE(stored.timeRange);
    EXPECT_EQ(stored.timeRange->quickSelection, ZavorizWidgetTimeRangeQuickSelection::Custom);
    // Thirty days are 30 × 24 × 3600 = 2,592,000 seconds. One second of tolerance covers rounding
    // to whole seconds.
    EXPECT_NEAR(double(stored.timeRange->start->secsTo(*stored.timeRange->end)), 2592000.0, 1.0);
    // The end is held between the two clock readings, with a second of slack on either side, so a
    // slow machine does not fail the test.
    EXPECT_GE(*stored.timeRange->end, before.addSecs(-1));
    EXPECT_LE(*stored.timeRange->end, after.addSecs(1));
    EXPECT_TRUE(row->control(VariableControl::TimeRangePicker)->isVisible());
}

// Works through the life of the sub rows of a range graph: adding, the upper limit, moves at the
// ends, removal and copying. The callbacks are called directly through inputs(), as a sub row
// would.
TEST_F(VariableRowTest, RangeVariablesAreAddedUpToTwoAndMovedWithinTheList)
{
    GraphConfiguration range;
    range.baseGraphType = BaseGraphType::Range;
    make(variable(), range);
    row->addRangeVariable();
    row->addRangeVariable();
    row->addRangeVariable();
    // The third call is ignored. The row enforces the limit itself, and hiding the button, checked
    // below, is not what stops it.
    ASSERT_EQ(stored.rangeVariables.size(), 2u);
    EXPECT_EQ(stored.rangeVariables[1].position, 1);
    EXPECT_EQ(stored.rangeVariables[0].type, GraphType::Range);
    // Shifting by 24 bits leaves the alpha byte, so a new range variable must come with a fully
    // opaque colour.
    EXPECT_EQ(stored.rangeVariables[0].color >> 24, 0xFFu);
    EXPECT_FALSE(row->addRangeButton()->isVisible());
    ASSERT_EQ(row->rangeRows().size(), 2u);
    // The first row moved up and the last moved down have nowhere to go. The count must stay the
    // same, which means not even an unchanged variable is sent.
    const int before = handUps;
    row->rangeRows()[0]->inputs().onMoveUp();
    row->rangeRows()[1]->inputs().onMoveDown();
    EXPECT_EQ(handUps, before);
    row->rangeRows()[0]->inputs().onRemove(stored.rangeVariables[0]);
    ASSERT_EQ(stored.rangeVariables.size(), 1u);
    // Removal does not renumber: the second variable moves to index 0 and keeps position 1.
    EXPECT_EQ(stored.rangeVariables[0].position, 1);
    row->addRangeVariable();
    // The new variable also gets position 1, as one variable was in the list when it was added.
    // Positions can therefore repeat after a removal, and code that reads them must not take them
    // as unique.
    EXPECT_EQ(stored.rangeVariables[1].position, 1);
    row->rangeRows()[0]->inputs().onCopy(stored.rangeVariables[0]);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].key, stored.key); // the parent is copied
    QApplication::processEvents();
}

// Goes through the editor's text and add button to the stored variable: "75" is read as the number
// 75.0, and the button's title counts the new line.
TEST_F(VariableRowTest, LimitEditsReachTheVariable)
{
    make(variable(), GraphConfiguration());
    row->limitEditor()->state().setNewValueText("75");
    row->limitEditor()->addButton()->click();
    ASSERT_EQ(stored.limits.size(), 1u);
    EXPECT_EQ(stored.limits[0].value, 75.0);
    EXPECT_EQ(row->extraVisualizationsButton()->text(), "Extra Visualizations (1)");
}

// On a phone-size window the limit editor sits in the metric's edit sheet; its own sheet stays
// open over it while lines are added and removed, and shows each change.
TEST_F(VariableRowTest, MobileLimitSheetStaysOpenWhileItsLinesChange)
{
    make(variable(), GraphConfiguration(), std::nullopt, 420);
    row->showEditBottomSheet();
    ASSERT_NE(row->editSheet(), nullptr);
    QApplication::processEvents();
    // Guarded pointers turn null when their widget is deleted. That is how the loop below notices
    // a rebuild that replaced the editor or its sheet instead of updating them.
    QPointer<GraphLimitEditorMobile> limits = row->editSheet()->findChild<GraphLimitEditorMobile *>();
    ASSERT_TRUE(limits);
    limits->showBottomSheet();
    QPointer<QWidget> sheet = limits->sheet();
    ASSERT_TRUE(sheet);
    // As the event loop would: what the rebuild let go of is gone.
    const auto settle = [] {
        QApplication::processEvents();
        // Objects given to deleteLater() may outlast processEvents() when no event loop is
        // running, as in a test. Sending the deferred deletes by hand makes sure that they are
        // really gone before the guarded pointers are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    };
    const auto existingRows = [&] {
        int n = 0;
        // isVisibleTo() asks whether a row would show if the sheet does, so rows that a rebuild
        // has hidden but not yet deleted are not counted.
        for (QWidget *w : sheet->findChildren<QWidget *>("existingVisualization"))
            n += w->isVisibleTo(sheet) ? 1 : 0;
        return n;
    };
    // Two rounds, because the second one works on an editor that has already been through a
    // rebuild.
    for (const char *value : {"90", "120"}) {
        limits->state().setNewValueText(value);
        ASSERT_TRUE(limits->state().addLimit());
        settle();
        ASSERT_TRUE(limits);
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
    }
    ASSERT_EQ(stored.limits.size(), 2u);
    EXPECT_EQ(stored.limits[1].value, 120.0);
    // The open edit sheet works on its own copy of the variable. It has to follow the change too,
    // or a later edit from the sheet would start from a variable without the new lines.
    ASSERT_TRUE(row->sheetCopy());
    EXPECT_EQ(row->sheetCopy()->limits.size(), 2u);
    EXPECT_EQ(limits->rowTitle(), "Extra visualizations (2)");
    EXPECT_EQ(existingRows(), 2);
    // Index 0 is the line at 90, so the one at 120 must be left, in the stored variable and as the
    // single row on the sheet.
    limits->state().removeLimit(0);
    settle();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_EQ(stored.limits.size(), 1u);
    EXPECT_EQ(stored.limits[0].value, 120.0);
    EXPECT_EQ(existingRows(), 1);
}

// The variable has no name set, so the compact row falls back to the metric's own string.
TEST_F(VariableRowTest, MobileRowShowsTheVariableStringWithoutAName)
{
    make(variable("sleep.duration"), GraphConfiguration(), std::nullopt, 420);
    EXPECT_TRUE(row->isMobileLayout());
    EXPECT_TRUE(row->compactRow()->isVisible());
    EXPECT_EQ(row->compactName(), "sleep.duration");
}

// A long name stands on one line of the compact row, cut with "…" to the room the row gives
// it, also after the window narrows.
TEST_F(VariableRowTest, MobileRowCutsALongNameToItsRoomWithAnEllipsis)
{
    ZavorizVariable v = variable("sleep.duration");
    v.name = "Average overnight heart rate variability over the last seven nights";
    make(v, GraphConfiguration(), std::nullopt, 420);
    // Looks only at direct children and passes over the label that reads "1". The label is looked
    // up again for each width, so the test does not hold on to one that a rebuild may have
    // replaced.
    auto nameLabel = [this]() -> QLabel * {
        for (QLabel *label : row->compactRow()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (label->text() != "1")
                return label;
        return nullptr;
    };
    // An eliding label keeps the full text and draws a shortened one, so the drawn one must be
    // asked for. A plain label would give the full name here, which then fails the check for the
    // ellipsis.
    auto shown = [](QLabel *label) {
        auto *eliding = qobject_cast<ElidingLabel *>(label);
        return eliding ? eliding->shownText() : label->text();
    };
    for (int width : {420, 330}) {
        SCOPED_TRACE(width);
        m_window->resize(width, 760);
        // A resize can post layout requests whose handling posts further ones, so one pass may not
        // be enough to settle the sizes.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QLabel *label = nameLabel();
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(label->isVisible());
        const QString text = shown(label);
        EXPECT_TRUE(text.endsWith(QChar(0x2026))) << text.toStdString();
        EXPECT_TRUE(text.startsWith("Average")) << text.toStdString();
        // Measured with the label's own font against the room inside its margins, so an ellipsis
        // that is itself cut off fails as well.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width())
            << text.toStdString() << " in " << label->width();
    }
}

TEST_F(VariableRowTest, MobileRowNamesItsIconButtonsAndTheSheetGivesTheNameItsHeight)
{
    make(variable("sleep.duration"), GraphConfiguration(), std::nullopt, 420);
    QStringList names;
    // The icon buttons show no text, so the accessible name is the only one they have. The
    // expected list also fixes their order in the row.
    for (ZavorizIconButton *button : row->compactRow()->findChildren<ZavorizIconButton *>())
        names << button->accessibleName();
    EXPECT_EQ(names, (QStringList{"Move up", "Move down", "Remove variable", "Edit metric"}));

    row->showEditBottomSheet();
    ASSERT_NE(row->editSheet(), nullptr);
    QTest::qWait(0);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    auto *name = row->editSheet()->findChild<ZavorizSaveableTextField *>();
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name->isVisible());
    // The field's box and its label stand whole in their row.
    EXPECT_GE(name->height(), name->minimumSizeHint().height());
    // A fixed floor beside the size hint: a hint that came out too small would satisfy the check
    // above on its own.
    EXPECT_GE(name->height(), 40);
    QWidget *formRow = name->parentWidget();
    ASSERT_NE(formRow, nullptr);
    // The row must be at least as high as the field, as a lower row would clip it even if the
    // field had its full height.
    EXPECT_GE(formRow->height(), name->height());
    QApplication::processEvents();
}

// On a phone-wide window (390) the edit sheet's rows hold their controls whole: the dropdowns
// fill their rows instead of a fixed width past the sheet, and the time-range label wraps
// beside its clear button.
TEST_F(VariableRowTest, MobileSheetFitsAPhonesWidth)
{
    ZavorizVariable v = variable();
    // Needed for the sheet to show the time-range label, whose wrapping is checked at the end.
    v.timeRange = lastThirtyDaysRange();
    make(v, GraphConfiguration(), std::nullopt, 390);
    row->showEditBottomSheet();
    ASSERT_NE(row->editSheet(), nullptr);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QList<ZavorizDropdownButton *> dropdowns =
        row->editSheet()->findChildren<ZavorizDropdownButton *>();
    // Without this the loop could run over nothing and the test would pass unnoticed.
    ASSERT_FALSE(dropdowns.isEmpty());
    for (ZavorizDropdownButton *dropdown : dropdowns) {
        if (!dropdown->isVisible())
            continue;
        QWidget *formRow = dropdown->parentWidget();
        // QRect::right() is the last pixel inside, that is left + width - 1. A dropdown at 0 that
        // fills a row 300 wide ends at 299, which is just allowed.
        EXPECT_LE(dropdown->geometry().right(), formRow->width() - 1)
            << dropdown->width() << " in " << formRow->width();
        // The dropdown may fit while its inner parts stick out, so its visible children are
        // measured against it in the same way.
        for (QWidget *part : dropdown->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (part->isVisible())
                EXPECT_LE(part->geometry().right(), dropdown->width() - 1)
                    << part->width() << " in " << dropdown->width();
    }
    QLabel *label = nullptr;
    for (QLabel *l : row->editSheet()->findChildren<QLabel *>())
        if (l->text() == "Metric specific time range")
            label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->width(), label->minimumSizeHint().width());
    // A wrapped label needs more height the narrower it gets. Asking for the height at its present
    // width shows that no line is cut off.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    QApplication::processEvents();
}

TEST_F(VariableRowTest, MobileSheetOfARangeGraphSetsOneRangeEndVariable)
{
    GraphConfiguration range;
    range.baseGraphType = BaseGraphType::Range;
    ZavorizVariable v = variable();
    // One range variable is there from the start, so the choice below has to change it rather than
    // add another.
    v.rangeVariables = {newRangeVariable(v, 0)};
    make(v, range, std::nullopt, 420);
    row->showEditBottomSheet();
    ASSERT_NE(row->editSheet(), nullptr);
    QList<IosSettingsSection *> sections = row->editSheet()->findChildren<IosSettingsSection *>();
    // Asserted because the second section is taken by index; it is the one for the range's end.
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[1]->shownHeader(), "RANGE END VARIABLE");
    auto *picker = sections[1]->findChild<QuerableMetricsDropdown2 *>();
    ASSERT_NE(picker, nullptr);
    // Calls the picker's callback as a choice in its list would. The metric is replaced in the
    // existing entry, which keeps its place in the list and position 0.
    picker->options().onSelected({"sleep.score", "", false, false});
    ASSERT_EQ(stored.rangeVariables.size(), 1u);
    EXPECT_EQ(stored.rangeVariables[0].variable, "sleep.score");
    EXPECT_EQ(stored.rangeVariables[0].position, 0);
    QApplication::processEvents();
}

TEST_F(VariableRowTest, MobileSheetClearsTheTimeRangeAndOffersItAgain)
{
    ZavorizVariable v = variable();
    v.timeRange = lastThirtyDaysRange();
    make(v, GraphConfiguration(), std::nullopt, 420);
    row->showEditBottomSheet();
    ASSERT_NE(row->editSheet()->findChild<ZavorizWidgetTimeRangePicker *>(), nullptr);
    auto *clear = row->editSheet()->findChild<KitButton *>("clearMetricTimeRange");
    ASSERT_NE(clear, nullptr);
    clear->click();
    // Clearing goes two ways: the host's own callback is told once, and the variable without its
    // range is handed up. The sheet's copy must lose it as well.
    EXPECT_EQ(clears, 1);
    EXPECT_FALSE(stored.timeRange);
    EXPECT_FALSE(row->sheetCopy()->timeRange);
    // Lets the sheet rebuild before its form rows are searched again for the entry that offers a
    // metric specific range.
    QApplication::processEvents();
    bool offered = false;
    for (IosFormRow *r : row->editSheet()->findChildren<IosFormRow *>()) {
        for (QLabel *l : r->findChildren<QLabel *>())
            offered = offered || l->text() == "Use metric specific time";
    }
    EXPECT_TRUE(offered);
    // The theme changes while the sheet is open, so the pictures show widgets that were restyled
    // and not built anew. The dark theme is set last, which also restores the one from SetUp.
    applyApplicationTheme(false);
    QApplication::processEvents();
    EXPECT_FALSE(testing::saveScreenshot(*m_window, "graph_editors_variable_sheet_light").isEmpty());
    applyApplicationTheme(true);
    QApplication::processEvents();
    EXPECT_FALSE(testing::saveScreenshot(*m_window, "graph_editors_variable_sheet_dark").isEmpty());
}

TEST_F(VariableRowTest, Screenshots)
{
    // The theme is set before make(), so the row is built under the theme that its picture is
    // named after.
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        ZavorizVariable v = variable();
        v.showLabel = true;
        // One limit, one filter and the label switch fill the row, so its counted titles and
        // filter parts are in the picture.
        v.limits = {{"a", 10, 0xFFFF5252u, LimitType::MoreThan}};
        v.filters = {ZavorizFilter("training.type", QuerableItemFilterComparison::Equal,
                                   {Value(QStringLiteral("running"))}, "f1")};
        make(v, GraphConfiguration());
        row->extraVisualizationsPopover().show();
        QApplication::processEvents();
        const QString theme = dark ? "dark" : "light";
        EXPECT_FALSE(testing::saveScreenshot(*m_window, "graph_editors_variable_row_" + theme).isEmpty());
        // The popover is closed before the next make() destroys the window and the row it belongs
        // to.
        row->extraVisualizationsPopover().hide();

        GraphConfiguration range;
        range.baseGraphType = BaseGraphType::Range;
        make(variable("sleep.duration"), range);
        row->addRangeVariable();
        row->addRangeVariable();
        QApplication::processEvents();
        EXPECT_FALSE(
            testing::saveScreenshot(*m_window, "graph_editors_variable_row_range_" + theme).isEmpty());
    }
}

// The same kind of host one level up: it stores the whole list of variables on each hand-up and
// gives it back to the list widget, which serves its rows.
class VariableListTest : public ::testing::Test {
protected:
    void SetUp() override { applyApplicationTheme(true); }

    GraphVariableList *make(std::vector<ZavorizVariable> variables,
                            std::vector<ZavorizVariableWithData> data = {})
    {
        stored = variables;
        // Must be set before inputs() is called below, since it copies the data from the fixture
        // on the first build and on each later one.
        m_data = std::move(data);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 640);
        auto *layout = new QVBoxLayout(m_window.get());
        list = new GraphVariableList(inputs(variables));
        layout->addWidget(list);
        layout->addStretch(1);
        m_window->show();
        refreshKitControls(m_window.get());
        QApplication::processEvents();
        return list;
    }

    GraphVariableList::Inputs inputs(const std::vector<ZavorizVariable> &variables)
    {
        GraphVariableList::Inputs in;
        in.variables = variables;
        in.data = m_data;
        // A row hands up one variable, but what arrives here is the complete new list. It replaces
        // the stored one and is fed back before the callback returns.
        in.onVariablesChanged = [this](const std::vector<ZavorizVariable> &next) {
            stored = next;
            ++handUps;
            list->setInputs(inputs(next));
        };
        // Records the key alone; the row's own callback has no argument, so the list has to add
        // the key of the variable that the row stands for.
        in.onClearVariableTimeRange = [this](const QString &key) { cleared << key; };
        return in;
    }

    // Three variables with different keys, of which the first and the third use the same metric. A
    // lookup by metric and a lookup by index therefore give different results.
    static std::vector<ZavorizVariable> three()
    {
        std::vector<ZavorizVariable> vs;
        const QStringList metrics{"training.distance", "sleep.duration", "training.distance"};
        for (int i = 0; i < 3; ++i) {
            ZavorizVariable v;
            v.key = QStringLiteral("[#0000%1]").arg(i);
            v.variable = metrics[i];
            // Multiples of one colour under a fixed alpha of FF. The largest, 0x224488 × 3 =
            // 0x66CD98, still fits in 24 bits, so the alpha byte is never touched.
            v.color = 0xFF000000u | quint32(0x224488 * (i + 1));
            v.position = i;
            v.stackedColumn = QString();
            vs.push_back(v);
        }
        return vs;
    }

    std::unique_ptr<QWidget> m_window;
    GraphVariableList *list = nullptr;
    std::vector<ZavorizVariable> stored;
    std::vector<ZavorizVariableWithData> m_data;
    QStringList cleared;
    int handUps = 0;
};

// An edit of the middle row must change that entry alone and keep the order of the keys.
TEST_F(VariableListTest, EditingOneVariableReplacesItInPlace)
{
    make(three());
    GraphDataSelector *second = list->rows()[1];
    // Fields left out of copyWith() keep their value, which is why the key survives and the list
    // can be compared with a fresh three().
    second->inputs().onChanged(
        second->inputs().graphVariable.copyWith({.name = QString("Sleep"), .stackedColumn = QString()}));
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(variableKeys(stored), variableKeys(three()));
    EXPECT_EQ(stored[1].name, "Sleep");
    EXPECT_EQ(list->rows()[1], second); // the row kept its identity
}

// Positions are left with a gap at the front after a removal, here 1 and 2, so a position must not
// be used as an index into the list.
TEST_F(VariableListTest, RemovingKeepsTheOtherPositions)
{
    make(three());
    list->rows()[0]->inputs().onRemove(stored[0]);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].position, 1);
    EXPECT_EQ(stored[1].position, 2);
    QApplication::processEvents();
    EXPECT_EQ(list->rows().size(), 2u);
    // After the removal the row at index 1 stands for the third variable. Its key must arrive, not
    // the key that was at index 1 before.
    list->rows()[1]->inputs().onClearTimeRange();
    EXPECT_EQ(cleared, QStringList{"[#00002]"});
}

TEST_F(VariableListTest, RowsKeepTheirSavedColourAcrossRebuilds)
{
    make(three());
    GraphDataSelector *first = list->rows()[0];
    // A QColor made from three values has full alpha, so the saved colour is 0xFF112233.
    first->changeColor(QColor(0x11, 0x22, 0x33));
    first->saveColor();
    // Saving has already caused one rebuild through the hand-up; this is a further one, with the
    // variables as they were stored.
    list->setInputs(inputs(stored));
    EXPECT_EQ(list->rows()[0]->savedColor(), 0xFF112233u);
}

TEST_F(VariableListTest, SuggestionRowsComeFromTheFirstMatchingEntry)
{
    // Both entries name the same metric but differ in their number of rows, 1 against 2, so the
    // count tells which of them was used. There is no third entry, so the third list row can only
    // get its data through the metric.
    std::vector<ZavorizVariableWithData> data(2);
    data[0].variable.variable = "training.distance";
    data[0].rawData = {Value(1)};
    data[1].variable.variable = "training.distance";
    data[1].rawData = {Value(2), Value(3)};
    make(three(), data);
    EXPECT_EQ(list->rows()[0]->inputs().variableRows.size(), 1u);
    EXPECT_EQ(list->rows()[2]->inputs().variableRows.size(), 1u);
    // No entry names the second row's metric, which leaves its suggestions empty.
    EXPECT_TRUE(list->rows()[1]->inputs().variableRows.empty());
}

TEST_F(VariableListTest, TheDividersFollowAThemeSwitch)
{
    make(three());
    // Collected once and kept across both switches, so the same frames must take the new colour;
    // dividers styled only when built would fail.
    const QList<QFrame *> dividers = list->findChildren<QFrame *>(QStringLiteral("variableDivider"));
    ASSERT_EQ(dividers.size(), 3);
    // SetUp applied the dark theme, so starting with the light one makes the first pass a real
    // change.
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        // Worked out after the switch, because currentTheme() has to be the new theme here.
        const QString expected = cssColor(withOpacity(currentTheme().onSurface, 0.12));
        for (QFrame *line : dividers)
            EXPECT_TRUE(line->styleSheet().contains(expected))
                << dark << " " << line->styleSheet().toStdString();
    }
}

TEST_F(VariableListTest, AnEmptyListShowsNothing)
{
    make({});
    EXPECT_TRUE(list->rows().empty());
    EXPECT_TRUE(list->findChildren<GraphDataSelector *>().empty());
}

TEST_F(VariableListTest, Screenshots)
{
    // Each pass builds a new list, so these pictures show a list made under its theme; the switch
    // on a living list is covered by the divider test.
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        make(three());
        EXPECT_FALSE(
            testing::saveScreenshot(
                *m_window, QStringLiteral("graph_editors_variable_list_%1").arg(dark ? "dark" : "light"))
                .isEmpty());
    }
}

// Tells two sources of change apart: filters typed into the editor, and filters that arrive with
// new inputs from outside.
TEST_F(VariableRowTest, TheFilterEditorHandsUpEveryEditAndFollowsTheVariable)
{
    make(variable(), GraphConfiguration());
    ASSERT_NE(row->filterInput(), nullptr);
    row->filterInput()->setText("training.type = running");
    // Setting the text alone is not the whole edit; the stored filter is checked after the text
    // has been selected.
    row->filterInput()->selectText();
    ASSERT_EQ(stored.filters.size(), 1u);
    EXPECT_EQ(stored.filters[0].dataField(), "training.type");
    FilterInput *editor = row->filterInput();
    EXPECT_EQ(editor->filters(), stored.filters); // its own edit kept the same editor
    // Goes straight to setInputs() and not through onChanged, so the stored variable keeps its
    // filter. The editor is fetched again below, and the earlier pointer should not be used from
    // here on.
    row->setInputs(inputs(stored.copyWith({.filters = ZavorizFilters{}})));
    QApplication::processEvents();
    ASSERT_NE(row->filterInput(), nullptr);
    EXPECT_TRUE(row->filterInput()->filters().empty()); // an outside change shows a fresh editor
}

TEST_F(VariableRowTest, TheTimeRangePickerShowsTheOwnRangeAndHandsUpAChoice)
{
    ZavorizVariable v = variable();
    v.timeRange = lastThirtyDaysRange();
    make(v, GraphConfiguration());
    ASSERT_NE(row->timeRangePicker(), nullptr);
    // The variable's own range is what the picker shows; no page range is given in this test.
    EXPECT_EQ(row->timeRangePicker()->timeRange(), *v.timeRange);
    EXPECT_LE(row->timeRangePicker()->maximumWidth(), 360);
    row->timeRangePicker()->chooseQuickMenuEntry(ZavorizWidgetTimeRangeQuickSelection::PastRolling365Days);
    ASSERT_TRUE(stored.timeRange);
    EXPECT_EQ(stored.timeRange->quickSelection, ZavorizWidgetTimeRangeQuickSelection::PastRolling365Days);
    // Takes the range away from outside while the picker is there. The stored variable still holds
    // the choice made above.
    row->setInputs(inputs(stored.copyWith({.timeRange = std::nullopt})));
    QApplication::processEvents();
}

// The filter sheet of a phone-size window changes the filters alone: the metric keeps the
// stacked column the graph gave it.
TEST_F(VariableRowTest, TheMobileFilterSheetKeepsTheStackedColumn)
{
    // Graph and variable name the same stacked column, and the filter uses that field too.
    // Emptying the filters must leave the column alone.
    GraphConfiguration stacked;
    stacked.baseGraphType = BaseGraphType::StackedBar;
    stacked.stackedColumn = QStringLiteral("training.type");
    ZavorizVariable v = variable();
    v.stackedColumn = QStringLiteral("training.type");
    v.filters = {ZavorizFilter("training.type", QuerableItemFilterComparison::Equal,
                               {Value(QStringLiteral("running"))}, "f1")};
    make(v, stacked, std::nullopt, 420);
    row->showEditBottomSheet();
    // Opened from the edit sheet, so that sheet has to be open first. The filter sheet then lies
    // on top, which is why topmost() finds it.
    row->showFilterEditorBottomSheet();
    QApplication::processEvents();
    ZavorizDialog *sheet = ZavorizDialog::topmost(row);
    ASSERT_NE(sheet, nullptr);
    for (KitButton *b : sheet->findChildren<KitButton *>())
        if (b->text() == "Use Global Filters")
            b->click();
    QApplication::processEvents();
    EXPECT_TRUE(stored.filters.empty());
    EXPECT_EQ(stored.stackedColumn, std::optional<QString>(QStringLiteral("training.type")));
}

TEST_F(VariableRowTest, TheMobileFilterSheetEditsTheCopyAndUseGlobalFiltersEmptiesIt)
{
    ZavorizVariable v = variable();
    v.filters = {ZavorizFilter("training.type", QuerableItemFilterComparison::Equal,
                               {Value(QStringLiteral("running"))}, "f1")};
    make(v, GraphConfiguration(), std::nullopt, 420);
    row->showEditBottomSheet();
    // One filter gives one chip on the edit sheet, which shows that the sheet began with the
    // variable's filters.
    EXPECT_EQ(row->editSheet()->findChildren<ZavorizFilterChip *>().size(), 1);
    row->showFilterEditorBottomSheet();
    QApplication::processEvents();
    ZavorizDialog *sheet = ZavorizDialog::topmost(row);
    ASSERT_NE(sheet, nullptr);
    auto *input = sheet->findChild<FilterInput *>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->filters().size(), 1u);
    for (KitButton *b : sheet->findChildren<KitButton *>())
        if (b->text() == "Use Global Filters")
            b->click();
    QApplication::processEvents();
    EXPECT_TRUE(stored.filters.empty());
    // Two places must agree: the variable handed to the host and the copy behind the edit sheet,
    // which is still open.
    ASSERT_TRUE(row->sheetCopy());
    EXPECT_TRUE(row->sheetCopy()->filters.empty());
    // The old pointer is only compared here and not followed, as its dialog may already be gone.
    EXPECT_NE(ZavorizDialog::topmost(row), sheet); // only the filter sheet closed
}

// One case for fieldValueTexts(): the rows to read and the texts expected from them, in order.
struct ValueTextsCase {
    const char *name;
    ValueList rows;
    QStringList expected;
};
class FieldValueTexts : public ::testing::TestWithParam<ValueTextsCase> {};

// The field asked for is "t", the one rowOf() fills; the two names must stay the same or each case
// would see only missing fields.
TEST_P(FieldValueTexts, AreDistinctNonNullTextsInOrder)
{
    EXPECT_EQ(fieldValueTexts(GetParam().rows, "t"), GetParam().expected);
}

// Wraps a value into a row with the single field "t", so the cases can list bare values.
Value rowOf(Value value)
{
    ValueMap map;
    map.insert("t", std::move(value));
    return Value(map);
}

// Duplicates keep the place of their first appearance and nothing is sorted: b, a, b gives b, a. A
// null value and a field that is absent both add no text. Numbers appear without padding, 3 as "3"
// and 1.5 as "1.5".
INSTANTIATE_TEST_SUITE_P(
    Rows, FieldValueTexts,
    ::testing::Values(
        ValueTextsCase{"none", {}, {}},
        ValueTextsCase{"nulls_left_out", {rowOf(Value()), rowOf(Value(QStringLiteral("run")))}, {"run"}},
        ValueTextsCase{"first_appearance",
                       {rowOf(Value(QStringLiteral("b"))), rowOf(Value(QStringLiteral("a"))),
                        rowOf(Value(QStringLiteral("b")))},
                       {"b", "a"}},
        ValueTextsCase{"numbers_as_shown", {rowOf(Value(int64_t(3))), rowOf(Value(1.5))}, {"3", "1.5"}},
        ValueTextsCase{"missing_field", {Value(ValueMap{})}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace zavoriz
