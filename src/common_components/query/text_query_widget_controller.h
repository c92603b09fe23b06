#pragma once

#include "common_components/abstract_zavoriz_widget_controller.h"
#include "common_components/widget_metric_query.h"
#include "core/text_query_variable.h"
#include "core/value.h"
#include "core/zavoriz_filter.h"
#include "utils/time_utils.h"

#include <QString>

#include <optional>

namespace zavoriz {

// The number a value widget shows and the count of rows that carry its metric.
struct TextQueryVariableResult {
    Value value = 0;
    qint64 count = 0;
    bool operator==(const TextQueryVariableResult &) const = default;
};

// The value widget's data step: the rows carrying the query's variable (not null) are its data
// points; each goes into its local day, Monday-started week or month; each period's value is
// the sum of the variable there; the periods are combined by the calculation type (cumulative
// as sum) and an infinite result becomes 0. None, with *error set, when a data point has no
// date. Pure; any thread.
std::optional<TextQueryVariableResult> computeTextQueryResult(const ValueList &rows, const TextQueryVariable &query,
                                                              QString *error = nullptr);

// The controller of a value widget (kind queryValue): its query, filters and time range, and
// the result of the newest fetch. UI thread; registered under the base type and the widget's id.
class TextQueryWidgetController final : public AbstractZavorizWidgetController {
    Q_OBJECT
public:
    TextQueryWidgetController(ZavorizWidget widget, WidgetMetricQuery query, QObject *parent = nullptr);

    const TextQueryVariable &query() const { return m_query; }
    const ZavorizFilters &filters() const { return m_filters; }
    const DateTimeRange &timeRange() const { return m_timeRange; }
    const std::optional<TextQueryVariableResult> &result() const { return m_result; }
    bool hasError() const { return m_hasError; }
    const QString &errorMessage() const { return m_errorMessage; }

    // Takes the record's filters, its time range as dates of now and its query variable (when
    // it has one), then stores the record and fetches.
    QFuture<void> updateWidget(const ZavorizWidget &widget) override;
    // The first fetch, after the current event.
    void onInit() override;

    // Each replaces its value and fetches (not awaited).
    void setQuery(const TextQueryVariable &query);
    void setFilters(const ZavorizFilters &filters);
    void setTimeRange(const DateTimeRange &range);

signals:
    void stateChanged();

protected:
    QFuture<void> fetchData(quint64 fetch) override;

private:
    WidgetMetricQuery m_run;
    TextQueryVariable m_query;
    ZavorizFilters m_filters;
    DateTimeRange m_timeRange;
    std::optional<TextQueryVariableResult> m_result;
    bool m_hasError = false;
    QString m_errorMessage;
};

}  // namespace zavoriz
