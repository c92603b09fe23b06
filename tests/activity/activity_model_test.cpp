/*
 * Checks how a daily activity record turns into a keyed map, a domain-prefixed row, JSON and text,
 * and when two records count as equal. The tests start from the same Garmin-style record, built
 * afresh on each call, and change single fields to see which outputs or comparisons react. No
 * database is involved. Dates are local midnights, so expected milliseconds are computed through
 * the date helper and do not depend on the machine's time zone.
 */
#include "activity/activity_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zavoriz;

namespace {

// Local time matters here: the same instant in UTC counts as another date in the equality test,
// and the text output marks it with a Z.
QDateTime localDay(int month, int day)
{
    return QDateTime(QDate(2024, month, day), QTime(0, 0), Qt::LocalTime);
}

// Sets no heart rates, samples, score or MET minutes, so the tests can tell an absent value from a
// recorded one.
DailyActivity garminDay()
{
    DailyActivity activity;
    activity.date = localDay(3, 5);
    activity.integration = QStringLiteral("garmin");
    activity.steps = 12000;
    activity.stepsTarget = 10000;
    activity.caloriesActive = 500;
    activity.caloriesTotal = 2200;
    activity.activeTimeMinutes = 60;
    activity.equivalentWalkingDistanceMeters = 8765;
    return activity;
}

TEST(DailyActivityModel, MapHasEveryKeyInOrderWithNullHeartRatesAndEmptySamples)
{
    const Value map = garminDay().toMap();
    // Comparing vectors fixes the order as well as the set of keys, so a key added to or moved
    // within toMap() fails here.
    EXPECT_EQ(map.asMap().keys(),
              (std::vector<QString>{"date", "integration", "steps", "steps_target", "calories_active", "calories_total",
                                    "calories_target", "sedentary_met_minutes", "resting_time", "non_wear_time",
                                    "medium_activity_time", "medium_activity_met_minutes", "high_activity_met_minutes",
                                    "high_activity_time", "low_activity_time", "low_activity_met_minutes",
                                    "inactivity_alerts", "equivalent_walking_distance_meters", "target_meters",
                                    "sedentary_time", "average_met_minutes", "score", "activity_classes",
                                    "step_samples", "met_samples", "hr_samples", "average_heart_rate",
                                    "max_heart_rate", "min_heart_rate", "active_time_minutes"}));
    EXPECT_EQ(map["date"], Value(localDay(3, 5).toMSecsSinceEpoch()));
    // Garmin gives no MET minutes and no score: absent, never 0; a recorded real stays real.
    EXPECT_TRUE(map["average_met_minutes"].isNull());
    EXPECT_TRUE(map["score"].isNull());
    DailyActivity recorded = garminDay();
    recorded.averageMetMinutes = 0.0;
    EXPECT_TRUE(recorded.toMap()["average_met_minutes"].isDouble());
    EXPECT_TRUE(map["activity_classes"].isMap());
    EXPECT_EQ(map["activity_classes"].size(), 0u);
    for (const char *key : {"step_samples", "met_samples", "hr_samples"}) {
        EXPECT_TRUE(map[key].isList()) << key;
        EXPECT_EQ(map[key].size(), 0u) << key;
    }
    for (const char *key : {"average_heart_rate", "max_heart_rate", "min_heart_rate"})
        EXPECT_TRUE(map[key].isNull()) << key;
    EXPECT_TRUE(garminDay().toJson().startsWith("{\"date\":"));
}

TEST(DailyActivityModel, DomainPrefixedRowHasThirtyOneEntriesUnderTheIntegration)
{
    DailyActivity oura = garminDay();
    oura.integration = QStringLiteral("oura");
    const Value row = oura.toMapDomainPrefixed();
    // The 30 keys of toMap() plus domainType make 31. The ASSERT also stops the test before
    // front() could be called on an empty list.
    ASSERT_EQ(row.size(), 31u);
    const std::vector<QString> keys = row.asMap().keys();
    EXPECT_EQ(keys.front(), "domainType");
    EXPECT_EQ(row["domainType"], Value("activity"));
    EXPECT_EQ(row["oura.activity.date"], Value(localDay(3, 5).toMSecsSinceEpoch()));
    // Starts at 1 because domainType alone carries no prefix.
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_TRUE(keys[i].startsWith("oura.activity.")) << keys[i].toStdString();
}

TEST(DailyActivityModel, EqualityIgnoresActiveTimeSamplesAndHeartRates)
{
    const DailyActivity a = garminDay();
    DailyActivity b = garminDay();
    b.activeTimeMinutes = 999;
    b.averageHeartRate = 61;
    b.hrSamples.push_back(Value::map({{"time", Value(localDay(3, 5))}}));
    b.stepSamples.push_back({{localDay(3, 5), 10}});
    EXPECT_EQ(a, b);
    // Equal records must hash alike, or QSet and QHash lookups would miss them.
    EXPECT_EQ(qHash(a), qHash(b));
    // Steps do take part in equality; without this step a comparison that is true for everything
    // would pass.
    b.steps += 1;
    EXPECT_NE(a, b);
}

TEST(DailyActivityModel, ClassesFilledInAnotherOrderAreEqualAndHashAlike)
{
    DailyActivity a = garminDay();
    DailyActivity b = garminDay();
    // The same two slots, five minutes apart, go in by opposite orders, so comparison and hash
    // must depend on the content alone.
    a.activityClasses.insert(localDay(3, 5), 1);
    a.activityClasses.insert(localDay(3, 5).addSecs(300), 3);
    b.activityClasses.insert(localDay(3, 5).addSecs(300), 3);
    b.activityClasses.insert(localDay(3, 5), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // insert() on an existing key replaces its value: the slot goes from 1 to 2 and both maps
    // still hold two entries.
    b.activityClasses.insert(localDay(3, 5), 2);
    EXPECT_NE(a, b);
}

TEST(DailyActivityModel, NaNMetMinutesAndAUtcDateMakeRecordsDiffer)
{
    DailyActivity a = garminDay();
    DailyActivity b = garminDay();
    a.averageMetMinutes = b.averageMetMinutes = std::numeric_limits<double>::quiet_NaN();
    // NaN is unequal to itself, so two records with NaN differ. The next line still wants a record
    // to equal itself, which comparing field by field alone could not give.
    EXPECT_NE(a, b);
    EXPECT_EQ(a, a);
    DailyActivity utc = garminDay();
    // QDateTime's own == compares instants and would call these two dates equal, so the record has
    // to compare more than that.
    utc.date = garminDay().date.toUTC();
    EXPECT_NE(garminDay(), utc);
}

TEST(DailyActivityModel, TextNamesTheFieldsWithDatesRealsAndNulls)
{
    DailyActivity activity = garminDay();
    EXPECT_TRUE(activity.toString().contains("averageMetMinutes: null, score: null, "))
        << activity.toString().toStdString();
    activity.averageMetMinutes = 0.0;
    activity.score = 0;
    activity.activityClasses.insert(localDay(3, 5), 2);
    const QString text = activity.toString();
    EXPECT_TRUE(text.startsWith("DailyActivity(date: 2024-03-05 00:00:00.000, integration: garmin, steps: 12000, "
                                "stepsTarget: 10000,"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("averageMetMinutes: 0.0, score: 0, activityClasses: {2024-03-05 00:00:00.000: 2}, "
                              "averageHeartRate: null, maxHeartRate: null, minHeartRate: null)"))
        << text.toStdString();
    // Active minutes stay out of the text just as they stay out of equality.
    EXPECT_FALSE(text.contains("activeTimeMinutes"));
    activity.date = activity.date.toUTC();
    EXPECT_TRUE(activity.toString().contains("Z, integration"));
}

}  // namespace
