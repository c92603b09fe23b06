/*
 * Drives the data query controller of a graph with a fake metric query and checks which queries it
 * runs, in what order, and what it then reports as data, error or loading. Tests build a widget,
 * hand the controller the fake's function, and start work with updateWidget, which already fetches
 * by itself; fetchData asks for another run and returns a future. The fake records its calls and
 * answers at once, with an exception, or only on release, so overlapping fetches can be staged.
 * Results are awaited on the test's own event loop.
 */
#include "common_components/graph/graph_with_data_query_controller.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFutureWatcher>
#include <QPromise>
#include <QSignalSpy>

#include <memory>
#include <stdexcept>

namespace zavoriz {
namespace {

struct RecordedQuery {
    QStringList variables;
    DateTimeRange range;
    // Tells only whether a filter set was passed at all, not what it held.
    bool filtered = false;
};

// The metric query of a test: rows handed in, calls recorded; a held query completes only
// when the test releases it.
struct FakeQuery {
    // The same rows answer whichever variables are asked for, so picking out the values per
    // variable is left to the controller.
    ValueList rows;
    std::vector<RecordedQuery> calls;
    bool fail = false;
    bool hold = false;
    std::vector<std::shared_ptr<QPromise<ValueList>>> held;

    GraphMetricQuery function()
    {
        // The function holds a pointer to this fake, so the fake has to outlive the controller;
        // the tests declare it first for that reason. The call is recorded before the outcome is
        // chosen, so failing and held queries count too.
        return [this](const QStringList &variables, const DateTimeRange &range, const std::optional<ZavorizFilters> &filters) {
            calls.push_back({variables, range, filters.has_value()});
            if (fail)
                return QtFuture::makeExceptionalFuture<ValueList>(std::make_exception_ptr(std::runtime_error("database closed")));
            if (hold) {
                // The promise is shared with the held list to keep it alive: a QPromise destroyed
                // before finish() cancels its future.
                auto promise = std::make_shared<QPromise<ValueList>>();
                promise->start();
                held.push_back(promise);
                return promise->future();
            }
            return QtFuture::makeReadyFuture(rows);
        };
    }
    void release()
    {
        for (auto &p : held) {
            // The result goes in before finish(), since a finished future takes no more results.
            // The rows are those set at release time, not at call time.
            p->addResult(rows);
            p->finish();
        }
        held.clear();
    }
};

ZavorizVariable var(const QString &key, const QString &variable)
{
    ZavorizVariable v;
    v.key = key;
    v.variable = variable;
    return v;
}

ZavorizWidget widgetWith(std::vector<ZavorizVariable> variables)
{
    ZavorizWidget widget;
    widget.id = QStringLiteral("w1");
    GraphConfiguration config;
    config.variables = std::move(variables);
    widget.graphConfiguration = config;
    // Fixed dates keep the tests independent of the clock. A null QTime with a valid date means
    // midnight, so the range starts on 1 March at 00:00.
    widget.timeRange = ZavorizWidgetTimeRange{QDateTime(QDate(2024, 3, 1), QTime()), QDateTime(QDate(2024, 3, 7), QTime()),
                                              ZavorizWidgetTimeRangeQuickSelection::Custom};
    return widget;
}

ValueList rows()
{
    // 2 March at 08:00 lies inside the widget's range of 1 to 7 March. The row has values for
    // a.b.x and a.b.y but none for a.b.z, which one test uses as its variable without data.
    const qint64 day = QDateTime(QDate(2024, 3, 2), QTime(8, 0)).toMSecsSinceEpoch();
    return {Value::map({{"date", day}, {"a.b.x", 3}, {"a.b.y", 4}})};
}

// Continuations run on this thread's event loop: wait for the future's watcher to report.
template <typename T>
T await(QFuture<T> future)
{
    if (!future.isFinished()) {
        QFutureWatcher<T> watcher;
        // The spy is connected before the future is set, so a finish that comes right away is not
        // missed.
        QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
        watcher.setFuture(future);
        EXPECT_TRUE(finished.wait(10000));
    }
    // result() rethrows an exception stored in the future, so a test that awaits a failed fetch
    // also shows that the controller handled the failure itself.
    return future.result();
}

TEST(GraphWithDataQueryController, NoVariableStringsRunNoQuery)
{
    FakeQuery query;
    // The variable has a key but an empty variable string, and such an entry does not count as
    // something to query.
    GraphWithDataQueryController controller(widgetWith({var("k", "")}), query.function());
    controller.updateWidget(widgetWith({var("k", "")}));
    EXPECT_TRUE(query.calls.empty());
    EXPECT_FALSE(controller.hasData());
    EXPECT_FALSE(controller.isLoading());
}

TEST(GraphWithDataQueryController, SeparateVariablesFirstThenTheJointQuery)
{
    FakeQuery query;
    query.rows = rows();
    ZavorizVariable filtered = var("f", "a.b.y");
    filtered.filters = {ZavorizFilter(QStringLiteral("a.b.sport"), QuerableItemFilterComparison::Equal, {"run"}, "id")};
    const ZavorizWidget widget = widgetWith({var("x", "a.b.x"), var("z", "a.b.z"), filtered});
    GraphWithDataQueryController controller(widget, query.function());
    controller.updateWidget(widget);
    const auto result = await(controller.fetchData());
    ASSERT_EQ(query.calls.size(), 4u);   // two per fetch: updateWidget's and this one
    // The variable with its own filters is queried alone and first, although the widget lists it
    // last.
    EXPECT_EQ(query.calls[0].variables, QStringList{"a.b.y"});
    EXPECT_TRUE(query.calls[0].filtered);
    // The joint query still names a.b.y, in the widget's order, and carries no filters because the
    // graph's own list is empty.
    EXPECT_EQ(query.calls[1].variables, (QStringList{"a.b.x", "a.b.z", "a.b.y"}));
    EXPECT_FALSE(query.calls[1].filtered);
    // Three entries, not four: a.b.y appears in both queries but yields one entry, taken under key
    // f. Separately queried variables come first, then x and z.
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].variable.key, QStringLiteral("f"));
    EXPECT_EQ(result[1].variable.key, QStringLiteral("x"));
    EXPECT_EQ(result[2].variable.key, QStringLiteral("z"));
    EXPECT_TRUE(result[2].seriesData.empty());   // no value for it: an entry without rows
    EXPECT_TRUE(controller.hasData());
    // The widget's range, resolved once and kept.
    EXPECT_EQ(query.calls[1].range.start, QDateTime(QDate(2024, 3, 1), QTime()));
}

