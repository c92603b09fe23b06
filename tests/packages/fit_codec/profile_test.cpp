/*
 * Checks the message profile: which fields a message lists, and how raw bytes become values under
 * a field's type, scale, offset and sub-field. Field counts and the table itself are tested
 * without any file, from empty definitions and descriptors. The other tests mostly build a
 * one-record file with Builder and read it back through typed getters or the generic field access.
 * decodeOne and decodeRecord keep the parsed file in a static, so a returned message lasts until
 * the next call for the same type. Parameterized tables cover scaling, invalid values and
 * sub-field choice in both byte orders.
 */
#include "fit_codec/error.h"
#include "fit_codec/fit_file.h"
#include "fit_codec/profile/messages/generated/field_classes.h"
#include "fit_codec/profile/messages/generated/messages.h"
#include "fit_codec/profile/messages/message_factory.h"
#include "fit_codec/profile/profile_overrides.h"
#include "fit_codec/profile/message_descriptor.h"
#include "packages/fit_codec/fit_bytes.h"

#include "training/fit/profile/base_type.h"
#include "training/fit/profile/profile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One expected row: a global message number, its profile name and the length of its field list.
struct Tally {
    uint16_t number;
    const char *name;
    // Counts the fields the profile lists for the message, not those that some file happens to
    // store.
    size_t fields;
};

// The field count of every message of the wellness reader's profile, both halves.
constexpr Tally kTallies[] = {
    {0, "file_id", 7},
    {1, "capabilities", 4},
    {2, "device_settings", 24},
    {3, "user_profile", 29},
    {4, "hrm_profile", 5},
    {5, "sdm_profile", 8},
    {6, "bike_profile", 32},
    {7, "zones_target", 5},
    {8, "hr_zone", 3},
    {9, "power_zone", 3},
    {10, "met_zone", 4},
    {12, "sport", 3},
    {15, "goal", 13},
    {18, "session", 156},
    {19, "lap", 123},
    {20, "record", 84},
    {21, "event", 19},
    {23, "device_info", 19},
    {26, "workout", 9},
    {27, "workout_step", 19},
    {28, "schedule", 7},
    {30, "weight_scale", 14},
    {31, "course", 4},
    {32, "course_point", 8},
    {33, "totals", 10},
    {34, "activity", 8},
    {35, "software", 3},
    {37, "file_capabilities", 6},
    {38, "mesg_capabilities", 5},
    {39, "field_capabilities", 5},
    {49, "file_creator", 2},
    {51, "blood_pressure", 11},
    {53, "speed_zone", 3},
    {55, "monitoring", 29},
    {72, "training_file", 6},
    {78, "hrv", 1},
    {80, "ant_rx", 6},
    {81, "ant_tx", 6},
    {82, "ant_channel_id", 5},
    {101, "length", 22},
    {103, "monitoring_info", 6},
    {106, "slave_device", 2},
    {127, "connectivity", 13},
    {128, "weather_conditions", 16},
    {129, "weather_alert", 6},
    {131, "cadence_zone", 3},
    {132, "hr", 6},
    {142, "segment_lap", 95},
    {145, "memo_glob", 6},
    {148, "segment_id", 9},
    {149, "segment_leaderboard_entry", 7},
    {150, "segment_point", 7},
    {151, "segment_file", 9},
    {158, "workout_session", 7},
    {159, "watchface_settings", 3},
    {160, "gps_metadata", 9},
    {161, "camera_event", 5},
    {162, "timestamp_correlation", 7},
    {164, "gyroscope_data", 9},
    {165, "accelerometer_data", 12},
    {167, "three_d_sensor_calibration", 7},
    {169, "video_frame", 3},
    {174, "obdii_data", 9},
    {177, "nmea_sentence", 3},
    {178, "aviation_attitude", 12},
    {184, "video", 3},
    {185, "video_title", 3},
    {186, "video_description", 3},
    {187, "video_clip", 7},
    {188, "ohr_settings", 2},
    {200, "exd_screen_configuration", 4},
    {201, "exd_data_field_configuration", 6},
    {202, "exd_data_concept_configuration", 11},
    {206, "field_description", 14},
    {207, "developer_data_id", 5},
    {208, "magnetometer_data", 9},
    {209, "barometer_data", 4},
    {210, "one_d_sensor_calibration", 6},
    {211, "monitoring_hr_data", 3},
    {216, "time_in_zone", 17},
    {225, "set", 11},
    {227, "stress_level", 2},
    {229, "max_met_data", 8},
    {258, "dive_settings", 35},
    {259, "dive_gas", 5},
    {262, "dive_alarm", 13},
    {264, "exercise_title", 4},
    {268, "dive_summary", 23},
    {269, "spo2_data", 4},
    {275, "sleep_level", 2},
    {285, "jump", 10},
    {289, "aad_accel_features", 6},
    {290, "beat_intervals", 3},
    {297, "respiration_rate", 2},
    {302, "hsa_accelerometer_data", 7},
    {304, "hsa_step_data", 3},
    {305, "hsa_spo2_data", 4},
    {306, "hsa_stress_data", 3},
    {307, "hsa_respiration_data", 3},
    {308, "hsa_heart_rate_data", 4},
    {312, "split", 19},
    {313, "split_summary", 14},
    {314, "hsa_body_battery_data", 5},
    {315, "hsa_event", 2},
    {317, "climb_pro", 7},
    {319, "tank_update", 3},
    {323, "tank_summary", 5},
    {346, "sleep_assessment", 14},
    {370, "hrv_status_summary", 8},
    {371, "hrv_value", 2},
    {372, "raw_bbi", 6},
    {375, "device_aux_battery_info", 5},
    {376, "hsa_gyroscope_data", 7},
    {387, "chrono_shot_session", 8},
    {388, "chrono_shot_data", 3},
    {389, "hsa_configuration_data", 3},
    {393, "dive_apnea_alarm", 13},
    {398, "skin_temp_overnight", 5},
    {409, "hsa_wrist_temperature_data", 3},
};

// Gives a definition that names a message but defines no fields, so whatever a message built from
// it lists must come from the profile.
std::shared_ptr<const fit_codec::DefinitionMessage> emptyDefinition(uint16_t global)
{
    // Reserved byte, byte order (0 for little-endian), the message number with its low byte first,
    // then a field count of 0. Number 409, for example, is stored as 99 01.
    const uint8_t bytes[] = {0, 0, uint8_t(global), uint8_t(global >> 8), 0};
    return fit_codec::DefinitionMessage::fromBytes(bytes, false);
}

// Builds each message of the table from an empty definition and compares it with its row. A change
// to the profile that adds or removes a field has to change the matching count in kTallies too.
TEST(WellnessProfile, EveryMessageHasTheFieldCountOfItsTable)
{
    // Both sizes are checked because the loop below only walks kTallies: a message added to the
    // profile alone would otherwise go unnoticed.
    EXPECT_EQ(std::size(kTallies), 119u);
    EXPECT_EQ(fit_codec::profileDescriptors().size(), 119u);
    for (const Tally &t : kTallies) {
        SCOPED_TRACE(t.name);
        // The factory has to find the message class by number alone, as the definition carries
        // nothing else.
        const auto message = fit_codec::MessageFactory::fromDefinition(emptyDefinition(t.number), {});
        EXPECT_EQ(message->name(), t.name);
        EXPECT_EQ(message->globalId(), t.number);
        EXPECT_EQ(message->fields().size(), t.fields);
        // No definition gave these fields any bytes, so a size of 0 is what marks a field as
        // listed but not stored.
        for (const fit_codec::Field *f : message->fields())
            EXPECT_EQ(f->size(), 0);
    }
}

// Walks the package's descriptors and looks each message up in the app's profile by number, then
// compares the fields pairwise. Only this direction is checked: a message known to the app alone
// would not fail here.
TEST(WellnessProfile, TableIsTheAppProfile)
{
    // One table for both codecs: every entry of the package's profile is the app's entry.
    for (const fit_codec::MessageDescriptor *d : fit_codec::profileDescriptors()) {
        const fit_codec::MessageDescriptor &descriptor = *d;
        // Asserted before use, because a number the app does not know gives null.
        const fit::profile::MessageDef *app = fit::profile::findMessage(descriptor.number);
        ASSERT_NE(app, nullptr);
        // Must hold before the loop below, which uses one index for both lists.
        ASSERT_EQ(app->fields.size(), descriptor.fields.size());
        // Pairing by index checks the order of the fields as well as their content.
        for (size_t i = 0; i < descriptor.fields.size(); ++i) {
            EXPECT_EQ(descriptor.fields[i]->id, app->fields[i].number);
            EXPECT_EQ(descriptor.fields[i]->type, app->fields[i].type);
            // Compared exactly: both sides should hold the very same number, so no tolerance is
            // wanted.
            EXPECT_EQ(descriptor.fields[i]->scale, app->fields[i].scale);
        }
    }
}

// An override is found by message number, field number and kind. The entries checked here are
// those behind behaviour that other tests rely on, such as lists that drop their invalid values.
TEST(WellnessProfile, OverridesNameTheirEntries)
{
    // Beat intervals and the blood-oxygen series drop invalid list entries; the sleep parser's
    // list test shows the effect on averages and sample times.
    EXPECT_TRUE(fit_codec::hasOverride(78, 0, fit_codec::OverrideKind::InvalidValuesDropped));
    EXPECT_TRUE(fit_codec::hasOverride(305, 1, fit_codec::OverrideKind::InvalidValuesDropped));
    // The same kind of override must not spread to the single blood-oxygen reading of message 269.
    EXPECT_FALSE(fit_codec::hasOverride(269, 0, fit_codec::OverrideKind::InvalidValuesDropped));
    // The second kind: a stored size that does not fit the type makes the field read as absent
    // instead of failing.
    EXPECT_TRUE(fit_codec::hasOverride(18, 7, fit_codec::OverrideKind::BadSizeReadsAbsent));
    // Each override must say why it departs from the general rule.
    for (const fit_codec::ProfileOverride &o : fit_codec::profileOverrides())
        EXPECT_FALSE(o.reason.empty());
}

// Field classes can be made without a file. The constructor argument is the stored size in bytes;
// id, name, type and units come from the class itself.
TEST(WellnessProfile, FieldClassesCarryTheirAttributes)
{
    const fit_codec::FileIdTimeCreatedField timeCreated(4);
    EXPECT_EQ(timeCreated.id(), 4);
    EXPECT_EQ(timeCreated.mainTypeName(), "date_time");
    // Four bytes of a four-byte type make room for one value, even though nothing has been decoded
    // into it.
    EXPECT_EQ(timeCreated.values().size(), 1u);
    const fit_codec::ExdDataConceptConfigurationConceptField conceptField(1);
    EXPECT_EQ(conceptField.name(), "concept_field");
    // The profile's name is the shortened wkt_name, although the class name spells the word out.
    // Code that looks fields up by name needs the short form.
    const fit_codec::WorkoutWorkoutNameField name(16);
    EXPECT_EQ(name.name(), "wkt_name");
    // A size of 0 gives an empty value list, not a list with one empty entry.
    const fit_codec::ExerciseTitleWorkoutStepNameField stepName(0);
    EXPECT_EQ(stepName.values().size(), 0u);
    // The time of a course point is field 1, not the usual 253, so it can't be looked up by the
    // common number.
    const fit_codec::CoursePointTimestampField courseTime(4);
    EXPECT_EQ(courseTime.id(), 1);
    const fit_codec::SessionAvgHeartRateField avgHr(1);
    EXPECT_EQ(avgHr.units(), "bpm");
    // Three bytes are no whole number of values for this type, and the field class refuses them.
    // The braces keep the declaration a statement of its own inside the macro.
    EXPECT_THROW({ fit_codec::MonitoringCaloriesField odd(3); }, fit_codec::FitError);
}

using namespace fitbytes;

