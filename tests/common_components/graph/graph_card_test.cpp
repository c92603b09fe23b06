// The graph card with its toolbar, under a host that stores each change and rebuilds the card
// as the metrics explorer does.

#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/graph_editor_rules.h"
#include "common_components/graph/graph_with_control_buttons_controller.h"
#include "common_components/graph/views/data_graph_with_control_buttons.h"
#include "common_components/graph/views/graph_variable_list.h"
#include "common_components/graph/views/graph_view.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/popover_controller.h"
#include "common_components/views/anchored_popover.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "filter/views/filter_input.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "platform/preferences_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

using T = ToolbarControl;

// The expected controls are compared as a vector, so their order counts as well as their presence.
struct ToolbarCase {
    const char *name;
    BaseGraphType type;
    GraphXAxisType axis;
    bool hasTimeRange;
    bool canAdd;
    std::vector<ToolbarControl> expected;
};
// The instantiation below runs as "Graphs/ToolbarRules", so the plain TEST under the bare name
// ToolbarRules forms a separate suite and the two do not clash.
class ToolbarRules : public ::testing::TestWithParam<ToolbarCase> {};

TEST_P(ToolbarRules, ShowTheGraphTypesControls)
{
    const ToolbarCase &c = GetParam();
    EXPECT_EQ(shownToolbarControls({c.type, c.axis, c.hasTimeRange, c.canAdd}), c.expected);
}

