#pragma once

#include <cstdint>
#include <vector>

namespace fittest {

// A real-shaped activity file written with the codec's encoder: file_id, device_info, a developer
// field description, one record per second (position, altitude, heart rate, cadence, distance,
// speed, power, enhanced speed and altitude, and a developer field), a lap every 15 minutes, a
// session and an activity message.
std::vector<uint8_t> makeActivityFile(int seconds);

}  // namespace fittest
