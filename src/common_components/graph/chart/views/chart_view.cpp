#include "common_components/graph/chart/views/chart_view.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/date_format_helper.h"
#include "common_components/graph/chart/chart_math.h"

#include <qcustomplot.h>

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QPixmap>
#include <QStaticText>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace zavoriz {

// Internal to the chart view; named so that ChartView::Impl may hold these types.
namespace chart_view_internal {

constexpr double kDayMs = 86'400'000.0;
constexpr int kMaxDataLabels = 400;
constexpr double kTapRadius = 10.0;

QColor dividerColor() { return currentTheme().onSurface; }

QColor withAlpha(QColor color, double opacity)
{
    if (!color.isValid())
        return color;
    color.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return color;
}

QPen linePen(const QColor &color, double width, const QVector<qreal> &dashes)
{
    if (width <= 0 || !color.isValid())
        return Qt::NoPen;
    QPen pen(color, width);
    // Square caps close the joints of lines drawn as separate segments (phFastPolylines), and
    // keep wide segments on the raster engine's line rasterizer: round caps send each segment
    // through the path stroker, which made the line plots most of a chart's drawing time.
    pen.setCapStyle(dashes.isEmpty() ? Qt::SquareCap : Qt::FlatCap);
    if (!dashes.isEmpty()) {
        // Qt measures dashes in pen widths.
        QVector<qreal> pattern;
        for (qreal d : dashes)
            pattern.push_back(std::max<qreal>(d / width, 0.1));
        if (pattern.size() % 2)
            pattern.push_back(pattern.back());
        pen.setDashPattern(pattern);
    }
    return pen;
}

QPen gridPen(const ChartLineStyle &style)
{
    const QColor color = style.color.isValid() ? style.color : withOpacity(dividerColor(), 0.2);
    return linePen(color, style.width, style.dashes);
}

QCPScatterStyle::ScatterShape scatterShape(MarkerShape shape)
{
    switch (shape) {
    case MarkerShape::Circle: return QCPScatterStyle::ssDisc;
    case MarkerShape::Diamond: return QCPScatterStyle::ssDiamond;
    case MarkerShape::Square: return QCPScatterStyle::ssSquare;
    case MarkerShape::None: break;
    }
    return QCPScatterStyle::ssNone;
}

// How many labels of this axis fit along its length.
int fittingTickCount(const QCPAxis *axis, const QString &sampleLabel)
{
    const QFontMetricsF metrics(axis->tickLabelFont());
    const bool horizontal = axis->orientation() == Qt::Horizontal;
    const double length = horizontal ? axis->axisRect()->width() : axis->axisRect()->height();
    double extent = horizontal ? metrics.horizontalAdvance(sampleLabel) + 12 : metrics.height() * 2.2;
    if (horizontal && std::abs(axis->tickLabelRotation()) > 1)
        extent = std::max(metrics.height() * 1.6,
                          extent * std::abs(std::cos(axis->tickLabelRotation() * M_PI / 180.0)));
    return std::max(2, int(length / std::max(extent, 8.0)));
}

// Ticks on local calendar boundaries, labelled with a date pattern or a formatter.
class KitDateTicker final : public QCPAxisTicker {
public:
    KitDateTicker(QCPAxis *axis, ChartAxis config) : m_axis(axis), m_config(std::move(config))
    {
        m_formatter.pattern = m_config.labelFormat.isEmpty() ? QStringLiteral("MMM dd") : m_config.labelFormat;
        m_formatter.locale = m_config.labelLocaleName.isEmpty() ? QLocale() : QLocale(m_config.labelLocaleName);
    }

    void generate(const QCPRange &range, const QLocale &, QChar, int, QVector<double> &ticks,
                  QVector<double> *subTicks, QVector<QString> *tickLabels) override
    {
        const QString sample = label(range.center());
        const int fitting = fittingTickCount(m_axis, sample);
        const std::vector<double> found =
            dateTicks(range.lower, range.upper, m_config.intervalType, m_config.interval, fitting);
        ticks = QVector<double>(found.begin(), found.end());
        if (subTicks)
            subTicks->clear();
        if (tickLabels) {
            tickLabels->clear();
            // A fixed interval can give more ticks than labels fit: then every n-th tick keeps
            // its label (the others keep their grid line).
            const qsizetype every = m_config.hideOverlappingLabels && ticks.size() > fitting
                                        ? (ticks.size() + fitting - 1) / fitting
                                        : 1;
            for (qsizetype i = 0; i < ticks.size(); ++i)
                tickLabels->push_back(i % every == 0 ? label(ticks[i]) : QString());
        }
    }

private:
    QString label(double ms) const
    {
        if (m_config.labelFormatter)
            return m_config.labelFormatter(ms);
        return m_formatter.format(QDateTime::fromMSecsSinceEpoch(qint64(ms)));
    }

    QCPAxis *m_axis;
    ChartAxis m_config;
    DateFormatter m_formatter;
};

// Nice numeric steps, labelled by the axis' formatter: never more labels than fit the axis,
// and, where the axis names its steps, only those (whole seconds on a clock axis).
class KitNumberTicker final : public QCPAxisTicker {
public:
    KitNumberTicker(QCPAxis *axis, std::function<QString(double)> formatter, std::vector<double> steps)
        : m_axis(axis), m_formatter(std::move(formatter)), m_steps(std::move(steps))
    {
    }

    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                  QVector<double> &ticks, QVector<double> *subTicks, QVector<QString> *tickLabels) override
    {
        setTickCount(std::clamp(fittingTickCount(m_axis, getTickLabel(range.upper, locale, formatChar, precision)), 2, 8));
        QCPAxisTicker::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
    }

protected:
    int getSubTickCount(double) override { return 0; }
    double getTickStep(const QCPRange &range) override
    {
        // A step gives at most span / step + 1 labels.
        const double span = range.size();
        auto fits = [&](double step) { return step > 0 && span / step + 1 <= tickCount() + 1e-9; };
        if (!m_steps.empty()) {
            for (double step : m_steps)
                if (fits(step))
                    return step;
            double step = m_steps.back();
            while (!fits(step))
                step *= 2;
            return step;
        }
        // QCustomPlot rounds its step to a readable one, which may give more labels than asked.
        double step = QCPAxisTicker::getTickStep(range);
        for (int guard = 0; guard < 64 && !fits(step); ++guard)
            step = cleanMantissa(step * 1.5) > step ? cleanMantissa(step * 1.5) : step * 2;
        return step;
    }
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision) override
    {
        if (std::abs(tick) < 1e-12)
            tick = 0;
        if (m_formatter)
            return m_formatter(tick);
        return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
    }

private:
    QCPAxis *m_axis;
    std::function<QString(double)> m_formatter;
    std::vector<double> m_steps;
};

// One tick per category index, labelled with the category's text.
class KitCategoryTicker final : public QCPAxisTicker {
public:
    KitCategoryTicker(QCPAxis *axis, QStringList categories) : m_axis(axis), m_categories(std::move(categories)) {}

    void generate(const QCPRange &range, const QLocale &, QChar, int, QVector<double> &ticks,
                  QVector<double> *subTicks, QVector<QString> *tickLabels) override
    {
        ticks.clear();
        if (subTicks)
            subTicks->clear();
        if (tickLabels)
            tickLabels->clear();
        const int first = std::max(0, int(std::ceil(range.lower)));
        const int last = std::min(int(m_categories.size()) - 1, int(std::floor(range.upper)));
        if (last < first)
            return;
        QString longest;
        for (int i = first; i <= last; ++i)
            if (m_categories[i].size() > longest.size())
                longest = m_categories[i];
        const int fit = fittingTickCount(m_axis, longest);
        const int step = std::max(1, int(std::ceil(double(last - first + 1) / fit)));
        for (int i = first; i <= last; i += step) {
            ticks.push_back(i);
            if (tickLabels)
                tickLabels->push_back(m_categories[i]);
        }
    }

private:
    QCPAxis *m_axis;
    QStringList m_categories;
};

// A graph that hands its line to the painter as one batch of segments. QCustomPlot's fast
// polyline mode (phFastPolylines) draws the same segments, but one painter call each, which
// cost more than drawing them on a long session.
class KitGraph final : public QCPGraph {
public:
    KitGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis) {}

