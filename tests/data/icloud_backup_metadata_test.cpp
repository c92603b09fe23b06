/*
 * Checks the small JSON record that lies beside each backup copy: its exact text, reading it back,
 * equality, and the refusal of incomplete records. Each test starts from sample() and changes what
 * it is about. No file is touched; the link to real files is the copy's name, which backupFileName
 * derives from the record's timestamp.
 */
#include "data/icloud_backup_metadata.h"
#include "data/icloud_backup_service.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

// Has the optional device name set and a local time with milliseconds, so a loss of either shows
// in the round trip.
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
    // Without a name, the key is left out of the JSON, while the text form prints null.
    noName.deviceName.reset();
    EXPECT_FALSE(noName == sample());
    EXPECT_FALSE(noName.toJson().contains("deviceName"));
    EXPECT_TRUE(noName.toString().endsWith(", deviceName: null)"));
    ICloudBackupMetadata utc = sample();
    // The instant stays the same and only its time zone changes, so equality compares more than
    // the instant.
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

// A sidecar another machine wrote may give microseconds. They are dropped, never rounded: the
// copy's file name holds the second the backup began, and a time rounded up into the next second
// names a file that does not exist, so the restore would fail.
TEST(ICloudBackupMetadata, MicrosecondsAreDroppedAndKeepTheSecondOfTheCopysName)
{
    struct Case {
        const char *timestamp;
        QTime time;
        const char *fileName;
    };
    // The fraction is cut after three digits: .999600 gives 999 ms, where rounding would give
    // 03.000 and a name ending in 071503. A short fraction counts as decimals, so .5 is 500 ms.
    const Case cases[] = {
        {"2024-03-05T07:15:02.123456", QTime(7, 15, 2, 123), "zavoriz_backup_2024-03-05_071502.sqlite"},
        {"2024-03-05T07:15:02.999600", QTime(7, 15, 2, 999), "zavoriz_backup_2024-03-05_071502.sqlite"},
        {"2024-03-05T07:15:59.9999", QTime(7, 15, 59, 999), "zavoriz_backup_2024-03-05_071559.sqlite"},
        {"2024-03-05T07:15:02.5", QTime(7, 15, 2, 500), "zavoriz_backup_2024-03-05_071502.sqlite"},
    };
    for (const Case &c : cases) {
        Value json = sample().toJson();
        json["timestamp"] = QString::fromLatin1(c.timestamp);
        const std::optional<ICloudBackupMetadata> read = ICloudBackupMetadata::fromJson(json);
        ASSERT_TRUE(read) << c.timestamp;
        EXPECT_EQ(read->timestamp, QDateTime(QDate(2024, 3, 5), c.time)) << c.timestamp;
        EXPECT_EQ(backupFileName(read->timestamp), QString::fromLatin1(c.fileName)) << c.timestamp;
    }
}

TEST(ICloudBackupMetadata, MissingOrMistypedKeysAreRejected)
{
    Value json = sample().toJson();
    json.asMap().remove("dbChecksum");
    EXPECT_FALSE(ICloudBackupMetadata::fromJson(json));
    Value wrong = sample().toJson();
    // The digits are right but the type is text, and it is not converted.
    wrong["dbSizeBytes"] = "4096";
    EXPECT_FALSE(ICloudBackupMetadata::fromJson(wrong));
    EXPECT_FALSE(ICloudBackupMetadata::fromJson(Value::list({})));
}

} // namespace
} // namespace zavoriz
