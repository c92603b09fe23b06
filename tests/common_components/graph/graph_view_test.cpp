/*
 * Drives the graph widgets from outside: synthetic daily rows go through SeriesDataProcessor into
 * GraphInputs, a GraphView on an off-screen host draws them, and the tests look at its chart,
 * legend, tags and menus. Some tests save pictures in both themes, others send mouse events to the
 * plot widget and check the day that comes back. The theme and the service registry are shared by
 * the whole process, so helpers and tests that change them also put them back. Geometry and growth
 * are meaningful once the host is shown and pending events have run, which is why the tests keep
 * that order.
 */
#include "common_components/graph/chart/graph_trackball_sync.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/graph/data_processors/series_data_processor.h"
#include "common_components/graph/graph_with_data_query_controller.h"
#include "common_components/graph/views/graph_view.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/day_menu_test_support.h"
#include "support/fixed_date_format.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QDateTime>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <tuple>
#include <memory>

namespace zavoriz {
namespace {

// The window holds 21 calendar days, and its end at 23:00 keeps the last row (21 March, 08:00)
// inside it. Row index d therefore stands for day 1 + d of March, so index 4 is 5 March.
const QDateTime kStart(QDate(2024, 3, 1), QTime(0, 0));
const QDateTime kEnd(QDate(2024, 3, 21), QTime(23, 0));

// The name is what follows the second dot: "garmin.training.distance" gives "distance" and
// "garmin.sleep.hr_max" gives "hr_max". A metric with fewer than three parts would get an empty
// name.
ZavorizVariable variable(const QString &key, const QString &metric, quint32 color, GraphType type = GraphType::Line,
                         CalculationType calc = CalculationType::Sum)
{
    ZavorizVariable v;
    v.key = key;
    v.variable = metric;
    v.name = metric.section('.', 2);
    v.color = color;
    v.type = type;
    v.calculationType = calc;
    return v;
}

// Three weeks of one row a day, values from a smooth curve with a phase per metric.
ValueList dailyRows(const QStringList &metrics, int days = 21)
{
    ValueList rows;
    static const QStringList sports{"run", "bike", "swim"};
    for (int d = 0; d < days; ++d) {
        ValueMap row;
        row.insert("date", kStart.addDays(d).addSecs(8 * 3600).toMSecsSinceEpoch());
        // Values are fixed by the day and the metric's position, so pictures and expectations
        // repeat. They are rounded to one decimal: day 0 gives 5.0 for the first metric, and for
        // the second 5 + 3·sin(1) + 2 = 9.52, stored as 9.5. Changing the order of the metrics
        // changes their values.
        for (int i = 0; i < metrics.size(); ++i)
            row.insert(metrics[i], std::round(10 * (5 + 3 * std::sin(d / 3.0 + i) + i * 2 + (d % 4))) / 10);
        // The sport changes daily in the order run, bike, swim. The graph that is split by sport
        // depends on this column.
        row.insert("garmin.training.sport", sports[d % 3]);
        // The map is moved into the row and is not used again; the next day starts with a new one.
        rows.push_back(Value(std::move(row)));
    }
    return rows;
}

// Turns rows into one processed entry per configured variable, in the configuration's order, so
// entry i belongs to config.variables[i]. With no rows the entries are still there, each built
// from an empty list.
std::vector<ZavorizVariableWithData> process(const GraphConfiguration &config, const ValueList &rows,
                                             const QDateTime &start = kStart, const QDateTime &end = kEnd)
{
    std::vector<ZavorizVariableWithData> out;
    for (const ZavorizVariable &v : config.variables) {
        // Each variable gets its own list: rows without a value for its metric are left out,
        // except for a Range variable, which receives all rows. Rows that hold only tag columns
        // are dropped here as well, so a test about tags has to hand them over separately.
        ValueList own;
        for (const Value &row : rows)
            if (!row[v.variable].isNull() || v.type == GraphType::Range)
                own.push_back(row);
        out.push_back(SeriesDataProcessor::processVariableData({start, end}, config.showMissingPoints, config, own, v));
    }
    return out;
}

// Builds complete inputs for one graph. The same start and end serve the processing and the query
// dates, so the series and the axis range cannot disagree.
GraphInputs inputsFor(const GraphConfiguration &config, const ValueList &rows, const QDateTime &start = kStart,
                      const QDateTime &end = kEnd)
{
    GraphInputs in;
    in.configuration = config;
    in.variablesWithData = process(config, rows, start, end);
    in.queryStartDate = start;
    in.queryEndDate = end;
    in.userDateFormat = QStringLiteral("dd.MM.yyyy HH:mm");
    // The current time is fixed instead of read from the clock, so results do not depend on the
    // day of the run. For kEnd it is 21 March 23:00 plus 13 hours, noon on 22 March, just after
    // the queried window.
    in.now = end.addSecs(13 * 3600);
    return in;
}

// Switches the application's theme for one scope. The destructor applies the dark theme whatever
// was set before, so code after the scope starts from dark.
struct GraphTheme {
    explicit GraphTheme(bool dark) { applyApplicationTheme(dark); }
    ~GraphTheme() { applyApplicationTheme(true); }
};

// Draws the inputs in a new host for each theme, light first, and saves one picture of each.
// `after` runs once per theme, before the picture, so a callback that counts or changes outside
// state sees two calls.
void shoot(const GraphInputs &inputs, const QString &name, QSize size = {900, 420},
           const std::function<void(GraphView &)> &after = {})
{
    for (bool dark : {false, true}) {
        // Declared before the host, so the widgets are created under this theme and are destroyed
        // before it is switched back.
        GraphTheme theme(dark);
        QWidget host;
        // The host counts as shown, with layout and paint events, but no window appears on the
        // screen.
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.setAutoFillBackground(true);
        host.resize(size);
        // The host owns the graph and deletes it at the end of the pass.
        auto *graph = new GraphView(&host);
        graph->setGeometry(0, 0, size.width(), size.height());
        host.show();
        // Set after the host is shown, because a graph that is not yet visible does not start to
        // grow.
        graph->setInputs(inputs);
        // Lets the pending layout and paint events run, so that the chart has its final size and
        // the check for a running animation means something.
        QApplication::processEvents();
        // The picture is of the finished drawing (the 100% graphs always grow in).
        if (graph->chart()->isAnimating()) {
            // The spy exists before the event loop runs again, so the signal cannot be missed. A
            // drawing that has not finished after five seconds fails the test.
            QSignalSpy grown(graph->chart(), &ChartView::animationFinished);
            EXPECT_TRUE(grown.wait(5000));
        }
        if (after)
            after(*graph);
        // Whatever `after` changed, such as a trackball it switched on, has to be painted before
        // the picture is taken.
        QApplication::processEvents();
        // The theme ends the file name, for example "graphs_line_light" and "graphs_line_dark", so
        // the two pictures do not overwrite each other.
        EXPECT_FALSE(testing::saveScreenshot(host, QStringLiteral("graphs_%1_%2").arg(name, dark ? "dark" : "light")).isEmpty());
    }
}

// The common two-variable configuration: distance on the default axis with its average, calories
// on the right axis with a trend line unless the type is Bar. Tests change it by index, so the
// order of the two variables matters.
GraphConfiguration basicConfig(GraphType type)
{
    GraphConfiguration config;
    // This id is also the key under which a graph takes part in the trackball synchronisation.
    // Tests with several graphs at once give each its own id.
    config.id = QStringLiteral("basic");
    config.startYAxisFromZero = false;
    ZavorizVariable a = variable("a", "garmin.training.distance", 0xFF5B8FF9, type);
    ZavorizVariable b = variable("b", "garmin.training.calories", 0xFFFF9845, type);
    a.showAverage = true;
    b.showLinearTrend = type != GraphType::Bar;
    b.yAxisSide = YAxisSide::Right;
    config.variables = {a, b};
    return config;
}

// Covers the four ways a basic graph draws its variables. Apart from the hard checks in `shoot`,
// the result is the set of pictures.
TEST(GraphViews, BasicKindsInBothThemes)
{
    const ValueList rows = dailyRows({"garmin.training.distance", "garmin.training.calories"});
    shoot(inputsFor(basicConfig(GraphType::Line), rows), "line");
    shoot(inputsFor(basicConfig(GraphType::SmoothLine), rows), "spline");
    GraphConfiguration bars = basicConfig(GraphType::Bar);
    // The limit of 9 lies within the distance values: day 0 has 5.0 and day 3 has 5 + 3·sin(1) + 3
    // = 10.5, so bars on both sides of it are drawn.
    bars.variables[0].limits = {GraphLimit{"l", 9, 0xFFF44336, LimitType::MoreThan}};
    bars.startYAxisFromZero = true;
    shoot(inputsFor(bars, rows), "bar");
    shoot(inputsFor(basicConfig(GraphType::Point), rows), "point");
}

// New data grows in once, when the graph first shows it (where the graph animates); drawing
// the same data again after a resize draws it at once.
TEST(GraphViews, NewDataGrowsInOnceAndAResizeDrawsItAtOnce)
{
    // `animate` and `trend` are what a case sets, `grows` is what it expects. A trend line or a
    // 100% kind makes the graph grow even with `animate` off.
    struct Case {
        const char *name;
        BaseGraphType kind;
        bool animate;
        bool trend;
        bool grows;
    };
    const ValueList rows = dailyRows({"garmin.training.distance", "garmin.training.calories"});
    // Trend lines grow in wherever they are drawn, the dashboard too.
    for (const Case &c :
         {Case{"basic in the explorer", BaseGraphType::Basic, true, false, true},
          Case{"basic on the dashboard", BaseGraphType::Basic, false, false, false},
          Case{"basic with a trend on the dashboard", BaseGraphType::Basic, false, true, true},
          Case{"100% columns on the dashboard", BaseGraphType::StackedBar100, false, false, true}}) {
        SCOPED_TRACE(c.name);
        GraphConfiguration config = basicConfig(GraphType::Line);
        config.baseGraphType = c.kind;
        // basicConfig turns the trend on for lines, so it has to be set in each case. Left on, it
        // would make the plain dashboard case grow too.
        config.variables[1].showLinearTrend = c.trend;
        GraphInputs inputs = inputsFor(config, rows);
        inputs.animate = c.animate;
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(900, 420);
        auto *graph = new GraphView(&host);
        graph->setGeometry(0, 0, 900, 420);
        graph->setInputs(inputs); // before it is shown: nothing grows unseen
        EXPECT_FALSE(graph->chart()->isAnimating());
        host.show();
        QApplication::processEvents();
        // The growth starts with the first showing although the inputs were set earlier: they were
        // kept, not drawn and forgotten.
        EXPECT_EQ(graph->chart()->isAnimating(), c.grows);
        // The resize comes while a growth may still be running. It ends that growth, and the chart
        // stands complete at the new size.
        graph->resize(700, 420);
        QApplication::processEvents();
        EXPECT_FALSE(graph->chart()->isAnimating());
        // Setting the inputs again counts as new data even though the values are the same, so the
        // growth starts over. Only a redraw that the graph does by itself skips it.
        graph->setInputs(inputs);
        EXPECT_EQ(graph->chart()->isAnimating(), c.grows);
    }
}

TEST(GraphViews, ATapFindsTheDateOfTheNearestPoint)
{
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(900, 420);
    auto *graph = new GraphView(&host);
    graph->setGeometry(0, 0, 900, 420);
    host.show();
    graph->setInputs(inputsFor(basicConfig(GraphType::Line), dailyRows({"garmin.training.distance", "garmin.training.calories"})));
    QApplication::processEvents();
    // The index counts from zero, so 4 is the fifth row, 5 March. The result is empty when that
    // point is not drawn, hence the check before it is used.
    const std::optional<QPointF> fifth = graph->chart()->drawnPointPixel(0, 4);
    ASSERT_TRUE(fifth);
    // The tap misses the point on purpose, by 3 pixels to the right and 20 upwards. Finding the
    // date also brings up the trackball, which the last check relies on.
    const std::optional<QDateTime> date = graph->findNearestDateFromTap(*fifth + QPointF(3, -20));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->date(), QDate(2024, 3, 5));
    EXPECT_TRUE(graph->chart()->isTrackballVisible());
}

// A tap on a point opens the day's menu; its "Assign Tag" and "Custom Metric Manual Input" run
// what the application installed, for the tapped day, over the graph.
TEST(GraphViews, ATappedDaysMenuOpensTagAssignmentAndManualInputForThatDay)
{
    // Both entries get a new recorder, host and graph, so a menu or a record of the first pass
    // cannot satisfy the second.
    for (const QString &entry : {QStringLiteral("Assign Tag"), QStringLiteral("Custom Metric Manual Input")}) {
        // Created before the graph, so it is in place when the menu runs its entry and outlives
        // the widget that reports to it.
        testing::DayMenuRecorder recorder;
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(1000, 420);
        auto *graph = new GraphView(&host);
        graph->setGeometry(0, 0, 1000, 420);
        host.show();
        graph->setInputs(inputsFor(basicConfig(GraphType::Line), dailyRows({"garmin.training.distance", "garmin.training.calories"})));
        QApplication::processEvents();
        const std::optional<QPointF> fifth = graph->chart()->drawnPointPixel(0, 4);
        ASSERT_TRUE(fifth);
        QWidget *plot = nullptr;
        // The plot is looked up by its class name because this file does not include the plotting
        // library. The click has to go to this inner widget, since a mouse event sent to the graph
        // itself would not reach it.
        for (QWidget *child : graph->chart()->findChildren<QWidget *>())
            if (child->inherits("QCustomPlot"))
                plot = child;
        ASSERT_NE(plot, nullptr);
        // The point's pixel is passed on without mapping, which works as long as the plot and the
        // chart share their top left corner.
        QTest::mouseClick(plot, Qt::LeftButton, {}, fifth->toPoint());
        ASSERT_TRUE(testing::chooseMenuEntry(graph, entry)) << entry.toStdString();
        EXPECT_TRUE(recorder.ranOnly(entry, QDate(2024, 3, 5), graph)) << entry.toStdString();
    }
}

// A graph on a shown host window, its plot widget found.
struct ShownGraph {
    // Shows the host first and then sets the inputs, so on return the graph is laid out and the
    // first drawing has started. It does not wait for a growth to finish; `shoot` does that where
    // the final picture counts.
    explicit ShownGraph(const GraphInputs &inputs, QSize size = {900, 420})
    {
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(size);
        graph = new GraphView(&host);
        graph->setGeometry(0, 0, size.width(), size.height());
        host.show();
        graph->setInputs(inputs);
        QApplication::processEvents();
    }
    QWidget *plot() const { return graph->chart()->plotWidget(); }