protected:
    void drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const override
    {
        const bool batch = mParentPlot->plottingHints().testFlag(QCP::phFastPolylines) &&
                           painter->pen().style() == Qt::SolidLine &&
                           !painter->modes().testFlag(QCPPainter::pmVectorized) &&
                           !painter->modes().testFlag(QCPPainter::pmNoCaching);
        if (!batch || painter->pen().color().alpha() == 0) {
            QCPGraph::drawLinePlot(painter, lines);
            return;
        }
        applyDefaultAntialiasingHint(painter);
        // As QCustomPlot does: a 1-pixel pen draws as a cosmetic one (the same look, faster).
        if (qFuzzyCompare(painter->pen().widthF(), 1.0)) {
            QPen pen = painter->pen();
            pen.setWidth(0);
            painter->setPen(pen);
        }
        auto isGap = [](const QPointF &p) { return std::isnan(p.x()) || std::isnan(p.y()); };
        // Without antialiasing the segments stand on whole pixels, as QCPPainter::drawLine puts them.
        if (painter->antialiasing()) {
            m_segments.clear();
            for (qsizetype i = 1; i < lines.size(); ++i)
                if (!isGap(lines[i - 1]) && !isGap(lines[i]))
                    m_segments.push_back(QLineF(lines[i - 1], lines[i]));
            painter->drawLines(m_segments);
        } else {
            // A vertical segment of a square-capped pen of even width covers exactly a rectangle
            // of whole pixels: it is filled as one, which costs far less than stroking it (a dense
            // line has one such segment per pixel column).
            const QPen &pen = painter->pen();
            const int width = qRound(pen.widthF());
            const bool rectangles = pen.capStyle() == Qt::SquareCap && width >= 2 && width % 2 == 0 &&
                                    qFuzzyCompare(pen.widthF(), double(width)) &&
                                    painter->transform().type() == QTransform::TxNone &&
                                    pen.brush().style() == Qt::SolidPattern;
            m_pixelSegments.clear();
            m_columns.clear();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                if (isGap(lines[i - 1]) || isGap(lines[i]))
                    continue;
                const QLine segment = QLineF(lines[i - 1], lines[i]).toLine();
                if (rectangles && segment.dx() == 0 && segment.dy() != 0)
                    m_columns.push_back(QRect(segment.x1() - width / 2, std::min(segment.y1(), segment.y2()) - width / 2,
                                              width, std::abs(segment.dy()) + width));
                else
                    m_pixelSegments.push_back(segment);
            }
            painter->drawLines(m_pixelSegments);
            // All in one colour: the order of the fills does not change the pixels. Strips of
            // fewer than 96 rows stay on this thread (see KitInstantLine).
            constexpr int kRowsPerFill = 64;
            for (const QRect &column : m_columns)
                for (int top = column.top(); top <= column.bottom(); top += kRowsPerFill)
                    painter->fillRect(QRect(column.left(), top, column.width(), std::min(kRowsPerFill, column.bottom() + 1 - top)),
                                      pen.brush());
        }
    }

private:
    // Kept between draws so that a redraw allocates nothing.
    mutable QVector<QLineF> m_segments;
    mutable QVector<QLine> m_pixelSegments;
    mutable QVector<QRect> m_columns;
};

// A line across the plot at one value of an axis (a band of no width, such as a lap start),
// filled as a rectangle of whole pixels. Qt's raster engine hands every fill of 96 rows or more
// to its thread pool and waits for it, which costs a thin line far more than its pixels: a
// vertical line is filled in strips of fewer rows.
class KitInstantLine final : public QCPAbstractItem {
public:
    KitInstantLine(QCustomPlot *plot, QCPAxis *axis, double value, const QColor &color, double width)
        : QCPAbstractItem(plot), m_axis(axis), m_value(value), m_color(color), m_width(std::max(1, qRound(width)))
    {
    }

    double selectTest(const QPointF &, bool, QVariant *) const override { return -1; }

protected:
    void draw(QCPPainter *painter) override
    {
        // Whole pixels: without antialiasing the painter also drops its half-pixel shift.
        painter->setAntialiasing(false);
        const QRect area = clipRect();
        const int start = qRound(m_axis->coordToPixel(m_value) - m_width / 2.0);
        if (m_axis->orientation() == Qt::Vertical) {
            painter->fillRect(QRect(area.left(), start, area.width(), m_width) & area, m_color);
            return;
        }
        const QRect line = QRect(start, area.top(), m_width, area.height()) & area;
        constexpr int kRowsPerFill = 64;
        for (int top = line.top(); top <= line.bottom(); top += kRowsPerFill)
            painter->fillRect(QRect(line.left(), top, line.width(), std::min(kRowsPerFill, line.bottom() + 1 - top)),
                              m_color);
    }

private:
    QCPAxis *m_axis;
    double m_value;
    QColor m_color;
    int m_width;
};

// A mark's label at the top of the plot, centred on its instant but moved sideways as far as
// needed to stay whole inside the plot: a mark at the first or last instant would otherwise
// lose half its text to the clip.
// The boxes of the labels drawn in one pass of a chart, so that a label which would fall on one
// drawn before it is left out (the laps of a swim of 99 lengths, the values over a month of
// columns): the first in the list keeps its place. Cleared before every replot.
struct DrawnLabels {
    std::vector<std::pair<const void *, QRectF>> boxes;

    // True when the box is free (or already this label's): it is then taken.
    bool take(const void *label, const QRectF &box)
    {
        for (const auto &[owner, taken] : boxes) {
            if (owner == label)
                return true;
            if (taken.adjusted(-2, 0, 2, 0).intersects(box))
                return false;
        }
        boxes.emplace_back(label, box);
        return true;
    }
};

// The box a text item draws at `anchor` (QCustomPlot's own placement: text plus padding, at
// the alignment of its position).
QRectF textItemBox(const QCPItemText &item, QPointF anchor)
{
    const QFontMetricsF metrics(item.font());
    const QSizeF size(metrics.horizontalAdvance(item.text()) + item.padding().left() + item.padding().right(),
                      metrics.height() + item.padding().top() + item.padding().bottom());
    QPointF topLeft = anchor;
    const Qt::Alignment a = item.positionAlignment();
    if (a & Qt::AlignHCenter)
        topLeft.rx() -= size.width() / 2;
    else if (a & Qt::AlignRight)
        topLeft.rx() -= size.width();
    if (a & Qt::AlignVCenter)
        topLeft.ry() -= size.height() / 2;
    else if (a & Qt::AlignBottom)
        topLeft.ry() -= size.height();
    return QRectF(topLeft, size);
}

// A text item that is left out where a label drawn before it already stands.
class KitDataLabel : public QCPItemText {
public:
    KitDataLabel(QCustomPlot *plot, DrawnLabels *drawn) : QCPItemText(plot), m_drawn(drawn) {}

protected:
    void draw(QCPPainter *painter) override
    {
        // Moved to stay whole inside the plot (a value over the first, last or highest column).
        const QRectF box = textItemBox(*this, position->pixelPosition());
        const QRect area = clipRect();
        const double right = std::max<double>(area.left(), area.right() + 1 - box.width());
        const double bottom = std::max<double>(area.top(), area.bottom() + 1 - box.height());
        const QPointF shift(std::clamp<double>(box.left(), area.left(), right) - box.left(),
                            std::clamp<double>(box.top(), area.top(), bottom) - box.top());
        if (m_drawn && !m_drawn->take(this, box.translated(shift)))
            return;
        painter->translate(shift);
        QCPItemText::draw(painter);
        painter->translate(-shift);
    }

    DrawnLabels *m_drawn;
};

// The name of a band (a heart-rate or pace zone) at its left edge; left out where it would
// cover the name of a band drawn before it (narrow bands of one axis lie close together).
class KitBandLabel final : public QCPItemText {
public:
    KitBandLabel(QCustomPlot *plot, DrawnLabels *drawn) : QCPItemText(plot), m_drawn(drawn) {}

protected:
    void draw(QCPPainter *painter) override
    {
        if (m_drawn && !m_drawn->take(this, textItemBox(*this, position->pixelPosition())))
            return;
        QCPItemText::draw(painter);
    }

private:
    DrawnLabels *m_drawn;
};

class KitEdgeLabel final : public QCPItemText {
public:
    KitEdgeLabel(QCustomPlot *plot, DrawnLabels *drawn) : QCPItemText(plot), m_drawn(drawn) {}

protected:
    void draw(QCPPainter *painter) override
    {
        const QRect area = clipRect();
        const QFontMetricsF metrics(mainFont());
        const double width = metrics.horizontalAdvance(text()) + padding().left() + padding().right();
        const double left = position->pixelPosition().x() - width / 2;
        const double lowest = area.left();
        const double highest = std::max(lowest, area.right() + 1 - width);
        const double shift = std::clamp(left, lowest, highest) - left;
        if (m_drawn && !m_drawn->take(this, textItemBox(*this, position->pixelPosition()).translated(shift, 0)))
            return;
        painter->translate(shift, 0);
        QCPItemText::draw(painter);
        painter->translate(-shift, 0);
    }

private:
    DrawnLabels *m_drawn;
};

