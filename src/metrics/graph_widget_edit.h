#pragma once

#include "core/graph_configuration.h"
#include "core/zavoriz_filter.h"
#include "core/zavoriz_widget.h"
#include "core/zavoriz_widget_time_range.h"

#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// What the metrics explorer hands back when it closes over an edited dashboard graph widget
// with "Save": the first graph's metrics, the page filters and time range, the first graph,
// the title (none when empty) and the hide-header flag.
struct MetricsPageSaveResult {
    std::vector<ZavorizVariable> variables;
    ZavorizFilters filters;
    std::optional<ZavorizWidgetTimeRange> timeRange;
    std::optional<GraphConfiguration> configuration;
    std::optional<QString> title;
    bool hideHeader = false;
};

// The graph widget after its edit: the result's graph (the old one when none) with the result's
// metrics, the result's filters and hide-header flag, its time range where given, and its title
// as the name where given; id, kind and place stay.
ZavorizWidget editedGraphWidget(const ZavorizWidget &found, const MetricsPageSaveResult &result);

}  // namespace zavoriz
