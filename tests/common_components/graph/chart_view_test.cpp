#include "common_components/graph/chart/graph_trackball_sync.h"
#include "common_components/graph/chart/views/chart_plottables.h"
#include "common_components/graph/chart/views/chart_view.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "support/test_support.h"
#include "tags/tags_test_support.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>

#include <cmath>
#include <memory>

namespace zavoriz {
namespace {

constexpr double kDay = 86'400'000.0;

double day(int d)
{
    return double(QDateTime(QDate(2024, 3, d), QTime(0, 0)).toMSecsSinceEpoch());
}

ChartSpec dateSpec()
{
    ChartSpec spec;
    ChartAxis x = ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QStringLiteral("MMM dd"));
    x.labelRotation = -45;
    x.majorGrid.dashes = {5, 5};
    ChartAxis y = ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis));
    y.majorGrid.dashes = {5, 5};
    spec.axes = {x, y};
    spec.trackball.enabled = true;
    spec.trackball.marker = {MarkerShape::Circle, 12, 2, {}, {}};
    spec.trackball.labelBuilder = [](const TrackballInfo &info) {
        TrackballLabel label;
        label.header = QDateTime::fromMSecsSinceEpoch(qint64(info.x)).toString(QStringLiteral("yyyy-MM-dd"));
        for (const TrackballPoint &p : info.points)
            label.rows.push_back(
                {QChar(0xE2A5), Qt::red, QStringLiteral("s%1").arg(p.series), QString::number(p.y)});
        return label;
    };
    return spec;
}

ChartSeries series(ChartSeriesKind kind, const QString &name, QColor color, std::vector<double> ys,
                   int firstDay = 1)
{
    ChartSeries s = ChartSeries::ofKind(kind, name, color);
    for (size_t i = 0; i < ys.size(); ++i)
        s.points.push_back({day(firstDay + int(i)), ys[i]});
    return s;
}

struct ChartTheme {
    explicit ChartTheme(bool dark)
    {
        setDarkTheme(dark);
        applyApplicationTheme(dark);
    }
    ~ChartTheme()
    {
        setDarkTheme(true);
        applyApplicationTheme(true);
    }
};

std::unique_ptr<ChartView> shownChart(const ChartSpec &spec, QSize size = {640, 320})
{
    auto chart = std::make_unique<ChartView>();
    chart->setAttribute(Qt::WA_DontShowOnScreen);
    chart->resize(size);
    chart->show();
    chart->setSpec(spec);
    QApplication::processEvents();
    return chart;
}

void shoot(const ChartSpec &spec, const QString &name)
{
    for (bool dark : {true, false}) {
        ChartTheme theme(dark);
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.setAutoFillBackground(true);
        host.resize(640, 320);
        auto *chart = new ChartView(&host);
        chart->resize(640, 320);
        host.show();
        chart->setSpec(spec);
        QApplication::processEvents();
        EXPECT_FALSE(testing::saveScreenshot(
                         host, QStringLiteral("chart_kit_%1_%2").arg(name, dark ? "dark" : "light"))
                         .isEmpty());
    }
}

TEST(ChartView, DrawsEveryKindInBothThemes)
{
    ChartSpec lines = dateSpec();
    ChartSeries line =
        series(ChartSeriesKind::Line, "line", QColor(0xFF5B8FF9), {3, 5, kNoValue, 4, 6, 2, 7});
    line.marker = {MarkerShape::Circle, 4, 2, {}, {}};
    line.points[4].color = QColor(0xFF9C27B0);
    ChartSeries spline = series(ChartSeriesKind::Spline, "spline", QColor(0xFF5AD8A6), {1, 2, 4, 3, 5, 4, 6});
    spline.lineWidth = 2.4;
    spline.trendLines = {{ChartTrendLine::Kind::Linear, 2, QColor(0xCC5AD8A6), 2, {8, 8}}};
    ChartSeries step = series(ChartSeriesKind::StepLine, "step", QColor(0xFFF6BD16), {2, 2, 3, 1, 1, 2, 3});
    lines.series = {line, spline, step};
    shoot(lines, "lines");

    ChartSpec columns = dateSpec();
    ChartSeries a = series(ChartSeriesKind::Column, "a", QColor(0xFF5B8FF9), {3, 5, 2, 4, 6, 2, 7});
    a.cornerRadius = 4;
    a.dataLabel = [&a](int i) { return QString::number(a.points[i].y); };
    ChartSeries b = series(ChartSeriesKind::Column, "b", QColor(0xFFFF9845), {1, 2, 4, 3, 5, 4, 6});
    b.cornerRadius = 4;
    columns.series = {a, b};
    shoot(columns, "columns");

    ChartSpec stacked = dateSpec();
    ChartSeries s1 = series(ChartSeriesKind::StackedColumn, "s1", QColor(0xFFF44336), {3, 5, 2, 4, 6, 2, 7});
    ChartSeries s2 = series(ChartSeriesKind::StackedColumn, "s2", QColor(0xFF2196F3), {1, 2, 4, 3, 5, 4, 6});
    s1.cornerRadius = s2.cornerRadius = 8;
    s1.columnWidth = s2.columnWidth = 0.7;
    stacked.series = {s1, s2};
    shoot(stacked, "stacked_columns");

    ChartSpec areas = dateSpec();
    ChartSeries ar1 =
        series(ChartSeriesKind::StackedArea100, "a1", QColor(0xFFF44336), {3, 5, 2, 4, 6, 2, 7});
    ChartSeries ar2 =
        series(ChartSeriesKind::StackedArea100, "a2", QColor(0xFF2196F3), {1, 2, 4, 3, 5, 4, 6});
    areas.series = {ar1, ar2};
    shoot(areas, "stacked_areas_100");

    ChartSpec range = dateSpec();
    ChartSeries band = ChartSeries::ofKind(ChartSeriesKind::RangeArea, "band", QColor(0xFF6F5EF9));
    band.fill = withOpacity(band.color, 0.3);
    band.border = band.color;
    band.borderWidth = 1;
    for (int d = 1; d <= 7; ++d)
        band.points.push_back({day(d), kNoValue, 50.0 + d * 2, 40.0 + (d % 3)});
    ChartSeries scatter =
        series(ChartSeriesKind::Scatter, "points", QColor(0xFF1E9493), {44, 47, 45, 50, 52, 49, 55});
    scatter.marker = {MarkerShape::Circle, 8, 2, {}, {}};
    range.series = {band, scatter};
    shoot(range, "range_scatter");

    ChartSpec heat;
    heat.heatmap =
        ChartHeatmap{{"hr", "sleep"},
                     {"hr", "sleep"},
                     {{"1.000", "-0.420"}, {"-0.420", "1.000"}},
                     {{withOpacity(QColor(0xFF388E3C), 0.2), withOpacity(QColor(0xFFE57373), 0.2)},
                      {withOpacity(QColor(0xFFE57373), 0.2), withOpacity(QColor(0xFF388E3C), 0.2)}},
                     {{true, false}, {false, true}}};
    shoot(heat, "heatmap");
}