// Columns with explicit bases (for stacks) and rounded corners; QCPBars' own stacking and
// square ends are not used.
class KitBars final : public QCPBars {
public:
    KitBars(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPBars(keyAxis, valueAxis) {}

    void setBases(std::vector<double> bases) { m_bases = std::move(bases); }
    void setCornerRadius(double radius) { m_radius = radius; }

protected:
    void draw(QCPPainter *painter) override
    {
        QCPAxis *keyAxis = mKeyAxis.data();
        QCPAxis *valueAxis = mValueAxis.data();
        if (!keyAxis || !valueAxis || mDataContainer->isEmpty())
            return;
        applyDefaultAntialiasingHint(painter);
        painter->setPen(mPen);
        painter->setBrush(mBrush);
        int index = 0;
        for (auto it = mDataContainer->constBegin(); it != mDataContainer->constEnd(); ++it, ++index) {
            const double base = index < int(m_bases.size()) ? m_bases[index] : 0.0;
            if (!std::isfinite(it->value) || !std::isfinite(base))
                continue;
            const double left = keyAxis->coordToPixel(it->key - mWidth / 2);
            const double right = keyAxis->coordToPixel(it->key + mWidth / 2);
            const double bottom = valueAxis->coordToPixel(base);
            const double top = valueAxis->coordToPixel(base + it->value);
            QRectF rect = keyAxis->orientation() == Qt::Horizontal ? QRectF(QPointF(left, top), QPointF(right, bottom))
                                                                   : QRectF(QPointF(bottom, left), QPointF(top, right));
            rect = rect.normalized();
            if (rect.width() < 0.5 && rect.height() < 0.5)
                continue;
            const double radius = std::min({m_radius, rect.width() / 2, rect.height() / 2});
            if (radius > 0.5) {
                QPainterPath path;
                path.addRoundedRect(rect, radius, radius);
                painter->drawPath(path);
            } else {
                painter->drawRect(rect);
            }
        }
    }

private:
    std::vector<double> m_bases;
    double m_radius = 0;
};

// The trackball over the plot: a vertical line, a marker on each found point and a label box
// with a header and one row per series (QCustomPlot has no item for mixed icons and colours).
// A transparent child of the plot widget, so that a pointer move repaints only the small
// rectangles the trackball leaves and enters, never the series under them.
//
// It changes on every pointer move (on each chart a trackball mirrors to), so it keeps what
// repeats: texts laid out once (QStaticText, by font and string), and the label's box with its
// shadow and border and the row dots as small pixmaps. UI thread; owned by the plot widget.
class TrackballOverlay final : public QWidget {
public:
    struct Marker {
        QPointF center;
        double size = 0;
        bool square = false;
        QPen pen;
        QBrush brush;
    };

    explicit TrackballOverlay(QWidget *plot) : QWidget(plot)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        resetStyle();
    }

    // Takes the theme's fonts again (after a theme switch).
    void resetStyle()
    {
        m_fonts[Header] = textFont(TextStyle::MediumLabel);
        m_fonts[Name] = textFont(TextStyle::SmallLabel);
        m_fonts[Value] = textFont(TextStyle::MediumLabel, 0, 600);
        m_fonts[Glyph] = iconFont(12);
        for (int role = 0; role < FontRoleCount; ++role) {
            m_metrics[role] = QFontMetricsF(m_fonts[role]);
            m_texts[role].clear();
        }
    }

    // Shows the line at `lineX` (none: no line), the markers and the label beside the line, in
    // the plot area `plotArea` (the line and markers are clipped to it).
    void setTrackball(std::optional<double> lineX, QRect plotArea, QPen linePen, std::vector<Marker> markers,
                      TrackballLabel label, double anchorX, QColor background)
    {
        const QRegion before = shownRegion();
        m_shown = true;
        m_lineX = lineX;
        m_plotArea = plotArea;
        m_linePen = std::move(linePen);
        m_markers = std::move(markers);
        m_label = std::move(label);
        m_background = background;
        layOutLabel(anchorX);
        update(before | shownRegion());
    }

    void clearTrackball()
    {
        if (!m_shown)
            return;
        const QRegion before = shownRegion();
        m_shown = false;
        m_markers.clear();
        m_label = {};
        update(before);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_shown)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel on, as QCPPainter places what it smooths: the line then covers the same
        // pixels as the plot's own items.
        painter.translate(0.5, 0.5);
        painter.save();
        painter.setClipRect(m_plotArea);
        if (m_lineX) {
            painter.setPen(m_linePen);
            painter.drawLine(
                QLineF(*m_lineX, m_plotArea.top(), *m_lineX, m_plotArea.top() + m_plotArea.height()));
        }
        for (const Marker &marker : m_markers) {
            if (!m_plotArea.contains(marker.center.toPoint()))
                continue;
            painter.setPen(marker.pen);
            painter.setBrush(marker.brush);
            const double half = marker.size / 2;
            if (marker.square)
                painter.drawRect(
                    QRectF(marker.center - QPointF(half, half), marker.center + QPointF(half, half)));
            else
                painter.drawEllipse(marker.center, half, half);
        }
        painter.restore();
        if (!m_label.isEmpty())
            paintLabel(painter);
    }

private:
    enum FontRole { Header, Name, Value, Glyph, FontRoleCount };
    static constexpr double kPadding = 8, kGap = 8, kIconSize = 12;

    // What the trackball covers now: the line, the markers and the label with its shadow.
    QRegion shownRegion() const
    {
        QRegion region;
        if (!m_shown)
            return region;
        if (m_lineX)
            region += QRect(int(std::floor(*m_lineX)) - 2, m_plotArea.top(), 5, m_plotArea.height() + 1);
        for (const Marker &marker : m_markers) {
            const double reach = marker.size / 2 + marker.pen.widthF() + 2;
            region += QRectF(marker.center - QPointF(reach, reach), marker.center + QPointF(reach, reach))
                          .toAlignedRect();
        }
        if (!m_label.isEmpty())
            region += m_box.adjusted(-2, -2, 2, 5).toAlignedRect();
        return region;
    }

    // The box beside the line: right of it where it fits, else left of it; on whole pixels, so
    // that the box drawn once serves every position.
    void layOutLabel(double anchorX)
    {
        if (m_label.isEmpty())
            return;
        double width = m_label.header.isEmpty() ? 0 : advance(Header, m_label.header);
        double height = m_label.header.isEmpty() ? 0 : m_metrics[Header].height();
        m_rowHeight = std::max({m_metrics[Name].height(), m_metrics[Value].height(), kIconSize});
        for (const TrackballLabelRow &row : m_label.rows) {
            double w = kIconSize + 6 + advance(Name, row.name) + kGap + advance(Value, row.value);
            if (!row.secondValue.isEmpty())
                w += kGap + advance(Value, row.secondValue);
            width = std::max(width, w);
            height += (height > 0 ? 4 : 0) + m_rowHeight;
        }
        m_textWidth = std::min(width, 300.0 - 2 * kPadding);
        m_box = QRectF(0, 0, m_textWidth + 2 * kPadding, height + 2 * kPadding);
        double left = anchorX + 10;
        if (left + m_box.width() > m_plotArea.right())
            left = anchorX - 10 - m_box.width();
        left = std::max(left, double(m_plotArea.left()));
        m_box.moveTopLeft(QPointF(std::round(left), m_plotArea.top() + 4));
    }

    void paintLabel(QPainter &painter)
    {
        const QColor textColor = currentTheme().dark ? Qt::white : Qt::black;
        const double headerHeight = m_metrics[Header].height();
        drawBox(painter);
        double y = m_box.top() + kPadding;
        const double x = m_box.left() + kPadding;
        painter.setPen(textColor);
        if (!m_label.header.isEmpty()) {
            if (advance(Header, m_label.header) > m_textWidth) {
                painter.setFont(m_fonts[Header]);
                painter.drawText(QRectF(x, y, m_textWidth, headerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                 m_metrics[Header].elidedText(m_label.header, Qt::ElideRight, m_textWidth));
            } else {
                painter.setFont(m_fonts[Header]);
                drawLine(painter, Header, QPointF(x, y), headerHeight, m_label.header);
            }
            y += headerHeight + 4;
        }
        // Row by row for the icons, then all names, then all values: one font change each.
        const double firstRow = y;
        for (const TrackballLabelRow &row : m_label.rows) {
            const QRectF iconRect(x, y + (m_rowHeight - kIconSize) / 2, kIconSize, kIconSize);
            if (row.icon.isNull()) {
                drawDot(painter, iconRect.adjusted(1, 1, -1, -1), row.iconColor);
            } else {
                const QStaticText &glyph = text(Glyph, QString(row.icon));
                painter.setFont(m_fonts[Glyph]);
                painter.setPen(row.iconColor);
                painter.drawStaticText(QPointF(iconRect.center().x() - glyph.size().width() / 2,
                                               iconRect.center().y() - glyph.size().height() / 2),
                                       glyph);
            }
            y += m_rowHeight + 4;
        }
        painter.setPen(textColor);
        const double nameX = x + kIconSize + 6;
        painter.setFont(m_fonts[Name]);
        y = firstRow;
        for (const TrackballLabelRow &row : m_label.rows) {
            drawLine(painter, Name, QPointF(nameX, y), m_rowHeight, row.name);
            y += m_rowHeight + 4;
        }
        painter.setFont(m_fonts[Value]);
        y = firstRow;
        for (const TrackballLabelRow &row : m_label.rows) {
            const double valueX = nameX + advance(Name, row.name) + kGap;
            drawLine(painter, Value, QPointF(valueX, y), m_rowHeight, row.value);
            if (!row.secondValue.isEmpty())
                drawLine(painter, Value, QPointF(valueX + advance(Value, row.value) + kGap, y), m_rowHeight,
                         row.secondValue);
            y += m_rowHeight + 4;
        }
    }

    // One laid-out text; the cache starts again once it holds many (the header changes with
    // every second the pointer crosses).
    const QStaticText &text(FontRole role, const QString &content)
    {
        auto &cache = m_texts[role];
        if (const auto it = cache.find(content); it != cache.end())
            return it.value();
        if (cache.size() >= 256)
            cache.clear();
        QStaticText laidOut(content);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        laidOut.prepare(QTransform(), m_fonts[role]);
        return cache.insert(content, laidOut).value();
    }

    double advance(FontRole role, const QString &content)
    {
        return content.isEmpty() ? 0.0 : text(role, content).size().width();
    }

    // A line of text left-aligned in a row of `rowHeight`, centred on it vertically; the painter
    // has the role's font.
    void drawLine(QPainter &painter, FontRole role, QPointF topLeft, double rowHeight, const QString &content)
    {
        if (content.isEmpty())
            return;
        painter.drawStaticText(QPointF(topLeft.x(), topLeft.y() + (rowHeight - m_metrics[role].height()) / 2),
                               text(role, content));
    }

    // The shadow, the box and its border, kept as one pixmap while the size and colours stay.
    void drawBox(QPainter &painter)
    {
        const QColor border = withOpacity(dividerColor(), 0.2);
        const qreal ratio = devicePixelRatioF();
        const QSizeF size(m_box.width() + 2, m_box.height() + 4);
        if (m_boxPixmap.isNull() || m_boxSize != size || m_boxRatio != ratio ||
            m_boxBackground != m_background || m_boxBorder != border) {
            m_boxSize = size;
            m_boxRatio = ratio;
            m_boxBackground = m_background;
            m_boxBorder = border;
            m_boxPixmap = QPixmap((size * ratio).toSize());
            m_boxPixmap.setDevicePixelRatio(ratio);
            m_boxPixmap.fill(Qt::transparent);
            QPainter p(&m_boxPixmap);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF inner(1, 1, m_box.width(), m_box.height());
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 26));
            p.drawRoundedRect(inner.translated(0, 2), 4, 4);
            p.setBrush(m_background);
            p.setPen(QPen(border, 0.6));
            p.drawRoundedRect(inner, 4, 4);
        }
        painter.drawPixmap(m_box.topLeft() - QPointF(1, 1), m_boxPixmap);
    }

    // The filled circle of a row without an icon glyph, one pixmap per colour.
    void drawDot(QPainter &painter, const QRectF &rect, const QColor &color)
    {
        const qreal ratio = devicePixelRatioF();
        if (m_dotRatio != ratio || m_dotSize != rect.size()) {
            m_dots.clear();
            m_dotRatio = ratio;
            m_dotSize = rect.size();
        }
        auto it = m_dots.find(color.rgba());
        if (it == m_dots.end()) {
            QPixmap dot((rect.size() * ratio).toSize());
            dot.setDevicePixelRatio(ratio);
            dot.fill(Qt::transparent);
            QPainter p(&dot);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QRectF(QPointF(0, 0), rect.size()));
            it = m_dots.insert(color.rgba(), dot);
        }
        painter.drawPixmap(rect.topLeft(), it.value());
    }

    bool m_shown = false;
    std::optional<double> m_lineX;
    QRect m_plotArea;
    QPen m_linePen;
    std::vector<Marker> m_markers;
    TrackballLabel m_label;
    QColor m_background;
    QRectF m_box; // the label's box, laid out by setTrackball
    double m_textWidth = 0;
    double m_rowHeight = 0;

    QFont m_fonts[FontRoleCount];
    QFontMetricsF m_metrics[FontRoleCount]{QFontMetricsF(QFont()), QFontMetricsF(QFont()),
                                           QFontMetricsF(QFont()), QFontMetricsF(QFont())};
    QHash<QString, QStaticText> m_texts[FontRoleCount];
    QPixmap m_boxPixmap;
    QSizeF m_boxSize;
    qreal m_boxRatio = 0;
    QColor m_boxBackground, m_boxBorder;
    QHash<QRgb, QPixmap> m_dots;
    QSizeF m_dotSize;
    qreal m_dotRatio = 0;
};

