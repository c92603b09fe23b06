#pragma once

#include "core/calendar_configuration.h"
#include "core/clock_graph_configuration.h"
#include "core/graph_configuration.h"
#include "core/progress_target.h"
#include "core/text_query_variable.h"
#include "core/value.h"
#include "core/zavoriz_filter.h"
#include "core/zavoriz_widget_time_range.h"
#include "core/shared_enums.h"
#include "utils/enum_names.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavoriz {

template <> struct EnumNames<OrderType> {
    static constexpr const char *typeName = "OrderType";
    static constexpr std::array<const char *, 2> names{"ascending", "descending"};
};

// The kinds of dashboard widget, stored by name.
enum class ZavorizWidgetType {
    Graph,
    ProgressBar,
    CircularProgressBar,
    ProgressCalendar,
    QueryValue,
    RecentSleep,
    RecentTraining,
    DragTarget,
    SleepList,
    TrainingList,
    Onboarding,
    SessionMap,
    BasicCalendar,
    ClockGraph,
};
template <> struct EnumNames<ZavorizWidgetType> {
    static constexpr const char *typeName = "ZavorizWidgetType";
    static constexpr std::array<const char *, 14> names{
        "graph",       "progressBar",  "circularProgressBar", "progressCalendar", "queryValue",
        "recentSleep", "recentTraining", "dragTarget",        "sleepList",        "trainingList",
        "onboarding",  "sessionMap",   "basicCalendar",       "clockGraph"};
};

// The default grid size of a kind.
struct ZavorizWidgetDimensions {
    qint64 width = 1;
    qint64 height = 1;
    qint64 smallScreenWidth = 1;
    qint64 smallScreenHeight = 1;
    bool operator==(const ZavorizWidgetDimensions &) const = default;
};

// The options of the multi-session map widget.
struct SessionMapOptions {
    bool useTagsColors = false;
    bool useSessionTypeColors = false;
    bool useDBScan = true;
    double dbscanEpsilonInMeters = 100.0;
    qint64 dbscanMinPoints = 2;
    bool useRouteSimilarity = true;

    // {"useTagsColors", "useSessionTypeColors", "useDBScan", "dbscanEpsilonInMeters",
    // "dbscanMinPoints", "useRouteSimilarity"}.
    Value toMap() const;
    // Absent keys take the defaults; booleans and the integer must have their type, the radius
    // any number. Throws RecordReadError.
    static SessionMapOptions fromMap(const Value &map);
    SessionMapOptions copyWith(std::optional<bool> useTagsColors, std::optional<bool> useSessionTypeColors) const;
    bool operator==(const SessionMapOptions &) const = default;
};

size_t qHash(const SessionMapOptions &options, size_t seed = 0);

// One dashboard widget: its kind, its place on the grid and the small-screen grid, title, time
// range, filters and the configuration its kind needs. The map form is a file and exchange
// format. fromMap never fails: a map it cannot read becomes the fallback widget named "failed
// to parse widget", which keeps the map it was read from and writes that back unchanged, so a
// dashboard saved with it loses nothing. Immutable value; any thread.
struct ZavorizWidget {
    qint64 width = 1;
    qint64 height = 1;
    qint64 x = 0;
    qint64 y = 0;
    std::optional<qint64> smallScreenWidth;
    std::optional<qint64> smallScreenHeight;
    std::optional<qint64> smallScreenX;
    std::optional<qint64> smallScreenY;
    ZavorizWidgetType type = ZavorizWidgetType::Graph;
    std::optional<GraphConfiguration> graphConfiguration;
    std::optional<CalendarConfiguration> calendarConfiguration;
    std::optional<ClockGraphConfiguration> clockGraphConfiguration;
    ZavorizWidgetTimeRange timeRange = ZavorizWidgetTimeRange::defaultTimeRange();
    std::optional<ProgressTarget> progressTarget;
    QString id;
    QString name;
    ZavorizFilters filters;
    std::optional<TextQueryVariable> queryVariable;
    std::optional<SessionMapOptions> sessionMapOptions;
    QStringList columns;
    std::optional<qint64> maxItems;
    std::optional<QString> orderBy;
    std::optional<OrderType> orderType;
    bool hideHeader = false;

    // Defined in the .cpp: inline, every file that copies a widget compiled them again.
    ZavorizWidget();
    ZavorizWidget(const ZavorizWidget &);
    ZavorizWidget(ZavorizWidget &&) noexcept;
    ZavorizWidget &operator=(const ZavorizWidget &);
    ZavorizWidget &operator=(ZavorizWidget &&) noexcept;
    ~ZavorizWidget();

    static constexpr const char *fallbackName = "failed to parse widget";

    // The 24 keys in fixed order ("type", "graphConfiguration", "maxItems", ...), absent
    // optionals as null. The fallback widget gives back the map it was read from.
    Value toMap() const;
    QByteArray toJson() const;
    static ZavorizWidget fromMap(const Value &map);
    // The map a fallback widget was read from (null for every other widget).
    const Value &unreadMap() const { return m_unreadMap; }
    bool isFallback() const { return !m_unreadMap.isNull(); }
    // The error that made this widget the fallback ("" otherwise).
    const QString &readError() const { return m_readError; }

    // Fields left unset keep their value. graphVariables replaces the variables of the resulting
    // graph configuration (ignored without one). maxItems, orderBy and orderType are kept.
    struct Changes {
        std::optional<CalendarConfiguration> calendarConfiguration;
        std::optional<ClockGraphConfiguration> clockGraphConfiguration;
        std::optional<QStringList> columns;
        std::optional<ZavorizFilters> filters;
        std::optional<GraphConfiguration> graphConfiguration;
        std::optional<std::vector<ZavorizVariable>> graphVariables;
        std::optional<qint64> height;
        std::optional<bool> hideHeader;
        std::optional<QString> id;
        std::optional<QString> name;
        std::optional<ProgressTarget> progressTarget;
        std::optional<TextQueryVariable> queryVariable;
        std::optional<SessionMapOptions> sessionMapOptions;
        std::optional<qint64> smallScreenHeight;
        std::optional<qint64> smallScreenWidth;
        std::optional<qint64> smallScreenX;
        std::optional<qint64> smallScreenY;
        std::optional<ZavorizWidgetTimeRange> timeRange;
        std::optional<ZavorizWidgetType> type;
        std::optional<qint64> width;
        std::optional<qint64> x;
        std::optional<qint64> y;
    };
    ZavorizWidget copyWith(const Changes &changes) const;

    // These seven fields take the given values; one not given is cleared. Everything else is kept.
    struct NullableChanges {
        std::optional<GraphConfiguration> configuration;
        std::optional<CalendarConfiguration> calendarConfiguration;
        std::optional<SessionMapOptions> sessionMapOptions;
        std::optional<ProgressTarget> progressTarget;
        std::optional<qint64> maxItems;
        std::optional<QString> orderBy;
        std::optional<OrderType> orderType;
    };
    ZavorizWidget copyWithNulls(const NullableChanges &changes) const;

    QString toString() const;

    static ZavorizWidgetDimensions getDefaultDimensions(ZavorizWidgetType type);

    bool operator==(const ZavorizWidget &other) const;

private:
    Value m_unreadMap;
    QString m_readError;
};

size_t qHash(const ZavorizWidget &widget, size_t seed = 0);

} // namespace zavoriz