    // Owns the graph through Qt's parent relation. The pointer below it is valid as long as this
    // object lives and must not be deleted by a test.
    QWidget host;
    GraphView *graph = nullptr;
};

// A press on a plotted point opens one menu, for the point's day, at the point's x half way down
// the graph (with the trackball synchronisation there to turn points into pixels).
TEST(GraphViews, APointTapOpensOneMenuAtThePointsXHalfWayDown)
{
    // The synchronisation is registered before the graph is created, so that the graph finds it
    // from its first drawing on.
    ServiceRegistry &registry = ServiceRegistry::instance();
    registry.registerNow<GraphTrackballSync>(std::make_shared<GraphTrackballSync>());
    testing::DayMenuRecorder recorder;
    ShownGraph shown(inputsFor(basicConfig(GraphType::Point),
                               dailyRows({"garmin.training.distance", "garmin.training.calories"})));
    GraphView *graph = shown.graph;
    // The point of the first variable furthest from half the height, so a menu at the press
    // and one half way down stand apart.
    int chosen = -1;
    QPointF pixel;
    for (int i = 0; i < 21; ++i)
        if (const auto p = graph->chart()->drawnPointPixel(0, i);
            p && (chosen < 0 || std::abs(p->y() - 210) > std::abs(pixel.y() - 210)))
            chosen = i, pixel = *p;
    ASSERT_GE(chosen, 0);
    // More than 40 pixels from the middle, less the 6 by which the press is shifted, still leaves
    // over 34. A menu opened at the press would clearly fail the 2 pixel tolerance below.
    ASSERT_GT(std::abs(pixel.y() - 210), 40);
    // Has to exist before the click, because the signal is sent while the click is handled.
    QSignalSpy dates(graph, &GraphView::dateTapped);
    // The press lies 6 pixels off the point, towards the middle of the graph. It stays inside the
    // plot even for a point close to its edge, and it shows that an exact hit is not needed.
    QTest::mouseClick(shown.plot(), Qt::LeftButton, {},
                      (pixel + QPointF(0, pixel.y() > 210 ? -6 : 6)).toPoint());
    // The menu does not have to be open when the click returns, so the event loop runs until it
    // is, for ten seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openContextMenu(graph) != nullptr; }, 10000));
    ASSERT_EQ(dates.size(), 1);
    EXPECT_EQ(dates[0][0].toDateTime().date(), QDate(2024, 3, 1).addDays(chosen));
    // The x comes from the point and not from the press, mapped from the chart to the graph and
    // then to the screen. The y is half the graph's height, 210.
    const QPoint expected =
        graph->mapToGlobal(QPoint(graph->chart()->mapTo(graph, pixel.toPoint()).x(), graph->height() / 2));
    const QPoint menuAt = openContextMenu(graph)->pos();
    EXPECT_LE(std::abs(menuAt.x() - expected.x()), 2) << menuAt.x() << " " << expected.x();
    EXPECT_LE(std::abs(menuAt.y() - expected.y()), 2) << menuAt.y() << " " << expected.y();
    ASSERT_TRUE(testing::chooseMenuEntry(graph, QStringLiteral("Assign Tag")));
    EXPECT_TRUE(recorder.ranOnly(QStringLiteral("Assign Tag"), QDate(2024, 3, 1).addDays(chosen), graph));
    // The registry outlives the test, so the synchronisation is taken out again before other tests
    // use it.
    registry.unregister<GraphTrackballSync>();
}

// A tap on a stacked or a scatter graph does nothing (a basic graph over the same rows opens its
// day's menu).
TEST(GraphViews, ATapOnAStackedOrScatterGraphOpensNoMenu)
{
    const ValueList rows = dailyRows({"garmin.training.distance", "garmin.training.calories"});
    // The basic graph is the control: the same click in the same place yields a date there, so
    // silence from the other kinds comes from their kind and not from a bad position.
    for (BaseGraphType type :
         {BaseGraphType::Basic, BaseGraphType::StackedBar, BaseGraphType::StackedBar100,
          BaseGraphType::StackedArea, BaseGraphType::StackedArea100, BaseGraphType::Scatter}) {
        SCOPED_TRACE(int(type));
        GraphConfiguration config = basicConfig(GraphType::Line);
        config.baseGraphType = type;
        ShownGraph shown(inputsFor(config, rows));
        QSignalSpy dates(shown.graph, &GraphView::dateTapped);
        QTest::mouseClick(shown.plot(), Qt::LeftButton, {}, shown.plot()->rect().center());
        // Can be checked right after the click, without waiting, because the date is reported
        // during the click and the menu opens later.
        EXPECT_EQ(dates.size(), type == BaseGraphType::Basic ? 1 : 0);
        if (type == BaseGraphType::Basic) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return openContextMenu(shown.graph) != nullptr; }, 10000));
            // The menu is closed, and its end awaited, while its graph still exists. The next pass
            // then starts without an open menu.
            openContextMenu(shown.graph)->close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return openContextMenu(shown.graph) == nullptr; }, 10000));
        }
    }
}

