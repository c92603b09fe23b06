/*
 * Joins the JSON and FIT records of one day or night into a single map. The JSON record is copied
 * as the base, mergeCommon settles ids and numbers, and the remaining texts, series and maps each
 * follow a rule of their own. addMissingKeys has to come last, because it takes a FIT value only
 * for a key that no earlier step has set. With a single source present, its record is returned as
 * it is.
 */
#include "integrations/garmin/history_file_parsing/garmin_daily_data_merger.h"

namespace zavoriz {

namespace {

// For these keys a JSON 0 counts as a gap that a positive FIT number fills. The heart-rate series
// is text and is settled separately.
constexpr const char *dailyNumericKeys[] = {
    "activeKilocalories", "bmrKilocalories", "steps", "stepsGoal", "distanceInMeters", "durationInSeconds",
    "activeTimeInSeconds", "startTimeInSeconds", "startTimeOffsetInSeconds", "moderateIntensityDurationInSeconds",
    "vigorousIntensityDurationInSeconds", "floorsClimbed", "floorsClimbedGoal", "minHeartRateInBeatsPerMinute",
    "maxHeartRateInBeatsPerMinute", "averageHeartRateInBeatsPerMinute", "restingHeartRateInBeatsPerMinute",
    "intensityDurationGoalInSeconds", "averageStressLevel", "maxStressLevel", "stressDurationInSeconds",
    "restStressDurationInSeconds", "activityStressDurationInSeconds", "lowStressDurationInSeconds",
    "mediumStressDurationInSeconds"};

// startTimeOffsetInSeconds is the exception in this list: mergeSleepData lets a negative FIT value
// fill its 0 too.
constexpr const char *sleepNumericKeys[] = {
    "startTimeInSeconds", "startTimeOffsetInSeconds", "durationInSeconds", "totalNapDurationInSeconds",
    "unmeasurableSleepInSeconds", "deepSleepDurationInSeconds", "lightSleepDurationInSeconds", "remSleepInSeconds",
    "awakeDurationInSeconds", "hrvAverage", "hrvMin", "hrvMax", "stressAverage", "stressMin", "stressMax"};

// These are merged entry by entry, unlike overallSleepScore, which is taken whole from one source.
constexpr const char *sleepMapKeys[] = {"sleepLevelsMap", "heartRateSamples", "hrvSamples", "stressSamples",
                                        "timeOffsetSleepSpo2", "timeOffsetSleepRespiration", "sleepScores"};

// Gives the first non-empty text, or null when there is none. A value of another type is passed
// over, so a number under such a key is dropped.
Value preferString(const Value &first, const Value &second)
{
    if (first.isString() && !first.toQString().isEmpty())
        return first;
    if (second.isString() && !second.toQString().isEmpty())
        return second;
    return Value();
}

// The empty list and the empty object count as blank too, since a record may carry either in place
// of samples.
bool isBlankSeries(const Value &v)
{
    if (v.isNull())
        return true;
    const QString text = v.toQString();
    return text.isEmpty() || text == QLatin1String("{}") || text == QLatin1String("[]");
}

// The first series wins unless it is blank and the second is not. If both are blank, "{}" and "[]"
// give "{}", null and "[]" give "[]", and two nulls give "{}".
Value preferTimeSeriesString(const Value &first, const Value &second)
{
    if (isBlankSeries(first) && !isBlankSeries(second))
        return second;
    if (!first.isNull())
        return first;
    if (!second.isNull())
        return second;
    return Value(QStringLiteral("{}"));
}

// On a shared key the second map wins: {"0": 61} and {"0": 63, "60": 65} give 63 and 65. The order
// of the arguments therefore decides which source has priority.
Value mergeStringKeyedMap(const Value &first, const Value &second)
{
    if (!first.isMap() && !second.isMap())
        return Value();
    ValueMap merged = first.asMap();
    for (const auto &[key, value] : second.asMap())
        merged.insert(key, value);
    return Value(std::move(merged));
}

// Takes one map whole and never mixes entries, so the parts of a score come from the same source.
// Without a filled map, the first value that is not null is kept, even an empty map.
Value preferMap(const Value &first, const Value &second)
{
    if (first.isMap() && first.size() > 0)
        return first;
    if (second.isMap() && second.size() > 0)
        return second;
    if (!first.isNull())
        return first;
    return second;
}

// The shared steps: ids, numbers (a JSON 0 gives way to a positive FIT number), then the FIT
// keys the merged record still lacks. `anyNonZero` names a key whose JSON 0 gives way to any
// non-zero FIT number.
template <size_t N>
void mergeCommon(ValueMap &merged, const Value &fit, const char *const (&numericKeys)[N], const char *anyNonZero)
{
    // The merged map still holds the JSON values here, so a JSON id or date wins over the FIT one.
    for (const char *key : {"summaryId", "calendarDate"})
        merged.insert(QLatin1String(key), preferString(merged.value(QLatin1String(key)), fit[key]));
    for (const char *key : numericKeys) {
        const QString name = QLatin1String(key);
        // The pointer leads into the merged map, so it is fetched anew for each key and not used
        // after an insert.
        const Value *jsonValue = merged.find(name);
        const Value &fitValue = fit[key];
        if (jsonValue && !jsonValue->isNull()) {
            // JSON steps of 0 with FIT steps of 5200 become 5200, while JSON steps of 4000 stay
            // 4000 whatever the FIT record says.
            if (jsonValue->isNumber() && fitValue.isNumber() && jsonValue->toDouble() == 0.0) {
                // An offset of -18000 seconds fails the test for a positive number, which is why
                // one key may be named for the looser test.
                const bool replaces = (anyNonZero && name == QLatin1String(anyNonZero)) ? fitValue.toDouble() != 0.0
                                                                                          : fitValue.toDouble() > 0.0;
                if (replaces)
                    merged.insert(name, fitValue);
            }
        } else {
            // A missing or null JSON value takes the FIT value unchecked, even a 0.
            merged.insert(name, fitValue);
        }
    }
}

// A key that is present with a null value counts as present and is not filled.
void addMissingKeys(ValueMap &merged, const Value &fit)
{
    for (const auto &[key, value] : fit.asMap()) {
        if (!merged.contains(key))
            merged.insert(key, value);
    }
}

} // namespace

std::optional<Value> mergeDailyActivityData(const std::optional<Value> &json, const std::optional<Value> &fit)
{
    if (!json && !fit)
        return std::nullopt;
    if (!json)
        return *fit;
    if (!fit)
        return *json;
    ValueMap merged = json->asMap();
    mergeCommon(merged, *fit, dailyNumericKeys, nullptr);
    // The FIT converter's "DAILY_FIT" and "fit_parsed" survive only where the JSON record has no
    // text of its own.
    for (const char *key : {"activityType", "stressQualifier"})
        merged.insert(QLatin1String(key), preferString((*json)[key], (*fit)[key]));
    // One whole series is chosen; samples of the two sources are not interleaved.
    merged.insert(QStringLiteral("timeOffsetHeartRateSamples"),
                  preferTimeSeriesString((*json)["timeOffsetHeartRateSamples"], (*fit)["timeOffsetHeartRateSamples"]));
    addMissingKeys(merged, *fit);
    return Value(std::move(merged));
}

std::optional<Value> mergeSleepData(const std::optional<Value> &json, const std::optional<Value> &fit)
{
    if (!json && !fit)
        return std::nullopt;
    if (!json)
        return *fit;
    if (!fit)
        return *json;
    ValueMap merged = json->asMap();
    // The JSON night carries no zone offset (0); the FIT night's offset, east or west, is real.
    mergeCommon(merged, *fit, sleepNumericKeys, "startTimeOffsetInSeconds");
    merged.insert(QStringLiteral("validation"), preferString((*json)["validation"], (*fit)["validation"]));
    // FIT goes first so that JSON entries overwrite it where both have the same key.
    for (const char *key : sleepMapKeys)
        merged.insert(QLatin1String(key), mergeStringKeyedMap((*fit)[key], (*json)[key]));
    merged.insert(QStringLiteral("overallSleepScore"), preferMap((*json)["overallSleepScore"], (*fit)["overallSleepScore"]));
    addMissingKeys(merged, *fit);
    return Value(std::move(merged));
}

} // namespace zavoriz
