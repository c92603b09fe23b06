#include "fit_codec/parsers/monitoring_parser.h"

#include "fit_codec/error.h"
#include "fit_codec/record_stream.h"
#include "fit_codec/profile/messages/generated/messages.h"
#include "fit_codec/utils/local_time.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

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

// Samples gathered in file order, put in time order: of samples of one time the one read last is
// kept, as if the messages had been read in time order (a stable sort) to begin with.
void intoTimeOrder(DaySamples &samples)
{
    std::stable_sort(samples.begin(), samples.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    DaySamples kept;
    kept.reserve(samples.size());
    for (const auto &[time, value] : samples)
        addSample(kept, time, value);
    samples = std::move(kept);
}

// The largest value of one monitoring field over a file's records, as comparing every record's
// value gives it. A single integer field without sub-fields whose value grows with its raw
// value (an integer as it is, or a real of a positive scale) keeps its largest raw value and
// decodes that once at the end, so that most records cost a comparison of their bits; any other
// field is decoded record by record. Fields of one number of one profile message decode alike,
// whichever definition laid them out.
template <typename T> class Largest {
public:
    static bool byRawValue(const FieldLayout::Stored *stored)
    {
        if (stored == nullptr || !stored->integer || stored->hasSubFields)
            return false;
        if constexpr (std::is_same_v<T, int64_t>)
            return stored->plain;
        else
            return stored->valueScale > 0 && std::isfinite(stored->valueScale) &&
                   std::isfinite(stored->valueOffset);
    }

    // `byRaw`: byRawValue(stored), worked out once for a layout.
    [[gnu::always_inline]] void add(const RecordValues &values, const FieldLayout::Stored *stored, bool byRaw)
    {
        if (!byRaw) {
            addDecoded(values, stored);
            return;
        }
        const std::optional<int64_t> raw = values.rawInteger(*stored);
        if (raw && (!m_raw || *raw > *m_raw)) [[unlikely]] {
            if (!m_raw)
                m_decoding = *stored;
            m_raw = raw;
        }
    }

    [[gnu::noinline]] void addDecoded(const RecordValues &values, const FieldLayout::Stored *stored)
    {
        const std::optional<T> v = values.read<T>(stored, true);
        if (v && !isNaN(*v) && (!m_decoded || *v > *m_decoded))
            m_decoded = v;
    }

    // None when no record gave a value (a real's NaN is none).
    std::optional<T> value() const
    {
        std::optional<T> largest = m_decoded;
        if (m_raw)
            if (const std::optional<T> v = RecordValues::decodeInteger<T>(m_decoding, nullptr, *m_raw);
                v && !isNaN(*v) && (!largest || *v > *largest))
                largest = v;
        return largest;
    }

private:
    static bool isNaN(T v)
    {
        if constexpr (std::is_same_v<T, double>)
            return std::isnan(v);
        else
            return false;
    }

    std::optional<int64_t> m_raw;
    FieldLayout::Stored m_decoding; // how the raw values decode
    std::optional<T> m_decoded;
};

// Where the fields the day reads lie in the records of one monitoring definition: looked up once
// per definition, not once per record. It keeps the definition, so its layout stays.
struct MonitoringFields {
    std::shared_ptr<const DefinitionMessage> definition;
    const FieldLayout::Stored *timestamp = nullptr;
    const FieldLayout::Stored *activityType = nullptr;
    const FieldLayout::Stored *cycles = nullptr;
    SubFieldChooser cyclesSubField;
    const FieldLayout::Stored *calories = nullptr;
    const FieldLayout::Stored *distance = nullptr;
    const FieldLayout::Stored *activeTime = nullptr;
    const FieldLayout::Stored *activityLevel = nullptr;
    const FieldLayout::Stored *activeCalories = nullptr;
    const FieldLayout::Stored *heartRate = nullptr;
    const FieldLayout::Stored *moderateMinutes = nullptr;
    const FieldLayout::Stored *vigorousMinutes = nullptr;
    bool caloriesByRaw = false, distanceByRaw = false, activeTimeByRaw = false, activeCaloriesByRaw = false,
         moderateByRaw = false, vigorousByRaw = false;

    void lookUp(const std::shared_ptr<const DefinitionMessage> &of, const RecordValues &values)
    {
        definition = of;
        timestamp = values.stored(253);
        activityType = values.stored(5);
        cycles = values.stored(3);
        cyclesSubField = cycles ? SubFieldChooser(*cycles->info, values) : SubFieldChooser();
        calories = values.stored(1);
        distance = values.stored(2);
        activeTime = values.stored(4);
        activityLevel = values.stored(7);
        activeCalories = values.stored(19);
        heartRate = values.stored(27);
        moderateMinutes = values.stored(33);
        vigorousMinutes = values.stored(34);
        caloriesByRaw = Largest<int64_t>::byRawValue(calories);
        activeCaloriesByRaw = Largest<int64_t>::byRawValue(activeCalories);
        moderateByRaw = Largest<int64_t>::byRawValue(moderateMinutes);
        vigorousByRaw = Largest<int64_t>::byRawValue(vigorousMinutes);
        distanceByRaw = Largest<double>::byRawValue(distance);
        activeTimeByRaw = Largest<double>::byRawValue(activeTime);
    }
};

// The day's totals and samples, gathered from the timed monitoring records in file order. Every
// total is the largest value seen, the heart-rate figures a sum, count, minimum and maximum, so
// none depends on the order; only the samples do, and they are put in time order at the end
// when the file was not.
class DayGatherer {
public:
    void add(RecordStream &stream)
    {
        const RecordValues values = stream.values();
        if (stream.definition() != m_fields.definition)
            m_fields.lookUp(stream.definition(), values);
        const std::optional<int64_t> time = values.read<int64_t>(m_fields.timestamp, true);
        if (!time)
            return; // an untimed message counts for nothing
        if (m_count == 0) {
            // The rest of the file is mostly records like this one: room for their samples.
            const size_t expected =
                std::min<size_t>(stream.bytesLeft() / size_t(stream.length()) + 1, 1u << 17);
            m_day.heartRateSamples.reserve(expected);
            m_day.activityLevelSamples.reserve(expected);
            m_earliest = *time;
        } else if (*time < m_last) {
            m_inTimeOrder = false;
        }
        m_earliest = std::min(m_earliest, *time);
        m_last = *time;
        ++m_count;
        keepLargest(m_day.steps, monitoringSteps(values, m_fields.activityType, m_fields.cycles,
                                                 &m_fields.cyclesSubField));
        m_calories.add(values, m_fields.calories, m_fields.caloriesByRaw);
        m_activeCalories.add(values, m_fields.activeCalories, m_fields.activeCaloriesByRaw);
        m_moderate.add(values, m_fields.moderateMinutes, m_fields.moderateByRaw);
        m_vigorous.add(values, m_fields.vigorousMinutes, m_fields.vigorousByRaw);
        m_distance.add(values, m_fields.distance, m_fields.distanceByRaw);
        m_activeTime.add(values, m_fields.activeTime, m_fields.activeTimeByRaw);
        if (const auto hr = values.read<int64_t>(m_fields.heartRate, true); hr && *hr > 0) {
            m_heartRateSum += *hr;
            m_minHeartRate = m_heartRates == 0 ? *hr : std::min(m_minHeartRate, *hr);
            m_maxHeartRate = m_heartRates == 0 ? *hr : std::max(m_maxHeartRate, *hr);
            ++m_heartRates;
            addSample(m_day.heartRateSamples, *time, *hr);
        }
        if (const auto level = values.read<int64_t>(m_fields.activityLevel, true))
            addSample(m_day.activityLevelSamples, *time, *level);
    }

    std::optional<ParsedDailyActivity> day()
    {
        if (m_count == 0)
            return std::nullopt;
        if (!m_inTimeOrder) {
            intoTimeOrder(m_day.heartRateSamples);
            intoTimeOrder(m_day.activityLevelSamples);
        }
        ParsedDailyActivity day = std::move(m_day);
        day.date = local_time::midnightOf(m_earliest);
        int64_t calories = 0, moderate = 0, vigorous = 0;
        keepLargest(calories, m_calories.value());
        keepLargest(day.activeCalories, m_activeCalories.value());
        keepLargest(moderate, m_moderate.value());
        keepLargest(vigorous, m_vigorous.value());
        if (const std::optional<double> d = m_distance.value(); d && *d > day.distanceMeters)
            day.distanceMeters = *d;
        if (const std::optional<double> a = m_activeTime.value(); a && *a > 0)
            day.activeTimeSeconds = int64_t(*a);
        if (m_heartRates > 0) {
            day.averageHeartRate = int64_t(std::llround(double(m_heartRateSum) / double(m_heartRates)));
            day.minHeartRate = m_minHeartRate;
            day.maxHeartRate = m_maxHeartRate;
        }
        day.id = "garmin_activity_" + local_time::dateText(day.date);
        day.bmrCalories = calories - day.activeCalories;
        day.moderateIntensitySeconds = moderate * 60;
        day.vigorousIntensitySeconds = vigorous * 60;
        return day;
    }

private:
    MonitoringFields m_fields;
    ParsedDailyActivity m_day;
    size_t m_count = 0;
    int64_t m_earliest = 0;
    int64_t m_last = 0;
    bool m_inTimeOrder = true;
    Largest<int64_t> m_calories, m_activeCalories, m_moderate, m_vigorous;
    Largest<double> m_distance, m_activeTime;
    int64_t m_heartRateSum = 0, m_minHeartRate = 0, m_maxHeartRate = 0;
    size_t m_heartRates = 0;
};

} // namespace