// The leading graph keeps the point under its trackball in its widget's controller; a tap that
// finds no nearest point (here: a graph whose variables have no rows) opens the menu of that
// point's day; without a kept point it opens none.
TEST(GraphViews, ATapWithoutANearestPointFallsBackToTheTrackballPoint)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    registry.registerNow<GraphTrackballSync>(std::make_shared<GraphTrackballSync>());
    GraphTrackballSync &sync = registry.get<GraphTrackballSync>();
    // The controller needs a query to be constructed. This one answers at once with no rows; the
    // test uses the controller only as the place that keeps the trackball point.
    const GraphMetricQuery noQuery = [](const QStringList &, const DateTimeRange &,
                                        const std::optional<ZavorizFilters> &) {
        return QtFuture::makeReadyFuture(ValueList{});
    };
    // Declared outside the blocks below, because it must outlive the graphs that hold a pointer to
    // it and carries the point from the first graph to the second.
    GraphWithDataQueryController controller(ZavorizWidget{}, noQuery);
    {
        ShownGraph drawn(inputsFor(basicConfig(GraphType::Line),
                                   dailyRows({"garmin.training.distance", "garmin.training.calories"})));
        drawn.graph->setTrackballPointStore(&controller);
        // Entering the plot makes this graph the leader, and only a leading graph stores its
        // point. Without this event the move below would leave the controller empty.
        QEnterEvent enter(QPointF(100, 100), QPointF(100, 100), drawn.plot()->mapToGlobal(QPointF(100, 100)));
        QApplication::sendEvent(drawn.plot(), &enter);
        ASSERT_TRUE(sync.isLeader(QStringLiteral("basic")));
        // Row 5 lies at 6 March, 08:00, so the time asked for is exactly that of a drawn point.
        const QPointF pixel = *drawn.graph->chart()->nearestPointPixel(
            double(kStart.addDays(5).addSecs(8 * 3600).toMSecsSinceEpoch()));
        QMouseEvent move(QEvent::MouseMove, pixel, drawn.plot()->mapToGlobal(pixel), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(drawn.plot(), &move);
        ASSERT_TRUE(controller.trackballPoint());
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(controller.trackballPoint()->x())).date(),
                  QDate(2024, 3, 6));
        // The pointer leaves and the graph is destroyed at the end of the block, yet the point
        // stays in the controller. The next part depends on that.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(drawn.plot(), &leave);
    }
    for (const bool kept : {true, false}) {
        testing::DayMenuRecorder recorder;
        // Without rows both variables still have entries, but their series are empty, so there is
        // no point to be near.
        GraphInputs empty = inputsFor(basicConfig(GraphType::Line), {});
        ShownGraph shown(empty);
        // The two passes differ only in this: with the store attached the click has 6 March to
        // fall back on, without it there is no day at all.
        if (kept)
            shown.graph->setTrackballPointStore(&controller);
        // Makes sure that the click really takes the fallback path. If a point were found here,
        // the menu below would prove nothing.
        ASSERT_FALSE(shown.graph->findNearestDateFromTap(QPointF(300, 150)));
        QTest::mouseClick(shown.plot(), Qt::LeftButton, {}, QPoint(300, 150));
        if (kept) {
            ASSERT_TRUE(testing::chooseMenuEntry(shown.graph, QStringLiteral("Assign Tag")));
            EXPECT_TRUE(recorder.ranOnly(QStringLiteral("Assign Tag"), QDate(2024, 3, 6), shown.graph));
        } else {
            QApplication::processEvents();
            EXPECT_EQ(openContextMenu(shown.graph), nullptr);
        }
    }
    registry.unregister<GraphTrackballSync>();
}

