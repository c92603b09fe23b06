#pragma once

#include "platform/map_tiles.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <vector>

namespace zavoriz {

// A line drawn over the map tiles, through points in degrees. Widths are logical pixels; a
// border is drawn under the line, `borderWidth` wider on each side. `hitValue` is what a pointer
// over the line reports (the multi-session map puts its session there). Value type.
struct MapPolyline {
    std::vector<LatLng> points;
    QColor color;
    double width = 4;
    QColor borderColor;
    double borderWidth = 0;
    bool roundCaps = true;
    QVariant hitValue;
};

// A round marker centred on its point: a filled circle with a border, optionally a centred bold
// letter or a centred dot, and a tooltip. `clickable` shows the clicking hand over it. Value type.
struct MapMarker {
    LatLng point;
    double diameter = 10;
    QColor fill;
    QColor borderColor;
    double borderWidth = 0;
    QString letter;
    QColor letterColor = Qt::black;
    double dotDiameter = 0;
    QColor dotColor = Qt::black;
    QString tooltip;
    bool clickable = false;
    QVariant value;
};

} // namespace zavoriz