// The rows vary one rule at a time. A set time range swaps UseTimeRange for ClearTimeRange, and
// canAdd brings AddToDashboard. A basic graph trades PeriodOverPeriod and ShowMissingPoints for
// Category when its axis goes from date to category. Scatter is given a category axis too, yet
// shows no axis control at all.
INSTANTIATE_TEST_SUITE_P(
    Graphs, ToolbarRules,
    ::testing::Values(ToolbarCase{"basic_by_date",
                                  BaseGraphType::Basic,
                                  GraphXAxisType::Date,
                                  false,
                                  true,
                                  {T::GraphType, T::XAxisType, T::YAxisFromZero, T::PeriodOverPeriod,
                                   T::ShowLegend, T::ShowMissingPoints, T::AddToDashboard, T::Correlations,
                                   T::CopyGraph, T::FullScreen, T::RemoveGraph, T::Filters, T::UseTimeRange}},
                      ToolbarCase{"basic_by_category",
                                  BaseGraphType::Basic,
                                  GraphXAxisType::Category,
                                  true,
                                  false,
                                  {T::GraphType, T::XAxisType, T::Category, T::YAxisFromZero, T::ShowLegend,
                                   T::Correlations, T::CopyGraph, T::FullScreen, T::RemoveGraph, T::Filters,
                                   T::ClearTimeRange}},
                      ToolbarCase{"scatter",
                                  BaseGraphType::Scatter,
                                  GraphXAxisType::Category,
                                  false,
                                  false,
                                  {T::GraphType, T::ShowLegend, T::Correlations, T::CopyGraph, T::FullScreen,
                                   T::RemoveGraph, T::Filters, T::UseTimeRange}},
                      // The stacked bar's columns always rise from zero, so it offers no "Y-axis from zero".
                      ToolbarCase{"stacked_bar",
                                  BaseGraphType::StackedBar,
                                  GraphXAxisType::Week,
                                  false,
                                  false,
                                  {T::GraphType, T::XAxisType, T::StackedColumn, T::ShowLegend,
                                   T::Correlations, T::CopyGraph, T::FullScreen, T::RemoveGraph, T::Filters,
                                   T::UseTimeRange}},
                      ToolbarCase{"range",
                                  BaseGraphType::Range,
                                  GraphXAxisType::Date,
                                  false,
                                  false,
                                  {T::GraphType, T::XAxisType, T::ShowLegend, T::Correlations, T::CopyGraph,
                                   T::FullScreen, T::RemoveGraph, T::Filters, T::UseTimeRange}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ToolbarRules, PolarGraphsOfferTheCategoryAxisAlone)
{
    EXPECT_EQ(offeredXAxisTypes(GraphCoordinatesType::Polar), std::vector<GraphXAxisType>{GraphXAxisType::Category});
    EXPECT_EQ(offeredXAxisTypes(GraphCoordinatesType::Box).size(), 7u);
    EXPECT_EQ(offeredGraphTypes().size(), 6u);   // never range
}

// Plays the host around one card. The card reports a change through a handler, the handler writes
// it to stored, and rebuild() gives the card fresh inputs made from stored. Tests can therefore
// check either what was handed up or what the card shows afterwards.
class GraphCardTest : public ::testing::Test {
protected:
    // The theme is application-wide, so it is set before each test; otherwise a test that switches
    // themes would affect the next one.
    void SetUp() override { applyApplicationTheme(true); }

    // Can be called repeatedly in one test: each call makes a new controller, window and card, so
    // pointers from an earlier call are no longer valid. The lists and counters that record
    // hand-ups are not reset. The default width of 1300 gives the desktop layout, while 420 and
    // 800 give the mobile one.
    DataGraphWithControlButtons *make(GraphConfiguration configuration, std::vector<ZavorizVariableWithData> data = {},
                                      int width = 1300)
    {
        stored = configuration;
        m_data = std::move(data);
        controller = std::make_unique<GraphWithControlButtonsController>(configuration.filters, store);
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, 900);
        auto *layout = new QVBoxLayout(m_window.get());
        card = new DataGraphWithControlButtons(inputs(), *controller);
        // The layout makes the card a child of the window, which then owns it; the card member is
        // a plain pointer that lives as long as m_window.
        layout->addWidget(card);
        // The stretch takes up the spare height, so the card is not pulled to the full 900 pixels.
        layout->addStretch(1);
        m_window->show();
        refreshKitControls(m_window.get());
        // Lets the pending layout and show events run, so sizes and visibility can be read as soon
        // as this returns.
        QApplication::processEvents();
        return card;
    }

    // Reads stored anew on each call, so it has to be called after stored is updated. Handlers
    // that are not set here, such as the one for removing the graph, stay empty unless a test
    // fills them in.
    DataGraphWithControlButtons::Inputs inputs()
    {
        DataGraphWithControlButtons::Inputs in;
        in.configuration = stored;
        in.variables = stored.variables;
        in.data = m_data;
        in.globalTimeRange = pageRange;
        in.onGraphConfigurationChanged = [this](const GraphConfiguration &next) {
            configurations.push_back(next);
            // A copied graph arrives through this same handler with a new id. It is recorded but
            // must not replace the graph on show, or copying would switch the card over to the
            // copy.
            if (next.id == stored.id) {
                stored = next;
                rebuild();
            }
        };
        in.onVariablesChanged = [this](const std::vector<ZavorizVariable> &next) {
            stored = stored.copyWith({.variables = next});
            // Counting the calls lets a test prove that an action handed up nothing, which the
            // stored list alone could not show.
            ++variableHandUps;
            rebuild();
        };
        in.onGraphSpecificFiltersChanged = [this](const ZavorizFilters &filters) {
            stored = stored.copyWith({.filters = filters});
            rebuild();
        };
        in.onGraphSpecificTimeRangeChanged = [this](const ZavorizWidgetTimeRange &range) {
            stored = stored.copyWith({.datetimerange = range});
            rebuild();
        };
        return in;
    }

    // Usually runs inside one of the card's own handlers, and so replaces that handler while it is
    // still on the call stack. The card object itself stays, so the card pointer remains valid.
    void rebuild() { card->setInputs(inputs()); }

    // Gives the same ids and keys on every call, so a test can compare a result with a fresh
    // graph(2) instead of keeping the original. The first metric is training.distance and the
    // others are sleep.duration.
    static GraphConfiguration graph(int metrics)
    {
        GraphConfiguration g;
        g.id = "[#0000a]";
        g.position = 2;
        for (int i = 0; i < metrics; ++i) {
            ZavorizVariable v;
            v.key = QStringLiteral("[#0001%1]").arg(i);
            v.variable = i == 0 ? "training.distance" : "sleep.duration";
            // Each step adds 0x33 to the green byte: 0x66, 0x99, 0xCC, 0xFF. A fifth metric would
            // carry over into the red byte.
            v.color = 0xFF2266AAu + quint32(i) * 0x3300u;
            v.position = i;
            v.stackedColumn = QString();
            g.variables.push_back(v);
        }
        return g;
    }

    // Members are destroyed from the bottom up: the window with its card goes before the
    // controller, the controller before the store, and the store before the directory holding its
    // file. Keep this order when adding members. The temporary directory also keeps the tests away
    // from the user's real preferences.
    QTemporaryDir dir;
    QSettingsPreferencesStore store{dir.filePath("prefs.ini")};
    std::unique_ptr<GraphWithControlButtonsController> controller;
    std::unique_ptr<QWidget> m_window;
    DataGraphWithControlButtons *card = nullptr;
    // The host's current version of the graph, and the source of everything inputs() passes on.
    GraphConfiguration stored;
    std::vector<ZavorizVariableWithData> m_data;
    // Stays unset unless a test fills it in, and must be set before make() for the first inputs to
    // carry it.
    std::optional<ZavorizWidgetTimeRange> pageRange;
    // Every configuration handed up, in order, including copies that never become stored.
    std::vector<GraphConfiguration> configurations;
    int variableHandUps = 0;
};

TEST_F(GraphCardTest, ScatterSetsTheCategoryAxisAndHidesTheAxisControls)
{
    make(graph(2));
    card->chooseGraphType(BaseGraphType::Scatter);
    EXPECT_EQ(stored.baseGraphType, BaseGraphType::Scatter);
    EXPECT_EQ(stored.xAxisType, GraphXAxisType::Category);
    EXPECT_EQ(card->toolbarControl(ToolbarControl::XAxisType), nullptr);
    EXPECT_EQ(card->toolbarControl(ToolbarControl::Category), nullptr);
    // Going back to Basic does not restore the date axis that scatter replaced. The category axis
    // stays, so Category appears, while the two controls that a basic graph has on a date axis
    // remain away.
    card->chooseGraphType(BaseGraphType::Basic);
    EXPECT_NE(card->toolbarControl(ToolbarControl::Category), nullptr);
    EXPECT_EQ(card->toolbarControl(ToolbarControl::PeriodOverPeriod), nullptr);
    EXPECT_EQ(card->toolbarControl(ToolbarControl::ShowMissingPoints), nullptr);
    // Runs events that the rebuilds have posted while the card and its controller still exist.
    QApplication::processEvents();
}

TEST_F(GraphCardTest, NoneAsStackedColumnReachesTheGraphAndEveryMetric)
{
    GraphConfiguration g = graph(2);
    g.baseGraphType = BaseGraphType::StackedBar;
    make(g);
    card->chooseStackedColumn("none");
    // The choice is kept twice, on the graph and on each metric, and both copies have to change
    // together.
    EXPECT_EQ(stored.stackedColumn, QString("none"));
    for (const ZavorizVariable &v : stored.variables)
        EXPECT_EQ(v.stackedColumn, QString("none"));
}

// A graph whose metrics have no value in the range shows that range on its date axis, not the
// days before today: the page's range, or the graph's own where it has one.
TEST_F(GraphCardTest, ADateAxisWithoutDataSpansTheChosenRange)
{
    using Q = ZavorizWidgetTimeRangeQuickSelection;
    const QDateTime june(QDate(2020, 6, 1), QTime(0, 0));
    const QDateTime july(QDate(2020, 7, 1), QTime(0, 0));
    // The page's range runs from 1 to 28 June and the graph's own from 1 to 10 July. They do not
    // overlap, so an axis taken from the wrong one fails the checks.
    pageRange = ZavorizWidgetTimeRange{june, june.addDays(27), Q::Custom};
    for (BaseGraphType type :
         {BaseGraphType::Basic, BaseGraphType::StackedBar, BaseGraphType::StackedArea100}) {
        for (bool own : {false, true}) {
            GraphConfiguration g = graph(1);
            g.baseGraphType = type;
            if (own)
                g.datetimerange = ZavorizWidgetTimeRange{july, july.addDays(9), Q::Custom};
            // An entry without values is not the same as no entry: with an empty data list the
            // card would show its placeholder, and there would be no chart to ask for an axis.
            ZavorizVariableWithData empty;
            empty.variable = g.variables[0];
            make(g, {empty});
            auto *view = card->findChild<GraphView *>();
            ASSERT_NE(view, nullptr);
            ASSERT_NE(view->chart(), nullptr);
            // The range comes back as a pair of doubles in milliseconds since the epoch, the same
            // unit as toMSecsSinceEpoch().
            const auto x = view->chart()->axisRange(QString::fromLatin1(kPrimaryXAxis));
            ASSERT_TRUE(x);
            const QDateTime start = own ? july : june;
            const QDateTime end = own ? july.addDays(9) : june.addDays(27);
            const std::string at = std::to_string(int(type)) + (own ? " own" : " page");
            // The axis has to cover the range and may add up to three days at each end. For June
            // that means a start between 29 May and 1 June, and an end between 28 June and 1 July.
            EXPECT_LE(x->first, double(start.toMSecsSinceEpoch())) << at;
            EXPECT_GE(x->first, double(start.addDays(-3).toMSecsSinceEpoch())) << at;
            EXPECT_GE(x->second, double(end.toMSecsSinceEpoch())) << at;
            EXPECT_LE(x->second, double(end.addDays(3).toMSecsSinceEpoch())) << at;
        }
    }
}

TEST_F(GraphCardTest, CopyGraphGivesTheNextPositionAndANewId)
{
    make(graph(2));
    card->copyGraph();
    // Just the copy is handed up; the original graph is not reported again.
    ASSERT_EQ(configurations.size(), 1u);
    const GraphConfiguration &copy = configurations[0];
    // The graph sits at position 2, so its copy goes to 3. The copy gets a new id of five hex
    // digits, but its metrics keep their keys.
    EXPECT_EQ(copy.position, 3);
    EXPECT_NE(copy.id, "[#0000a]");
    EXPECT_TRUE(QRegularExpression("^\\[#[0-9a-f]{5}\\]$").match(copy.id).hasMatch());
    EXPECT_EQ(variableKeys(copy.variables), variableKeys(graph(2).variables));
}

TEST_F(GraphCardTest, AddMetricOpensAClosedListAndMovesStopAtTheEnds)
{
    make(graph(2));
    // The list starts out open, so one toggle closes it. Without this the check after addMetric()
    // would pass even if adding a metric left the list alone.
    controller->toggleVariableList();
    ASSERT_FALSE(controller->isVariableListExpanded());
    card->addMetric();
    EXPECT_TRUE(controller->isVariableListExpanded());
    ASSERT_EQ(stored.variables.size(), 3u);
    // Refers into stored.variables, so it must not be read after a later change has replaced that
    // list.
    const ZavorizVariable &added = stored.variables[2];
    // Two metrics hold positions 0 and 1, so the new one takes 2.
    EXPECT_EQ(added.position, 2);
    EXPECT_EQ(added.type, GraphType::Line);
    EXPECT_EQ(added.calculationType, CalculationType::Average);
    EXPECT_TRUE(added.showAverage && added.showMin && added.showMax);
    EXPECT_FALSE(variableKeys(graph(2).variables).contains(added.key));
    const int before = variableHandUps;
    // True moves towards the front. The first metric cannot go further up nor the last further
    // down, and the count shows that neither attempt reaches the host.
    card->moveMetric(stored.variables.front(), true);
    card->moveMetric(stored.variables.back(), false);
    EXPECT_EQ(variableHandUps, before);
    // Moving the second metric up puts it first, so its key is now at index 0.
    card->moveMetric(stored.variables[1], true);
    EXPECT_EQ(stored.variables[0].key, graph(2).variables[1].key);
    QApplication::processEvents();
}

// The metrics explorer answers a handler by handing the card new inputs, which replaces the
// handler that is still running. The running handler and what it captured live until it returns.
TEST_F(GraphCardTest, AHandlerThatRebuildsTheCardKeepsItsOwnStateUntilItReturns)
{
    make(graph(2));
    struct Seen {
        int calls = 0;
        bool aliveAfterRebuild = false;
        QString keyAfterRebuild;
    };
    auto seen = std::make_shared<Seen>();
    // Takes the ordinary inputs and swaps in handlers that share one token. When this lambda
    // returns, its own references to the token are gone, and the handlers in the returned inputs
    // are what keep it alive.
    auto guarded = [this, seen] {
        DataGraphWithControlButtons::Inputs in = inputs();
        auto token = std::make_shared<QString>(QStringLiteral("[#0000a]"));
        // A weak pointer observes the token without keeping it alive, so it expires as soon as the
        // last handler copy is destroyed.
        std::weak_ptr<QString> watch = token;
        auto check = [this, seen, token, watch] {
            // Does not store the change it is told about, so all three actions start from the same
            // two-metric graph.
            ++seen->calls;
            rebuild();   // the host's new inputs: this handler's own copy in the card is gone
            seen->aliveAfterRebuild = !watch.expired();
            seen->keyAfterRebuild = *token;
        };
        in.onVariablesChanged = [check](const std::vector<ZavorizVariable> &) { check(); };
        in.onGraphConfigurationChanged = [check](const GraphConfiguration &) { check(); };
        in.onRemoveGraph = [check] { check(); };
        return in;
    };
    // Adding a metric goes through the variables handler, while copying and changing the type go
    // through the configuration handler, so both paths are covered.
    const std::vector<std::pair<const char *, std::function<void()>>> actions = {
        {"add metric", [this] { card->addMetric(); }},
        {"copy graph", [this] { card->copyGraph(); }},
        {"graph type", [this] { card->chooseGraphType(BaseGraphType::StackedBar); }},
    };
    for (const auto &[name, act] : actions) {
        *seen = Seen{};
        // Needed before each action, because the previous one ended with rebuild() putting the
        // ordinary handlers back. The temporary inputs are gone before act() runs, which leaves
        // the card holding the handlers.
        card->setInputs(guarded());
        act();
        // Exactly one call: the rebuild inside the handler must not set off a second hand-up.
        EXPECT_EQ(seen->calls, 1) << name;
        EXPECT_TRUE(seen->aliveAfterRebuild) << name;
        EXPECT_EQ(seen->keyAfterRebuild, QStringLiteral("[#0000a]")) << name;
    }
    QApplication::processEvents();
}

TEST_F(GraphCardTest, ARangeGraphsNewMetricHasTwoRangeMetrics)
{
    // Starts with no metrics, so the one found afterwards is the one that addMetric() made.
    GraphConfiguration g = graph(0);
    g.baseGraphType = BaseGraphType::Range;
    make(g);
    card->addMetric();
    ASSERT_EQ(stored.variables.size(), 1u);
    ASSERT_EQ(stored.variables[0].rangeVariables.size(), 2u);
    // The two range metrics need different keys to be told apart, since position does not do it:
    // the second one is at 0 as well.
    EXPECT_NE(stored.variables[0].rangeVariables[0].key, stored.variables[0].rangeVariables[1].key);
    EXPECT_EQ(stored.variables[0].rangeVariables[1].position, 0);
    EXPECT_EQ(stored.variables[0].rangeVariables[1].type, GraphType::Range);
}

TEST_F(GraphCardTest, CorrelationsNeedTwoMetrics)
{
    make(graph(1));
    card->toggleCorrelations();
    // With one metric there is no pair to compare, so the toggle does nothing and reports nothing.
    EXPECT_TRUE(configurations.empty());
    make(graph(2));
    card->toggleCorrelations();
    // The list was not cleared by the second make(), so a size of 1 also confirms that the first
    // toggle added nothing.
    ASSERT_EQ(configurations.size(), 1u);
    EXPECT_TRUE(stored.showCorrelations);
    EXPECT_EQ(stored.correlationMode, CorrelationMode::Heatmap);
}

TEST_F(GraphCardTest, GraphSpecificTimeRangeWithoutAPageRangeIsTheLastThirtyDays)
{
    make(graph(1));
    card->useGraphSpecificTimeRange();
    ASSERT_TRUE(stored.datetimerange);
    EXPECT_EQ(stored.datetimerange->quickSelection, ZavorizWidgetTimeRangeQuickSelection::Custom);
    // 30 * 24 * 3600 = 2,592,000 seconds, with one second of tolerance. No page range is set here,
    // so the card has to work out the range itself.
    EXPECT_NEAR(double(stored.datetimerange->start->secsTo(*stored.datetimerange->end)), 2592000.0, 1.0);
    EXPECT_NE(card->toolbarControl(ToolbarControl::ClearTimeRange), nullptr);
}

TEST_F(GraphCardTest, WithoutDataThePlaceholderShows)
{
    // The graph does have a metric here, but no data was passed for it, and that alone is enough
    // for the placeholder.
    make(graph(1));
    EXPECT_FALSE(card->isShowingGraph());
    auto *text = card->findChild<QLabel *>("graphPlaceholder");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "No metrics to display. Select a timerange and metrics to display graph.");
}

