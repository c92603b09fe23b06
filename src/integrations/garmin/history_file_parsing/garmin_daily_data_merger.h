#pragma once

#include "core/value.h"

#include <optional>

namespace zavoriz {

// One record per date from a Garmin export's JSON record (the base) and its FIT record (fills
// zeros and gaps, brings samples and levels). Either may be absent; both absent give none.
std::optional<Value> mergeDailyActivityData(const std::optional<Value> &json, const std::optional<Value> &fit);
std::optional<Value> mergeSleepData(const std::optional<Value> &json, const std::optional<Value> &fit);

} // namespace zavoriz
