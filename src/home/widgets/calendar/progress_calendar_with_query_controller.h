#pragma once

#include "common_components/abstract_zavoriz_widget_controller.h"
#include "home/widgets/calendar/progress_calendar_data.h"
#include "home/widgets/widget_data_sources.h"

#include <QString>

#include <vector>

namespace zavoriz {

// The data of one progress-calendar widget: the metric of its query variable and the day tags
// over the shown month or year, as day entries. The update operations change the held record
// (the editor saves it) and fetch again. Answers of older fetches are dropped. UI thread;
// registered under the widget's id.
class ProgressCalendarWithQueryController final : public AbstractZavorizWidgetController {
    Q_OBJECT
public:
    ProgressCalendarWithQueryController(const ZavorizWidget &widget, WidgetDataSources sources,
                                        QObject *parent = nullptr);

    const CalendarConfiguration &calendarConfiguration() const { return m_configuration; }
    const std::vector<CalendarInput> &calendarInputs() const { return m_inputs; }
    const DateTimeRange &dateRange() const { return m_dateRange; }
    bool isLoading() const { return m_loading; }
    bool hasError() const { return m_hasError; }
    const QString &errorMessage() const { return m_errorMessage; }

    void onInit() override;
    // Takes the record's configuration and returns to the current month or year.
    QFuture<void> updateWidget(const ZavorizWidget &widget) override;

    void updateTimeRange(const ZavorizWidgetTimeRange &range);
    void updateCalendarConfiguration(const CalendarConfiguration &configuration);
    void updateLimitType(LimitType limitType);
    void updateTarget(double target);
    void updateQueryVariable(const TextQueryVariable &variable);
    void updateFilters(const ZavorizFilters &filters);
    // The period the view navigated to; the same period fetches nothing.
    void onDateRangeChanged(const DateTimeRange &range);

    // The target a change starts from when the record has none.
    static ProgressTarget defaultProgressTarget();

signals:
    // Any of the observable values above changed.
    void stateChanged();

protected:
    QFuture<void> fetchData(quint64 fetch) override;

private:
    // Replaces the held record without the base's fetch, then fetches once.
    void applyRecord(const ZavorizWidget &widget);
    ProgressTarget currentTarget() const;

    WidgetDataSources m_sources;
    CalendarConfiguration m_configuration;
    std::vector<CalendarInput> m_inputs;
    DateTimeRange m_dateRange;
    bool m_loading = true;
    bool m_hasError = false;
    QString m_errorMessage;
};

} // namespace zavoriz