TEST_F(GraphCardTest, RemovingTheLastFilterChipHandsUpAnEmptyList)
{
    GraphConfiguration g = graph(1);
    g.filters = {ZavorizFilter("training.type", QuerableItemFilterComparison::Equal, {Value(QStringLiteral("running"))}, "f1")};
    make(g);
    QList<ZavorizFilterChip *> chips;
    for (ZavorizFilterChip *chip : card->findChildren<ZavorizFilterChip *>()) {
        // findChildren also returns chips that are not on show, so the hidden ones are left out
        // before counting.
        if (chip->isVisible())
            chips << chip;
    }
    ASSERT_EQ(chips.size(), 1);
    chips[0]->removeButton()->click();
    // The chip reports its removal once its exit animation has played.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored.filters.empty(); }, 10000));
    QApplication::processEvents();
}

TEST_F(GraphCardTest, ApplyHandsUpTheWorkingFiltersAndCloseKeepsThem)
{
    make(graph(1));
    const ZavorizFilters working{ZavorizFilter("sleep.type", QuerableItemFilterComparison::Equal, {Value(QStringLiteral("nap"))}, "f2")};
    card->filterPopover().show();
    // Changes go to the controller's working list. Closing the popover neither hands that list up
    // nor discards it, so it is still there on reopening; applyFilters() is the step that reaches
    // the host and also closes the popover.
    controller->onFiltersChanged(working);
    card->filterPopover().hide();
    EXPECT_TRUE(stored.filters.empty());
    card->filterPopover().show();
    EXPECT_EQ(controller->filters().size(), 1u);
    card->applyFilters();
    EXPECT_EQ(stored.filters.size(), 1u);
    EXPECT_FALSE(card->filterPopover().isOpen());
}