TEST(ChartView, NamesOfNarrowBandsDoNotCoverEachOther)
{
    // Pace zones (minutes per kilometre) on an axis that also carries heart rate: five bands a
    // few pixels high, whose names would be drawn over one another.
    ChartSpec spec = dateSpec();
    spec.series = {
        series(ChartSeriesKind::Line, "hr", QColor(0xFFF44336), {120, 150, 170, 160, 140, 150, 155})};
    const double bounds[] = {0, 3.5, 4.2, 5.0, 6.1, 7.5};
    for (int i = 0; i < 5; ++i) {
        ChartBand band;
        band.from = bounds[i];
        band.to = bounds[i + 1];
        band.color = QColor(0x4D2196F3);
        band.label = QStringLiteral("Zone %1").arg(i + 1);
        spec.bands.push_back(band);
    }
    ChartBand wide; // a band of its own height keeps its name
    wide.from = 100;
    wide.to = 130;
    wide.color = QColor(0x334CAF50);
    wide.label = QStringLiteral("Recovery");
    spec.bands.push_back(wide);
    auto chart = shownChart(spec);
    chart->grab();
    const QStringList shown = chart->drawnBandLabels();
    EXPECT_TRUE(shown.contains(QStringLiteral("Recovery")));
    EXPECT_GE(shown.size(), 2);
    EXPECT_LE(shown.size(), 3) << shown.join(QStringLiteral(", ")).toStdString();
}

// A plot offset keeps the first and last values that many pixels in from the plot's edges,
// also after the chart is resized.
TEST(ChartView, APlotOffsetKeepsTheValuesInFromTheEdges)
{
    ChartSpec spec = dateSpec();
    spec.axes[0].rangePadding = false;
    spec.axes[0].plotOffset = 20;
    spec.series = {series(ChartSeriesKind::Line, "l", Qt::blue, {10, 20}, 3)};
    auto chart = shownChart(spec);
    const auto insets = [&] {
        const auto x = chart->axisRange(QString::fromLatin1(kPrimaryXAxis));
        const auto left = x ? chart->pointToPixel(x->first, 15) : std::nullopt;
        const auto right = x ? chart->pointToPixel(x->second, 15) : std::nullopt;
        const auto first = chart->pointToPixel(day(3), 15);
        const auto last = chart->pointToPixel(day(4), 15);
        if (!left || !right || !first || !last)
            return std::pair(-1.0, -1.0);
        return std::pair(first->x() - left->x(), right->x() - last->x());
    };
    EXPECT_NEAR(insets().first, 20, 1);
    EXPECT_NEAR(insets().second, 20, 1);
    chart->resize(900, 320);
    QApplication::processEvents();
    chart->grab();
    EXPECT_NEAR(insets().first, 20, 1);
    EXPECT_NEAR(insets().second, 20, 1);

    spec.axes[0].plotOffset = 0;
    chart->setSpec(spec);
    QApplication::processEvents();
    EXPECT_NEAR(insets().first, 0, 1);
    EXPECT_NEAR(insets().second, 0, 1);
}

// The room a plot offset keeps at the ends is no time of the data: a session's chart from 07:00
// to 08:00 labels its quarter hours from 07:00, not from a minute before its start.
TEST(ChartView, APlotOffsetsRoomHoldsNoDateLabels)
{
    ChartSpec spec;
    ChartAxis x = ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QStringLiteral("HH:mm"));
    x.intervalType = DateIntervalType::Minutes;
    x.interval = 15;
    x.rangePadding = false;
    x.plotOffset = 20;
    spec.axes = {x, ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis))};
    ChartSeries line = ChartSeries::ofKind(ChartSeriesKind::Line, QStringLiteral("hr"), Qt::red);
    const QDateTime start(QDate(2024, 3, 5), QTime(7, 0));
    for (int minute = 0; minute <= 60; ++minute)
        line.points.push_back({double(start.addSecs(60 * minute).toMSecsSinceEpoch()), 140.0 + minute % 7});
    spec.series = {line};
    for (const QSize size : {QSize(640, 240), QSize(900, 240)}) {
        auto chart = shownChart(spec, size);
        chart->grab();
        EXPECT_EQ(chart->tickLabels(QString::fromLatin1(kPrimaryXAxis)),
                  QStringList({"07:00", "07:15", "07:30", "07:45", "08:00"}))
            << size.width();
    }
}

TEST(ChartView, FitsRangesToTheDataAndFixedEnds)
{
    ChartSpec spec = dateSpec();
    spec.axes[1].minimum = 0;
    spec.axes[1].rangePadding = false;
    spec.series = {series(ChartSeriesKind::Line, "l", Qt::blue, {10, 20}, 3)};
    auto chart = shownChart(spec);
    const auto x = chart->axisRange(QString::fromLatin1(kPrimaryXAxis));
    const auto y = chart->axisRange(QString::fromLatin1(kPrimaryYAxis));
    ASSERT_TRUE(x && y);
    EXPECT_LT(x->first, day(3));
    EXPECT_GT(x->second, day(4));
    EXPECT_EQ(y->first, 0);
    // No padding, but the highest point keeps room for its marker (8 pixels).
    EXPECT_GT(y->second, 20);
    EXPECT_LT(y->second, 21);
    EXPECT_FALSE(chart->axisRange(QStringLiteral("nope")));
}

// The marker's room at the end of an unpadded axis is 8 pixels at the size the chart is shown
// in, also when the chart got its data before it was laid out (a view builds its chart first):
// a room reckoned at the provisional size left an empty strip past the last point.
TEST(ChartView, TheMarkerRoomFollowsTheShownSize)
{
    ChartSpec spec;
    ChartAxis x = ChartAxis::numeric(QString::fromLatin1(kPrimaryXAxis), ChartAxisSide::Bottom);
    x.rangePadding = false;
    ChartAxis y = ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left);
    spec.axes = {x, y};
    ChartSeries steps = ChartSeries::ofKind(ChartSeriesKind::StepLine, QStringLiteral("s"), Qt::red);
    for (double t : {0.0, 5.0, 10.0})
        steps.points.push_back(ChartPoint{t, 145});
    spec.series = {steps};
    auto chart = std::make_unique<ChartView>();
    chart->setAttribute(Qt::WA_DontShowOnScreen);
    chart->setSpec(spec);
    chart->resize(640, 320);
    chart->show();
    QApplication::processEvents();
    chart->grab();
    const auto range = chart->axisRange(QString::fromLatin1(kPrimaryXAxis));
    ASSERT_TRUE(range);
    const auto last = chart->pointToPixel(10, 145);
    const auto end = chart->pointToPixel(range->second, 145);
    ASSERT_TRUE(last && end);
    EXPECT_NEAR(end->x() - last->x(), 8, 1.5) << "the axis ends at " << range->second;
}

TEST(ChartView, PercentStacksScaleToAHundred)
{
    ChartSpec spec = dateSpec();
    spec.series = {series(ChartSeriesKind::StackedColumn100, "a", Qt::red, {2, 0}),
                   series(ChartSeriesKind::StackedColumn100, "b", Qt::blue, {6, 0})};
    auto chart = shownChart(spec);
    const auto top = chart->drawnPointPixel(1, 0);
    const auto hundred = chart->pointToPixel(day(1), 100);
    ASSERT_TRUE(top && hundred);
    EXPECT_NEAR(top->y(), hundred->y(), 0.5);
    const auto quarter = chart->drawnPointPixel(0, 0);
    EXPECT_NEAR(quarter->y(), chart->pointToPixel(day(1), 25)->y(), 0.5);
    // The day where both are 0 has empty segments at the base line.
    EXPECT_NEAR(chart->drawnPointPixel(1, 1)->y(), chart->pointToPixel(day(2), 0)->y(), 0.5);
}