TEST(GraphViews, RangeGraph)
{
    GraphConfiguration config;
    config.id = QStringLiteral("range");
    config.baseGraphType = BaseGraphType::Range;
    ZavorizVariable range = variable("r", "garmin.sleep.hr", 0xFF6F5EF9, GraphType::Range, CalculationType::Average);
    range.name = QStringLiteral("Heart rate");
    ZavorizVariable high = variable("h", "garmin.sleep.hr_max", 0, GraphType::Line, CalculationType::Max);
    // The position matches the place in rangeVariables: the maximum comes first and the minimum
    // second.
    high.position = 0;
    ZavorizVariable low = variable("l", "garmin.sleep.hr_min", 0, GraphType::Line, CalculationType::Min);
    low.position = 1;
    range.rangeVariables = {high, low};
    config.variables = {range};
    ValueList rows = dailyRows({"garmin.sleep.hr_max", "garmin.sleep.hr_min", "garmin.sleep.hr"});
    // The shifts keep the upper bound above the lower one on all days. The first is at least 5 - 3
    // + 60 = 62 and the second at most 7 + 3 + 3 + 45 = 58, so no bar is turned upside down.
    for (Value &row : rows)
        row["garmin.sleep.hr_max"] = row["garmin.sleep.hr_max"].toDouble() + 60,
        row["garmin.sleep.hr_min"] = row["garmin.sleep.hr_min"].toDouble() + 45;
    shoot(inputsFor(config, rows), "range");
}

// Builds a range variable from the first `rangeVariables` metrics, in the order maximum, minimum,
// average. The count must lie between 0 and 3, because the table below has three entries and the
// loop does not check it.
GraphConfiguration rangeConfig(int rangeVariables)
{
    GraphConfiguration config;
    config.id = QStringLiteral("range");
    config.baseGraphType = BaseGraphType::Range;
    ZavorizVariable range =
        variable("r", "garmin.sleep.hr", 0xFF6F5EF9, GraphType::Range, CalculationType::Average);
    range.name = QStringLiteral("Heart rate");
    static const char *metrics[] = {"garmin.sleep.hr_max", "garmin.sleep.hr_min", "garmin.sleep.hr_avg"};
    for (int i = 0; i < rangeVariables; ++i) {
        ZavorizVariable v =
            variable(QString::number(i), metrics[i], 0, GraphType::Line, CalculationType::Max);
        v.position = i;
        range.rangeVariables.push_back(v);
    }
    config.variables = {range};
    return config;
}

// The boxes of the legend texts that start with `prefix`, in drawing order.
std::vector<QRectF> legendBoxes(const GraphView &graph, const QString &prefix)
{
    std::vector<QRectF> boxes;
    for (const GraphView::LegendText &t : graph.legendTexts())
        if (t.text.startsWith(prefix))
            boxes.push_back(t.box);
    return boxes;
}

