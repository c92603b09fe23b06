/*
 * Pins the lists of metrics that can be queried for Oura, Garmin and Apple Health: their sizes,
 * order, flags and some of their texts. The Oura and Garmin lists are fixed, while the Apple
 * Health ones are generated from a source name, and for vitals also from the types given. Two
 * helpers reduce a list to its variable names or to a count of one flag, and the tests compare
 * those. Adding, removing or moving an entry in a fixed list means updating the numbers here.
 */
#include "integrations/apple_health/apple_health_querable_metrics.h"
#include "integrations/garmin/garmin_querable_metrics.h"
#include "integrations/oura/oura_querable_metrics.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace zavoriz;

namespace {

QStringList variablesOf(const QList<ZavorizQuerableMetric> &metrics)
{
    QStringList variables;
    for (const ZavorizQuerableMetric &metric : metrics)
        variables << metric.variable;
    return variables;
}

// The flag is passed as a pointer to member, so one loop serves both the intra-day and the
// categorizable counts.
int countWhere(const QList<ZavorizQuerableMetric> &metrics, bool ZavorizQuerableMetric::*flag)
{
    int n = 0;
    for (const ZavorizQuerableMetric &metric : metrics)
        n += metric.*flag ? 1 : 0;
    return n;
}

TEST(OuraCatalogue, FiftyFiveEntriesUnderTheirDomains)
{
    const QList<ZavorizQuerableMetric> sleep = querableOuraSleepMetrics();
    EXPECT_EQ(sleep.size() + quearableOuraStressMetrics().size() + querableOuraSensingMetrics().size() +
                  querableOuraActivityMetrics().size(),
              55);
    EXPECT_EQ(sleep.size(), 26);
    EXPECT_EQ(countWhere(sleep, &ZavorizQuerableMetric::isIntraDay), 4);
    EXPECT_EQ(countWhere(sleep, &ZavorizQuerableMetric::isCategorizable), 5);
    EXPECT_EQ(countWhere(querableOuraActivityMetrics(), &ZavorizQuerableMetric::isIntraDay), 1);
    EXPECT_EQ(querableOuraActivityMetrics().last(),
              (ZavorizQuerableMetric{"oura.activity.hr_samples",
                                     "Heart rate samples during the day. These are the 24/7 hr samples.", true, true}));
    // Taking the address of the call's result works because these functions return references to
    // lists that outlive the call; returning by value would not compile here.
    for (const auto *table : {&quearableOuraStressMetrics(), &querableOuraSensingMetrics()}) {
        EXPECT_EQ(countWhere(*table, &ZavorizQuerableMetric::isIntraDay), 0);
        EXPECT_EQ(countWhere(*table, &ZavorizQuerableMetric::isCategorizable), 0);
    }
    QSet<QString> unique;
    for (const auto *table : {&querableOuraSleepMetrics(), &quearableOuraStressMetrics(), &querableOuraSensingMetrics(),
                              &querableOuraActivityMetrics()}) {
        for (const QString &variable : variablesOf(*table)) {
            EXPECT_TRUE(variable.startsWith(QLatin1String("oura."))) << variable.toStdString();
            unique.insert(variable);
        }
    }
    // The list sizes also add up to 55, so an equal number of distinct names proves that no
    // variable appears twice, even across domains.
    EXPECT_EQ(unique.size(), 55);
}

TEST(GarminCatalogue, HundredAndFourEntriesSleepTrainingActivityStress)
{
    const QList<ZavorizQuerableMetric> &all = querableGarminMetrics();
    // An ASSERT, because the fixed indexes below would run past the end of a shorter list.
    ASSERT_EQ(all.size(), 104);
    EXPECT_EQ(querableGarminTrainingColumns().size(), 41);
    EXPECT_EQ(querableGarminTrainingColumns().first().variable, "garmin.training.distance");
    EXPECT_EQ(querableGarminTrainingColumns().last().variable, "garmin.training.aerobic_training_effect");
    const QStringList variables = variablesOf(all);
    EXPECT_EQ(variables[0], "garmin.sleep.hr_average");
    // The positions pin how the domains are joined: training starts at 28 and has 41 entries, so
    // activity starts at 28 + 41 = 69.
    EXPECT_EQ(variables[28], "garmin.training.distance");
    EXPECT_EQ(variables[69], "garmin.activity.steps");
    EXPECT_EQ(variables[98], "garmin.stress.stress_high");
    QStringList intraDay;
    for (const ZavorizQuerableMetric &metric : all) {
        if (metric.isIntraDay)
            intraDay << metric.variable;
        EXPECT_FALSE(metric.variable.contains(QLatin1String("oura"))) << metric.variable.toStdString();
    }
    // Compared as a list, so the order of the intra-day metrics in the catalogue matters as well
    // as which ones they are.
    EXPECT_EQ(intraDay, (QStringList{"garmin.sleep.spo2_samples", "garmin.sleep.respiration_samples",
                                     "garmin.training.position_samples", "garmin.training.hr_samples",
                                     "garmin.activity.hr_samples", "garmin.stress.stress_level_samples",
                                     "garmin.stress.body_battery_samples"}));
    EXPECT_EQ(countWhere(querableGarminSleepColumns(), &ZavorizQuerableMetric::isCategorizable), 9);
    EXPECT_EQ(countWhere(querableGarminTrainingColumns(), &ZavorizQuerableMetric::isCategorizable), 2);
    EXPECT_EQ(countWhere(querableGarminActivityColumns(), &ZavorizQuerableMetric::isCategorizable), 2);
    EXPECT_EQ(QSet<QString>(variables.begin(), variables.end()).size(), 104);
    EXPECT_TRUE(variables.contains("garmin.training.hr_zone_8"));
    EXPECT_TRUE(variables.contains("garmin.training.pace_zone_5"));
    const qsizetype unmeasurable = variables.indexOf("garmin.sleep.unmeasurable_sleep");
    // indexOf gives -1 when the name is missing, and stopping here keeps that from being used as
    // an index.
    ASSERT_GE(unmeasurable, 0);
    EXPECT_EQ(all[unmeasurable].description, "Sleep duration that could not be measured");
}

TEST(AppleHealthCatalogue, TheSourceKeyInTheVariableAndTheNameInTheDescription)
{
    const QList<ZavorizQuerableMetric> activity = generateAppleHealthActivityMetrics(QStringLiteral("my iphone 15"));
    ASSERT_EQ(activity.size(), 10);
    EXPECT_EQ(activity[0], (ZavorizQuerableMetric{"health_my_iphone_15.activity.steps",
                                                  "Daily Steps (from my iphone 15)", false, false}));
    EXPECT_EQ(generateAppleHealthSleepMetrics(QStringLiteral("Apple Watch")).size(), 13);
    EXPECT_EQ(variablesOf(generateAppleHealthSleepMetrics(QStringLiteral("Apple Watch"))),
              variablesOf(generateAppleHealthSleepMetrics(QStringLiteral("apple-watch"))));
    const QList<ZavorizQuerableMetric> workouts = generateAppleHealthWorkoutMetrics(QStringLiteral("watch"));
    ASSERT_EQ(workouts.size(), 9);
    EXPECT_EQ(countWhere(workouts, &ZavorizQuerableMetric::isCategorizable), 1);
    EXPECT_TRUE(workouts[1].isCategorizable);
    EXPECT_EQ(workouts[1].variable, QStringLiteral("health_watch.training.type"));
    EXPECT_TRUE(generateAppleHealthSleepMetrics(QStringLiteral("??"))[0].variable.startsWith(QLatin1String("health_.sleep.")));
}

// Three types go in and four metrics come out: heart_rate and RESTING_HEART_RATE are skipped
// whatever their case, and HRV_SDNN gives four statistics, with the average first, the maximum
// second and the count last. The type is lower-cased in the variable.
TEST(AppleHealthCatalogue, VitalsSkipTheHeartRatesTheOtherDomainsCarry)
{
    const QList<ZavorizQuerableMetric> vitals = generateAppleHealthVitalsMetrics(
        QStringLiteral("watch"), {"heart_rate", "HRV_SDNN", "RESTING_HEART_RATE"});
    ASSERT_EQ(vitals.size(), 4);
    EXPECT_EQ(vitals[0], (ZavorizQuerableMetric{"health_watch.sensing.hrv_sdnn_avg",
                                                "Average Heart Rate Variability (from watch)", false, false}));
    EXPECT_EQ(vitals[3].variable, QStringLiteral("health_watch.sensing.hrv_sdnn_count"));
    EXPECT_EQ(vitals[3].description, QStringLiteral("Heart Rate Variability Sample Count (from watch)"));
    // "Heart Rate" with a space is not one of the two skipped texts.
    const QList<ZavorizQuerableMetric> spaced = generateAppleHealthVitalsMetrics(QStringLiteral("watch"), {"Heart Rate"});
    ASSERT_EQ(spaced.size(), 4);
    // The space turns into an underscore in the variable, so this type ends up with the heart_rate
    // name although the skip did not catch it.
    EXPECT_EQ(spaced[1].variable, QStringLiteral("health_watch.sensing.heart_rate_max"));
    EXPECT_EQ(spaced[1].description, QStringLiteral("Max Heart Rate (from watch)"));
    EXPECT_TRUE(generateAppleHealthVitalsMetrics(QStringLiteral("watch"), {}).isEmpty());
}

// Every underscore becomes a space and runs are not merged, so "a__b" keeps two spaces, unlike in
// a source key. BLOOD is lowered to "Blood", while VO2 keeps its capitals.
TEST(AppleHealthCatalogue, DisplayNamesOfOtherTypesAreTitleCased)
{
    EXPECT_EQ(appleHealthVitalsDisplayName(QStringLiteral("body_temperature")), QStringLiteral("Body Temperature"));
    EXPECT_EQ(appleHealthVitalsDisplayName(QStringLiteral("VO2_max")), QStringLiteral("VO2 Max"));
    EXPECT_EQ(appleHealthVitalsDisplayName(QStringLiteral("BLOOD_OXYGEN")), QStringLiteral("Blood Oxygen"));
    EXPECT_EQ(appleHealthVitalsDisplayName(QStringLiteral("a__b")), QStringLiteral("A  B"));
}

}  // namespace
