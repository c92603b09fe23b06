// Adding a metric to a graph, in the metrics explorer and in a dashboard's graph widget: the
// app keeps running, and once a metric with data is picked the graph draws its points.

#include "journeys/journey.h"

#include "core/service_registry.h"

#include "common_components/graph/views/data_graph_with_control_buttons.h"
#include "common_components/graph/views/graph_data_selector.h"
#include "common_components/graph/views/graph_variable_list.h"
#include "common_components/graph/graph_editor_rules.h"
#include "common_components/graph/graph_model.h"
#include "filter/views/filter_input.h"
#include "common_components/top_bar/views/desktop_window_top_bar.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_tabs.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "home/home_page_controller.h"
#include "home/widget_add/views/home_page_add_widget_panel.h"
#include "home/views/home_page.h"
#include "metrics/metrics_page_controller.h"
#include "metrics/views/metrics_page.h"
#include "app/navigation/views/base_navigation.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "navigation/zavoriz_destination.h"
#include "support/test_support.h"
#include "app/views/zavoriz_app.h"
#include "training/session_explorer/views/session_explorer_page.h"
#include "training/session_explorer/views/session_explorer_side_list.h"
#include "training/session_explorer/session_explorer_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

namespace zavoriz::testing {
namespace {

class MetricsJourney : public Journey {
protected:
    // The fixture sessions, imported through the explorer's button when the app has none yet.
    void ensureSessions()
    {
        auto *explorer = qobject_cast<SessionExplorerPageWithDrawer *>(navigation().page(SessionExplorerPageIndex));
        ASSERT_NE(explorer, nullptr);
        if (!explorer->state().sessions().empty())
            return;
        ASSERT_NO_FATAL_FAILURE(showPage(SessionExplorerPageIndex));
        app().fileDialogs().answerNextPick({fixturePath(QStringLiteral("fit/misfit_ride.fit")),
                                            fixturePath(QStringLiteral("tcx/other_prefix_extensions.tcx"))});
        ASSERT_NO_FATAL_FAILURE(click(explorer->sideList()->importButton()));
        ASSERT_TRUE(waitUntil([&] { return explorer->state().sessions().size() >= 2; }));
    }

    // The page's time range becomes "All Time" through the picker's quick menu.
    void chooseAllTime(QWidget *page)
    {
        keepWindowActive();
        // The page renders its actions anew on some changes: the picker shown now.
        ZavorizWidgetTimeRangePicker *picker = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            picker = firstShown<ZavorizWidgetTimeRangePicker>(page, QStringLiteral("metricsTimeRangePicker"));
            return picker && picker->quickMenuButton()->isVisible() && !picker->quickMenuButton()->size().isEmpty();
        }));
        ASSERT_NO_FATAL_FAILURE(click(picker->quickMenuButton()));
        const QString label = ZavorizWidgetTimeRangePicker::quickSelectionLabel(ZavorizWidgetTimeRangeQuickSelection::AllTime);
        QAbstractButton *entry = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            entry = nullptr;
            for (QAbstractButton *candidate : shown<QAbstractButton>(&window(), QStringLiteral("timeRangeQuickMenuEntry")))
                if (candidate->text() == label)
                    entry = candidate;
            return entry != nullptr;
        }));
        ASSERT_NO_FATAL_FAILURE(click(entry));
    }

    // "Add metric" on the card, then a training metric with data picked in the new row's picker
    // by typing and the arrow keys. Gives the picked variable string.
    QString addMetricWithData(DataGraphWithControlButtons *card)
    {
        const size_t before = card->inputs().variables.size();
        QWidget *add = firstShown<QWidget>(card, QStringLiteral("addMetricButton"));
        [&] { ASSERT_NO_FATAL_FAILURE(click(add)); }();
        if (HasFatalFailure())
            return {};
        // The app is still here, and the card has the new, empty metric.
        [&] { ASSERT_TRUE(waitUntil([&] { return card->inputs().variables.size() == before + 1; })); }();
        const QString key = card->inputs().variables.back().key;
        GraphDataSelector *row = nullptr;
        [&] { ASSERT_TRUE(waitUntil([&] { return (row = card->variableList()->rowOf(key)) && row->isVisible(); })); }();
        if (HasFatalFailure())
            return {};
        QuerableMetricsDropdown2 *picker = row->metricPicker();
        [&] { ASSERT_NO_FATAL_FAILURE(click(picker->trigger())); }();
        // The picker's list opens with the cursor in its search field. The window's own focus
        // is asked: a drop-down list closed just before (the time range's) can leave the window
        // inactive on this platform, and an inactive window gives the application no focus.
        QLineEdit *search = picker->searchField();
        [&] {
            ASSERT_TRUE(waitUntil([&] { return picker->isPopoverOpen() && search->window()->focusWidget() == search; }))
                << "open: " << picker->isPopoverOpen() << ", focus on: "
                << (search->window()->focusWidget() ? search->window()->focusWidget()->metaObject()->className()
                                                    : "nothing");
        }();
        if (HasFatalFailure())
            return {};
        QTest::keyClicks(search, QStringLiteral("training.distance"));
        int index = -1;
        [&] {
            ASSERT_TRUE(waitUntil([&] {
                const auto &items = picker->filteredItems();
                for (size_t i = 0; i < items.size(); ++i)
                    if (items[i].variable.endsWith(QStringLiteral("training.total_distance")) ||
                        items[i].variable.endsWith(QStringLiteral("training.distance")))
                        return (index = int(i)) >= 0;
                return false;
            }));
        }();
        if (HasFatalFailure())
            return {};
        const QString variable = picker->filteredItems()[size_t(index)].variable;
        for (int i = 0; i <= index; ++i)
            press(picker->searchField(), Qt::Key_Down);
        press(picker->searchField(), Qt::Key_Return);
        return variable;
    }

    // The card's series of the variable hold points, and the graph (not the placeholder) shows.
    static bool drawsPoints(DataGraphWithControlButtons *card, const QString &variable)
    {
        if (!card->isShowingGraph())
            return false;
        for (const ZavorizVariableWithData &entry : card->inputs().data)
            if (entry.variable.variable == variable && !entry.rawData.empty())
                return true;
        return false;
    }
};