// What the view keeps of one series after drawing it.
// The values a series spans on one axis.
struct Extent {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void add(double v)
    {
        if (hasValue(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    void add(const Extent &other)
    {
        low = std::min(low, other.low);
        high = std::max(high, other.high);
    }
    bool valid() const { return low <= high; }
};

struct DrawnSeries {
    QCPAxis *xAxis = nullptr;
    QCPAxis *yAxis = nullptr;
    std::vector<int> trackOrder;    // points with a value, by x
    std::vector<double> trackX;     // their x, ascending
    std::vector<double> drawnY;     // per point: the y drawn (stack top, range high)
    std::vector<double> drawnBottom;
    double columnHalfWidth = 0;     // columns: half the drawn width, in x units
    double columnOffset = 0;        // side-by-side columns: the shift of this series
    Extent xExtent, yExtent;        // what the drawn points span, for the axis ranges
};

}  // namespace chart_view_internal

using namespace chart_view_internal;

struct ChartView::Impl {
    ChartView *view = nullptr;
    QCustomPlot *plot = nullptr;
    ChartSpec spec;
    std::map<QString, QCPAxis *> axes;
    std::vector<DrawnSeries> drawn;
    QCPAxis *trackAxis = nullptr;

    TrackballOverlay *overlay = nullptr;
    TrackballInfo trackInfo;
    TrackballLabel trackLabel;
    bool trackVisible = false;
    QTimer hideTimer;
    // QCustomPlot places the ticks (and thins their labels) before it lays out the axis rect, so
    // a replot after a resize works from the old size: the size ticks were made for, and how
    // many replots in a row were queued to catch up with a new one.
    QSize tickedSize;
    int catchUpReplots = 0;
    DrawnLabels drawnLabels;
    DrawnLabels drawnBandLabels;   // apart: a zone's name does not hide a value label

    void rebuild();
    void setUpAxes();
    QCPAxis *axisFor(const QString &name, bool horizontal) const;
    void drawSeries();
    void drawHeatmap();
    void fitRanges();
    void drawBandsAndLabels();
    void showTrackball(const TrackballInfo &info);
    void setTrackballHidden();
    std::optional<std::pair<int, int>> hitPoint(QPointF pixel, bool forTooltip) const;
};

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

const ChartSpec &ChartView::spec() const { return m->spec; }

QWidget *ChartView::plotWidget() const { return m->plot; }

int ChartView::plottableCount() const { return m->plot->plottableCount(); }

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
    axis->ticker()->generate(axis->range(), QLocale(), QLatin1Char('g'), axis->numberPrecision(), ticks, nullptr,
                             &labels);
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
    view->layout()->setContentsMargins(int(spec.margin), int(spec.margin), int(spec.margin), int(spec.margin));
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

QCPAxis *ChartView::Impl::axisFor(const QString &name, bool horizontal) const
{
    const auto it = axes.find(name);
    if (it != axes.end() && (it->second->orientation() == Qt::Horizontal) == horizontal)
        return it->second;
    // Unknown name: the first axis of the orientation.
    for (const ChartAxis &axis : spec.axes)
        if (axis.isHorizontal() == horizontal)
            if (auto found = axes.find(axis.name); found != axes.end())
                return found->second;
    return horizontal ? plot->xAxis : plot->yAxis;
}

void ChartView::Impl::setUpAxes()
{
    QCPAxisRect *rect = plot->axisRect();
    // Drop the extra axes of the previous description; keep the four default ones.
    for (QCPAxis *axis : rect->axes()) {
        if (axis != plot->xAxis && axis != plot->yAxis && axis != plot->xAxis2 && axis != plot->yAxis2)
            rect->removeAxis(axis);
    }
    axes.clear();
    for (QCPAxis *axis : {plot->xAxis, plot->yAxis, plot->xAxis2, plot->yAxis2}) {
        axis->setVisible(false);
        axis->grid()->setVisible(false);
        axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        axis->setRangeReversed(false);
        axis->setLabel({});
    }

    std::vector<ChartAxis> wanted = spec.axes;
    const bool hasHorizontal = std::any_of(wanted.begin(), wanted.end(), [](const ChartAxis &a) { return a.isHorizontal(); });
    const bool hasVertical = std::any_of(wanted.begin(), wanted.end(), [](const ChartAxis &a) { return !a.isHorizontal(); });
    if (!hasHorizontal)
        wanted.push_back(ChartAxis::numeric(QString::fromLatin1(kPrimaryXAxis), ChartAxisSide::Bottom));
    if (!hasVertical)
        wanted.push_back(ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left));

