#pragma once

#include "fit_codec/models/parsed_daily_activity.h"

#include <cstdint>
#include <optional>
#include <span>

namespace fit_codec {

// A day from the bytes of a wellness monitoring file, or none when the file holds no timed
// monitoring message. parseMonitoring raises the reader's errors; parseDailyActivity never raises.
std::optional<ParsedDailyActivity> parseMonitoring(std::span<const uint8_t> bytes);
std::optional<ParsedDailyActivity> parseDailyActivity(std::span<const uint8_t> bytes);

} // namespace fit_codec