TEST(ChartView, TrackballGroupsPointsAtTheNearestX)
{
    ChartSpec spec = dateSpec();
    spec.series = {series(ChartSeriesKind::Line, "a", Qt::red, {1, 2, 3}),
                   series(ChartSeriesKind::Line, "b", Qt::blue, {4, kNoValue, 6})};
    auto chart = shownChart(spec);
    const TrackballInfo info = chart->trackballInfoAt(day(2) + 0.3 * kDay);
    EXPECT_EQ(info.x, day(2));
    ASSERT_EQ(info.points.size(), 1u); // b has no value on day 2
    EXPECT_EQ(info.points[0].series, 0);
    EXPECT_EQ(info.points[0].y, 2);

    QSignalSpy moves(chart.get(), &ChartView::trackballMoved);
    const QPointF pixel = *chart->pointToPixel(day(3), 3);
    QMouseEvent move(QEvent::MouseMove, pixel, chart->plotWidget()->mapToGlobal(pixel), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart->plotWidget(), &move);
    ASSERT_EQ(moves.count(), 1);
    const auto reported = moves.at(0).at(0).value<ChartTrackballMove>();
    EXPECT_TRUE(reported.hasPoint);
    EXPECT_EQ(reported.x, day(3));
    EXPECT_TRUE(chart->isTrackballVisible());
    EXPECT_EQ(chart->trackballLabel().rows.size(), 2u);
    EXPECT_EQ(chart->trackballLabel().header, QStringLiteral("2024-03-03"));
    chart->hideTrackball();
    EXPECT_FALSE(chart->isTrackballVisible());
}

// Series with an animation grow from the value axis' base (0, or the end of the range nearest
// it) to their values with an ease-out curve; the axes keep the finished drawing's ranges all
// the while, and the last frame is the finished drawing.
struct GrowthCase {
    const char *name;
    ChartSeriesKind kind;
    std::vector<double> values;
    std::optional<double> yMinimum; // a fixed lower end of the value axis
    double base;                    // where the points start; NaN: the top of the range
};
class SeriesGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(SeriesGrowth, FromTheBaseToTheValues)
{
    const GrowthCase &c = GetParam();
    ChartSpec spec = dateSpec();
    spec.axes[1].minimum = c.yMinimum;
    spec.series = {series(c.kind, "grows", Qt::red, c.values)};
    spec.series[0].animationMs = 200;
    qint64 now = 0;
    auto chart = std::make_unique<ChartView>();
    chart->setAnimationClock([&now] { return now; });
    chart->setAttribute(Qt::WA_DontShowOnScreen);
    chart->resize(640, 320);
    chart->show();
    QSignalSpy finished(chart.get(), &ChartView::animationFinished);
    chart->setSpec(spec);
    ASSERT_TRUE(chart->isAnimating());
    const auto finalRange = chart->axisRange(QString::fromLatin1(kPrimaryYAxis));
    const double top = c.values[1];
    const double base = std::isnan(c.base) ? finalRange->second : c.base;
    EXPECT_NEAR(chart->drawnPointPixel(0, 1)->y(), chart->pointToPixel(day(2), base)->y(), 0.5);
    now = 100; // half the time: seven eighths of the way with the ease-out curve
    EXPECT_TRUE(testing::eventually(
        [&] {
            return std::abs(chart->drawnPointPixel(0, 1)->y() -
                            chart->pointToPixel(day(2), base + 0.875 * (top - base))->y()) < 0.5;
        },
        5000));
    EXPECT_EQ(chart->axisRange(QString::fromLatin1(kPrimaryYAxis)), finalRange);
    now = 250;
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(chart->isAnimating());
    EXPECT_NEAR(chart->drawnPointPixel(0, 1)->y(), chart->pointToPixel(day(2), top)->y(), 0.5);
    EXPECT_EQ(chart->axisRange(QString::fromLatin1(kPrimaryYAxis)), finalRange);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SeriesGrowth,
    ::testing::Values(GrowthCase{"Line", ChartSeriesKind::Line, {2, 8, 4}, 0.0, 0},
                      GrowthCase{"Column", ChartSeriesKind::Column, {2, 8, 4}, 0.0, 0},
                      GrowthCase{"StackedColumn", ChartSeriesKind::StackedColumn, {2, 8, 4}, 0.0, 0},
                      GrowthCase{"AboveZero", ChartSeriesKind::Line, {60, 80, 70}, 50.0, 50},
                      GrowthCase{"BelowZero", ChartSeriesKind::Line, {-2, -8, -4}, std::nullopt, NAN}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ChartView, SeriesWithoutAnAnimationAreDrawnAtOnce)
{
    ChartSpec spec = dateSpec();
    spec.series = {series(ChartSeriesKind::Line, "a", Qt::red, {2, 8, 4})};
    auto chart = shownChart(spec);
    EXPECT_FALSE(chart->isAnimating());
    EXPECT_NEAR(chart->drawnPointPixel(0, 1)->y(), chart->pointToPixel(day(2), 8)->y(), 0.5);
}

// The legend lists the series that are in it, below the plot or to its right.
TEST(ChartView, LegendBelowOrBesideThePlot)
{
    for (ChartLegendPosition position : {ChartLegendPosition::Bottom, ChartLegendPosition::Right}) {
        ChartSpec spec = dateSpec();
        spec.legend = position;
        spec.series = {series(ChartSeriesKind::Line, "Heart rate", Qt::red, {1, 2, 3}),
                       series(ChartSeriesKind::Line, "Speed", Qt::blue, {3, 2, 1}),
                       series(ChartSeriesKind::Scatter, "marker", Qt::green, {1})};
        spec.series[2].inLegend = false;
        auto chart = shownChart(spec);
        const auto entries = chart->legendEntries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0], (std::pair<QString, QColor>{"Heart rate", QColor(Qt::red)}));
        EXPECT_EQ(entries[1], (std::pair<QString, QColor>{"Speed", QColor(Qt::blue)}));
        const QRect legend = chart->legendWidget()->geometry();
        const QRect plot = chart->plotWidget()->geometry();
        ASSERT_TRUE(chart->legendWidget()->isVisible());
        if (position == ChartLegendPosition::Bottom)
            EXPECT_GE(legend.top(), plot.bottom());
        else
            EXPECT_GE(legend.left(), plot.right());
        // The legend's colour squares are painted.
        const QImage image = chart->legendWidget()->grab().toImage();
        bool red = false;
        for (int y = 0; y < image.height() && !red; ++y)
            for (int x = 0; x < image.width() && !red; ++x)
                red = image.pixelColor(x, y) == QColor(Qt::red);
        EXPECT_TRUE(red);
        // The entries leave their background to what lies beneath them: marked as painting
        // without one, a scrolled page showed stale pixels under the legend.
        auto *painter = chart->legendWidget()->findChild<QWidget *>(QStringLiteral("chartLegendEntries"));
        ASSERT_NE(painter, nullptr);
        EXPECT_FALSE(painter->testAttribute(Qt::WA_NoSystemBackground));
    }
    ChartSpec none = dateSpec();
    none.series = {series(ChartSeriesKind::Line, "a", Qt::red, {1, 2})};
    auto chart = shownChart(none);
    EXPECT_TRUE(chart->legendEntries().empty());
    EXPECT_FALSE(chart->legendWidget()->isVisible());
}

