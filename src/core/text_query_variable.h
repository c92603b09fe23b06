#pragma once

#include "core/calculation_type.h"
#include "core/value.h"
#include "utils/enum_names.h"

#include <QByteArray>
#include <QString>

namespace zavoriz {

// The period over which the value widget aggregates. Stored by name.
enum class CalculationTimeType { Daily, Weekly, Monthly };
template <> struct EnumNames<CalculationTimeType> {
    static constexpr const char *typeName = "CalculationTimeType";
    static constexpr std::array<const char *, 3> names{"daily", "weekly", "monthly"};
};

// The metric of the value and progress-calendar widgets. Immutable value; any thread.
struct TextQueryVariable {
    QString variable;
    CalculationType type = CalculationType::Sum;
    CalculationTimeType timeType = CalculationTimeType::Daily;

    // {"variable", "type", "timeType"}.
    Value toMap() const;
    QByteArray toJson() const;
    // All three required; the enumerations by name or "<Enum>.<name>". Throws RecordReadError.
    static TextQueryVariable fromMap(const Value &map);
    QString toString() const;

    bool operator==(const TextQueryVariable &) const = default;
};

size_t qHash(const TextQueryVariable &variable, size_t seed = 0);

} // namespace zavoriz
