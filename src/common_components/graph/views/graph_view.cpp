#include "common_components/graph/views/graph_view.h"
#include "common_components/views/eliding_label.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/date_format_helper.h"
#include "common_components/date_format_source.h"
#include "common_components/graph/chart/graph_trackball_sync.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/graph/graph_with_data_query_controller.h"
#include "common_components/graph/tags/tag_positioning.h"
#include "common_components/graph/tags/views/tag_display_overlay.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "utils/data_utils.h"
#include "utils/when_done.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zavoriz {

namespace {

QColor textColor() { return currentTheme().onSurface; }
QColor dividerColor() { return withOpacity(currentTheme().onSurface, 0.2); }

// The legend labels and the correlation panel under a chart.
class GraphLegendView final : public QWidget {
public:
    explicit GraphLegendView(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("GraphLegend")); }

    void setContent(const GraphBuild *build)
    {
        m_build = build;
        update();
    }

    // The height the labels need at a width.
    double neededHeight(double width) const { return layout(width, nullptr); }

    // Each text of the labels with its box, at the view's width.
    std::vector<GraphView::LegendText> texts() const
    {
        std::vector<GraphView::LegendText> out;
        m_texts = &out;
        layout(width(), nullptr);
        m_texts = nullptr;
        return out;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        layout(width(), &painter);
    }

private:
    // Lays the labels out in wrapping rows (4 apart), painting when a painter is given.
    double layout(double width, QPainter *painter) const
    {
        if (!m_build)
            return 0;
        const QFont small = textFont(TextStyle::SmallLabel);
        const QFont medium = textFont(TextStyle::MediumLabel);
        const QFontMetricsF sm(small), md(medium);
        double x = 0, y = 0, rowHeight = 0;
        auto place = [&](double w, double h) {
            if (x > 0 && x + w > width) {
                x = 0;
                y += rowHeight + 4;
                rowHeight = 0;
            }
            const QPointF at(x, y);
            x += w + 4;
            rowHeight = std::max(rowHeight, h);
            return at;
        };
        // "max: ", "avg: " and "min: " side by side, `gap` pixels apart; gives the width.
        auto stats = [&](const LegendBlock &b, double gap, std::optional<QPointF> baseline) {
            const QString parts[] = {QStringLiteral("max: %1").arg(b.max),
                                     QStringLiteral("avg: %1").arg(b.average),
                                     QStringLiteral("min: %1").arg(b.min)};
            double at = 0;
            for (const QString &part : parts) {
                if (at > 0)
                    at += gap;
                if (baseline)
                    text(painter, QPointF(baseline->x() + at, baseline->y()), part, sm);
                at += sm.horizontalAdvance(part);
            }
            return at;
        };
        auto statsWidth = [&](const LegendBlock &b, double gap) { return stats(b, gap, std::nullopt); };
        for (const LegendLabel &label : m_build->legend) {
            if (label.isRange) {
                // The blocks wrap in their own row: 16 apart, 8 between lines.
                const double blockHeight = 2 * sm.height();
                std::vector<QPointF> blockAt;
                double bx = 0, by = 0, blocksWidth = 0;
                for (const LegendBlock &b : label.blocks) {
                    const double bw = std::max(statsWidth(b, 12), sm.horizontalAdvance(b.name));
                    if (bx > 0 && bx + bw > width) {
                        bx = 0;
                        by += blockHeight + 8;
                    }
                    blockAt.emplace_back(bx, by);
                    blocksWidth = std::max(blocksWidth, bx + bw);
                    bx += bw + 16;
                }
                const double w =
                    std::min(width, std::max(14 + md.horizontalAdvance(label.name), blocksWidth));
                const double h = md.height() + 4 + (label.blocks.empty() ? 0 : by + blockHeight);
                const QPointF at = place(w, h);
                if (painter) {
                    paintSquare(*painter, QPointF(at.x(), at.y() + (md.height() - 10) / 2), label.color);
                    painter->setFont(medium);
                    painter->setPen(textColor());
                }
                text(painter, QPointF(at.x() + 14, at.y() + md.ascent()), label.name, md);
                if (painter)
                    painter->setFont(small);
                for (size_t i = 0; i < label.blocks.size(); ++i) {
                    const LegendBlock &b = label.blocks[i];
                    const QPointF top = at + blockAt[i] + QPointF(0, md.height() + 4);
                    stats(b, 12, QPointF(top.x(), top.y() + sm.ascent()));
                    text(painter, QPointF(top.x(), top.y() + sm.height() + sm.ascent()), b.name, sm);
                }
                continue;
            }
            const LegendBlock &b = label.blocks.empty() ? LegendBlock{} : label.blocks.front();
            const double w =
                std::min(width, std::max(statsWidth(b, 16), 14 + md.horizontalAdvance(label.name)) + 12);
            const double h = sm.height() + md.height() + 2;
            const QPointF at = place(w, h);
            if (painter) {
                painter->setFont(small);
                painter->setPen(withOpacity(textColor(), 0.7));
            }
            stats(b, 16, QPointF(at.x(), at.y() + sm.ascent()));
            const double line = at.y() + sm.height() + 2;
            if (painter) {
                paintSquare(*painter, QPointF(at.x(), line + (md.height() - 10) / 2), label.color);
                painter->setFont(medium);
                painter->setPen(textColor());
            }
            text(painter, QPointF(at.x() + 14, line + md.ascent()),
                 md.elidedText(label.name, Qt::ElideRight, w - 14), md);
        }
        // The correlation display after the labels.
        const CorrelationDisplay &c = m_build->correlation;
        if (c.kind == CorrelationDisplay::Kind::Message) {
            QFont italic = medium;
            italic.setItalic(true);
            const QFontMetricsF it(italic);
            const QPointF at = place(it.horizontalAdvance(c.message) + 16, it.height() + 16);
            if (painter) {
                painter->setFont(italic);
                painter->setPen(textColor());
                painter->drawText(QPointF(at.x() + 8, at.y() + 8 + it.ascent()), c.message);
            }
        } else if (c.kind == CorrelationDisplay::Kind::TwoMetric || c.kind == CorrelationDisplay::Kind::Heatmap) {
            QFont bold = medium;
            bold.setWeight(QFont::Bold);
            const QFontMetricsF bm(bold);
            const bool two = c.kind == CorrelationDisplay::Kind::TwoMetric;
            const double lineWidth = two ? md.horizontalAdvance(c.pairText) + bm.horizontalAdvance(c.coefficient) +
                                               md.horizontalAdvance(c.words)
                                         : 0;
            const double heatHeight = two ? 0 : 32.0 * c.heatmap.rowNames.size() + 32;
            const double w = two ? std::max(bm.horizontalAdvance(c.title), lineWidth) + 24
                                 : std::min(width, 96.0 * (c.heatmap.columnNames.size() + 1) + 24);
            const double h = 24 + bm.height() + 8 + (two ? md.height() : heatHeight);
            x += 12;   // 16 between labels and the panel
            const QPointF at = place(w, h);
            if (painter) {
                const QRectF box(at, QSizeF(w, h));
                painter->setPen(QPen(withOpacity(dividerColor(), 0.3 / 0.2 * 0.2), 1));
                painter->setBrush(withOpacity(currentTheme().card, 0.3));
                painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
                painter->setFont(bold);
                painter->setPen(textColor());
                painter->drawText(QPointF(at.x() + 12, at.y() + 12 + bm.ascent()), c.title);
                if (two) {
                    double tx = at.x() + 12;
                    const double ty = at.y() + 12 + bm.height() + 8 + md.ascent();
                    painter->setFont(medium);
                    painter->drawText(QPointF(tx, ty), c.pairText);
                    tx += md.horizontalAdvance(c.pairText);
                    painter->setFont(bold);
                    painter->drawText(QPointF(tx, ty), c.coefficient);
                    tx += bm.horizontalAdvance(c.coefficient);
                    painter->setFont(medium);
                    painter->drawText(QPointF(tx, ty), c.words);
                }
            }
            if (!two)
                m_heatmapRect = QRectF(at.x() + 12, at.y() + 12 + bm.height() + 8, w - 24, heatHeight);
        }
        return y + rowHeight;
    }

