#pragma once

#include "common_components/abstract_zavoriz_widget_controller.h"
#include "home/widgets/calendar/basic_calendar_data.h"
#include "home/widgets/widget_data_sources.h"

#include <vector>

namespace zavoriz {

// The data of one basic-calendar widget: for the shown month, each day's recorded and planned
// sessions, tags and chosen metric values. Loads for a range that is no longer shown are
// dropped. UI thread; registered under the widget's id.
class BasicCalendarQueryController final : public AbstractZavorizWidgetController {
    Q_OBJECT
public:
    BasicCalendarQueryController(const ZavorizWidget &widget, WidgetDataSources sources,
                                 QObject *parent = nullptr);

    const std::vector<BasicCalendarDayData> &days() const { return m_days; }
    bool isLoading() const { return m_loading; }
    bool navigatingForward() const { return m_navigatingForward; }
    const CalendarConfiguration &configuration() const { return m_configuration; }
    const DateTimeRange &dateRange() const { return m_dateRange; }
    const WidgetDataSources &sources() const { return m_sources; }

    // The first update runs once the event loop turns (after the first frame).
    void onInit() override;
    // Takes the record's configuration and returns to the month of its time range.
    QFuture<void> updateWidget(const ZavorizWidget &widget) override;
    QFuture<void> fetchDataForRange(const DateTimeRange &range);
    void updateConfiguration(const CalendarConfiguration &configuration);
    void onDateRangeChanged(const DateTimeRange &range);
    void setNavigatingForward(bool forward);

signals:
    void stateChanged();

protected:
    QFuture<void> fetchData(quint64 fetch) override;

private:
    WidgetDataSources m_sources;
    std::vector<BasicCalendarDayData> m_days;
    bool m_loading = false;
    bool m_navigatingForward = true;
    CalendarConfiguration m_configuration;
    DateTimeRange m_dateRange;
    quint64 m_load = 0; // answers of older loads are dropped
};

} // namespace zavoriz
