#pragma once

#include "core/zavoriz_querable_metric.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

class QuerableMetricsDropdown2;

// The metric picker of the widget editors: the kit's searchable picker labelled "Metric",
// filling its row, over the catalogue of queryable metrics (the static part of it until the
// catalogue has loaded). It shows `selected` as chosen (see shownMetricEntry) and reports the
// variable string of each pick. UI thread.
QuerableMetricsDropdown2 *newWidgetMetricPicker(const QString &selected,
                                                std::function<void(const QString &variable)> onPicked);

// The entry a picker over `offered` shows as chosen for a stored variable: the offered entry of
// that variable, else the static catalogue's, else an entry of the variable alone (a custom or
// Apple Health metric, or a catalogue that has not loaded yet), so the picker always names what
// the widget measures. None for no variable.
std::optional<ZavorizQuerableMetric> shownMetricEntry(const std::vector<ZavorizQuerableMetric> &offered,
                                                      const QString &variable);

// Shows `variable` as the picker's choice (see shownMetricEntry).
void showPickedMetric(QuerableMetricsDropdown2 &picker, const QString &variable);

}  // namespace zavoriz