TEST_F(GraphCardTest, MobileFormGroupsTheSettingsUnderTheGraph)
{
    GraphConfiguration g = graph(0);
    g.baseGraphType = BaseGraphType::Scatter;
    make(g, {}, 420);
    EXPECT_TRUE(card->isMobileLayout());
    // The mobile title carries the number of metrics; the desktop title is plain "Metrics".
    EXPECT_EQ(card->metricsTitle(), "Metrics (0)");
    // The metrics are the fifth group, under its own section title.
    auto *metricsSection = qobject_cast<QLabel *>(card->metricsSectionTitle());
    ASSERT_NE(metricsSection, nullptr);
    EXPECT_FALSE(metricsSection->isHidden());
    EXPECT_EQ(metricsSection->text(), "METRICS");
    // The checks below go by index, which relies on the sections being created in the order they
    // appear on screen.
    QList<IosSettingsSection *> sections = card->mobileSections()->findChildren<IosSettingsSection *>();
    ASSERT_EQ(sections.size(), 4);
    EXPECT_EQ(sections[0]->shownHeader(), "GRAPH TYPE");
    EXPECT_EQ(sections[0]->findChildren<IosFormRow *>().size(), 1);
    EXPECT_EQ(sections[2]->findChildren<IosFormRow *>().size(), 4);   // no "Add to dashboard" without a handler
    EXPECT_NE(card->findChild<QLabel *>("graphPlaceholder"), nullptr);
    for (bool dark : {false, true}) {
        // Set before make(), so the window is built under the theme its picture is named after.
        // The pictures are not compared with anything; the test asks just that one was saved.
        applyApplicationTheme(dark);
        make(graph(2), {}, 420);
        QApplication::processEvents();
        EXPECT_FALSE(testing::saveScreenshot(*m_window, QStringLiteral("graph_editors_graph_card_mobile_%1").arg(dark ? "dark" : "light")).isEmpty());
    }
}

