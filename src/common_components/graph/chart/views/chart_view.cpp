/*
 * Turns a chart description into a QCustomPlot drawing with a legend under or beside it, and lets
 * its series grow in over time. setSpec stores the description, rebuild clears the plot and draws
 * in a fixed order (axes, series or heatmap, ranges, bands and labels), and startAnimation then
 * redraws the series frame by frame on the ranges that rebuild fitted. The constructor ties into
 * the plot's layout and replot signals, because margins, ticks and ranges depend on pixel sizes
 * that a layout pass settles.
 */
#include "common_components/graph/chart/views/chart_view.h"

#include "common_components/graph/chart/views/chart_view_impl.h"
#include "common_components/theme/theme_colors.h"

#include <qcustomplot.h>

#include <QBoxLayout>
#include <QEasingCurve>

#include <algorithm>

namespace zavoriz {

using namespace chart_view_internal;

namespace {

// Each frame of a growing chart draws every series again: past this many points a frame costs
// more than the animation is worth, and the chart is drawn at once.
constexpr size_t kMaxAnimatedPoints = 20000;

} // namespace

ChartView::ChartView(QWidget *parent) : QWidget(parent), m(std::make_unique<Impl>())
{
    m->view = this;
    auto *layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m->plot = new QCustomPlot(this);
    // QCustomPlot paints opaquely by default; the kit's charts let their parent show through.
    m->plot->setAttribute(Qt::WA_OpaquePaintEvent, false);
    m->plot->setMouseTracking(true);
    // QCustomPlot keeps every pointer event to itself; the wheel, which no chart uses, goes on
    // to the page around the chart (the event filter leaves it; every other pointer event the
    // plot or the filter takes).
    m->plot->setAttribute(Qt::WA_NoMousePropagation, false);
    m->plot->installEventFilter(this);
    m->plot->setNoAntialiasingOnDrag(true);
    m->plot->setPlottingHint(QCP::phCacheLabels, true);
    // Lines go to the painter as segments: one polyline of thousands of points with a pen
    // wider than 1 takes seconds in Qt's stroker.
    m->plot->setPlottingHint(QCP::phFastPolylines, true);
    // Nothing draws on QCustomPlot's overlay layer: drawn with the layers under it, it saves a
    // buffer to clear and to copy on every draw.
    m->plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    m->overlay = new TrackballOverlay(m->plot);
    m->overlay->setGeometry(m->plot->rect());
    layout->addWidget(m->plot, 1);
    m->legend = new ChartLegend(this);
    layout->addWidget(m->legend);
    // The closure shares ownership of the running timer, so the timer lives as long as the clock
    // function that reads it.
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    m->animationClock = [steady] { return steady->elapsed(); };
    // About 60 frames a second at most. Growth is read from the clock and not counted in frames,
    // so a late frame skips ahead instead of slowing the animation.
    m->animationTimer.setInterval(16);
    connect(&m->animationTimer, &QTimer::timeout, this, [this] { m->drawAnimationFrame(); });
    m->hideTimer.setSingleShot(true);
    connect(&m->hideTimer, &QTimer::timeout, this, [this] { hideTrackball(); });
    // The plot offsets are pixels: the ranges follow the plot's size.
    m->baseMinimumMargins = m->plot->axisRect()->minimumMargins();
    // Runs inside a replot, after the axis rect got its size and before the drawing. When the end
    // labels need other margins, the margin and layout phases run again at once, so that the
    // ranges computed next use the new rect size.
    connect(m->plot, &QCustomPlot::afterLayout, this, [this] {
        if (m->reserveRoomForEndLabels()) {
            m->plot->plotLayout()->update(QCPLayoutElement::upMargins);
            m->plot->plotLayout()->update(QCPLayoutElement::upLayout);
        }
        m->applyPlotOffsets();
    });
    // QCustomPlot prepares the ticks before it lays out, so they suit the size the axis rect has
    // at this moment; it is kept for the comparison after the drawing.
    connect(m->plot, &QCustomPlot::beforeReplot, this, [this] {
        m->tickedSize = m->plot->axisRect()->size();
        m->drawnLabels.boxes.clear();
        m->drawnBandLabels.boxes.clear();
    });
    // If the layout changed the rect's size, the ticks just drawn were chosen for the old one and
    // a further replot is queued. After two such replots in a row the counter ends the chain, so
    // sizes and labels that keep changing each other cannot redraw the chart forever.
    connect(m->plot, &QCustomPlot::afterReplot, this, [this] {
        if (m->plot->axisRect()->size() == m->tickedSize || m->catchUpReplots >= 2) {
            m->catchUpReplots = 0;
            return;
        }
        ++m->catchUpReplots;
        m->plot->replot(QCustomPlot::rpQueuedReplot);
    });
    setMinimumSize(40, 40);
    // Draws the default description, so that the axis map is filled before the first setSpec.
    m->rebuild();
}

// Defined here, where Impl is a complete type, as the unique_ptr needs it to delete one.
ChartView::~ChartView() = default;

const ChartSpec &ChartView::spec() const
{
    return m->spec;
}

QWidget *ChartView::plotWidget() const
{
    return m->plot;
}

int ChartView::plottableCount() const
{
    return m->plot->plottableCount();
}

std::optional<std::pair<double, double>> ChartView::axisRange(const QString &axisName) const
{
    const auto it = m->axes.find(axisName);
    if (it == m->axes.end())
        return std::nullopt;
    return std::make_pair(it->second->range().lower, it->second->range().upper);
}

bool ChartView::isAxisVisible(const QString &axisName) const
{
    const auto it = m->axes.find(axisName);
    return it != m->axes.end() && it->second->visible();
}

QStringList ChartView::tickLabels(const QString &axisName) const
{
    const auto it = m->axes.find(axisName);
    if (it == m->axes.end())
        return {};
    QVector<double> ticks;
    QVector<QString> labels;
    QCPAxis *axis = it->second;
    // The ticker runs again on the axis' present range; the labels are not read back from the last
    // drawing.
    axis->ticker()->generate(axis->range(), QLocale(), QLatin1Char('g'), axis->numberPrecision(), ticks,
                             nullptr, &labels);
    return QStringList(labels.begin(), labels.end());
}

QFont ChartView::tickLabelFont(const QString &axisName) const
{
    const auto it = m->axes.find(axisName);
    return it == m->axes.end() ? QFont() : it->second->tickLabelFont();
}

// The animation starts after rebuild because it saves the ranges that rebuild has just fitted.
void ChartView::setSpec(ChartSpec spec)
{
    m->spec = std::move(spec);
    m->rebuild();
    m->startAnimation();
}

// The rebuild ends a running growth without animationFinished and leaves the chart at its full
// values.
void ChartView::refreshKitStyle()
{
    m->legend->refreshStyle();
    m->rebuild();
}

// Set the clock before setSpec: a growth under way measures from a start time read on the clock it
// began with.
void ChartView::setAnimationClock(std::function<qint64()> clock)
{
    m->animationClock = std::move(clock);
}

bool ChartView::isAnimating() const
{
    return m->animating;
}

std::vector<std::pair<QString, QColor>> ChartView::legendEntries() const
{
    std::vector<std::pair<QString, QColor>> out;
    // isHidden asks about the legend itself; isVisible would also be false while the chart's
    // window is not shown yet.
    if (m->legend->isHidden())
        return out;
    for (const ChartLegendEntries::Entry &entry : m->legend->entries()->entries())
        out.emplace_back(entry.name, entry.color);
    return out;
}

QWidget *ChartView::legendWidget() const
{
    return m->legend;
}

// Returns without an animation, and without animationFinished, for a heatmap, when no visible
// series or trend line of one has a duration, or when the visible series hold too many points.
void ChartView::Impl::startAnimation()
{
    if (spec.heatmap)
        return;
    int longest = 0;
    size_t points = 0;
    for (const ChartSeries &series : spec.series)
        if (series.visible) {
            longest = std::max(longest, series.animationMs);
            for (const ChartTrendLine &trend : series.trendLines)
                longest = std::max(longest, trend.animationMs);
            points += series.points.size();
        }
    if (longest <= 0 || points > kMaxAnimatedPoints)
        return;
    // The fitted ranges are kept for the whole growth, so that the axes stand still while the
    // values move.
    animationRanges.clear();
    for (const auto &[name, axis] : axes)
        animationRanges[axis] = axis->range();
    animating = true;
    animationStart = animationClock();
    animationTimer.start();
    // The first frame comes now, at the start of the growth, and not one timer interval later.
    drawAnimationFrame();
}

// With the flag cleared, growthAfter gives 1 for any duration, so what is drawn from here on has
// its full values.
void ChartView::Impl::stopAnimation()
{
    animating = false;
    animationTimer.stop();
    animationRanges.clear();
}

// An index outside the description counts as fully grown.
double ChartView::Impl::growthOf(int s) const
{
    if (s < 0 || s >= int(spec.series.size()))
        return 1.0;
    return growthAfter(spec.series[s].animationMs);
}

double ChartView::Impl::growthAfter(int ms) const
{
    if (!animating || ms <= 0)
        return 1.0;
    // Fast at first, then slowing: 100 ms into a 400 ms growth t is 0.25, and the curve gives 1 -
    // 0.75^3, about 0.58.
    const double t = std::min(1.0, double(animationClock() - animationStart) / ms);
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
}

// The value growth starts from: zero, or the end of the range nearest to it. A range of -5 to 10
// gives 0, 20 to 50 gives 20, and -30 to -10 gives -10.
double ChartView::Impl::animationBase(QCPAxis *axis) const
{
    const auto it = animationRanges.find(axis);
    const QCPRange range = it != animationRanges.end() ? it->second : axis->range();
    return std::clamp(0.0, range.lower, range.upper);
}

// Plot objects are thrown away and drawn anew in each frame. The saved ranges are set between the
// series and the labels, so that the labels are placed on the ranges the frame is shown with.
void ChartView::Impl::drawAnimationFrame()
{
    bool growing = false;
    for (int s = 0; s < int(spec.series.size()); ++s) {
        growing = growing || growthOf(s) < 1.0;
        for (const ChartTrendLine &trend : spec.series[s].trendLines)
            growing = growing || growthAfter(trend.animationMs) < 1.0;
    }
    if (!growing) {
        // The last frame is the finished drawing.
        const auto ranges = animationRanges;
        // Must follow the copy above, since it empties animationRanges, and precede drawSeries,
        // which would otherwise still run with the animation on.
        stopAnimation();
        plot->clearItems();
        plot->clearPlottables();
        drawn.clear();
        drawSeries();
        for (const auto &[axis, range] : ranges)
            axis->setRange(range);
        drawBandsAndLabels();
        plot->replot();
        // Sent last, when isAnimating is already false and the finished chart is drawn.
        emit view->animationFinished();
        return;
    }
    plot->clearItems();
    plot->clearPlottables();
    drawn.clear();
    drawSeries();
    for (const auto &[axis, range] : animationRanges)
        axis->setRange(range);
    drawBandsAndLabels();
    plot->replot();
}

// Draws the whole description from nothing. Trackball state goes first, because it belongs to the
// points of the previous drawing.
void ChartView::Impl::rebuild()
{
    stopAnimation();
    hideTimer.stop();
    trackVisible = false;
    trackInfo = {};
    trackLabel = {};
    trackPointLabels.clear();
    plot->clearItems();
    plot->clearPlottables();
    overlay->resetStyle();
    overlay->clearTrackball();
    drawn.clear();

    const ThemeColors &theme = currentTheme();
    plot->setBackground(spec.background.isValid() ? QBrush(spec.background) : QBrush(Qt::transparent));
    plot->axisRect()->setBackground(Qt::NoBrush);
    view->layout()->setContentsMargins(int(spec.margin), int(spec.margin), int(spec.margin),
                                       int(spec.margin));
    // The cast holds because the constructor gives the view a QBoxLayout. The legend is its second
    // item, so the direction alone puts it right of the plot or under it.
    static_cast<QBoxLayout *>(view->layout())
        ->setDirection(spec.legend == ChartLegendPosition::Right ? QBoxLayout::LeftToRight
                                                                 : QBoxLayout::TopToBottom);
    legend->setContent(spec);
    QPalette palette = plot->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    plot->setPalette(palette);
    Q_UNUSED(theme);

    // The order matters: series are drawn on the axes made here, fitRanges reads the extents of
    // the drawn series, and bands and labels need the fitted ranges.
    setUpAxes();
    if (spec.heatmap)
        drawHeatmap();
    else
        drawSeries();
    fitRanges();
    drawBandsAndLabels();
    plot->replot();
}

// An unknown axis name gives nullopt here, without the fallback to another axis that axisFor has.
std::optional<QPointF> ChartView::pointToPixel(double x, double y, const QString &xAxis,
                                               const QString &yAxis) const
{
    const auto xi = m->axes.find(xAxis);
    const auto yi = m->axes.find(yAxis);
    if (xi == m->axes.end() || yi == m->axes.end() || !hasValue(x) || !hasValue(y))
        return std::nullopt;
    // An axis rect without width has had no usable layout yet, so no pixel would mean anything.
    if (m->plot->axisRect()->width() <= 0)
        return std::nullopt;
    return QPointF(xi->second->coordToPixel(x), yi->second->coordToPixel(y));
}

std::optional<QPointF> ChartView::pixelToPoint(QPointF pixel, const QString &xAxis,
                                               const QString &yAxis) const
{
    const auto xi = m->axes.find(xAxis);
    const auto yi = m->axes.find(yAxis);
    if (xi == m->axes.end() || yi == m->axes.end())
        return std::nullopt;
    return QPointF(xi->second->pixelToCoord(pixel.x()), yi->second->pixelToCoord(pixel.y()));
}

} // namespace zavoriz

#include "moc_chart_view.cpp"
