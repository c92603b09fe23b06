#pragma once

#include "fit_codec/models/parsed_sleep.h"

#include <cstdint>
#include <optional>
#include <span>

namespace fit_codec {

// A night from the bytes of a wellness sleep file, or none when the file holds no timed
// sleep_level message or cannot be read. Never raises. Any thread; keeps no state.
std::optional<ParsedSleep> parseSleep(std::span<const uint8_t> bytes);

} // namespace fit_codec