TEST_F(GraphCardTest, TheDesktopCardHasNoMetricsSectionTitle)
{
    make(graph(1));
    ASSERT_FALSE(card->isMobileLayout());
    // The title label exists in both layouts and is merely hidden here, so it can be used without
    // a null check.
    EXPECT_TRUE(card->metricsSectionTitle()->isHidden());
    EXPECT_EQ(card->metricsTitle(), "Metrics");
}

// On a phone-size window each dropdown of the "Graph Type" and "Display Options" rows takes its
// row's whole width (the row's 16-pixel margins aside).
TEST_F(GraphCardTest, MobileDropdownRowsGiveTheDropdownTheWholeRow)
{
    GraphConfiguration g = graph(2);
    // A basic graph on a category axis also offers the Category control, which brings the
    // dropdowns to at least three with graph type and axis type.
    g.xAxisType = GraphXAxisType::Category;
    make(g, {}, 420);
    ASSERT_TRUE(card->isMobileLayout());
    const QList<ZavorizDropdownButton *> dropdowns =
        card->mobileSections()->findChildren<ZavorizDropdownButton *>();
    ASSERT_GE(dropdowns.size(), 3);
    for (ZavorizDropdownButton *dropdown : dropdowns) {
        // The dropdown has to be a direct child of its row; an extra container in between would
        // make this cast return null.
        auto *row = qobject_cast<IosFormRow *>(dropdown->parentWidget());
        ASSERT_NE(row, nullptr);
        EXPECT_GE(dropdown->width(), row->width() - 32) << dropdown->shownText().toStdString();
    }
}

