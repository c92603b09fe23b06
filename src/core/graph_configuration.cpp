/*
 * Converts graph settings to and from their stored map, derives changed copies and prints them as
 * text. Reading starts from a default-constructed object, so a key that is absent leaves a usable
 * value behind. Equality rests on an identity number instead of the fields: default construction
 * and copyWith draw a new one, while plain copies carry the old one along. The counter behind
 * these numbers is the only state that objects share.
 */
#include "core/graph_configuration.h"

#include "core/record_reading.h"

#include <QHash>

#include <atomic>

namespace zavoriz {

namespace {

quint64 nextGraphIdentity()
{
    // Relaxed ordering is enough: the numbers only have to differ, and no other data is handed
    // between threads through the counter. It starts at 1, so the member's initial 0 is not given
    // out.
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Keeps the order and any repeats of the texts; an empty list is stored as an empty list, not as
// null.
Value textList(const QStringList &texts)
{
    ValueList out;
    for (const QString &t : texts)
        out.push_back(t);
    return Value(std::move(out));
}

} // namespace

Value TagDisplayConfiguration::toMap() const
{
    // Enumerations go out by name, so stored settings do not depend on the numeric values of the
    // enumerators.
    return Value::map({
        {"mode", enumName(mode)},
        {"size", enumName(size)},
        {"overflowMode", enumName(overflowMode)},
        {"maxTagsPerPoint", maxTagsPerPoint},
        {"showTagLabels", showTagLabels},
        {"enableTagInteraction", enableTagInteraction},
        {"tagSpacing", tagSpacing},
        {"tagBorderRadius", tagBorderRadius},
        {"tagOpacity", tagOpacity},
    });
}

TagDisplayConfiguration TagDisplayConfiguration::fromMap(const Value &map)
{
    record::requireMap(map, "tagDisplayConfig");
    // The fallbacks come from a default-constructed object, so they are written down once, in the
    // struct's initialisers. A map holding just "tagSpacing": 6 gives spacing 6 with opacity 0.8
    // and three tags per point.
    const TagDisplayConfiguration d;
    TagDisplayConfiguration c;
    // The result is dereferenced without a check, which relies on a fallback being passed as the
    // third argument.
    c.mode = *record::enumeration<TagDisplayMode>(map, "mode", d.mode);
    c.size = *record::enumeration<TagDisplaySize>(map, "size", d.size);
    c.overflowMode = *record::enumeration<TagOverflowMode>(map, "overflowMode", d.overflowMode);
    c.maxTagsPerPoint = record::integer(map, "maxTagsPerPoint", d.maxTagsPerPoint);
    c.showTagLabels = record::boolean(map, "showTagLabels", d.showTagLabels);
    c.enableTagInteraction = record::boolean(map, "enableTagInteraction", d.enableTagInteraction);
    c.tagSpacing = record::real(map, "tagSpacing", d.tagSpacing);
    c.tagBorderRadius = record::real(map, "tagBorderRadius", d.tagBorderRadius);
    c.tagOpacity = record::real(map, "tagOpacity", d.tagOpacity);
    return c;
}

// Hashes the same nine fields that the defaulted == compares. Leaving a field out would merely
// cause more collisions, but adding something that == ignores would give equal values different
// hashes.
size_t qHash(const TagDisplayConfiguration &c, size_t seed)
{
    return qHashMulti(seed, int(c.mode), int(c.size), int(c.overflowMode), c.maxTagsPerPoint, c.showTagLabels,
                      c.enableTagInteraction, c.tagSpacing, c.tagBorderRadius, c.tagOpacity);
}

// Only this constructor draws a number. The defaulted copy and move operations below transfer
// m_identity like any other member, so assignment makes the target equal to its source. A
// moved-from object also keeps its number and still compares equal, although its texts and lists
// may have been emptied.
GraphConfiguration::GraphConfiguration() : m_identity(nextGraphIdentity()) {}
GraphConfiguration::GraphConfiguration(const GraphConfiguration &) = default;
GraphConfiguration::GraphConfiguration(GraphConfiguration &&) noexcept = default;
GraphConfiguration &GraphConfiguration::operator=(const GraphConfiguration &) = default;
GraphConfiguration &GraphConfiguration::operator=(GraphConfiguration &&) noexcept = default;
GraphConfiguration::~GraphConfiguration() = default;

Value GraphConfiguration::toMap() const
{
    // The identity is not written, so a configuration that is stored and read back is not equal to
    // the one it came from. The tag settings are written in full even when showTags is false,
    // which keeps them for when tags are switched on again.
    return Value::map({
        {"id", id},
        {"xAxis", Value(xAxis)},
        {"baseGraphType", enumName(baseGraphType)},
        {"coordinatesType", enumName(coordinatesType)},
        {"variables", variablesToList(variables)},
        {"xAxisType", enumName(xAxisType)},
        {"stackedColumn", Value(stackedColumn)},
        {"startYAxisFromZero", startYAxisFromZero},
        {"position", position},
        {"showLegend", showLegend},
        {"showYLabels", showYLabels},
        {"showXLabels", showXLabels},
        {"filters", filtersToList(filters)},
        {"datetimerange", datetimerange ? datetimerange->toMap() : Value()},
        {"periodOverPeriodComparison", periodOverPeriodComparison},
        {"showCorrelations", showCorrelations},
        {"correlationMode", enumName(correlationMode)},
        {"selectedCorrelationMetrics", textList(selectedCorrelationMetrics)},
        {"showTags", showTags},
        {"tagDisplayConfig", tagDisplayConfig.toMap()},
        {"showMissingPoints", showMissingPoints},
    });
}

QByteArray GraphConfiguration::toJson() const
{
    return toMap().toJsonText();
}

GraphConfiguration GraphConfiguration::fromMap(const Value &map)
{
    record::requireMap(map, "graphConfiguration");
    GraphConfiguration g;
    g.xAxisType = *record::enumeration<GraphXAxisType>(map, "xAxisType", GraphXAxisType::Date);
    g.baseGraphType = *record::enumeration<BaseGraphType>(map, "baseGraphType", BaseGraphType::Basic);
    g.id = record::text(map, "id", QString());
    if (map["xAxis"].isString())
        g.xAxis = map["xAxis"].toQString();
    g.coordinatesType = *record::enumeration<GraphCoordinatesType>(map, "coordinatesType", GraphCoordinatesType::Box);
    g.variables = record::records<ZavorizVariable>(map, "variables", &ZavorizVariable::fromMap);
    g.stackedColumn = record::optionalText(map, "stackedColumn");
    g.startYAxisFromZero = record::boolean(map, "startYAxisFromZero", false);
    // Null keeps the default 0. Whole and fractional numbers both pass the check, so 2.9 is
    // accepted and becomes 2, while a text such as "2" is reported as the wrong type.
    const Value &position = map["position"];
    if (!position.isNull()) {
        if (!position.isNumber())
            record::wrongType("position", "a number", position);
        g.position = position.toInt();
    }
    g.showLegend = record::boolean(map, "showLegend", true);
    g.showYLabels = record::boolean(map, "showYLabels", true);
    g.showXLabels = record::boolean(map, "showXLabels", true);
    if (const ValueList *filters = record::list(map, "filters"))
        g.filters = filtersFromList(*filters);
    // Null is a legitimate stored value here, since toMap writes it for an unset range. It has to
    // be filtered out before the nested reader is called.
    if (!map["datetimerange"].isNull())
        g.datetimerange = ZavorizWidgetTimeRange::fromMap(map["datetimerange"]);
    g.periodOverPeriodComparison = record::boolean(map, "periodOverPeriodComparison", false);
    g.showCorrelations = record::boolean(map, "showCorrelations", false);
    g.correlationMode = *record::enumeration<CorrelationMode>(map, "correlationMode", CorrelationMode::None);
    g.selectedCorrelationMetrics = record::textList(map, "selectedCorrelationMetrics");
    g.showTags = record::boolean(map, "showTags", false);
    // Null keeps the struct's defaults; passed on, it would reach the requireMap check of the
    // nested reader.
    if (!map["tagDisplayConfig"].isNull())
        g.tagDisplayConfig = TagDisplayConfiguration::fromMap(map["tagDisplayConfig"]);
    g.showMissingPoints = record::boolean(map, "showMissingPoints", false);
    return g;
}

GraphConfiguration GraphConfiguration::copyWith(const Changes &c) const
{
    GraphConfiguration g = *this;
    // The copy above brought the source's number along. Without a new one the changed graph would
    // compare equal to the graph it was made from, and code that compares the two would see no
    // change. This happens even when no change is set, so a copy made with empty Changes is
    // unequal to its source.
    g.m_identity = nextGraphIdentity();
    // An unset field means "keep", so these assignments can set or replace a value but not clear
    // one: once stackedColumn, xAxis or datetimerange holds a value, copyWith cannot return it to
    // unset.
    if (c.baseGraphType) g.baseGraphType = *c.baseGraphType;
    if (c.correlationMode) g.correlationMode = *c.correlationMode;
    if (c.datetimerange) g.datetimerange = *c.datetimerange;
    if (c.filters) g.filters = *c.filters;
    if (c.id) g.id = *c.id;
    if (c.periodOverPeriodComparison) g.periodOverPeriodComparison = *c.periodOverPeriodComparison;
    if (c.position) g.position = *c.position;
    if (c.selectedCorrelationMetrics) g.selectedCorrelationMetrics = *c.selectedCorrelationMetrics;
    if (c.showCorrelations) g.showCorrelations = *c.showCorrelations;
    if (c.showLegend) g.showLegend = *c.showLegend;
    if (c.showMissingPoints) g.showMissingPoints = *c.showMissingPoints;
    if (c.stackedColumn) g.stackedColumn = *c.stackedColumn;
    if (c.startYAxisFromZero) g.startYAxisFromZero = *c.startYAxisFromZero;
    if (c.variables) g.variables = *c.variables;
    if (c.xAxis) g.xAxis = *c.xAxis;
    if (c.xAxisType) g.xAxisType = *c.xAxisType;
    return g;
}

QString GraphConfiguration::toString() const
{
    // The text leaves out showTags and tagDisplayConfig, so two graphs that differ only there
    // print alike. An unset optional prints as null, the same as one holding the text "null".
    QStringList variableTexts, filterTexts;
    for (const ZavorizVariable &v : variables)
        variableTexts << v.toString();
    for (const ZavorizFilter &f : filters)
        filterTexts << f.toString();
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // Each piece numbers its markers from %1 and fills them in a single arg call. That call
    // replaces all markers in one pass, so a "%2" inside an id or a variable's text is printed as
    // it stands; chained calls would substitute into it.
    return QStringLiteral("BaseGraphConfiguration(id: %1, baseGraphType: %2, coordinatesType: %3, variables: [%4], "
                          "xAxisType: %5, stackedColumn: %6, startYAxisFromZero: %7, position: %8, xAxis: %9")
               .arg(id, enumText(baseGraphType), enumText(coordinatesType), variableTexts.join(QStringLiteral(", ")),
                    enumText(xAxisType), stackedColumn.value_or(QStringLiteral("null")), flag(startYAxisFromZero),
                    QString::number(position), xAxis.value_or(QStringLiteral("null"))) +
           QStringLiteral(", periodOverPeriodComparison: %1, showLegend: %2, showYLabels: %3, showXLabels: %4, "
                          "filters: [%5], datetimerange: %6, showCorrelations: %7, correlationMode: %8, "
                          "selectedCorrelationMetrics: [%9]")
               .arg(flag(periodOverPeriodComparison), flag(showLegend), flag(showYLabels), flag(showXLabels),
                    filterTexts.join(QStringLiteral(", ")),
                    datetimerange ? datetimerange->toString() : QStringLiteral("null"), flag(showCorrelations),
                    enumText(correlationMode), selectedCorrelationMetrics.join(QStringLiteral(", "))) +
           QStringLiteral(", showMissingPoints: %1)").arg(flag(showMissingPoints));
}

} // namespace zavoriz
