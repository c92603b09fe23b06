#pragma once

#include "core/value.h"

#include <QString>

#include <functional>
#include <optional>

namespace zavoriz {

// The daily summaries ("UDSFile_*.json") of a Garmin Connect export, as the Garmin daily-summary
// map the daily-activity saver stores. A day the file cannot give (no "calendarDate", values of
// the wrong type) is logged and left out.
std::optional<ValueList> parseGarminUdsJsonData(const QString &path);
// The same days one at a time, in file order, each given to `each` once it is made (the file's
// values are let go as their days are made): how many were given, or nullopt where the list form
// gives nullopt. Nothing is given for a file that does not parse.
std::optional<qsizetype> parseGarminUdsJsonData(const QString &path, const std::function<void(Value)> &each);
std::optional<Value> parseUdsRecord(const Value &day);
// 0 when either is 0 or less; else the mean rounded, halves away from zero.
qint64 calculateAverageHeartRate(qint64 minimum, qint64 maximum);

} // namespace zavoriz
