#pragma once

#include "activity/activity_model.h"
#include "core/value.h"

#include <QByteArray>

#include <optional>

namespace zavoriz {

// Reads one daily-activity file of a Polar Flow export (one JSON object per day) into the
// unified record: steps, calories, time per activity level in seconds, walking distance, MET
// minutes and the day's step and MET samples. A day without any activity gives none. Runs on
// the import's workers. A file that cannot be read gives none too, logged at error level: "Error
// parsing activity data: ..." for a text that is not a JSON object, "Error parsing activity: ..."
// for a value of the wrong type or out of range or a date that does not parse; `error`, when
// given, receives that text so that the import can count the file as failed.
class PolarHistoryActivityParser final {
public:
    static std::optional<DailyActivity> parseActivityFromJsonString(const QByteArray &text, QString *error = nullptr);
    static std::optional<DailyActivity> parseActivity(const Value &object, QString *error = nullptr);

private:
    static std::optional<DailyActivity> read(const Value &object);
};

} // namespace zavoriz