// A label's maximum, average and minimum stand 16 pixels apart (12 in a range label's block), and
// a range label's blocks wrap where the legend is too narrow for them side by side: 16 apart in a
// line, 8 between lines, each within the legend's width.
TEST(GraphViews, LegendFiguresKeepTheirSpacingAndRangeBlocksWrap)
{
    {
        ShownGraph shown(inputsFor(basicConfig(GraphType::Line),
                                   dailyRows({"garmin.training.distance", "garmin.training.calories"})));
        // Each of the two variables contributes one box per figure. The gap is measured from the
        // right edge of one text to the left edge of the next, with half a pixel allowed for
        // rounding.
        const auto max = legendBoxes(*shown.graph, "max: "), avg = legendBoxes(*shown.graph, "avg: "),
                   min = legendBoxes(*shown.graph, "min: ");
        ASSERT_EQ(max.size(), 2u);
        ASSERT_EQ(avg.size(), 2u);
        ASSERT_EQ(min.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(avg[i].left() - max[i].right(), 16, 0.5);
            EXPECT_NEAR(min[i].left() - avg[i].right(), 16, 0.5);
            EXPECT_EQ(avg[i].top(), max[i].top());
        }
    }
    ValueList rows =
        dailyRows({"garmin.sleep.hr_max", "garmin.sleep.hr_min", "garmin.sleep.hr_avg", "garmin.sleep.hr"});
    struct Case {
        int width;
        bool oneLine;
    };
    // The same three blocks are laid out twice: 900 pixels hold them side by side, 240 force each
    // onto its own line.
    for (const Case &c : {Case{900, true}, Case{240, false}}) {
        SCOPED_TRACE(c.width);
        ShownGraph shown(inputsFor(rangeConfig(3), rows), QSize(c.width, 420));
        const auto max = legendBoxes(*shown.graph, "max: "), avg = legendBoxes(*shown.graph, "avg: "),
                   min = legendBoxes(*shown.graph, "min: ");
        ASSERT_EQ(max.size(), 3u);
        ASSERT_EQ(min.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(avg[i].left() - max[i].right(), 12, 0.5);
            EXPECT_NEAR(min[i].left() - avg[i].right(), 12, 0.5);
            EXPECT_LE(min[i].right(), c.width + 0.5);
        }
        // A block is two lines of the small label font high. With a line height of 14, for
        // example, the tops of wrapped blocks lie 2·14 + 8 = 36 pixels apart.
        const double blockHeight = 2 * QFontMetricsF(textFont(TextStyle::SmallLabel)).height();
        for (size_t i = 1; i < 3; ++i) {
            if (c.oneLine) {
                EXPECT_EQ(max[i].top(), max[0].top());
                // Measured from the last figure of the block before, which may end short of that
                // block's edge, so 16 is a lower limit here and not an exact distance.
                EXPECT_GE(max[i].left() - min[i - 1].right(), 16 - 0.5);
            } else {
                EXPECT_NEAR(max[i].top() - max[i - 1].top(), blockHeight + 8, 0.5);
                EXPECT_EQ(max[i].left(), max[0].left());
            }
        }
    }
}

// A range metric without its two metrics: the hint over the chart reads "Select range metrics"
// in one line where it fits, else in two, the second cut with an ellipsis only where two are too
// narrow.
TEST(GraphViews, TheRangeHintTakesUpToTwoLines)
{
    GraphConfiguration config;
    config.id = QStringLiteral("range_hint");
    const ZavorizVariable range =
        variable("r", "garmin.sleep.hr", 0xFF6F5EF9, GraphType::Range, CalculationType::Average);
    // The range variable has no rangeVariables, which is what calls up the hint. The second
    // variable is complete, so there is a chart for the hint to lie over.
    config.variables = {range, variable("d", "garmin.training.distance", 0xFF5B8FF9)};
    const GraphInputs inputs = inputsFor(config, dailyRows({"garmin.training.distance", "garmin.sleep.hr"}));
    const QString full = QStringLiteral("Select range metrics");
    struct Case {
        int width;
        int lines;
        bool whole;
    };
    // The text may use the width less 56 pixels: 844, 94 and 64 for the three cases. `whole` tells
    // whether the words survive without being cut.
    for (const Case &c : {Case{900, 1, true}, Case{150, 2, true}, Case{120, 2, false}}) {
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(c.width, 300);
        auto *graph = new GraphView(&host);
        graph->setGeometry(0, 0, c.width, 300);
        host.show();
        graph->setInputs(inputs);
        QApplication::processEvents();
        const QStringList lines = graph->rangeHintLines();
        EXPECT_EQ(lines.size(), c.lines) << c.width << ": " << lines.join('|').toStdString();
        // Joining the lines with a space gives back the full text only if it was broken at a space
        // and nothing was cut, so one comparison covers both.
        EXPECT_EQ(lines.join(QLatin1Char(' ')) == full, c.whole) << lines.join('|').toStdString();
        // The check for an empty list keeps `last()` from being called on it; a missing hint is
        // already reported by the line count above.
        if (!c.whole && !lines.isEmpty())
            EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…"))) << lines.join('|').toStdString();
        const QFontMetricsF metrics(textFont(TextStyle::SmallBody));
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), c.width - 56) << line.toStdString();
    }
}

TEST(GraphViews, ScatterGraph)
{
    GraphConfiguration config;
    config.id = QStringLiteral("scatter");
    config.baseGraphType = BaseGraphType::Scatter;
    ZavorizVariable a = variable("a", "garmin.training.distance", 0xFF1E9493);
    a.showLinearTrend = true;
    config.variables = {a, variable("b", "garmin.training.calories", 0xFFFF9845)};
    ValueList rows = dailyRows({"garmin.training.distance", "garmin.training.calories"});
    // Rows 0, 5, 10, 15 and 20 get a tag, so the picture shows tagged and plain points together.
    // The columns are added before the inputs are built, so they pass through the processing with
    // the rows.
    for (int i = 0; i < int(rows.size()); i += 5) {
        rows[i]["tag.abstractTagId"] = QStringLiteral("sauna");
        rows[i]["tag.color"] = QStringLiteral("0xFFE91E63");
    }
    shoot(inputsFor(config, rows), "scatter");
}

TEST(GraphViews, StackedGraphs)
{
    // Only 14 of the window's 21 days have rows, so the stacked graphs also show how they treat a
    // week without data at the end.
    const ValueList rows = dailyRows({"garmin.training.distance", "garmin.training.calories"}, 14);
    GraphConfiguration config;
    config.variables = {variable("a", "garmin.training.distance", 0xFF5B8FF9),
                        variable("b", "garmin.training.calories", 0xFF5AD8A6)};
    for (auto [type, name] : {std::pair{BaseGraphType::StackedBar, "stacked_bar"},
                              std::pair{BaseGraphType::StackedBar100, "stacked_bar_100"},
                              std::pair{BaseGraphType::StackedArea, "stacked_area"},
                              std::pair{BaseGraphType::StackedArea100, "stacked_area_100"}}) {
        // One configuration is reused for the four kinds. Type and id change together, so the id
        // agrees with the name of the picture.
        config.baseGraphType = type;
        config.id = QString::fromLatin1(name);
        shoot(inputsFor(config, rows), QString::fromLatin1(name));
    }
    // Split by sport.
    GraphConfiguration split = config;
    // The copy still has the last type of the loop above, StackedArea100, so the type has to be
    // set again.
    split.baseGraphType = BaseGraphType::StackedBar;
    split.variables = {variable("a", "garmin.training.distance", 0xFF5B8FF9)};
    // One metric is divided by the sport column instead of stacking two metrics. With one row a
    // day, each bar consists of that day's sport alone.
    split.stackedColumn = QStringLiteral("garmin.training.sport");
    split.id = QStringLiteral("stacked_bar_split");
    shoot(inputsFor(split, rows), "stacked_bar_split");
}