    const ThemeColors &theme = currentTheme();
    const QColor labelColor = withOpacity(theme.onSurface, 0.7);
    std::map<ChartAxisSide, int> used;
    for (const ChartAxis &config : wanted) {
        QCPAxis *axis = nullptr;
        const int count = used[config.side]++;
        QCPAxis *defaults[] = {plot->xAxis, plot->xAxis2, plot->yAxis, plot->yAxis2};
        const QCPAxis::AxisType type = config.side == ChartAxisSide::Bottom ? QCPAxis::atBottom
                                       : config.side == ChartAxisSide::Top  ? QCPAxis::atTop
                                       : config.side == ChartAxisSide::Left ? QCPAxis::atLeft
                                                                            : QCPAxis::atRight;
        axis = count == 0 ? defaults[int(config.side)] : rect->addAxis(type);
        axes[config.name] = axis;

        axis->setVisible(config.visible);
        axis->setTickLabels(config.visible);
        axis->setBasePen(config.lineWidth > 0 ? QPen(withOpacity(theme.onSurface, 0.3), config.lineWidth) : Qt::NoPen);
        const QPen tickPen = config.tickLength > 0 ? QPen(withOpacity(theme.onSurface, 0.3), 1) : Qt::NoPen;
        axis->setTickPen(tickPen);
        axis->setTickLength(0, int(config.tickLength));
        axis->setSubTicks(false);
        axis->setTickLabelFont(textFont(TextStyle::SmallLabel));
        axis->setTickLabelColor(labelColor);
        axis->setLabelFont(textFont(TextStyle::MediumLabel));
        axis->setLabelColor(labelColor);
        axis->setLabel(config.title);
        axis->setTickLabelRotation(config.labelRotation);
        axis->grid()->setVisible(config.majorGrid.width > 0);
        axis->grid()->setPen(gridPen(config.majorGrid));
        axis->grid()->setZeroLinePen(gridPen(config.majorGrid));
        axis->grid()->setSubGridVisible(false);
        switch (config.kind) {
        case ChartAxisKind::DateTime:
            axis->setTicker(QSharedPointer<QCPAxisTicker>(new KitDateTicker(axis, config)));
            break;
        case ChartAxisKind::Category:
            axis->setTicker(QSharedPointer<QCPAxisTicker>(new KitCategoryTicker(axis, config.categories)));
            break;
        case ChartAxisKind::Numeric:
            axis->setTicker(QSharedPointer<QCPAxisTicker>(new KitNumberTicker(axis, config.labelFormatter, config.tickSteps)));
            break;
        }
        axis->setRangeReversed(config.inverted);
    }
    // Axes the chart description lacked are part of the layout but not shown.
    for (const ChartAxis &config : wanted)
        if (std::none_of(spec.axes.begin(), spec.axes.end(), [&](const ChartAxis &a) { return a.name == config.name; }))
            axes[config.name]->setVisible(false);
    trackAxis = axisFor(QString::fromLatin1(kPrimaryXAxis), true);
}

namespace {

QColor pointColor(const ChartSeries &series, const ChartPoint &point)
{
    return point.color.isValid() ? point.color : series.color;
}

// Points of a series by x (only those with a finite x), and the y drawn and the bottom of each
// point, read in one pass over the points.
std::vector<int> orderAndDrawnValues(const ChartSeries &series, std::vector<double> &drawnY, std::vector<double> &drawnBottom)
{
    const ChartPoints &points = series.points;
    std::vector<int> order;
    order.reserve(points.size());
    drawnY.resize(points.size());
    drawnBottom.resize(points.size());
    const bool range = series.kind == ChartSeriesKind::RangeArea;
    // Plain columns stand on their low when one is given (floating bars).
    const bool ownBase = series.kind == ChartSeriesKind::Column;
    bool sorted = true;
    double lastX = 0;
    for (int i = 0; i < int(points.size()); ++i) {
        const ChartPoint &p = points[size_t(i)];
        drawnY[size_t(i)] = range ? p.high : p.y;
        drawnBottom[size_t(i)] = range || (ownBase && hasValue(p.low)) ? p.low : 0.0;
        if (hasValue(p.x)) {
            sorted = sorted && (order.empty() || lastX <= p.x);
            lastX = p.x;
            order.push_back(i);
        }
    }
    // Samples come in time order; only other series need the sort.
    if (!sorted)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return points[a].x < points[b].x; });
    return order;
}

// Adds (x, y) to a line, breaking it at missing values (Gap) or leaving them out (Drop).
void appendLinePoint(QVector<QCPGraphData> &data, double x, double y, EmptyPointMode mode)
{
    if (!hasValue(y)) {
        if (mode == EmptyPointMode::Gap && (data.isEmpty() || !std::isnan(data.back().value)))
            data.push_back(QCPGraphData(x, kNoValue));
        return;
    }
    data.push_back(QCPGraphData(x, y));
}

QCPGraph *addGraph(QCPAxis *x, QCPAxis *y, const QVector<QCPGraphData> &data)
{
    QCPGraph *graph = new KitGraph(x, y);
    graph->data()->set(data, true);
    graph->setAdaptiveSampling(true);
    return graph;
}

}  // namespace