    // Paints a text at its baseline, or, while measuring, notes where it stands.
    void text(QPainter *painter, QPointF baseline, const QString &what, const QFontMetricsF &metrics) const
    {
        if (painter)
            painter->drawText(baseline, what);
        else if (m_texts)
            m_texts->push_back({what, QRectF(baseline.x(), baseline.y() - metrics.ascent(),
                                             metrics.horizontalAdvance(what), metrics.height())});
    }

    static void paintSquare(QPainter &painter, QPointF at, const QColor &color)
    {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(at, QSizeF(10, 10)), 2, 2);
    }

public:
    mutable QRectF m_heatmapRect;

private:
    const GraphBuild *m_build = nullptr;
    mutable std::vector<GraphView::LegendText> *m_texts = nullptr;
};

// The tag markers or the tag side panel, and the range hint, over the chart; takes no pointer
// events.
class GraphOverlayView final : public QWidget {
public:
    explicit GraphOverlayView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    void setContent(const GraphBuild *build, std::vector<TagPosition> positions, double chartHeight)
    {
        m_build = build;
        const bool tags = build && build->showTags && !build->tags.empty();
        const bool sidebar = tags && build->tagConfig.mode == TagDisplayMode::SidebarOverlay;
        m_markers->setVisible(tags && !sidebar);
        m_sidebar->setVisible(sidebar);
        m_markers->setGeometry(rect());
        m_sidebar->setGeometry(width() - TagSidebar::kWidth, 0, TagSidebar::kWidth, int(chartHeight));
        if (tags && sidebar)
            m_sidebar->setContent(build->tags, build->tagConfig);
        else if (tags)
            m_markers->setContent(build->tags, std::move(positions), build->tagConfig);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_build)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeColors &theme = currentTheme();
        const QStringList lines = hintLines();
        if (!lines.isEmpty()) {
            const QFontMetricsF fm(hintFont());
            // Over the chart's top, 16 from its edges, 12 of padding round the text.
            const QRectF box(16, 16, width() - 32, fm.height() * lines.size() + 24);
            painter.setPen(QPen(theme.outline, 1));
            painter.setBrush(theme.surfaceContainerHighest.isValid() ? theme.surfaceContainerHighest : theme.surface);
            painter.drawRoundedRect(box, 8, 8);
            painter.setFont(hintFont());
            painter.setPen(theme.onSurface);
            for (int i = 0; i < lines.size(); ++i)
                painter.drawText(
                    QRectF(box.left() + 12, box.top() + 12 + i * fm.height(), box.width() - 24, fm.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
        }
    }

public:
    // The range hint as drawn: at most two lines of the box's width, the second cut with an
    // ellipsis; none without a hint.
    QStringList hintLines() const
    {
        if (!m_build || m_build->hint.isEmpty())
            return {};
        return elidedLines(m_build->hint, hintFont(), width() - 32 - 24, 2);
    }

private:
    static QFont hintFont() { return textFont(TextStyle::SmallBody); }

    TagDisplayOverlay *m_markers = new TagDisplayOverlay(this);
    TagSidebar *m_sidebar = new TagSidebar(this);
    const GraphBuild *m_build = nullptr;
};

GraphTrackballSync *trackballSync()
{
    return ServiceRegistry::instance().find<GraphTrackballSync>();
}

}  // namespace

