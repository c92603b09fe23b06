/*
 * Checks how table descriptors turn records into SQL text, column maps, JSON and readable text,
 * and back into records. Most cases work purely in memory: a record goes through toColumns() or
 * toJson(), and a column map comes back through map() or tryMap(). Where a write matters, the test
 * opens its own in-memory database and must first run the table's createStatement(), because no
 * migrations are run here. Partial rows travel as companions, which validateIntegrity() examines
 * by field before a write is accepted. The descriptors are shared objects reached through accessor
 * functions, so the tests read them and never alter them.
 */
#include "data/schema.h"
#include "data/table.h"
#include "data/table_statements.h"
#include "data/tables/abstract_tag.h"
#include "data/tables/apple_health_sleep.h"
#include "data/tables/custom_metric_manual_input_value.h"
#include "data/tables/device_entity.h"
#include "data/tables/garmin_sleep.h"
#include "data/tables/garmin_stress_entity.h"
#include "data/tables/generic_period_entity.h"
#include "data/tables/oura_sensing_entity.h"
#include "data/tables/oura_sleep.h"
#include "data/tables/polar_sleep.h"
#include "data/tables/session_lap.h"
#include "data/tables/session_link_entity.h"
#include "data/tables/tag.h"
#include "data/tables/template_tag.h"
#include "data/tables/training_session_entity.h"
#include "data/tables/training_session_session_entity.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zavoriz {
namespace {

// One table with the exact statement it must produce. `name` becomes part of the test's name, so
// it has to be unique and may hold only letters, digits and underscores.
struct CreateCase {
    const char *name;
    const TableInfo *table;
    const char *statement;
};

class CreateStatement : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateStatement, IsBuiltFromTheDescriptor)
{
    // The whole text is compared, so a changed column order, quote or space fails as surely as a
    // changed type.
    EXPECT_EQ(GetParam().table->createStatement().toStdString(), GetParam().statement);
}

