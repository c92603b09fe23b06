#pragma once

#include "activity/activity_model.h"
#include "core/value.h"

#include <QByteArray>

#include <optional>

namespace zavoriz {

// Reads one daily-activity file of a Polar Flow export (one JSON object per day) into the
// unified record: steps, calories, time per activity level in seconds, walking distance, MET
// minutes and the day's step and MET samples. A day without any activity gives none. Pure;
// runs on the import's workers. Throws polar_export::PolarExportError for a file that is not a
// JSON object, a value of the wrong type or out of range, or a date that does not parse.
class PolarHistoryActivityParser final {
public:
    static std::optional<DailyActivity> parseActivityFromJsonString(const QByteArray &text);
    static std::optional<DailyActivity> parseActivity(const Value &object);
};

} // namespace zavoriz
