#include "common_components/graph/chart/views/chart_plottables.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zavoriz {

namespace chart_view_internal {

namespace {

// The raster engine hands the spans of one stroke taller than 96 rows to its thread pool and
// waits for them: a dense line of a wider pen (a hovered session's) spent most of its drawing
// waking threads. Tall segments are drawn band by band instead, each time clipped to 64 rows;
// the bands do not overlap, so every pixel of a segment is drawn once, whatever the pen. An
// upright stroke keeps exactly its pixels; along the edge of a slanted one a band's cut may
// shift a pixel or its smoothing by a few levels (the engine computes the cut edge anew).
constexpr int kRowsPerBand = 64;

template <typename Segment> bool isTall(const Segment &segment)
{
    return std::abs(segment.dy()) > kRowsPerBand;
}

template <typename Segment>
void drawInBands(QCPPainter *painter, const QVector<Segment> &tall, QVector<Segment> &inBand)
{
    if (tall.isEmpty())
        return;
    // How far a stroke reaches beyond its ends: half its width, its square cap and its smoothing.
    const double reach = std::ceil(painter->pen().widthF()) + 2;
    double top = std::numeric_limits<double>::max();
    double bottom = std::numeric_limits<double>::lowest();
    for (const Segment &segment : tall) {
        top = std::min({top, double(segment.y1()), double(segment.y2())});
        bottom = std::max({bottom, double(segment.y1()), double(segment.y2())});
    }
    for (int band = int(std::floor(top - reach)); band <= bottom + reach; band += kRowsPerBand) {
        inBand.clear();
        for (const Segment &segment : tall)
            if (std::min(segment.y1(), segment.y2()) - reach < band + kRowsPerBand &&
                std::max(segment.y1(), segment.y2()) + reach >= band)
                inBand.push_back(segment);
        if (inBand.isEmpty())
            continue;
        painter->save();
        painter->setClipRect(QRect(-(1 << 20), band, 1 << 21, kRowsPerBand), Qt::IntersectClip);
        painter->drawLines(inBand);
        painter->restore();
    }
}

} // namespace

void KitGraph::drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const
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
        m_tallLines.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (isGap(lines[i - 1]) || isGap(lines[i]))
                continue;
            const QLineF segment(lines[i - 1], lines[i]);
            (isTall(segment) ? m_tallLines : m_segments).push_back(segment);
        }
        painter->drawLines(m_segments);
        QVector<QLineF> inBand;
        drawInBands(painter, m_tallLines, inBand);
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
        // Tall segments are drawn in bands of rows (see drawInBands).
        constexpr int kRowsPerFill = 64;
        m_pixelSegments.clear();
        m_tallSegments.clear();
        m_columns.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (isGap(lines[i - 1]) || isGap(lines[i]))
                continue;
            const QLine segment = QLineF(lines[i - 1], lines[i]).toLine();
            if (rectangles && segment.dx() == 0 && segment.dy() != 0)
                m_columns.push_back(QRect(segment.x1() - width / 2,
                                          std::min(segment.y1(), segment.y2()) - width / 2, width,
                                          std::abs(segment.dy()) + width));
            else if (isTall(segment))
                m_tallSegments.push_back(segment);
            else
                m_pixelSegments.push_back(segment);
        }
        painter->drawLines(m_pixelSegments);
        QVector<QLine> inBand;
        drawInBands(painter, m_tallSegments, inBand);
        // All in one colour: the order of the fills does not change the pixels. Strips of
        // fewer than 96 rows stay on this thread (see KitInstantLine).
        for (const QRect &column : m_columns)
            for (int top = column.top(); top <= column.bottom(); top += kRowsPerFill)
                painter->fillRect(QRect(column.left(), top, column.width(),
                                        std::min(kRowsPerFill, column.bottom() + 1 - top)),
                                  pen.brush());
    }
}

void KitBars::draw(QCPPainter *painter)
{
    QCPAxis *keyAxis = mKeyAxis.data();
    QCPAxis *valueAxis = mValueAxis.data();
    if (!keyAxis || !valueAxis || mDataContainer->isEmpty())
        return;
    applyDefaultAntialiasingHint(painter);
    painter->setPen(mPen);
    painter->setBrush(mBrush);
    // Square columns of equal ends that touch along the key axis are filled as one rectangle:
    // drawn one by one, narrower than a pixel each (one column a minute across a day), every
    // antialiased edge would let the background through and pale the whole band.
    const bool horizontal = keyAxis->orientation() == Qt::Horizontal;
    const bool mergeable = mPen.style() == Qt::NoPen;
    QRectF run;
    auto flush = [&] {
        if (!run.isNull())
            painter->drawRect(run);
        run = QRectF();
    };
    auto touches = [&](const QRectF &a, const QRectF &b) {
        constexpr double kSame = 0.01;
        if (horizontal)
            return std::abs(a.top() - b.top()) < kSame && std::abs(a.bottom() - b.bottom()) < kSame &&
                   b.left() >= a.left() && b.left() <= a.right() + 0.5;
        return std::abs(a.left() - b.left()) < kSame && std::abs(a.right() - b.right()) < kSame &&
               b.top() >= a.top() && b.top() <= a.bottom() + 0.5;
    };
    int index = 0;
    for (auto it = mDataContainer->constBegin(); it != mDataContainer->constEnd(); ++it, ++index) {
        const double base = index < int(m_bases.size()) ? m_bases[index] : 0.0;
        if (!std::isfinite(it->value) || !std::isfinite(base))
            continue;
        const double left = keyAxis->coordToPixel(it->key - mWidth / 2);
        const double right = keyAxis->coordToPixel(it->key + mWidth / 2);
        const double bottom = valueAxis->coordToPixel(base);
        const double top = valueAxis->coordToPixel(base + it->value);
        QRectF rect = keyAxis->orientation() == Qt::Horizontal
                          ? QRectF(QPointF(left, top), QPointF(right, bottom))
                          : QRectF(QPointF(bottom, left), QPointF(top, right));
        rect = rect.normalized();
        if (rect.width() < 0.5 && rect.height() < 0.5)
            continue;
        const double radius = std::min({m_radius, rect.width() / 2, rect.height() / 2});
        if (radius > 0.5) {
            flush();
            QPainterPath path;
            path.addRoundedRect(rect, radius, radius);
            painter->drawPath(path);
        } else if (mergeable && !run.isNull() && touches(run, rect)) {
            run = run.united(rect);
        } else {
            flush();
            run = rect;
        }
    }
    flush();
}

} // namespace chart_view_internal

} // namespace zavoriz
