#pragma once

#include "core/value.h"
#include "platform/health_kit_bridge.h"

#include <QDateTime>
#include <QString>

#include <utility>
#include <vector>

namespace zavoriz {

// The data points of one data type, in their order.
using HealthDataPointGroup = std::pair<QString, std::vector<HealthDataPoint>>;

// The shared steps of the Apple Health import: checking, de-duplicating and grouping the points
// the HealthKit bridge read, making source ids safe for row ids, and JSON text with a size limit.
// Stateless; any thread.
class AppleHealthDataProcessor final {
public:
    static constexpr qsizetype maxJsonLength = 102400;   // UTF-16 code units

    // The points that pass, in order: an identifier, a start not after the end, a start not in
    // the future, an end at most 24 hours ahead, and a numeric value that is finite and not
    // negative (workout values pass). `now` is the clock's reading (the real clock unless given).
    static std::vector<HealthDataPoint>
    validateDataPoints(std::vector<HealthDataPoint> points,
                       const QDateTime &now = QDateTime::currentDateTime());
    // The first point of each identifier, in order.
    static std::vector<HealthDataPoint> removeDuplicates(std::vector<HealthDataPoint> points);
    // One group per data type, in the order types first appear.
    static std::vector<HealthDataPointGroup> groupDataPointsByType(std::vector<HealthDataPoint> points);
    // The compact JSON text of a value, or, for a text longer than maxJsonLength, the text of
    // {"error":"data_too_large","original_size","max_allowed_size","truncated_at"} (an encoding
    // failure gives {"error":"encoding_failed","message","timestamp"}). Never throws.
    static QString encodeJsonSafely(const Value &value);
    // The id with every "." as "_".
    static QString sanitizeSourceId(const QString &id);
};

}  // namespace zavoriz