// Restyling lines changes their pens in place: the plot objects, the axes' ranges and the legend
// stay, and the picture is the one the restyled description draws afresh. A series whose style
// shows in more than its line (markers, a fill, a trend line) is left for setSpec, and so is a
// style list that does not match the series.
TEST(ChartView, RestyledLinesLookAsIfDrawnAfresh)
{
    struct Case {
        const char *what;
        ChartSeriesKind kind;
        bool markers;
        bool trend;
        bool restyled;
    };
    const Case cases[] = {
        {"a spline", ChartSeriesKind::Spline, false, false, true},
        {"a line", ChartSeriesKind::Line, false, false, true},
        {"a step line", ChartSeriesKind::StepLine, false, false, true},
        {"a line with markers", ChartSeriesKind::Line, true, false, false},
        {"a line with a trend line", ChartSeriesKind::Line, false, true, false},
        {"an area", ChartSeriesKind::Area, false, false, false},
    };
    for (const Case &c : cases) {
        ChartSpec spec = dateSpec();
        spec.legend = ChartLegendPosition::Bottom;
        spec.series = {series(c.kind, "first", Qt::red, {2, 8, 4, 6}),
                       series(ChartSeriesKind::Line, "second", Qt::blue, {5, 3, 7, 1})};
        if (c.markers)
            spec.series[0].marker = {MarkerShape::Circle, 6, 1, {}, {}};
        if (c.trend)
            spec.series[0].trendLines = {ChartTrendLine{}};
        auto chart = shownChart(spec);
        std::vector<QCPAbstractPlottable *> before;
        auto *plot = qobject_cast<QCustomPlot *>(chart->plotWidget());
        for (int i = 0; i < plot->plottableCount(); ++i)
            before.push_back(plot->plottable(i));
        const auto range = chart->axisRange(QString::fromLatin1(kPrimaryYAxis));

        EXPECT_FALSE(chart->restyleLines({{4.5, 1.0}})) << c.what << ": one style for two series";
        const bool restyled = chart->restyleLines({{4.5, 1.0}, {2.0, 0.4}});
        EXPECT_EQ(restyled, c.restyled) << c.what;
        ChartSpec expected = spec;
        if (restyled) {
            expected.series[0].lineWidth = 4.5;
            expected.series[1].opacity = 0.4;
        }
        EXPECT_EQ(chart->spec().series[0].lineWidth, expected.series[0].lineWidth) << c.what;
        EXPECT_EQ(chart->spec().series[1].opacity, expected.series[1].opacity) << c.what;
        std::vector<QCPAbstractPlottable *> after;
        for (int i = 0; i < plot->plottableCount(); ++i)
            after.push_back(plot->plottable(i));
        EXPECT_EQ(after, before) << c.what;
        EXPECT_EQ(chart->axisRange(QString::fromLatin1(kPrimaryYAxis)), range) << c.what;
        const auto entries = chart->legendEntries();
        ASSERT_EQ(entries.size(), 2u) << c.what;
        EXPECT_NEAR(entries[1].second.alphaF(), restyled ? 0.4 : 1.0, 0.01) << c.what;

        auto fresh = shownChart(expected);
        EXPECT_TRUE(chart->grab().toImage() == fresh->grab().toImage()) << c.what;
    }
}

// With a point label builder every found point floats a label of its own beside it, and the
// trackball goes the hide delay after the pointer has left.
TEST(ChartView, ALabelBesideEachPointHiddenAfterTheDelay)
{
    ChartSpec spec = dateSpec();
    spec.trackball.labelBuilder = nullptr;
    spec.trackball.labelBackground = QColor(0xFFFFEB3Bu);
    spec.trackball.hideDelayMs = 100;
    spec.trackball.pointLabelBuilder = [](const TrackballPoint &p) {
        TrackballLabel label;
        label.rows.push_back({QChar(), Qt::red, QStringLiteral("s%1").arg(p.series), QString::number(p.y)});
        return label;
    };
    spec.series = {series(ChartSeriesKind::Line, "a", Qt::red, {1, 2, 3}),
                   series(ChartSeriesKind::Line, "b", Qt::blue, {7, 8, 9})};
    auto chart = shownChart(spec);
    chart->showTrackballAt(*chart->pointToPixel(day(2), 2));
    ASSERT_EQ(chart->trackballPointLabels().size(), 2u);
    EXPECT_EQ(chart->trackballPointLabels()[0].rows[0].name, QStringLiteral("s0"));
    EXPECT_EQ(chart->trackballPointLabels()[1].rows[0].value, QStringLiteral("8"));
    EXPECT_TRUE(chart->trackballLabel().isEmpty());
    const QImage image = chart->plotWidget()->grab().toImage();
    for (double y : {2.0, 8.0}) {
        const QPointF point = *chart->pointToPixel(day(2), y);
        EXPECT_EQ(image.pixel(int(point.x()) + 16, int(point.y())), QColor(0xFFFFEB3Bu).rgba()) << y;
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chart->plotWidget(), &leave);
    EXPECT_TRUE(chart->isTrackballVisible());
    EXPECT_TRUE(testing::eventually([&] { return !chart->isTrackballVisible(); }, 5000));
    EXPECT_TRUE(chart->trackballPointLabels().empty());
}

// Many segments at one height (categories of 0 at the foot of stacked columns) still float
// labels that can be read: each inside the plot, none over another.
TEST(ChartView, PointLabelsAtOneHeightStayInThePlotApart)
{
    struct Case {
        QSize size;
        int series; // 40 labels take more than the plot's width, side by side
    };
    for (const Case c : {Case{{640, 320}, 14}, Case{{520, 300}, 14}, Case{{520, 300}, 40}}) {
        ChartSpec spec = dateSpec();
        spec.trackball.labelBuilder = nullptr;
        spec.trackball.pointLabelBuilder = [](const TrackballPoint &p) {
            TrackballLabel label;
            label.rows.push_back(
                {QChar(), Qt::red, QStringLiteral("category %1").arg(p.series), QString::number(p.y)});
            return label;
        };
        for (int s = 0; s < c.series; ++s)
            spec.series.push_back(series(ChartSeriesKind::StackedColumn, QStringLiteral("c%1").arg(s),
                                         Qt::red, {1, s == 0 ? 6.0 : 0.0, 1}));
        auto chart = shownChart(spec, c.size);
        chart->showTrackballAt(*chart->pointToPixel(day(2), 3));
        const std::vector<QRectF> boxes = chart->trackballPointLabelBoxes();
        const std::string at = std::to_string(c.size.width()) + "/" + std::to_string(c.series);
        ASSERT_EQ(boxes.size(), size_t(c.series)) << at;
        const QRectF inside = QRectF(chart->plotWidget()->rect());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(inside.contains(boxes[i]))
                << at << " box " << i << " at " << boxes[i].left() << "," << boxes[i].top() << " "
                << boxes[i].width() << "x" << boxes[i].height();
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].intersects(boxes[j])) << at << " boxes " << i << " and " << j;
        }
    }
}