// The cases cover the forms a key can take. An auto-increment id carries its key inside the column
// and gets no closing PRIMARY KEY clause; text ids get that clause; generic_period_entities has a
// key of three columns whose order (type, integration, timestamp) differs from the order in which
// the columns are declared. Optional columns are written with an explicit NULL, and template_tags
// adds a reference to another table.
INSTANTIATE_TEST_SUITE_P(
    Tables, CreateStatement,
    ::testing::Values(
        CreateCase{
            "devices", &devicesTable(),
            R"(CREATE TABLE IF NOT EXISTS "devices" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "serial_number" TEXT NOT NULL, "manufacturer" TEXT NOT NULL, "product" TEXT NOT NULL, "device_type" TEXT NOT NULL);)"},
        CreateCase{
            "tags", &tagsTable(),
            R"(CREATE TABLE IF NOT EXISTS "tags" ("id" TEXT NOT NULL, "abstract_tag_id" TEXT NOT NULL, "start_time" INTEGER NOT NULL, "end_time" INTEGER NOT NULL, "start_day" INTEGER NOT NULL, "end_day" INTEGER NOT NULL, "session_id" TEXT NULL, "comment" TEXT NULL, "integration" TEXT NOT NULL, PRIMARY KEY ("id"));)"},
        CreateCase{
            "abstract_tags", &abstractTagsTable(),
            R"(CREATE TABLE IF NOT EXISTS "abstract_tags" ("id" TEXT NOT NULL, "tag_type_code" TEXT NOT NULL, "custom_name" TEXT NULL, "integration" TEXT NOT NULL, "color" TEXT NOT NULL, PRIMARY KEY ("id"));)"},
        CreateCase{
            "template_tags", &templateTagsTable(),
            R"(CREATE TABLE IF NOT EXISTS "template_tags" ("id" TEXT NOT NULL, "template_id" TEXT NOT NULL, "abstract_tag_id" TEXT NOT NULL REFERENCES abstract_tags (id), "created_date" INTEGER NOT NULL, PRIMARY KEY ("id"));)"},
        CreateCase{
            "session_links", &sessionLinksTable(),
            R"(CREATE TABLE IF NOT EXISTS "session_links" ("id" TEXT NOT NULL, "planned_session_id" TEXT NOT NULL, "training_session_id" TEXT NOT NULL, "link_type" INTEGER NOT NULL, "created_date" INTEGER NOT NULL, "notes" TEXT NULL, PRIMARY KEY ("id"));)"},
        CreateCase{
            "custom_metric_manual_input_values", &customMetricManualInputValuesTable(),
            R"(CREATE TABLE IF NOT EXISTS "custom_metric_manual_input_values" ("id" TEXT NOT NULL, "datetime" INTEGER NOT NULL, "metric_name" TEXT NOT NULL, "type" TEXT NOT NULL, "value" TEXT NOT NULL, "training_session_id" TEXT NULL, PRIMARY KEY ("id"));)"},
        CreateCase{
            "generic_period_entities", &genericPeriodEntitiesTable(),
            R"(CREATE TABLE IF NOT EXISTS "generic_period_entities" ("timestamp" INTEGER NOT NULL, "value" REAL NOT NULL, "type" INTEGER NOT NULL, "integration" INTEGER NOT NULL, PRIMARY KEY ("type", "integration", "timestamp"));)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TableLayer, AllSchemaEntitiesListsTheTwentyFiveTablesInCreationOrder)
{
    // Both the names and their order count, so a new table has to be entered here at the position
    // where it is created.
    const QStringList expected = {"oura_sleeps",
                                  "devices",
                                  "training_sessions",
                                  "training_session_sessions",
                                  "training_session_laps",
                                  "polar_sleeps",
                                  "garmin_sleeps",
                                  "apple_health_sleeps",
                                  "apple_health_workouts",
                                  "apple_health_vitals",
                                  "apple_health_activities",
                                  "oura_activity_summary",
                                  "tags",
                                  "abstract_tags",
                                  "oura_stress_entities",
                                  "oura_sensing_entities",
                                  "polar_activity_summary",
                                  "polar_cardio_load_entities",
                                  "polar_sensing_entities",
                                  "garmin_daily_activity_entities",
                                  "garmin_stress_entities",
                                  "custom_metric_manual_input_values",
                                  "generic_period_entities",
                                  "session_links",
                                  "template_tags"};
    QStringList names;
    // The sum over all tables notices a column added or lost in a table whose full statement is
    // not spelled out in this suite.
    size_t columns = 0;
    for (const TableInfo *t : allSchemaEntities()) {
        names << t->actualTableName();
        columns += t->columnInfos().size();
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(columns, 470u);
    // Compares addresses, not contents: the list must hold the very object that devicesTable()
    // returns.
    EXPECT_EQ(allSchemaEntities().at(1), &devicesTable()); // the same descriptor every time
}

TEST(TableLayer, LapAndSubSessionStatementsEndWithTheirLastColumnAndKey)
{
    // These tables are too wide to spell out, so only telling fragments are compared. The last
    // column followed directly by the key clause shows that the statement was not cut short.
    EXPECT_TRUE(trainingSessionLapsTable().createStatement().endsWith(
        QStringLiteral("\"hr_max\" INTEGER NULL, PRIMARY KEY (\"id\"));")));
    EXPECT_TRUE(trainingSessionSessionsTable().createStatement().endsWith(
        QStringLiteral("\"aerobic_training_effect\" REAL NULL, PRIMARY KEY (\"id\"));")));
    // A boolean column is an INTEGER in SQLite, and the CHECK limits it to 0 and 1.
    EXPECT_TRUE(ouraSleepsTable().createStatement().contains(
        QStringLiteral("\"low_battery_alert\" INTEGER NOT NULL CHECK (\"low_battery_alert\" IN (0, 1))")));
    EXPECT_TRUE(trainingSessionsTable().createStatement().contains(
        QStringLiteral("\"device_id\" INTEGER NOT NULL REFERENCES devices (id)")));
}

TEST(TableLayer, DateTimesAreStoredAsWholeSecondsTruncatedTowardZero)
{
    // A negative instant shows the direction of rounding: -1500 ms becomes -1 s, where rounding
    // down would give -2.
    EXPECT_EQ(dateTimeToSeconds(QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC)), -1);
    const QDateTime withMillis = QDateTime::fromMSecsSinceEpoch(1706696130999);
    TemplateTag tag{"t_a", "t", "a", withMillis};
    // 1706696130999 ms is one millisecond short of the next second, yet gives 1706696130, so
    // nothing is rounded up.
    EXPECT_EQ(templateTagsTable().toColumns(tag).value("created_date"), Value(1706696130LL));

    const TemplateTag back = templateTagsTable().map(templateTagsTable().toColumns(tag));
    EXPECT_EQ(back.createdDate.toMSecsSinceEpoch(), 1706696130000);
    // The column holds a bare number of seconds with no zone, so the reading side chooses local
    // time.
    EXPECT_EQ(back.createdDate.timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(back == tag); // the sub-second part is gone
}

TEST(TableLayer, NullFieldsAreLeftOutOfColumnsButKeptInJson)
{
    Tag tag;
    tag.id = "tag1";
    tag.abstractTagId = "kind";
    tag.startTime = tag.endTime = tag.startDay = tag.endDay = QDateTime::fromSecsSinceEpoch(1000);
    tag.integration = "zavoriz";
    const ValueMap columns = tagsTable().toColumns(tag);
    // Nine fields less the unset session id and comment leave seven columns. An upsert built from
    // such a map therefore does not touch the columns that are missing from it.
    EXPECT_EQ(columns.size(), 7u);
    EXPECT_FALSE(columns.contains("session_id"));
    const Value json = tagsTable().toJson(tag);
    // The JSON form keeps all nine keys, in column order and not sorted.
    EXPECT_EQ(json.asMap().keys(),
              (std::vector<QString>{"id", "abstractTagId", "startTime", "endTime", "startDay", "endDay",
                                    "sessionId", "comment", "integration"}));
    EXPECT_TRUE(json["sessionId"].isNull());
    // JSON carries milliseconds: the 1000 seconds set above become 1000000.
    EXPECT_EQ(json["startTime"], Value(1000000LL));
}

// The sleep rows' JSON forms carry the providers' own keys, in column order.
TEST(TableLayer, SleepTablesUseTheProvidersJsonKeys)
{
    // Snake case and camel case stand side by side in this list (average_heart_rate next to
    // minHeartRate), so the keys cannot be derived from the field names by one rule. Each is
    // matched exactly, position included.
    const std::vector<QString> oura{
        "id", "average_breath", "average_heart_rate", "minHeartRate", "maxHeartRate", "average_hrv",
        "minHrv", "maxHrv", "awake_time", "bedtime_end", "bedtime_start", "day", "deep_sleep_duration",
        "efficiency", "heart_rate_start", "heart_rate", "heart_rate_interval", "hrv", "hrv_start",
        "hrv_interval", "latency", "light_sleep_duration", "low_battery_alert", "lowest_heart_rate",
        "movement_30_sec", "period", "readiness_score", "readiness_score_activity_balance",
        "readiness_score_body_temperature", "readiness_score_hrv_balance",
        "readiness_score_previous_day_activity", "readiness_score_previous_night",
        "readiness_score_recovery_index", "readiness_score_resting_heart_rate",
        "readiness_score_sleep_balance", "sleep_score", "sleep_score_deep_sleep", "sleep_score_efficiency",
        "sleep_score_latency", "sleep_score_rem_sleep", "sleep_score_restfulness", "sleep_score_timing",
        "sleep_score_total_sleep", "temperature_deviation", "temperature_trend_deviation",
        "readiness_score_delta", "rem_sleep_duration", "restless_periods", "sleep_phase_5_min",
        "sleep_score_delta", "time_in_bed", "total_sleep_duration", "type"};
    // A default record is enough here, because toJson() writes a key for a field that has no value
    // too.
    EXPECT_EQ(tableOf<OuraSleep>().toJson(OuraSleep{}).asMap().keys(), oura);
    const std::vector<QString> polar{
        "date", "sleep_start_time", "sleep_end_time", "device_id", "continuity", "continuityClass",
        "light_sleep", "deep_sleep", "rem_sleep", "unrecognized_sleep_stage", "sleep_score",
        "total_interruption_duration", "short_interruption_duration", "long_interruption_duration",
        "sleep_charge", "sleep_goal", "sleep_rating", "sleep_cycles", "group_duration_score",
        "group_solidity_score", "group_regeneration_score", "hypnogram", "heartRateSamples",
        "heart_rate_avg", "heart_rate_min", "heart_rate_max", "beat_to_beat_avg", "beat_to_beat_min",
        "beat_to_beat_max", "heart_rate_variability_avg", "heart_rate_variability_min",
        "heart_rate_variability_max", "breathing_rate_avg", "breathing_rate_min", "breathing_rate_max",
        "nightly_recharge_status", "ans_charge", "ans_charge_status", "hrv_samples", "breathing_samples"};
    EXPECT_EQ(tableOf<PolarSleep>().toJson(PolarSleep{}).asMap().keys(), polar);
    // The Apple Health and Garmin tables name their JSON keys after their fields.
    const std::vector<QString> appleHealth{
        "id", "bedtimeStart", "bedtimeEnd", "day", "totalSleepDuration", "remSleepDuration", "deepSleepDuration",
        "lightSleepDuration", "awakeDuration", "timeInBed", "sleepEfficiency", "sourceDeviceId", "sourceName",
        "recordingMethod", "hypnogramJson", "healthDataJson"};
    EXPECT_EQ(tableOf<AppleHealthSleep>().toJson(AppleHealthSleep{}).asMap().keys(), appleHealth);
    const std::vector<QString> garmin{
        "summaryId", "calendarDate", "durationInSeconds", "totalNapDurationInSeconds", "startTime", "endTime",
        "startTimeOffsetInSeconds", "unmeasurableSleepInSeconds", "deepSleepDurationInSeconds",
        "lightSleepDurationInSeconds", "remSleepInSeconds", "awakeDurationInSeconds", "sleepLevelsMap", "validation",
        "timeOffsetSleepSpo2", "timeOffsetSleepRespiration", "hrvAverage", "hrvMin", "hrvMax", "hrvSamples",
        "stressAverage", "stressMin", "stressMax", "stressSamples", "heartRateSamples", "overallSleepScoreValue",
        "overallSleepScoreQualifier", "sleepScore", "sleepScoreDuration", "sleepScoreStress", "sleepScoreAwakeCount",
        "sleepScoreRemPercentage", "sleepScoreRestlessness", "sleepScoreLightPercentage", "sleepScoreDeepPercentage"};
    EXPECT_EQ(tableOf<GarminSleep>().toJson(GarminSleep{}).asMap().keys(), garmin);
    // A renamed key must still carry its own field: the start is set through the record and read
    // under the provider's key, as 1704153600 s times 1000.
    OuraSleep sleep;
    sleep.bedtimeStart = QDateTime::fromSecsSinceEpoch(1704153600);
    EXPECT_EQ(tableOf<OuraSleep>().toJson(sleep)["bedtime_start"], Value(1704153600000LL));
}

TEST(TableLayer, EnumerationJsonFollowsItsTable)
{
    SessionLinkEntity link{"l1",        "p1", "s1", SessionLinkType::Manual, QDateTime::fromSecsSinceEpoch(5),
                           std::nullopt};
    // For this table the JSON form and the column both hold the enumeration's number, 1 for
    // Manual; only the readable text uses the name.
    EXPECT_EQ(sessionLinksTable().toJson(link)["linkType"], Value(1));
    EXPECT_EQ(sessionLinksTable().toColumns(link).value("link_type"), Value(1));
    EXPECT_TRUE(sessionLinksTable().toString(link).contains("linkType: SessionLinkType.manual"));

    GenericPeriodEntity sample{QDateTime::fromSecsSinceEpoch(60), 72.5, GenericPeriodType::Met, 0};
    // Here the two forms differ: the column stores 1, while JSON holds the name "met". Code that
    // reads this JSON must not expect a number.
    EXPECT_EQ(genericPeriodEntitiesTable().toColumns(sample).value("type"), Value(1));
    EXPECT_EQ(genericPeriodEntitiesTable().toJson(sample)["type"], Value("met"));
    EXPECT_TRUE(genericPeriodEntitiesTable().toString(sample).contains("type: GenericPeriodType.met"));
}

TEST(TableLayer, MapReadsPrefixedLabelsAndRejectsNullInRequiredColumns)
{
    // The row holds both d.id = 3 and a bare id = 99, as a join can produce. With the prefix "d"
    // the mapping must take 3 and ignore the other.
    ValueMap row{{"d.id", 3},           {"d.serial_number", "123"}, {"d.manufacturer", "garmin"},
                 {"d.product", "edge"}, {"d.device_type", "bike"},  {"id", 99}};
    const DeviceEntity device = devicesTable().map(row, "d");
    EXPECT_EQ(device.id, 3);
    EXPECT_EQ(device.serialNumber, "123");

    // A null replaces the product. tryMap() reports that by an empty result and an error naming
    // the column, while map() throws for the same row.
    row.insert("d.product", Value());
    QString error;
    EXPECT_FALSE(devicesTable().tryMap(row, "d", &error));
    EXPECT_TRUE(error.contains("product"));
    EXPECT_THROW(devicesTable().map(row, "d"), DatabaseError);

    // An index outside the enumeration cannot be mapped.
    ValueMap link{{"id", "l"},
                  {"planned_session_id", "p"},
                  {"training_session_id", "t"},
                  {"link_type", 2},
                  {"created_date", 1}};
    // Every other required column is filled, so link_type is the sole reason for the refusal:
    // Manual is 1, and 2 lies past the end.
    EXPECT_FALSE(sessionLinksTable().tryMap(link));
}

// A date-time field that holds no valid instant is stored as absent, not as the epoch, so it
// reads back absent instead of as 1 January 1970.
TEST(TableLayer, AnInvalidOptionalDateTimeIsStoredAsNull)
{
    // The first date-time is the required date and the second the optional timestamp; only the
    // latter is invalid.
    const OuraSensingEntity row{QDateTime::fromSecsSinceEpoch(1700000000), QDateTime(), 40.0, {}, {}, {}};
    const ValueMap columns = ouraSensingEntitiesTable().toColumns(row);
    // The key is missing from the map altogether, the same form that an unset optional field
    // takes, so map() gives back an empty optional.
    EXPECT_FALSE(columns.find("timestamp"));
    EXPECT_EQ(*columns.find("date"), Value(1700000000));
    EXPECT_FALSE(ouraSensingEntitiesTable().map(columns).timestamp);
}

// A required date-time that holds no date is refused, row and companion alike, instead of being
// stored as the epoch (a day of 1 January 1970); nothing is written.
TEST(TableLayer, ARequiredDateTimeWithoutADateIsRefused)
{
    Connection connection;
    connection.open(":memory:");
    // The real table has to exist, or the writes below would throw for want of it and the test
    // would pass for the wrong reason.
    connection.execute(garminStressEntitiesTable().createStatement());
    GarminStressEntity row{"s1", QDateTime(), QDateTime::fromSecsSinceEpoch(1700000000), 0, "", ""};
    EXPECT_THROW(insertRow(connection, garminStressEntitiesTable(), row), DatabaseError);
    // The companion takes another way to the database than the plain row, so it has to be refused
    // separately.
    EXPECT_THROW(upsert(connection, garminStressEntitiesTable(), Companion<GarminStressEntity>::fromRow(row)),
                 DatabaseError);
    // This value has a valid time but no date, unlike the default-constructed one above. It is
    // just as invalid and must not slip through because midnight is set.
    row.date = QDateTime(QDate(), QTime(0, 0));
    EXPECT_THROW(insertRow(connection, garminStressEntitiesTable(), row), DatabaseError);
    // A zero count shows that none of the three refused writes left a row behind.
    EXPECT_EQ(connection.queryValue("SELECT COUNT(*) FROM garmin_stress_entities"), Value(0));
}

// A local midnight that a clock change skips (Santiago moves from 00:00 to 01:00 on 8 September
// 2024) is a day that begins at 01:00: stored as that instant, in a required and an optional
// column.
TEST(TableLayer, ALocalTimeInAClockChangeGapIsStoredAsTheInstantAfterIt)
{
    // The zone must be in force before any local date-time is built, since the results depend on
    // the process's local time zone.
    const zavoriz::testing::LocalZoneForTest zone("America/Santiago");
    const QDateTime midnight(QDate(2024, 9, 8), QTime(0, 0), Qt::LocalTime);
    // The expected instant is built from 01:00, the first local time that exists on that day. In
    // UTC it is 04:00, which is midnight counted at four hours behind and 01:00 counted at three.
    const qint64 dayStart = QDateTime(QDate(2024, 9, 8), QTime(1, 0), Qt::LocalTime).toSecsSinceEpoch();
    // The same skipped midnight goes into the required date and the optional timestamp, so neither
    // may treat it as an absent value.
    const OuraSensingEntity row{midnight, midnight, 40.0, {}, {}, {}};
    const ValueMap columns = ouraSensingEntitiesTable().toColumns(row);
    // These must be fatal assertions, because the lines after them dereference the results of
    // find().
    ASSERT_TRUE(columns.find("date"));
    ASSERT_TRUE(columns.find("timestamp"));
    EXPECT_EQ(*columns.find("date"), Value(dayStart));
    EXPECT_EQ(*columns.find("timestamp"), Value(dayStart));
}

// What an integer column reads back from each stored form: a real is truncated toward zero
// (one beyond the 64-bit range stops at its end), a text is parsed.
struct StoredIntegerCase {
    const char *name;
    Value stored;
    long long read;
};

class StoredInteger : public ::testing::TestWithParam<StoredIntegerCase> {};

TEST_P(StoredInteger, ReadsBackAsItsIntegerValue)
{
    // The id of devices serves merely as a sample integer column; no database is involved, as
    // fromSql() converts a single value.
    const ColumnInfo &column = *devicesTable().columnByName("id");
    QString error;
    const std::optional<Value> field = column.fromSql(GetParam().stored, &error);
    // Stops here on an empty result, before it is dereferenced, and prints the reason the
    // conversion gave.
    ASSERT_TRUE(field) << error.toStdString();
    EXPECT_EQ(field->toInt(), GetParam().read);
}

// 2.9 gives 2 and -2.9 gives -2, so the fraction is dropped on both sides of zero, and the spaces
// around 17 do not matter. 1e20 lies beyond the 64-bit limit of about 9.22e18; a plain C++ cast of
// such a value is undefined, so the conversion has to stop at the limit itself.
INSTANTIATE_TEST_SUITE_P(Forms, StoredInteger,
                         ::testing::Values(StoredIntegerCase{"integer", Value(42), 42},
                                           StoredIntegerCase{"positiveReal", Value(2.9), 2},
                                           StoredIntegerCase{"negativeReal", Value(-2.9), -2},
                                           StoredIntegerCase{"text", Value(" 17 "), 17},
                                           StoredIntegerCase{"realAboveTheRange", Value(1e20),
                                                             std::numeric_limits<long long>::max()},
                                           StoredIntegerCase{"realBelowTheRange", Value(-1e20),
                                                             std::numeric_limits<long long>::min()}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TableLayer, IntegrityCheckNamesEachFailingField)
{
    DevicesCompanion missing;
    missing.set(&DeviceEntity::serialNumber, "123");
    const auto onInsert = devicesTable().validateIntegrity(missing, true);
    // Manufacturer, product and device type are missing. The id is absent too but is not counted,
    // because SQLite assigns it.
    ASSERT_EQ(onInsert.size(), 3u);
    EXPECT_EQ(onInsert[0], (IntegrityFailure{"manufacturer", kRequiredMessage}));
    // Checked as an update, the same companion passes, since an absent field then just means that
    // the column stays as it is.
    EXPECT_TRUE(devicesTable().validateIntegrity(missing, false).empty());

    AbstractTagsCompanion nulled =
        AbstractTagsCompanion::insert(AbstractTag{"a", "code", std::nullopt, "zavoriz", "#fff"});
    // Null is not the same as absent: the companion now carries the color with a null value. That
    // is wrong for an update as well as for an insert, so both passes of the loop expect the same
    // failure. The empty custom name, an optional column, is not reported.
    nulled.setNull(&AbstractTag::color);
    for (bool inserting : {true, false}) {
        const auto failures = abstractTagsTable().validateIntegrity(nulled, inserting);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0], (IntegrityFailure{"color", kNotNullableMessage}));
    }
    // Enumeration columns are never examined.
    SessionLinksCompanion noType;
    // The link type is left out on purpose. Although its column is NOT NULL, the check reports
    // nothing, so an empty list says nothing about enumeration fields.
    noType.set(&SessionLinkEntity::id, "l").set(&SessionLinkEntity::plannedSessionId, "p");
    noType.set(&SessionLinkEntity::trainingSessionId, "t")
        .set(&SessionLinkEntity::createdDate, QDateTime::currentDateTime());
    EXPECT_TRUE(sessionLinksTable().validateIntegrity(noType, true).empty());
}

TEST(TableLayer, RefusedWriteCarriesTheInvalidDataMessage)
{
    DevicesCompanion missing;
    missing.set(&DeviceEntity::serialNumber, "123").set(&DeviceEntity::manufacturer, "garmin");
    missing.set(&DeviceEntity::product, "edge");
    Connection connection;
    connection.open(":memory:");
    connection.execute(devicesTable().createStatement());
    try {
        insertCompanion(connection, devicesTable(), missing);
        // Reached only if nothing was thrown; without it the test would pass when the write went
        // through.
        FAIL() << "the write was not refused";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::InvalidData);
        // The message is compared in full: the companion's text with its absent fields marked,
        // then one line per failing field. The id shows as absent but is not listed as a fault,
        // and only deviceType is.
        EXPECT_EQ(e.message(),
                  "Sorry, DevicesCompanion(id: Value.absent(), serialNumber: Value(123), manufacturer: "
                  "Value(garmin), "
                  "product: Value(edge), deviceType: Value.absent()) cannot be used for that because: \n"
                  "• deviceType: This value was required, but isn't present\n");
    }
    EXPECT_EQ(connection.queryValue("SELECT COUNT(*) FROM devices"), Value(0));
}

// Upserts of one table with different sets of columns in turn: each writes the columns it
// carries (the text of each set is made once and kept, so a set must never take another's).
TEST(TableLayer, UpsertsOfDifferentColumnSetsEachWriteTheirOwnColumns)
{
    Connection connection;
    connection.open(":memory:");
    connection.execute(tagsTable().createStatement());
    // Builds a tag's columns with either the comment or the session id filled. Both variants have
    // eight columns and differ in one name, so kept statement text that was told apart by table or
    // column count alone would be mixed up.
    const auto tag = [](const char *optionalColumn, const char *text) {
        ValueMap columns;
        columns.insert(QStringLiteral("id"), Value(QStringLiteral("t1")));
        columns.insert(QStringLiteral("abstract_tag_id"), Value(QStringLiteral("a1")));
        for (const char *time : {"start_time", "end_time", "start_day", "end_day"})
            columns.insert(QLatin1String(time), Value(qint64(1700000000)));
        columns.insert(QLatin1String(optionalColumn), Value(QString::fromUtf8(text)));
        columns.insert(QStringLiteral("integration"), Value(QStringLiteral("manual")));
        return columns;
    };
    // Reads both optional columns as one string, with a dash for null, so each check also shows
    // what happened to the column that was not written.
    const auto stored = [&] {
        return connection
            .queryValue("SELECT coalesce(comment, '-') || ' ' || coalesce(session_id, '-') FROM tags")
            .toQString()
            .toStdString();
    };
    upsertColumns(connection, tagsTable(), tag("comment", "first"));
    EXPECT_EQ(stored(), "first -");
    // The row with id t1 already exists, so this updates it; the comment is not among the columns
    // and has to survive.
    upsertColumns(connection, tagsTable(), tag("session_id", "s1"));
    EXPECT_EQ(stored(), "first s1");
    // Returns to the first set after another was used in between. If the text of the second set
    // were taken, "third" would land in session_id and the result would be "first third".
    upsertColumns(connection, tagsTable(), tag("comment", "third"));
    EXPECT_EQ(stored(), "third s1");
    // All three writes met the same id, so there is still one row.
    EXPECT_EQ(connection.queryValue("SELECT COUNT(*) FROM tags"), Value(1));
}

TEST(TableLayer, CompanionTextFormEndsWithRowidWhereTheTableHasOne)
{
    const auto value = CustomMetricManualInputValuesCompanion::insert(CustomMetricManualInputValue{
        "v1", QDateTime::fromSecsSinceEpoch(0), "mood", "number", "7.50", std::nullopt});
    EXPECT_TRUE(value.toString().startsWith("CustomMetricManualInputValuesCompanion(id: Value(v1), "));
    // The session id was passed as nullopt, and insert() turns that into absent, not into an
    // explicit null.
    EXPECT_TRUE(value.toString().endsWith("trainingSessionId: Value.absent(), rowid: Value.absent())"));
    EXPECT_FALSE(value.isPresent(&CustomMetricManualInputValue::trainingSessionId));
    // In devices the INTEGER PRIMARY KEY is SQLite's rowid already, so its companion has no
    // separate one to show.
    EXPECT_FALSE(DevicesCompanion().toString().contains("rowid"));
}

TEST(TableLayer, RecordsCompareAndHashByAllFields)
{
    TrainingSessionEntity a;
    a.id = "s";
    a.type = "running";
    a.integration = "garmin";
    a.deviceId = 1;
    a.startTime = QDateTime::fromSecsSinceEpoch(100);
    TrainingSessionEntity b = a;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));
    // A change in the last field alone must be noticed, which guards against a comparison that
    // stops early.
    b.hrZone8 = 3;
    EXPECT_FALSE(a == b);
    TrainingSessionEntity utc = a;
    // QDateTime's own comparison treats the two as equal, as they are the same instant. Records
    // are stricter and also compare how the time is expressed.
    utc.startTime = a.startTime->toUTC(); // same instant, but UTC against local
    EXPECT_FALSE(a == utc);
    // Set only after `b` and `utc` were copied, so the NaN does not disturb the other comparisons.
    // As NaN differs from itself, even a plain copy is unequal, and code that looks for changed
    // records by comparing them will always see such a record as changed.
    a.totalDistance = std::nan("");
    TrainingSessionEntity c = a;
    EXPECT_FALSE(a == c); // NaN never equals
    EXPECT_TRUE(
        trainingSessionsTable().toString(b).startsWith("TrainingSessionEntity(id: s, type: running, "));
    // The text prints unset fields as null and runs through to the last field.
    EXPECT_TRUE(trainingSessionsTable().toString(b).endsWith("hrZone7: null, hrZone8: 3)"));
}

