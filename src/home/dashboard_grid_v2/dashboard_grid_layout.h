#pragma once

#include "core/zavoriz_widget.h"

#include <QHash>
#include <QString>

#include <vector>

namespace zavoriz {

// A place on the dashboard grid, in slots.
struct DashboardItemLayout {
    qint64 x = 0;
    qint64 y = 0;
    qint64 width = 1;
    qint64 height = 1;
    bool operator==(const DashboardItemLayout &) const = default;
};

// The items never reach below this row (y + height), whatever a record says.
inline constexpr qint64 dashboardGridMaxRow = 1000;

// The placing rules of the dashboard grid. Pure functions; any thread.
namespace dashboard_grid {

// Columns for a window width: 2 in the mobile layout; else floor(W / 110), at least 8, from
// 850 wide; below it floor(W / 100), at least 6.
int calculateGridColumns(double windowWidth, bool mobileLayout);
// Slot height for the widgets at a granted width (see the narrow and wide rules).
double calculateSlotHeight(const std::vector<ZavorizWidget> &widgets, double grantedWidth);
// The same ids, sizes and positions, index by index (the small-screen fields are not compared).
bool widgetsEqual(const std::vector<ZavorizWidget> &a, const std::vector<ZavorizWidget> &b);
// Fits a layout into the columns: width 1..C, pushed left to end at the last column, y not
// negative, and y + height not below dashboardGridMaxRow.
DashboardItemLayout validatePosition(DashboardItemLayout layout, int columns);
// Where a widget goes: its remembered layout when there is one, else its record's (the
// small-screen fields first in the mobile layout), validated.
DashboardItemLayout itemLayout(const ZavorizWidget &widget, int columns, bool mobileLayout,
                               const QHash<QString, DashboardItemLayout> &memory);
// The record with the layout written into its desktop or its small-screen fields.
ZavorizWidget withLayout(const ZavorizWidget &widget, const DashboardItemLayout &layout, bool mobileLayout);

}  // namespace dashboard_grid

}  // namespace zavoriz
