#pragma once

#include "utils/enum_names.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace zavoriz {

// How values are combined inside a time bucket; written by name in a variable string.
enum class RollupType { Avg, Min, Max, Count, Sum };
template <> struct EnumNames<RollupType> {
    static constexpr const char *typeName = "RollupType";
    static constexpr std::array<const char *, 5> names{"avg", "min", "max", "count", "sum"};
};

// The width of a time bucket, in increasing order (the roll-up tests a value by its position).
enum class RollupTimeframe { Second, FiveSecond, Min, FiveMin, Hour, Day, Week, Month, Year };
template <> struct EnumNames<RollupTimeframe> {
    static constexpr const char *typeName = "RollupTimeframe";
    static constexpr std::array<const char *, 9> names{"second", "fiveSecond", "min",   "fiveMin", "hour",
                                                       "day",    "week",       "month", "year"};
};

// The text of a timeframe in a variable string: its name, except "5second" and "5min".
QString rollupTimeframeText(RollupTimeframe timeframe);
std::optional<RollupTimeframe> rollupTimeframeFromText(const QString &text);

// A variable string that did not parse; the message is the one shown to users.
class VariableStringFormatError : public std::runtime_error {
public:
    explicit VariableStringFormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The parsed address of a metric: "<integration>.<type>.<metric>", optionally followed by
// ".rollup(<type>, <timeframe>)" and ".lookback(<days>)" in either order, or "custom.<name>".
// A roll-up is present only when both of its parts are set. Immutable value; any thread.
struct ZavorizVariableString {
    QString integration;   // empty in the custom form
    QString type;          // "training", "sleep", ..., "custom"
    QString metric;
    std::optional<RollupType> rollupType;
    std::optional<RollupTimeframe> rollupTimeframe;
    std::optional<qint64> lookbackDays;

    // Throws VariableStringFormatError ("Invalid rollup type: x", "Invalid rollup timeframe: x",
    // "Invalid lookback days: x", or the message for fewer than three parts).
    static ZavorizVariableString fromString(const QString &text);
    // The same, as an optional; *error gets the message.
    static std::optional<ZavorizVariableString> tryFromString(const QString &text, QString *error = nullptr);

    // The inverse of parsing: roll-up (with one blank after the comma) before look-back.
    QString toString() const;
    bool hasRollup() const { return rollupType && rollupTimeframe; }

    bool operator==(const ZavorizVariableString &) const = default;
};

size_t qHash(const ZavorizVariableString &variable, size_t seed = 0);

} // namespace zavoriz