TEST(TableLayer, LapCopyKeepsEveryOtherField)
{
    SessionLap lap;
    lap.id = "lap";
    lap.sessionId = "s";
    lap.subSessionId = "";
    lap.hrSamples = QString("");
    SessionLap copy = lap;
    copy.subSessionId = "sub";
    EXPECT_FALSE(copy == lap);
    // All 34 keys must be there, whether or not their fields were filled.
    EXPECT_EQ(trainingSessionLapsTable().toJson(copy).asMap().keys().size(), 34u);
    // A sample field that was set comes out as text, while one never set comes out as null; the
    // two must not be merged.
    EXPECT_EQ(trainingSessionLapsTable().toJson(copy)["hrSamples"], Value(""));
    EXPECT_TRUE(trainingSessionLapsTable().toJson(copy)["rrSamples"].isNull());
}

TEST(TableLayer, AliasKeepsTheTableName)
{
    // The alias changes only the name used to refer to the table in a statement. SQLite calls the
    // row an upsert tried to insert "excluded".
    const Table<Tag> excluded = tagsTable().createAlias("excluded");
    EXPECT_EQ(excluded.aliasedName(), "excluded");
    EXPECT_EQ(excluded.actualTableName(), "tags");
    // createAlias() returns a separate descriptor; the shared one must keep its own name, since
    // all other users of tagsTable() read it.
    EXPECT_EQ(tagsTable().aliasedName(), "tags");
}

} // namespace
} // namespace zavoriz