// A date axis without any point spans the range the chart was asked for; one with points
// follows them.
TEST(ChartView, DateAxisWithoutPointsSpansItsRangeWithoutData)
{
    ChartSpec spec = dateSpec();
    spec.axes[0].rangeWithoutData = std::pair(day(1), day(20));
    spec.axes[0].rangePadding = false;
    auto empty = shownChart(spec);
    const auto shown = empty->axisRange(QString::fromLatin1(kPrimaryXAxis));
    ASSERT_TRUE(shown);
    EXPECT_DOUBLE_EQ(shown->first, day(1));
    EXPECT_DOUBLE_EQ(shown->second, day(20));

    spec.series = {series(ChartSeriesKind::Line, "a", Qt::red, {1, 2}, 25)};
    auto drawn = shownChart(spec);
    const auto followed = drawn->axisRange(QString::fromLatin1(kPrimaryXAxis));
    ASSERT_TRUE(followed);
    EXPECT_DOUBLE_EQ(followed->first, day(25));
    EXPECT_DOUBLE_EQ(followed->second, day(26));
}

TEST(ChartView, TapsFindPointsAndColumns)
{
    ChartSpec spec = dateSpec();
    spec.series = {series(ChartSeriesKind::Column, "c", Qt::red, {4, 8, 2})};
    auto chart = shownChart(spec);
    QSignalSpy taps(chart.get(), &ChartView::pointTapped);
    QSignalSpy chartTaps(chart.get(), &ChartView::chartTapped);
    const QPointF inside = *chart->pointToPixel(day(2), 4); // half way up the second column
    QMouseEvent press(QEvent::MouseButtonPress, inside, chart->plotWidget()->mapToGlobal(inside),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(chart->plotWidget(), &press);
    ASSERT_EQ(taps.count(), 1);
    EXPECT_EQ(taps.at(0).at(0).toInt(), 0);
    EXPECT_EQ(taps.at(0).at(1).toInt(), 1);
    ASSERT_EQ(chartTaps.count(), 1);
    EXPECT_EQ(chartTaps.at(0).at(2).value<Qt::MouseButton>(), Qt::RightButton);
}

// No chart zooms or pans, so the wheel over one is left to the page it stands in (a session's
// details, where the chart fills much of the window): Qt hands a wheel event the chart does
// not take on to the scroll area around it.
TEST(ChartView, LeavesTheWheelToThePage)
{
    ChartSpec spec = dateSpec();
    spec.series = {series(ChartSeriesKind::Line, "l", Qt::red, {4, 8, 2})};
    auto chart = shownChart(spec);
    EXPECT_FALSE(testing::wheelTaken(chart->plotWidget(), -3));
    EXPECT_FALSE(testing::wheelTaken(chart->plotWidget(), 2));
    // A widget marked so keeps Qt from handing the events it leaves on to its parents.
    EXPECT_FALSE(chart->plotWidget()->testAttribute(Qt::WA_NoMousePropagation));
    // A right press stays the chart's own: no menu of the page opens over the chart's.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 20));
    QApplication::sendEvent(chart->plotWidget(), &menu);
    EXPECT_TRUE(menu.isAccepted());
}

// The heatmap's names are cut to 80 pixels, so every column keeps its header name even when
// the variable strings are long.
TEST(ChartView, HeatmapNamesAreCutSoEveryColumnIsNamed)
{
    const QStringList names{"garmin.training.distance", "garmin.training.calories", "hr"};
    ChartSpec heat;
    heat.heatmap =
        ChartHeatmap{names,
                     names,
                     {{"1.000", "0.820", "0.100"}, {"0.820", "1.000", "0.200"}, {"0.100", "0.200", "1.000"}},
                     {},
                     {}};
    auto chart = shownChart(heat, {384, 128}); // the legend panel gives 96 per column and the names
    const QFontMetricsF metrics(textFont(TextStyle::SmallLabel));
    for (const char *axis : {kPrimaryXAxis, kPrimaryYAxis}) {
        const QStringList labels = chart->tickLabels(QString::fromLatin1(axis));
        ASSERT_EQ(labels.size(), 3) << axis;
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(labels[i].isEmpty()) << axis << i;
            EXPECT_LE(metrics.horizontalAdvance(labels[i]), 80.5) << axis << i;
        }
        EXPECT_TRUE(labels[0].endsWith(QChar(0x2026))) << axis;
        EXPECT_EQ(labels[2], QStringLiteral("hr")) << axis;
    }
}

// A six-hour axis ticking every 15 minutes has far more ticks than its labels fit on 600 pixels.
class FixedIntervalLabels : public ::testing::TestWithParam<bool> {};

TEST_P(FixedIntervalLabels, ThinOutOnlyWhenOverlappingLabelsHide)
{
    const bool hide = GetParam();
    ChartSpec spec;
    ChartAxis x =
        ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QStringLiteral("HH:mm (dd.MM.yyyy)"));
    x.intervalType = DateIntervalType::Minutes;
    x.interval = 15;
    x.rangePadding = false;
    x.hideOverlappingLabels = hide;
    spec.axes = {x, ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis))};
    const double start = double(QDateTime(QDate(2024, 3, 1), QTime(6, 0)).toMSecsSinceEpoch());
    ChartSeries line = ChartSeries::ofKind(ChartSeriesKind::Line, "l", Qt::red);
    for (int m = 0; m <= 360; m += 5)
        line.points.push_back({start + m * 60'000.0, double(m % 7)});
    spec.series = {line};
    auto chart = shownChart(spec, {600, 240});
    const QStringList labels = chart->tickLabels(QString::fromLatin1(kPrimaryXAxis));
    ASSERT_EQ(labels.size(), 25); // every tick stays, with its grid line
    EXPECT_EQ(labels.front(), QStringLiteral("06:00 (01.03.2024)"));
    std::vector<int> shown;
    for (int i = 0; i < int(labels.size()); ++i)
        if (!labels[i].isEmpty())
            shown.push_back(i);
    if (!hide) {
        EXPECT_EQ(shown.size(), 25u);
        return;
    }
    // Every n-th keeps its label, and those fit side by side.
    ASSERT_GE(shown.size(), 2u);
    const int every = shown[1] - shown[0];
    EXPECT_GT(every, 1);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i] - shown[i - 1], every);
    const double labelWidth =
        QFontMetricsF(textFont(TextStyle::SmallLabel)).horizontalAdvance(labels.front());
    const double spacing =
        chart->pointToPixel(start + every * 15 * 60'000.0, 0)->x() - chart->pointToPixel(start, 0)->x();
    EXPECT_GT(spacing, labelWidth);
}

