/*
 * Feeds hand-made sleep samples to the processor and checks the rows it returns, one per source
 * and local start date. Each returned companion is turned back into a plain row by
 * appleSleepRowOf(), so durations can be compared as minutes. The hypnogram and the raw-data
 * summary are JSON texts inside that row and are parsed again before they are checked. The cases
 * cover in-bed samples alone, real stages beside them, UTC input and the splitting into sessions.
 */
#include "sleep/apple_health/apple_health_sleep_processor.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

// The uuid is made of start time and type alone, so samples of the same type and start from two
// sources share it. The default source keeps samples in one session unless a test names another.
HealthDataPoint appleSleepPoint(const char *type, const QDateTime &from, const QDateTime &to,
                                const char *source = "com.apple.health.watch")
{
    HealthDataPoint p;
    p.uuid = QString::number(from.toMSecsSinceEpoch()) + QLatin1String(type);
    p.dataType = QLatin1String(type);
    p.unit = QStringLiteral("MINUTE");
    p.dateFrom = from;
    p.dateTo = to;
    p.sourceId = QLatin1String(source);
    p.sourceName = QStringLiteral("Apple Watch");
    p.sourceDeviceId = QStringLiteral("watch-1");
    p.recordingMethod = QStringLiteral("automatic");
    return p;
}

// A local time in February 2024; day 9 at 23:00 is the evening before day 10.
QDateTime appleSleepAt(int day, int h, int m, int s = 0)
{
    return QDateTime(QDate(2024, 2, day), QTime(h, m, s));
}

AppleHealthSleep appleSleepRowOf(const AppleHealthSleepsCompanion &companion)
{
    // The companion's present slots read back through the column map.
    AppleHealthSleep row;
    const ValueMap columns = companion.toColumns();
    row.id = columns.value(QStringLiteral("id")).toQString();
    row.day = columns.value(QStringLiteral("day")).toQString();
    row.totalSleepDuration = columns.value(QStringLiteral("total_sleep_duration")).toInt();
    row.timeInBed = columns.value(QStringLiteral("time_in_bed")).toInt();
    // Keeps a null column apart from a stored 0, so a test can tell that a stage was not recorded
    // at all.
    const auto optional = [&](const char *name) -> std::optional<qint64> {
        const Value &v = columns.value(QLatin1String(name));
        return v.isNull() ? std::nullopt : std::optional<qint64>(v.toInt());
    };
    row.remSleepDuration = optional("rem_sleep_duration");
    row.deepSleepDuration = optional("deep_sleep_duration");
    row.lightSleepDuration = optional("light_sleep_duration");
    row.awakeDuration = optional("awake_duration");
    row.sleepEfficiency = columns.value(QStringLiteral("sleep_efficiency")).number();
    if (columns.contains(QStringLiteral("hypnogram_json")))
        row.hypnogramJson = columns.value(QStringLiteral("hypnogram_json")).toQString();
    row.healthDataJson = columns.value(QStringLiteral("health_data_json")).toQString();
    // The column holds whole seconds since the epoch; reading it this way gives local time again,
    // comparable with appleSleepAt().
    row.bedtimeStart = QDateTime::fromSecsSinceEpoch(columns.value(QStringLiteral("bedtime_start")).toInt());
    row.bedtimeEnd = QDateTime::fromSecsSinceEpoch(columns.value(QStringLiteral("bedtime_end")).toInt());
    return row;
}

