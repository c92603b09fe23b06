#pragma once

#include <QGraphicsEffect>
#include <QPointF>

namespace zavoriz {

// Draws a widget scaled about its centre, shifted and faded: the entrance motion of menu rows,
// list cells and the calendar's month grid. The widget keeps its place and stays clickable
// while it moves. UI thread; the widget owns it.
class RowMotionEffect final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    double opacity() const { return m_opacity; }
    double scale() const { return m_scale; }
    double shift() const { return m_offset.y(); }
    const QPointF &offset() const { return m_offset; }
    // shift moves down; offset moves both ways.
    void setMotion(double opacity, double scale, double shift);
    void setMotion(double opacity, double scale, const QPointF &offset);
    // Whether what moves out of the widget's own area is cut off (default: drawn over the parent).
    void setClipToWidget(bool clip);

protected:
    void draw(QPainter *painter) override;

private:
    double m_opacity = 1.0;
    double m_scale = 1.0;
    QPointF m_offset;
    bool m_clip = false;
};

}  // namespace zavoriz
