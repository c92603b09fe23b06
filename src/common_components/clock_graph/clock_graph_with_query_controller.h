#pragma once

#include "common_components/abstract_zavoriz_widget_controller.h"
#include "common_components/widget_metric_query.h"
#include "core/clock_graph_configuration.h"
#include "core/zavoriz_filter.h"
#include "utils/time_utils.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zavoriz {

// One moment on the clock: when (milliseconds since the epoch, and its local minute of the
// day), which of the configured variables it belongs to, and that variable's colour.
struct TimePoint {
    qint64 moment = 0;
    int minuteOfDay = 0;
    QString variable;
    QColor color;
    bool operator==(const TimePoint &) const = default;
};

// One legend entry: the variable's display name, colour and mean time of day ("07:05").
struct LegendItem {
    QString label;
    QColor color;
    QString meanTime;
    bool operator==(const LegendItem &) const = default;
};

// The twelve colours of the clock's variables (Material shade 500: blue, red, green, orange,
// purple, teal, pink, indigo, amber, cyan, lime, deep orange), one per position modulo 12.
std::vector<QColor> generateClockVariableColors(const QStringList &variables);

// The moment of a query value: a date-time, an ISO text (a date alone is its midnight) or
// milliseconds since the epoch; none for null, reals, lists, maps, unreadable texts and
// out-of-range integers (the last logged). A moment with a zone is taken in local time.
std::optional<qint64> parseClockMoment(const Value &value);

// The points of the rows: per row in order, per configured variable in order, one point for
// each value that reads as a moment.
std::vector<TimePoint> buildClockTimePoints(const ValueList &rows, const QStringList &variables);

// One entry per variable, in order of first occurrence: its label (the last dot-separated part
// split at "_", each piece capitalised: "garmin.sleep.start_time" is "Start Time"; a string
// without a dot is its own label), its colour and the mean time of day of its points. The mean
// is circular: 23:00 and 01:00 give 00:00; where the points cancel out exactly (00:00 and
// 12:00), the plain mean of the minutes stands instead.
std::vector<LegendItem> generateClockLegendItems(const std::vector<TimePoint> &points);
QString clockVariableLabel(const QString &variable);

// The default clock settings of a widget without any: its id, the rest the record defaults.
ClockGraphConfiguration defaultClockGraphConfiguration(const QString &widgetId);

// The controller of a clock-graph widget: its settings, filters and date range, and the time
// points and legend of the newest fetch. UI thread; registered under the base type and the
// widget's id.
class ClockGraphWithQueryController final : public AbstractZavorizWidgetController {
    Q_OBJECT
public:
    ClockGraphWithQueryController(ZavorizWidget widget, WidgetMetricQuery query, QObject *parent = nullptr);

    const ClockGraphConfiguration &settings() const { return m_settings; }
    const ZavorizFilters &filters() const { return m_filters; }
    const DateTimeRange &dateRange() const { return m_dateRange; }
    bool isLoading() const { return m_loading; }
    const std::vector<TimePoint> &timePoints() const { return m_timePoints; }
    const std::vector<LegendItem> &legendItems() const { return m_legendItems; }

    // Takes the record's clock settings (or the defaults), filters and time range as dates of
    // now, then stores the record and fetches.
    QFuture<void> updateWidget(const ZavorizWidget &widget) override;
    // The first fetch, after the current event.
    void onInit() override;

signals:
    void stateChanged();

protected:
    QFuture<void> fetchData(quint64 fetch) override;

private:
    void takeRecord(const ZavorizWidget &widget);
    void setLoading(bool loading);

    WidgetMetricQuery m_run;
    ClockGraphConfiguration m_settings;
    ZavorizFilters m_filters;
    DateTimeRange m_dateRange;
    bool m_loading = false;
    std::vector<TimePoint> m_timePoints;
    std::vector<LegendItem> m_legendItems;
};

}  // namespace zavoriz
