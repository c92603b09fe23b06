#pragma once

#include "core/value.h"
#include "core/zavoriz_filter.h"
#include "core/zavoriz_variable.h"
#include "core/zavoriz_widget_time_range.h"
#include "utils/enum_names.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zavoriz {

enum class BaseGraphType { Basic, StackedBar, StackedBar100, StackedArea, StackedArea100, Scatter, Range };
template <> struct EnumNames<BaseGraphType> {
    static constexpr const char *typeName = "BaseGraphType";
    static constexpr std::array<const char *, 7> names{"basic",          "stackedBar", "stackedBar100", "stackedArea",
                                                       "stackedArea100", "scatter",    "range"};
};

// The unit of a graph's x-axis.
enum class GraphXAxisType { IntraDay, Minute, Hour, Date, Month, Week, Category };
template <> struct EnumNames<GraphXAxisType> {
    static constexpr const char *typeName = "GraphXAxisType";
    static constexpr std::array<const char *, 7> names{"intraDay", "minute", "hour", "date", "month", "week", "category"};
};

enum class GraphCoordinatesType { Box, Polar };
template <> struct EnumNames<GraphCoordinatesType> {
    static constexpr const char *typeName = "GraphCoordinatesType";
    static constexpr std::array<const char *, 2> names{"box", "polar"};
};

enum class CorrelationMode { None, TwoMetric, Heatmap };
template <> struct EnumNames<CorrelationMode> {
    static constexpr const char *typeName = "CorrelationMode";
    static constexpr std::array<const char *, 3> names{"none", "twoMetric", "heatmap"};
};

enum class TagDisplayMode { None, UnderXAxis, AboveDataPoints, SidebarOverlay, InlineWithData };
template <> struct EnumNames<TagDisplayMode> {
    static constexpr const char *typeName = "TagDisplayMode";
    static constexpr std::array<const char *, 5> names{"none", "underXAxis", "aboveDataPoints", "sidebarOverlay",
                                                       "inlineWithData"};
};

enum class TagDisplaySize { Small, Medium, Large };
template <> struct EnumNames<TagDisplaySize> {
    static constexpr const char *typeName = "TagDisplaySize";
    static constexpr std::array<const char *, 3> names{"small", "medium", "large"};
};

enum class TagOverflowMode { Hide, Stack, ShowCount };
template <> struct EnumNames<TagOverflowMode> {
    static constexpr const char *typeName = "TagOverflowMode";
    static constexpr std::array<const char *, 3> names{"hide", "stack", "showCount"};
};

// How a graph draws its tag markers. Value equality over the nine fields.
struct TagDisplayConfiguration {
    TagDisplayMode mode = TagDisplayMode::UnderXAxis;
    TagDisplaySize size = TagDisplaySize::Medium;
    TagOverflowMode overflowMode = TagOverflowMode::ShowCount;
    qint64 maxTagsPerPoint = 3;
    bool showTagLabels = true;
    bool enableTagInteraction = true;
    double tagSpacing = 4.0;
    double tagBorderRadius = 12.0;
    double tagOpacity = 0.8;

    Value toMap() const;
    static TagDisplayConfiguration fromMap(const Value &map);
    bool operator==(const TagDisplayConfiguration &) const = default;
};

size_t qHash(const TagDisplayConfiguration &configuration, size_t seed = 0);

// The configuration of one graph: kind, axes, variables, graph-level filters and time range,
// legend and label switches, correlations and tags. Like filters it has identity, not value
// equality: copies are equal, two configurations read from one map are not, and copyWith makes
// a new one. Immutable; any thread.
class GraphConfiguration {
public:
    QString id;
    BaseGraphType baseGraphType = BaseGraphType::Basic;
    GraphCoordinatesType coordinatesType = GraphCoordinatesType::Box;
    std::vector<ZavorizVariable> variables;
    GraphXAxisType xAxisType = GraphXAxisType::Date;
    std::optional<QString> xAxis;
    std::optional<QString> stackedColumn;
    bool startYAxisFromZero = false;
    qint64 position = 0;
    bool showLegend = true;
    bool showYLabels = true;
    bool showXLabels = true;
    ZavorizFilters filters;
    std::optional<ZavorizWidgetTimeRange> datetimerange;
    bool periodOverPeriodComparison = false;
    bool showCorrelations = false;
    CorrelationMode correlationMode = CorrelationMode::None;
    QStringList selectedCorrelationMetrics;
    bool showTags = false;
    TagDisplayConfiguration tagDisplayConfig;
    bool showMissingPoints = false;

    GraphConfiguration();
    // Defined in the .cpp: inline, every file that copies a widget compiled them again.
    GraphConfiguration(const GraphConfiguration &);
    GraphConfiguration(GraphConfiguration &&) noexcept;
    GraphConfiguration &operator=(const GraphConfiguration &);
    GraphConfiguration &operator=(GraphConfiguration &&) noexcept;
    ~GraphConfiguration();

    // The 21 keys in fixed order ("id", "xAxis", "baseGraphType", ...), absent optionals as null.
    Value toMap() const;
    QByteArray toJson() const;
    // Enumerations by name with defaults; texts and booleans must have their type; "xAxis" is
    // kept only when it is a text; "position" any number, truncated. Throws RecordReadError.
    static GraphConfiguration fromMap(const Value &map);

    // Fields left unset keep their value; coordinatesType, the label switches, showTags and
    // tagDisplayConfig are always kept.
    struct Changes {
        std::optional<BaseGraphType> baseGraphType;
        std::optional<CorrelationMode> correlationMode;
        std::optional<ZavorizWidgetTimeRange> datetimerange;
        std::optional<ZavorizFilters> filters;
        std::optional<QString> id;
        std::optional<bool> periodOverPeriodComparison;
        std::optional<qint64> position;
        std::optional<QStringList> selectedCorrelationMetrics;
        std::optional<bool> showCorrelations;
        std::optional<bool> showLegend;
        std::optional<bool> showMissingPoints;
        std::optional<QString> stackedColumn;
        std::optional<bool> startYAxisFromZero;
        std::optional<std::vector<ZavorizVariable>> variables;
        std::optional<QString> xAxis;
        std::optional<GraphXAxisType> xAxisType;
    };
    GraphConfiguration copyWith(const Changes &changes) const;

    QString toString() const;

    bool operator==(const GraphConfiguration &other) const { return m_identity == other.m_identity; }

private:
    quint64 m_identity = 0;
};

} // namespace zavoriz
