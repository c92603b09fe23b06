#pragma once

// The map-form keys of a session's heart-rate and pace zones, which
// training_session_model_to_map.cpp writes and training_session_model_from_map.cpp reads.
namespace zavoriz::training_session_keys {

inline constexpr const char *hrZoneKeys[8] = {"hr_zone_1", "hr_zone_2", "hr_zone_3", "hr_zone_4",
                                              "hr_zone_5", "hr_zone_6", "hr_zone_7", "hr_zone_8"};
inline constexpr const char *paceZoneKeys[5] = {"pace_zone_1", "pace_zone_2", "pace_zone_3", "pace_zone_4",
                                                "pace_zone_5"};

} // namespace zavoriz::training_session_keys
