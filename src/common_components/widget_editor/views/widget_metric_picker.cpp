/*
 * Builds the editors' metric drop-down and resolves a stored variable string to the entry it
 * displays, with the initial choice and later ones both passing through showPickedMetric() so that
 * they follow the same lookup.
 */
#include "common_components/widget_editor/views/widget_metric_picker.h"

#include "common_components/views/querable_metrics_dropdown2.h"
#include "core/querable_data_fields.h"

namespace zavoriz {

QuerableMetricsDropdown2 *newWidgetMetricPicker(const QString &selected,
                                                std::function<void(const QString &variable)> onPicked)
{
    QuerableMetricsDropdown2::Options options;
    options.label = QStringLiteral("Metric");
    options.showLabel = true;
    options.width = QuerableMetricsDropdown2::fillWidth;
    // A pick whose entry has no variable is dropped, so the callback never receives an empty
    // string; an empty callback is tolerated.
    options.onSelected = [onPicked = std::move(onPicked)](const ZavorizQuerableMetric &metric) {
        if (onPicked && !metric.variable.isEmpty())
            onPicked(metric.variable);
    };
    auto *picker = new QuerableMetricsDropdown2(std::move(options));
    picker->setObjectName(QStringLiteral("widgetMetricPicker"));
    // The lookup reads the picker's own offered items, so the choice can be set only once the
    // picker exists.
    showPickedMetric(*picker, selected);
    return picker;
}

std::optional<ZavorizQuerableMetric> shownMetricEntry(const std::vector<ZavorizQuerableMetric> &offered,
                                                      const QString &variable)
{
    if (variable.isEmpty())
        return std::nullopt;
    // Compares case-sensitively and returns a copy of the first match, so the result does not
    // depend on the list's lifetime.
    const auto find =
        [&variable](const std::vector<ZavorizQuerableMetric> &list) -> std::optional<ZavorizQuerableMetric> {
        for (const ZavorizQuerableMetric &metric : list)
            if (metric.variable == variable)
                return metric;
        return std::nullopt;
    };
    if (std::optional<ZavorizQuerableMetric> found = find(offered))
        return found;
    if (std::optional<ZavorizQuerableMetric> found = find(querableDataFieldClasses()))
        return found;
    // A variable "abc" found in neither list still yields an entry with variable "abc", an empty
    // second field and both flags false.
    return ZavorizQuerableMetric{variable, QString(), false, false};
}

void showPickedMetric(QuerableMetricsDropdown2 &picker, const QString &variable)
{
    picker.setSelectedMetric(shownMetricEntry(picker.offeredItems(), variable));
}

} // namespace zavoriz
