#pragma once

#include "core/value.h"
#include "core/zavoriz_filter.h"
#include "utils/enum_names.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zavoriz {

// The dial of the clock graph: 12 or 24 hours a turn. Stored by name.
enum class ClockFormat { Hour12, Hour24 };
template <> struct EnumNames<ClockFormat> {
    static constexpr const char *typeName = "ClockFormat";
    static constexpr std::array<const char *, 2> names{"hour12", "hour24"};
};

// The settings of the clock graph. Colours are ARGB. Immutable value; any thread.
struct ClockGraphConfiguration {
    QString id;   // the owning widget's id
    ClockFormat clockFormat = ClockFormat::Hour12;
    QStringList variables;
    ZavorizFilters filters;
    quint32 backgroundColor = 0x00000000;
    quint32 clockColor = 0xFF000000;
    quint32 dotColor = 0xFF2196F3;
    double dotSize = 4.0;
    bool showNumbers = true;
    bool showTicks = true;
    bool showLabels = false;
    double clockRadius = 100.0;

    // The 12 keys in field order.
    Value toMap() const;
    QByteArray toJson() const;
    // Every key optional with the defaults above. Throws RecordReadError.
    static ClockGraphConfiguration fromMap(const Value &map);
    QString toString() const;

    bool operator==(const ClockGraphConfiguration &) const = default;
};

size_t qHash(const ClockGraphConfiguration &configuration, size_t seed = 0);

} // namespace zavoriz
