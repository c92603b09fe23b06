/*
 * Builds a complete widget record for the home page tests from an id, with defaults for the rest,
 * so a test names only the values it checks.
 */
#pragma once

#include "core/zavoriz_widget.h"

#include <QDateTime>
#include <QString>

namespace zavoriz::testing {

inline ZavorizWidget dashboardTestWidget(const QString &id, ZavorizWidgetType type = ZavorizWidgetType::QueryValue,
                                         qint64 x = 0, qint64 y = 0, qint64 width = 2, qint64 height = 2)
{
    ZavorizWidget widget;
    widget.id = id;
    // The name follows the id, "a" giving "Widget a", so a test can set another name to tell a
    // changed widget apart.
    widget.name = QStringLiteral("Widget %1").arg(id);
    widget.type = type;
    widget.x = x;
    widget.y = y;
    widget.width = width;
    widget.height = height;
    // Fixed dates, so the record reads back equal from its map form.
    widget.timeRange = ZavorizWidgetTimeRange{QDateTime::fromMSecsSinceEpoch(1'700'000'000'000),
                                              QDateTime::fromMSecsSinceEpoch(1'700'500'000'000),
                                              ZavorizWidgetTimeRangeQuickSelection::PastRolling28Days};
    return widget;
}

}  // namespace zavoriz::testing
