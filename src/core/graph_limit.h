#pragma once

#include "core/value.h"
#include "utils/enum_names.h"

#include <QByteArray>
#include <QString>

namespace zavoriz {

// The direction of a limit or target: beyond when greater (moreThan) or smaller (lessThan).
enum class LimitType { MoreThan, LessThan };
template <> struct EnumNames<LimitType> {
    static constexpr const char *typeName = "LimitType";
    static constexpr std::array<const char *, 2> names{"moreThan", "lessThan"};
};

// A horizontal limit line of a graph variable: points beyond `value` take `color` (32-bit ARGB).
// Equality and hash leave the id out. Immutable value; any thread.
struct GraphLimit {
    QString id;
    double value = 0;
    quint32 color = 0;
    LimitType type = LimitType::MoreThan;

    // {"value" (real), "color" (ARGB integer), "type" (name), "id"}, in this order.
    Value toMap() const;
    QByteArray toJson() const;
    // "id" a text ("" when absent), "value" any number (0.0), "color" a required integer, "type"
    // by name (moreThan). Throws RecordReadError.
    static GraphLimit fromMap(const Value &map);
    // "GraphLimit(value: ..., color: ..., type: LimitType....)".
    QString toString() const;

    bool operator==(const GraphLimit &other) const
    {
        return value == other.value && color == other.color && type == other.type;
    }
};

size_t qHash(const GraphLimit &limit, size_t seed = 0);

} // namespace zavoriz
