// Arbitrary text as an answer of a provider (Garmin, Polar, Oura) or an event of the assistant's
// stream: read as JSON, then through each reader of that kind of answer. The first byte picks
// the reader, so one corpus serves them all.

#include "activity/continuoushr/oura_continuous_hr_sync.h"
#include "activity/continuoushr/polar_hr247_sync.h"
#include "activity/garmin/garmin_activity_summary_saver.h"
#include "activity/oura/oura_activity_summary_entity.h"
#include "activity/polar/sync_polar_activity.h"
#include "agent/api/sse_event.h"
#include "core/value.h"
#include "fuzz_log.h"
#include "sleep/garmin/garmin_sleep_entity.h"
#include "sleep/oura/oura_sleep_sync.h"
#include "sleep/polar/polar_sleep_entity.h"
#include "sleep/polar/polar_sleep_sync.h"
#include "stress/garmin/garmin_stress_sync.h"
#include "stress/polar/polar_stress_entity.h"
#include "training/polar/sync_recent_polar_json.h"
#include "utils/time_utils.h"

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>

using namespace zavoriz;

namespace {

ValueList listOf(const Value &v)
{
    return v.isList() ? v.asList() : ValueList{v};
}

// The answer's halves, for the readers that merge two lists.
std::pair<ValueList, ValueList> halves(const Value &v)
{
    const ValueList all = listOf(v);
    const size_t middle = all.size() / 2;
    return {ValueList(all.begin(), all.begin() + qsizetype(middle)), ValueList(all.begin() + qsizetype(middle), all.end())};
}

void readAnswer(uint8_t reader, const Value &json)
{
    switch (reader % 15) {
    case 0: (void)garminSleepFromJson(json); break;
    case 1: (void)garminDailyActivityFromJson(json); break;
    case 2: (void)garminStressEntityFromJson(json); break;
    case 3: (void)ouraActivityFromJson(json); break;
    case 4: {
        const auto [periods, summaries] = halves(json);
        (void)mergeOuraSleepWithDailySleep(periods, summaries);
        break;
    }
    case 5: (void)convertOuraHrDataToContinuousHrData(listOf(json)); break;
    case 6: (void)polarSleepFromJson(json); break;
    case 7: {
        const auto [nights, recharges] = halves(json);
        (void)mergePolarSleepWithRecharge(nights, recharges);
        break;
    }
    case 8: (void)polarHr247Days(listOf(json)); break;
    case 9: (void)polarCardioLoadFromJson(json); break;
    case 10: (void)parsePolarJsonSession(json); break;
    case 11: (void)polarStepSamplesText(json); (void)polarZoneSamplesText(json); break;
    case 12: (void)parsePolarHeartRateZones(json); break;
    case 13: (void)parsePolarSampleSimple(json, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC)); break;
    default: {
        QString error;
        if (const std::optional<SSEEvent> event = SSEEvent::fromJson(json, &error))
            (void)event->toString();
        break;
    }
    }
}

} // namespace

// A few records of any answer fit in this (scripts/fuzz passes it as -max_len).
constexpr std::size_t maxInputBytes = 4096;

// As the app does at start: each local time conversion then no longer reads the zone file.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    pinLocalTimeZone();
    dropLogEvents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > maxInputBytes)
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const std::optional<Value> json = Value::parseJson(text);
    if (!json)
        return 0;
    try {
        readAnswer(data[0], *json);
    } catch (const std::exception &) {
        // A reader may refuse an answer with an exception it documents; a crash is the fault.
    }
    return 0;
}
