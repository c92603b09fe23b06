#pragma once

#include "core/chart_rows.h"
#include "core/graph_configuration.h"
#include "core/metric_statistics.h"
#include "core/value.h"
#include "core/zavoriz_variable.h"
#include "utils/time_utils.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// Turns the query rows of one graph variable into its chart rows: one row per x position,
// bucketed by the graph's x-axis type (hour of day, clock hour, day, week, month, category;
// the minute axis keeps one row per query row), aggregated by the variable's calculation type,
// with running sums for cumulative variables and, where the graph asks, null rows for missing
// days, weeks and months. A chart row holds the x key ("time", "date", "week", "month",
// "category"), "<v>.<calculation>", "<v>", "variable" and, for range variables, one
// "<r>.<calculation>" per range variable; the rows are kept as columns (ChartRows), each row's
// map made where a reader asks for it. Dates are local; calendar steps (a day is a calendar day
// also across a daylight-saving change). Static and stateless; any thread.
class SeriesDataProcessor final {
public:
    // The variable's chart rows and statistics. `range` is the caller's fetch range; the
    // variable's own time range, else the graph's, replaces it when set. Never throws for a
    // failure inside the bucketing: that is logged and gives no chart rows. A value that is
    // neither null, a text nor a number under a cumulative variable throws std::runtime_error.
    // The rows become the record's query rows (moved in where the caller has no more use for them).
    static ZavorizVariableWithData processVariableData(const DateTimeRange &range, bool fillMissingPoints,
                                                       const GraphConfiguration &configuration,
                                                       ValueList rows, const ZavorizVariable &variable);

    // The chart rows of the rows for one axis type; throws std::runtime_error where the rows
    // cannot be bucketed (a minute row without a date, an intra-day sample key that is no time).
    // `now` gives the reference year of period-over-period comparison.
    static ChartRows processRawDataToSeriesData(const ValueList &rows, bool periodOverPeriodComparison,
                                                const ZavorizVariable &variable,
                                                const std::optional<QString> &xAxis, GraphXAxisType xAxisType,
                                                const std::optional<QDateTime> &queryStartDate = std::nullopt,
                                                const std::optional<QDateTime> &queryEndDate = std::nullopt,
                                                bool fillMissingPoints = false,
                                                const QDateTime &now = QDateTime::currentDateTime());

    // Running sums under "<v>.cumulative", restarting each calendar year; rows sorted by date.
    static ValueList calculateCumulativeByYear(const ValueList &rows, const ZavorizVariable &variable);

    // Null rows added for each day (week, month) of the query range that has no chart row (rows
    // laid out for the variable on that axis); unchanged when there are none or a date is absent.
    static ChartRows fillMissingDates(const ChartRows &chartRows, const ZavorizVariable &variable,
                                      const std::optional<QDateTime> &queryStartDate,
                                      const std::optional<QDateTime> &queryEndDate);
    static ChartRows fillMissingWeeks(const ChartRows &chartRows, const ZavorizVariable &variable,
                                      const std::optional<QDateTime> &queryStartDate,
                                      const std::optional<QDateTime> &queryEndDate);
    static ChartRows fillMissingMonths(const ChartRows &chartRows, const ZavorizVariable &variable,
                                       const std::optional<QDateTime> &queryStartDate,
                                       const std::optional<QDateTime> &queryEndDate);
    // One null row per day, week or month of the range (date, week and month axes; others none).
    static ChartRows fillEmptyDateRangeWithNullValues(const ZavorizVariable &variable,
                                                      GraphXAxisType xAxisType,
                                                      const std::optional<QDateTime> &queryStartDate,
                                                      const std::optional<QDateTime> &queryEndDate);
};

} // namespace zavoriz