struct GraphView::Impl {
    GraphInputs inputs;
    bool hasInputs = false;
    // New inputs draw their series growing in (where they animate) once, the first time the
    // graph is shown with them; redraws of the same data (a resize, a theme switch) do not.
    bool growPending = false;
    // The key the chart is registered under in the trackball synchronisation (empty: none).
    QString registeredKey;
    GraphBuild build;
    std::vector<TagPosition> tagPositions;
    ChartView *chart = nullptr;
    ChartView *heatmap = nullptr;
    GraphLegendView *legend = nullptr;
    GraphOverlayView *overlay = nullptr;
    QLabel *message = nullptr;
    QPointer<GraphWithDataQueryController> trackballPointStore;
    // Set by a press on a plotted point, whose own menu opens: the chart tap of the same press
    // then opens none.
    bool pressOpenedPointMenu = false;
    // Inputs without a date format of their own take the one the user chose in the settings
    // (none where no source is registered) at every build, and a change of it builds anew.
    bool followsUserDateFormat = false;
};

namespace {

QString usersDateFormat()
{
    const DateFormatSource *source = ServiceRegistry::instance().find<DateFormatSource>();
    return source ? source->dateFormat() : QString();
}

} // namespace

GraphView::GraphView(QWidget *parent) : QWidget(parent), m(std::make_unique<Impl>())
{
    m->chart = new ChartView(this);
    m->overlay = new GraphOverlayView(this);
    m->legend = new GraphLegendView(this);
    m->heatmap = new ChartView(this);
    m->heatmap->hide();
    m->message = new QLabel(this);
    m->message->setAlignment(Qt::AlignCenter);
    m->message->setWordWrap(true);
    m->message->hide();
    setMinimumSize(60, 60);
    if (DateFormatSource *source = ServiceRegistry::instance().find<DateFormatSource>())
        connect(source, &DateFormatSource::dateFormatChanged, this, [this] {
            if (m->hasInputs && m->followsUserDateFormat)
                refreshKitStyle();
        });

    connect(m->chart, &ChartView::pointerEntered, this, [this] {
        if (GraphTrackballSync *sync = trackballSync())
            sync->handleChartTouchDown(graphKey());
    });
    connect(m->chart, &ChartView::pointerLeft, this, [this] {
        if (GraphTrackballSync *sync = trackballSync())
            sync->handleChartTouchUp(graphKey());
    });
    connect(m->chart, &ChartView::trackballMoved, this, [this](const ChartTrackballMove &move) {
        GraphTrackballSync *sync = trackballSync();
        if (!sync || !sync->isLeader(graphKey()))
            return;
        if (m->trackballPointStore)
            m->trackballPointStore->setTrackballPoint(
                move.hasPoint ? std::optional<QPointF>(QPointF(move.x, move.y)) : std::nullopt);
        sync->handleTrackballPositionChanging(graphKey(), move);
    });
    // A press on a point of a variable's series (basic graphs): the menu of the point's day, at
    // the point's x half way down the graph (its centre when the point has no pixel).
    connect(m->chart, &ChartView::pointTapped, this, [this](int series, int point, QPoint) {
        const std::vector<int> &records = m->build.variableSeries;
        if (!tapsOpenDayMenus() || m->inputs.configuration.xAxisType != GraphXAxisType::Date || series < 0 ||
            series >= int(records.size()))
            return;
        const ChartPoints &points = m->build.chart.series[size_t(series)].points;
        if (point < 0 || point >= int(points.size()) || !hasValue(points[size_t(point)].x))
            return;
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(points[size_t(point)].x));
        QPoint position = rect().center();
        if (trackballSync() && hasValue(points[size_t(point)].y))
            if (const auto pixel = m->chart->drawnPointPixel(series, point))
                position = QPoint(m->chart->mapTo(this, pixel->toPoint()).x(), height() / 2);
        m->pressOpenedPointMenu = true;
        emit dateTapped(date);
        openDayMenu(date, mapTo(window(), position));
    });
    connect(m->chart, &ChartView::chartTapped, this, [this](QPointF pixel, QPoint, Qt::MouseButton) {
        if (std::exchange(m->pressOpenedPointMenu, false) || !tapsOpenDayMenus())
            return;
        std::optional<QDateTime> date = findNearestDateFromTap(pixel);
        // No nearest point: the day of the point last under the trackball, on a date axis.
        if (!date && m->trackballPointStore && m->trackballPointStore->trackballPoint() &&
            m->inputs.configuration.xAxisType == GraphXAxisType::Date)
            date = QDateTime::fromMSecsSinceEpoch(qint64(m->trackballPointStore->trackballPoint()->x()));
        if (!date)
            return;
        emit dateTapped(*date);
        openDayMenu(*date, m->chart->mapTo(window(), pixel.toPoint()));
    });
}

