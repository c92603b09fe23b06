#pragma once

#include "common_components/graph/chart/chart_spec.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPen>
#include <QPixmap>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QStaticText>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

namespace zavoriz {

namespace chart_view_internal {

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

    // A label of its own beside one point (the trackball of stacked charts).
    struct PointLabel {
        QPointF anchor;
        TrackballLabel label;
    };

    explicit TrackballOverlay(QWidget *plot);

    // Takes the theme's fonts again (after a theme switch).
    void resetStyle();

    // Shows the line at `lineX` (none: no line), the markers and the label beside the line, in
    // the plot area `plotArea` (the line and markers are clipped to it).
    void setTrackball(std::optional<double> lineX, QRect plotArea, QPen linePen, std::vector<Marker> markers,
                      TrackballLabel label, double anchorX, QColor background,
                      std::vector<PointLabel> pointLabels = {});

    void clearTrackball();

    // The label's box in the plot widget's coordinates (empty without a label).
    QRectF labelBox() const { return m_shown && !m_label.isEmpty() ? m_box : QRectF(); }
    // The boxes of the point labels, in the order they were given.
    std::vector<QRectF> pointLabelBoxes() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    enum FontRole { Header, Subheader, Name, Value, Glyph, FontRoleCount };
    static constexpr double kPadding = 8, kGap = 8, kIconSize = 12;
    // The width a row's dot or icon and its gap take before the name.
    static double iconRoom(const TrackballLabel &label) { return label.showIcons ? kIconSize + 6 : 0; }

    // What the trackball covers now: the line, the markers and the label with its shadow.
    QRegion shownRegion() const;

    // The box beside the line: right of it where it fits, else left of it; on whole pixels, so
    // that the box drawn once serves every position.
    void layOutLabel(double anchorX);
    // The text width and the size of the box of a label.
    QSizeF labelSize(const TrackballLabel &label, double &textWidth);
    // The boxes of the point labels: right of each point where it fits, else left of it, centred
    // on it and moved down below a box it would cover.
    void layOutPointLabels();

    void paintLabel(QPainter &painter, const TrackballLabel &label, const QRectF &box, double textWidth);

    // One laid-out text; the cache starts again once it holds many (the header changes with
    // every second the pointer crosses).
    const QStaticText &text(FontRole role, const QString &content);

    double advance(FontRole role, const QString &content);

    // A line of text left-aligned in a row of `rowHeight`, centred on it vertically; the painter
    // has the role's font.
    void drawLine(QPainter &painter, FontRole role, QPointF topLeft, double rowHeight,
                  const QString &content);

    // The shadow, the box and its border, kept as one pixmap while the size and colours stay
    // (the one label; the point labels are drawn as they are).
    void drawBox(QPainter &painter, const QRectF &box);

    // The filled circle of a row without an icon glyph, one pixmap per colour.
    void drawDot(QPainter &painter, const QRectF &rect, const QColor &color);

    bool m_shown = false;
    std::optional<double> m_lineX;
    QRect m_plotArea;
    QPen m_linePen;
    std::vector<Marker> m_markers;
    TrackballLabel m_label;
    QColor m_background;
    QRectF m_box; // the label's box, laid out by setTrackball
    double m_textWidth = 0;
    struct LaidOutPointLabel {
        PointLabel content;
        QRectF box;
        double textWidth = 0;
    };
    std::vector<LaidOutPointLabel> m_pointLabels;
    double m_rowHeight = 0;

    QFont m_fonts[FontRoleCount];
    QFontMetricsF m_metrics[FontRoleCount]{QFontMetricsF(QFont()), QFontMetricsF(QFont()),
                                           QFontMetricsF(QFont()), QFontMetricsF(QFont()),
                                           QFontMetricsF(QFont())};
    QHash<QString, QStaticText> m_texts[FontRoleCount];
    QPixmap m_boxPixmap;
    QSizeF m_boxSize;
    qreal m_boxRatio = 0;
    QColor m_boxBackground, m_boxBorder;
    QHash<QRgb, QPixmap> m_dots;
    QSizeF m_dotSize;
    qreal m_dotRatio = 0;
};

} // namespace chart_view_internal

} // namespace zavoriz