// Ten years of daily values: a yearly wave, a slow rise and a weekly pattern, with a gap of
// two months in 2019 (an injury).
ValueList tenYearsOfRows(const QDate &first, int days)
{
    ValueList rows;
    for (int d = 0; d < days; ++d) {
        const QDate day = first.addDays(d);
        // The upper limit is exclusive, so 1 July has a row again and 61 days are missing. The
        // counter runs on through the gap, which keeps the yearly wave and the weekly pattern in
        // step afterwards.
        if (day >= QDate(2019, 5, 1) && day < QDate(2019, 7, 1))
            continue;
        ValueMap row;
        row.insert("date", QDateTime(day, QTime(7, 30)).toMSecsSinceEpoch());
        // Every seventh day gets 25 more. On day 6 this gives 40 + 1.55 + 0.03 + 25 = 66.58,
        // stored as 66.6, and the calories are 66.58·9 + 40, rounded to 639.
        const double wave = 40 + 15 * std::sin(d * 2 * M_PI / 365.25) + d / 200.0 + (d % 7 == 6 ? 25 : 0);
        row.insert("garmin.training.distance", std::round(wave * 10) / 10);
        row.insert("garmin.training.calories", std::round(wave * 9 + (d % 5) * 40));
        rows.push_back(Value(std::move(row)));
    }
    return rows;
}

TEST(GraphViews, TenYearsOnEveryDateAxis)
{
    const QDate first(2015, 1, 1);
    // daysTo does not count the last day, hence the 1: from 1 January 2015 to 31 December 2024
    // there are 3653 days.
    const int days = int(first.daysTo(QDate(2024, 12, 31))) + 1;
    const ValueList rows = tenYearsOfRows(first, days);
    const QDateTime start(first, QTime(0, 0));
    const QDateTime end(QDate(2024, 12, 31), QTime(23, 59, 59));
    for (auto [axis, type, name] : {std::tuple{GraphXAxisType::Date, GraphType::Line, "ten_years_day_line"},
                                    std::tuple{GraphXAxisType::Week, GraphType::Bar, "ten_years_week_bar"},
                                    std::tuple{GraphXAxisType::Month, GraphType::Bar, "ten_years_month_bar"},
                                    std::tuple{GraphXAxisType::Month, GraphType::SmoothLine, "ten_years_month_spline"}}) {
        GraphConfiguration config = basicConfig(type);
        config.id = QString::fromLatin1(name);
        config.xAxisType = axis;
        // Bars start at zero, so that their length shows the value; lines may use the full height
        // for the range of the data.
        config.startYAxisFromZero = type == GraphType::Bar;
        const GraphInputs inputs = inputsFor(config, rows, start, end);
        ASSERT_EQ(inputs.variablesWithData.size(), 2u);
        // The limits sit just below what the rows must give: 3653 - 61 = 3592 days, or 120 - 2 =
        // 118 months. A series thinned out or cut short on the way would fall under them.
        EXPECT_GT(inputs.variablesWithData[0].seriesData.size(), axis == GraphXAxisType::Date ? 3500u : 100u) << name;
        shoot(inputs, QString::fromLatin1(name), {1200, 420});
    }
    GraphConfiguration stacked;
    stacked.id = QStringLiteral("ten_years_stacked_area");
    stacked.baseGraphType = BaseGraphType::StackedArea;
    stacked.xAxisType = GraphXAxisType::Month;
    stacked.variables = {variable("a", "garmin.training.distance", 0xFF5B8FF9),
                         variable("b", "garmin.training.calories", 0xFF5AD8A6)};
    shoot(inputsFor(stacked, rows, start, end), QStringLiteral("ten_years_stacked_area"), {1200, 420});
}

ValueList taggedRows()
{
    ValueList rows = dailyRows({"garmin.training.distance"}, 14);
    // A tag row has a time and tag columns but no metric, and its start time equals its date.
    auto tagRow = [](int day, int hour, const char *id, const char *name, const char *color) {
        return Value::map({{"date", kStart.addDays(day).addSecs(hour * 3600).toMSecsSinceEpoch()},
                           {"oura.tag.abstract_tag_id", id},
                           {"oura.tag.custom_name", name},
                           {"oura.tag.color", color},
                           {"oura.tag.start_time", kStart.addDays(day).addSecs(hour * 3600).toMSecsSinceEpoch()}});
    };
    const char *ids[] = {"sauna", "alcohol", "late_meal", "travel", "sick"};
    const char *colors[] = {"0xFFE91E63", "0xFF9C27B0", "0xFFFF9800", "0xFF2196F3", "0xFF607D8B"};
    // Five tags fall on 4 March, at 9 to 13 o'clock, which is more than a day's chips have room
    // for. The single tag of 10 March is the case that needs no summary chip.
    for (int i = 0; i < 5; ++i)
        rows.push_back(tagRow(3, 9 + i, ids[i], ids[i], colors[i]));
    rows.push_back(tagRow(9, 10, "yoga", "yoga", "0xFF4CAF50"));
    return rows;
}

TEST(GraphViews, TagOverlays)
{
    GraphConfiguration config = basicConfig(GraphType::Line);
    config.variables.resize(1);
    config.variables[0].showAverage = false;
    config.showTags = true;
    config.id = QStringLiteral("tags");
    ValueList rows = taggedRows();
    // The processing keeps only rows with a distance, so the tag rows are lost at this step. That
    // is why the raw rows are put back by hand below.
    GraphInputs inputs = inputsFor(config, rows);
    // The tag rows reach the graph with the variable's rows.
    inputs.variablesWithData.edit()[0].rawData = rows;
    // Filled inside the callback and checked after it, so the test also fails if the callback was
    // not run.
    int markers = 0;
    shoot(inputs, "tags_under_x_axis", {900, 420}, [&](GraphView &graph) {
        EXPECT_EQ(graph.build().tags.size(), 6u);
        markers = int(graph.build().tags.size());
        // The chips (three of the fullest day and its "+2 more") lie below the chart with its
        // axis labels and above the legend.
        const int chartBottom = graph.chart()->geometry().bottom();
        // The legend stands at the bottom of the graph, so its top is the graph's height less its
        // own.
        const double legendTop = graph.height() - graph.findChild<QWidget *>(QStringLiteral("GraphLegend"))->height();
        // Six tags give five chips: three and the summary for 4 March, and one for 10 March.
        ASSERT_EQ(graph.tagPositions().size(), 5u);
        for (const TagPosition &p : graph.tagPositions()) {
            // A chip is 24 pixels high and `y` is its top, so it has to begin below the chart and
            // end no lower than the top of the legend.
            EXPECT_GT(p.y, chartBottom) << p.tagId.toStdString();
            EXPECT_LE(p.y + 24, legendTop + 0.5) << p.tagId.toStdString();
        }
    });
    EXPECT_EQ(markers, 6);
    inputs.configuration.tagDisplayConfig.mode = TagDisplayMode::SidebarOverlay;
    shoot(inputs, "tags_sidebar");
}

TEST(GraphViews, CorrelationHeatmap)
{
    GraphConfiguration config = basicConfig(GraphType::Line);
    config.variables.push_back(variable("c", "garmin.training.duration", 0xFF945FB9));
    // Undoes the right axis that basicConfig gives to the second variable.
    config.variables[1].yAxisSide = YAxisSide::Left;
    config.showCorrelations = true;
    config.correlationMode = CorrelationMode::Heatmap;
    config.id = QStringLiteral("heat");
    const ValueList rows = dailyRows({"garmin.training.distance", "garmin.training.calories", "garmin.training.duration"});
    shoot(inputsFor(config, rows), "correlation_heatmap", {900, 560}, [](GraphView &graph) {
        EXPECT_EQ(graph.build().correlation.kind, CorrelationDisplay::Kind::Heatmap);
        // One row for each of the three variables.
        EXPECT_EQ(graph.build().correlation.heatmap.rowNames.size(), 3);
    });
}

