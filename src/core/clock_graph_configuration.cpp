/*
 * Converts the clock graph's settings to and from the stored map and gives them a JSON form, a
 * readable text and a hash. Writing and reading use the same twelve key texts, so a renamed key
 * has to change in both toMap() and fromMap(). toJson() is the text of toMap().
 */
#include "core/clock_graph_configuration.h"

#include "core/record_reading.h"

#include <QHash>

namespace zavoriz {

Value ClockGraphConfiguration::toMap() const
{
    ValueList variableTexts;
    for (const QString &v : variables)
        variableTexts.push_back(v);
    // The colours are widened to qint64 so that a high alpha byte stays positive: 0xFF000000 is
    // stored as 4278190080, where a signed 32-bit int would make it negative.
    return Value::map({
        {"id", id},
        {"clockFormat", enumName(clockFormat)},
        {"variables", Value(std::move(variableTexts))},
        {"filters", filtersToList(filters)},
        {"backgroundColor", qint64(backgroundColor)},
        {"clockColor", qint64(clockColor)},
        {"dotColor", qint64(dotColor)},
        {"dotSize", dotSize},
        {"showNumbers", showNumbers},
        {"showTicks", showTicks},
        {"showLabels", showLabels},
        {"clockRadius", clockRadius},
    });
}

QByteArray ClockGraphConfiguration::toJson() const
{
    return toMap().toJsonText();
}

ClockGraphConfiguration ClockGraphConfiguration::fromMap(const Value &map)
{
    record::requireMap(map, "clockGraphConfiguration");
    // d holds the header's defaults, so a default changed there also changes what a missing key
    // reads as; clockFormat names its own fallback.
    const ClockGraphConfiguration d;
    ClockGraphConfiguration c;
    c.id = record::text(map, "id", QString());
    c.clockFormat = record::enumerationOr(map, "clockFormat", ClockFormat::Hour12);
    c.variables = record::textList(map, "variables");
    if (const ValueList *filters = record::list(map, "filters"))
        c.filters = filtersFromList(*filters);
    c.backgroundColor = record::color(map, "backgroundColor", d.backgroundColor);
    c.clockColor = record::color(map, "clockColor", d.clockColor);
    c.dotColor = record::color(map, "dotColor", d.dotColor);
    c.dotSize = record::real(map, "dotSize", d.dotSize);
    c.showNumbers = record::boolean(map, "showNumbers", d.showNumbers);
    c.showTicks = record::boolean(map, "showTicks", d.showTicks);
    c.showLabels = record::boolean(map, "showLabels", d.showLabels);
    c.clockRadius = record::real(map, "clockRadius", d.clockRadius);
    return c;
}

QString ClockGraphConfiguration::toString() const
{
    QStringList filterTexts;
    for (const ZavorizFilter &f : filters)
        filterTexts << f.toString();
    return QStringLiteral("ClockGraphConfiguration(id: %1, clockFormat: %2, variables: [%3], filters: [%4])")
        .arg(id, enumText(clockFormat), variables.join(QStringLiteral(", ")), filterTexts.join(QStringLiteral(", ")));
}

size_t qHash(const ClockGraphConfiguration &c, size_t seed)
{
    // Of the filters just the count is hashed. Equal configurations still hash alike, and two that
    // differ only in filter contents collide and are told apart by ==.
    return qHashMulti(seed, c.id, int(c.clockFormat), c.variables, c.filters.size(), c.backgroundColor, c.clockColor,
                      c.dotColor, c.dotSize, c.showNumbers, c.showTicks, c.showLabels, c.clockRadius);
}

} // namespace zavoriz