INSTANTIATE_TEST_SUITE_P(ChartView, FixedIntervalLabels, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Hidden" : "AllShown"; });

// Turned labels of a fixed interval stand side by side where each clears the next across the
// text: all of them keep their text; only where they would cover one another does every n-th.
struct TurnedLabelsCase {
    const char *name;
    int minutes;  // the axis' span
    int interval; // minutes between labels
    bool all;     // every label keeps its text
};
class TurnedFixedIntervalLabels : public ::testing::TestWithParam<TurnedLabelsCase> {};

TEST_P(TurnedFixedIntervalLabels, ThinOutOnlyWhereTheyWouldCoverEachOther)
{
    const TurnedLabelsCase c = GetParam();
    ChartSpec spec;
    const double start = double(QDateTime(QDate(2024, 3, 1), QTime(7, 0)).toMSecsSinceEpoch());
    ChartAxis x = ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QString());
    x.intervalType = DateIntervalType::Minutes;
    x.interval = c.interval;
    x.rangePadding = false;
    x.hideOverlappingLabels = true;
    x.labelRotation = -45;
    x.labelFormatter = [start](double ms) {
        const qint64 s = qint64((ms - start) / 1000);
        return QStringLiteral("%1:%2 (%3)")
            .arg(s / 60)
            .arg(s % 60, 2, 10, QLatin1Char('0'))
            .arg(QDateTime::fromMSecsSinceEpoch(qint64(ms)).toString(QStringLiteral("HH:mm:ss")));
    };
    spec.axes = {x, ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis))};
    ChartSeries line = ChartSeries::ofKind(ChartSeriesKind::Line, "l", Qt::red);
    for (int m = 0; m <= c.minutes; ++m)
        line.points.push_back({start + m * 60'000.0, double(m % 7)});
    spec.series = {line};
    auto chart = shownChart(spec, {900, 320});
    const QStringList labels = chart->tickLabels(QString::fromLatin1(kPrimaryXAxis));
    ASSERT_EQ(labels.size(), c.minutes / c.interval + 1);
    std::vector<int> shown;
    for (int i = 0; i < int(labels.size()); ++i)
        if (!labels[i].isEmpty())
            shown.push_back(i);
    if (c.all) {
        EXPECT_EQ(shown.size(), size_t(labels.size()));
        return;
    }
    ASSERT_GE(shown.size(), 2u);
    const int every = shown[1] - shown[0];
    EXPECT_GT(every, 1);
    // The labels kept stand clear of one another across the text.
    const double height = QFontMetricsF(textFont(TextStyle::SmallLabel)).height();
    const double spacing = chart->pointToPixel(start + every * c.interval * 60'000.0, 0)->x() -
                           chart->pointToPixel(start, 0)->x();
    EXPECT_GE(spacing * std::sin(M_PI / 4), height);
}

INSTANTIATE_TEST_SUITE_P(ChartView, TurnedFixedIntervalLabels,
                         ::testing::Values(TurnedLabelsCase{"HourByFiveMinutes", 60, 5, true},
                                           TurnedLabelsCase{"HalfHourByMinutes", 30, 1, true},
                                           TurnedLabelsCase{"FiveHoursByMinutes", 300, 1, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A short plot fits two labels; the step that fits them may have no multiple inside the range.
struct ShortAxisCase {
    const char *name;
    double low;
    double high;
    int height;
};
class ShortAxisLabels : public ::testing::TestWithParam<ShortAxisCase> {};

TEST_P(ShortAxisLabels, ShowAtLeastOneNumberThatLiesInTheRange)
{
    const ShortAxisCase c = GetParam();
    ChartSpec spec = dateSpec();
    spec.axes[1].minimum = c.low;
    spec.axes[1].maximum = c.high;
    spec.axes[1].rangePadding = false;
    spec.series = {series(ChartSeriesKind::Line, "hr", Qt::blue, {c.low + 1, c.high - 1, c.low + 2}, 3)};
    auto chart = shownChart(spec, {500, c.height});
    const QStringList labels = chart->tickLabels(QString::fromLatin1(kPrimaryYAxis));
    ASSERT_FALSE(labels.isEmpty()) << c.name;
    EXPECT_LE(labels.size(), 3) << c.name;
    for (const QString &label : labels) {
        bool ok = false;
        const double value = QString(label).remove(QLatin1Char(',')).toDouble(&ok);
        ASSERT_TRUE(ok) << c.name << " " << label.toStdString();
        EXPECT_GE(value, c.low) << c.name;
        EXPECT_LE(value, c.high) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(ChartView, ShortAxisLabels,
                         ::testing::Values(ShortAxisCase{"HeartRate", 121, 179, 130},
                                           ShortAxisCase{"Speed", 10.3, 14.6, 120},
                                           ShortAxisCase{"Altitude", 1210, 1790, 110}),
                         [](const auto &info) { return std::string(info.param.name); });

struct LineCase {
    const char *name;
    int points; // 60: a line drawn smooth; 20000: denser than the pixels, drawn without smoothing
};
class LineSegments : public ::testing::TestWithParam<LineCase> {};

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// Whether any pixel of the column at x, within 3 pixels of y, shows the line.
bool redNear(const QImage &image, QPointF at)
{
    for (int dy = -3; dy <= 3; ++dy)
        if (isRed(image.pixel(int(at.x()), int(at.y()) + dy)))
            return true;
    return false;
}

TEST_P(LineSegments, DrawWhereTheLineHasValuesAndBreakAtItsGap)
{
    const int n = GetParam().points;
    ChartSpec spec;
    spec.background = Qt::white;
    spec.axes = {ChartAxis::numeric(QString::fromLatin1(kPrimaryXAxis), ChartAxisSide::Bottom),
                 ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis))};
    ChartSeries line = ChartSeries::ofKind(ChartSeriesKind::Line, "l", Qt::red);
    line.lineWidth = 2;
    // Level at 5 with a gap in the middle fifth; a rise at the end keeps the y axis open.
    for (int i = 0; i < n; ++i) {
        const bool gap = i > n * 2 / 5 && i < n * 3 / 5;
        line.points.push_back({double(i), gap ? kNoValue : i == n - 1 ? 10.0 : 5.0});
    }
    spec.series = {line};
    auto chart = shownChart(spec, {640, 320});
    const QImage image = chart->plotWidget()->grab().toImage();
    EXPECT_TRUE(redNear(image, *chart->pointToPixel(n * 0.1, 5)));
    EXPECT_TRUE(redNear(image, *chart->pointToPixel(n * 0.3, 5)));
    EXPECT_TRUE(redNear(image, *chart->pointToPixel(n * 0.8, 5)));
    EXPECT_FALSE(redNear(image, *chart->pointToPixel(n * 0.5, 5)));
    EXPECT_FALSE(redNear(image, *chart->pointToPixel(n * 0.3, 7.5)));
}

INSTANTIATE_TEST_SUITE_P(ChartView, LineSegments,
                         ::testing::Values(LineCase{"Smooth", 60}, LineCase{"Dense", 20000}),
                         [](const auto &info) { return std::string(info.param.name); });

// On a low chart a label with many rows rises above the plot's top, so that it is seen whole.
TEST(ChartView, ATallTrackballLabelStaysWithinTheChart)
{
    ChartSpec spec = dateSpec();
    for (int i = 0; i < 7; ++i)
        spec.series.push_back(
            series(ChartSeriesKind::Line, QString::number(i), Qt::red, {1.0 + i, 2.0 + i, 3.0 + i}));
    auto chart = shownChart(spec, QSize(640, 400));
    chart->showTrackballAt(*chart->pointToPixel(day(2), 2));
    const double boxHeight = chart->trackballLabelBox().height();
    ASSERT_GT(boxHeight, 100);
    // The chart made just a little taller than the box.
    chart->resize(640, chart->height() - chart->plotWidget()->height() + int(boxHeight) + 6);
    QApplication::processEvents();
    chart->showTrackballAt(*chart->pointToPixel(day(2), 2));
    const QRectF box = chart->trackballLabelBox();
    const int height = chart->plotWidget()->height();
    const double plotTop =
        chart->pointToPixel(day(2), chart->axisRange(QString::fromLatin1(kPrimaryYAxis))->second)->y();
    ASSERT_GT(plotTop + 4 + box.height(), height) << "the label fits under the plot's top anyway";
    EXPECT_GE(box.top(), 0);
    EXPECT_LE(box.bottom(), height);
}

TEST(ChartView, TrackballLabelBoxFollowsThePointerInBothThemes)
{
    for (bool dark : {true, false}) {
        ChartTheme theme(dark);
        ChartSpec spec = dateSpec();
        spec.trackball.labelBackground = QColor(0xFFFFEB3Bu);
        spec.series = {series(ChartSeriesKind::Line, "a", Qt::red, {1, 2, 3, 2, 1, 2, 3})};
        auto chart = shownChart(spec);
        // A pixel inside the box: it stands 10 pixels right of the line and 4 below the top of
        // the plot area, with 8 pixels of padding around its text.
        auto boxAt = [&](double x) {
            const QImage image = chart->plotWidget()->grab().toImage();
            const double top =
                chart->pointToPixel(x, chart->axisRange(QString::fromLatin1(kPrimaryYAxis))->second)->y();
            return image.pixel(int(chart->pointToPixel(x, 1)->x()) + 16, int(top) + 10);
        };
        // Moving the trackball draws no series again.
        QSignalSpy replots(chart->plotWidget(), SIGNAL(afterReplot()));
        chart->showTrackballAt(*chart->pointToPixel(day(2), 2));
        EXPECT_EQ(boxAt(day(2)), QColor(0xFFFFEB3Bu).rgba());
        EXPECT_FALSE(chart->trackballLabel().isEmpty());
        testing::saveScreenshot(*chart,
                                QStringLiteral("chart_kit_trackball_%1").arg(dark ? "dark" : "light"));
        // The same box, moved: drawn at the new place, gone from the old one.
        chart->showTrackballAt(*chart->pointToPixel(day(4), 2));
        EXPECT_EQ(boxAt(day(4)), QColor(0xFFFFEB3Bu).rgba());
        EXPECT_NE(boxAt(day(2)), QColor(0xFFFFEB3Bu).rgba());
        chart->hideTrackball();
        EXPECT_NE(boxAt(day(4)), QColor(0xFFFFEB3Bu).rgba());
        EXPECT_EQ(replots.count(), 0);
        // A bigger chart lays the trackball over its whole plot; by the right edge the box
        // stands left of the line.
        chart->resize(900, 400);
        QApplication::processEvents();
        chart->showTrackballAt(*chart->pointToPixel(day(7), 3));
        const QImage image = chart->plotWidget()->grab().toImage();
        const double top =
            chart->pointToPixel(day(7), chart->axisRange(QString::fromLatin1(kPrimaryYAxis))->second)->y();
        EXPECT_EQ(image.pixel(int(chart->pointToPixel(day(7), 1)->x()) - 16, int(top) + 10),
                  QColor(0xFFFFEB3Bu).rgba());
    }
}

// A line chart whose trackball label holds one row: `name`, then a value of `blocks` solid
// blocks in `valueColor` (none: the text colour), on a yellow box.
ChartSpec oneRowTrackballChart(const QString &name, int blocks, QColor valueColor)
{
    ChartSpec spec = dateSpec();
    spec.trackball.labelBackground = QColor(0xFFFFEB3Bu);
    spec.series = {series(ChartSeriesKind::Line, "a", Qt::red, {1, 2, 3, 2, 1, 2, 3})};
    spec.trackball.labelBuilder = [name, blocks, valueColor](const TrackballInfo &) {
        TrackballLabel label;
        label.rows.push_back(
            {QChar(), QColor(Qt::transparent), name, QString(blocks, QChar(0x2588)), {}, valueColor});
        return label;
    };
    return spec;
}

// A row's value drawn in a colour of its own where the label asks for one, else in the text colour.
TEST(ChartView, TrackballValueTakesTheRowsOwnColour)
{
    for (bool coloured : {true, false}) {
        ChartTheme theme(false);
        const QColor blue(0, 0, 255);
        const ChartSpec spec =
            oneRowTrackballChart(QStringLiteral("Activity:"), 8, coloured ? blue : QColor());
        auto chart = shownChart(spec);
        chart->showTrackballAt(*chart->pointToPixel(day(2), 2));
        const QImage image = chart->plotWidget()->grab().toImage();
        int bluePixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                bluePixels += image.pixel(x, y) == blue.rgba() ? 1 : 0;
        if (coloured)
            EXPECT_GT(bluePixels, 20);
        else
            EXPECT_EQ(bluePixels, 0);
    }
}

// A row whose name is too long for the label's box keeps its value inside the box: the name
// is cut with an ellipsis instead.
TEST(ChartView, ALongSeriesNameLeavesTheValueInsideTheLabel)
{
    ChartTheme theme(false);
    const QColor blue(0, 0, 255);
    const ChartSpec spec = oneRowTrackballChart(
        QStringLiteral("multisport.garmin.training.distance.average.of.every.lap"), 6, blue);
    auto chart = shownChart(spec, {1200, 320});
    const QPointF at = *chart->pointToPixel(day(2), 2);
    chart->showTrackballAt(at);
    const QImage image = chart->plotWidget()->grab().toImage();
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == blue.rgba())
                ++(x <= at.x() + 10 + 300 ? inside : outside);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

// Columns that touch, narrower than a pixel each (a band of one-minute columns across a day),
// fill their band in their own colour: the background does not show through their edges.
TEST(ChartView, TouchingNarrowColumnsFillTheirBandInTheirColour)
{
    for (bool dark : {false, true}) {
        ChartTheme theme(dark);
        ChartSpec spec;
        ChartAxis x = ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QStringLiteral("HH:mm"));
        x.rangePadding = false;
        ChartAxis y = ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis));
        y.minimum = 0;
        y.maximum = 3;
        y.rangePadding = false;
        spec.axes = {x, y};
        const QColor blue(0, 0, 255);
        ChartSeries band = ChartSeries::ofKind(ChartSeriesKind::Column, QStringLiteral("band"), blue);
        band.columnWidth = 1.0;
        const double start = day(5);
        for (int minute = 0; minute < 900; ++minute) {
            ChartPoint point;
            point.x = start + minute * 60'000.0;
            point.y = 2;
            point.low = 1;
            band.points.push_back(point);
        }
        spec.series = {band};
        auto chart = shownChart(spec);
        const QImage image = chart->plotWidget()->grab().toImage();
        const QPointF from = *chart->pointToPixel(start + 100 * 60'000.0, 1.5);
        const QPointF to = *chart->pointToPixel(start + 800 * 60'000.0, 1.5);
        int off = 0;
        for (int px = int(from.x()); px < int(to.x()); ++px)
            off += image.pixel(px, int(from.y())) == blue.rgba() ? 0 : 1;
        EXPECT_EQ(off, 0) << (dark ? "dark" : "light");
    }
}

TEST(GraphTrackballSync, LeaderMovesTheOtherGraphToTheSamePoint)
{
    GraphTrackballSync sync;
    ChartSpec one = dateSpec();
    one.series = {series(ChartSeriesKind::Line, "a", Qt::red, {1, 2, 3})};
    ChartSpec two = dateSpec();
    two.series = {series(ChartSeriesKind::Column, "b", Qt::blue, {30, 10, 20})};
    auto first = shownChart(one);
    auto second = shownChart(two, {400, 200});
    sync.addTrackball(QStringLiteral("g1"), first.get(), first.get());
    sync.addChartController(QStringLiteral("g1"), first.get(), first.get());
    sync.addTrackball(QStringLiteral("g2"), second.get(), second.get());
    sync.addChartController(QStringLiteral("g2"), second.get(), second.get());

    sync.handleChartTouchDown(QStringLiteral("g1"));
    EXPECT_TRUE(sync.isLeader(QStringLiteral("g1")));
    EXPECT_FALSE(sync.isLeader(QStringLiteral("g2")));

    ChartTrackballMove move;
    move.hasPoint = true;
    move.x = day(2);
    move.y = 2;
    // A follower's moves are ignored.
    sync.handleTrackballPositionChanging(QStringLiteral("g2"), move);
    QSignalSpy mirrored(&sync, &GraphTrackballSync::trackballsMirrored);
    sync.handleTrackballPositionChanging(QStringLiteral("g1"), move);
    EXPECT_FALSE(second->isTrackballVisible()); // queued, not yet
    ASSERT_TRUE(mirrored.wait(10000));
    EXPECT_EQ(mirrored.count(), 1);
    EXPECT_TRUE(second->isTrackballVisible());
    EXPECT_EQ(second->trackballInfo().x, day(2));
    EXPECT_FALSE(first->isTrackballVisible());

    first->showTrackballAt(*first->pointToPixel(day(2), 2));
    sync.handleChartTouchUp(QStringLiteral("g1"));
    EXPECT_FALSE(sync.isLeader(QStringLiteral("g1")));
    EXPECT_FALSE(first->isTrackballVisible());
    EXPECT_FALSE(second->isTrackballVisible());
}

TEST(GraphTrackballSync, RegistrationsDropWithTheirChart)
{
    GraphTrackballSync sync;
    auto chart = std::make_unique<ChartView>();
    sync.addTrackball(QStringLiteral("g"), chart.get(), chart.get());
    sync.addChartController(QStringLiteral("g"), chart.get(), chart.get());
    EXPECT_TRUE(sync.hasGraph(QStringLiteral("g")));
    chart.reset();
    EXPECT_FALSE(sync.hasGraph(QStringLiteral("g")));
    EXPECT_EQ(sync.trackball(QStringLiteral("g")), nullptr);
    // Touching a dropped graph is harmless.
    sync.handleChartTouchDown(QStringLiteral("g"));
    sync.handleChartTouchUp(QStringLiteral("g"));
}

// An empty date axis over a calendar year, its labels turned: however narrow the chart, the
// labels at both ends stay whole inside the widget (QCustomPlot leaves out a label that would
// cross the widget's edge), so the axis still reads from its first date to its last.
class TurnedDateLabelsAtBothEnds : public ::testing::TestWithParam<int> {};

TEST_P(TurnedDateLabelsAtBothEnds, StayWholeInsideTheWidget)
{
    ChartSpec spec;
    ChartAxis x = ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QStringLiteral("MMM dd yyyy"));
    x.intervalType = DateIntervalType::Days;
    x.labelRotation = -45;
    x.rangeWithoutData =
        std::pair(double(QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toMSecsSinceEpoch()),
                  double(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)).toMSecsSinceEpoch()));
    spec.axes = {x, ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis))};
    auto chart = shownChart(spec, {GetParam(), 240});
    chart->grab();
    auto *plot = static_cast<QCustomPlot *>(chart->plotWidget());
    plot->replot();
    QCPAxis *axis = plot->xAxis;
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    std::vector<int> labelled;
    for (int i = 0; i < labels.size(); ++i)
        if (!labels[i].isEmpty())
            labelled.push_back(i);
    ASSERT_GE(labelled.size(), 2u) << QStringList(labels.begin(), labels.end()).join(' ').toStdString();
    // A label turned by -45 degrees ends at its tick and reaches left and down from it.
    const QFontMetricsF metrics(axis->tickLabelFont());
    const double turn = M_PI / 4;
    for (int i : {labelled.front(), labelled.back()}) {
        const QRectF text = metrics.boundingRect(labels[i]);
        const double tick = axis->coordToPixel(ticks[i]);
        const double left = tick - std::cos(turn) * text.width() - std::sin(turn) * text.height() / 2;
        EXPECT_GE(left, 0) << labels[i].toStdString() << " at " << tick;
        EXPECT_LE(tick + std::sin(turn) * text.height() / 2, plot->width()) << labels[i].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(ChartView, TurnedDateLabelsAtBothEnds, ::testing::Values(260, 330, 480, 900),
                         [](const auto &info) { return "Width" + std::to_string(info.param); });

// The kit's line draws its tall upright strokes in bands of rows (far cheaper for the raster
// engine than one stroke taller than 96 rows); the pixels stay those of each segment stroked
// whole, for an opaque and a faint pen.
class WholeStrokes final : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const override
    {
        applyDefaultAntialiasingHint(painter);
        QVector<QLine> segments;
        for (qsizetype i = 1; i < lines.size(); ++i)
            segments.push_back(QLineF(lines[i - 1], lines[i]).toLine());
        painter->drawLines(segments);
    }
};