void ChartView::Impl::drawSeries()
{
    const ThemeColors &theme = currentTheme();
    drawn.resize(spec.series.size());

    // Stacks: series of one kind family, group and axes pile up together.
    std::map<std::tuple<bool, int, QString, QString>, std::vector<int>> stacks;
    // Plain columns on one x axis stand side by side.
    std::map<QString, std::vector<int>> columnGroups;
    for (int s = 0; s < int(spec.series.size()); ++s) {
        const ChartSeries &series = spec.series[s];
        if (!series.visible)
            continue;
        if (isStackedKind(series.kind))
            stacks[{isColumnKind(series.kind), series.stackGroup, series.xAxis, series.yAxis}].push_back(s);
        else if (series.kind == ChartSeriesKind::Column)
            columnGroups[series.xAxis].push_back(s);
    }
    std::vector<StackedSegments> stackResults;
    std::map<int, std::pair<size_t, size_t>> stackSlot;   // series -> (stack, position)
    for (auto &[key, members] : stacks) {
        std::vector<const ChartPoints *> lists;
        bool percent = false;
        for (int s : members) {
            lists.push_back(&spec.series[s].points);
            percent = percent || isPercentStackedKind(spec.series[s].kind);
        }
        stackResults.push_back(stackSeries(lists, percent));
        for (size_t i = 0; i < members.size(); ++i)
            stackSlot[members[i]] = {stackResults.size() - 1, i};
    }

    for (int s = 0; s < int(spec.series.size()); ++s) {
        const ChartSeries &series = spec.series[s];
        DrawnSeries &d = drawn[s];
        d.xAxis = axisFor(series.xAxis, true);
        d.yAxis = axisFor(series.yAxis, false);
        const ChartPoints &points = series.points;
        if (!series.visible) {
            d.drawnY.assign(points.size(), kNoValue);
            d.drawnBottom.assign(points.size(), kNoValue);
            continue;
        }
        const std::vector<int> order = orderAndDrawnValues(series, d.drawnY, d.drawnBottom);
        const QColor color = withAlpha(series.color, series.opacity);
        const QColor fill = withAlpha(series.fill.isValid() ? series.fill : series.color, series.opacity);
        const QPen border = linePen(series.border, series.borderWidth, {});
        if (auto slot = stackSlot.find(s); slot != stackSlot.end()) {
            const StackedSegments &segments = stackResults[slot->second.first];
            d.drawnY = segments.top[slot->second.second];
            d.drawnBottom = segments.bottom[slot->second.second];
        }

        switch (series.kind) {
        case ChartSeriesKind::Line:
        case ChartSeriesKind::StepLine:
        case ChartSeriesKind::Area: {
            QVector<QCPGraphData> data;
            data.reserve(int(order.size()));
            for (int i : order)
                appendLinePoint(data, points[i].x, points[i].y, series.emptyPoints);
            QCPGraph *graph = addGraph(d.xAxis, d.yAxis, data);
            graph->setPen(linePen(color, series.lineWidth, series.dashes));
            graph->setLineStyle(series.kind == ChartSeriesKind::StepLine ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
            // Smoothing a line denser than the pixels it crosses shows nothing but costs.
            graph->setAntialiased(double(order.size()) <= std::max(200.0, double(view->width())));
            if (series.kind == ChartSeriesKind::Area) {
                graph->setBrush(fill);
                if (series.borderWidth > 0)
                    graph->setPen(border);
            }
            break;
        }
        case ChartSeriesKind::Spline: {
            std::vector<QPointF> raw;
            raw.reserve(order.size());
            for (int i : order) {
                if (!hasValue(points[i].y) && series.emptyPoints == EmptyPointMode::Drop)
                    continue;
                raw.emplace_back(points[i].x, points[i].y);
            }
            QVector<QCPGraphData> data;
            for (const QPointF &p : splinePolyline(raw))
                data.push_back(QCPGraphData(p.x(), p.y()));
            QCPGraph *graph = addGraph(d.xAxis, d.yAxis, data);
            graph->setPen(linePen(color, series.lineWidth, series.dashes));
            break;
        }
        case ChartSeriesKind::RangeArea: {
            QVector<QCPGraphData> upper, lower;
            for (int i : order) {
                const bool ok = hasValue(points[i].high) && hasValue(points[i].low);
                appendLinePoint(upper, points[i].x, ok ? points[i].high : kNoValue, EmptyPointMode::Gap);
                appendLinePoint(lower, points[i].x, ok ? points[i].low : kNoValue, EmptyPointMode::Gap);
            }
            QCPGraph *low = addGraph(d.xAxis, d.yAxis, lower);
            QCPGraph *high = addGraph(d.xAxis, d.yAxis, upper);
            low->setPen(border);
            high->setPen(border);
            high->setBrush(fill);
            high->setChannelFillGraph(low);
            break;
        }
        case ChartSeriesKind::StackedArea:
        case ChartSeriesKind::StackedArea100: {
            QVector<QCPGraphData> upper, lower;
            for (int i : order) {
                appendLinePoint(upper, points[i].x, d.drawnY[i], EmptyPointMode::Gap);
                appendLinePoint(lower, points[i].x, d.drawnBottom[i], EmptyPointMode::Gap);
            }
            QCPGraph *low = addGraph(d.xAxis, d.yAxis, lower);
            QCPGraph *high = addGraph(d.xAxis, d.yAxis, upper);
            low->setPen(Qt::NoPen);
            high->setPen(series.borderWidth > 0 ? border : QPen(Qt::NoPen));
            high->setBrush(fill);
            high->setChannelFillGraph(low);
            break;
        }
        case ChartSeriesKind::Column:
        case ChartSeriesKind::StackedColumn:
        case ChartSeriesKind::StackedColumn100: {
            const bool category = [&] {
                for (const ChartAxis &a : spec.axes)
                    if (a.name == series.xAxis)
                        return a.kind == ChartAxisKind::Category;
                return false;
            }();
            const double fallback = category ? 1.0 : kDayMs;
            double slot = smallestXStep(points, fallback);
            int groupSize = 1, position = 0;
            if (series.kind == ChartSeriesKind::Column) {
                const std::vector<int> &group = columnGroups[series.xAxis];
                for (int member : group)
                    slot = std::min(slot, smallestXStep(spec.series[member].points, fallback));
                groupSize = int(group.size());
                position = int(std::find(group.begin(), group.end(), s) - group.begin());
            } else {
                for (const auto &[key, members] : stacks)
                    if (std::find(members.begin(), members.end(), s) != members.end())
                        for (int member : members)
                            slot = std::min(slot, smallestXStep(spec.series[member].points, fallback));
            }
            const double width = slot * std::clamp(series.columnWidth, 0.05, 1.0);
            const double each = width / groupSize;
            d.columnOffset = (position - (groupSize - 1) / 2.0) * each;
            d.columnHalfWidth = std::max(0.0, each * (1 - series.columnSpacing) / 2);
            // One column object per colour, so limits can colour single columns.
            std::map<QRgb, std::pair<QVector<QCPBarsData>, std::vector<double>>> byColour;
            for (int i : order) {
                const double top = d.drawnY[i];
                const double bottom = d.drawnBottom[i];
                if (!hasValue(top))
                    continue;
                auto &[data, bases] = byColour[withAlpha(pointColor(series, points[i]), series.opacity).rgba()];
                data.push_back(QCPBarsData(points[i].x + d.columnOffset, top - (hasValue(bottom) ? bottom : 0.0)));
                bases.push_back(hasValue(bottom) ? bottom : 0.0);
            }
            for (auto &[rgba, content] : byColour) {
                auto *bars = new KitBars(d.xAxis, d.yAxis);
                bars->setWidthType(QCPBars::wtPlotCoords);
                bars->setWidth(d.columnHalfWidth * 2);
                bars->data()->set(content.first, true);
                bars->setBases(content.second);
                bars->setCornerRadius(series.cornerRadius);
                bars->setBrush(QColor::fromRgba(rgba));
                bars->setPen(series.borderWidth > 0 && series.border.alpha() > 0 ? border : QPen(Qt::NoPen));
            }
            break;
        }
        case ChartSeriesKind::Scatter:
            break;
        }

        // Markers: one graph per colour so points can differ (limits, tags).
        ChartMarker marker = series.marker;
        if (series.kind == ChartSeriesKind::Scatter && marker.shape == MarkerShape::None)
            marker = {MarkerShape::Circle, 6, 1, {}, {}};
        // Markers of a series denser than one point per three pixels would merge into a band
        // (and cost seconds to draw for a day of one-second samples): lines leave them out.
        const bool crowded = series.kind != ChartSeriesKind::Scatter &&
                             double(order.size()) > std::max(200.0, view->width() / 3.0);
        if (marker.shape != MarkerShape::None && !isColumnKind(series.kind) && !crowded) {
            std::map<QRgb, QVector<QCPGraphData>> byColour;
            for (int i : order)
                if (hasValue(d.drawnY[i]))
                    byColour[pointColor(series, points[i]).rgba()].push_back(QCPGraphData(points[i].x, d.drawnY[i]));
            for (auto &[rgba, data] : byColour) {
                const QColor c = withAlpha(QColor::fromRgba(rgba), series.opacity);
                // Adaptive sampling thins markers only where they crowd (thousands of points).
                QCPGraph *graph = addGraph(d.xAxis, d.yAxis, data);
                graph->setLineStyle(QCPGraph::lsNone);
                const QColor markerBorder = marker.border.isValid() ? marker.border : c;
                const QColor markerFill = marker.fill.isValid() ? marker.fill : c;
                graph->setScatterStyle(QCPScatterStyle(scatterShape(marker.shape),
                                                       linePen(markerBorder, marker.borderWidth, {}),
                                                       QBrush(markerFill), marker.size));
            }
        }

        // Trend lines over the series' own points.
        std::vector<QPointF> trendInput;
        if (!series.trendLines.empty())
            for (int i : order)
                trendInput.emplace_back(points[i].x, points[i].y);
        for (const ChartTrendLine &trend : series.trendLines) {
            QVector<QCPGraphData> data;
            if (trend.kind == ChartTrendLine::Kind::Linear) {
                if (auto line = linearTrend(trendInput)) {
                    data.push_back(QCPGraphData(line->first.x(), line->first.y()));
                    data.push_back(QCPGraphData(line->second.x(), line->second.y()));
                }
            } else {
                for (const QPointF &p : movingAverage(trendInput, trend.period))
                    data.push_back(QCPGraphData(p.x(), p.y()));
            }
            if (data.isEmpty())
                continue;
            QCPGraph *graph = addGraph(d.xAxis, d.yAxis, data);
            graph->setPen(linePen(trend.color.isValid() ? trend.color : color, trend.width, trend.dashes));
        }

        // Data labels.
        if (series.dataLabel) {
            int placed = 0;
            for (int i : order) {
                if (!hasValue(d.drawnY[i]) || placed >= kMaxDataLabels)
                    continue;
                const QString text = series.dataLabel(i);
                if (text.isEmpty())
                    continue;
                auto *label = new KitDataLabel(plot, &drawnLabels);
                label->position->setAxes(d.xAxis, d.yAxis);
                const double y = isStackedKind(series.kind) && hasValue(d.drawnBottom[i])
                                     ? (d.drawnY[i] + d.drawnBottom[i]) / 2
                                     : d.drawnY[i];
                label->position->setCoords(points[i].x + d.columnOffset, y);
                label->setPositionAlignment(isStackedKind(series.kind) ? Qt::AlignCenter : Qt::AlignHCenter | Qt::AlignBottom);
                label->setPadding(QMargins(2, 2, 2, 4));
                label->setFont(textFont(TextStyle::SmallLabel));
                label->setColor(theme.onSurface);
                label->setText(text);
                label->setClipToAxisRect(true);
                ++placed;
            }
        }

        // What the trackball and taps look at, and what the axes must show.
        const bool column = isColumnKind(series.kind);
        const bool withBottom = isStackedKind(series.kind) || column || series.kind == ChartSeriesKind::Area ||
                                series.kind == ChartSeriesKind::RangeArea;
        d.trackOrder.reserve(order.size());
        d.trackX.reserve(order.size());
        for (int i : order) {
            const double x = points[i].x;
            if (column) {
                d.xExtent.add(x + d.columnOffset - d.columnHalfWidth);
                d.xExtent.add(x + d.columnOffset + d.columnHalfWidth);
            } else {
                d.xExtent.add(x);
            }
            d.yExtent.add(d.drawnY[i]);
            if (withBottom)
                d.yExtent.add(d.drawnBottom[i]);
            if (hasValue(d.drawnY[i])) {
                d.trackOrder.push_back(i);
                d.trackX.push_back(x);
            }
        }
    }
}

void ChartView::Impl::drawHeatmap()
{
    const ChartHeatmap &heat = *spec.heatmap;
    const int rows = int(heat.rowNames.size());
    const int columns = int(heat.columnNames.size());
    QCPAxis *x = plot->xAxis2;
    QCPAxis *y = plot->yAxis;
    x->setVisible(true);
    y->setVisible(true);
    for (QCPAxis *axis : {x, y}) {
        axis->setBasePen(Qt::NoPen);
        axis->setTickPen(Qt::NoPen);
        axis->grid()->setVisible(false);
        axis->setTickLabelFont(textFont(TextStyle::SmallLabel));
        axis->setTickLabelColor(currentTheme().onSurface);
    }
    x->setTicker(QSharedPointer<QCPAxisTicker>(new KitCategoryTicker(x, heat.columnNames)));
    y->setTicker(QSharedPointer<QCPAxisTicker>(new KitCategoryTicker(y, heat.rowNames)));
    x->setRange(-0.5, columns - 0.5);
    y->setRange(-0.5, rows - 0.5);
    y->setRangeReversed(true);
    axes[QString::fromLatin1(kPrimaryXAxis)] = x;
    axes[QString::fromLatin1(kPrimaryYAxis)] = y;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto *cell = new QCPItemRect(plot);
            cell->topLeft->setAxes(x, y);
            cell->bottomRight->setAxes(x, y);
            cell->topLeft->setCoords(c - 0.46, r - 0.42);
            cell->bottomRight->setCoords(c + 0.46, r + 0.42);
            const QColor color = r < int(heat.colors.size()) && c < int(heat.colors[r].size()) ? heat.colors[r][c] : QColor();
            cell->setPen(Qt::NoPen);
            cell->setBrush(color.isValid() ? QBrush(color) : Qt::NoBrush);
            auto *text = new QCPItemText(plot);
            text->position->setAxes(x, y);
            text->position->setCoords(c, r);
            text->setPositionAlignment(Qt::AlignCenter);
            const bool bold = r < int(heat.bold.size()) && c < int(heat.bold[r].size()) && heat.bold[r][c];
            text->setFont(textFont(TextStyle::SmallLabel, 0, bold ? 700 : 400));
            text->setColor(currentTheme().onSurface);
            text->setText(r < int(heat.texts.size()) && c < int(heat.texts[r].size()) ? heat.texts[r][c] : QString());
        }
    }
}

