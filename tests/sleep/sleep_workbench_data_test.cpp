/*
 * Checks how SleepWorkbenchData turns a Sleep into a flat map whose keys carry the integration and
 * domain, such as polar.sleep.duration. fromSleep takes in the figures and sample series,
 * cacheSamples can replace or add a series afterwards, and toMapDomainPrefixed builds the map from
 * what the record holds at that moment. The tests pin the key order, the handling of absent values
 * and what successive maps share.
 */
#include "sleep/sleep_workbench_data.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

QDateTime workbenchTestTime(int day, int h, int m)
{
    return QDateTime(QDate(2024, 3, day), QTime(h, m));
}

// Leaves breathingAvg, the deep sleep duration and the breathing samples without values on
// purpose, so the tests can tell an absent figure from an absent series. Each call builds an equal
// but separate Sleep.
Sleep polarNight()
{
    Sleep s;
    s.integration = QStringLiteral("polar");
    s.id = QStringLiteral("2024-03-06-polar");
    s.type = QStringLiteral("long_sleep");
    s.date = QDateTime(QDate(2024, 3, 6), QTime(0, 0));
    s.startTime = workbenchTestTime(5, 23, 10);
    s.endTime = workbenchTestTime(6, 7, 0);
    s.duration = 25000;
    s.hrAvg = 52;
    s.hrvAvg = 45;
    s.sleepScore = 81;
    s.remDuration = 5000;
    s.breathingAvg = std::nullopt;
    s.hrSamples.set(workbenchTestTime(5, 23, 10), 52);
    s.hrvSamples.set(workbenchTestTime(5, 23, 10), 40);
    s.hypnogram.set(workbenchTestTime(5, 23, 10), SleepPhase::awake);
    return s;
}

TEST(SleepWorkbenchData, PrefixedMapHasTheFiguresInOrderAndOnlyTheSeriesPresent)
{
    const ValueMap map = SleepWorkbenchData::fromSleep(polarNight()).toMapDomainPrefixed();
    // Compared as an ordered list, so a reordered key fails as surely as a missing one. A figure
    // without a value keeps its key and holds null, as breathing_average does.
    const std::vector<QString> expected{"domainType",
                               "polar.sleep.id",
                               "polar.sleep.integration",
                               "polar.sleep.type",
                               "polar.sleep.date",
                               "polar.sleep.start_time",
                               "polar.sleep.end_time",
                               "polar.sleep.duration",
                               "polar.sleep.hr_average",
                               "polar.sleep.hrv_average",
                               "polar.sleep.breathing_average",
                               "polar.sleep.sleep_score",
                               "polar.sleep.readiness_score",
                               "polar.sleep.rem_sleep_duration",
                               "polar.sleep.deep_sleep_duration",
                               "polar.sleep.light_sleep_duration",
                               "polar.sleep.awake_duration",
                               "polar.sleep.hr_samples",
                               "polar.sleep.hrv_samples",
                               "polar.sleep.hypnogram"};
    EXPECT_EQ(map.keys(), expected);   // no breathing samples: no key for them
    EXPECT_EQ(map.value("domainType"), Value("sleep"));
    EXPECT_EQ(map.value("polar.sleep.id"), Value("2024-03-06-polar"));
    // Times go into the map as milliseconds since the epoch, not as QDateTime values.
    EXPECT_EQ(map.value("polar.sleep.date"), Value(QDateTime(QDate(2024, 3, 6), QTime(0, 0)).toMSecsSinceEpoch()));
    EXPECT_EQ(map.value("polar.sleep.start_time"), Value(workbenchTestTime(5, 23, 10).toMSecsSinceEpoch()));
    EXPECT_TRUE(map.value("polar.sleep.breathing_average").isNull());
    EXPECT_TRUE(map.value("polar.sleep.deep_sleep_duration").isNull());
    EXPECT_EQ(map.value("polar.sleep.rem_sleep_duration"), Value(5000));
    EXPECT_EQ(map.value("polar.sleep.hypnogram"), sleepSamplesValue(polarNight().hypnogram));
}

TEST(SleepWorkbenchData, EveryMapIsNewWhileTheSeriesAreShared)
{
    const SleepWorkbenchData record = SleepWorkbenchData::fromSleep(polarNight());
    ValueMap first = record.toMapDomainPrefixed();
    const ValueMap second = record.toMapDomainPrefixed();
    EXPECT_EQ(first, second);
    const Value &firstSamples = std::as_const(first).value("polar.sleep.hr_samples");
    const Value &secondSamples = second.value("polar.sleep.hr_samples");
    // Compares addresses, not contents: equal copies of the series would pass a plain comparison,
    // while this holds just when both maps refer to one stored series.
    EXPECT_EQ(&firstSamples.asMap(), &secondSamples.asMap());
    // Overwrites a figure in the first map; the second must keep 25000, so sharing the series must
    // not extend to the maps themselves.
    first.insert("polar.sleep.duration", 1);
    EXPECT_EQ(second.value("polar.sleep.duration"), Value(25000));
}

TEST(SleepWorkbenchData, CachingAgainReplacesTheSeries)
{
    SleepWorkbenchData record = SleepWorkbenchData::fromSleep(polarNight());
    SampleSeries<qint64> other;
    other.set(workbenchTestTime(6, 1, 0), 70);
    record.cacheSamples(QStringLiteral("hr"), sleepSamplesValue(other));
    // The source night had no breathing samples, so this adds a series where the call for hr
    // replaces one. The hypnogram key still comes last, which shows that the order is fixed and
    // does not follow the order of caching.
    record.cacheSamples(QStringLiteral("breathing"), sleepSamplesValue(other));
    const ValueMap map = record.toMapDomainPrefixed();
    EXPECT_EQ(map.value("polar.sleep.hr_samples"), sleepSamplesValue(other));
    EXPECT_TRUE(map.contains("polar.sleep.breathing_samples"));
    EXPECT_EQ(map.keys().back(), "polar.sleep.hypnogram");
}

} // namespace
} // namespace zavoriz