TEST(GraphWithDataQueryController, AFailedQueryShowsTheErrorAndDropsTheData)
{
    FakeQuery query;
    query.rows = rows();
    const ZavorizWidget widget = widgetWith({var("x", "a.b.x")});
    GraphWithDataQueryController controller(widget, query.function());
    controller.updateWidget(widget);
    await(controller.fetchData());
    EXPECT_TRUE(controller.hasData());
    // The flag is read at each call, so the earlier fetches succeeded and only the next one fails.
    query.fail = true;
    const zavoriz::testing::LogCapture log;
    await(controller.fetchData());
    EXPECT_TRUE(log.contains(QStringLiteral("Error fetching graph data: database closed"))) << log.messages().join('\n').toStdString();
    EXPECT_TRUE(controller.hasError());
    // The user sees a fixed sentence; the cause, "database closed", goes to the log alone.
    EXPECT_EQ(controller.errorMessage(), QStringLiteral("Failed to load graph data. Please try again."));
    EXPECT_FALSE(controller.hasData());
    EXPECT_TRUE(controller.variablesWithData().empty());
}

// Filters that leave no row of any query: the records stay (the editors read them) and the
// view shows the no-data notice, which names the filters. A query without filters that finds
// nothing still shows the graph.
struct NoRowsCase {
    // Becomes the suffix of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char *name;
    bool graphFilter;    // a filter on the graph's own list
    bool variableFilter; // a filter on the one variable
    bool rowsFound;
    bool hasData;
};
class GraphWithNoRows : public ::testing::TestWithParam<NoRowsCase> {};

TEST_P(GraphWithNoRows, ShowsTheGraphUnlessFiltersLeftNothing)
{
    const NoRowsCase &c = GetParam();
    FakeQuery query;
    if (c.rowsFound)
        query.rows = rows();
    const ZavorizFilter tag(QStringLiteral("tag"), QuerableItemFilterComparison::Equal, {"race"}, "id");
    ZavorizVariable x = var("x", "a.b.x");
    if (c.variableFilter)
        x.filters = {tag};
    // The second variable never has filters of its own, so a joint query runs in every case; only
    // the graph's list can filter it.
    ZavorizWidget widget = widgetWith({x, var("y", "a.b.y")});
    if (c.graphFilter)
        widget.graphConfiguration->filters = {tag};
    GraphWithDataQueryController controller(widget, query.function());
    controller.updateWidget(widget);
    const auto result = await(controller.fetchData());
    EXPECT_EQ(controller.hasData(), c.hasData);
    // Both variables keep their entry even when hasData() is false, so the result's size does not
    // tell whether there is anything to show.
    EXPECT_EQ(result.size(), 2u);
    EXPECT_FALSE(controller.hasError());
}

// With no rows, the graph is hidden only if each query that ran was filtered. In
// one_variable_filtered_no_rows x is queried with the tag and the joint query without it, so
// hasData stays true; adding the graph filter in both_filtered_no_rows turns it false.
INSTANTIATE_TEST_SUITE_P(Cases, GraphWithNoRows,
                         ::testing::Values(NoRowsCase{"graph_filter_no_rows", true, false, false, false},
                                           NoRowsCase{"graph_filter_rows", true, false, true, true},
                                           NoRowsCase{"unfiltered_no_rows", false, false, false, true},
                                           // The joint query of y runs without filters: its empty answer is
                                           // no filter's doing.
                                           NoRowsCase{"one_variable_filtered_no_rows", false, true, false,
                                                      true},
                                           NoRowsCase{"both_filtered_no_rows", true, true, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GraphWithDataQueryController, AFetchAskedForDuringAFetchRunsOnceAfterIt)
{
    FakeQuery query;
    query.rows = rows();
    query.hold = true;
    const ZavorizWidget widget = widgetWith({var("x", "a.b.x")});
    GraphWithDataQueryController controller(widget, query.function());
    // This starts the first fetch, whose query is held. The two fetchData calls below therefore
    // arrive while it runs and add no query yet, which leaves the count at 1.
    controller.updateWidget(widget);
    auto first = controller.fetchData();
    auto second = controller.fetchData();
    EXPECT_TRUE(controller.isLoading());
    ASSERT_EQ(query.calls.size(), 1u);
    // Watching begins before the release, so a state change caused by it is not lost.
    QSignalSpy state(&controller, &GraphWithDataQueryController::stateChanged);
    query.release();
    // The first fetch ends and the second starts (at once when the worker was quick).
    if (query.held.empty())
        ASSERT_TRUE(state.wait(10000));
    EXPECT_EQ(query.calls.size(), 2u);   // the two asked during the first ran once
    // Holding is still on, so the follow-up query waits as well and needs its own release.
    query.release();
    await(second);
    // Both requests were served by the same follow-up run, so the first future is done once the
    // second is, and no third query follows.
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(query.calls.size(), 2u);
    EXPECT_TRUE(controller.hasData());
}

}  // namespace
}  // namespace zavoriz
