/*
 * Computes window rectangles from a layer's size: where a window opens, snaps, is dragged or
 * resized to, and how it comes back after the layer shrinks. The functions keep no state and work
 * in layer coordinates with the origin at the top left. Two return an optional: empty means a
 * refused step in resizeRectangle() and nothing to change in rectangleInShrunkLayer(), so in both
 * cases the caller keeps its rectangle.
 */
#include "common_components/window/window_geometry.h"

#include <algorithm>
#include <utility>

namespace zavoriz {

// The snap menu shows these strings as its labels. A value outside the enum gives an empty string.
QString snapPositionName(SnapPosition position)
{
    switch (position) {
    case SnapPosition::FullScreen:
        return QStringLiteral("fullScreen");
    case SnapPosition::LeftHalf:
        return QStringLiteral("leftHalf");
    case SnapPosition::RightHalf:
        return QStringLiteral("rightHalf");
    case SnapPosition::TopLeft:
        return QStringLiteral("topLeft");
    case SnapPosition::TopRight:
        return QStringLiteral("topRight");
    case SnapPosition::BottomLeft:
        return QStringLiteral("bottomLeft");
    case SnapPosition::BottomRight:
        return QStringLiteral("bottomRight");
    }
    return {};
}

// Cascades windows by 30 pixels per `n`, returning to (44, 44) once either limit is passed. In a
// 1000 by 800 layer a window is 500 by 612 and its top may reach 144: n = 3 opens at 134, while n
// = 4 would give 164 and goes back to 44, as does each higher n.
QRectF openingRectangle(std::optional<QSizeF> mainSize, int n)
{
    const QSizeF sizeBase = mainSize.value_or(QSizeF(668, 600));
    const QSizeF overflowBase = mainSize.value_or(QSizeF(800, 600));
    const double w = sizeBase.width() / 2;
    const double h = sizeBase.height() - 88 - 100;
    double left = 44 + 30.0 * n;
    double top = left;
    if (left > overflowBase.width() - w - 44 || top > overflowBase.height() - h - 44) {
        left = 44;
        top = 44;
    }
    return QRectF(left, top, w, h);
}

// For a 1000 by 800 layer hw is 494, hh 394 and xR 501: the left half spans 4 to 498 and the right
// one 501 to 995. Upper quarters run from 34 to 398, lower ones from 406 to 770.
QRectF snapRectangle(SnapPosition position, const QSizeF &mainSize)
{
    const double W = mainSize.width();
    const double H = mainSize.height();
    const double hw = (W - 12) / 2;
    const double hh = (H - 12) / 2;
    const double xR = W - hw - 5;
    switch (position) {
    case SnapPosition::FullScreen:
        return QRectF(4, 34, W - 48, H - 114);
    case SnapPosition::LeftHalf:
        return QRectF(4, 34, hw, H - 38);
    case SnapPosition::RightHalf:
        return QRectF(xR, 34, hw, H - 38);
    case SnapPosition::TopLeft:
        return QRectF(4, 34, hw, hh - 30);
    case SnapPosition::TopRight:
        return QRectF(xR, 34, hw, hh - 30);
    case SnapPosition::BottomLeft:
        return QRectF(4, H - hh, hw, hh - 30);
    case SnapPosition::BottomRight:
        return QRectF(xR, H - hh, hw, hh - 30);
    }
    return {};
}

// Moves without resizing and keeps at least 100 pixels of the width inside the layer: a window 400
// wide in a layer of 1000 may have its left edge from -300 to 900.
QRectF dragRectangle(const QRectF &rectangle, double dx, double dy, const QSizeF &mainSize)
{
    const double left = std::clamp(rectangle.left() + dx, -rectangle.width() + 100, mainSize.width() - 100);
    // std::clamp needs its low bound not above the high one; the max ensures that for layers lower
    // than 90.
    const double top = std::clamp(rectangle.top() + dy, 30.0, std::max(30.0, mainSize.height() - 60));
    return QRectF(left, top, rectangle.width(), rectangle.height());
}

// Moves the edges the direction names and leaves the opposite ones fixed. For a corner, a refusal
// on one axis drops the step on both.
std::optional<QRectF> resizeRectangle(const QRectF &rectangle, double dx, double dy, ResizeDirection direction,
                                      const QSizeF &layerSize)
{
    const bool moveLeft = direction == ResizeDirection::Left || direction == ResizeDirection::TopLeft ||
                          direction == ResizeDirection::BottomLeft;
    const bool moveRight = direction == ResizeDirection::Right || direction == ResizeDirection::TopRight ||
                           direction == ResizeDirection::BottomRight;
    const bool moveTop = direction == ResizeDirection::Top || direction == ResizeDirection::TopLeft ||
                         direction == ResizeDirection::TopRight;
    const bool moveBottom = direction == ResizeDirection::Bottom || direction == ResizeDirection::BottomLeft ||
                            direction == ResizeDirection::BottomRight;

    double L = rectangle.left();
    double T = rectangle.top();
    double R = rectangle.right();
    double B = rectangle.bottom();
    // clamp(v, lo, hi) with lo > hi has no answer: the whole step is refused.
    auto clamped = [](double value, double lo, double hi) -> std::optional<double> {
        if (lo > hi)
            return std::nullopt;
        return std::clamp(value, lo, hi);
    };
    if (moveLeft) {
        // The left edge stops 200 short of the right one: with L = 100, R = 500 and dx = 250 it
        // lands on 300, not 350. If R is below 208 the bounds cross and the step is refused.
        const auto left = clamped(L + dx, 8, R - 200);
        if (!left)
            return std::nullopt;
        L = *left;
    }
    if (moveRight) {
        // Limits the width rather than the edge, so that the right edge stays 8 inside the layer:
        // with L = 100 in a layer of 1000 the width may reach 892.
        const auto width = clamped((R - L) + dx, 200, layerSize.width() - L - 8);
        if (!width)
            return std::nullopt;
        R = L + *width;
    }
    if (moveTop) {
        const auto top = clamped(T + dy, 28, B - 200);
        if (!top)
            return std::nullopt;
        T = *top;
    }
    if (moveBottom) {
        const auto height = clamped((B - T) + dy, 200, layerSize.height() - T - 8);
        if (!height)
            return std::nullopt;
        B = T + *height;
    }
    return QRectF(QPointF(L, T), QPointF(R, B));
}

std::optional<QRectF> rectangleInShrunkLayer(const QRectF &rectangle, const QSizeF &before,
                                             const QSizeF &after)
{
    // One axis: the far edge comes back `inset` inside `extent`, the near edge not before `least`.
    auto fit = [](double start, double length, double oldExtent, double extent, double least) {
        const double end = start + length;
        // A window that already stuck out of the old layer is left as it is, and so is one that
        // still fits.
        if (end > oldExtent || end <= extent - 8)
            return std::pair{start, length};
        // Moves first and shrinks only if it must. A span of 500 starting at 300, with the extent
        // going from 1000 to 600, keeps its length and starts at 92; with an extent of 400 it is
        // cut to 384 and starts at 8.
        const double fitted = std::min(length, std::max(0.0, extent - 8 - least));
        return std::pair{std::max(least, extent - 8 - fitted), fitted};
    };
    const auto [left, width] = fit(rectangle.left(), rectangle.width(), before.width(), after.width(), 8);
    const auto [top, height] = fit(rectangle.top(), rectangle.height(), before.height(), after.height(), 28);
    const QRectF next(left, top, width, height);
    if (next == rectangle)
        return std::nullopt;
    return next;
}

} // namespace zavoriz
