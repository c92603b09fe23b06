/*
 * Writes custom metrics as stored maps and reads them back with checks. A wrong type in the
 * required texts, the lists or the optional texts fails the read with a message, while an unknown
 * "type" falls back to Calculation. Reading stops at the first failure, so no half-read metric
 * comes out.
 */
#include "core/custom_metric.h"

#include "core/record_reading.h"

namespace zavoriz {

namespace {

constexpr const char *kTypePrefix = "CustomMetricType.";

// Returns false so that a check can report and fail in one return statement; a null error drops
// the message.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

QString filtersText(const ZavorizFilters &filters)
{
    QStringList texts;
    for (const ZavorizFilter &f : filters)
        texts << f.toString();
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// A missing or null key succeeds and leaves *out as it was, which for a new metric means absent.
// An empty text is a value and does set *out.
bool readOptionalText(const Value &map, const char *key, std::optional<QString> *out, QString *error)
{
    const Value &value = map[key];
    if (value.isNull())
        return true;
    if (!value.isString())
        return fail(error, QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    *out = value.toQString();
    return true;
}

} // namespace

QString customMetricTypeName(CustomMetricType type)
{
    switch (type) {
    case CustomMetricType::Calculation:
        return QStringLiteral("calculation");
    case CustomMetricType::ManualInput:
        return QStringLiteral("manualInput");
    case CustomMetricType::Script:
        return QStringLiteral("script");
    }
    // Reached for a number outside the enumerators, such as one cast from an int. With no default
    // label above, a compiler can warn when a new kind has no case.
    return QStringLiteral("calculation");
}

QString customMetricTypeText(CustomMetricType type)
{
    return QLatin1String(kTypePrefix) + customMetricTypeName(type);
}

CustomMetricType customMetricTypeFromText(const QString &text)
{
    // Whole stored texts are compared, prefix included: "CustomMetricType.script" gives Script,
    // while "script" matches nothing and gives Calculation. A new kind must be added to this list,
    // or it reads back as Calculation.
    for (CustomMetricType type :
         {CustomMetricType::Calculation, CustomMetricType::ManualInput, CustomMetricType::Script}) {
        if (text == customMetricTypeText(type))
            return type;
    }
    return CustomMetricType::Calculation;
}

Value CustomMetric::toMap() const
{
    // An absent list is written as [], which fromMap() reads as a present but empty list, so
    // storage does not keep the two states apart.
    ValueList variableList;
    if (variables) {
        for (const QString &variable : *variables)
            variableList.push_back(variable);
    }
    return Value::map({
        {"name", name},
        {"expression", expression},
        {"filters", filtersToList(filters)},
        {"variables", std::move(variableList)},
        {"type", customMetricTypeText(type)},
        {"valueType", Value(valueType)},
        {"scriptId", Value(scriptId)},
    });
}

QByteArray CustomMetric::toJson() const
{
    return toMap().toJsonText();
}

QString CustomMetric::toString() const
{
    return QStringLiteral("CustomMetric(name: %1, expression: %2, filters: %3, scriptId: %4)")
        .arg(name, expression, filtersText(filters), scriptId.value_or(QStringLiteral("null")));
}

std::optional<CustomMetric> CustomMetric::fromMap(const Value &map, QString *error)
{
    if (!map.isMap()) {
        fail(error, QStringLiteral("a custom metric is not an object"));
        return std::nullopt;
    }
    CustomMetric metric;
    const Value &name = map["name"];
    const Value &expression = map["expression"];
    if (!name.isString()) {
        fail(error, QStringLiteral("a custom metric has no text \"name\""));
        return std::nullopt;
    }
    if (!expression.isString()) {
        fail(error, QStringLiteral("custom metric %1 has no text \"expression\"").arg(name.toQString()));
        return std::nullopt;
    }
    // Set before the lists are read because their error messages name the metric.
    metric.name = name.toQString();
    metric.expression = expression.toQString();

    const Value &filters = map["filters"];
    if (!filters.isNull()) {
        if (!filters.isList()) {
            fail(error, QStringLiteral("the \"filters\" of %1 are not a list").arg(metric.name));
            return std::nullopt;
        }
        // readRecord() is handed error itself, so a failed read returns without calling fail(),
        // which would replace its message.
        std::optional<ZavorizFilters> read =
            readRecord([&filters] { return filtersFromList(filters.asList()); }, error);
        if (!read)
            return std::nullopt;
        metric.filters = std::move(*read);
    }

    const Value &variables = map["variables"];
    if (!variables.isNull()) {
        if (!variables.isList()) {
            fail(error, QStringLiteral("the \"variables\" of %1 are not a list").arg(metric.name));
            return std::nullopt;
        }
        QStringList list;
        for (const Value &item : variables.asList()) {
            if (!item.isString()) {
                fail(error, QStringLiteral("the \"variables\" of %1 hold a value that is not a text")
                                .arg(metric.name));
                return std::nullopt;
            }
            list.append(item.toQString());
        }
        metric.variables = std::move(list);
    }

    const Value &type = map["type"];
    metric.type =
        type.isString() ? customMetricTypeFromText(type.toQString()) : CustomMetricType::Calculation;

    if (!readOptionalText(map, "valueType", &metric.valueType, error) ||
        !readOptionalText(map, "scriptId", &metric.scriptId, error))
        return std::nullopt;
    return metric;
}

} // namespace zavoriz
