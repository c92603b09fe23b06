#include "fit_codec/parsers/monitoring_parser.h"

#include "fit_codec/error.h"
#include "fit_codec/fit_file.h"
#include "fit_codec/profile/messages/generated/messages.h"
#include "fit_codec/utils/local_time.h"

#include <algorithm>
#include <cmath>

namespace fit_codec {
namespace {

std::optional<Value> fieldValue(const DataMessage &m, uint8_t number)
{
    const Field *f = m.getField(number);
    if (f == nullptr || f->size() == 0)
        return std::nullopt;
    return f->getValue(f->getValidSubField(m));
}

void keepLargest(int64_t &kept, const std::optional<int64_t> &v)
{
    if (v && *v > kept)
        kept = *v;
}

} // namespace

std::string ParsedDailyActivity::toString() const
{
    return "ParsedDailyActivity(" + id + ", " + local_time::dateTimeText(date) + ")";
}

std::optional<ParsedDailyActivity> parseMonitoring(std::span<const uint8_t> bytes)
{
    const FitFile file = FitFile::fromBytes(bytes);
    if (file.messagesOf<FileIdMessage>().empty())
        throw FitError(ErrorKind::State, "No FileIdMessage found");

    std::vector<std::pair<int64_t, const MonitoringMessage *>> timed;
    for (const MonitoringMessage *m : file.messagesOf<MonitoringMessage>())
        if (const auto t = m->timestamp())
            timed.emplace_back(*t, m);
    if (timed.empty())
        return std::nullopt;
    const auto earlier = [](const auto &a, const auto &b) { return a.first < b.first; };
    if (!std::is_sorted(timed.begin(), timed.end(), earlier)) // as a device writes them
        std::stable_sort(timed.begin(), timed.end(), earlier);

    ParsedDailyActivity day;
    day.date = local_time::midnightOf(timed.front().first);
    int64_t calories = 0, moderate = 0, vigorous = 0;
    double activeTime = 0;
    std::vector<int64_t> heartRates;
    // In time order: each sample goes at the end of its map, found at once from the hint.
    for (const auto &[time, m] : timed) {
        keepLargest(day.steps, m->steps());
        keepLargest(calories, valueAsInteger(fieldValue(*m, 1)));
        keepLargest(day.activeCalories, valueAsInteger(fieldValue(*m, 19)));
        keepLargest(moderate, valueAsInteger(fieldValue(*m, 33)));
        keepLargest(vigorous, valueAsInteger(fieldValue(*m, 34)));
        if (const auto d = valueAsReal(fieldValue(*m, 2)); d && !std::isnan(*d) && *d > day.distanceMeters)
            day.distanceMeters = *d;
        if (const auto a = valueAsReal(fieldValue(*m, 4)); a && *a > activeTime) {
            activeTime = *a;
            day.activeTimeSeconds = int64_t(*a);
        }
        if (const auto hr = m->heartRate(); hr && *hr > 0) {
            heartRates.push_back(*hr);
            day.heartRateSamples.insert_or_assign(day.heartRateSamples.end(), time, *hr);
        }
        if (const auto level = valueAsInteger(fieldValue(*m, 7)))
            day.activityLevelSamples.insert_or_assign(day.activityLevelSamples.end(), time, *level);
    }
    if (!heartRates.empty()) {
        int64_t sum = 0;
        for (int64_t hr : heartRates)
            sum += hr;
        day.averageHeartRate = int64_t(std::llround(double(sum) / double(heartRates.size())));
        day.minHeartRate = *std::min_element(heartRates.begin(), heartRates.end());
        day.maxHeartRate = *std::max_element(heartRates.begin(), heartRates.end());
    }
    day.id = "garmin_activity_" + local_time::dateText(day.date);
    day.bmrCalories = calories - day.activeCalories;
    day.moderateIntensitySeconds = moderate * 60;
    day.vigorousIntensitySeconds = vigorous * 60;
    return day;
}

std::optional<ParsedDailyActivity> parseDailyActivity(std::span<const uint8_t> bytes)
{
    try {
        return parseMonitoring(bytes);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace fit_codec
