#pragma once

#include "core/calculation_type.h"
#include "core/graph_axis_side.h"
#include "core/graph_limit.h"
#include "core/value.h"
#include "core/zavoriz_filter.h"
#include "core/zavoriz_widget_time_range.h"
#include "utils/enum_names.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// The series type of a graph variable. Stored by name.
enum class GraphType { Line, SmoothLine, Bar, Point, Range };
template <> struct EnumNames<GraphType> {
    static constexpr const char *typeName = "GraphType";
    static constexpr std::array<const char *, 5> names{"line", "smoothLine", "bar", "point", "range"};
};

enum class MetricTargetGranularity { Daily, Weekly, Monthly, Yearly };
template <> struct EnumNames<MetricTargetGranularity> {
    static constexpr const char *typeName = "MetricTargetGranularity";
    static constexpr std::array<const char *, 4> names{"daily", "weekly", "monthly", "yearly"};
};

// The granularity whose name is exactly `text`; throws RecordReadError("Unknown granularity: x").
MetricTargetGranularity granularityFromString(const QString &text);

// A target carried by a graph variable; only read and written back.
struct MetricTarget {
    qint64 id = 0;
    QString metricName;
    double value = 0;
    MetricTargetGranularity granularity = MetricTargetGranularity::Daily;

    // {"id", "metricName", "value", "granularity"}, in this order.
    Value toMap() const;
    QByteArray toJson() const;
    // All four keys required; throws RecordReadError.
    static MetricTarget fromMap(const Value &map);
    QString toString() const;

    bool operator==(const MetricTarget &) const = default;
};

// One metric of a graph with its display options. Filters compare by identity, limits by their
// value, colour and type. Immutable value; any thread.
struct ZavorizVariable {
    QString key;        // identity of the variable within its graph
    QString variable;   // the variable string of the metric
    QString name;       // display name; empty when none was chosen
    quint32 color = 0;  // ARGB
    GraphType type = GraphType::Line;
    CalculationType calculationType = CalculationType::Sum;
    std::optional<QString> stackedColumn;
    qint64 position = 0;
    std::vector<GraphLimit> limits;
    bool showAverage = false;
    bool showLinearTrend = false;
    bool showMovingAverage = false;
    bool showLabel = false;
    bool showMin = false;
    bool showMax = false;
    std::optional<MetricTarget> target;
    YAxisSide yAxisSide = YAxisSide::Left;
    XAxisSide xAxisSide = XAxisSide::Bottom;
    std::vector<ZavorizVariable> rangeVariables;
    ZavorizFilters filters;
    std::optional<ZavorizWidgetTimeRange> timeRange;

    // Copy, move and destroy are defined in the .cpp: inline, every file that copies a graph
    // compiled them again.
    ZavorizVariable() = default;
    ZavorizVariable(const ZavorizVariable &);
    ZavorizVariable(ZavorizVariable &&) noexcept;
    ZavorizVariable &operator=(const ZavorizVariable &);
    ZavorizVariable &operator=(ZavorizVariable &&) noexcept;
    ~ZavorizVariable();

    // The 21 keys in field-table order ("key", "variable", "name", "color", "position", "type",
    // "calculationType", "showAverage", "stackedColumn", ...); absent optionals as null.
    Value toMap() const;
    QByteArray toJson() const;
    // "color" is required; texts, integers and booleans must have their type; enumerations by
    // name with defaults; an absent stacked column reads as "". Throws RecordReadError.
    static ZavorizVariable fromMap(const Value &map);

    // The copy of a variable with some fields replaced; every field left unset keeps its value,
    // except stackedColumn, which always takes the given one (none when not given).
    struct Changes {
        std::optional<CalculationType> calculationType;
        std::optional<quint32> color;
        std::optional<ZavorizFilters> filters;
        std::optional<QString> key;
        std::optional<std::vector<GraphLimit>> limits;
        std::optional<QString> name;
        std::optional<qint64> position;
        std::optional<std::vector<ZavorizVariable>> rangeVariables;
        std::optional<bool> showAverage;
        std::optional<bool> showLabel;
        std::optional<bool> showLinearTrend;
        std::optional<bool> showMovingAverage;
        std::optional<QString> stackedColumn;
        std::optional<ZavorizWidgetTimeRange> timeRange;
        std::optional<GraphType> type;
        std::optional<QString> variable;
        std::optional<XAxisSide> xAxisSide;
        std::optional<YAxisSide> yAxisSide;
    };
    ZavorizVariable copyWith(const Changes &changes) const;

    QString toString() const;

    bool operator==(const ZavorizVariable &) const = default;
};

size_t qHash(const ZavorizVariable &variable, size_t seed = 0);

Value variablesToList(const std::vector<ZavorizVariable> &variables);

} // namespace zavoriz