std::string ParsedDailyActivity::toString() const
{
    return "ParsedDailyActivity(" + id + ", " + local_time::dateTimeText(date) + ")";
}

// The records are read as they stream from the bytes, each monitoring record's values in place:
// what reading the whole file first and its MonitoringMessages after gives, errors included (the
// values read raise none: the monitoring fields read are integers of the profile's types).
namespace {

// The day of the stream's records; none, with `fileId` false, for a file without a FileIdMessage,
// and none when the stream keeps a failure.
std::optional<ParsedDailyActivity> readDay(RecordStream &stream, bool &fileId)
{
    DayGatherer gatherer;
    while (stream.next()) {
        if (stream.isDefinition())
            continue;
        const uint16_t number = stream.definition()->globalId();
        if (number == FileIdMessage::globalNumber)
            fileId = true;
        else if (number == MonitoringMessage::globalNumber)
            gatherer.add(stream);
    }
    if (!fileId || stream.failure())
        return std::nullopt;
    return gatherer.day();
}

} // namespace

std::optional<ParsedDailyActivity> parseMonitoring(std::span<const uint8_t> bytes)
{
    RecordStream stream(bytes);
    bool fileId = false;
    std::optional<ParsedDailyActivity> day = readDay(stream, fileId);
    if (!fileId)
        throw FitError(ErrorKind::State, "No FileIdMessage found");
    return day;
}

std::optional<ParsedDailyActivity> parseDailyActivity(std::span<const uint8_t> bytes)
{
    try {
        // Any failure means no day: the stream keeps its own instead of raising them.
        RecordStream stream(bytes, RecordStream::Failures::Keep);
        bool fileId = false;
        return readDay(stream, fileId);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace fit_codec
