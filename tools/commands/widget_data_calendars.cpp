// zavoriz-tool widget-data for the calendar and list widgets.
#include "commands/widget_data_steps.h"

#include "home/widgets/calendar/basic_calendar_data.h"
#include "home/widgets/calendar/progress_calendar_data.h"
#include "common_components/session_texts.h"
#include "home/widgets/data_table/data_table_data.h"
#include "core/zavoriz_widget_time_range_dates.h"

namespace zavoriz::tool {

namespace {

QString calendarWidgetDayText(const QDateTime &date)
{
    return date.toLocalTime().date().toString(Qt::ISODate);
}

}  // namespace

// The progress calendar: {"inputs": [{"date", "value", "color"}...]} over the current month or
// year of its calendar type at --now; "color" is null for a day without fill.
Value progressCalendarWidgetData(const WidgetDataRequest &request)
{
    const ZavorizWidget &w = request.widget;
    if (!w.queryVariable || w.queryVariable->variable.isEmpty())
        throw WidgetDataError("The progress calendar has no metric");
    const CalendarType type = w.calendarConfiguration.value_or(CalendarConfiguration{}).calendarType;
    MetricQueryOptions options;
    options.filters = w.filters;
    const ValueList rows = request.rowsFor({w.queryVariable->variable}, currentCalendarPeriod(type, request.now), options);
    const std::vector<CalendarInput> inputs = convertToCalendarInputs(w, rows, {});
    const double maxValue = progressCalendarMaxValue(inputs);
    const double minValue = progressCalendarMinValue(inputs);
    ValueList out;
    for (const CalendarInput &input : inputs) {
        const QColor color = progressCalendarColor(input, maxValue, minValue);
        out.push_back(Value::map({{"date", calendarWidgetDayText(input.date)},
                                  {"value", input.value},
                                  {"color", color.alpha() == 0 ? Value() : Value(color.name(QColor::HexRgb).toUpper())}}));
    }
    return Value::map({{"inputs", Value(std::move(out))}});
}

// The basic calendar: {"days": [{"date", "variables", "sessions", "planned", "tags"}...]} for
// the month of its time range at --now. The rows serve as session rows and as metric rows.
Value basicCalendarWidgetData(const WidgetDataRequest &request)
{
    const ZavorizWidget &w = request.widget;
    const CalendarConfiguration configuration = w.calendarConfiguration.value_or(CalendarConfiguration{});
    const DateTimeRange range = toDateTimeRange(w.timeRange, false, request.now);
    QStringList variables;
    for (const ZavorizVariable &variable : configuration.selectedVariables)
        variables << variable.variable;
    for (const char *field : {"id", "type", "start_time", "duration", "distance"})
        variables << QStringLiteral("garmin.training.") + QLatin1String(field);
    MetricQueryOptions options;
    if (!w.filters.empty())
        options.filters = w.filters;
    options.performDateCombining = false;
    const ValueList rows = request.rowsFor(variables, range, options);
    ValueList days;
    for (const BasicCalendarDayData &day : buildBasicCalendarDays(range, configuration.selectedVariables, rows, {}, {}, rows)) {
        ValueList sessions;
        for (const CalendarTrainingSession &session : day.trainingSessions)
            sessions.push_back(Value::map({{"id", session.id},
                                           {"type", session.type},
                                           {"start", session.startTime.toString(QStringLiteral("HH:mm"))},
                                           {"duration", formatSessionDuration(session.durationSeconds)}}));
        days.push_back(Value::map({{"date", calendarWidgetDayText(day.date())},
                                   {"variables", Value(day.variables)},
                                   {"sessions", Value(std::move(sessions))},
                                   {"planned", qint64(day.plannedSessions.size())},
                                   {"tags", qint64(day.tags.size())}}));
    }
    return Value::map({{"days", Value(std::move(days))}});
}

// The training and sleep lists: {"rows": [...]} over the widget's time range at --now, one row
// per record, ordered and cut as the widget says.
Value dataTableWidgetData(const WidgetDataRequest &request)
{
    const ZavorizWidget &w = request.widget;
    MetricQueryOptions options;
    options.filters = w.filters;
    options.performDateCombining = false;
    ValueList rows = request.rowsFor(w.columns, toDateTimeRange(w.timeRange, false, request.now), options);
    return Value::map({{"rows", Value(orderAndCutTableRows(std::move(rows), w.orderBy, w.orderType, w.maxItems))}});
}

}  // namespace zavoriz::tool
