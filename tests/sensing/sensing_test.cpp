#include "app/await_future.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_sensing_entity.h"
#include "sensing/bio_sensing_queries.h"
#include "sensing/oura/oura_sensing_entity.h"
#include "sensing/polar/polar_sensing_entity.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;
using zavoriz::testing::awaitFuture;

namespace {

QDateTime sensingDay(int day, int hour = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0), Qt::LocalTime);
}

PolarSensingEntity polarMeasurement(const QString &id, int day)
{
    PolarSensingEntity row;
    row.id = id;
    row.date = sensingDay(day);
    return row;
}

TEST(SensingModelForms, PolarBloodOxygenComesTwiceAndTheTimestampFallsBackToTheDate)
{
    PolarSensingEntity row = polarMeasurement("p", 5);
    row.bloodOxygenPercent = 97;
    row.temperatureCelsius = 36.4;
    const SensingModel polar = sensingFromPolar(row);
    EXPECT_EQ(polar.bloodOxygenPercent, 97);
    EXPECT_EQ(polar.spo2Percentage, 97.0);
    EXPECT_EQ(polar.timestamp, sensingDay(5));
    const Value map = polar.toMapDomainPrefixed();
    ASSERT_EQ(map.size(), 19u);
    EXPECT_EQ(map["domainType"], Value("sensing"));
    EXPECT_EQ(map["polar.sensing.spo2_percentage"], Value(97.0));
    EXPECT_EQ(map["polar.sensing.blood_oxygen_percent"], Value(97));
    EXPECT_EQ(map["polar.sensing.timestamp"], map["polar.sensing.date"]);
    EXPECT_TRUE(map["polar.sensing.vo2_max"].isNull());
    EXPECT_EQ(polar.toMap().asMap().keys().front(), "date");
    EXPECT_EQ(polar.toMap().asMap().keys().back(), "spo2_hrv_deviation_from_baseline");
    EXPECT_FALSE(polar.toMap().contains("integration"));

    const SensingModel without = sensingFromPolar(polarMeasurement("q", 5));
    EXPECT_FALSE(without.spo2Percentage.has_value());
    EXPECT_FALSE(without.bloodOxygenPercent.has_value());

    row.temperatureCelsius = 37.1;
    EXPECT_EQ(sensingFromPolar(row), polar);
    EXPECT_EQ(qHash(sensingFromPolar(row)), qHash(polar));
}

class SensingQuery : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
};

TEST_F(SensingQuery, OuraThenPolarNewestFirstBothEndsIncluded)
{
    EXPECT_TRUE(awaitFuture(getSensingForRange(database, sensingDay(1), sensingDay(9))).empty());
    // The table keys its rows on the timestamp, so a stored row always has one.
    OuraSensingEntity early{sensingDay(4), sensingDay(4), 41.0, 48.5, 97.5, 2.0};
    OuraSensingEntity late{sensingDay(6), sensingDay(6, 7), 40.0, std::nullopt, std::nullopt, std::nullopt};
    OuraSensingEntity outside{sensingDay(7), sensingDay(7), 39.0, std::nullopt, std::nullopt, std::nullopt};
    for (const OuraSensingEntity &row : {early, late, outside})
        insertRow(database, ouraSensingEntitiesTable(), row, OnConflict::Replace).waitForFinished();
    for (const auto &[id, day] : {std::pair{"p1", 5}, std::pair{"p2", 5}})
        insertRow(database, polarSensingEntitiesTable(), polarMeasurement(id, day), OnConflict::Replace)
            .waitForFinished();

    const std::vector<SensingModel> records = awaitFuture(getSensingForRange(database, sensingDay(4), sensingDay(6)));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].integration, "oura");
    EXPECT_EQ(records[0].timestamp, sensingDay(6, 7));
    EXPECT_EQ(records[1].timestamp, sensingDay(4));
    EXPECT_EQ(records[1].vo2Max, 48.5);
    EXPECT_EQ(records[2].integration, "polar");
    EXPECT_EQ(records[3].integration, "polar");
    EXPECT_TRUE(records[1].toMapDomainPrefixed()["oura.sensing.temperature_celsius"].isNull());
    const SensingModel withoutTimestamp =
        sensingFromOura(OuraSensingEntity{sensingDay(8), std::nullopt, 40.0, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(withoutTimestamp.toMapDomainPrefixed()["oura.sensing.timestamp"],
              Value(sensingDay(8).toMSecsSinceEpoch()));
}

}  // namespace