bool GraphView::tapsOpenDayMenus() const
{
    // A stacked graph's chart takes no taps: its trackball shows each stack's values. Nor does a
    // scatter graph's: its points show their values in a tooltip.
    switch (m->inputs.configuration.baseGraphType) {
    case BaseGraphType::Scatter:
    case BaseGraphType::StackedBar:
    case BaseGraphType::StackedBar100:
    case BaseGraphType::StackedArea:
    case BaseGraphType::StackedArea100: return false;
    default: return true;
    }
}

void GraphView::openDayMenu(const QDateTime &date, QPoint windowPosition)
{
    const QString pattern = m->inputs.userDateFormat.isEmpty() ? QStringLiteral("dd.MM.yyyy")
                                                               : getDateOnlyFormat(m->inputs.userDateFormat);
    whenDone(getZavorizContextMenuItemsDefault(date.date(), this), this,
             [this, date, pattern, windowPosition](const QList<ZavorizMenuItem> &items) {
                 if (!items.isEmpty())
                     showZavorizContextMenu(this, items, windowPosition,
                                            DateFormatter{pattern, QLocale()}.format(date));
             });
}

GraphView::~GraphView()
{
    if (GraphTrackballSync *sync = trackballSync(); sync && m->hasInputs) {
        if (!joinsTrackballSync())
            sync->removeGraph(graphKey()); // the leader flag its pointer left behind
        unregisterTrackball(*sync);
    }
}