// Parses the built file and returns its last record as a T, or null if the record is of another
// class. Each T has its own static file, which the next call with that T overwrites. A pointer
// from an earlier call for the same T must therefore not be used after a later one.
template <typename T> const T *decodeOne(const Builder &b)
{
    static fit_codec::FitFile file; // keeps the message alive for the caller
    // Replaces the file of the previous call and with it the message that call returned.
    file = fit_codec::FitFile::fromBytes(b.file());
    // The last record is the data message; the records before it come from the definition.
    return dynamic_cast<const T *>(file.records().back().message.get());
}

// The definition gives only the level, yet the message must list its timestamp field as well.
TEST(WellnessProfile, SleepLevelWithoutTimestampKeepsTwoFields)
{
    Builder b;
    b.definition(0, 275, {{0, 1, 0x00}});
    b.data(0x00, {1});
    const auto *m = decodeOne<fit_codec::SleepLevelMessage>(b);
    ASSERT_NE(m, nullptr);
    // One field with a byte in it and one without.
    EXPECT_EQ(m->fields().size(), 2u);
    // An undefined timestamp reads as none, which differs from a stored 0: that one is a valid
    // time.
    EXPECT_EQ(m->timestamp(), std::nullopt);
}

// The first entry of the list is fixed by the table, not by what the record stores. Here only
// field 253 is stored, and 254 still leads.
TEST(WellnessProfile, SessionWithoutMessageIndexStillListsItFirst)
{
    Builder b;
    b.definition(0, 18, {{253, 4, 0x86}});
    b.data(0x00, le32(0));
    const auto *m = decodeOne<fit_codec::SessionMessage>(b);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->fields().front()->id(), 254);
    // Size 0 shows that the leading field is a placeholder from the profile.
    EXPECT_EQ(m->fields().front()->size(), 0);
    // A raw 0 is a real time and decodes to the offset itself, 631065600000 ms.
    EXPECT_EQ(m->timestamp(), 631065600000);
}

// The wrist temperature's value lists every stored number in degrees, the invalid one included;
// a record without the field has none.
TEST(WellnessProfile, WristTemperatureValueListsEveryNumber)
{
    Builder b;
    // Field 1 gets four bytes of a two-byte type, so it holds two values.
    b.definition(0, 409, {{253, 4, 0x86}, {1, 4, 0x84}});
    b.data(0x00, cat({le32(0), le16(33512), le16(65535)}));
    const auto *m = decodeOne<fit_codec::HsaWristTemperatureDataMessage>(b);
    ASSERT_NE(m, nullptr);
    // Raw values are divided by 1000: 33512 gives 33.512. The invalid 65535 is not filtered by
    // this getter and comes out as 65.535, so a caller has to expect it.
    EXPECT_EQ(m->value(), (std::vector<double>{33.512, 65.535}));

    // Uses the same message type as above, so this decode replaces the file m points into; m is
    // not read again.
    Builder without;
    without.definition(0, 409, {{253, 4, 0x86}});
    without.data(0x00, le32(0));
    const auto *empty = decodeOne<fit_codec::HsaWristTemperatureDataMessage>(without);
    ASSERT_NE(empty, nullptr);
    // An absent field gives no list at all, rather than an empty one.
    EXPECT_EQ(empty->value(), std::nullopt);
}

// A profile field reads with its profile base type; the definition gives only its size.
TEST(WellnessProfile, FieldReadsWithItsProfileTypeWhateverTheDefinitionDeclares)
{
    Builder heartRate;
    // Two bytes can be one UINT16 or two UINT8 values, which makes the two readings easy to tell
    // apart.
    heartRate.definition(0, 308, {{2, 2, 0x84}}); // heart_rate (UINT8) declared UINT16
    heartRate.data(0x00, {60, 61});
    const auto *hr = decodeOne<fit_codec::HsaHeartRateDataMessage>(heartRate);
    ASSERT_NE(hr, nullptr);
    // Two values prove that the profile's type was used. Read as the declared UINT16, the bytes 3C
    // 3D would be the single value 15676.
    EXPECT_EQ(hr->getField(2)->getValues(),
              (std::vector<std::optional<fit_codec::Value>>{int64_t(60), int64_t(61)}));

    Builder rx;
    // Nine bytes are no multiple of the declared four-byte type. The field still reads, since the
    // size is measured against the profile's one-byte type.
    rx.definition(0, 80, {{2, 9, 0x86}}); // mesg_data (BYTE) declared UINT32
    rx.data(0x00, {1, 2, 3, 4, 5, 6, 7, 8, 255});
    const auto *ant = decodeOne<fit_codec::AntRxMessage>(rx);
    ASSERT_NE(ant, nullptr);
    // The final 255 keeps its place, so the list is as long as the stored field.
    EXPECT_EQ(ant->getField(2)->getValues().size(), 9u);
    EXPECT_EQ(ant->getField(2)->getValue(), fit_codec::Value(int64_t(1)));
}

// compressed_speed_distance stays three raw bytes: it fills neither speed nor distance.
TEST(WellnessProfile, RecordCompressedSpeedDistanceKeepsItsBytes)
{
    Builder b;
    // Three bytes that pack two quantities together; the generic access must hand them out one by
    // one.
    b.definition(0, 20, {{8, 3, 0x0D}});
    b.data(0x00, {0x10, 0x20, 0x30});
    const auto *m = decodeOne<fit_codec::RecordMessage>(b);
    ASSERT_NE(m, nullptr);
    // Each byte is its own integer: 0x10, 0x20 and 0x30 are 16, 32 and 48.
    EXPECT_EQ(m->getField(8)->getValues(),
              (std::vector<std::optional<fit_codec::Value>>{int64_t(16), int64_t(32), int64_t(48)}));
    // Fields 5 and 6 are the ones an expansion would fill. They are not in the definition, so they
    // must stay without a value.
    EXPECT_EQ(m->getField(5)->getValue(), std::nullopt);
    EXPECT_EQ(m->getField(6)->getValue(), std::nullopt);
}

// The id of both dive alarms: the stored number, none for the invalid one or without the field.
TEST(WellnessProfile, DiveAlarmIds)
{
    Builder alarm;
    alarm.definition(0, 262, {{6, 4, 0x86}});
    alarm.data(0x00, le32(7));
    const auto *a = decodeOne<fit_codec::DiveAlarmMessage>(alarm);
    ASSERT_NE(a, nullptr);
    // An ordinary number passes through the getter unscaled.
    EXPECT_EQ(a->id(), 7);

    Builder apnea;
    apnea.definition(0, 393, {{6, 4, 0x86}});
    // The same field number and type in the second alarm message, now holding the invalid value of
    // an unsigned 32-bit type.
    apnea.data(0x00, le32(0xFFFFFFFF));
    const auto *invalid = decodeOne<fit_codec::DiveApneaAlarmMessage>(apnea);
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->id(), std::nullopt);

    Builder without;
    // Defines field 0 instead of 6, so the record is not empty but lacks the id.
    without.definition(0, 262, {{0, 4, 0x86}});
    without.data(0x00, le32(1000));
    const auto *none = decodeOne<fit_codec::DiveAlarmMessage>(without);
    ASSERT_NE(none, nullptr);
    // Absent and invalid ids look alike to the caller: both give none.
    EXPECT_EQ(none->id(), std::nullopt);
}

// Two fields stored out of numeric order, read through typed getters.
TEST(WellnessProfile, SleepAssessmentAverageStress)
{
    Builder b;
    // The definition puts field 15 before field 6, and a body follows the order of its definition.
    b.definition(0, 346, {{15, 2, 0x84}, {6, 1, 0x02}});
    // The bytes are F6 09 for 2550, followed by 58 for 88.
    b.data(0x00, cat({le16(2550), {88}}));
    const auto *m = decodeOne<fit_codec::SleepAssessmentMessage>(b);
    ASSERT_NE(m, nullptr);
    // Scaled by 100: 2550 gives 25.5.
    EXPECT_DOUBLE_EQ(*m->averageStressDuringSleep(), 25.5);
    EXPECT_EQ(m->overallSleepScore(), 88);
    // A score the definition leaves out is none, not 0.
    EXPECT_EQ(m->remSleepScore(), std::nullopt);
}

// One data record of `message` with the given field definitions and body, decoded.
template <typename T>
const T *decodeRecord(uint16_t message, const std::vector<Triple> &fields, const Bytes &body)
{
    Builder b;
    // Uses local message number 0, which the header byte 0x00 of the data record below refers back
    // to.
    b.definition(0, message, fields);
    b.data(0x00, body);
    // The lifetime rule of decodeOne applies here too: a second decodeRecord with the same T ends
    // the life of the first result.
    return decodeOne<T>(b);
}

// The typed getters of the bike profile, goal, course point and activity messages; a field the
// definition leaves out gives none.
TEST(WellnessProfile, ProfileGoalCoursePointAndActivityGetters)
{
    // Only the id is defined; the getter has to find it by its field number, 14.
    const auto *bike = decodeRecord<fit_codec::BikeProfileMessage>(6, {{14, 1, 0x02}}, {3});
    ASSERT_NE(bike, nullptr);
    EXPECT_EQ(bike->id(), 3);

    // The type takes one byte and the value four, so the body is 02 followed by 10 27 00 00.
    const auto *goal =
        decodeRecord<fit_codec::GoalMessage>(15, {{4, 1, 0x00}, {5, 4, 0x86}}, cat({{2}, le32(10000)}));
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->type(), 2);
    // An unscaled field: 10000 comes back as stored.
    EXPECT_EQ(goal->value(), 10000);

    // Here the timestamp is field 1, and the getter has to read that one instead of 253.
    const auto *point =
        decodeRecord<fit_codec::CoursePointMessage>(32, {{1, 4, 0x86}, {5, 1, 0x00}}, cat({le32(0), {9}}));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->type(), 9);
    EXPECT_EQ(point->timestamp(), 631065600000);

    // Stores its time in the common field 253 and its type in field 2.
    const auto *activity =
        decodeRecord<fit_codec::ActivityMessage>(34, {{253, 4, 0x86}, {2, 1, 0x00}}, cat({le32(0), {1}}));
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->type(), 1);
    EXPECT_EQ(activity->timestamp(), 631065600000);

    // Decodes the same message type again, so activity above is no longer valid from here on.
    const auto *bare = decodeRecord<fit_codec::ActivityMessage>(34, {{253, 4, 0x86}}, le32(0));
    ASSERT_NE(bare, nullptr);
    // The record has a timestamp but no type field; the getter gives none instead of a default
    // such as 0.
    EXPECT_EQ(bare->type(), std::nullopt);
}

// The step count of a monitoring record: the raw cycles through the steps sub-field, only when
// the record says it walked or ran.
struct StepsCase {
    // Becomes part of the test's name, so it must be unique among the cases.
    const char *name;
    // At most two fields matter: 5 selects the activity and 3 holds the cycles.
    std::vector<Triple> fields;
    Bytes body;
    // None stands for "no step count", which a caller must tell apart from 0 steps.
    std::optional<int64_t> steps;
};
class MonitoringSteps : public testing::TestWithParam<StepsCase> {};

// Runs once per case below. The getter combines two stored fields, so leaving out or invalidating
// either one has to end in none.
TEST_P(MonitoringSteps, OnlyWalkingAndRunningCount)
{
    const StepsCase &c = GetParam();
    Builder b;
    b.definition(0, 55, c.fields);
    b.data(0x00, c.body);
    // The static file is replaced by each case in turn; m is used only within this run.
    const auto *m = decodeOne<fit_codec::MonitoringMessage>(b);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->steps(), c.steps);
}

