#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace fit_codec {
struct ParsedDailyActivity;
}

namespace zavoriz {

// A wellness monitoring FIT file of a Garmin Connect export as a Garmin daily-summary map.
std::optional<Value> parseDailyActivityFromFit(const QString &path);
std::optional<Value> parseDailyActivityFromFitBytes(const QByteArray &bytes);
Value convertParsedDailyActivityToMap(const fit_codec::ParsedDailyActivity &activity);

} // namespace zavoriz