// "Open full screen" on a phone-size window pushes a page titled "Graph" instead of a dialog.
TEST_F(GraphCardTest, MobileFullScreenPushesAGraphPage)
{
    // The stack is not passed to the card, so it must exist before openFullScreen() is called for
    // the card to find it.
    ZavorizPageStack stack;
    make(graph(1), {}, 420);
    ASSERT_TRUE(card->isMobileLayout());
    card->openFullScreen();
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(stack.topTitle(), QStringLiteral("Graph"));
    EXPECT_EQ(ZavorizDialog::topmost(m_window.get()), nullptr);
}

// "Open full screen" on a wide window: a dialog 32 from every edge of the window with a close
// button at its top right and no action row; the close button closes it.
TEST_F(GraphCardTest, FullScreenFillsTheWindowAndClosesFromItsTopRight)
{
    make(graph(1), {}, 1300);
    ASSERT_FALSE(card->isMobileLayout());
    card->openFullScreen();
    ZavorizDialog *dialog = ZavorizDialog::topmost(m_window.get());
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    // In a window of 1300 by 900 the panel starts at (32, 32) and measures 1236 by 836.
    EXPECT_EQ(dialog->panel()->geometry(), m_window->rect().adjusted(32, 32, -32, -32));
    // A button labelled "Close" would mean that the dialog still has its action row.
    const QList<KitButton *> buttons = dialog->findChildren<KitButton *>();
    EXPECT_TRUE(std::none_of(buttons.begin(), buttons.end(),
                             [](KitButton *b) { return b->text() == QStringLiteral("Close"); }));
    auto *close = dialog->content()->findChild<ZavorizIconButton *>(QStringLiteral("closeFullScreen"));
    ASSERT_NE(close, nullptr);
    // The button's own position is relative to its parent inside the content, so it is mapped to
    // the panel before being compared with the panel's size.
    const QRect closeBox(close->mapTo(dialog->panel(), QPoint(0, 0)), close->size());
    EXPECT_GT(closeBox.center().x(), dialog->panel()->width() / 2);
    EXPECT_LT(closeBox.center().y(), dialog->panel()->height() / 4);
    close->click();
    // Keeps checking for a while, since the dialog need not be gone by the time click() returns.
    QTRY_VERIFY(ZavorizDialog::topmost(m_window.get()) == nullptr);
}