// Only activity types 6 and 1 give steps. The raw 5200 comes back as 5200: through the field's own
// scale of 2 it would be 2600. For types 2, 0 and 5 the cycles exist but are not steps, so the
// answer is none rather than the raw number. The remaining cases take away or invalidate the
// activity type or the cycles.
INSTANTIATE_TEST_SUITE_P(
    ActivityTypes, MonitoringSteps,
    testing::Values(
        StepsCase{"walking", {{5, 1, 0x00}, {3, 4, 0x86}}, cat({{6}, le32(5200)}), 5200},
        StepsCase{"running", {{5, 1, 0x00}, {3, 4, 0x86}}, cat({{1}, le32(1234)}), 1234},
        StepsCase{"cycling", {{5, 1, 0x00}, {3, 4, 0x86}}, cat({{2}, le32(5200)}), std::nullopt},
        StepsCase{"generic", {{5, 1, 0x00}, {3, 4, 0x86}}, cat({{0}, le32(5200)}), std::nullopt},
        StepsCase{"swimming", {{5, 1, 0x00}, {3, 4, 0x86}}, cat({{5}, le32(1234)}), std::nullopt},
        StepsCase{"no_activity_type", {{3, 4, 0x86}}, le32(1234), std::nullopt},
        StepsCase{
            "activity_type_invalid", {{5, 1, 0x00}, {3, 4, 0x86}}, cat({{255}, le32(1234)}), std::nullopt},
        StepsCase{"no_cycles", {{5, 1, 0x00}}, {6}, std::nullopt},
        StepsCase{
            "cycles_invalid", {{5, 1, 0x00}, {3, 4, 0x86}}, cat({{1}, le32(0xFFFFFFFF)}), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// A local timestamp is not moved to the offset used for date-time fields, because it has no fixed
// relation to it.
TEST(WellnessProfile, LocalTimestampOfMonitoringInfoIsRawSeconds)
{
    Builder b;
    b.definition(0, 103, {{0, 4, 0x86}});
    b.data(0x00, le32(12345));
    const auto *m = decodeOne<fit_codec::MonitoringInfoMessage>(b);
    ASSERT_NE(m, nullptr);
    // Handled as a date-time, the stored 12345 would come out as 631077945000.
    EXPECT_EQ(fit_codec::valueAsInteger(m->getField(0)->getValue()), 12345);
}

} // namespace

namespace {

using namespace fitbytes;

// One record, the field to read from it, and both the value and the sub-field that must result.
// Checking the sub-field's name catches a wrong choice even where the value would be the same, as
// for cycles read as strokes or by their own scale.
struct DecodeCase {
    const char *name;
    uint16_t message;
    // The order matters twice: it fixes the layout of the body, and bigEndianBody walks it to find
    // where each value starts.
    std::vector<Triple> fields;
    // Always written little-endian; the test derives the other byte order from it. Its length must
    // equal the sum of the field sizes.
    Bytes body;
    // Looked up by number, so it may also be a field the record does not define.
    uint8_t field;
    // Holds an integer for unscaled fields and times, and a real for scaled ones; the comparison
    // is exact.
    std::optional<fit_codec::Value> expected; // nullopt: no value
    const char *subField;                     // the sub-field chosen, or ""
};
// Adds nothing to the base class but a suite name, which lets the instantiations below share one
// test body.
class DecodesProfileField : public testing::TestWithParam<DecodeCase> {};

// The double literals that some cases pass convert to int64_t exactly, as they are whole and far
// below 2^53. The unnamed namespace keeps this helper apart from its namesake in the message-field
// tests.
fit_codec::Value integer(int64_t v)
{
    return v;
}
// Marks an expectation as real even where it is whole: 45.0 for a latitude is not the integer 45.
fit_codec::Value real(double v)
{
    return v;
}

// The case's body in big-endian order: each value of each field reversed (texts stay).
Bytes bigEndianBody(const DecodeCase &c)
{
    Bytes out;
    // Offset of the current field. Fields are packed without padding, so it is the running sum of
    // the sizes.
    size_t at = 0;
    for (const Triple &t : c.fields) {
        // Type codes in the tables must be known ones, because the lookup's result is dereferenced
        // directly.
        const int width = fit::baseTypeSize(*fit::baseTypeFromCode(t[2]));
        // Each value is reversed on its own, not the field as a whole: 725 and 800 in one
        // four-byte field turn from D5 02 20 03 into 02 D5 03 20, which keeps their order. Needs a
        // size that is a multiple of the width; at() throws if a read would pass the end of the
        // body.
        for (size_t v = 0; v < t[1]; v += size_t(width))
            for (int k = width - 1; k >= 0; --k)
                out.push_back(c.body.at(at + v + size_t(k)));
        at += t[1];
    }
    return out;
}

// One record of the case's message, read by the generic field access: the field by number, its
// valid sub-field, its first decoded value (an integer, a real, or none), in either byte order.
TEST_P(DecodesProfileField, WithScaleOffsetAndSubField)
{
    const DecodeCase &c = GetParam();
    // One case covers both orders with the same expected value, so a decoder that ignores the
    // order flag fails on multi-byte fields.
    for (const bool bigEndian : {false, true}) {
        // Adds the byte order to a failure message, since the case name is the same in both
        // rounds.
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Builder b;
        // The flag goes into the definition, which is what tells a reader how to take the data
        // records that follow it.
        b.definition(0, c.message, c.fields, false, {}, bigEndian);
        // Body and flag must change together; otherwise multi-byte values would come out with
        // their bytes swapped.
        b.data(0x00, bigEndian ? bigEndianBody(c) : c.body);
        // Owns the message that m, f and sub refer to, so it has to outlive them within the round.
        const fit_codec::FitFile file = fit_codec::FitFile::fromBytes(b.file());
        const fit_codec::DataMessage &m = *file.records().back().message;
        EXPECT_EQ(m.globalId(), c.message);
        const fit_codec::Field *f = m.getField(c.field);
        // Stops the whole test, not just this round, as the lines below could not go on without a
        // field.
        ASSERT_NE(f, nullptr);
        // The choice looks at the other fields of the message, which is why m is passed in. It is
        // null when no sub-field's condition holds.
        const fit_codec::SubField *sub = f->getValidSubField(m);
        // An empty name stands for no sub-field, matching the empty string in the case.
        EXPECT_EQ(sub ? sub->name : std::string(), c.subField);
        // With a null sub the field's own scale applies. The result is compared as a whole, so an
        // expected none also has to match.
        EXPECT_EQ(f->getValue(sub), c.expected);
    }
}

// Scaled values are raw / scale - offset: 1024 / 256 gives 4.0 and 2600 / 5 - 500 gives 20.0. Some
// scales are rounded, hence 90.00000140625002 for a raw 64. For lap field 10, field 25 picks the
// sub-field: 1 or 11 give total_strides; 2, 5, 15 and 37 give total_strokes; 0, or no field 25,
// gives none. With the raw 30 cycles, activity type 2 selects strokes and type 0 nothing, yet both
// read 15.0.
INSTANTIATE_TEST_SUITE_P(
    Fields, DecodesProfileField,
    testing::Values(
        DecodeCase{"battery_voltage", 23, {{10, 2, 0x84}}, le16(1024), 10, real(4.0), ""},
        DecodeCase{"software_version", 23, {{5, 2, 0x84}}, le16(1234), 5, real(12.34), ""},
        DecodeCase{"time_zone_offset", 2, {{5, 1, 0x01}}, {uint8_t(int8_t(-20))}, 5, real(-5.0), ""},
        DecodeCase{"garmin_product",
                   23,
                   {{2, 2, 0x84}, {4, 2, 0x84}},
                   cat({le16(1), le16(3906)}),
                   4,
                   integer(3906),
                   "garmin_product"},
        DecodeCase{"favero_product",
                   23,
                   {{2, 2, 0x84}, {4, 2, 0x84}},
                   cat({le16(263), le16(12)}),
                   4,
                   integer(12),
                   "favero_product"},
        DecodeCase{"local_device_type",
                   23,
                   {{25, 1, 0x00}, {1, 1, 0x02}},
                   {5, 9},
                   1,
                   integer(9),
                   "local_device_type"},
        DecodeCase{"no_device_sub_field", 23, {{25, 1, 0x00}, {1, 1, 0x02}}, {7, 9}, 1, integer(9), ""},
        DecodeCase{"cycles_strokes",
                   55,
                   {{5, 1, 0x00}, {3, 4, 0x86}},
                   cat({{2}, le32(30)}),
                   3,
                   real(15.0),
                   "strokes"},
        DecodeCase{
            "cycles_own_scale", 55, {{5, 1, 0x00}, {3, 4, 0x86}}, cat({{0}, le32(30)}), 3, real(15.0), ""},
        DecodeCase{"course_point_lat", 32, {{2, 4, 0x85}}, le32(1073741824), 2, real(90.0), ""},
        DecodeCase{"course_point_time", 32, {{1, 4, 0x86}}, le32(0), 1, integer(631065600000.0), ""},
        DecodeCase{"lap_timestamp", 19, {{253, 4, 0x86}}, le32(1), 253, integer(631065601000.0), ""},
        DecodeCase{"lap_start_lat", 19, {{3, 4, 0x85}}, le32(536870912), 3, real(45.0), ""},
        DecodeCase{"lap_avg_altitude", 19, {{42, 2, 0x84}}, le16(2600), 42, real(20.0), ""},
        DecodeCase{"lap_enhanced_avg_altitude", 19, {{112, 4, 0x86}}, le32(2600), 112, real(20.0), ""},
        DecodeCase{"lap_left_power_phase", 19, {{102, 1, 0x02}}, {64}, 102, real(90.00000140625002), ""},
        DecodeCase{"lap_elapsed_time", 19, {{7, 4, 0x86}}, le32(3600000), 7, real(3600.0), ""},
        DecodeCase{"lap_avg_speed", 19, {{13, 2, 0x84}}, le16(2500), 13, real(2.5), ""},
        DecodeCase{"lap_total_grit", 19, {{149, 4, 0x88}}, {0x00, 0x00, 0xC0, 0x3F}, 149, real(1.5), ""},
        DecodeCase{"lap_strides_running",
                   19,
                   {{25, 1, 0x00}, {10, 4, 0x86}},
                   cat({{1}, le32(42)}),
                   10,
                   integer(42),
                   "total_strides"},
        DecodeCase{"lap_strides_walking",
                   19,
                   {{25, 1, 0x00}, {10, 4, 0x86}},
                   cat({{11}, le32(42)}),
                   10,
                   integer(42),
                   "total_strides"},
        DecodeCase{"lap_strokes_cycling",
                   19,
                   {{25, 1, 0x00}, {10, 4, 0x86}},
                   cat({{2}, le32(42)}),
                   10,
                   integer(42),
                   "total_strokes"},
        DecodeCase{"lap_strokes_swimming",
                   19,
                   {{25, 1, 0x00}, {10, 4, 0x86}},
                   cat({{5}, le32(42)}),
                   10,
                   integer(42),
                   "total_strokes"},
        DecodeCase{"lap_strokes_rowing",
                   19,
                   {{25, 1, 0x00}, {10, 4, 0x86}},
                   cat({{15}, le32(42)}),
                   10,
                   integer(42),
                   "total_strokes"},
        DecodeCase{"lap_strokes_paddling",
                   19,
                   {{25, 1, 0x00}, {10, 4, 0x86}},
                   cat({{37}, le32(42)}),
                   10,
                   integer(42),
                   "total_strokes"},
        DecodeCase{"lap_cycles_generic",
                   19,
                   {{25, 1, 0x00}, {10, 4, 0x86}},
                   cat({{0}, le32(42)}),
                   10,
                   integer(42),
                   ""},
        DecodeCase{"lap_cycles_no_sport", 19, {{10, 4, 0x86}}, le32(42), 10, integer(42), ""},
        DecodeCase{"lap_running_cadence",
                   19,
                   {{25, 1, 0x00}, {17, 1, 0x02}},
                   {1, 85},
                   17,
                   integer(85),
                   "avg_running_cadence"},
        DecodeCase{"lap_cycling_cadence", 19, {{25, 1, 0x00}, {18, 1, 0x02}}, {2, 95}, 18, integer(95), ""},
        DecodeCase{"heart_rate_invalid", 55, {{27, 1, 0x02}}, {255}, 27, std::nullopt, ""},
        DecodeCase{"heart_rate_zero", 55, {{27, 1, 0x02}}, {0}, 27, integer(0), ""},
        DecodeCase{"monitoring_time_zero", 55, {{253, 4, 0x86}}, le32(0), 253, integer(631065600000), ""},
        DecodeCase{"monitoring_time_invalid", 55, {{253, 4, 0x86}}, le32(0xFFFFFFFF), 253, std::nullopt, ""},
        DecodeCase{"monitoring_distance", 55, {{2, 4, 0x86}}, le32(150), 2, real(1.5), ""},
        DecodeCase{"stress_level_time", 227, {{1, 4, 0x86}}, le32(1), 1, integer(631065601000), ""},
        DecodeCase{"stress_level_value", 227, {{0, 2, 0x83}}, le16(uint16_t(-1)), 0, integer(-1), ""},
        DecodeCase{"max_met_update_time", 229, {{0, 4, 0x86}}, le32(2), 0, integer(631065602000), ""},
        DecodeCase{"average_stress", 346, {{15, 2, 0x84}}, le16(2550), 15, real(25.5), ""},
        DecodeCase{"average_stress_invalid", 346, {{15, 2, 0x84}}, le16(0xFFFF), 15, std::nullopt, ""},
        DecodeCase{"weight", 30, {{0, 2, 0x84}}, le16(7050), 0, real(70.5), ""},
        DecodeCase{"bmi", 30, {{13, 2, 0x84}}, le16(224), 13, real(22.4), ""},
        DecodeCase{"respiration_rate", 297, {{0, 2, 0x83}}, le16(1525), 0, real(15.25), ""},
        DecodeCase{"skin_temperature", 398, {{1, 4, 0x88}}, {0x00, 0x00, 0xC0, 0xBF}, 1, real(-1.5), ""},
        DecodeCase{"sleep_level_missing", 275, {{253, 4, 0x86}}, le32(0), 0, std::nullopt, ""},
        DecodeCase{"duration_time",
                   27,
                   {{1, 1, 0x00}, {2, 4, 0x86}},
                   cat({{0}, le32(300000)}),
                   2,
                   real(300.0),
                   "duration_time"},
        DecodeCase{"duration_distance",
                   27,
                   {{1, 1, 0x00}, {2, 4, 0x86}},
                   cat({{1}, le32(100000)}),
                   2,
                   real(1000.0),
                   "duration_distance"},
        DecodeCase{
            "duration_open", 27, {{1, 1, 0x00}, {2, 4, 0x86}}, cat({{5}, le32(1234)}), 2, integer(1234), ""},
        DecodeCase{"repeat_time",
                   27,
                   {{1, 1, 0x00}, {3, 1, 0x00}, {4, 4, 0x86}},
                   cat({{7, 2}, le32(600000)}),
                   4,
                   real(600.0),
                   "repeat_time"},
        DecodeCase{"speed_zone_before_repeat",
                   27,
                   {{1, 1, 0x00}, {3, 1, 0x00}, {4, 4, 0x86}},
                   cat({{7, 0}, le32(600000)}),
                   4,
                   integer(600000),
                   "target_speed_zone"},
        DecodeCase{"no_target_type", 27, {{5, 4, 0x86}}, le32(3000), 5, integer(3000), ""},
        DecodeCase{"segment_altitude", 150, {{4, 2, 0x84}}, le16(3000), 4, real(100.0), ""},
        DecodeCase{"segment_latitude", 150, {{1, 4, 0x85}}, le32(536870912), 1, real(45.0), ""},
        DecodeCase{"split_start_time", 312, {{9, 4, 0x86}}, le32(0), 9, integer(631065600000), ""},
        DecodeCase{"scheduled_time", 28, {{6, 4, 0x86}}, le32(1700000000), 6, integer(1700000000), ""},
        DecodeCase{"schedule_time_created", 28, {{3, 4, 0x86}}, le32(0), 3, integer(631065600000), ""},
        DecodeCase{"set_weight", 225, {{4, 2, 0x84}}, le16(800), 4, real(50.0), ""},
        DecodeCase{"height", 3, {{3, 1, 0x02}}, {180}, 3, real(1.8), ""},
        DecodeCase{"user_weight", 3, {{4, 2, 0x84}}, le16(725), 4, real(72.5), ""},
        DecodeCase{"running_step_length", 3, {{31, 2, 0x84}}, le16(1250), 31, real(1.25), ""},
        DecodeCase{"age", 3, {{2, 1, 0x02}}, {40}, 2, integer(40), ""},
        DecodeCase{"wake_time", 3, {{28, 4, 0x86}}, le32(25200), 28, integer(25200), ""},
        DecodeCase{
            "user_weight_two_values", 3, {{4, 4, 0x84}}, cat({le16(725), le16(800)}), 4, real(72.5), ""},
        DecodeCase{"sdm_cal_factor", 5, {{2, 2, 0x84}}, le16(1000), 2, real(100.0), ""},
        DecodeCase{"odometer", 5, {{3, 4, 0x86}}, le32(123456), 3, real(1234.56), ""},
        DecodeCase{"sdm_ant_id_zero", 5, {{1, 2, 0x8B}}, le16(0), 1, std::nullopt, ""},
        DecodeCase{"met_calories", 10, {{2, 2, 0x84}}, le16(125), 2, real(12.5), ""},
        DecodeCase{"met_fat_calories", 10, {{3, 1, 0x02}}, {25}, 3, real(2.5), ""},
        DecodeCase{"speed_zone", 53, {{0, 2, 0x84}}, le16(4167), 0, real(4.167), ""},
        DecodeCase{"power_zone", 9, {{1, 2, 0x84}}, le16(250), 1, integer(250), ""},
        DecodeCase{"length_start_time_zero", 101, {{2, 4, 0x86}}, le32(0), 2, integer(631065600000), ""},
        DecodeCase{"length_start_time_step", 101, {{2, 4, 0x86}}, le32(1), 2, integer(631065601000), ""},
        DecodeCase{"length_start_time_invalid", 101, {{2, 4, 0x86}}, le32(0xFFFFFFFF), 2, std::nullopt, ""},
        DecodeCase{"length_elapsed_time", 101, {{3, 4, 0x86}}, le32(45500), 3, real(45.5), ""},
        DecodeCase{"length_avg_speed", 101, {{6, 2, 0x84}}, le16(1250), 6, real(1.25), ""},
        DecodeCase{"length_swim_stroke", 101, {{7, 1, 0x00}}, {2}, 7, integer(2), ""},
        DecodeCase{"length_swim_stroke_invalid", 101, {{7, 1, 0x00}}, {0xFF}, 7, std::nullopt, ""},
        DecodeCase{"length_enhanced_respiration", 101, {{22, 2, 0x84}}, le16(1550), 22, real(15.5), ""},
        DecodeCase{"length_respiration", 101, {{24, 1, 0x02}}, {15}, 24, integer(15), ""},
        DecodeCase{"wind_speed", 128, {{4, 2, 0x84}}, le16(5000), 4, real(5.0), ""},
        DecodeCase{"observed_latitude_north", 128, {{10, 4, 0x85}}, le32(536870912), 10, real(45.0), ""},
        DecodeCase{"observed_latitude_south",
                   128,
                   {{10, 4, 0x85}},
                   le32(uint32_t(-1073741824)),
                   10,
                   real(-90.0),
                   ""},
        DecodeCase{"temperature_below_zero", 128, {{1, 1, 0x01}}, {uint8_t(int8_t(-5))}, 1, integer(-5), ""},
        DecodeCase{"observed_at_time", 128, {{9, 4, 0x86}}, le32(1000000000), 9, integer(1631065600000), ""},
        DecodeCase{"fractional_timestamp", 162, {{0, 2, 0x84}}, le16(16384), 0, real(0.5), ""},
        DecodeCase{"system_timestamp_zero", 162, {{1, 4, 0x86}}, le32(0), 1, integer(631065600000), ""},
        DecodeCase{
            "correlation_local_timestamp", 162, {{3, 4, 0x86}}, le32(1000000000), 3, integer(1000000000), ""},
        DecodeCase{"tank_pressure", 319, {{1, 2, 0x84}}, le16(20750), 1, real(207.5), ""},
        DecodeCase{"tank_volume_used", 323, {{3, 4, 0x86}}, le32(1234), 3, real(12.34), ""},
        DecodeCase{"tank_sensor_zero", 323, {{0, 4, 0x8C}}, le32(0), 0, std::nullopt, ""},
        DecodeCase{"software_version_hundredths", 35, {{3, 2, 0x84}}, le16(1234), 3, real(12.34), ""},
        DecodeCase{"orientation_matrix", 167, {{5, 4, 0x85}}, le32(65535), 5, real(1.0), ""},
        DecodeCase{"max_per_file",
                   38,
                   {{2, 1, 0x00}, {3, 2, 0x84}},
                   cat({{1}, le16(2)}),
                   3,
                   integer(2),
                   "max_per_file"},
        DecodeCase{
            "count_type_three", 38, {{2, 1, 0x00}, {3, 2, 0x84}}, cat({{3}, le16(2)}), 3, integer(2), ""},
        DecodeCase{"count_without_type", 38, {{3, 2, 0x84}}, le16(2), 3, integer(2), ""},
        DecodeCase{"favero",
                   106,
                   {{0, 2, 0x84}, {1, 2, 0x84}},
                   cat({le16(263), le16(2)}),
                   1,
                   integer(2),
                   "favero_product"},
        DecodeCase{"slave_garmin",
                   106,
                   {{0, 2, 0x84}, {1, 2, 0x84}},
                   cat({le16(13), le16(2)}),
                   1,
                   integer(2),
                   "garmin_product"},
        DecodeCase{
            "slave_other", 106, {{0, 2, 0x84}, {1, 2, 0x84}}, cat({le16(2), le16(2)}), 1, integer(2), ""},
        DecodeCase{
            "digital_layout", 159, {{0, 1, 0x00}, {1, 1, 0x0D}}, {0, 2}, 1, integer(2), "digital_layout"},
        DecodeCase{
            "analog_layout", 159, {{0, 1, 0x00}, {1, 1, 0x0D}}, {1, 2}, 1, integer(2), "analog_layout"},
        DecodeCase{
            "baro", 210, {{0, 1, 0x00}, {1, 4, 0x86}}, cat({{3}, le32(2)}), 1, integer(2), "baro_cal_factor"},
        DecodeCase{"one_d_other", 210, {{0, 1, 0x00}, {1, 4, 0x86}}, cat({{0}, le32(2)}), 1, integer(2), ""},
        DecodeCase{"accel",
                   167,
                   {{0, 1, 0x00}, {1, 4, 0x86}},
                   cat({{0}, le32(2)}),
                   1,
                   integer(2),
                   "accel_cal_factor"},
        DecodeCase{"gyro",
                   167,
                   {{0, 1, 0x00}, {1, 4, 0x86}},
                   cat({{1}, le32(2)}),
                   1,
                   integer(2),
                   "gyro_cal_factor"}),
    [](const auto &info) { return std::string(info.param.name); });

// One stored value of each kind of field of the health, sensor, dive, zone, settings, segment and
// split messages: scaled values (reals), unscaled ones and date-times (integers), and the invalid
// value of each base type (0 for the Z types).
INSTANTIATE_TEST_SUITE_P(
    StoredValues, DecodesProfileField,
    testing::Values(
        DecodeCase{"hr_zone_high_bpm_255", 8, {{1, 1, 0x02}}, {0xFF}, 1, std::nullopt, ""},
        DecodeCase{"cadence_zone_high_value_255", 131, {{0, 1, 0x02}}, {0xFF}, 0, std::nullopt, ""},
        DecodeCase{"goal_type_255", 15, {{4, 1, 0x00}}, {0xFF}, 4, std::nullopt, ""},
        DecodeCase{
            "goal_value_4294967295", 15, {{5, 4, 0x86}}, {0xFF, 0xFF, 0xFF, 0xFF}, 5, std::nullopt, ""},
        DecodeCase{"goal_start_date_1000000000",
                   15,
                   {{2, 4, 0x86}},
                   {0x00, 0xCA, 0x9A, 0x3B},
                   2,
                   integer(1631065600000),
                   ""},
        DecodeCase{
            "goal_end_date_0", 15, {{3, 4, 0x86}}, {0x00, 0x00, 0x00, 0x00}, 3, integer(631065600000), ""},
        DecodeCase{
            "goal_start_date_4294967295", 15, {{2, 4, 0x86}}, {0xFF, 0xFF, 0xFF, 0xFF}, 2, std::nullopt, ""},
        DecodeCase{"dive_settings_timestamp_4294967295",
                   258,
                   {{253, 4, 0x86}},
                   {0xFF, 0xFF, 0xFF, 0xFF},
                   253,
                   std::nullopt,
                   ""},
        DecodeCase{"dive_settings_timestamp_1000000000",
                   258,
                   {{253, 4, 0x86}},
                   {0x00, 0xCA, 0x9A, 0x3B},
                   253,
                   integer(1631065600000),
                   ""},
        DecodeCase{"dive_settings_po2_warn_140", 258, {{6, 1, 0x02}}, {0x8C}, 6, real(1.4), ""},
        DecodeCase{"dive_settings_last_stop_multiple_30", 258, {{36, 1, 0x02}}, {0x1E}, 36, real(3.0), ""},
        DecodeCase{"dive_settings_ccr_low_setpoint_depth_6000",
                   258,
                   {{24, 4, 0x86}},
                   {0x70, 0x17, 0x00, 0x00},
                   24,
                   real(6.0),
                   ""},
        DecodeCase{"dive_settings_gf_low_30", 258, {{2, 1, 0x02}}, {0x1E}, 2, integer(30), ""},
        DecodeCase{"dive_settings_travel_gas_3", 258, {{21, 2, 0x84}}, {0x03, 0x00}, 21, integer(3), ""},
        DecodeCase{"dive_settings_water_density_1025_5",
                   258,
                   {{5, 4, 0x88}},
                   {0x00, 0x30, 0x80, 0x44},
                   5,
                   real(1025.5),
                   ""},
        DecodeCase{"dive_gas_helium_content_255", 259, {{0, 1, 0x02}}, {0xFF}, 0, std::nullopt, ""},
        DecodeCase{"dive_gas_oxygen_content_21", 259, {{1, 1, 0x02}}, {0x15}, 1, integer(21), ""},
        DecodeCase{
            "hsa_accelerometer_data_accel_x_1024", 302, {{2, 2, 0x83}}, {0x00, 0x04}, 2, real(1000.0), ""},
        DecodeCase{
            "hsa_accelerometer_data_accel_x_m1024", 302, {{2, 2, 0x83}}, {0x00, 0xFC}, 2, real(-1000.0), ""},
        DecodeCase{
            "hsa_accelerometer_data_accel_x_32767", 302, {{2, 2, 0x83}}, {0xFF, 0x7F}, 2, std::nullopt, ""},
        DecodeCase{"hsa_gyroscope_data_gyro_x_1000",
                   376,
                   {{2, 2, 0x83}},
                   {0xE8, 0x03},
                   2,
                   real(34.99999825000009),
                   ""},
        DecodeCase{"hsa_respiration_data_respiration_rate_1550",
                   307,
                   {{1, 2, 0x83}},
                   {0x0E, 0x06},
                   1,
                   real(15.5),
                   ""},
        DecodeCase{"hsa_heart_rate_data_heart_rate_60", 308, {{2, 1, 0x02}}, {0x3C}, 2, integer(60), ""},
        DecodeCase{"hsa_heart_rate_data_heart_rate_255", 308, {{2, 1, 0x02}}, {0xFF}, 2, std::nullopt, ""},
        DecodeCase{"hsa_stress_data_stress_level_m1", 306, {{1, 1, 0x01}}, {0xFF}, 1, integer(-1), ""},
        DecodeCase{"hsa_stress_data_stress_level_127", 306, {{1, 1, 0x01}}, {0x7F}, 1, std::nullopt, ""},
        DecodeCase{"hsa_body_battery_data_level_m1", 314, {{1, 1, 0x01}}, {0xFF}, 1, integer(-1), ""},
        DecodeCase{"hsa_body_battery_data_level_127", 314, {{1, 1, 0x01}}, {0x7F}, 1, std::nullopt, ""},
        DecodeCase{"hrv_value_value_5120", 371, {{0, 2, 0x84}}, {0x00, 0x14}, 0, real(40.0), ""},
        DecodeCase{"hrv_value_value_65535", 371, {{0, 2, 0x84}}, {0xFF, 0xFF}, 0, std::nullopt, ""},
        DecodeCase{"record_timestamp_0",
                   20,
                   {{253, 4, 0x86}},
                   {0x00, 0x00, 0x00, 0x00},
                   253,
                   integer(631065600000),
                   ""},
        DecodeCase{"record_timestamp_1000000000",
                   20,
                   {{253, 4, 0x86}},
                   {0x00, 0xCA, 0x9A, 0x3B},
                   253,
                   integer(1631065600000),
                   ""},
        DecodeCase{"record_timestamp_4294967295",
                   20,
                   {{253, 4, 0x86}},
                   {0xFF, 0xFF, 0xFF, 0xFF},
                   253,
                   std::nullopt,
                   ""},
        DecodeCase{"record_position_lat_1073741824",
                   20,
                   {{0, 4, 0x85}},
                   {0x00, 0x00, 0x00, 0x40},
                   0,
                   real(90.0),
                   ""},
        DecodeCase{"record_position_lat_m2147483648",
                   20,
                   {{0, 4, 0x85}},
                   {0x00, 0x00, 0x00, 0x80},
                   0,
                   real(-180.0),
                   ""},
        DecodeCase{"record_position_lat_2147483647",
                   20,
                   {{0, 4, 0x85}},
                   {0xFF, 0xFF, 0xFF, 0x7F},
                   0,
                   std::nullopt,
                   ""},
        DecodeCase{"record_altitude_2500", 20, {{2, 2, 0x84}}, {0xC4, 0x09}, 2, real(0.0), ""},
        DecodeCase{"record_altitude_0", 20, {{2, 2, 0x84}}, {0x00, 0x00}, 2, real(-500.0), ""},
        DecodeCase{"record_altitude_65535", 20, {{2, 2, 0x84}}, {0xFF, 0xFF}, 2, std::nullopt, ""},
        DecodeCase{"record_enhanced_altitude_2500",
                   20,
                   {{78, 4, 0x86}},
                   {0xC4, 0x09, 0x00, 0x00},
                   78,
                   real(0.0),
                   ""},
        DecodeCase{"record_speed_1000", 20, {{6, 2, 0x84}}, {0xE8, 0x03}, 6, real(1.0), ""},
        DecodeCase{"record_heart_rate_60", 20, {{3, 1, 0x02}}, {0x3C}, 3, integer(60), ""},
        DecodeCase{"record_heart_rate_255", 20, {{3, 1, 0x02}}, {0xFF}, 3, std::nullopt, ""},
        DecodeCase{"device_settings_time_zone_offset_m20", 2, {{5, 1, 0x01}}, {0xEC}, 5, real(-5.0), ""},
        DecodeCase{"device_settings_time_zone_offset_127", 2, {{5, 1, 0x01}}, {0x7F}, 5, std::nullopt, ""},
        DecodeCase{"device_settings_clock_time_1000000000",
                   2,
                   {{39, 4, 0x86}},
                   {0x00, 0xCA, 0x9A, 0x3B},
                   39,
                   integer(1631065600000),
                   ""},
        DecodeCase{"connectivity_bluetooth_enabled_1", 127, {{0, 1, 0x02}}, {0x01}, 0, integer(1), ""},
        DecodeCase{"connectivity_bluetooth_enabled_0", 127, {{0, 1, 0x02}}, {0x00}, 0, integer(0), ""},
        DecodeCase{"connectivity_bluetooth_enabled_255", 127, {{0, 1, 0x02}}, {0xFF}, 0, std::nullopt, ""},
        DecodeCase{"ant_rx_fractional_timestamp_16384", 80, {{0, 2, 0x84}}, {0x00, 0x40}, 0, real(0.5), ""},
        DecodeCase{
            "ant_rx_fractional_timestamp_65535", 80, {{0, 2, 0x84}}, {0xFF, 0xFF}, 0, std::nullopt, ""},
        DecodeCase{
            "ant_channel_id_device_number_12345", 82, {{2, 2, 0x8B}}, {0x39, 0x30}, 2, integer(12345), ""},
        DecodeCase{"ant_channel_id_device_number_0", 82, {{2, 2, 0x8B}}, {0x00, 0x00}, 2, std::nullopt, ""},
        DecodeCase{"ant_channel_id_device_type_0", 82, {{1, 1, 0x0A}}, {0x00}, 1, std::nullopt, ""},
        DecodeCase{"ant_channel_id_channel_number_0", 82, {{0, 1, 0x02}}, {0x00}, 0, integer(0), ""},
        DecodeCase{"user_profile_height_180", 3, {{3, 1, 0x02}}, {0xB4}, 3, real(1.8), ""},
        DecodeCase{"user_profile_weight_700", 3, {{4, 2, 0x84}}, {0xBC, 0x02}, 4, real(70.0), ""},
        DecodeCase{"user_profile_user_running_step_length_1250",
                   3,
                   {{31, 2, 0x84}},
                   {0xE2, 0x04},
                   31,
                   real(1.25),
                   ""},
        DecodeCase{"user_profile_age_255", 3, {{2, 1, 0x02}}, {0xFF}, 2, std::nullopt, ""},
        DecodeCase{"weight_scale_weight_7050", 30, {{0, 2, 0x84}}, {0x8A, 0x1B}, 0, real(70.5), ""},
        DecodeCase{"weight_scale_basal_met_6000", 30, {{7, 2, 0x84}}, {0x70, 0x17}, 7, real(1500.0), ""},
        DecodeCase{"weight_scale_bmi_225", 30, {{13, 2, 0x84}}, {0xE1, 0x00}, 13, real(22.5), ""},
        DecodeCase{"met_zone_calories_123", 10, {{2, 2, 0x84}}, {0x7B, 0x00}, 2, real(12.3), ""},
        DecodeCase{"met_zone_fat_calories_45", 10, {{3, 1, 0x02}}, {0x2D}, 3, real(4.5), ""},
        DecodeCase{"speed_zone_high_value_5000", 53, {{0, 2, 0x84}}, {0x88, 0x13}, 0, real(5.0), ""},
        DecodeCase{"power_zone_high_value_250", 9, {{1, 2, 0x84}}, {0xFA, 0x00}, 1, integer(250), ""},
        DecodeCase{
            "totals_timer_time_3600", 33, {{0, 4, 0x86}}, {0x10, 0x0E, 0x00, 0x00}, 0, integer(3600), ""},
        DecodeCase{"time_in_zone_time_in_hr_zone_3600000",
                   216,
                   {{2, 4, 0x86}},
                   {0x80, 0xEE, 0x36, 0x00},
                   2,
                   real(3600.0),
                   ""},
        DecodeCase{"accelerometer_data_compressed_calibrated_accel_z_m1000",
                   165,
                   {{10, 2, 0x83}},
                   {0x18, 0xFC},
                   10,
                   integer(-1000),
                   ""},
        DecodeCase{"accelerometer_data_compressed_calibrated_accel_z_32767",
                   165,
                   {{10, 2, 0x83}},
                   {0xFF, 0x7F},
                   10,
                   std::nullopt,
                   ""},
        DecodeCase{"aad_accel_features_time_above_threshold_50",
                   289,
                   {{4, 2, 0x84}},
                   {0x32, 0x00},
                   4,
                   real(2.0),
                   ""},
        DecodeCase{"aad_accel_features_time_50", 289, {{0, 2, 0x84}}, {0x32, 0x00}, 0, integer(50), ""},
        DecodeCase{"gyroscope_data_timestamp_1000000000",
                   164,
                   {{253, 4, 0x86}},
                   {0x00, 0xCA, 0x9A, 0x3B},
                   253,
                   integer(1631065600000),
                   ""},
        DecodeCase{"gyroscope_data_timestamp_4294967295",
                   164,
                   {{253, 4, 0x86}},
                   {0xFF, 0xFF, 0xFF, 0xFF},
                   253,
                   std::nullopt,
                   ""},
        DecodeCase{"tank_update_pressure_20000", 319, {{1, 2, 0x84}}, {0x20, 0x4E}, 1, real(200.0), ""},
        DecodeCase{
            "tank_update_sensor_0", 319, {{0, 4, 0x8C}}, {0x00, 0x00, 0x00, 0x00}, 0, std::nullopt, ""},
        DecodeCase{"tank_update_sensor_4294967295",
                   319,
                   {{0, 4, 0x8C}},
                   {0xFF, 0xFF, 0xFF, 0xFF},
                   0,
                   integer(4294967295),
                   ""},
        DecodeCase{"split_start_time_0",
                   312,
                   {{9, 4, 0x86}},
                   {0x00, 0x00, 0x00, 0x00},
                   9,
                   integer(631065600000),
                   ""},
        DecodeCase{
            "split_start_elevation_2500", 312, {{74, 4, 0x86}}, {0xC4, 0x09, 0x00, 0x00}, 74, real(0.0), ""},
        DecodeCase{
            "split_start_elevation_0", 312, {{74, 4, 0x86}}, {0x00, 0x00, 0x00, 0x00}, 74, real(-500.0), ""},
        DecodeCase{"split_start_position_lat_1073741824",
                   312,
                   {{21, 4, 0x85}},
                   {0x00, 0x00, 0x00, 0x40},
                   21,
                   real(90.0),
                   ""},
        DecodeCase{"segment_lap_timestamp_0",
                   142,
                   {{253, 4, 0x86}},
                   {0x00, 0x00, 0x00, 0x00},
                   253,
                   integer(631065600000),
                   ""},
        DecodeCase{"segment_lap_timestamp_4294967295",
                   142,
                   {{253, 4, 0x86}},
                   {0xFF, 0xFF, 0xFF, 0xFF},
                   253,
                   std::nullopt,
                   ""},
        DecodeCase{"segment_leaderboard_entry_type_0", 149, {{1, 1, 0x00}}, {0x00}, 1, integer(0), ""},
        DecodeCase{"segment_leaderboard_entry_type_255", 149, {{1, 1, 0x00}}, {0xFF}, 1, std::nullopt, ""},
        DecodeCase{"segment_point_altitude_2500", 150, {{4, 2, 0x84}}, {0xC4, 0x09}, 4, real(0.0), ""},
        DecodeCase{"segment_point_enhanced_altitude_0",
                   150,
                   {{6, 4, 0x86}},
                   {0x00, 0x00, 0x00, 0x00},
                   6,
                   real(-500.0),
                   ""},
        DecodeCase{"segment_lap_avg_altitude_0", 142, {{34, 2, 0x84}}, {0x00, 0x00}, 34, real(-500.0), ""},
        DecodeCase{"segment_lap_enhanced_min_altitude_2500",
                   142,
                   {{93, 4, 0x86}},
                   {0xC4, 0x09, 0x00, 0x00},
                   93,
                   real(0.0),
                   ""},
        DecodeCase{"segment_lap_start_position_lat_m1073741824",
                   142,
                   {{3, 4, 0x85}},
                   {0x00, 0x00, 0x00, 0xC0},
                   3,
                   real(-90.0),
                   ""},
        DecodeCase{"segment_lap_avg_fractional_cadence_64", 142, {{66, 1, 0x02}}, {0x40}, 66, real(0.5), ""},
        DecodeCase{
            "segment_lap_avg_left_pedal_smoothness_101", 142, {{61, 1, 0x02}}, {0x65}, 61, real(50.5), ""},
        DecodeCase{"chrono_shot_data_shot_speed_385123",
                   388,
                   {{0, 4, 0x86}},
                   {0x63, 0xE0, 0x05, 0x00},
                   0,
                   real(385.123),
                   ""},
        DecodeCase{"chrono_shot_session_grain_weight_1555",
                   387,
                   {{5, 4, 0x86}},
                   {0x13, 0x06, 0x00, 0x00},
                   5,
                   real(155.5),
                   ""},
        DecodeCase{"chrono_shot_data_shot_num_65535", 388, {{1, 2, 0x84}}, {0xFF, 0xFF}, 1, std::nullopt, ""},
        DecodeCase{
            "chrono_shot_session_projectile_type_255", 387, {{4, 1, 0x00}}, {0xFF}, 4, std::nullopt, ""},
        DecodeCase{"chrono_shot_session_shot_count_7", 387, {{3, 2, 0x84}}, {0x07, 0x00}, 3, integer(7), ""},
        DecodeCase{"weather_conditions_temperature_m5", 128, {{1, 1, 0x01}}, {0xFB}, 1, integer(-5), ""},
        DecodeCase{"weather_conditions_temperature_127", 128, {{1, 1, 0x01}}, {0x7F}, 1, std::nullopt, ""},
        DecodeCase{"weather_conditions_wind_speed_5500", 128, {{4, 2, 0x84}}, {0x7C, 0x15}, 4, real(5.5), ""},
        DecodeCase{"weather_conditions_observed_location_lat_1073741824",
                   128,
                   {{10, 4, 0x85}},
                   {0x00, 0x00, 0x00, 0x40},
                   10,
                   real(90.0),
                   ""},
        DecodeCase{"weather_conditions_observed_location_lat_m1073741824",
                   128,
                   {{10, 4, 0x85}},
                   {0x00, 0x00, 0x00, 0xC0},
                   10,
                   real(-90.0),
                   ""},
        DecodeCase{"set_duration_45500", 225, {{0, 4, 0x86}}, {0xBC, 0xB1, 0x00, 0x00}, 0, real(45.5), ""},
        DecodeCase{"set_weight_1600", 225, {{4, 2, 0x84}}, {0x40, 0x06}, 4, real(100.0), ""},
        DecodeCase{"weather_alert_timestamp_1000000000",
                   129,
                   {{253, 4, 0x86}},
                   {0x00, 0xCA, 0x9A, 0x3B},
                   253,
                   integer(1631065600000),
                   ""},
        DecodeCase{"weather_alert_timestamp_4294967295",
                   129,
                   {{253, 4, 0x86}},
                   {0xFF, 0xFF, 0xFF, 0xFF},
                   253,
                   std::nullopt,
                   ""},
        DecodeCase{"weather_alert_type_255", 129, {{4, 1, 0x00}}, {0xFF}, 4, std::nullopt, ""},
        DecodeCase{"weather_alert_type_3", 129, {{4, 1, 0x00}}, {0x03}, 4, integer(3), ""},
        DecodeCase{
            "field_description_fit_base_type_id_136", 206, {{2, 1, 0x02}}, {0x88}, 2, integer(136), ""},
        DecodeCase{
            "field_description_fit_base_type_id_255", 206, {{2, 1, 0x02}}, {0xFF}, 2, std::nullopt, ""},
        DecodeCase{"field_description_offset_m10", 206, {{7, 1, 0x01}}, {0xF6}, 7, integer(-10), ""},
        DecodeCase{"field_description_offset_127", 206, {{7, 1, 0x01}}, {0x7F}, 7, std::nullopt, ""},
        DecodeCase{"developer_data_id_application_version_4294967295",
                   207,
                   {{4, 4, 0x86}},
                   {0xFF, 0xFF, 0xFF, 0xFF},
                   4,
                   std::nullopt,
                   ""},
        DecodeCase{"developer_data_id_application_version_1234",
                   207,
                   {{4, 4, 0x86}},
                   {0xD2, 0x04, 0x00, 0x00},
                   4,
                   integer(1234),
                   ""},
        DecodeCase{
            "file_id_serial_number_0", 0, {{3, 4, 0x8C}}, {0x00, 0x00, 0x00, 0x00}, 3, std::nullopt, ""},
        DecodeCase{"file_id_manufacturer_65535", 0, {{1, 2, 0x84}}, {0xFF, 0xFF}, 1, std::nullopt, ""},
        DecodeCase{"file_id_time_created_1000000000",
                   0,
                   {{4, 4, 0x86}},
                   {0x00, 0xCA, 0x9A, 0x3B},
                   4,
                   integer(1631065600000),
                   ""},
        DecodeCase{
            "file_creator_software_version_520", 49, {{0, 2, 0x84}}, {0x08, 0x02}, 0, integer(520), ""},
        DecodeCase{"file_creator_hardware_version_255", 49, {{1, 1, 0x02}}, {0xFF}, 1, std::nullopt, ""},
        DecodeCase{
            "monitoring_distance_123456", 55, {{2, 4, 0x86}}, {0x40, 0xE2, 0x01, 0x00}, 2, real(1234.56), ""},
        DecodeCase{
            "monitoring_active_time_90500", 55, {{4, 4, 0x86}}, {0x84, 0x61, 0x01, 0x00}, 4, real(90.5), ""},
        DecodeCase{
            "monitoring_ascent_2500", 55, {{31, 4, 0x86}}, {0xC4, 0x09, 0x00, 0x00}, 31, real(2.5), ""},
        DecodeCase{"monitoring_temperature_m250", 55, {{12, 2, 0x83}}, {0x06, 0xFF}, 12, real(-2.5), ""},
        DecodeCase{"monitoring_intensity_35", 55, {{28, 1, 0x02}}, {0x23}, 28, real(3.5), ""},
        DecodeCase{"monitoring_distance_16_12", 55, {{8, 2, 0x84}}, {0x0C, 0x00}, 8, integer(12), ""},
        DecodeCase{
            "monitoring_info_cycles_to_distance_4000", 103, {{3, 2, 0x84}}, {0xA0, 0x0F}, 3, real(0.8), ""},
        DecodeCase{"max_met_data_vo2_max_452", 229, {{2, 2, 0x84}}, {0xC4, 0x01}, 2, real(45.2), ""},
        DecodeCase{
            "respiration_rate_respiration_rate_1450", 297, {{0, 2, 0x83}}, {0xAA, 0x05}, 0, real(14.5), ""},
        DecodeCase{"sleep_assessment_average_stress_during_sleep_2550",
                   346,
                   {{15, 2, 0x84}},
                   {0xF6, 0x09},
                   15,
                   real(25.5),
                   ""},
        DecodeCase{"stress_level_stress_level_time_1000000000",
                   227,
                   {{1, 4, 0x86}},
                   {0x00, 0xCA, 0x9A, 0x3B},
                   1,
                   integer(1631065600000),
                   ""},
        DecodeCase{"max_met_data_update_time_1000000000",
                   229,
                   {{0, 4, 0x86}},
                   {0x00, 0xCA, 0x9A, 0x3B},
                   0,
                   integer(1631065600000),
                   ""},
        DecodeCase{"sleep_level_sleep_level_2", 275, {{0, 1, 0x00}}, {0x02}, 0, integer(2), ""},
        DecodeCase{"sleep_level_sleep_level_255", 275, {{0, 1, 0x00}}, {0xFF}, 0, std::nullopt, ""},
        DecodeCase{"monitoring_current_activity_type_intensity_38",
                   55,
                   {{24, 1, 0x0D}},
                   {0x26},
                   24,
                   integer(38),
                   ""},
        DecodeCase{"skin_temp_overnight_average_deviation_m0_25",
                   398,
                   {{1, 4, 0x88}},
                   {0x00, 0x00, 0x80, 0xBE},
                   1,
                   real(-0.25),
                   ""},
        DecodeCase{"aviation_attitude_pitch_16384",
                   178,
                   {{2, 2, 0x83}},
                   {0x00, 0x40},
                   2,
                   real(1.570796078378736),
                   ""},
        DecodeCase{"aviation_attitude_pitch_m16384",
                   178,
                   {{2, 2, 0x83}},
                   {0x00, 0xC0},
                   2,
                   real(-1.570796078378736),
                   ""},
        DecodeCase{"aviation_attitude_pitch_32767", 178, {{2, 2, 0x83}}, {0xFF, 0x7F}, 2, std::nullopt, ""},
        DecodeCase{"aviation_attitude_track_32768",
                   178,
                   {{9, 2, 0x84}},
                   {0x00, 0x80},
                   9,
                   real(3.141592156757472),
                   ""},
        DecodeCase{"aviation_attitude_track_65535", 178, {{9, 2, 0x84}}, {0xFF, 0xFF}, 9, std::nullopt, ""},
        DecodeCase{"aviation_attitude_turn_rate_512", 178, {{6, 2, 0x83}}, {0x00, 0x02}, 6, real(0.5), ""},
        DecodeCase{
            "aviation_attitude_accel_lateral_m981", 178, {{4, 2, 0x83}}, {0x2B, 0xFC}, 4, real(-9.81), ""},
        DecodeCase{"aviation_attitude_attitude_stage_complete_100",
                   178,
                   {{8, 1, 0x02}},
                   {0x64},
                   8,
                   integer(100),
                   ""},
        DecodeCase{"aviation_attitude_stage_255", 178, {{7, 1, 0x00}}, {0xFF}, 7, std::nullopt, ""},
        DecodeCase{"aviation_attitude_stage_2", 178, {{7, 1, 0x00}}, {0x02}, 7, integer(2), ""},
        DecodeCase{"barometer_data_baro_pres_101325",
                   209,
                   {{2, 4, 0x86}},
                   {0xCD, 0x8B, 0x01, 0x00},
                   2,
                   integer(101325),
                   ""},
        DecodeCase{"aviation_attitude_timestamp_4294967295",
                   178,
                   {{253, 4, 0x86}},
                   {0xFF, 0xFF, 0xFF, 0xFF},
                   253,
                   std::nullopt,
                   ""},
        DecodeCase{"dive_summary_max_depth_12345",
                   268,
                   {{3, 4, 0x86}},
                   {0x39, 0x30, 0x00, 0x00},
                   3,
                   real(12.345),
                   ""},
        DecodeCase{"dive_summary_bottom_time_385123",
                   268,
                   {{11, 4, 0x86}},
                   {0x63, 0xE0, 0x05, 0x00},
                   11,
                   real(385.123),
                   ""},
        DecodeCase{
            "dive_summary_avg_pressure_sac_1234", 268, {{12, 2, 0x84}}, {0xD2, 0x04}, 12, real(12.34), ""},
        DecodeCase{"dive_summary_avg_ascent_rate_m250",
                   268,
                   {{17, 4, 0x85}},
                   {0x06, 0xFF, 0xFF, 0xFF},
                   17,
                   real(-0.25),
                   ""},
        DecodeCase{"dive_summary_avg_ascent_rate_2147483647",
                   268,
                   {{17, 4, 0x85}},
                   {0xFF, 0xFF, 0xFF, 0x7F},
                   17,
                   std::nullopt,
                   ""},
        DecodeCase{"dive_summary_avg_descent_rate_4294967295",
                   268,
                   {{22, 4, 0x86}},
                   {0xFF, 0xFF, 0xFF, 0xFF},
                   22,
                   std::nullopt,
                   ""},
        DecodeCase{"dive_summary_surface_interval_600",
                   268,
                   {{4, 4, 0x86}},
                   {0x58, 0x02, 0x00, 0x00},
                   4,
                   integer(600),
                   ""},
        DecodeCase{
            "dive_summary_dive_number_3", 268, {{10, 4, 0x86}}, {0x03, 0x00, 0x00, 0x00}, 10, integer(3), ""},
        DecodeCase{"bike_profile_id_255", 6, {{14, 1, 0x02}}, {0xFF}, 14, std::nullopt, ""},
        DecodeCase{"bike_profile_bike_spd_ant_id_0", 6, {{4, 2, 0x8B}}, {0x00, 0x00}, 4, std::nullopt, ""},
        DecodeCase{
            "bike_profile_bike_spd_ant_id_65535", 6, {{4, 2, 0x8B}}, {0xFF, 0xFF}, 4, integer(65535), ""},
        DecodeCase{"hrm_profile_hrm_ant_id_0", 4, {{1, 2, 0x8B}}, {0x00, 0x00}, 1, std::nullopt, ""},
        DecodeCase{"hrm_profile_hrm_ant_id_trans_type_0", 4, {{3, 1, 0x0A}}, {0x00}, 3, std::nullopt, ""},
        DecodeCase{"segment_leaderboard_entry_segment_time_61500",
                   149,
                   {{4, 4, 0x86}},
                   {0x3C, 0xF0, 0x00, 0x00},
                   4,
                   real(61.5),
                   ""},
        DecodeCase{"bike_profile_odometer_123456",
                   6,
                   {{3, 4, 0x86}},
                   {0x40, 0xE2, 0x01, 0x00},
                   3,
                   real(1234.56),
                   ""},
        DecodeCase{"bike_profile_custom_wheelsize_2105", 6, {{8, 2, 0x84}}, {0x39, 0x08}, 8, real(2.105), ""},
        DecodeCase{"bike_profile_bike_weight_92", 6, {{10, 2, 0x84}}, {0x5C, 0x00}, 10, real(9.2), ""},
        DecodeCase{
            "bike_profile_power_cal_factor_1005", 6, {{11, 2, 0x84}}, {0xED, 0x03}, 11, real(100.5), ""},
        DecodeCase{"bike_profile_crank_length_115", 6, {{19, 1, 0x02}}, {0x73}, 19, real(167.5), ""},
        DecodeCase{"bike_profile_crank_length_100", 6, {{19, 1, 0x02}}, {0x64}, 19, real(160.0), ""},
        DecodeCase{"bike_profile_crank_length_255", 6, {{19, 1, 0x02}}, {0xFF}, 19, std::nullopt, ""},
        DecodeCase{"exd_screen_configuration_layout_255", 200, {{2, 1, 0x00}}, {0xFF}, 2, std::nullopt, ""},
        DecodeCase{"exd_screen_configuration_layout_3", 200, {{2, 1, 0x00}}, {0x03}, 2, integer(3), ""},
        DecodeCase{"exd_data_concept_configuration_concept_field_33",
                   202,
                   {{1, 1, 0x0D}},
                   {0x21},
                   1,
                   integer(33),
                   ""},
        DecodeCase{
            "exd_screen_configuration_screen_enabled_1", 200, {{3, 1, 0x02}}, {0x01}, 3, integer(1), ""},
        DecodeCase{
            "exd_screen_configuration_screen_enabled_0", 200, {{3, 1, 0x02}}, {0x00}, 3, integer(0), ""},
        DecodeCase{
            "exd_screen_configuration_screen_enabled_255", 200, {{3, 1, 0x02}}, {0xFF}, 3, std::nullopt, ""},
        DecodeCase{
            "hsa_wrist_temperature_data_value_33512", 409, {{1, 2, 0x84}}, {0xE8, 0x82}, 1, real(33.512), ""},
        DecodeCase{"hsa_respiration_data_respiration_rate_1575",
                   307,
                   {{1, 2, 0x83}},
                   {0x27, 0x06},
                   1,
                   real(15.75),
                   ""},
        DecodeCase{"hsa_spo2_data_timestamp_0",
                   305,
                   {{253, 4, 0x86}},
                   {0x00, 0x00, 0x00, 0x00},
                   253,
                   integer(631065600000),
                   ""},
        DecodeCase{"course_point_timestamp_0",
                   32,
                   {{1, 4, 0x86}},
                   {0x00, 0x00, 0x00, 0x00},
                   1,
                   integer(631065600000),
                   ""},
        DecodeCase{"course_point_position_lat_1073741824",
                   32,
                   {{2, 4, 0x85}},
                   {0x00, 0x00, 0x00, 0x40},
                   2,
                   real(90.0),
                   ""},
        DecodeCase{"gps_metadata_position_lat_536870912",
                   160,
                   {{1, 4, 0x85}},
                   {0x00, 0x00, 0x00, 0x20},
                   1,
                   real(45.0),
                   ""},
        DecodeCase{"gps_metadata_enhanced_altitude_2600",
                   160,
                   {{3, 4, 0x86}},
                   {0x28, 0x0A, 0x00, 0x00},
                   3,
                   real(20.0),
                   ""},
        DecodeCase{"gps_metadata_heading_36000", 160, {{5, 2, 0x84}}, {0xA0, 0x8C}, 5, real(360.0), ""},
        DecodeCase{"gps_metadata_enhanced_speed_12345",
                   160,
                   {{4, 4, 0x86}},
                   {0x39, 0x30, 0x00, 0x00},
                   4,
                   real(12.345),
                   ""},
        DecodeCase{"gps_metadata_utc_timestamp_0",
                   160,
                   {{6, 4, 0x86}},
                   {0x00, 0x00, 0x00, 0x00},
                   6,
                   integer(631065600000),
                   ""},
        DecodeCase{"aviation_attitude_turn_rate_1024", 178, {{6, 2, 0x83}}, {0x00, 0x04}, 6, real(1.0), ""},
        DecodeCase{"aad_accel_features_time_above_threshold_250",
                   289,
                   {{4, 2, 0x84}},
                   {0xFA, 0x00},
                   4,
                   real(10.0),
                   ""},
        DecodeCase{"accelerometer_data_calibrated_accel_x_m1_5",
                   165,
                   {{5, 4, 0x88}},
                   {0x00, 0x00, 0xC0, 0xBF},
                   5,
                   real(-1.5),
                   ""},
        DecodeCase{
            "dive_alarm_speed_m1500", 262, {{11, 4, 0x85}}, {0x24, 0xFA, 0xFF, 0xFF}, 11, real(-1.5), ""},
        DecodeCase{
            "dive_alarm_id_4294967295", 262, {{6, 4, 0x86}}, {0xFF, 0xFF, 0xFF, 0xFF}, 6, std::nullopt, ""},
        DecodeCase{"dive_apnea_alarm_speed_m1500",
                   393,
                   {{11, 4, 0x85}},
                   {0x24, 0xFA, 0xFF, 0xFF},
                   11,
                   real(-1.5),
                   ""},
        DecodeCase{"chrono_shot_data_shot_speed_350000",
                   388,
                   {{0, 4, 0x86}},
                   {0x30, 0x57, 0x05, 0x00},
                   0,
                   real(350.0),
                   ""},
        DecodeCase{"jump_speed_5000", 285, {{7, 2, 0x84}}, {0x88, 0x13}, 7, real(5.0), ""},
        DecodeCase{
            "jump_enhanced_speed_5000", 285, {{8, 4, 0x86}}, {0x88, 0x13, 0x00, 0x00}, 8, real(5.0), ""},
        DecodeCase{"climb_pro_position_lat_m536870912",
                   317,
                   {{0, 4, 0x85}},
                   {0x00, 0x00, 0x00, 0xE0},
                   0,
                   real(-45.0),
                   ""},
        DecodeCase{"chrono_shot_session_grain_weight_1500",
                   387,
                   {{5, 4, 0x86}},
                   {0xDC, 0x05, 0x00, 0x00},
                   5,
                   real(150.0),
                   ""},
        DecodeCase{"session_start_position_lat_1073741824",
                   18,
                   {{3, 4, 0x85}},
                   {0x00, 0x00, 0x00, 0x40},
                   3,
                   real(90.0),
                   ""},
        DecodeCase{"session_avg_altitude_2500", 18, {{49, 2, 0x84}}, {0xC4, 0x09}, 49, real(0.0), ""},
        DecodeCase{"session_avg_altitude_0", 18, {{49, 2, 0x84}}, {0x00, 0x00}, 49, real(-500.0), ""},
        DecodeCase{"session_avg_altitude_65535", 18, {{49, 2, 0x84}}, {0xFF, 0xFF}, 49, std::nullopt, ""},
        DecodeCase{"session_total_elapsed_time_3600000",
                   18,
                   {{7, 4, 0x86}},
                   {0x80, 0xEE, 0x36, 0x00},
                   7,
                   real(3600.0),
                   ""},
        DecodeCase{
            "session_max_core_temperature_3700", 18, {{210, 2, 0x84}}, {0x74, 0x0E}, 210, real(37.0), ""},
        DecodeCase{"session_training_load_peak_65536",
                   18,
                   {{168, 4, 0x85}},
                   {0x00, 0x00, 0x01, 0x00},
                   168,
                   real(1.0),
                   ""},
        DecodeCase{"session_training_load_peak_2147483647",
                   18,
                   {{168, 4, 0x85}},
                   {0xFF, 0xFF, 0xFF, 0x7F},
                   168,
                   std::nullopt,
                   ""},
        DecodeCase{"session_avg_stance_time_2505", 18, {{91, 2, 0x84}}, {0xC9, 0x09}, 91, real(250.5), ""},
        DecodeCase{
            "record_left_power_phase_128", 20, {{69, 1, 0x02}}, {0x80}, 69, real(180.00000281250004), ""},
        DecodeCase{"record_heart_rate_62", 20, {{3, 1, 0x02}}, {0x3E}, 3, integer(62), ""},
        DecodeCase{"record_position_lat_m1073741824",
                   20,
                   {{0, 4, 0x85}},
                   {0x00, 0x00, 0x00, 0xC0},
                   0,
                   real(-90.0),
                   ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The value of event.data takes the scale of the sub-field its event selects; start_timestamp
// reads the same through its sub-field as without it.
INSTANTIATE_TEST_SUITE_P(
    EventSubFields, DecodesProfileField,
    testing::Values(
        DecodeCase{"battery_level",
                   21,
                   {{0, 1, 0x00}, {3, 4, 0x86}},
                   cat({{11}, le32(3700)}),
                   3,
                   real(3.7),
                   "battery_level"},
        DecodeCase{
            "no_sub_field", 21, {{0, 1, 0x00}, {3, 4, 0x86}}, cat({{3}, le32(3700)}), 3, integer(3700), ""},
        DecodeCase{"front_gear_change",
                   21,
                   {{0, 1, 0x00}, {3, 4, 0x86}},
                   cat({{42}, le32(3700)}),
                   3,
                   integer(3700),
                   "gear_change_data"},
        DecodeCase{"rear_gear_change",
                   21,
                   {{0, 1, 0x00}, {3, 4, 0x86}},
                   cat({{43}, le32(3700)}),
                   3,
                   integer(3700),
                   "gear_change_data"},
        DecodeCase{"invalid_event",
                   21,
                   {{0, 1, 0x00}, {3, 4, 0x86}},
                   cat({{0xFF}, le32(3700)}),
                   3,
                   integer(3700),
                   ""},
        DecodeCase{"auto_activity_start",
                   21,
                   {{0, 1, 0x00}, {15, 4, 0x86}},
                   cat({{54}, le32(0)}),
                   15,
                   integer(631065600000),
                   "auto_activity_detect_start_timestamp"}),
    [](const auto &info) { return std::string(info.param.name); });

// A lap record that defines a few fields still lists all 123; a field sized for several values
// holds them all and reads its first. A size that is no multiple of the base type reads absent
// here (the package's override), where the field class alone refuses it.
TEST(WellnessProfile, LapListsEveryFieldAndReadsWhatItsDefinitionGives)
{
    // The body follows the five definitions in order: three four-byte values, then 20 bytes for
    // field 57 and one byte for field 15, 33 bytes in all.
    const auto *lap = decodeRecord<fit_codec::LapMessage>(
        19, {{253, 4, 0x86}, {2, 4, 0x86}, {7, 4, 0x86}, {57, 20, 0x86}, {15, 1, 0x02}},
        cat({le32(0xFFFFFFFF),
             le32(0),
             le32(3600000),
             le32(60000),
             le32(120000),
             le32(0),
             le32(0),
             le32(0),
             {0xFF}}));
    ASSERT_NE(lap, nullptr);
    EXPECT_EQ(lap->name(), "lap");
    // Five fields are stored; the rest of the list is filled from the profile.
    EXPECT_EQ(lap->fields().size(), 123u);
    // Field 254 is not in the definition, so its place at the front comes from the table.
    EXPECT_EQ(lap->fields().front()->id(), 254);
    EXPECT_EQ(lap->timestamp(), std::nullopt); // 0xFFFFFFFF
    // The same type of field as the timestamp above, but with a raw 0, which is a valid time.
    EXPECT_EQ(fit_codec::valueAsInteger(lap->getField(2)->getValue()), 631065600000);
    // Field 9 is listed without bytes; both its size and its value have to show that.
    EXPECT_EQ(lap->getField(9)->size(), 0);
    EXPECT_EQ(lap->getField(9)->getValue(), std::nullopt);
    const fit_codec::Field *zones = lap->getField(57);
    // The count comes from the sizes: 20 bytes / 4 per value = 5.
    EXPECT_EQ(zones->valueCount(), 5u);
    // getValue() without arguments gives the first value, 60000 / 1000 = 60.0, and ignores the
    // 120000 behind it.
    EXPECT_DOUBLE_EQ(*fit_codec::valueAsReal(zones->getValue()), 60.0);
    EXPECT_EQ(lap->getField(15)->getValue(), std::nullopt); // 0xFF
    // The profile's shortened name again, although the field class below spells it out.
    EXPECT_EQ(lap->getField(71)->name(), "wkt_step_index");
    // Two bytes fit one value of this type, so the constructor accepts the size.
    const fit_codec::LapWorkoutStepIndexField step(2);
    EXPECT_EQ(step.id(), 71);

    // Field 13 gets three bytes for a two-byte type. From here on lap is invalid, because this
    // call decodes another LapMessage into the same static file.
    const auto *odd = decodeRecord<fit_codec::LapMessage>(19, {{13, 3, 0x84}, {7, 4, 0x86}},
                                                          cat({{1, 2, 3}, le32(3600000)}));
    ASSERT_NE(odd, nullptr);
    // The file still loads; only this field loses its value.
    EXPECT_EQ(odd->getField(13)->getValue(), std::nullopt);
    // Shows that the three odd bytes were skipped in full. With a wrong step, field 7 would start
    // at the wrong byte and not read 3600000 / 1000.
    EXPECT_DOUBLE_EQ(*fit_codec::valueAsReal(odd->getField(7)->getValue()), 3600.0);
    // Made directly, outside a file, the field class throws for the same size of 3.
    EXPECT_THROW({ fit_codec::LapAvgSpeedField field(3); }, fit_codec::FitError);
}

// The getters of the length, weather-alert and tank messages, and a field of several values.
TEST(WellnessProfile, LengthWeatherAlertAndSensorGetters)
{
    // Stores three of the message's fields: the timestamp, the start time and the elapsed time.
    const auto *length = decodeRecord<fit_codec::LengthMessage>(
        101, {{253, 4, 0x86}, {2, 4, 0x86}, {3, 4, 0x86}}, cat({le32(1), le32(0), le32(45500)}));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->name(), "length");
    EXPECT_EQ(length->fields().size(), 22u);
    // The raw 1 is one second after the offset, while the start time next to it holds 0; a mix-up
    // of the two would show here.
    EXPECT_EQ(length->timestamp(), 631065601000);
    size_t absent = 0;
    // The condition before the question mark is taken as a whole, so a field counts only if it has
    // neither bytes nor a value.
    for (const fit_codec::Field *f : length->fields())
        absent += f->size() == 0 && f->getValue() == std::nullopt ? 1 : 0;
    // 22 listed fields less the 3 that are defined.
    EXPECT_EQ(absent, 19u);
    // A field without units reports an empty text.
    EXPECT_EQ(length->getField(24)->units(), "");

    // Only the timestamp is defined, so the type getter below has nothing to read.
    const auto *alert = decodeRecord<fit_codec::WeatherAlertMessage>(129, {{253, 4, 0x86}}, le32(0));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->type(), std::nullopt);
    EXPECT_EQ(alert->timestamp(), 631065600000);

    // Collects nine four-byte values, 36 bytes, for one field.
    Bytes nine;
    // The values are 65535 times 1 to 9, so they differ from one another and the first can be told
    // from the rest. cat builds a new sequence before the assignment replaces nine.
    for (int i = 1; i <= 9; ++i)
        nine = cat({nine, le32(uint32_t(65535 * i))});
    // The size 36 must match the bytes gathered above.
    const auto *calibration =
        decodeRecord<fit_codec::ThreeDSensorCalibrationMessage>(167, {{5, 36, 0x85}}, nine);
    ASSERT_NE(calibration, nullptr);
    // 36 bytes / 4 per value.
    EXPECT_EQ(calibration->getField(5)->valueCount(), 9u);
    // The scale is 65535, so the first value is exactly 1.0; the second would be 2.0.
    EXPECT_DOUBLE_EQ(*fit_codec::valueAsReal(calibration->getField(5)->getValue()), 1.0);
    // Three bytes do not fit this field's type, and the class refuses them just as the lap field
    // does.
    EXPECT_THROW({ fit_codec::LengthTotalStrokesField field(3); }, fit_codec::FitError);
}

// Follows the rule of the Z base types, whose invalid value is 0 instead of the largest number.
TEST(WellnessProfile, SerialNumberZeroIsNone)
{
    Builder b;
    // 0x8C is the unsigned 32-bit type of that kind. Under 0x86, a stored 0 would be an ordinary
    // value.
    b.definition(0, 23, {{3, 4, 0x8C}});
    b.data(0x00, le32(0));
    // Held locally instead of through decodeOne, so m is valid up to the end of the test.
    const fit_codec::FitFile file = fit_codec::FitFile::fromBytes(b.file());
    const auto *m = dynamic_cast<const fit_codec::DeviceInfoMessage *>(file.records().back().message.get());
    ASSERT_NE(m, nullptr);
    // The typed getter has to apply the same rule as the generic access in the stored-value cases.
    EXPECT_EQ(m->serialNumber(), std::nullopt);
}

// Field lists begin where their tables begin, and a record that defines two fields of a message
// still lists every field of it.
TEST(WellnessMessageFields, ListsFollowTheirTables)
{
    // A message with some of its fields defined, and what its full list must look like.
    struct Case {
        uint16_t message;
        // Its length doubles as the expected number of fields with bytes.
        std::vector<Triple> fields;
        Bytes body;
        // Id of the first listed field. It can be one the record leaves out, such as 254 for
        // message 3.
        uint8_t first;
        // Length of the full list; these numbers have to agree with kTallies.
        size_t count;
    };
    // The messages start their lists at different ids: some with 253 or 254, others with 250, 0 or
    // 1. A common starting field therefore can't be assumed.
    const Case cases[] = {
        {145, {{0, 1, 0x0D}}, {1}, 250, 6},
        {148, {{3, 1, 0x02}}, {1}, 0, 9},
        {3, {{1, 1, 0x00}, {2, 1, 0x02}}, {1, 40}, 254, 29},
        {7, {{1, 1, 0x02}}, {190}, 1, 5},
        {12, {{0, 1, 0x00}}, {1}, 0, 3},
        {225, {{3, 2, 0x84}}, le16(10), 253, 11},
    };
    for (const Case &c : cases) {
        Builder b;
        b.definition(0, c.message, c.fields);
        b.data(0x00, c.body);
        // Declared inside the loop and named, because the field pointers below belong to its
        // message.
        const fit_codec::FitFile file = fit_codec::FitFile::fromBytes(b.file());
        const auto fields = file.records().back().message->fields();
        // Asserted so that front() is not called on an unexpected, possibly empty list.
        ASSERT_EQ(fields.size(), c.count) << c.message;
        EXPECT_EQ(fields.front()->id(), c.first) << c.message;
        // Fields with a size other than 0 are those the definition gave. For message 3 the sum
        // must be 2 although 29 are listed.
        size_t sized = 0;
        for (const fit_codec::Field *f : fields)
            sized += f->size() != 0 ? 1 : 0;
        EXPECT_EQ(sized, c.fields.size()) << c.message;
    }
    Builder b;
    // Defines field 3 alone, leaving out field 253, which leads this message's list.
    b.definition(0, 225, {{3, 2, 0x84}});
    b.data(0x00, le16(10));
    const fit_codec::FitFile file = fit_codec::FitFile::fromBytes(b.file());
    // The typed class is needed for timestamp(); the records themselves give only the general
    // message type.
    const auto *set = dynamic_cast<const fit_codec::SetMessage *>(file.records().back().message.get());
    ASSERT_NE(set, nullptr);
    // Being listed is not being stored: the getter gives none, not the time of a raw 0.
    EXPECT_EQ(set->timestamp(), std::nullopt);
}

} // namespace
