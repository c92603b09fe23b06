/*
 * Reads dashboard widgets from map records, writes them back, and provides changed copies, default
 * sizes, comparison and hashing. fromMap lets readWidget do the strict work and catches its
 * exceptions: a record that fails becomes a fallback widget that carries the original record in
 * m_unreadMap. toMap returns that record instead of the fields, and copyWith writes a new place
 * into it, so an unreadable widget survives loading, moving and saving. A change of content drops
 * the stored record, and from then on the fields are what is saved.
 */
#include "core/zavoriz_widget.h"

#include "core/record_reading.h"
#include "utils/logging/zavoriz_logger.h"

#include <QHash>

namespace zavoriz {

namespace {

Logger &widgetLogger()
{
    static Logger logger(QStringLiteral("widget"));
    return logger;
}

// A lenient integer: an integer as it is, a text that parses as one, else the fallback
// (a fractional number such as 2.0 too).
qint64 safeParseInt(const Value &value, qint64 fallback)
{
    if (value.isInt())
        return value.toInt();
    if (value.isString()) {
        bool ok = false;
        // The whole text has to be an integer: "12" gives 12, while "2.0", "4px" and an empty text
        // give the fallback.
        const qint64 parsed = value.toQString().toLongLong(&ok);
        return ok ? parsed : fallback;
    }
    return fallback;
}

// Keeps absent apart from unreadable. For smallScreenWidth, null gives none, "3" gives 3, and
// "wide" gives the fallback 1.
std::optional<qint64> optionalLenientInt(const Value &map, const char *key, qint64 fallback)
{
    const Value &v = map[key];
    if (v.isNull())
        return std::nullopt;
    return safeParseInt(v, fallback);
}

Value optionalInt(const std::optional<qint64> &v)
{
    return v ? Value(*v) : Value();
}

// Strict or lenient by field: an unreadable position or size takes a fallback, while a text, a
// flag or a nested record of the wrong kind throws, and fromMap then replaces the whole widget.
ZavorizWidget readWidget(const Value &map)
{
    record::requireMap(map, "widget");
    ZavorizWidget w;
    const Value &type = map["type"];
    // A type of another kind, such as a number, is an error, unlike a null or unknown one, which
    // only leads to the warning below.
    if (!type.isNull() && !type.isString())
        record::wrongType("type", "a text", type);
    const std::optional<ZavorizWidgetType> kind =
        type.isString() ? attemptToParseEnum<ZavorizWidgetType>(type.toQString()) : std::nullopt;
    if (!kind)
        widgetLogger().warning(QStringLiteral("Failed to parse dashboard widget type: ") +
                               (type.isNull() ? QStringLiteral("null") : type.toQString()));
    // A null or unknown type gives a Graph and the rest of the record is still read. The default
    // configurations at the end go by this resulting type, not by the stored text.
    w.type = kind.value_or(ZavorizWidgetType::Graph);
    w.x = safeParseInt(map["x"], 0);
    w.y = safeParseInt(map["y"], 0);
    w.smallScreenX = optionalLenientInt(map, "smallScreenX", 0);
    w.smallScreenY = optionalLenientInt(map, "smallScreenY", 0);
    // Sizes fall back to 1 where positions fall back to 0, so unreadable text can't produce a
    // width or height of 0.
    w.smallScreenWidth = optionalLenientInt(map, "smallScreenWidth", 1);
    w.smallScreenHeight = optionalLenientInt(map, "smallScreenHeight", 1);
    if (!map["graphConfiguration"].isNull())
        w.graphConfiguration = GraphConfiguration::fromMap(map["graphConfiguration"]);
    const Value &orderType = map["orderType"];
    if (!orderType.isNull()) {
        if (!orderType.isString())
            record::wrongType("orderType", "a text", orderType);
        // A text that names no order type leaves the order unset; only a value that isn't a text
        // is an error.
        w.orderType = attemptToParseEnum<OrderType>(orderType.toQString());
    }
    w.orderBy = record::optionalText(map, "orderBy");
    const Value &maxItems = map["maxItems"];
    if (!maxItems.isNull()) {
        if (!maxItems.isNumber())
            record::wrongType("maxItems", "a number", maxItems);
        w.maxItems = maxItems.toInt();   // 7.9 gives 7
    }
    w.hideHeader = record::boolean(map, "hideHeader", false);
    w.id = record::text(map, "id", QString());
    w.name = record::text(map, "name", QString());
    if (!map["queryVariable"].isNull())
        w.queryVariable = TextQueryVariable::fromMap(map["queryVariable"]);
    w.width = safeParseInt(map["width"], 1);
    w.height = safeParseInt(map["height"], 1);
    if (const ValueList *filters = record::list(map, "filters"))
        w.filters = filtersFromList(*filters);
    w.columns = record::textList(map, "columns");
    if (!map["progressTarget"].isNull())
        w.progressTarget = ProgressTarget::fromMap(map["progressTarget"]);
    if (!map["timeRange"].isNull())
        w.timeRange = ZavorizWidgetTimeRange::fromMap(map["timeRange"]);
    if (!map["calendarConfiguration"].isNull())
        w.calendarConfiguration = CalendarConfiguration::fromMap(map["calendarConfiguration"]);
    if (!map["clockGraphConfiguration"].isNull())
        w.clockGraphConfiguration = ClockGraphConfiguration::fromMap(map["clockGraphConfiguration"]);
    if (!map["sessionMapOptions"].isNull())
        w.sessionMapOptions = SessionMapOptions::fromMap(map["sessionMapOptions"]);

    // These defaults come last because they depend on the type and on whether a configuration was
    // stored. A stored one is never replaced, and a calendar widget read from a record always ends
    // up with one.
    if ((w.type == ZavorizWidgetType::ProgressCalendar || w.type == ZavorizWidgetType::BasicCalendar) &&
        !w.calendarConfiguration)
        w.calendarConfiguration = CalendarConfiguration{};
    if (w.type == ZavorizWidgetType::SessionMap && !w.sessionMapOptions)
        w.sessionMapOptions = SessionMapOptions{};
    if (w.type == ZavorizWidgetType::ClockGraph && !w.clockGraphConfiguration) {
        ClockGraphConfiguration clock;
        // The id has to be read before this point: a clock widget "w1" stored without a
        // configuration gets one with the id "w1".
        clock.id = w.id;
        w.clockGraphConfiguration = clock;
    }
    return w;
}

} // namespace

Value SessionMapOptions::toMap() const
{
    return Value::map({{"useTagsColors", useTagsColors},
                       {"useSessionTypeColors", useSessionTypeColors},
                       {"useDBScan", useDBScan},
                       {"dbscanEpsilonInMeters", dbscanEpsilonInMeters},
                       {"dbscanMinPoints", dbscanMinPoints},
                       {"useRouteSimilarity", useRouteSimilarity}});
}

SessionMapOptions SessionMapOptions::fromMap(const Value &map)
{
    record::requireMap(map, "sessionMapOptions");
    // A default-constructed object supplies the value for each key that is left out, so the
    // defaults are kept in the type alone and a changed default takes effect here too.
    const SessionMapOptions d;
    SessionMapOptions o;
    o.useTagsColors = record::boolean(map, "useTagsColors", d.useTagsColors);
    o.useSessionTypeColors = record::boolean(map, "useSessionTypeColors", d.useSessionTypeColors);
    o.useDBScan = record::boolean(map, "useDBScan", d.useDBScan);
    o.dbscanEpsilonInMeters = record::real(map, "dbscanEpsilonInMeters", d.dbscanEpsilonInMeters);
    o.dbscanMinPoints = record::integer(map, "dbscanMinPoints", d.dbscanMinPoints);
    o.useRouteSimilarity = record::boolean(map, "useRouteSimilarity", d.useRouteSimilarity);
    return o;
}

// Only the two colour flags can be changed here. An empty optional keeps the current flag, so
// switching one off takes an explicit false.
SessionMapOptions SessionMapOptions::copyWith(std::optional<bool> tags, std::optional<bool> sessionTypes) const
{
    SessionMapOptions o = *this;
    if (tags)
        o.useTagsColors = *tags;
    if (sessionTypes)
        o.useSessionTypeColors = *sessionTypes;
    return o;
}

size_t qHash(const SessionMapOptions &o, size_t seed)
{
    return qHashMulti(seed, o.useTagsColors, o.useSessionTypeColors, o.useDBScan, o.dbscanEpsilonInMeters,
                      o.dbscanMinPoints, o.useRouteSimilarity);
}

// The noexcept moves let a growing std::vector of widgets move its elements instead of copying all
// their configurations.
ZavorizWidget::ZavorizWidget() = default;
ZavorizWidget::ZavorizWidget(const ZavorizWidget &) = default;
ZavorizWidget::ZavorizWidget(ZavorizWidget &&) noexcept = default;
ZavorizWidget &ZavorizWidget::operator=(const ZavorizWidget &) = default;
ZavorizWidget &ZavorizWidget::operator=(ZavorizWidget &&) noexcept = default;
ZavorizWidget::~ZavorizWidget() = default;

Value ZavorizWidget::toMap() const
{
    // The fields of a fallback were not filled from its record, so writing them would replace the
    // stored content with defaults. The record is returned as it is held, including any place that
    // copyWith has put into it.
    if (isFallback())
        return m_unreadMap;
    ValueList columnTexts;
    for (const QString &c : columns)
        columnTexts.push_back(c);
    // Absent parts are written as null and readWidget takes null as absent, so an ordinary widget
    // has all 24 keys whatever its type.
    return Value::map({
        {"type", enumName(type)},
        {"graphConfiguration", graphConfiguration ? graphConfiguration->toMap() : Value()},
        {"maxItems", optionalInt(maxItems)},
        {"orderBy", Value(orderBy)},
        {"orderType", orderType ? Value(memberName(*orderType)) : Value()},
        {"hideHeader", hideHeader},
        {"x", x},
        {"y", y},
        {"smallScreenX", optionalInt(smallScreenX)},
        {"smallScreenY", optionalInt(smallScreenY)},
        {"smallScreenWidth", optionalInt(smallScreenWidth)},
        {"smallScreenHeight", optionalInt(smallScreenHeight)},
        {"id", id},
        {"name", name},
        {"progressTarget", progressTarget ? progressTarget->toMap() : Value()},
        {"queryVariable", queryVariable ? queryVariable->toMap() : Value()},
        {"filters", filtersToList(filters)},
        {"columns", Value(std::move(columnTexts))},
        {"width", width},
        {"height", height},
        {"timeRange", timeRange.toMap()},
        {"calendarConfiguration", calendarConfiguration ? calendarConfiguration->toMap() : Value()},
        {"clockGraphConfiguration", clockGraphConfiguration ? clockGraphConfiguration->toMap() : Value()},
        {"sessionMapOptions", sessionMapOptions ? sessionMapOptions->toMap() : Value()},
    });
}

QByteArray ZavorizWidget::toJson() const
{
    return toMap().toJsonText();
}

ZavorizWidget ZavorizWidget::fromMap(const Value &map)
{
    // A std::exception from any nested record ends here too, so one bad widget gives a result like
    // the others and doesn't stop a caller that reads a whole list.
    try {
        return readWidget(map);
    } catch (const std::exception &e) {
        const QString error = QString::fromStdString(e.what());
        widgetLogger().error(QStringLiteral("Failed to parse dashboard widget, showing it as \"%1\" and keeping its "
                                            "stored form")
                                 .arg(QLatin1String(fallbackName)),
                             error);
        // Built afresh, because the partly filled widget is lost with the exception. Its position
        // and size are therefore the defaults of the type, even when the record holds readable
        // ones.
        ZavorizWidget fallback;
        fallback.name = QLatin1String(fallbackName);
        // Null becomes an empty map, so that copyWith has a map to write a place into. Any other
        // value is kept as it came, even if it isn't a map.
        fallback.m_unreadMap = map.isNull() ? Value(ValueMap()) : map;
        fallback.m_readError = error;
        return fallback;
    }
}

ZavorizWidget ZavorizWidget::copyWith(const Changes &c) const
{
    ZavorizWidget w = *this;
    // Moving, resizing or renumbering a widget that did not read keeps its stored form, with the
    // new place and id written into it: a dashboard saved after the grid moved it loses nothing.
    // Any other change makes it an ordinary widget.
    const bool placeOnly = !c.calendarConfiguration && !c.clockGraphConfiguration && !c.columns &&
                           !c.filters && !c.graphConfiguration && !c.graphVariables && !c.hideHeader &&
                           !c.name && !c.progressTarget && !c.queryVariable && !c.sessionMapOptions &&
                           !c.timeRange && !c.type;
    // An empty set of changes keeps the stored form as well. A field added to Changes that is
    // neither place nor id has to join the test above; otherwise changing it on a fallback would
    // alter the object but not the record that toMap returns.
    if (isFallback() && placeOnly) {
        // A stored form that isn't a map, such as a list, can't take a place. It stays untouched
        // and just the fields of the copy change.
        if (w.m_unreadMap.isMap()) {
            ValueMap &stored = w.m_unreadMap.asMap();
            if (c.id)
                stored.insert(QStringLiteral("id"), *c.id);
            const std::pair<const char *, const std::optional<qint64> &> place[] = {
                {"x", c.x},
                {"y", c.y},
                {"width", c.width},
                {"height", c.height},
                {"smallScreenX", c.smallScreenX},
                {"smallScreenY", c.smallScreenY},
                {"smallScreenWidth", c.smallScreenWidth},
                {"smallScreenHeight", c.smallScreenHeight}};
            // Only given values are written: with c.x = 5, a record stored at x 2 and y 1 gets x 5
            // and keeps y 1. The same values go into the fields below, so the widget on screen and
            // its saved record agree.
            for (const auto &[key, value] : place)
                if (value)
                    stored.insert(QLatin1String(key), *value);
        }
    } else {
        w.m_unreadMap = Value();
        w.m_readError.clear();
    }
    // An empty optional means that the field is kept, so this method can't remove a configuration;
    // copyWithNulls can.
    if (c.calendarConfiguration) w.calendarConfiguration = c.calendarConfiguration;
    if (c.clockGraphConfiguration) w.clockGraphConfiguration = c.clockGraphConfiguration;
    if (c.columns) w.columns = *c.columns;
    if (c.filters) w.filters = *c.filters;
    if (c.graphConfiguration) w.graphConfiguration = c.graphConfiguration;
    // Runs after the graph configuration was replaced, so when both are given the variables go
    // into the new one. Without any graph configuration the variables have no effect.
    if (c.graphVariables && w.graphConfiguration)
        w.graphConfiguration = w.graphConfiguration->copyWith({.variables = *c.graphVariables});
    if (c.height) w.height = *c.height;
    if (c.hideHeader) w.hideHeader = *c.hideHeader;
    if (c.id) w.id = *c.id;
    if (c.name) w.name = *c.name;
    if (c.progressTarget) w.progressTarget = c.progressTarget;
    if (c.queryVariable) w.queryVariable = c.queryVariable;
    if (c.sessionMapOptions) w.sessionMapOptions = c.sessionMapOptions;
    if (c.smallScreenHeight) w.smallScreenHeight = c.smallScreenHeight;
    if (c.smallScreenWidth) w.smallScreenWidth = c.smallScreenWidth;
    if (c.smallScreenX) w.smallScreenX = c.smallScreenX;
    if (c.smallScreenY) w.smallScreenY = c.smallScreenY;
    if (c.timeRange) w.timeRange = *c.timeRange;
    if (c.type) w.type = *c.type;
    if (c.width) w.width = *c.width;
    if (c.x) w.x = *c.x;
    if (c.y) w.y = *c.y;
    return w;
}

// Overwrites seven fields whether or not they are set in the argument, and an empty one becomes
// absent. To change only maxItems, a caller has to pass the other six with their current values.
ZavorizWidget ZavorizWidget::copyWithNulls(const NullableChanges &c) const
{
    ZavorizWidget w = *this;
    // Without this, toMap would go on returning the stored form of a fallback and the new values
    // would not be saved.
    w.m_unreadMap = Value();
    w.m_readError.clear();
    w.graphConfiguration = c.configuration;
    w.calendarConfiguration = c.calendarConfiguration;
    w.sessionMapOptions = c.sessionMapOptions;
    w.progressTarget = c.progressTarget;
    w.maxItems = c.maxItems;
    w.orderBy = c.orderBy;
    w.orderType = c.orderType;
    return w;
}

QString ZavorizWidget::toString() const
{
    QStringList filterTexts;
    for (const ZavorizFilter &f : filters)
        filterTexts << f.toString();
    auto opt = [](const std::optional<qint64> &v) { return v ? QString::number(*v) : QStringLiteral("null"); };
    // Three templates are filled separately, each counting from %1 again, so a name that contains
    // "%1" isn't touched by the later fills. The order type needs the qualified zavoriz::toString,
    // because the member function hides the free one here.
    return QStringLiteral("ZavorizWidget(timeRange: %1, type: %2, name: %3, id: %4, queryVariable: %5, "
                          "graphConfiguration: %6, filters: [%7], columns: [%8], width: %9")
               .arg(timeRange.toString(), enumText(type), name, id,
                    queryVariable ? queryVariable->toString() : QStringLiteral("null"),
                    graphConfiguration ? graphConfiguration->toString() : QStringLiteral("null"),
                    filterTexts.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")), QString::number(width)) +
           QStringLiteral(", height: %1, progressTarget: %2, maxItems: %3, orderBy: %4, orderType: %5, hideHeader: "
                          "%6, x: %7, y: %8, calendarConfiguration: %9")
               .arg(QString::number(height),
                    progressTarget ? formatDouble(progressTarget->target) + QLatin1Char('/') + progressTarget->variable
                                   : QStringLiteral("null"),
                    opt(maxItems), orderBy.value_or(QStringLiteral("null")),
                    orderType ? zavoriz::toString(*orderType) : QStringLiteral("null"),
                    hideHeader ? QStringLiteral("true") : QStringLiteral("false"), QString::number(x),
                    QString::number(y), calendarConfiguration ? QStringLiteral("CalendarConfiguration") : QStringLiteral("null")) +
           QStringLiteral(", clockGraphConfiguration: %1, sessionMapOptions: %2)")
               .arg(clockGraphConfiguration ? clockGraphConfiguration->toString() : QStringLiteral("null"),
                    sessionMapOptions ? Value(sessionMapOptions->toMap()).toString() : QStringLiteral("null"));
}

ZavorizWidgetDimensions ZavorizWidget::getDefaultDimensions(ZavorizWidgetType type)
{
    // There is no default label, so a compiler can warn when a new widget type is added without
    // its dimensions.
    switch (type) {
    case ZavorizWidgetType::Graph: return {4, 4, 2, 2};
    case ZavorizWidgetType::ProgressBar: return {2, 1, 1, 1};
    case ZavorizWidgetType::CircularProgressBar: return {1, 1, 1, 1};
    case ZavorizWidgetType::ProgressCalendar: return {4, 4, 2, 2};
    case ZavorizWidgetType::QueryValue: return {1, 1, 1, 1};
    case ZavorizWidgetType::RecentSleep: return {2, 3, 2, 2};
    case ZavorizWidgetType::RecentTraining: return {2, 3, 2, 2};
    case ZavorizWidgetType::DragTarget: return {2, 2, 2, 2};
    case ZavorizWidgetType::SleepList: return {4, 4, 2, 2};
    case ZavorizWidgetType::TrainingList: return {4, 4, 2, 2};
    case ZavorizWidgetType::Onboarding: return {2, 2, 2, 2};
    case ZavorizWidgetType::SessionMap: return {4, 4, 2, 2};
    case ZavorizWidgetType::BasicCalendar: return {4, 2, 2, 2};
    case ZavorizWidgetType::ClockGraph: return {2, 2, 2, 2};
    }
    // Reached only by a value that matches no case, such as one cast from an integer.
    return {1, 1, 1, 1};
}

bool ZavorizWidget::operator==(const ZavorizWidget &o) const
{
    // The plain numbers come first, so widgets at different places are told apart before any
    // configuration or list is compared. The stored form and the read error take no part.
    return width == o.width && height == o.height && x == o.x && y == o.y && smallScreenWidth == o.smallScreenWidth &&
           smallScreenHeight == o.smallScreenHeight && smallScreenX == o.smallScreenX &&
           smallScreenY == o.smallScreenY && type == o.type && graphConfiguration == o.graphConfiguration &&
           calendarConfiguration == o.calendarConfiguration && clockGraphConfiguration == o.clockGraphConfiguration &&
           timeRange == o.timeRange && progressTarget == o.progressTarget && id == o.id && name == o.name &&
           filters == o.filters && queryVariable == o.queryVariable && sessionMapOptions == o.sessionMapOptions &&
           columns == o.columns && maxItems == o.maxItems && orderBy == o.orderBy && orderType == o.orderType &&
           hideHeader == o.hideHeader;
}

size_t qHash(const ZavorizWidget &w, size_t seed)
{
    // Mixes in only what operator== compares, so equal widgets hash alike; a new field may be
    // added here only if it is compared there. The graph configuration is left out and filters
    // count by number, so widgets that differ just in these share a hash.
    size_t h = qHashMulti(seed, w.id, w.name, int(w.type), qHash(w.timeRange, seed),
                          w.queryVariable ? qHash(*w.queryVariable, seed) : 0, w.filters.size(), w.columns, w.width,
                          w.height, w.smallScreenX.value_or(-1), w.smallScreenY.value_or(-1));
    // An absent number is hashed as -1 and an absent record as 0. No maxItems and a maxItems of -1
    // thus hash alike, and operator== tells them apart.
    return qHashMulti(h, w.smallScreenWidth.value_or(-1), w.smallScreenHeight.value_or(-1),
                      w.progressTarget ? qHash(*w.progressTarget, seed) : 0, w.maxItems.value_or(-1),
                      w.orderBy.value_or(QString()), w.orderType ? int(*w.orderType) : -1, w.hideHeader, w.x, w.y,
                      w.calendarConfiguration ? qHash(*w.calendarConfiguration, seed) : 0,
                      w.clockGraphConfiguration ? qHash(*w.clockGraphConfiguration, seed) : 0,
                      w.sessionMapOptions ? qHash(*w.sessionMapOptions, seed) : 0);
}

} // namespace zavoriz