// The graph's own time range on a phone-size window: the picker under "Graph-specific time range"
// shows its whole range button and its quick-selection button, none of it cut off.
TEST_F(GraphCardTest, MobileTimeRangeBlockShowsThePickerWhole)
{
    // Both widths use the mobile layout, one narrow and one close to the desktop form, so the
    // picker is checked with little and with plenty of room.
    for (int width : {420, 800}) {
        GraphConfiguration g = graph(1);
        g.datetimerange =
            ZavorizWidgetTimeRange::defaultTimeRange(QDateTime(QDate(2026, 12, 20), QTime(9, 0)));
        make(g, {}, width);
        ASSERT_TRUE(card->isMobileLayout());
        auto *picker =
            card->mobileSections()->findChild<ZavorizWidgetTimeRangePicker *>("graphTimeRangePicker");
        ASSERT_NE(picker, nullptr);
        QApplication::processEvents();
        // The cast gives both buttons a common type, which the braced list needs for its elements.
        for (QWidget *button : {static_cast<QWidget *>(picker->dateRangeButton()),
                                static_cast<QWidget *>(picker->quickMenuButton())}) {
            const QRect shown(button->mapTo(picker, QPoint(0, 0)), button->size());
            EXPECT_TRUE(picker->rect().contains(shown))
                << width << ": " << button->objectName().toStdString();
            EXPECT_FALSE(button->visibleRegion().isEmpty()) << width;
            // Lying inside the picker is not enough, because an ancestor could still clip the
            // button. The visible region takes such clipping into account, so it must be as large
            // as the button itself.
            EXPECT_EQ(button->visibleRegion().boundingRect().size(), button->size()) << width;
        }
    }
}

TEST_F(GraphCardTest, Screenshots)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        GraphConfiguration g = graph(2);
        // The filter puts a chip on the card, so the pictures show the filter row as well.
        g.filters = {ZavorizFilter("training.type", QuerableItemFilterComparison::Equal, {Value(QStringLiteral("running"))}, "f1")};
        make(g);
        const QString theme = dark ? "dark" : "light";
        EXPECT_FALSE(testing::saveScreenshot(*m_window, "graph_editors_graph_card_" + theme).isEmpty());
        card->filterPopover().show();
        QApplication::processEvents();
        EXPECT_FALSE(testing::saveScreenshot(*m_window, "graph_editors_filter_popover_" + theme).isEmpty());
        card->filterPopover().hide();
    }
}