void ChartView::Impl::fitRanges()
{
    if (spec.heatmap)
        return;
    std::map<QCPAxis *, Extent> extents;
    for (int s = 0; s < int(spec.series.size()); ++s) {
        const DrawnSeries &d = drawn[s];
        if (!spec.series[s].visible || !d.xAxis)
            continue;
        extents[d.xAxis].add(d.xExtent);
        extents[d.yAxis].add(d.yExtent);
    }
    for (const auto &[name, axis] : axes) {
        const ChartAxis *config = spec.axis(name);
        Extent e = extents.count(axis) ? extents[axis] : Extent{};
        const bool category = config && config->kind == ChartAxisKind::Category;
        const bool date = config && config->kind == ChartAxisKind::DateTime;
        if (category && config) {
            e.add(0);
            e.add(std::max<double>(0, config->categories.size() - 1));
        }
        if (!e.valid()) {
            if (date) {
                const double now = double(QDateTime::currentMSecsSinceEpoch());
                e.add(now - 7 * kDayMs);
                e.add(now);
            } else {
                e.add(0);
                e.add(1);
            }
        }
        double low = config && config->minimum ? *config->minimum : e.low;
        double high = config && config->maximum ? *config->maximum : e.high;
        if (high < low)
            std::swap(low, high);
        if (high == low) {
            const double pad = date ? kDayMs / 2 : category ? 0.5 : std::max(std::abs(low) * 0.1, 1.0);
            if (!(config && config->minimum))
                low -= pad;
            if (!(config && config->maximum))
                high += pad;
            if (high == low)
                high = low + 1;
        } else if (!config || config->rangePadding) {
            const double pad = category ? 0.5 : (high - low) * 0.05;
            if (!(config && config->minimum))
                low -= pad;
            if (!(config && config->maximum))
                high += pad;
        } else if (!date && !category && !(config && config->maximum)) {
            // Without padding the highest point still keeps room for its marker: 8 pixels.
            const int length = axis->orientation() == Qt::Vertical ? axis->axisRect()->height() : axis->axisRect()->width();
            high += (high - low) * 8.0 / std::max(length > 16 ? length - 8 : 200, 1);
        }
        axis->setRange(low, high);
    }
}

void ChartView::Impl::drawBandsAndLabels()
{
    const ThemeColors &theme = currentTheme();
    for (const ChartBand &band : spec.bands) {
        if (!hasValue(band.from) || !hasValue(band.to))
            continue;
        const ChartAxis *config = spec.axis(band.axis);
        const bool horizontal = config ? config->isHorizontal() : false;
        QCPAxis *axis = axisFor(band.axis, horizontal);
        QCPAxis *other = horizontal ? axisFor(QString::fromLatin1(kPrimaryYAxis), false)
                                    : axisFor(QString::fromLatin1(kPrimaryXAxis), true);
        const double low = std::min(band.from, band.to);
        const double high = std::max(band.from, band.to);
        const bool bordered = band.borderWidth > 0 && band.border.isValid();
        if (low == high && bordered) {
            // A band of no width is its line: a filled rectangle would have no area.
            auto *line = new KitInstantLine(plot, axis, low, band.border, band.borderWidth);
            line->setLayer(QStringLiteral("grid"));
            line->setClipToAxisRect(true);
        } else {
            auto *rect = new QCPItemRect(plot);
            rect->setLayer(QStringLiteral("grid"));   // under the series
            rect->setClipToAxisRect(true);
            rect->setPen(bordered && low != high ? QPen(band.border, band.borderWidth) : QPen(Qt::NoPen));
            rect->setBrush(band.color);
            for (QCPItemPosition *corner : {rect->topLeft, rect->bottomRight}) {
                corner->setAxes(horizontal ? axis : other, horizontal ? other : axis);
                corner->setAxisRect(plot->axisRect());
                if (horizontal)
                    corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
                else
                    corner->setTypeX(QCPItemPosition::ptAxisRectRatio);
            }
            if (horizontal) {
                rect->topLeft->setCoords(low, 0);
                rect->bottomRight->setCoords(high, 1);
            } else {
                rect->topLeft->setCoords(0, axis->rangeReversed() ? low : high);
                rect->bottomRight->setCoords(1, axis->rangeReversed() ? high : low);
            }
        }
        if (band.label.isEmpty())
            continue;
        auto *label = new KitBandLabel(plot, &drawnBandLabels);
        label->setLayer(QStringLiteral("grid"));
        label->setClipToAxisRect(true);
        label->position->setAxes(horizontal ? axis : other, horizontal ? other : axis);
        label->position->setAxisRect(plot->axisRect());
        if (horizontal) {
            label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
            label->position->setCoords(low, 0);
            label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        } else {
            label->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
            label->position->setCoords(0, (low + high) / 2);
            label->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
        label->setPadding(QMargins(4, 1, 4, 1));
        label->setFont(textFont(TextStyle::SmallLabel));
        label->setColor(band.labelColor.isValid() ? band.labelColor : withOpacity(theme.onSurface, 0.7));
        label->setText(band.label);
    }
    for (const ChartLabel &item : spec.labels) {
        if (!hasValue(item.x) || (!hasValue(item.y) && !item.atTop) || item.text.isEmpty())
            continue;
        QCPItemText *label = item.atTop ? static_cast<QCPItemText *>(new KitEdgeLabel(plot, &drawnLabels))
                                        : new KitDataLabel(plot, &drawnLabels);
        label->setClipToAxisRect(true);
        label->position->setAxes(axisFor(item.xAxis, true), axisFor(item.yAxis, false));
        if (item.atTop) {
            label->position->setAxisRect(plot->axisRect());
            label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
            label->position->setCoords(item.x, 0);
            label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignTop);
        } else {
            label->position->setCoords(item.x, item.y);
            label->setPositionAlignment(Qt::AlignCenter);
        }
        QFont font = textFont(TextStyle::SmallLabel);
        font.setPointSizeF(item.pointSize);
        font.setBold(item.bold);
        label->setFont(font);
        label->setColor(item.textColor.isValid() ? item.textColor : theme.onSurface);
        if (item.background.isValid()) {
            label->setBrush(item.background);
            label->setPen(Qt::NoPen);
        }
        label->setPadding(QMargins(4, 2, 4, 2));
        label->setText(item.text);
    }
}

void ChartView::Impl::setTrackballHidden()
{
    trackVisible = false;
    overlay->clearTrackball();
}