bool GraphView::joinsTrackballSync() const
{
    return m->inputs.configuration.baseGraphType != BaseGraphType::Scatter;
}

void GraphView::unregisterTrackball(GraphTrackballSync &sync)
{
    // Only while the registration is still this chart's: another graph of the same
    // configuration may have taken the key since.
    if (!m->registeredKey.isEmpty() && sync.chartController(m->registeredKey) == m->chart)
        sync.removeGraph(m->registeredKey);
    m->registeredKey.clear();
}

std::optional<QDateTime> GraphView::findNearestDateFromTap(QPointF pixel) const
{
    const auto point = m->chart->pixelToPoint(pixel);
    if (!point || m->inputs.configuration.xAxisType == GraphXAxisType::Category)
        return std::nullopt;
    const TrackballInfo info = m->chart->trackballInfoAt(point->x());
    if (info.points.empty())
        return std::nullopt;
    m->chart->showTrackballAt(m->chart->drawnPointPixel(info.points.front().series, info.points.front().point).value_or(pixel));
    return QDateTime::fromMSecsSinceEpoch(qint64(info.x));
}

const GraphBuild &GraphView::build() const { return m->build; }
std::vector<GraphView::LegendText> GraphView::legendTexts() const
{
    return m->legend->isVisible() ? m->legend->texts() : std::vector<LegendText>{};
}

QStringList GraphView::rangeHintLines() const
{
    return m->overlay->hintLines();
}
const std::vector<TagPosition> &GraphView::tagPositions() const { return m->tagPositions; }
ChartView *GraphView::chart() const { return m->chart; }
QString GraphView::graphKey() const
{
    if (!joinsTrackballSync())
        return QStringLiteral("scatter_graph_") + QString::number(quintptr(this), 16);
    return m->inputs.configuration.id;
}

void GraphView::setInputs(GraphInputs inputs)
{
    m->followsUserDateFormat = inputs.userDateFormat.isEmpty();
    m->inputs = std::move(inputs);
    m->hasInputs = true;
    m->growPending = true;
    refreshKitStyle();
}

void GraphView::setTrackballPointStore(GraphWithDataQueryController *controller)
{
    m->trackballPointStore = controller;
}

void GraphView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m->hasInputs && event->oldSize() != event->size())
        refreshKitStyle();
}

void GraphView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m->hasInputs && m->growPending)
        refreshKitStyle();
}

