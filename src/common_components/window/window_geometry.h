#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace zavoriz {

enum class SnapPosition { FullScreen, LeftHalf, RightHalf, TopLeft, TopRight, BottomLeft, BottomRight };
enum class ResizeDirection { Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// "fullScreen", "leftHalf", ... (the snap menu's labels).
QString snapPositionName(SnapPosition position);
inline constexpr SnapPosition kSnapPositions[] = {SnapPosition::FullScreen, SnapPosition::LeftHalf,
                                                  SnapPosition::RightHalf,  SnapPosition::TopLeft,
                                                  SnapPosition::TopRight,   SnapPosition::BottomLeft,
                                                  SnapPosition::BottomRight};

// The geometry rules of the in-app windows, in logical pixels of the window layer (origin at
// the main window content's top-left corner). Pure functions.

// Where the window opened as number n (windows already open, hidden ones included) goes:
// half the main width, the main height less 188, cascading by 30 from (44, 44) and back to
// (44, 44) when it would reach within 44 of the right or bottom edge. Without a known size the
// window is 334 x 412 and the overflow test uses 800 x 600.
QRectF openingRectangle(std::optional<QSizeF> mainSize, int n);

// The seven snap rectangles of a main size W x H.
QRectF snapRectangle(SnapPosition position, const QSizeF &mainSize);

// A title-bar drag by (dx, dy): at least 100 of the width stays inside horizontally, the top
// stays within [30, H - 60].
QRectF dragRectangle(const QRectF &rectangle, double dx, double dy, const QSizeF &mainSize);

// A resize step of the edges named by `direction`: at least 200 x 200, left >= 8, top >= 28,
// right and bottom at least 8 inside the layer. Nullopt when the limits contradict (the window
// was dragged partly out of the layer): the step changes nothing.
std::optional<QRectF> resizeRectangle(const QRectF &rectangle, double dx, double dy, ResizeDirection direction,
                                      const QSizeF &layerSize);

// Where a window goes when the layer it lies in shrinks from `before` to `after`: an edge that
// lay inside the old layer and now lies outside the new one comes back 8 inside it (the top
// edge, with the title bar and its buttons, at 28 at least), the window moving and, where it no
// longer fits, getting smaller. Nullopt when the window keeps its place (also for an edge the
// user dragged out of the layer).
std::optional<QRectF> rectangleInShrunkLayer(const QRectF &rectangle, const QSizeF &before,
                                             const QSizeF &after);

} // namespace zavoriz