// With no stage samples, the time in bed stands in for light sleep: 23:00 to 07:00 is 480 minutes,
// so total and time in bed agree and the efficiency is 480 / 480, or 100 percent.
TEST(AppleHealthSleepProcessor, InBedAloneCountsAsLightSleep)
{
    const auto rows = AppleHealthSleepProcessor::processSleepData(
        {appleSleepPoint("SLEEP_IN_BED", appleSleepAt(9, 23, 0), appleSleepAt(10, 7, 0), "a.b.c")});
    ASSERT_EQ(rows.size(), 1u);
    const AppleHealthSleep row = appleSleepRowOf(rows[0]);
    // The id joins the source, with its dots turned into underscores, and the date on which the
    // session starts.
    EXPECT_EQ(row.id, QStringLiteral("a_b_c_2024-02-09"));
    EXPECT_EQ(row.day, QStringLiteral("2024-02-09"));
    EXPECT_EQ(row.lightSleepDuration, 480);
    EXPECT_EQ(row.totalSleepDuration, 480);
    EXPECT_EQ(row.timeInBed, 480);
    EXPECT_DOUBLE_EQ(row.sleepEfficiency.value_or(0), 100.0);
    EXPECT_FALSE(row.remSleepDuration.has_value());
    EXPECT_FALSE(row.awakeDuration.has_value());

    const std::optional<Value> hypnogram = Value::parseJson(row.hypnogramJson.value_or(QString()).toUtf8());
    ASSERT_TRUE(hypnogram);
    const ValueMap &points = hypnogram->asMap();
    // Every five minutes from 23:00 to 06:55, plus 07:00.
    ASSERT_EQ(points.size(), 97u);
    EXPECT_EQ(points.keys().front(), QStringLiteral("2024-02-09T23:00:00.000"));
    EXPECT_EQ(points.keys().back(), QStringLiteral("2024-02-10T07:00:00.000"));
    EXPECT_EQ(points.value(QStringLiteral("2024-02-10T06:55:00.000")), Value(QStringLiteral("light")));
    EXPECT_TRUE(appleHealthSleepsTable().validateIntegrity(rows[0], true).empty());
}

// Five hours behind UTC, for example, 23:00 on the 9th is 04:00 UTC on the 10th. Taking the date
// without converting to local time first would put the night on the wrong day and change its id.
TEST(AppleHealthSleepProcessor, InstantsGivenInUtcFallOnTheirLocalDay)
{
    // The export bridge hands its instants over in UTC; the session is still the local night's.
    const auto rows = AppleHealthSleepProcessor::processSleepData({appleSleepPoint(
        "SLEEP_IN_BED", appleSleepAt(9, 23, 0).toUTC(), appleSleepAt(10, 7, 0).toUTC(), "a.b.c")});
    ASSERT_EQ(rows.size(), 1u);
    const AppleHealthSleep row = appleSleepRowOf(rows[0]);
    EXPECT_EQ(row.id, QStringLiteral("a_b_c_2024-02-09"));
    EXPECT_EQ(row.day, QStringLiteral("2024-02-09"));
    // The raw-data summary writes the same local times as the hypnogram's keys.
    const std::optional<Value> hypnogram = Value::parseJson(row.hypnogramJson.value_or(QString()).toUtf8());
    ASSERT_TRUE(hypnogram);
    EXPECT_TRUE(hypnogram->asMap().contains(QStringLiteral("2024-02-09T23:00:00.000")));
    const std::optional<Value> summary = Value::parseJson(row.healthDataJson.value_or(QString()).toUtf8());
    ASSERT_TRUE(summary);
    EXPECT_EQ((*summary)["date_range"]["start"], Value(QStringLiteral("2024-02-09T23:00:00.000")));
    EXPECT_EQ((*summary)["date_range"]["end"], Value(QStringLiteral("2024-02-10T07:00:00.000")));
}