// A legend taller than its first guess takes height from the chart: the x axis labels go where
// the chart keeps less than their room, and stay where it keeps enough.
TEST(GraphViews, ATallLegendHidesTheXLabelsOnlyWhereTheChartLosesTheirRoom)
{
    GraphConfiguration config = basicConfig(GraphType::Line);
    config.variables.push_back(variable("c", "garmin.training.duration", 0xFF945FB9));
    config.showCorrelations = true;
    config.correlationMode = CorrelationMode::Heatmap;
    const GraphInputs inputs = inputsFor(
        config,
        dailyRows({"garmin.training.distance", "garmin.training.calories", "garmin.training.duration"}));
    // Only the height differs between the passes, so a change in the labels comes from the room
    // left to the chart and not from the data.
    for (const auto &[height, labels] : {std::pair{300, false}, std::pair{560, true}}) {
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(900, height);
        auto *graph = new GraphView(&host);
        graph->setGeometry(0, 0, 900, height);
        host.show();
        graph->setInputs(inputs);
        QApplication::processEvents();
        const QWidget *legend = graph->findChild<QWidget *>(QStringLiteral("GraphLegend"));
        ASSERT_NE(legend, nullptr);
        // Confirms in both passes that the legend really is tall. Without this, visible labels at
        // 560 could simply mean that the heatmap was absent.
        EXPECT_GT(legend->height(), 50) << height;
        EXPECT_EQ(graph->build().chart.axes.front().visible, labels) << height;
    }
}

TEST(GraphViews, TrackballAndNoData)
{
    const GraphInputs inputs = inputsFor(basicConfig(GraphType::Line), dailyRows({"garmin.training.distance", "garmin.training.calories"}));
    shoot(inputs, "trackball", {900, 420}, [](GraphView &graph) {
        // This is midnight of 8 March, while the points lie at 08:00. The nearest is the one of
        // the same day, 8 hours away, against 16 for the day before.
        const double x = double(kStart.addDays(7).toMSecsSinceEpoch());
        const auto pixel = graph.chart()->nearestPointPixel(x);
        ASSERT_TRUE(pixel);
        graph.chart()->showTrackballAt(*pixel);
        EXPECT_TRUE(graph.chart()->isTrackballVisible());
        // The header leaves out the time of day although the format contains "HH:mm".
        EXPECT_EQ(graph.chart()->trackballLabel().header, QStringLiteral("08.03.2024"));
    });
    // The notice is a widget of its own and not a GraphView, so `shoot` cannot draw it and the
    // theme loop is repeated here.
    for (bool dark : {false, true}) {
        GraphTheme theme(dark);
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.setAutoFillBackground(true);
        host.resize(600, 260);
        auto *notice = new GraphNoDataView(&host);
        notice->setGeometry(0, 0, 600, 260);
        host.show();
        QApplication::processEvents();
        EXPECT_FALSE(testing::saveScreenshot(host, QStringLiteral("graphs_no_data_%1").arg(dark ? "dark" : "light")).isEmpty());
    }
}

// A graph given no date format of its own shows its dates in the one the user chose in the
// settings, and follows a change of it.
TEST(GraphViews, TrackballDatesFollowTheUsersDateFormat)
{
    testing::ScopedDateFormat format(QStringLiteral("dd.MM.yyyy HH:mm"));
    // The registry hands out the interface, but the pattern can be changed only on the test's own
    // type, hence the cast. The null check covers another source being registered.
    auto *source =
        dynamic_cast<testing::FixedDateFormat *>(ServiceRegistry::instance().find<DateFormatSource>());
    ASSERT_NE(source, nullptr);
    GraphInputs inputs = inputsFor(basicConfig(GraphType::Line), dailyRows({"garmin.training.distance"}));
    // inputsFor fills in a format, and that one would win. Cleared, the graph has to ask the
    // registered source.
    inputs.userDateFormat.clear();
    GraphView graph;
    graph.setAttribute(Qt::WA_DontShowOnScreen);
    graph.resize(900, 420);
    graph.show();
    graph.setInputs(inputs);
    QApplication::processEvents();
    const double x = double(kStart.addDays(7).toMSecsSinceEpoch());
    // Calls the label builder directly with a time, so no trackball has to be visible. The
    // description is fetched anew on each call, which lets the second check see the changed
    // pattern.
    auto header = [&] {
        const ChartTrackballSpec &trackball = graph.build().chart.trackball;
        return trackball.labelBuilder ? trackball.labelBuilder(TrackballInfo{x, {}}).header : QString();
    };
    EXPECT_EQ(header(), QStringLiteral("08.03.2024"));
    source->setPattern(QStringLiteral("MM/dd/yyyy"));
    // The change may reach the graph through the event loop, so pending events run before the
    // header is read again.
    QApplication::processEvents();
    EXPECT_EQ(header(), QStringLiteral("03/08/2024"));
}

// The pointer enters the graph's plot, as a mouse would.
void enterPlot(GraphView &graph)
{
    QWidget *plot = graph.chart()->plotWidget();
    // Sent straight to the plot, so the effect, becoming the leader, is there when the function
    // returns. The real pointer does not matter.
    QEnterEvent enter(QPointF(100, 100), QPointF(100, 100), plot->mapToGlobal(QPointF(100, 100)));
    QApplication::sendEvent(plot, &enter);
}