TEST_P(MetricsJourney, AddingAMetricInTheExplorerDrawsItsGraph)
{
    ASSERT_NO_FATAL_FAILURE(ensureSessions());
    ASSERT_NO_FATAL_FAILURE(showPage(MetricsExplorerPageIndex));
    auto *page = qobject_cast<MetricsPage *>(navigation().currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseAllTime(page));
    ASSERT_TRUE(waitUntil([&] { return !page->graphCards().isEmpty(); }));
    // Each size adds its metric to the first graph; the cards are looked up again after each
    // change (the page rebuilds them).
    const QString graphId = app().registry().get<MetricsPageController>().graphs().front().id;
    const QString variable = addMetricWithData(page->graphCard(graphId));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitUntil([&] { return page->graphCard(graphId) && drawsPoints(page->graphCard(graphId), variable); }))
        << variable.toStdString();
    screenshot(QStringLiteral("metrics_graph"));
}

// A filter typed into a graph's filter editor and applied without saving it first reaches the
// graph; a filter that leaves the graph no row shows the notice that names the filters, not
// series of zeros.
TEST_P(MetricsJourney, AFilterTypedAndAppliedReachesTheGraph)
{
    ASSERT_NO_FATAL_FAILURE(ensureSessions());
    ASSERT_NO_FATAL_FAILURE(showPage(MetricsExplorerPageIndex));
    auto *page = qobject_cast<MetricsPage *>(navigation().currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseAllTime(page));
    auto &controller = app().registry().get<MetricsPageController>();
    QStringList before;
    for (const GraphConfiguration &g : controller.graphs())
        before << g.id;
    controller.addGraph();
    QString graphId;
    for (const GraphConfiguration &g : controller.graphs())
        if (!before.contains(g.id))
            graphId = g.id;
    ASSERT_FALSE(graphId.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return page->graphCard(graphId) != nullptr; }));
    const QString variable = addMetricWithData(page->graphCard(graphId));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] {
        return page->graphCard(graphId) && drawsPoints(page->graphCard(graphId), variable);
    })) << variable.toStdString();

    ASSERT_NO_FATAL_FAILURE(click(page->graphCard(graphId)->toolbarControl(ToolbarControl::Filters)));
    FilterInput *input = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (input = firstShown<FilterInput>(&window(), QStringLiteral("graphFilterInput"))); }));
    ASSERT_NO_FATAL_FAILURE(click(input->lineEdit()));
    typeIntoFocus(QStringLiteral("tag = race"));
    ASSERT_TRUE(waitUntil([&] { return input->isSaveButtonShown(); }));
    // "Apply" of the same panel, without the save button first.
    KitButton *apply = nullptr;
    for (QWidget *panel = input->parentWidget(); panel && !apply; panel = panel->parentWidget())
        for (KitButton *button : shown<KitButton>(panel))
            if (button->text() == QStringLiteral("Apply"))
                apply = button;
    ASSERT_NE(apply, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(apply));
    const auto applied = [&] {
        const GraphConfiguration *graph = controller.graph(graphId);
        return graph && graph->filters.size() == 1 &&
               graph->filters.front().dataField() == QStringLiteral("tag") &&
               graph->filters.front().values() == ValueList{Value(QStringLiteral("race"))};
    };
    EXPECT_TRUE(waitUntil(applied));
    EXPECT_TRUE(waitUntil([&] {
        DataGraphWithControlButtons *card = page->graphCard(graphId);
        return card && !card->isShowingGraph() && card->placeholderText() == QString::fromUtf8(kNoDataText) &&
               firstShown<QLabel>(card, QStringLiteral("graphPlaceholder")) &&
               firstShown<QLabel>(card, QStringLiteral("graphPlaceholder"))->text() ==
                   QString::fromUtf8(kNoDataText);
    }));
    if (DataGraphWithControlButtons *card = page->graphCard(graphId))
        for (QWidget *w = card->parentWidget(); w; w = w->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                scroll->ensureWidgetVisible(card, 0, 0);
                break;
            }
    screenshot(QStringLiteral("metrics_graph_filtered_to_nothing"));
    app().tidy();
    controller.removeGraph(graphId);
}

