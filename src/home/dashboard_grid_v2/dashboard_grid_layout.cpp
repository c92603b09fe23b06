/*
 * Works out the column count, the slot height and a valid place for each widget from the values
 * passed in, keeping no state. itemLayout picks the source of a place and ends in
 * validatePosition, while withLayout goes the other way and puts a place back into a record.
 */
#include "home/dashboard_grid_v2/dashboard_grid_layout.h"

#include "home/home_page_controller.h"

#include <algorithm>
#include <cmath>

namespace zavoriz::dashboard_grid {

int calculateGridColumns(double windowWidth, bool mobileLayout)
{
    if (mobileLayout)
        return 2;
    // 1200 wide gives 10 columns; 860 would give 7 and is raised to 8; 500 would give 5 and is
    // raised to 6.
    if (windowWidth >= 850)
        return std::max(8, int(std::floor(windowWidth / 110)));
    return std::max(6, int(std::floor(windowWidth / 100)));
}

double calculateSlotHeight(const std::vector<ZavorizWidget> &widgets, double grantedWidth)
{
    const auto any = [&](std::initializer_list<ZavorizWidgetType> types) {
        return std::any_of(widgets.begin(), widgets.end(), [&](const ZavorizWidget &w) {
            return std::find(types.begin(), types.end(), w.type) != types.end();
        });
    };
    const bool graph = any({ZavorizWidgetType::Graph});
    const bool tall = any({ZavorizWidgetType::ClockGraph, ZavorizWidgetType::SessionMap, ZavorizWidgetType::ProgressCalendar});
    // A graph outranks the tall kinds. With five or more widgets 180 becomes 171 and 150 becomes
    // 142.5, while 120 drops to 114 and is clamped back to 120. An empty list gets 120 here and 75
    // when wide.
    if (grantedWidth <= 500) {
        double height = graph ? 180 : tall ? 150 : 120;
        if (widgets.size() > 4)
            height *= 0.95;
        return std::clamp(height, 120.0, 250.0);
    }
    return std::clamp(graph ? 110.0 : tall ? 90.0 : 75.0, 60.0, 125.0);
}

bool widgetsEqual(const std::vector<ZavorizWidget> &a, const std::vector<ZavorizWidget> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].width != b[i].width || a[i].height != b[i].height || a[i].x != b[i].x ||
            a[i].y != b[i].y)
            return false;
    }
    return true;
}

DashboardItemLayout validatePosition(DashboardItemLayout layout, int columns)
{
    columns = std::max(1, columns);
    // Width is clamped before x, and height before y, so the upper bounds below can't turn
    // negative. With 6 columns, x 5 and width 3 end at 8, so x becomes 3.
    const qint64 width = std::clamp<qint64>(layout.width, 1, columns);
    const qint64 x = layout.x + width > columns ? std::clamp<qint64>(columns - width, 0, columns - 1)
                                                : std::clamp<qint64>(layout.x, 0, columns - width);
    const qint64 height = std::clamp<qint64>(layout.height, 1, dashboardGridMaxRow);
    const qint64 y = std::clamp<qint64>(layout.y, 0, dashboardGridMaxRow - height);
    return {x, y, width, height};
}

DashboardItemLayout itemLayout(const ZavorizWidget &widget, int columns, bool mobileLayout,
                               const QHash<QString, DashboardItemLayout> &memory)
{
    // A remembered place is validated again because the column count may have dropped since it was
    // stored.
    if (const auto found = memory.constFind(widget.id); found != memory.constEnd())
        return validatePosition(*found, columns);
    const auto [width, height] = HomePageController::getResponsiveDimensions(widget, columns);
    DashboardItemLayout layout{widget.x, widget.y, width, height};
    // Each small-screen field falls back by itself, so a record with only smallScreenX set still
    // uses its ordinary y and the responsive size.
    if (mobileLayout)
        layout = {widget.smallScreenX.value_or(widget.x), widget.smallScreenY.value_or(widget.y),
                  widget.smallScreenWidth.value_or(width), widget.smallScreenHeight.value_or(height)};
    return validatePosition(layout, columns);
}

ZavorizWidget withLayout(const ZavorizWidget &widget, const DashboardItemLayout &layout, bool mobileLayout)
{
    if (mobileLayout)
        return widget.copyWith({.smallScreenHeight = layout.height, .smallScreenWidth = layout.width,
                                .smallScreenX = layout.x, .smallScreenY = layout.y});
    return widget.copyWith({.height = layout.height, .width = layout.width, .x = layout.x, .y = layout.y});
}

}  // namespace zavoriz::dashboard_grid
