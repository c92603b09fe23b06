/*
 * Draws the trackball in a transparent widget above the plot, so that moving it repaints only
 * small areas of the overlay. setTrackball stores the content, lays out the main label and then
 * the point labels, and requests a repaint of the old and new areas; paintEvent then draws from
 * the stored boxes without laying them out again. Measuring and drawing share the fonts, metrics
 * and prepared texts that resetStyle sets up, so it has to run before either. The box and dot
 * pixmaps are kept between paints and rebuilt when their size, colours or pixel ratio change.
 */
#include "common_components/graph/chart/views/trackball_overlay.h"

#include "common_components/graph/chart/views/chart_view_style.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"

#include <QPainter>

#include <algorithm>
#include <numeric>
#include <cmath>

namespace zavoriz {

namespace chart_view_internal {

TrackballOverlay::TrackballOverlay(QWidget *plot) : QWidget(plot)
{
    // Mouse events go through to the plot below, and with no system background the pixels the
    // overlay leaves unpainted keep showing the plot.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resetStyle();
}

// Has to run again when the theme's fonts change: the cached texts are laid out in the old fonts
// and the metrics measure them. Boxes already laid out keep their sizes until the next
// setTrackball.
void TrackballOverlay::resetStyle()
{
    m_fonts[Header] = textFont(TextStyle::MediumLabel);
    m_fonts[Subheader] = textFont(TextStyle::SmallLabel);
    m_fonts[Subheader].setItalic(true);
    m_fonts[Name] = textFont(TextStyle::SmallLabel);
    m_fonts[Value] = textFont(TextStyle::MediumLabel, 0, 600);
    m_fonts[Glyph] = iconFont(12);
    for (int role = 0; role < FontRoleCount; ++role) {
        m_metrics[role] = QFontMetricsF(m_fonts[role]);
        m_texts[role].clear();
    }
}

void TrackballOverlay::setTrackball(std::optional<double> lineX, QRect plotArea, QPen linePen,
                                    std::vector<Marker> markers, TrackballLabel label, double anchorX,
                                    QColor background, std::vector<PointLabel> pointLabels)
{
    // Taken before the members change, since shownRegion describes the current state; without it
    // the previous line, markers and boxes would stay on screen.
    const QRegion before = shownRegion();
    m_shown = true;
    m_lineX = lineX;
    m_plotArea = plotArea;
    m_linePen = std::move(linePen);
    m_markers = std::move(markers);
    m_label = std::move(label);
    m_background = background;
    // Needs m_label and m_plotArea already set, as the box is placed inside the plot area.
    layOutLabel(anchorX);
    m_pointLabels.clear();
    // Empty labels are dropped here, so pointLabelBoxes() has one box for each label that is not
    // empty, in the order given.
    for (PointLabel &point : pointLabels)
        if (!point.label.isEmpty())
            m_pointLabels.push_back({std::move(point), {}, 0});
    layOutPointLabels();
    update(before | shownRegion());
}

void TrackballOverlay::clearTrackball()
{
    if (!m_shown)
        return;
    // Has to come before m_shown turns false, as shownRegion is empty from then on and nothing
    // would be erased.
    const QRegion before = shownRegion();
    m_shown = false;
    m_markers.clear();
    m_label = {};
    m_pointLabels.clear();
    update(before);
}

void TrackballOverlay::paintEvent(QPaintEvent *)
{
    if (!m_shown)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel on, as QCPPainter places what it smooths: the line then covers the same
    // pixels as the plot's own items.
    painter.translate(0.5, 0.5);
    painter.save();
    // Only the line and the markers are clipped to the plot; the labels are drawn after restore()
    // because the main label may rise into the margin above it.
    painter.setClipRect(m_plotArea);
    if (m_lineX) {
        painter.setPen(m_linePen);
        painter.drawLine(
            QLineF(*m_lineX, m_plotArea.top(), *m_lineX, m_plotArea.top() + m_plotArea.height()));
    }
    for (const Marker &marker : m_markers) {
        // Decided by the centre: a marker centred outside the plot is skipped whole, one centred
        // just inside is cut at the edge by the clip.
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
        paintLabel(painter, m_label, m_box, m_textWidth);
    for (const LaidOutPointLabel &point : m_pointLabels)
        paintLabel(painter, point.content.label, point.box, point.textWidth);
}

// Has to cover every pixel paintEvent touches, smoothing and the half-pixel shift included, or
// moving the trackball leaves traces. Anything drawn larger there needs a larger margin here.
QRegion TrackballOverlay::shownRegion() const
{
    QRegion region;
    if (!m_shown)
        return region;
    // Five pixels around the line: x = 100.7 gives columns 98 to 102. The extra row takes in the
    // line's lower end, which paintEvent draws at top + height.
    if (m_lineX)
        region += QRect(int(std::floor(*m_lineX)) - 2, m_plotArea.top(), 5, m_plotArea.height() + 1);
    for (const Marker &marker : m_markers) {
        // Half the size, the full pen width and two pixels to spare: size 8 with a pen of 1
        // reaches 7 from the centre.
        const double reach = marker.size / 2 + marker.pen.widthF() + 2;
        region += QRectF(marker.center - QPointF(reach, reach), marker.center + QPointF(reach, reach))
                      .toAlignedRect();
    }
    // The bottom margin is larger than the others because the shadow lies two pixels below the
    // box.
    if (!m_label.isEmpty())
        region += m_box.adjusted(-2, -2, 2, 5).toAlignedRect();
    for (const LaidOutPointLabel &point : m_pointLabels)
        region += point.box.adjusted(-2, -2, 2, 5).toAlignedRect();
    return region;
}

// Returns the outer size with padding and gives the width left for text through textWidth. It also
// sets m_rowHeight, which paintLabel relies on; that depends on the fonts alone, so it is the same
// for each label. The gaps added here have to match the steps paintLabel takes down the box.
QSizeF TrackballOverlay::labelSize(const TrackballLabel &label, double &textWidth)
{
    double width = label.header.isEmpty() ? 0 : advance(Header, label.header);
    double height = label.header.isEmpty() ? 0 : m_metrics[Header].height();
    if (!label.subheader.isEmpty()) {
        width = std::max(width, advance(Subheader, label.subheader));
        // A gap is added only below something: with a header of 16, a subheader of 14 and two rows
        // of 18 the height is 16 + 2 + 14 + 4 + 18 + 4 + 18 = 76.
        height += (height > 0 ? 2 : 0) + m_metrics[Subheader].height();
    }
    m_rowHeight = std::max({m_metrics[Name].height(), m_metrics[Value].height(), kIconSize});
    for (const TrackballLabelRow &row : label.rows) {
        double w = iconRoom(label) + advance(Name, row.name) + kGap + advance(Value, row.value);
        if (!row.secondValue.isEmpty())
            w += kGap + advance(Value, row.secondValue);
        width = std::max(width, w);
        height += (height > 0 ? 4 : 0) + m_rowHeight;
    }
    // Caps the whole box at 300 pixels wide; paintLabel cuts longer headers and names to
    // textWidth.
    textWidth = std::min(width, 300.0 - 2 * kPadding);
    return {textWidth + 2 * kPadding, height + 2 * kPadding};
}

std::vector<QRectF> TrackballOverlay::pointLabelBoxes() const
{
    std::vector<QRectF> boxes;
    if (m_shown)
        for (const LaidOutPointLabel &point : m_pointLabels)
            boxes.push_back(point.box);
    return boxes;
}

void TrackballOverlay::layOutPointLabels()
{
    // Boxes go in columns beside the points, from the highest point down: each one centred on
    // its point where it can be, else just below the box above it, and a column that would run
    // past the plot's bottom is lifted. A column holds what the plot's height does; further
    // boxes start further columns, right of the points while there is room, then left of them,
    // and where neither side has room for them all, the columns stand side by side over the
    // points. Many points at one height (the segments of 0 at the foot of stacked columns) so
    // keep labels that can be read, inside the plot, none over another.
    if (m_pointLabels.empty())
        return;
    constexpr double gap = 4, offset = 10;
    const double plotTop = m_plotArea.top();
    const double plotBottom = m_plotArea.top() + m_plotArea.height();
    const double plotLeft = m_plotArea.left();
    const double plotRight = m_plotArea.left() + m_plotArea.width();
    std::vector<size_t> order(m_pointLabels.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Stable, so points at the same height keep the order they were given in.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return m_pointLabels[a].content.anchor.y() < m_pointLabels[b].content.anchor.y();
    });
    std::vector<QSizeF> sizes;
    double width = 0; // every column is as wide as the widest box
    // sizes follows m_pointLabels, not the sorted order, so both are read with the same index
    // below.
    for (LaidOutPointLabel &point : m_pointLabels) {
        sizes.push_back(labelSize(point.content.label, point.textWidth));
        width = std::max(width, sizes.back().width());
    }

    std::vector<std::vector<size_t>> columns(1);
    double filled = 0;
    for (size_t index : order) {
        const double height = sizes[index].height();
        // In a plot 100 high with boxes of 30 and a gap of 4, filled goes 0, 34, 68, 102: three
        // boxes fit and the fourth starts a new column. A box taller than the plot still gets a
        // column, because an empty column takes whatever comes.
        if (!columns.back().empty() && filled + height > plotBottom - plotTop) {
            columns.emplace_back();
            filled = 0;
        }
        columns.back().push_back(index);
        filled += height + gap;
    }

    // The left edge of each column.
    const double anchorX = m_pointLabels[order.front()].content.anchor.x();
    // n columns need n widths but only n - 1 gaps, hence the gap added to the room. A room of 210
    // with a width of 50 and a gap of 4 gives 214 / 54, so 3. Negative room counts as none.
    const auto fitting = [&](double room) { return std::max(0, int((room + gap) / (width + gap))); };
    const int rightRoom = fitting(plotRight - anchorX - offset);
    const int leftRoom = fitting(anchorX - offset - plotLeft);
    std::vector<double> lefts;
    const int count = int(columns.size());
    if (count <= rightRoom + leftRoom) {
        // Columns go outward from the point on each side. With anchorX 200, width 50 and room for
        // one on the right, the left edges are 210, then 140, then 86.
        for (int c = 0; c < count; ++c)
            lefts.push_back(c < rightRoom ? anchorX + offset + c * (width + gap)
                                          : anchorX - offset - width - (c - rightRoom) * (width + gap));
    } else {
        // Narrower boxes where even that takes more than the plot's width (their names are
        // cut with an ellipsis).
        const double narrowest = 3 * kPadding;
        // The equal share of the plot's width: 300 pixels for 7 columns with gaps of 4 give (300 -
        // 24) / 7, about 39.4. Below three paddings the boxes keep their width, as too little
        // would be left for text between the two paddings.
        const double fitted = (plotRight - plotLeft - (count - 1) * gap) / count;
        if (width > fitted && fitted >= narrowest) {
            width = fitted;
            for (size_t i = 0; i < sizes.size(); ++i)
                if (sizes[i].width() > width) {
                    sizes[i].setWidth(width);
                    m_pointLabels[i].textWidth = width - 2 * kPadding;
                }
        }
        const double total = count * width + (count - 1) * gap;
        // Starts right of the point if all columns fit from there, else moves left until the last
        // one ends at the plot's edge, but never past the plot's left.
        const double first = std::max(plotLeft, std::min(anchorX + offset, plotRight - total));
        for (int c = 0; c < count; ++c)
            lefts.push_back(first + c * (width + gap));
    }

    for (size_t c = 0; c < columns.size(); ++c) {
        const std::vector<size_t> &column = columns[c];
        const double left = std::round(std::max(plotLeft, lefts[c]));
        for (size_t i = 0; i < column.size(); ++i) {
            LaidOutPointLabel &point = m_pointLabels[column[i]];
            const QSizeF &size = sizes[column[i]];
            // The inner max keeps the upper bound from falling below plotTop when a box is taller
            // than the plot; std::clamp is undefined for reversed bounds.
            double top = std::clamp(point.content.anchor.y() - size.height() / 2, plotTop,
                                    std::max(plotTop, plotBottom - size.height()));
            if (i > 0)
                top = std::max(top, m_pointLabels[column[i - 1]].box.bottom() + gap);
            point.box = QRectF(QPointF(left, std::ceil(top)), size);
        }
        // Lift the column from the bottom up until every box clears the one below it.
        double limit = plotBottom;
        // Two boxes 20 high for points near the foot of a plot from 0 to 100 are first placed at
        // 80 and 104. The lower one is lifted to 80, the limit becomes 76, and the upper one moves
        // to 56. The loop can stop at the first box that fits, since those above it were already
        // placed clear of it.
        for (auto it = column.rbegin(); it != column.rend(); ++it) {
            QRectF &box = m_pointLabels[*it].box;
            if (box.bottom() <= limit)
                break;
            box.moveTop(std::floor(limit - box.height()));
            limit = box.top() - gap;
        }
    }
}

// Puts the box 10 pixels right of anchorX, or left of it where it would cross the plot's right
// edge: a box 120 wide at anchor 400 in a plot ending at 449 goes to 270. Where neither side has
// room it starts at the plot's left edge.
void TrackballOverlay::layOutLabel(double anchorX)
{
    if (m_label.isEmpty())
        return;
    m_box = QRectF(QPointF(0, 0), labelSize(m_label, m_textWidth));
    double left = anchorX + 10;
    if (left + m_box.width() > m_plotArea.right())
        left = anchorX - 10 - m_box.width();
    left = std::max(left, double(m_plotArea.left()));
    // A box taller than the room under the plot's top rises into the margin above it, so that
    // it stays whole within the chart where the chart is tall enough for it.
    const double top = std::max(0.0, std::min(m_plotArea.top() + 4.0, height() - m_box.height()));
    m_box.moveTopLeft(QPointF(std::round(left), std::floor(top)));
}

// Repeats the vertical steps of labelSize from the top of the box, so a spacing changed in one has
// to change in the other. Needs m_rowHeight and textWidth from that call.
void TrackballOverlay::paintLabel(QPainter &painter, const TrackballLabel &label, const QRectF &box,
                                  double textWidth)
{
    const QColor textColor = currentTheme().dark ? Qt::white : Qt::black;
    const double headerHeight = m_metrics[Header].height();
    drawBox(painter, box);
    double y = box.top() + kPadding;
    const double x = box.left() + kPadding;
    painter.setPen(textColor);
    if (!label.header.isEmpty()) {
        // Only a header that fits goes through the text cache; a cut one is elided afresh at each
        // paint.
        if (advance(Header, label.header) > textWidth) {
            painter.setFont(m_fonts[Header]);
            painter.drawText(QRectF(x, y, textWidth, headerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             m_metrics[Header].elidedText(label.header, Qt::ElideRight, textWidth));
        } else {
            painter.setFont(m_fonts[Header]);
            drawLine(painter, Header, QPointF(x, y), headerHeight, label.header);
        }
        y += headerHeight + (label.subheader.isEmpty() ? 4 : 2);
    }
    if (!label.subheader.isEmpty()) {
        const double subheaderHeight = m_metrics[Subheader].height();
        painter.setFont(m_fonts[Subheader]);
        painter.drawText(QRectF(x, y, textWidth, subheaderHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         m_metrics[Subheader].elidedText(label.subheader, Qt::ElideRight, textWidth));
        y += subheaderHeight + 4;
    }
    // Row by row for the icons, then all names, then all values: one font change each.
    const double firstRow = y;
    for (const TrackballLabelRow &row : label.rows) {
        if (!label.showIcons)
            break;
        const QRectF iconRect(x, y + (m_rowHeight - kIconSize) / 2, kIconSize, kIconSize);
        // A row without an icon character gets a dot in its colour, one pixel smaller on each side
        // than the icon's square.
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
    const double nameX = x + iconRoom(label);
    // A name too long for the box is cut with an ellipsis so that the values stay inside it.
    std::vector<double> nameWidths;
    nameWidths.reserve(label.rows.size());
    painter.setFont(m_fonts[Name]);
    y = firstRow;
    for (const TrackballLabelRow &row : label.rows) {
        double values = advance(Value, row.value);
        if (!row.secondValue.isEmpty())
            values += kGap + advance(Value, row.secondValue);
        // What the values leave for the name: if the text width is 100, the icon room 16, the gap
        // 8 and the values 40, the name gets 36, and the values start at 60 and end at 100.
        const double room = std::max(0.0, textWidth - iconRoom(label) - kGap - values);
        const double full = advance(Name, row.name);
        const QString name =
            full <= room ? row.name : m_metrics[Name].elidedText(row.name, Qt::ElideRight, room);
        // Kept for the value pass, which starts each value right after its own name, so values do
        // not line up in a column.
        nameWidths.push_back(std::min(full, room));
        drawLine(painter, Name, QPointF(nameX, y), m_rowHeight, name);
        y += m_rowHeight + 4;
    }
    painter.setFont(m_fonts[Value]);
    y = firstRow;
    for (size_t r = 0; r < label.rows.size(); ++r) {
        const TrackballLabelRow &row = label.rows[r];
        const double valueX = nameX + nameWidths[r] + kGap;
        // The row's colour applies to the first value only; the second goes back to the text
        // colour.
        painter.setPen(row.valueColor.isValid() ? row.valueColor : textColor);
        drawLine(painter, Value, QPointF(valueX, y), m_rowHeight, row.value);
        painter.setPen(textColor);
        if (!row.secondValue.isEmpty())
            drawLine(painter, Value, QPointF(valueX + advance(Value, row.value) + kGap, y), m_rowHeight,
                     row.secondValue);
        y += m_rowHeight + 4;
    }
}

// Returns a reference into the role's cache, so use it before the next call for that role, which
// may insert or clear. A string that was measured is already prepared when it is drawn.
const QStaticText &TrackballOverlay::text(FontRole role, const QString &content)
{
    auto &cache = m_texts[role];
    if (const auto it = cache.find(content); it != cache.end())
        return it.value();
    // Bounds the memory used by values that change with each move: a full cache is emptied at
    // once, not entry by entry.
    if (cache.size() >= 256)
        cache.clear();
    QStaticText laidOut(content);
    // Without this Qt would guess the format, and a name containing markup could be drawn as rich
    // text.
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
    laidOut.prepare(QTransform(), m_fonts[role]);
    return cache.insert(content, laidOut).value();
}

double TrackballOverlay::advance(FontRole role, const QString &content)
{
    return content.isEmpty() ? 0.0 : text(role, content).size().width();
}

// Centres the text in the row's height. The caller has to set the role's font on the painter
// first, since QStaticText lays itself out again for a different font.
void TrackballOverlay::drawLine(QPainter &painter, FontRole role, QPointF topLeft, double rowHeight,
                                const QString &content)
{
    if (content.isEmpty())
        return;
    painter.drawStaticText(QPointF(topLeft.x(), topLeft.y() + (rowHeight - m_metrics[role].height()) / 2),
                           text(role, content));
}

namespace {

// A label's rounded box over a faint shadow two pixels below it.
void paintLabelBox(QPainter &painter, const QRectF &box, const QColor &background, const QColor &border)
{
    // Leaves its own pen and brush on the painter, so a caller that goes on drawing has to save
    // and restore them.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 26));
    painter.drawRoundedRect(box.translated(0, 2), 4, 4);
    painter.setBrush(background);
    painter.setPen(QPen(border, 0.6));
    painter.drawRoundedRect(box, 4, 4);
}

} // namespace

// The main label's box comes from a pixmap, as it often only moves between paints. Other boxes are
// drawn directly, so they don't displace the one pixmap kept.
void TrackballOverlay::drawBox(QPainter &painter, const QRectF &box)
{
    const QColor border = withOpacity(dividerColor(), 0.2);
    if (box != m_box) {
        painter.save();
        paintLabelBox(painter, box, m_background, border);
        painter.restore();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // One pixel of margin on each side for the border and two more below for the shadow. The box
    // is drawn at (1, 1) inside, hence the same shift back when the pixmap is placed. At ratio 2 a
    // 100 by 40 box needs 204 by 88 device pixels.
    const QSizeF size(m_box.width() + 2, m_box.height() + 4);
    if (m_boxPixmap.isNull() || m_boxSize != size || m_boxRatio != ratio || m_boxBackground != m_background ||
        m_boxBorder != border) {
        m_boxSize = size;
        m_boxRatio = ratio;
        m_boxBackground = m_background;
        m_boxBorder = border;
        m_boxPixmap = QPixmap((size * ratio).toSize());
        m_boxPixmap.setDevicePixelRatio(ratio);
        m_boxPixmap.fill(Qt::transparent);
        QPainter p(&m_boxPixmap);
        p.setRenderHint(QPainter::Antialiasing);
        paintLabelBox(p, QRectF(1, 1, m_box.width(), m_box.height()), m_background, border);
    }
    painter.drawPixmap(m_box.topLeft() - QPointF(1, 1), m_boxPixmap);
}

void TrackballOverlay::drawDot(QPainter &painter, const QRectF &rect, const QColor &color)
{
    const qreal ratio = devicePixelRatioF();
    // The key is the colour alone, so dots made for another size or pixel ratio have to go before
    // the lookup.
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

} // namespace chart_view_internal

} // namespace zavoriz
