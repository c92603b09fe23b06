#include "fit_codec/parsers/monitoring_parser.h"

#include "fit_codec/error.h"
#include "fit_codec/fit_file.h"
#include "fit_codec/profile/messages/generated/messages.h"
#include "fit_codec/utils/local_time.h"

#include <algorithm>
#include <cmath>

namespace fit_codec {
namespace {

void keepLargest(int64_t &kept, const std::optional<int64_t> &v)
{
    if (v && *v > kept)
        kept = *v;
}

// Adds a sample of a time not earlier than the last; a second sample of one time replaces it.
void addSample(DaySamples &samples, int64_t time, int64_t value)
{
    if (!samples.empty() && samples.back().first == time)
        samples.back().second = value;
    else
        samples.emplace_back(time, value);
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

    const std::vector<const MonitoringMessage *> monitoring = file.messagesOf<MonitoringMessage>();
    std::vector<std::pair<int64_t, const MonitoringMessage *>> timed;
    timed.reserve(monitoring.size());
    for (const MonitoringMessage *m : monitoring)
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
    heartRates.reserve(timed.size());
    day.heartRateSamples.reserve(timed.size());
    day.activityLevelSamples.reserve(timed.size());
    // In time order: each sample goes at the end of its list.
    for (const auto &[time, m] : timed) {
        keepLargest(day.steps, m->steps());
        keepLargest(calories, m->integerValue(1));
        keepLargest(day.activeCalories, m->integerValue(19));
        keepLargest(moderate, m->integerValue(33));
        keepLargest(vigorous, m->integerValue(34));
        if (const auto d = m->realValue(2); d && !std::isnan(*d) && *d > day.distanceMeters)
            day.distanceMeters = *d;
        if (const auto a = m->realValue(4); a && *a > activeTime) {
            activeTime = *a;
            day.activeTimeSeconds = int64_t(*a);
        }
        if (const auto hr = m->heartRate(); hr && *hr > 0) {
            heartRates.push_back(*hr);
            addSample(day.heartRateSamples, time, *hr);
        }
        if (const auto level = m->integerValue(7))
            addSample(day.activityLevelSamples, time, *level);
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