// Moves the pointer over the graph's point of the given day; true once the synchronisation has
// mirrored the move.
bool moveTrackballToDay(GraphView &graph, GraphTrackballSync &sync, int day)
{
    QWidget *plot = graph.chart()->plotWidget();
    // The result is used without a check, so the graph must have been drawn with at least one
    // point. The time is midnight, and the nearest point of the daily rows is that day's, at
    // 08:00.
    const QPointF pixel = *graph.chart()->nearestPointPixel(double(kStart.addDays(day).toMSecsSinceEpoch()));
    QMouseEvent move(QEvent::MouseMove, pixel, plot->mapToGlobal(pixel), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The mirroring follows later than the move. The spy is set up before the event, and the wait
    // ends with false after ten seconds.
    QSignalSpy mirrored(&sync, &GraphTrackballSync::trackballsMirrored);
    QApplication::sendEvent(plot, &move);
    return mirrored.wait(10000);
}

// The no-data notice keeps its text to three lines of its width; where they cannot hold it,
// the third ends in "…" instead of the text being cut off unmarked.
TEST(GraphViews, TheNoDataNoticeFitsItsTextInThreeLinesEndingInAnEllipsis)
{
    const QString full = QString::fromUtf8(kNoDataText);
    struct Case {
        QSize size;
        bool whole;
    };
    // The sizes go down from ample to very small. The first three must keep the full text, the
    // last two are too narrow for it even on three lines.
    for (const Case &c : {Case{{900, 260}, true}, Case{{600, 260}, true}, Case{{220, 160}, true},
                          Case{{130, 110}, false}, Case{{90, 90}, false}}) {
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(c.size);
        auto *notice = new GraphNoDataView(&host);
        notice->setGeometry(QRect(QPoint(0, 0), c.size));
        host.show();
        QApplication::processEvents();
        const QLabel *text = notice->textLabel();
        // The label holds the line breaks as part of its text, so the lines checked here are
        // exactly those shown, without any wrapping by the label.
        const QStringList lines = text->text().split(QLatin1Char('\n'));
        const QFontMetrics metrics(text->font());
        EXPECT_LE(lines.size(), 3) << c.size.width();
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), text->width()) << line.toStdString();
        EXPECT_EQ(lines.join(QLatin1Char(' ')) == full, c.whole) << text->text().toStdString();
        if (!c.whole)
            EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…"))) << text->text().toStdString();
        // The last line needs no leading below it. With a spacing of 15 and a leading of 1, three
        // lines need 3·15 - 1 = 44 pixels.
        EXPECT_GE(text->height(), metrics.lineSpacing() * int(lines.size()) - metrics.leading())
            << "every line shown at " << c.size.width() << "x" << c.size.height();
        // The tooltip offers the full text only where the label had to cut it, and is empty
        // otherwise.
        EXPECT_EQ(text->toolTip(), c.whole ? QString() : full);
    }
}

TEST(GraphViews, LeaderTrackballMovesTheOtherGraphAndLeavingHidesAll)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    registry.registerNow<GraphTrackballSync>(std::make_shared<GraphTrackballSync>());
    GraphTrackballSync &sync = registry.get<GraphTrackballSync>();
    const ValueList rows = dailyRows({"garmin.training.distance", "garmin.training.calories"});
    GraphConfiguration first = basicConfig(GraphType::Line);
    // The two ids must differ, because the synchronisation tells the graphs apart by them.
    first.id = QStringLiteral("first");
    GraphConfiguration second = basicConfig(GraphType::Bar);
    second.id = QStringLiteral("second");
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(900, 800);
    auto *one = new GraphView(&host);
    one->setGeometry(0, 0, 900, 400);
    auto *two = new GraphView(&host);
    two->setGeometry(0, 400, 900, 400);
    host.show();
    one->setInputs(inputsFor(first, rows));
    two->setInputs(inputsFor(second, rows));
    QApplication::processEvents();

    enterPlot(*one);
    EXPECT_TRUE(sync.isLeader(QStringLiteral("first")));
    ASSERT_TRUE(moveTrackballToDay(*one, sync, 5));
    EXPECT_TRUE(two->chart()->isTrackballVisible());
    // Both graphs are drawn from the same rows, so the mirrored time matches a point of the second
    // graph exactly and can be compared without a tolerance.
    EXPECT_EQ(two->chart()->trackballInfo().x, one->chart()->trackballInfo().x);

    // Leaving takes effect while the event is handled: the leader is released and both trackballs
    // are gone without another turn of the event loop.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(one->chart()->plotWidget(), &leave);
    EXPECT_FALSE(sync.isLeader(QStringLiteral("first")));
    EXPECT_FALSE(two->chart()->isTrackballVisible());
    EXPECT_FALSE(one->chart()->isTrackballVisible());
    registry.unregister<GraphTrackballSync>();
}

// A dashboard's time graphs and a scatter graph made from a copy of one of them (so of the same
// configuration id): the scatter graph's x axis is a variable, so it takes no part in the
// trackball synchronisation and takes nobody's registration.
TEST(GraphViews, AScatterGraphTakesNoPartInTheTrackballSync)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    registry.registerNow<GraphTrackballSync>(std::make_shared<GraphTrackballSync>());
    GraphTrackballSync &sync = registry.get<GraphTrackballSync>();
    const ValueList rows = dailyRows({"garmin.training.distance", "garmin.training.calories"});
    GraphConfiguration time = basicConfig(GraphType::Line);
    time.id = QStringLiteral("time");
    GraphConfiguration other = basicConfig(GraphType::Bar);
    other.id = QStringLiteral("other");
    // The copy keeps the id "time", which is the collision under test: two graphs of one
    // configuration, of which only the first may be registered.
    GraphConfiguration scatter = time;
    scatter.baseGraphType = BaseGraphType::Scatter;
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(900, 900);
    auto *timeGraph = new GraphView(&host);
    timeGraph->setGeometry(0, 0, 900, 300);
    auto *otherGraph = new GraphView(&host);
    otherGraph->setGeometry(0, 300, 900, 300);
    auto *scatterGraph = new GraphView(&host);
    scatterGraph->setGeometry(0, 600, 900, 300);
    // Gets no geometry because only its key is of interest. It shows that two scatter graphs of
    // one configuration do not share a key.
    auto *secondScatter = new GraphView(&host);
    host.show();
    timeGraph->setInputs(inputsFor(time, rows));
    otherGraph->setInputs(inputsFor(other, rows));
    scatterGraph->setInputs(inputsFor(scatter, rows));
    secondScatter->setInputs(inputsFor(scatter, rows));
    QApplication::processEvents();

    EXPECT_TRUE(scatterGraph->graphKey().startsWith(QStringLiteral("scatter_graph_")));
    EXPECT_NE(scatterGraph->graphKey(), secondScatter->graphKey());
    EXPECT_FALSE(sync.hasGraph(scatterGraph->graphKey()));
    // Four graphs exist but only the two time graphs are registered. The next line checks that
    // "time" leads to the line graph's chart, although the scatter graphs got their inputs later.
    EXPECT_EQ(sync.chartControllerCount(), 2);
    EXPECT_EQ(sync.chartController(QStringLiteral("time")), timeGraph->chart());

    // The other time graph leads: the first follows, the scatter graph shows nothing.
    enterPlot(*otherGraph);
    ASSERT_TRUE(moveTrackballToDay(*otherGraph, sync, 5));
    EXPECT_TRUE(timeGraph->chart()->isTrackballVisible());
    EXPECT_EQ(timeGraph->chart()->trackballInfo().x, otherGraph->chart()->trackballInfo().x);
    EXPECT_FALSE(scatterGraph->chart()->isTrackballVisible());

    // Closing a scatter graph leaves the time graph of its configuration registered.
    delete scatterGraph;
    // Had the scatter graph signed itself off under its configuration id, the time graph's entry
    // would be gone now. The host drops the deleted child from its list, so it is not deleted
    // twice.
    EXPECT_EQ(sync.chartController(QStringLiteral("time")), timeGraph->chart());
    registry.unregister<GraphTrackballSync>();
}

}  // namespace
}  // namespace zavoriz