TrackballInfo ChartView::trackballInfoAt(double x) const
{
    TrackballInfo info;
    if (!hasValue(x))
        return info;
    double best = kNoValue;
    double bestDistance = std::numeric_limits<double>::infinity();
    auto nearestIndex = [](const std::vector<double> &xs, double target) -> int {
        if (xs.empty())
            return -1;
        auto it = std::lower_bound(xs.begin(), xs.end(), target);
        if (it == xs.end())
            return int(xs.size()) - 1;
        if (it != xs.begin() && std::abs(*(it - 1) - target) <= std::abs(*it - target))
            --it;
        return int(it - xs.begin());
    };
    for (size_t s = 0; s < m->drawn.size(); ++s) {
        const ChartSeries &series = m->spec.series[s];
        if (!series.visible || !series.inTrackball)
            continue;
        const DrawnSeries &d = m->drawn[s];
        const int index = nearestIndex(d.trackX, x);
        if (index < 0)
            continue;
        const double distance = std::abs(d.trackX[index] - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = d.trackX[index];
        }
    }
    if (!hasValue(best))
        return info;
    info.x = best;
    const double tolerance = 1e-9 * std::max(1.0, std::abs(best));
    for (size_t s = 0; s < m->drawn.size(); ++s) {
        const ChartSeries &series = m->spec.series[s];
        if (!series.visible || !series.inTrackball)
            continue;
        const DrawnSeries &d = m->drawn[s];
        const int index = nearestIndex(d.trackX, best);
        if (index < 0 || std::abs(d.trackX[index] - best) > tolerance)
            continue;
        const int pointIndex = d.trackOrder[index];
        const ChartPoint &p = series.points[pointIndex];
        info.points.push_back({int(s), pointIndex, p.x, p.y, p.high, p.low});
    }
    return info;
}

QStringList ChartView::drawnBandLabels() const
{
    QStringList texts;
    for (const auto &[owner, box] : m->drawnBandLabels.boxes)
        texts << static_cast<const QCPItemText *>(owner)->text();
    return texts;
}

std::optional<QPointF> ChartView::drawnPointPixel(int series, int point) const
{
    if (series < 0 || series >= int(m->drawn.size()))
        return std::nullopt;
    const DrawnSeries &d = m->drawn[series];
    const ChartSeries &s = m->spec.series[series];
    if (point < 0 || point >= int(s.points.size()) || !d.xAxis || !hasValue(d.drawnY[point]))
        return std::nullopt;
    return QPointF(d.xAxis->coordToPixel(s.points[point].x + d.columnOffset), d.yAxis->coordToPixel(d.drawnY[point]));
}

void ChartView::Impl::showTrackball(const TrackballInfo &info)
{
    if (!spec.trackball.enabled || spec.heatmap || info.points.empty()) {
        setTrackballHidden();
        return;
    }
    trackInfo = info;
    trackLabel = spec.trackball.labelBuilder ? spec.trackball.labelBuilder(info) : TrackballLabel{};
    const double px = trackAxis->coordToPixel(info.x);

    const ChartMarker &marker = spec.trackball.marker;
    std::vector<TrackballOverlay::Marker> markers;
    if (marker.shape != MarkerShape::None) {
        for (const TrackballPoint &point : info.points) {
            const auto pixel = view->drawnPointPixel(point.series, point.point);
            if (!pixel)
                continue;
            const ChartSeries &series = spec.series[point.series];
            const QColor color = pointColor(series, series.points[point.point]);
            markers.push_back({.center = *pixel,
                               .size = marker.size,
                               .square = marker.shape == MarkerShape::Square,
                               .pen = linePen(marker.border.isValid() ? marker.border : color,
                                              std::max(marker.borderWidth, 1.0), {}),
                               .brush = marker.fill.isValid() ? marker.fill : currentTheme().surface});
        }
    }
    const QColor background = spec.trackball.labelBackground.isValid() ? spec.trackball.labelBackground
                                                                       : withOpacity(currentTheme().card, 0.95);
    overlay->setTrackball(spec.trackball.showLine ? std::optional<double>(px) : std::nullopt,
                          plot->axisRect()->rect(), QPen(withOpacity(dividerColor(), 0.5), 1),
                          std::move(markers), trackLabel, px, background);
    trackVisible = true;
}

void ChartView::showTrackballAt(QPointF pixel)
{
    if (!m->spec.trackball.enabled || !m->trackAxis)
        return;
    m->hideTimer.stop();
    m->showTrackball(trackballInfoAt(m->trackAxis->pixelToCoord(pixel.x())));
}

void ChartView::hideTrackball()
{
    if (!m->trackVisible)
        return;
    m->setTrackballHidden();
}

bool ChartView::isTrackballVisible() const { return m->trackVisible; }
const TrackballInfo &ChartView::trackballInfo() const { return m->trackInfo; }
const TrackballLabel &ChartView::trackballLabel() const { return m->trackLabel; }

std::optional<QPointF> ChartView::pointToPixel(double x, double y, const QString &xAxis, const QString &yAxis) const
{
    const auto xi = m->axes.find(xAxis);
    const auto yi = m->axes.find(yAxis);
    if (xi == m->axes.end() || yi == m->axes.end() || !hasValue(x) || !hasValue(y))
        return std::nullopt;
    if (m->plot->axisRect()->width() <= 0)
        return std::nullopt;
    return QPointF(xi->second->coordToPixel(x), yi->second->coordToPixel(y));
}

std::optional<QPointF> ChartView::pixelToPoint(QPointF pixel, const QString &xAxis, const QString &yAxis) const
{
    const auto xi = m->axes.find(xAxis);
    const auto yi = m->axes.find(yAxis);
    if (xi == m->axes.end() || yi == m->axes.end())
        return std::nullopt;
    return QPointF(xi->second->pixelToCoord(pixel.x()), yi->second->pixelToCoord(pixel.y()));
}

std::optional<QPointF> ChartView::nearestPointPixel(double x) const
{
    const TrackballInfo info = trackballInfoAt(x);
    if (info.points.empty())
        return std::nullopt;
    return drawnPointPixel(info.points.front().series, info.points.front().point);
}

std::optional<std::pair<int, int>> ChartView::Impl::hitPoint(QPointF pixel, bool forTooltip) const
{
    std::optional<std::pair<int, int>> best;
    double bestDistance = kTapRadius;
    for (int s = int(spec.series.size()) - 1; s >= 0; --s) {
        const ChartSeries &series = spec.series[s];
        const DrawnSeries &d = drawn[s];
        if (!series.visible || !d.xAxis || (forTooltip ? !series.tooltip : !series.tappable))
            continue;
        for (int i : d.trackOrder) {
            const ChartPoint &p = series.points[i];
            const double px = d.xAxis->coordToPixel(p.x + d.columnOffset);
            if (isColumnKind(series.kind)) {
                const double halfPixels = std::abs(d.xAxis->coordToPixel(p.x + d.columnOffset + d.columnHalfWidth) - px);
                const double top = d.yAxis->coordToPixel(d.drawnY[i]);
                const double bottom = d.yAxis->coordToPixel(hasValue(d.drawnBottom[i]) ? d.drawnBottom[i] : 0.0);
                if (std::abs(pixel.x() - px) <= halfPixels && pixel.y() >= std::min(top, bottom) - 2 &&
                    pixel.y() <= std::max(top, bottom) + 2)
                    return std::make_pair(s, i);
                continue;
            }
            const double py = d.yAxis->coordToPixel(d.drawnY[i]);
            const double distance = std::hypot(px - pixel.x(), py - pixel.y());
            if (distance < bestDistance) {
                bestDistance = distance;
                best = std::make_pair(s, i);
            }
        }
    }
    return best;
}

bool ChartView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m->plot)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        m->overlay->setGeometry(QRect(QPoint(0, 0), static_cast<QResizeEvent *>(event)->size()));
        break;
    case QEvent::Enter:
        m->hideTimer.stop();
        emit pointerEntered();
        break;
    case QEvent::Leave:
        if (m->trackVisible)
            m->hideTimer.start(std::max(0, m->spec.trackball.hideDelayMs));
        QToolTip::hideText();
        emit pointerLeft();
        break;
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF pos = mouse->position();
        if (m->spec.trackball.enabled && m->trackAxis && m->plot->axisRect()->rect().contains(pos.toPoint())) {
            m->hideTimer.stop();
            const TrackballInfo info = trackballInfoAt(m->trackAxis->pixelToCoord(pos.x()));
            m->showTrackball(info);
            ChartTrackballMove move;
            move.info = info;
            if (!info.points.empty()) {
                const TrackballPoint &first = info.points.front();
                move.hasPoint = true;
                move.x = first.x;
                move.y = first.y;
                move.pixel = drawnPointPixel(first.series, first.point).value_or(pos);
            }
            emit trackballMoved(move);
        }
        if (m->spec.tooltipBuilder) {
            const auto hit = m->hitPoint(pos, true);
            const QString text = hit ? m->spec.tooltipBuilder(hit->first, hit->second) : QString();
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(mouse->globalPosition().toPoint(), text, m->plot);
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF pos = mouse->position();
        const QPoint global = mouse->globalPosition().toPoint();
        if (const auto hit = m->hitPoint(pos, false))
            emit pointTapped(hit->first, hit->second, global);
        emit chartTapped(pos, global, mouse->button());
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zavoriz

#include "moc_chart_view.cpp"
