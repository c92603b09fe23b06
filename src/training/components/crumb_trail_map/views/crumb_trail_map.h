#pragma once

#include "training/model/training_session_lap_model_mapper.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <memory>
#include <vector>

namespace zavoriz {

using CrumbTrail = std::shared_ptr<const std::vector<CrumbTrailLocation>>;

// The points of a trail in a box of `size`: one scale for both axes (the smaller of width per
// degree of longitude and height per degree of latitude) times 0.8, centred, north up. A trail
// without extent (all points on one spot) sits in the middle of the box. Pure.
std::vector<QPointF> crumbTrailPoints(const std::vector<CrumbTrailLocation> &locations, const QSizeF &size);

// A session's route drawn as a line in its colour with a green dot at the start and a red one
// at the end, filling the space it is given; nothing (zero size) without points. It repaints
// when handed another trail (another list, even with equal points) or another colour. UI thread.
class CrumbTrailMap final : public QWidget {
    Q_OBJECT
public:
    CrumbTrailMap(CrumbTrail locations, QColor color, double lineWidth = 1.5, QWidget *parent = nullptr);

    const CrumbTrail &locations() const { return m_locations; }
    int paintCount() const { return m_paints; }
    // Whether a trail and colour would be drawn differently from the current ones.
    bool shouldRepaint(const CrumbTrail &locations, const QColor &color) const;
    void setTrail(CrumbTrail locations, QColor color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CrumbTrail m_locations;
    QColor m_color;
    double m_lineWidth = 1.5;
    int m_paints = 0;
};

} // namespace zavoriz