TEST_P(MetricsJourney, AddingAMetricInADashboardGraphWidgetDrawsItsGraph)
{
    ASSERT_NO_FATAL_FAILURE(ensureSessions());
    ASSERT_NO_FATAL_FAILURE(showPage(HomePageIndex));
    auto &home = app().registry().get<HomePageController>();
    auto *homePage = qobject_cast<HomePage *>(navigation().currentPage());
    ASSERT_NE(homePage, nullptr);
    // Edit the dashboard from the top bar, then "Add widget".
    if (!home.isEditingDashboard())
        ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(navigation().topBar(), QStringLiteral("editDashboardButton"))));
    ASSERT_TRUE(waitUntil([&] { return home.isEditingDashboard(); }));
    KitButton *addWidget = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (KitButton *button : shown<KitButton>(homePage))
            if (button->text() == QStringLiteral("Add widget"))
                addWidget = button;
        return addWidget != nullptr;
    }));
    ASSERT_NO_FATAL_FAILURE(click(addWidget));
    AddWidgetPanel *panel = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (panel = qobject_cast<AddWidgetPanel *>(homePage->sidePanel())) && panel->isVisible(); }));

    // "Classic": a name, the kind "Graph", "Save".
    QTabBar *tabs = panel->tabs()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_TRUE(waitUntil([&] { return panel->nameField()->isVisible(); }));
    const QString name = QStringLiteral("Distance ") + sizeName();
    ASSERT_NO_FATAL_FAILURE(click(panel->nameField()->lineEdit()));
    QTest::keyClicks(panel->nameField()->lineEdit(), name);
    // The dropdown builds its box as it shows: take the one on screen.
    QComboBox *kinds = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (kinds = panel->typeDropdown()->comboBox()) && kinds->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(click(kinds));
    const int graph = kinds->findText(QStringLiteral("Graph"));
    ASSERT_GE(graph, 0);
    QAbstractItemView *list = kinds->view();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    // In the open list: the kind's first letters, then Enter.
    QTest::keyClicks(list, QStringLiteral("Graph"));
    ASSERT_TRUE(waitUntil([&] { return list->currentIndex().row() == graph; }));
    press(list, Qt::Key_Return);
    keepWindowActive();
    ASSERT_TRUE(waitUntil([&] { return panel->selectedType() == ZavorizWidgetType::Graph; }));
    const size_t widgetsBefore = home.widgets().size();
    KitButton *save = nullptr;
    for (KitButton *button : shown<KitButton>(panel))
        if (button->text() == QStringLiteral("Save"))
            save = button;
    ASSERT_NO_FATAL_FAILURE(click(save));
    ASSERT_TRUE(waitUntil([&] { return home.widgets().size() == widgetsBefore + 1; }));
    const ZavorizWidget added = home.widgets().back();
    EXPECT_EQ(added.name, name);

    // The new graph widget's editor opens by itself: the explorer page bound to the widget.
    ZavorizPageStack *stack = app().root().pageStack();
    MetricsPage *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        editor = stack->topPage() ? stack->topPage()->findChild<MetricsPage *>() : nullptr;
        return editor && editor->isVisible() && !editor->graphCards().isEmpty();
    }));
    ASSERT_NO_FATAL_FAILURE(chooseAllTime(editor));
    const QString graphId = app().registry().get<MetricsPageController>(added.id).graphs().front().id;
    const QString variable = addMetricWithData(editor->graphCard(graphId));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitUntil([&] { return editor->graphCard(graphId) && drawsPoints(editor->graphCard(graphId), variable); }))
        << variable.toStdString();
    screenshot(QStringLiteral("dashboard_graph_editor"));

    // "Save" hands the graph back to the dashboard's widget.
    ASSERT_NO_FATAL_FAILURE(click(editor->action(QStringLiteral("saveWidgetButton"))));
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 0; }));
    bool saved = false;
    for (const ZavorizWidget &widget : home.widgets())
        if (widget.id == added.id && widget.graphConfiguration)
            for (const ZavorizVariable &v : widget.graphConfiguration->variables)
                saved = saved || v.variable == variable;
    EXPECT_TRUE(saved);
    if (home.isEditingDashboard())
        ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(navigation().topBar(), QStringLiteral("editDashboardButton"))));
    EXPECT_TRUE(waitUntil([&] { return !home.isEditingDashboard(); }));
    screenshot(QStringLiteral("dashboard_with_graph"));
}

JOURNEY_AT_BOTH_SIZES(MetricsJourney);

}  // namespace
}  // namespace zavoriz::testing
