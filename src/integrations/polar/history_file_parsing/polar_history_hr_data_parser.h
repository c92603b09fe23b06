#pragma once

#include "activity/continuous_hr_data.h"
#include "core/value.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>
#include <vector>

namespace zavoriz {

// Reads a 24/7 heart-rate file of a Polar Flow export ("deviceDays", each with its samples in
// seconds from the day's local midnight) into one record per day that has samples. Pure; runs
// on the import's workers. Throws polar_export::PolarExportError for a file that is not a JSON
// object, a day whose "date" is no date, or a sample value that is no integer or out of range.
class PolarHistoryHrDataParser final {
public:
    static std::vector<ContinuousHrData> parseHrDataFromJsonString(const QByteArray &text,
                                                                   const std::optional<QDateTime> &start,
                                                                   const std::optional<QDateTime> &end);
    static std::vector<ContinuousHrData> parseHrData(const Value &object, const std::optional<QDateTime> &start,
                                                     const std::optional<QDateTime> &end);
};

} // namespace zavoriz