// The filter popover shows every chip of the working list: it grows past 400 as filters are
// added while it is open, within the window.
TEST_F(GraphCardTest, TheFilterPopoverGrowsWithItsChips)
{
    make(graph(1));
    card->filterPopover().show();
    QApplication::processEvents();
    auto *popover = m_window->findChild<AnchoredPopover *>();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->isVisible());
    // Kept for the failure message, which then shows how far the popover grew from its empty
    // height.
    const int empty = popover->height();
    ZavorizFilters working;
    for (int i = 0; i < 16; ++i)
        working.push_back(ZavorizFilter(QStringLiteral("training.distance_%1").arg(i),
                                        QuerableItemFilterComparison::MoreThan, {Value(double(1000 * i))},
                                        QStringLiteral("f%1").arg(i)));
    // Sent while the popover is open, so it has to resize in place; its size on opening would not
    // reveal a missing update.
    controller->onFiltersChanged(working);
    const auto chipsShown = [&] {
        // Chips wrap, so the height they need depends on the width they get. The popover is 2
        // pixels larger than its content in each direction, hence the 2 taken off the width and
        // added back to the height.
        const int wanted = popover->content()->heightForWidth(popover->width() - 2) + 2;
        return popover->height() == wanted && popover->height() > 400;
    };
    // The new height need not be there at once, so the condition is polled for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor(chipsShown, 5000)) << empty << " to " << popover->height();
    EXPECT_LE(popover->geometry().bottom(), m_window->height());
    card->filterPopover().hide();
}

TEST_F(GraphCardTest, TheFilterPopoverEditsTheWorkingFiltersInTheFilterEditor)
{
    make(graph(1));
    card->filterPopover().show();
    ASSERT_NE(card->filterInput(), nullptr);
    card->filterInput()->setText("training.type = running");
    // Turns the typed text into a filter in the controller's working list, as if the user had
    // confirmed the entry.
    card->filterInput()->selectText();
    ASSERT_EQ(controller->filters().size(), 1u);
    EXPECT_TRUE(stored.filters.empty());   // nothing handed up before "Apply"
    card->applyFilters();
    ASSERT_EQ(stored.filters.size(), 1u);
    EXPECT_EQ(stored.filters[0].dataField(), "training.type");
    card->filterPopover().hide();
}

TEST_F(GraphCardTest, AnOwnTimeRangeShowsThePickerUnderTheToolbar)
{
    make(graph(1));
    EXPECT_EQ(card->timeRangePicker(), nullptr);
    card->useGraphSpecificTimeRange();
    ASSERT_NE(card->timeRangePicker(), nullptr);
    // The picker is asked for again at each use instead of being kept, because every range change
    // rebuilds the card's inputs.
    EXPECT_EQ(card->timeRangePicker()->timeRange(), *stored.datetimerange);
    EXPECT_LE(card->timeRangePicker()->maximumWidth(), 300);
    // The choice travels from the picker through the card to the host's time range handler, so
    // finding it in stored covers the whole path.
    card->timeRangePicker()->chooseQuickMenuEntry(ZavorizWidgetTimeRangeQuickSelection::PastRolling365Days);
    ASSERT_TRUE(stored.datetimerange);
    EXPECT_EQ(stored.datetimerange->quickSelection, ZavorizWidgetTimeRangeQuickSelection::PastRolling365Days);
    QApplication::processEvents();
}


TEST_F(GraphCardTest, OpeningAndClosingTheMetricListCrossFades)
{
    make(graph(1));
    ASSERT_TRUE(controller->isVariableListExpanded());
    // At rest the list has no graphics effect. The effect exists just for the length of the fade,
    // which is how the test recognises a running one.
    EXPECT_EQ(card->variableList()->graphicsEffect(), nullptr);
    controller->toggleVariableList();
    // Closing hides the list at once, without waiting for an animation.
    EXPECT_FALSE(card->variableList()->isVisible());
    controller->toggleVariableList();
    EXPECT_TRUE(card->variableList()->isVisible());
    // On reopening, the list is visible immediately but starts out partly transparent. The effect
    // has to be removed at the end, so that the list goes back to being painted directly.
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(card->variableList()->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_LT(fade->opacity(), 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->variableList()->graphicsEffect() == nullptr; }, 10000));
}

}  // namespace
}  // namespace zavoriz
