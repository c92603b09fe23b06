#pragma once

#include "core/calculation_type.h"
#include "core/graph_limit.h"
#include "core/value.h"
#include "utils/enum_names.h"
#include "utils/time_utils.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zavoriz {

// The period of a progress target. Stored by name.
enum class ProgressTargetGranularity { Daily, Weekly, Monthly, Yearly };
template <> struct EnumNames<ProgressTargetGranularity> {
    static constexpr const char *typeName = "ProgressTargetGranularity";
    static constexpr std::array<const char *, 4> names{"daily", "weekly", "monthly", "yearly"};
};

// The target of the progress widgets. Its hash leaves limitType out. Immutable value; any thread.
struct ProgressTarget {
    CalculationType type = CalculationType::Sum;
    ProgressTargetGranularity granularity = ProgressTargetGranularity::Monthly;
    double target = 0;
    QString variable;
    std::optional<LimitType> limitType;

    // {"type", "granularity", "target", "variable", "limitType"}.
    Value toMap() const;
    QByteArray toJson() const;
    // Every key optional: type sum, granularity monthly, target 0.0, variable ""; an unmatched
    // limitType reads as lessThan, an absent one as none. Throws RecordReadError.
    static ProgressTarget fromMap(const Value &map);
    QString toString() const;

    bool operator==(const ProgressTarget &) const = default;
};

size_t qHash(const ProgressTarget &target, size_t seed = 0);

// The current day, week (Monday to Sunday), month or year, from 00:00 to 23:59:59.999 of its
// last day, in local time.
DateTimeRange getDateRangeForGranularity(ProgressTargetGranularity granularity,
                                         const QDateTime &now = QDateTime::currentDateTime());

} // namespace zavoriz
