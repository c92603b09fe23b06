/*
 * Converts a manually entered value between its stored row, a plain map, JSON and the form used in
 * query rows, and checks typed-in text. The text stays as typed until toMapDomainPrefixed needs a
 * number. That conversion and validateManualInputValue both use parseManualInputNumber, so a
 * "number" text accepted on saving also converts later.
 */
#include "custom_metrics/custom_metric_manual_input_value_model.h"

#include "data/tables/custom_metric_manual_input_value.h"

#include <QHash>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace zavoriz {

namespace {

const QString kNumberType = QStringLiteral("number");

// Only type "number" can fail. For other types the text passes through unchanged, so "12" stays a
// text, and when *ok is false the returned value means nothing.
Value valueEntry(const CustomMetricManualInputValueModel &model, bool *ok)
{
    *ok = true;
    if (model.type != kNumberType)
        return model.value;
    const std::optional<double> number = parseManualInputNumber(model.value);
    if (!number) {
        *ok = false;
        return {};
    }
    return *number;
}

// The power of ten of a decimal literal's leading digit (123.4 gives 2, 0.05 gives -2, 1e3 gives 3).
long long decimalExponent(const std::string &literal)
{
    const size_t e = literal.find_first_of("eE");
    // Without an exponent e is npos, and substr then takes the whole literal.
    const std::string mantissa = literal.substr(0, e);
    long long exponent = 0;
    if (e != std::string::npos) {
        const std::string digits = literal.substr(e + 1);
        // Clamp absurd exponents; only the sign of the result matters.
        exponent =
            digits.size() > 12 ? (digits[0] == '-' ? -1000000000000LL : 1000000000000LL) : std::stoll(digits);
    }
    const size_t point = mantissa.find('.');
    const std::string whole = mantissa.substr(0, point);
    // For 00123.4 the whole part has 5 digits with the first non-zero one at index 2, so the
    // result is 5 - 2 - 1 = 2.
    const size_t firstWhole = whole.find_first_not_of('0');
    if (firstWhole != std::string::npos)
        return exponent + (long long)(whole.size() - firstWhole) - 1;
    const std::string fraction = point == std::string::npos ? std::string() : mantissa.substr(point + 1);
    // For 0.05 the fraction is "05" with its first non-zero digit at index 1, so the result is 0 -
    // 1 - 1 = -2.
    const size_t firstFraction = fraction.find_first_not_of('0');
    // A zero has no leading digit. The smallest value keeps the caller on the side that gives 0.0,
    // whatever the exponent says.
    if (firstFraction == std::string::npos)
        return std::numeric_limits<long long>::min(); // zero
    return exponent - (long long)firstFraction - 1;
}

} // namespace

// The fields are matched by position. Several neighbours are QStrings, so reordering them in
// either struct would still compile but swap their contents; toEntity() depends on the same order.
CustomMetricManualInputValueModel
CustomMetricManualInputValueModel::fromEntity(const CustomMetricManualInputValue &row)
{
    return {row.id, row.datetime, row.metricName, row.type, row.value, row.trainingSessionId};
}

CustomMetricManualInputValue CustomMetricManualInputValueModel::toEntity() const
{
    return {id, datetime, metricName, type, value, trainingSessionId};
}

// Keeps the value as text even for type "number", so unlike toMapDomainPrefixed it has no failure
// to report.
Value CustomMetricManualInputValueModel::toMap() const
{
    return Value::map({
        {"id", id},
        {"datetime", datetime.toMSecsSinceEpoch()},
        {"metricName", metricName},
        {"type", type},
        {"value", value},
        {"trainingSessionId", Value(trainingSessionId)},
    });
}

QByteArray CustomMetricManualInputValueModel::toJson() const
{
    return toMap().toJsonText();
}

std::optional<Value> CustomMetricManualInputValueModel::toMapDomainPrefixed(QString *error) const
{
    bool ok = true;
    const Value entry = valueEntry(*this, &ok);
    // One bad number gives no map at all rather than one without its value; error may be null when
    // the caller does not need the reason.
    if (!ok) {
        if (error)
            *error = QStringLiteral("Invalid number \"%1\" stored for %2").arg(value, metricName);
        return std::nullopt;
    }
    // The entry appears under three keys. For custom.weight these are zavoriz.value,
    // zavoriz.custom.weight and custom.weight, the last being the name a formula variable would
    // use.
    return Value::map({
        {"domainType", "custom"},
        {"zavoriz.id", id},
        {"zavoriz.datetime", datetime.toMSecsSinceEpoch()},
        {"zavoriz.metricName", metricName},
        {"zavoriz.type", type},
        {"zavoriz.value", entry},
        {"zavoriz.trainingSessionId", Value(trainingSessionId)},
        {QStringLiteral("zavoriz.") + metricName, entry},
        {metricName, entry},
    });
}

// Goes through the row type, so the text layout is defined once, with the table.
QString CustomMetricManualInputValueModel::toString() const
{
    return customMetricManualInputValuesTable().toString(toEntity());
}

// Covers the same six fields that operator== compares, so equal models hash alike. A missing
// session contributes the seed itself.
size_t qHash(const CustomMetricManualInputValueModel &value, size_t seed)
{
    return qHash(value.id, seed) ^ qHash(value.datetime, seed) ^ qHash(value.metricName, seed) ^
           qHash(value.type, seed) ^ qHash(value.value, seed) ^
           (value.trainingSessionId ? qHash(*value.trainingSessionId, seed) : seed);
}

std::optional<double> parseManualInputNumber(const QString &text)
{
    // Group 1 is the sign, 2 NaN, 3 Infinity and 4 the unsigned digits. The sign is kept apart
    // because std::from_chars does not accept a leading "+".
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?)(?:(NaN)|(Infinity)|((?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const bool negative = match.captured(1) == QLatin1String("-");
    // A sign before NaN is accepted but has no effect.
    if (match.hasCaptured(2))
        return std::numeric_limits<double>::quiet_NaN();
    if (match.hasCaptured(3))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    const std::string digits = match.captured(4).toStdString();
    double number = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // For "1e400" decimalExponent gives 400, so the result is infinity; for "1e-400" it gives -400
    // and the result is zero.
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: infinity for a large value, zero for a tiny one.
        number = decimalExponent(digits) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    // The sign comes last, so it also applies to the out-of-range results: "-1e400" gives minus
    // infinity.
    return negative ? -number : number;
}

QString validateManualInputValue(const QString &type, const QString &value)
{
    // Tested without trimming: a text of blanks is accepted for type "text", while for "number" it
    // falls through to the second message.
    if (value.isEmpty())
        return QStringLiteral("Please enter a value");
    if (type == kNumberType && !parseManualInputNumber(value))
        return QStringLiteral("Please enter a valid number");
    return {};
}

} // namespace zavoriz
