#pragma once

#include "core/value.h"

#include <QString>

#include <optional>

namespace zavoriz {

// The daily summaries ("UDSFile_*.json") of a Garmin Connect export, as the Garmin daily-summary
// map the daily-activity saver stores. A day the file cannot give (no "calendarDate", values of
// the wrong type) is logged and left out.
std::optional<ValueList> parseGarminUdsJsonData(const QString &path);
std::optional<Value> parseUdsRecord(const Value &day);
// 0 when either is 0 or less; else the mean rounded, halves away from zero.
qint64 calculateAverageHeartRate(qint64 minimum, qint64 maximum);

} // namespace zavoriz