void GraphView::refreshKitStyle()
{
    if (!m->hasInputs)
        return;
    if (m->followsUserDateFormat)
        m->inputs.userDateFormat = usersDateFormat();
    const double w = width();
    const double h = height();
    GraphFrameLayout frame = graphFrameLayout(h, m->inputs.configuration.showLegend);
    // Rough first build to learn what the legend needs; the chart takes the rest.
    m->inputs.chartSize = QSizeF(w, frame.available);
    m->build = buildGraph(m->inputs);
    double legendHeight = 0;
    if (frame.legend) {
        m->legend->setContent(&m->build);
        legendHeight = std::max(50.0, m->legend->neededHeight(w));
        legendHeight = std::min(legendHeight, h - frame.minimumChartHeight);
        if (legendHeight > 50) {
            // The chart loses height to the legend: built again only where that takes the room
            // for its labels away (a build walks every chart row).
            const QSizeF chartSize(w, h - legendHeight);
            const bool sameRoom = chartLabelRoom(chartSize) == chartLabelRoom(m->inputs.chartSize);
            m->inputs.chartSize = chartSize;
            if (!sameRoom) {
                m->build = buildGraph(m->inputs);
                m->legend->setContent(&m->build);
            }
        }
    }
    const double chartHeight = std::max(0.0, h - legendHeight);
    // Chips under the x axis get a band of their own below the axis labels, as deep as the
    // fullest day's rows, so they cover neither the labels nor the legend; the chart keeps at
    // least two thirds of its height.
    double tagBand = 0;
    if (m->build.showTags && !m->build.tags.empty() && m->build.tagConfig.mode == TagDisplayMode::UnderXAxis)
        tagBand = std::min(TagPositioning::underXAxisDepth(m->build.tagConfig, m->build.tags), chartHeight / 3);
    const QRect chartRect(0, 0, int(w), int(chartHeight - tagBand));
    m->chart->setGeometry(chartRect);
    m->overlay->setGeometry(0, 0, int(w), int(h));
    m->message->setGeometry(chartRect.adjusted(8, 8, -8, -8));
    m->legend->setGeometry(0, int(chartHeight), int(w), int(legendHeight));
    m->legend->setVisible(frame.legend);

    const bool hasMessage = !m->build.message.isEmpty();
    m->chart->setVisible(!hasMessage);
    m->message->setVisible(hasMessage);
    m->message->setText(m->build.message);
    m->message->setFont(textFont(TextStyle::MediumBody));
    m->message->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().onSurface.name()));
    ChartSpec spec = m->build.chart;
    if (m->growPending && isVisible() && w > 0 && chartHeight > 0)
        m->growPending = false;
    else
        spec.clearAnimations();
    m->chart->setSpec(std::move(spec));

    // Trackball synchronisation.
    if (GraphTrackballSync *sync = trackballSync()) {
        if (m->registeredKey != graphKey() || !joinsTrackballSync())
            unregisterTrackball(*sync);
        if (joinsTrackballSync()) {
            sync->addTrackball(graphKey(), m->chart, m->chart);
            sync->addChartController(graphKey(), m->chart, m->chart);
            m->registeredKey = graphKey();
        }
    }

    // Tags over the chart, at the pixels of their days' points.
    std::vector<TagPosition> positions;
    if (m->build.showTags && !m->build.tags.empty()) {
        TagPointPositions points;
        for (const auto &[dayMs, point] : m->build.tagAnchors)
            if (!points.count(dayMs))
                if (const auto pixel = m->chart->pointToPixel(point.x(), point.y()))
                    points[dayMs] = *pixel;
        // The rows start where the chart ends (the base line lies 32 above the bottom of the
        // area the positions are computed for).
        const QSizeF area(chartRect.width(), chartRect.height() + (tagBand > 0 ? 32 : 0));
        positions = TagPositioning::calculateTagPositions(area, m->build.tagConfig, points, m->build.tags);
    }
    m->tagPositions = positions;
    m->overlay->setContent(&m->build, positions, chartHeight);
    m->overlay->raise();

    // The correlation heatmap inside the legend panel.
    if (frame.legend && m->build.correlation.kind == CorrelationDisplay::Kind::Heatmap) {
        ChartSpec heat;
        heat.heatmap = m->build.correlation.heatmap;
        heat.margin = 0;
        m->heatmap->setSpec(heat);
        m->heatmap->setGeometry(m->legend->m_heatmapRect.translated(0, chartHeight).toRect());
        m->heatmap->show();
        m->heatmap->raise();
    } else {
        m->heatmap->hide();
    }
}

GraphNoDataView::GraphNoDataView(QWidget *parent) : QWidget(parent)
{
    // Centred by the stretches above and below; the text spans the whole width.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    m_icon = new ZavorizIconSvg(ZavorizSvgVariant::Bike, std::nullopt, this);
    m_text = new QLabel(QString::fromUtf8(kNoDataText), this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setFont(textFont(TextStyle::SmallTitle));
    // Its lines are broken here to the room there is, so the text never asks for more width.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addStretch(1);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addSpacing(kNoDataGap);
    layout->addWidget(m_text);
    layout->addStretch(1);
}

void GraphNoDataView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int side = std::clamp(int(height() * 0.4), 40, 80);
    m_icon->setFixedSize(side, side);

    // At most three lines, fewer where the notice is too low for them (a dashboard widget of
    // one slot); the last carries the rest of the text, cut with "…", the whole text then in
    // the tooltip.
    const QString full = QString::fromUtf8(kNoDataText);
    const QRect room = contentsRect() - layout()->contentsMargins();
    const QFontMetrics metrics(m_text->font());
    const int lineRoom = (room.height() - side - kNoDataGap) / std::max(1, metrics.lineSpacing());
    const QStringList lines = elidedLines(full, m_text->font(), room.width(), std::clamp(lineRoom, 1, 3));
    const QString shown = lines.join(QLatin1Char('\n'));
    m_text->setText(shown);
    m_text->setToolTip(lines.join(QLatin1Char(' ')) == full ? QString() : full);
}

}  // namespace zavoriz

#include "moc_graph_view.cpp"
