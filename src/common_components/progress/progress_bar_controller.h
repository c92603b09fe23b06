#pragma once

#include "common_components/abstract_zavoriz_widget_controller.h"
#include "common_components/widget_metric_query.h"
#include "core/calculation_type.h"
#include "core/progress_target.h"
#include "core/zavoriz_filter.h"
#include "utils/enum_names.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace zavoriz {

// The shape of a progress bar; follows the widget's kind. Not stored.
enum class ProgressWidgetType { Linear, Circular };
template <> struct EnumNames<ProgressWidgetType> {
    static constexpr const char *typeName = "ProgressWidgetType";
    static constexpr std::array<const char *, 2> names{"linear", "circular"};
};

// The controller of a progress-bar widget (kinds progressBar and circularProgressBar): the
// target settings, the aggregate of the current day, week, month or year and its progress
// toward the target. It validates the settings for the editor. UI thread; registered under the
// base type and the widget's id.
class ProgressBarController final : public AbstractZavorizWidgetController {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    ProgressBarController(ZavorizWidget widget, WidgetMetricQuery query, Clock now = {}, QObject *parent = nullptr);

    const std::optional<CalculationType> &calculationType() const { return m_type; }
    const std::optional<ProgressTargetGranularity> &granularity() const { return m_granularity; }
    const std::optional<QString> &variable() const { return m_variable; }
    const ZavorizFilters &filters() const { return m_filters; }
    const std::optional<double> &target() const { return m_target; }
    // The target as the editor's field last saved it (two decimals when loaded from the record).
    const QString &targetText() const { return m_targetText; }
    const QStringList &errors() const { return m_errors; }
    double value() const { return m_value; }
    double progress() const { return m_progress; }
    const ValueList &rows() const { return m_rows; }
    const std::optional<ProgressWidgetType> &widgetType() const { return m_widgetType; }
    QDateTime now() const { return m_now(); }

    // Takes the record's filters, shape and target settings, then stores it and fetches.
    QFuture<void> updateWidget(const ZavorizWidget &widget) override;
    // The first fetch, after the current event.
    void onInit() override;

    // The keys of the settings that are missing: "variable", "target", "timeType", "type", and
    // "target" again when the target text does not read as a number. Stored as errors().
    QStringList validate();

    // Each empties the errors, stores its value and fetches at once (not awaited).
    void setVariable(const QString &variable);
    void setType(CalculationType type);
    void setTimeType(ProgressTargetGranularity granularity);
    void setFilters(const ZavorizFilters &filters);
    // Empties the errors and fetches 300 ms after the last of a series of changes.
    void setTarget(double target);
    // The text the editor saved in its Target field; empties the errors when it changes.
    void setTargetText(const QString &text);

signals:
    void stateChanged();

protected:
    QFuture<void> fetchData(quint64 fetch) override;

private:
    void handleDataResult(const ValueList &rows);
    void clearErrors();
    void fetchNow();

    WidgetMetricQuery m_run;
    Clock m_now;
    std::optional<CalculationType> m_type = CalculationType::Sum;
    std::optional<ProgressTargetGranularity> m_granularity = ProgressTargetGranularity::Monthly;
    std::optional<QString> m_variable;
    ZavorizFilters m_filters;
    std::optional<double> m_target;
    QString m_targetText;
    QStringList m_errors;
    double m_value = 0;
    double m_progress = 0;
    ValueList m_rows;
    std::optional<ProgressWidgetType> m_widgetType;
    QTimer m_targetDelay;
};

}  // namespace zavoriz
