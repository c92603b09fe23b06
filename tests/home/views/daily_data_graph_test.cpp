// A dashboard graph of daily steps over the real metric query and a real database of Garmin
// daily summaries, as the home page shows it. Screenshot dashboard_daily_steps.png.

#include "home/home_page_controller.h"
#include "home/views/home_page.h"

#include "core/service_registry.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/graph_with_data_query_controller.h"
#include "common_components/graph/views/graph_with_data_query.h"
#include "core/zavoriz_metric_query.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/garmin_daily_activity.h"
#include "home/home_test_widgets.h"
#include "home/widgets/graph_widget_controller.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace zavoriz {
namespace {

// Counts from zero: marchDay(0) is midnight on 1 March 2024 and marchDay(13) is midnight on 14
// March, both in local time.
QDateTime marchDay(int day)
{
    return QDateTime(QDate(2024, 3, 1).addDays(day), QTime(0, 0), Qt::LocalTime);
}

// Two weeks of Garmin daily summaries, and the registry's graph query reading them.
class DailyDataGraph : public ::testing::Test {
protected:
    static constexpr int kDays = 14;

    // A wave around 6000 that changes from day to day, so a row read for the wrong day is noticed.
    // Day 0 gives 6000, and day 1 gives 6000 + 3500 * sin(0.5), rounded to 7678.
    static qint64 stepsOf(int day) { return 6000 + qint64(std::lround(3500 * std::sin(day / 2.0))); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dataDir.isValid());
        m_database = std::make_unique<ZavorizDatabase>(m_dataDir.path());
        // The rows below can go in only once the database is open, so this blocks until it is.
        m_database->open().waitForFinished();
        for (int day = 0; day < kDays; ++day) {
            GarminDailyActivity row;
            row.summaryId = QStringLiteral("garmin_uds_%1").arg(day);
            row.day = marchDay(day);
            row.steps = stepsOf(day);
            // Waits for each row, so the whole fortnight is stored before a graph can ask for it.
            insertRow(*m_database, garminDailyActivityEntitiesTable(), row).waitForFinished();
        }
        MetricQueryContext context;
        context.database = m_database.get();
        // The graph controllers ask for one row per record, as the app's graph query does.
        ServiceRegistry &registry = ServiceRegistry::instance();
        // Clears a query that may still be registered, so the graph is sure to read from this
        // case's database.
        registry.unregister<GraphMetricQuery>();
        // The lambda copies the context, and with it a bare pointer to the database. TearDown
        // takes the query out of the registry before the fixture's members, the database among
        // them, are destroyed.
        registry.registerNow<GraphMetricQuery>(std::make_shared<GraphMetricQuery>(
            [context](const QStringList &variables, const DateTimeRange &range,
                      const std::optional<ZavorizFilters> &filters) {
                MetricQueryOptions options;
                options.filters = filters;
                options.performDateCombining = false;
                return zavorizMetricQuery(context, variables, range, options);
            }));
        // Copied into the lambda below, which then does not depend on the fixture object.
        const QString settings = m_settingsDir.path();
        m_dashboards = DashboardRepository([settings] { return QtFuture::makeReadyFuture(settings); });
        // Widget controllers are looked up in the process's registry, the same place where the
        // test later finds the controller of "daily-steps".
        m_home = std::make_unique<HomePageController>(m_dashboards, [](const QString &id) {
            return ServiceRegistry::instance().find<AbstractZavorizWidgetController>(id);
        });
    }

    void TearDown() override
    {
        // The widget's controller lives in the process's registry: it goes with this case's
        // database, so a case run again builds its own instead of finding one bound to the last.
        testing::settleBackgroundWork();
        // Background work has been settled by now, so no query is still running against the
        // database when its controller goes.
        ServiceRegistry::instance().unregister<AbstractZavorizWidgetController>(QStringLiteral("daily-steps"));
        ServiceRegistry::instance().unregister<GraphMetricQuery>();
    }

    static ZavorizWidget stepsGraph()
    {
        ZavorizWidget widget =
            testing::dashboardTestWidget(QStringLiteral("daily-steps"), ZavorizWidgetType::Graph, 0, 0, 8, 4);
        widget.name = QStringLiteral("Daily steps");
        // The end is one millisecond before marchDay(14), that is 14 March at 23:59:59.999. The
        // range therefore holds exactly the 14 stored days.
        widget.timeRange = ZavorizWidgetTimeRange{marchDay(0), marchDay(kDays).addMSecs(-1),
                                                  ZavorizWidgetTimeRangeQuickSelection::Custom};
        GraphConfiguration config;
        config.id = QStringLiteral("daily-steps-graph");
        ZavorizVariable steps;
        steps.key = QStringLiteral("daily-steps-v");
        // The points come back keyed by this name, which is how the test reads each day's steps.
        steps.variable = QStringLiteral("garmin.activity.steps");
        steps.name = QStringLiteral("Steps");
        steps.color = 0xFF3D9970;
        steps.type = GraphType::Bar;
        config.variables = {steps};
        widget.graphConfiguration = config;
        return widget;
    }

    QTemporaryDir m_dataDir;
    QTemporaryDir m_settingsDir;
    std::unique_ptr<ZavorizDatabase> m_database;
    DashboardRepository m_dashboards;
    std::unique_ptr<HomePageController> m_home;
};

TEST_F(DailyDataGraph, DrawsTheDailyStepsOfTheGarminSummaries)
{
    applyApplicationTheme(false);
    // Written before the load below, so the home page finds the dashboard on its first reading.
    m_dashboards.writeSingleDashboard(QStringLiteral("Wellness"), {stepsGraph()}).waitForFinished();
    QFuture<void> loaded = m_home->loadDashboards();
    // Turns the event loop while it waits. A plain blocking wait would hold up any step of the
    // load that is queued to this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.isFinished(); }, 10000));
    HomePage page(*m_home, {});
    page.resize(1320, 760);
    page.show();
    // The lookup below needs the widget's controller in the registry, so the grid is built first.
    page.grid()->rebuildNow();

    auto *controller = dynamic_cast<GraphWidgetController *>(
        ServiceRegistry::instance().find<AbstractZavorizWidgetController>(QStringLiteral("daily-steps")));
    ASSERT_NE(controller, nullptr);
    const GraphWithDataQueryController &graph = controller->graphController();
    // An error ends the wait as well, so a failing query is reported with its message at once and
    // not as a timeout after ten seconds.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !graph.isLoading() && (graph.hasData() || graph.hasError()); }, 10000));
    ASSERT_FALSE(graph.hasError()) << graph.errorMessage().toStdString();
    ASSERT_EQ(graph.variablesWithData().size(), 1u);
    const ValueList &points = graph.variablesWithData()[0].rawData;
    // One point per stored row confirms that nothing was merged or left out. It is fatal because
    // the loop below indexes every day.
    ASSERT_EQ(points.size(), size_t(kDays));
    for (int day = 0; day < kDays; ++day)
        EXPECT_EQ(points[size_t(day)]["garmin.activity.steps"], Value(stepsOf(day))) << day;

    auto *shown = page.findChild<GraphWithDataQuery *>();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->shownPage() == 2; }, 10000));
    EXPECT_FALSE(testing::saveScreenshot(page, QStringLiteral("dashboard_daily_steps")).isEmpty());
    // The theme belongs to the whole application, so the dark one is put back after the light
    // screenshot.
    applyApplicationTheme(true);
}

} // namespace
} // namespace zavoriz
