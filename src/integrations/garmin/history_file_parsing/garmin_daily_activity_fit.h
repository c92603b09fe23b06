#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace fit_codec {
struct ParsedDailyActivity;
}

namespace zavoriz {

// A wellness monitoring FIT file of a Garmin Connect export as a Garmin daily-summary map.
std::optional<Value> parseDailyActivityFromFit(const QString &path);
std::optional<Value> parseDailyActivityFromFitBytes(const QByteArray &bytes);
Value convertParsedDailyActivityToMap(const fit_codec::ParsedDailyActivity &activity);

// The key of a day's heart-rate text in the daily-summary map.
inline constexpr const char *kHeartRateSamplesKey = "timeOffsetHeartRateSamples";
// A day's heart rate as [whole seconds from the day start, beats per minute], ascending by the
// seconds, one pair per second.
using HeartRatePairs = std::vector<std::pair<qint64, qint64>>;
// The pairs as the map's JSON text, "[[0,61],[60,63]]"; "{}" without pairs.
QString heartRateSamplesText(const HeartRatePairs &pairs);

// The map of a monitoring day without its heart-rate text (an empty text holds its place) and
// the pairs that text is written from: a day that waits for the others of an import is kept so,
// in a fraction of the text's room. Writing the pairs' text into the map gives
// convertParsedDailyActivityToMap's map.
struct DailyActivityFromFit {
    Value record;
    HeartRatePairs heartRate;
};
DailyActivityFromFit splitParsedDailyActivity(const fit_codec::ParsedDailyActivity &activity);
// The record with its heart-rate text written from the pairs (in the place its key holds).
Value withHeartRateText(Value record, const HeartRatePairs &pairs);
std::optional<DailyActivityFromFit> parseSplitDailyActivityFromFitBytes(const QByteArray &bytes);

} // namespace zavoriz
