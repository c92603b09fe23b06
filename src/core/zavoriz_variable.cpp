/*
 * Converts graph variables and their targets to map records and JSON text and back, and adds
 * changed copies, readable text and a hash. Reading goes through the record helpers, so a refused
 * field anywhere inside a variable ends the whole read with an exception. Range variables are
 * variables themselves, so reading, writing, text and hash all recurse through them. The keys in
 * toMap and fromMap have to be changed together.
 */
#include "core/zavoriz_variable.h"

#include "core/record_reading.h"

#include <QHash>

namespace zavoriz {

// The match is exact: "daily" is accepted and "Daily" is not. An unknown text throws instead of
// taking a default, so a target with a bad granularity doesn't read.
MetricTargetGranularity granularityFromString(const QString &text)
{
    if (const auto g = enumFromExactName<MetricTargetGranularity>(text))
        return *g;
    throw RecordReadError(QStringLiteral("Unknown granularity: ") + text);
}

Value MetricTarget::toMap() const
{
    return Value::map({{"id", id}, {"metricName", metricName}, {"value", value}, {"granularity", enumName(granularity)}});
}

QByteArray MetricTarget::toJson() const
{
    return toMap().toJsonText();
}

MetricTarget MetricTarget::fromMap(const Value &map)
{
    record::requireMap(map, "target");
    MetricTarget t;
    t.id = record::requiredInteger(map, "id");
    t.metricName = record::requiredText(map, "metricName");
    const Value &value = map["value"];
    if (!value.isNumber())   // a whole number reads as that real
        record::wrongType("value", "a number", value);
    t.value = value.toDouble();
    t.granularity = granularityFromString(record::requiredText(map, "granularity"));
    return t;
}

QString MetricTarget::toString() const
{
    return QStringLiteral("MetricTarget(id: %1, metricName: %2, value: %3, granularity: %4)")
        .arg(id)
        .arg(metricName, formatDouble(value), enumText(granularity));
}

// The moves are noexcept so that a growing std::vector of variables, such as rangeVariables, moves
// its elements instead of copying their nested lists.
ZavorizVariable::ZavorizVariable(const ZavorizVariable &) = default;
ZavorizVariable::ZavorizVariable(ZavorizVariable &&) noexcept = default;
ZavorizVariable &ZavorizVariable::operator=(const ZavorizVariable &) = default;
ZavorizVariable &ZavorizVariable::operator=(ZavorizVariable &&) noexcept = default;
ZavorizVariable::~ZavorizVariable() = default;

Value ZavorizVariable::toMap() const
{
    ValueList limitMaps;
    for (const GraphLimit &l : limits)
        limitMaps.push_back(l.toMap());
    // The colour is widened to a signed 64-bit integer so that an opaque one stays positive:
    // 0xFFFF0000 becomes 4294901760, too large for a signed 32-bit integer. An absent target or
    // time range becomes null, which fromMap reads as absent.
    return Value::map({
        {"key", key},
        {"variable", variable},
        {"name", name},
        {"color", qint64(color)},
        {"position", position},
        {"type", enumName(type)},
        {"calculationType", enumName(calculationType)},
        {"showAverage", showAverage},
        {"stackedColumn", Value(stackedColumn)},
        {"showLabel", showLabel},
        {"showMin", showMin},
        {"showMax", showMax},
        {"showMovingAverage", showMovingAverage},
        {"limits", Value(std::move(limitMaps))},
        {"target", target ? target->toMap() : Value()},
        {"showLinearTrend", showLinearTrend},
        {"yAxisSide", enumName(yAxisSide)},
        {"xAxisSide", enumName(xAxisSide)},
        {"rangeVariables", variablesToList(rangeVariables)},
        {"filters", filtersToList(filters)},
        {"timeRange", timeRange ? timeRange->toMap() : Value()},
    });
}

QByteArray ZavorizVariable::toJson() const
{
    return toMap().toJsonText();
}

ZavorizVariable ZavorizVariable::fromMap(const Value &map)
{
    // Range variables nest variables; outside files must not nest them without bound.
    static thread_local int depth = 0;
    // Counts the nested fromMap calls of this thread. The destructor lowers the count on a throw
    // as well, so a failed read takes no depth away from the next one.
    struct DepthGuard {
        DepthGuard() { ++depth; }
        ~DepthGuard() { --depth; }
    } guard;
    // The outermost variable counts as 1, so eight levels are read and the ninth is refused,
    // before anything of its map is looked at.
    if (depth > 8)
        throw RecordReadError(QStringLiteral("range variables are nested too deeply"));
    record::requireMap(map, "variables");
    ZavorizVariable v;
    v.type = *record::enumeration<GraphType>(map, "type", GraphType::Line);
    v.calculationType = *record::enumeration<CalculationType>(map, "calculationType", CalculationType::Sum);
    v.showLinearTrend = record::boolean(map, "showLinearTrend", false);
    v.limits = record::records<GraphLimit>(map, "limits", &GraphLimit::fromMap);
    v.position = record::integer(map, "position", 0);
    v.key = record::text(map, "key", QString());
    v.variable = record::text(map, "variable", QString());
    v.name = record::text(map, "name", QString());
    // The one field of a variable without a default: a map with no colour is refused, and a range
    // variable without one takes its parent down with it.
    v.color = record::requiredColor(map, "color");
    v.showAverage = record::boolean(map, "showAverage", false);
    v.showLabel = record::boolean(map, "showLabel", false);
    v.showMin = record::boolean(map, "showMin", false);
    v.showMax = record::boolean(map, "showMax", false);
    v.stackedColumn = record::text(map, "stackedColumn", QString());
    if (!map["target"].isNull())
        v.target = MetricTarget::fromMap(map["target"]);
    v.yAxisSide = *record::enumeration<YAxisSide>(map, "yAxisSide", YAxisSide::Left);
    v.xAxisSide = *record::enumeration<XAxisSide>(map, "xAxisSide", XAxisSide::Bottom);
    v.showMovingAverage = record::boolean(map, "showMovingAverage", false);
    // Each level of this recursion raises depth by one. Siblings in a list don't add up, because
    // each call lowers it again on return.
    v.rangeVariables = record::records<ZavorizVariable>(map, "rangeVariables", &ZavorizVariable::fromMap);
    if (const ValueList *filters = record::list(map, "filters"))
        v.filters = filtersFromList(*filters);
    if (!map["timeRange"].isNull())
        v.timeRange = ZavorizWidgetTimeRange::fromMap(map["timeRange"]);
    return v;
}

ZavorizVariable ZavorizVariable::copyWith(const Changes &c) const
{
    ZavorizVariable v = *this;
    if (c.calculationType) v.calculationType = *c.calculationType;
    if (c.color) v.color = *c.color;
    if (c.filters) v.filters = *c.filters;
    if (c.key) v.key = *c.key;
    if (c.limits) v.limits = *c.limits;
    if (c.name) v.name = *c.name;
    if (c.position) v.position = *c.position;
    if (c.rangeVariables) v.rangeVariables = *c.rangeVariables;
    if (c.showAverage) v.showAverage = *c.showAverage;
    if (c.showLabel) v.showLabel = *c.showLabel;
    if (c.showLinearTrend) v.showLinearTrend = *c.showLinearTrend;
    if (c.showMovingAverage) v.showMovingAverage = *c.showMovingAverage;
    // Assigned without a test, so a caller who wants to keep the stacked column has to pass it
    // again: changing only the name of a variable stacked on "a" gives a copy with none.
    v.stackedColumn = c.stackedColumn;
    if (c.timeRange) v.timeRange = *c.timeRange;
    if (c.type) v.type = *c.type;
    if (c.variable) v.variable = *c.variable;
    if (c.xAxisSide) v.xAxisSide = *c.xAxisSide;
    if (c.yAxisSide) v.yAxisSide = *c.yAxisSide;
    return v;
}

QString ZavorizVariable::toString() const
{
    QStringList limitTexts, rangeTexts;
    for (const GraphLimit &l : limits)
        limitTexts << l.toString();
    for (const ZavorizVariable &r : rangeVariables)
        rangeTexts << r.toString();
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // The first call fills %1 to %9, the second the six places left, so the arguments must follow
    // the numbering. The colour is padded to eight hex digits: 255 shows as 0x000000ff.
    return QStringLiteral("MultiDataGraphVariable(key: %1, variable: %2, name: %3, color: Color(0x%4), type: %5,  "
                          "calculationType: %6, showAverage: %7, showLabel: %8, showMin: %9, showMax: %10, target: "
                          "%11, stackedColumn: %12, position: %13, limits: [%14], rangeVariables: [%15])")
        .arg(key, variable, name, QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')), enumText(type),
             enumText(calculationType), flag(showAverage), flag(showLabel), flag(showMin))
        .arg(flag(showMax), target ? target->toString() : QStringLiteral("null"),
             stackedColumn.value_or(QStringLiteral("null")), QString::number(position),
             limitTexts.join(QStringLiteral(", ")), rangeTexts.join(QStringLiteral(", ")));
}

size_t qHash(const ZavorizVariable &v, size_t seed)
{
    // An absent stacked column hashes like an empty one, although the two compare unequal.
    size_t h = qHashMulti(seed, v.key, v.variable, v.name, v.color, int(v.type), int(v.calculationType),
                          v.stackedColumn.value_or(QString()), v.position);
    for (const GraphLimit &l : v.limits)
        h = qHashMulti(h, qHash(l, seed));
    h = qHashMulti(h, v.showAverage, v.showLinearTrend, v.showMovingAverage, v.showLabel, v.showMin, v.showMax,
                   int(v.yAxisSide), int(v.xAxisSide));
    if (v.target)
        h = qHashMulti(h, v.target->id, v.target->metricName, v.target->value, int(v.target->granularity));
    for (const ZavorizVariable &r : v.rangeVariables)
        h = qHashMulti(h, qHash(r, seed));
    // Filters compare by identity, so just their number is mixed in; variables that differ only in
    // the filters themselves may share a hash and are told apart by ==.
    h = qHashMulti(h, v.filters.size());
    if (v.timeRange)
        h = qHashMulti(h, qHash(*v.timeRange, seed));
    return h;
}

// Called by toMap for the range variables and calling toMap for each of them; the recursion ends
// at variables whose own list is empty.
Value variablesToList(const std::vector<ZavorizVariable> &variables)
{
    ValueList out;
    out.reserve(variables.size());
    for (const ZavorizVariable &v : variables)
        out.push_back(v.toMap());
    return Value(std::move(out));
}

} // namespace zavoriz