TEST(ChartView, TallUprightStrokesOfALineKeepTheirPixels)
{
    for (const QColor &color : {QColor::fromRgba(0xFF2196F3u), QColor::fromRgba(0x662196F3u)}) {
        QImage drawn[2];
        for (int kit = 0; kit < 2; ++kit) {
            QCustomPlot plot;
            plot.setAttribute(Qt::WA_DontShowOnScreen);
            plot.resize(440, 300);
            plot.setPlottingHint(QCP::phFastPolylines, true);
            QCPGraph *graph =
                kit ? static_cast<QCPGraph *>(new chart_view_internal::KitGraph(plot.xAxis, plot.yAxis))
                    : new WholeStrokes(plot.xAxis, plot.yAxis);
            QPen pen(color, 4.5);
            pen.setCapStyle(Qt::SquareCap);
            graph->setPen(pen);
            graph->setAntialiased(false);
            // A step line: its risers are tall upright strokes, apart from each other.
            graph->setLineStyle(QCPGraph::lsStepLeft);
            for (int s = 0; s < 40; ++s)
                graph->addData(s, 140.0 + (s % 2 ? 15 : -15) + (s % 7));
            plot.rescaleAxes();
            plot.show();
            QApplication::processEvents();
            plot.replot();
            drawn[kit] = plot.grab().toImage();
        }
        EXPECT_TRUE(drawn[0] == drawn[1]) << color.alpha();
    }
}

} // namespace
} // namespace zavoriz
