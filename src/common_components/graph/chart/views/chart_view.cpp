#include "common_components/graph/chart/views/chart_view.h"

#include "common_components/graph/chart/views/chart_view_impl.h"
#include "common_components/theme/theme_colors.h"

#include <qcustomplot.h>

#include <QVBoxLayout>

namespace zavoriz {

using namespace chart_view_internal;

ChartView::ChartView(QWidget *parent) : QWidget(parent), m(std::make_unique<Impl>())
{
    m->view = this;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m->plot = new QCustomPlot(this);
    // QCustomPlot paints opaquely by default; the kit's charts let their parent show through.
    m->plot->setAttribute(Qt::WA_OpaquePaintEvent, false);
    m->plot->setMouseTracking(true);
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
    layout->addWidget(m->plot);
    m->hideTimer.setSingleShot(true);
    connect(&m->hideTimer, &QTimer::timeout, this, [this] { hideTrackball(); });
    connect(m->plot, &QCustomPlot::beforeReplot, this, [this] {
        m->tickedSize = m->plot->axisRect()->size();
        m->drawnLabels.boxes.clear();
        m->drawnBandLabels.boxes.clear();
    });
    connect(m->plot, &QCustomPlot::afterReplot, this, [this] {
        if (m->plot->axisRect()->size() == m->tickedSize || m->catchUpReplots >= 2) {
            m->catchUpReplots = 0;
            return;
        }
        ++m->catchUpReplots;
        m->plot->replot(QCustomPlot::rpQueuedReplot);
    });
    setMinimumSize(40, 40);
    m->rebuild();
}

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
    axis->ticker()->generate(axis->range(), QLocale(), QLatin1Char('g'), axis->numberPrecision(), ticks,
                             nullptr, &labels);
    return QStringList(labels.begin(), labels.end());
}

void ChartView::setSpec(ChartSpec spec)
{
    m->spec = std::move(spec);
    m->rebuild();
}

void ChartView::refreshKitStyle()
{
    m->rebuild();
}

void ChartView::Impl::rebuild()
{
    hideTimer.stop();
    trackVisible = false;
    trackInfo = {};
    trackLabel = {};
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
    QPalette palette = plot->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    plot->setPalette(palette);
    Q_UNUSED(theme);

    setUpAxes();
    if (spec.heatmap)
        drawHeatmap();
    else
        drawSeries();
    fitRanges();
    drawBandsAndLabels();
    plot->replot();
}

std::optional<QPointF> ChartView::pointToPixel(double x, double y, const QString &xAxis,
                                               const QString &yAxis) const
{
    const auto xi = m->axes.find(xAxis);
    const auto yi = m->axes.find(yAxis);
    if (xi == m->axes.end() || yi == m->axes.end() || !hasValue(x) || !hasValue(y))
        return std::nullopt;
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