// Once real stages exist, the in-bed sample no longer counts as sleep; it still widens the span of
// the session.
TEST(AppleHealthSleepProcessor, StagesWinOverInBed)
{
    const auto rows = AppleHealthSleepProcessor::processSleepData({
        appleSleepPoint("SLEEP_IN_BED", appleSleepAt(10, 0, 30), appleSleepAt(10, 7, 30)),
        appleSleepPoint("SLEEP_DEEP", appleSleepAt(10, 0, 45), appleSleepAt(10, 2, 0)),
        appleSleepPoint("SLEEP_REM", appleSleepAt(10, 2, 0), appleSleepAt(10, 3, 4, 59)),
        appleSleepPoint("SLEEP_UNKNOWN", appleSleepAt(10, 3, 30), appleSleepAt(10, 3, 40)),
        appleSleepPoint("SLEEP_AWAKE", appleSleepAt(10, 7, 0), appleSleepAt(10, 7, 10)),
    });
    ASSERT_EQ(rows.size(), 1u);
    const AppleHealthSleep row = appleSleepRowOf(rows[0]);
    // 00:45 to 02:00.
    EXPECT_EQ(row.deepSleepDuration, 75);
    // Whole minutes are counted and the remaining seconds dropped, not rounded up.
    EXPECT_EQ(row.remSleepDuration, 64);   // 64 min 59 s
    EXPECT_FALSE(row.lightSleepDuration.has_value());
    EXPECT_EQ(row.awakeDuration, 10);
    // Deep 75 plus REM 64; the ten awake minutes and the unknown sample are left out.
    EXPECT_EQ(row.totalSleepDuration, 139);
    // The span from the first start to the latest end (the in-bed sample's 07:30).
    EXPECT_EQ(row.timeInBed, 420);
    EXPECT_EQ(row.bedtimeEnd, appleSleepAt(10, 7, 30));
    const std::optional<Value> hypnogram = Value::parseJson(row.hypnogramJson.value_or(QString()).toUtf8());
    ASSERT_TRUE(hypnogram);
    // At 00:30 there is just the in-bed sample, which adds no points when stages are present.
    EXPECT_FALSE(hypnogram->asMap().contains(QStringLiteral("2024-02-10T00:30:00.000")));
    // Where deep ends and REM begins, the later sample's phase holds.
    EXPECT_EQ(hypnogram->asMap().value(QStringLiteral("2024-02-10T02:00:00.000")), Value(QStringLiteral("rem")));

    const std::optional<Value> summary = Value::parseJson(row.healthDataJson.value_or(QString()).toUtf8());
    ASSERT_TRUE(summary);
    // Counts the samples as given, including the in-bed and unknown ones that add nothing to the
    // total.
    EXPECT_EQ((*summary)["data_points_count"], Value(5));
    EXPECT_EQ((*summary)["unique_sources"].size(), 1u);
    EXPECT_EQ((*summary)["date_range"]["start"], Value(QStringLiteral("2024-02-10T00:30:00.000")));
}

// Awake is not a sleep stage, so the in-bed samples are added up: 60 + 60 = 120 minutes. The span
// from 00:00 to 04:00 would give 240, which is the rule used when stages are present.
TEST(AppleHealthSleepProcessor, InBedAndAwakeOnlyUseTheSumOfInBed)
{
    const auto rows = AppleHealthSleepProcessor::processSleepData({
        appleSleepPoint("SLEEP_IN_BED", appleSleepAt(10, 0, 0), appleSleepAt(10, 1, 0)),
        appleSleepPoint("SLEEP_AWAKE", appleSleepAt(10, 1, 0), appleSleepAt(10, 1, 30)),
        appleSleepPoint("SLEEP_IN_BED", appleSleepAt(10, 3, 0), appleSleepAt(10, 4, 0)),
    });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(appleSleepRowOf(rows[0]).timeInBed, 120);
}

// The first two samples touch at midnight and share a source, yet become two sessions because the
// date of each sample's own start decides. The rows follow the order of the input: sorted by id,
// phone would come before watch.
TEST(AppleHealthSleepProcessor, SessionsBySourceAndStartDate)
{
    const auto rows = AppleHealthSleepProcessor::processSleepData({
        appleSleepPoint("SLEEP_LIGHT", appleSleepAt(9, 23, 0), appleSleepAt(10, 0, 0), "watch"),
        appleSleepPoint("SLEEP_LIGHT", appleSleepAt(10, 0, 0), appleSleepAt(10, 1, 0), "watch"),
        appleSleepPoint("SLEEP_LIGHT", appleSleepAt(9, 23, 0), appleSleepAt(10, 1, 0), "phone"),
    });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(appleSleepRowOf(rows[0]).id, QStringLiteral("watch_2024-02-09"));
    EXPECT_EQ(appleSleepRowOf(rows[1]).id, QStringLiteral("watch_2024-02-10"));
    EXPECT_EQ(appleSleepRowOf(rows[2]).id, QStringLiteral("phone_2024-02-09"));
}

} // namespace
} // namespace zavoriz
