#include "data/icloud_backup_metadata.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

ICloudBackupMetadata sample()
{
    return {"device-1",
            QDateTime(QDate(2024, 1, 31), QTime(10, 15, 30, 123)),
            QString(64, 'a'),
            4096,
            20,
            QStringLiteral("Mac")};
}

TEST(ICloudBackupMetadata, SidecarRoundTripGivesAnEqualRecord)
{
    const ICloudBackupMetadata m = sample();
    EXPECT_EQ(m.toJsonString(),
              QByteArray(R"({"deviceId":"device-1","timestamp":"2024-01-31T10:15:30.123","dbChecksum":")") +
                  QByteArray(64, 'a') + R"(","dbSizeBytes":4096,"schemaVersion":20,"deviceName":"Mac"})");
    const auto a = ICloudBackupMetadata::fromJson(*Value::parseJson(m.toJsonString()));
    const auto b = ICloudBackupMetadata::fromJson(*Value::parseJson(m.toJsonString()));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, m);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(qHash(*a), qHash(*b));
}

TEST(ICloudBackupMetadata, DeviceNameAndTimeZoneTakePartInEquality)
{
    ICloudBackupMetadata noName = sample();
    noName.deviceName.reset();
    EXPECT_FALSE(noName == sample());
    EXPECT_FALSE(noName.toJson().contains("deviceName"));
    EXPECT_TRUE(noName.toString().endsWith(", deviceName: null)"));
    ICloudBackupMetadata utc = sample();
    utc.timestamp = utc.timestamp.toUTC();
    EXPECT_FALSE(utc == sample());
    EXPECT_TRUE(utc.toString().contains("Z, dbChecksum"));
}

TEST(ICloudBackupMetadata, TextForm)
{
    EXPECT_EQ(sample().toString(),
              "ICloudBackupMetadata(deviceId: device-1, timestamp: 2024-01-31 10:15:30.123, dbChecksum: " +
                  QString(64, 'a') + ", dbSizeBytes: 4096, schemaVersion: 20, deviceName: Mac)");
}

TEST(ICloudBackupMetadata, MissingOrMistypedKeysAreRejected)
{
    Value json = sample().toJson();
    json.asMap().remove("dbChecksum");
    EXPECT_FALSE(ICloudBackupMetadata::fromJson(json));
    Value wrong = sample().toJson();
    wrong["dbSizeBytes"] = "4096";
    EXPECT_FALSE(ICloudBackupMetadata::fromJson(wrong));
    EXPECT_FALSE(ICloudBackupMetadata::fromJson(Value::list({})));
}

} // namespace
} // namespace zavoriz
