#include "training/fit/codec/fit_file.h"
#include "training/fit/codec/messages/blood_pressure_message.h"
#include "training/fit/codec/messages/activity_message.h"
#include "training/fit/codec/messages/camera_event_message.h"
#include "training/fit/codec/messages/course_point_message.h"
#include "training/fit/codec/messages/capabilities_message.h"
#include "training/fit/codec/messages/climb_pro_message.h"
#include "training/fit/codec/messages/field_capabilities_message.h"
#include "training/fit/codec/messages/file_capabilities_message.h"
#include "training/fit/codec/messages/gps_metadata_message.h"
#include "training/fit/codec/messages/jump_message.h"
#include "training/fit/codec/messages/dive_alarm_message.h"
#include "training/fit/codec/messages/dive_apnea_alarm_message.h"
#include "training/fit/codec/messages/event_message.h"
#include "training/fit/codec/messages/file_id_message.h"
#include "training/fit/codec/messages/hrv_status_summary_message.h"
#include "training/fit/codec/messages/hrv_value_message.h"
#include "training/fit/codec/messages/lap_message.h"
#include "training/fit/codec/messages/length_message.h"
#include "training/fit/codec/messages/ohr_settings_message.h"
#include "training/fit/codec/messages/session_message.h"
#include "training/fit/codec/messages/workout_step_message.h"
#include "training/fit/fit_bytes.h"

#include <gtest/gtest.h>

namespace {

using namespace fittest;

struct CadenceCase {
    const char *name;
    std::optional<uint8_t> sport; // nullopt: the definition lacks sport
    const char *subField;         // nullptr: read through the field itself
};
class LapCadence : public testing::TestWithParam<CadenceCase> {};

TEST_P(LapCadence, SubFieldFollowsSport)
{
    const CadenceCase &c = GetParam();
    const fit::DataMessage m = c.sport ? decodeOne(19, {{17, 1, 0x02}, {25, 1, 0x00}}, {85, *c.sport})
                                       : decodeOne(19, {{17, 1, 0x02}}, {85});
    const auto lap = m.as<fit::LapMessage>();
    ASSERT_TRUE(lap);
    EXPECT_EQ(lap->avgCadence(), 85);
    const auto fields = lap->fields();
    const auto field = lap->getField(17);
    const fit::SubField *sub = field->getValidSubField(fields);
    if (c.subField) {
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->name, c.subField);
    } else {
        EXPECT_EQ(sub, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Sports, LapCadence,
                         testing::Values(CadenceCase{"running", 1, "avg_running_cadence"},
                                         CadenceCase{"cycling", 2, nullptr},
                                         CadenceCase{"no_sport", {}, nullptr},
                                         CadenceCase{"invalid_sport", 0xFF, nullptr}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LapMessage, ScaledInvalidAndMissingValues)
{
    const fit::DataMessage m =
        decodeOne(19,
                  {{253, 4, 0x86},
                   {2, 4, 0x86},
                   {9, 4, 0x86},
                   {13, 2, 0x84},
                   {15, 1, 0x02},
                   {19, 4, 0x84},
                   {11, 2, 0x84},
                   {42, 2, 0x84}},
                  {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xCA, 0x9A, 0x3B, 0x40, 0xE2, 0x01, 0x00,
                   0xAC, 0x0D, 0xFF, 0xFA, 0x00, 0x2C, 0x01, 0x00, 0x02, 0x28, 0x0A});
    const auto lap = m.as<fit::LapMessage>();
    ASSERT_TRUE(lap);
    EXPECT_EQ(lap->fields().size(), 123u);
    EXPECT_FALSE(lap->timestamp()); // 0xFFFFFFFF
    EXPECT_EQ(lap->startTime(), 1631065600000);
    EXPECT_DOUBLE_EQ(*lap->totalDistance(), 1234.56);
    EXPECT_DOUBLE_EQ(*lap->avgSpeed(), 3.5);
    EXPECT_FALSE(lap->avgHeartRate());
    EXPECT_EQ(lap->avgPower(), 250); // the first of two values
    EXPECT_EQ(lap->totalCalories(), 512);
    EXPECT_DOUBLE_EQ(*lap->getReal(42), 20.0);
    EXPECT_FALSE(lap->enhancedAvgSpeed());
    EXPECT_EQ(lap->getField(110)->size(), 0);
}

TEST(LapMessage, TotalCyclesSubFieldsBySport)
{
    for (const auto &[sport, expected] : std::vector<std::pair<uint8_t, const char *>>{
             {11, "total_strides"}, {37, "total_strokes"}, {0, nullptr}}) {
        const fit::DataMessage m = decodeOne(19, {{10, 4, 0x86}, {25, 1, 0x00}}, {1, 0, 0, 0, sport});
        const auto fields = m.fields();
        const fit::SubField *sub = m.getField(10)->getValidSubField(fields);
        if (expected)
            EXPECT_STREQ(sub ? std::string(sub->name).c_str() : "", expected);
        else
            EXPECT_EQ(sub, nullptr);
    }
}

TEST(EventMessage, DataReadsThroughSubFieldScale)
{
    const fit::DataMessage m = decodeOne(21, {{0, 1, 0x00}, {3, 4, 0x86}}, {11, 0x74, 0x0E, 0, 0});
    EXPECT_DOUBLE_EQ(*fit::toDouble(*m.value(3)), 3.7);
    const fit::DataMessage invalid =
        decodeOne(21, {{0, 1, 0x00}, {3, 4, 0x86}}, {11, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_FALSE(invalid.value(3));
}

TEST(SessionMessage, GettersFollowProfile)
{
    const fit::DataMessage m =
        decodeOne(18, {{5, 1, 0x00}, {18, 1, 0x02}, {24, 1, 0x02}, {110, 8, 0x07}, {168, 4, 0x85}},
                  {1, 90, 35, 'E', 'a', 's', 'y', 0, 0, 0, 0, 0x00, 0x00, 0x02, 0x00});
    const auto session = m.as<fit::SessionMessage>();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->sport(), 1);
    EXPECT_EQ(session->avgCadence(), 90);
    EXPECT_DOUBLE_EQ(*session->totalTrainingEffect(), 3.5);
    EXPECT_EQ(session->sportProfileName(), "Easy");
    EXPECT_DOUBLE_EQ(*session->trainingLoadPeak(), 2.0);
    EXPECT_FALSE(m.as<fit::LapMessage>());
}

TEST(FileIdMessage, BuiltEmptyForWriting)
{
    fit::FileIdMessage id;
    EXPECT_EQ(id.endian(), fit::Endian::Little);
    EXPECT_EQ(id.definitionMessage(), nullptr);
    EXPECT_TRUE(id.developerFields().empty());
    const auto fields = id.fields();
    ASSERT_EQ(fields.size(), 7u);
    for (const fit::Field &f : fields) {
        EXPECT_TRUE(f.isGrowable());
        EXPECT_EQ(f.size(), 0);
    }
    ASSERT_TRUE(id.setTimeCreated(1631065600000));
    EXPECT_EQ(id.getField(4)->size(), 4);
    EXPECT_EQ(id.getField(4)->encodedValues().front(), fit::RawValue(int64_t(1000000000)));
}

TEST(FileIdMessage, DecodedMessageRefusesNewField)
{
    const fit::DataMessage m = decodeOne(0, {{1, 2, 0x84}}, {1, 0});
    auto id = m.as<fit::FileIdMessage>();
    const fit::Status s = id->setType(4);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message, "Field is not growable.");
    EXPECT_FALSE(id->serialNumber());
    EXPECT_EQ(id->manufacturer(), 1);
}

TEST(WorkoutStepMessage, SetterEncodesThroughSubFieldSetBefore)
{
    fit::WorkoutStepMessage step;
    ASSERT_TRUE(step.setDurationType(1));     // distance
    ASSERT_TRUE(step.setDurationValue(1000)); // metres -> centimetres
    EXPECT_EQ(step.getField(2)->encodedValues().front(), fit::RawValue(int64_t(100000)));
    ASSERT_TRUE(step.setTargetType(1)); // heart-rate zone
    ASSERT_TRUE(step.setTargetValue(3));
    EXPECT_EQ(step.targetValue(), 3);
    EXPECT_EQ(step.targetType(), 1);
    // Setting the selecting field afterwards leaves the stored number as it was.
    ASSERT_TRUE(step.setDurationType(0));
    EXPECT_EQ(step.getField(2)->encodedValues().front(), fit::RawValue(int64_t(100000)));
    EXPECT_DOUBLE_EQ(*step.getReal(2), 100.0);
}

// The two dive alarm messages share one field table; only their name, number and class differ.
struct DiveAlarmCase {
    const char *name;
    uint16_t global;
    const char *className;
};
class DiveAlarm : public testing::TestWithParam<DiveAlarmCase> {};

std::optional<int64_t> alarmId(const fit::DataMessage &m)
{
    if (const auto alarm = m.as<fit::DiveAlarmMessage>())
        return alarm->id();
    if (const auto apnea = m.as<fit::DiveApneaAlarmMessage>())
        return apnea->id();
    ADD_FAILURE() << "not a dive alarm: " << m.className();
    return std::nullopt;
}

TEST_P(DiveAlarm, ListsAllThirteenFieldsWhenTheDefinitionLacksTheId)
{
    const fit::DataMessage m = decodeOne(GetParam().global, {{0, 4, 0x86}}, {0x39, 0x30, 0, 0});
    EXPECT_EQ(m.name(), GetParam().name);
    EXPECT_EQ(m.className(), GetParam().className);
    const std::vector<fit::Field> fields = m.fields();
    ASSERT_EQ(fields.size(), 13u);
    std::vector<int> numbers;
    for (const fit::Field &f : fields) {
        numbers.push_back(f.id());
        EXPECT_EQ(f.getValidSubField(fields), nullptr) << f.name();
        EXPECT_FALSE(f.isGrowable()) << f.name();
    }
    EXPECT_EQ(numbers, (std::vector<int>{254, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(m.getField(6)->size(), 0);
    EXPECT_FALSE(m.getField(6)->getValue());
    EXPECT_FALSE(alarmId(m));
    EXPECT_DOUBLE_EQ(*m.getReal(0), 12.345);
}

TEST_P(DiveAlarm, ScalesDepthAndSpeedAndReadsInvalidValuesAsAbsent)
{
    const std::initializer_list<fittest::Def> definition{{0, 4, 0x86},  {1, 4, 0x85}, {6, 4, 0x86},
                                                         {11, 4, 0x85}, {2, 1, 0x02}, {3, 1, 0x00}};
    // depth 12345, time -30, id 7, speed -500, enabled 1, alarm_type 2
    const fit::DataMessage m =
        decodeOne(GetParam().global, definition,
                  {0x39, 0x30, 0, 0, 0xE2, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 0x0C, 0xFE, 0xFF, 0xFF, 1, 2});
    EXPECT_DOUBLE_EQ(*m.getReal(0), 12.345);
    EXPECT_EQ(m.getInteger(1), -30);
    EXPECT_EQ(alarmId(m), 7);
    EXPECT_DOUBLE_EQ(*m.getReal(11), -0.5);
    EXPECT_EQ(m.getInteger(2), 1);
    EXPECT_EQ(m.getInteger(3), 2);
    EXPECT_EQ(m.getField(0)->units(), "m");
    EXPECT_EQ(m.getField(11)->units(), "mps");
    EXPECT_EQ(m.getField(3)->units(), "");
    EXPECT_EQ(m.getField(3)->mainTypeName(), "");

    // id 0xFFFFFFFF and time 0x7FFFFFFF are the invalid values of their types.
    const fit::DataMessage invalid = decodeOne(GetParam().global, {{1, 4, 0x85}, {6, 4, 0x86}},
                                               {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_FALSE(invalid.value(1));
    EXPECT_FALSE(alarmId(invalid));
}

INSTANTIATE_TEST_SUITE_P(Messages, DiveAlarm,
                         testing::Values(DiveAlarmCase{"dive_alarm", 262, "DiveAlarmMessage"},
                                         DiveAlarmCase{"dive_apnea_alarm", 393, "DiveApneaAlarmMessage"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The health measurement messages: every field of their tables listed, the millisecond fields
// of the heart-rate variability messages in 1/128 ms, the invalid value of each base type absent.
TEST(HealthMessages, HrvValueScalesByOneHundredTwentyEightAndReadsInvalidAsAbsent)
{
    // timestamp 1000000000 FIT seconds, value 6400
    const fit::DataMessage m =
        decodeOne(371, {{253, 4, 0x86}, {0, 2, 0x84}}, {0x00, 0xCA, 0x9A, 0x3B, 0x00, 0x19});
    ASSERT_TRUE(m.as<fit::HrvValueMessage>());
    EXPECT_EQ(m.name(), "hrv_value");
    EXPECT_DOUBLE_EQ(*m.as<fit::HrvValueMessage>()->value(), 50.0);
    EXPECT_EQ(m.as<fit::HrvValueMessage>()->timestamp(), int64_t(1000000000) * 1000 + 631065600000);
    EXPECT_EQ(m.getField(0)->units(), "ms");

    const fit::DataMessage invalid =
        decodeOne(371, {{253, 4, 0x86}, {0, 2, 0x84}}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_FALSE(invalid.as<fit::HrvValueMessage>()->value());
    EXPECT_FALSE(invalid.as<fit::HrvValueMessage>()->timestamp());

    const fit::DataMessage bare = decodeOne(371, {{253, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B});
    ASSERT_EQ(bare.fields().size(), 2u);
    EXPECT_EQ(bare.getField(0)->size(), 0);
    EXPECT_FALSE(bare.as<fit::HrvValueMessage>()->value());
    const fit::DataMessage noTime = decodeOne(371, {{0, 2, 0x84}}, {0x00, 0x19});
    EXPECT_FALSE(noTime.as<fit::HrvValueMessage>()->timestamp());
}

TEST(HealthMessages, HrvStatusSummaryWeeklyAverageAndStatus)
{
    const fit::DataMessage m = decodeOne(370, {{0, 2, 0x84}, {6, 1, 0x00}}, {0x00, 0x0C, 0x02});
    ASSERT_TRUE(m.as<fit::HrvStatusSummaryMessage>());
    ASSERT_EQ(m.fields().size(), 8u);
    EXPECT_DOUBLE_EQ(*m.getReal(0), 24.0);
    EXPECT_EQ(m.getInteger(6), 2);
    EXPECT_FALSE(m.getField(3)->getValue());
    const fit::DataMessage unknown = decodeOne(370, {{0, 2, 0x84}, {6, 1, 0x00}}, {0x00, 0x0C, 0xFF});
    EXPECT_FALSE(unknown.getInteger(6));
}

TEST(HealthMessages, BloodPressureListsAllElevenFieldsAndPlainNumbers)
{
    const fit::DataMessage m =
        decodeOne(51, {{253, 4, 0x86}, {0, 2, 0x84}, {1, 2, 0x84}}, {0x00, 0xCA, 0x9A, 0x3B, 120, 0, 80, 0});
    ASSERT_TRUE(m.as<fit::BloodPressureMessage>());
    const std::vector<fit::Field> fields = m.fields();
    ASSERT_EQ(fields.size(), 11u);
    std::vector<int> numbers;
    for (const fit::Field &f : fields) {
        numbers.push_back(f.id());
        EXPECT_EQ(f.getValidSubField(fields), nullptr) << f.name();
        if (f.id() != 253 && f.id() > 1) {
            EXPECT_EQ(f.size(), 0) << f.name();
            EXPECT_FALSE(f.getValue()) << f.name();
        }
    }
    EXPECT_EQ(numbers, (std::vector<int>{253, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(m.getInteger(0), 120);
    EXPECT_EQ(m.getInteger(1), 80);
    EXPECT_EQ(m.getField(0)->units(), "mmHg");

    const fit::DataMessage rest = decodeOne(51, {{6, 1, 0x02}, {9, 2, 0x84}}, {0xFF, 0xFF, 0xFF});
    EXPECT_FALSE(rest.getInteger(6));
    EXPECT_FALSE(rest.getInteger(9));
    const fit::DataMessage first = decodeOne(51, {{6, 1, 0x02}, {9, 2, 0x84}}, {62, 0, 0});
    EXPECT_EQ(first.getInteger(6), 62);
    EXPECT_EQ(first.getInteger(9), 0);
}

// Position, motion and device-capability messages: plain profile tables whose values decode by
// their own scale and offset (semicircles to degrees, the altitude's 5 and 500), whose invalid
// values read absent, and whose Z types take 0 as the invalid value.
struct ReadCase {
    const char *name;
    uint16_t global;
    std::vector<fittest::Def> definition;
    Bytes content;
    uint8_t field;
    std::optional<double> expected; // nullopt: the field reads absent
};
class ProfileRead : public testing::TestWithParam<ReadCase> {};

fit::DataMessage decodeDefinition(uint16_t global, const std::vector<fittest::Def> &fields,
                                  const Bytes &content)
{
    Bytes data{0x00};
    data.insert(data.end(), content.begin(), content.end());
    Bytes def{0x40, 0, 0, uint8_t(global), uint8_t(global >> 8), uint8_t(fields.size())};
    for (const fittest::Def &d : fields)
        def.insert(def.end(), {d.number, d.size, d.type});
    auto file = fit::FitFile::fromBytes(fittest::file(concat({def, data})));
    EXPECT_TRUE(file) << file.error().message;
    return file ? file->records.at(1).message : fit::DataMessage{};
}

TEST_P(ProfileRead, DecodesTheStoredValue)
{
    const ReadCase &c = GetParam();
    const fit::DataMessage m = decodeDefinition(c.global, c.definition, c.content);
    ASSERT_TRUE(m.getField(c.field));
    EXPECT_EQ(m.getField(c.field)->getValidSubField(m.fields()), nullptr);
    const std::optional<double> value = m.getReal(c.field);
    ASSERT_EQ(value.has_value(), c.expected.has_value());
    if (c.expected)
        EXPECT_DOUBLE_EQ(*value, *c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ProfileRead,
    testing::Values(
        ReadCase{"gps_latitude_north", 160, {{1, 4, 0x85}}, {0x00, 0x00, 0x00, 0x40}, 1, 90.0},
        ReadCase{"gps_latitude_south", 160, {{1, 4, 0x85}}, {0x00, 0x00, 0x00, 0xC0}, 1, -90.0},
        ReadCase{"gps_latitude_invalid", 160, {{1, 4, 0x85}}, {0xFF, 0xFF, 0xFF, 0x7F}, 1, std::nullopt},
        ReadCase{"gps_enhanced_altitude", 160, {{3, 4, 0x86}}, {0x28, 0x0A, 0, 0}, 3, 20.0},
        ReadCase{"gps_enhanced_altitude_zero", 160, {{3, 4, 0x86}}, {0, 0, 0, 0}, 3, -500.0},
        ReadCase{"gps_heading", 160, {{5, 2, 0x84}}, {0x28, 0x23}, 5, 90.0},
        ReadCase{"gps_velocity", 160, {{7, 6, 0x83}}, {0x6A, 0xFF, 0x10, 0, 0x20, 0}, 7, -1.5},
        ReadCase{
            "gps_velocity_invalid", 160, {{7, 6, 0x83}}, {0xFF, 0x7F, 0x10, 0, 0x20, 0}, 7, std::nullopt},
        ReadCase{"gps_utc_timestamp", 160, {{6, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B}, 6, 1631065600000.0},
        ReadCase{"jump_speed", 285, {{7, 2, 0x84}}, {0xAC, 0x0D}, 7, 3.5},
        ReadCase{"jump_rotations", 285, {{2, 1, 0x02}}, {2}, 2, 2.0},
        ReadCase{"jump_hang_time", 285, {{3, 4, 0x88}}, {0x00, 0x00, 0x40, 0x3F}, 3, 0.75},
        ReadCase{"jump_latitude", 285, {{5, 4, 0x85}}, {0x00, 0x00, 0x00, 0x40}, 5, 90.0},
        ReadCase{"climb_current_dist", 317, {{5, 4, 0x88}}, {0x00, 0x00, 0xC0, 0x3F}, 5, 1.5},
        ReadCase{"climb_number", 317, {{3, 2, 0x84}}, {7, 0}, 3, 7.0},
        ReadCase{"languages_first_of_four", 1, {{0, 4, 0x0A}}, {5, 1, 2, 3}, 0, 5.0},
        ReadCase{"languages_first_invalid", 1, {{0, 4, 0x0A}}, {0, 1, 2, 3}, 0, std::nullopt},
        ReadCase{"workouts_supported", 1, {{21, 4, 0x8C}}, {7, 0, 0, 0}, 21, 7.0},
        ReadCase{"workouts_supported_zero", 1, {{21, 4, 0x8C}}, {0, 0, 0, 0}, 21, std::nullopt},
        ReadCase{"file_max_size_unscaled", 37, {{4, 4, 0x86}}, {0x00, 0x00, 0x10, 0x00}, 4, 1048576.0},
        ReadCase{"field_mesg_num", 39, {{1, 2, 0x84}}, {20, 0}, 1, 20.0},
        ReadCase{"lap_after_a_number_of_no_field", 19, {{27, 1, 0x02}, {32, 2, 0x84}}, {9, 4, 0}, 32, 4.0},
        ReadCase{"lap_distance_zero_is_a_value", 19, {{9, 4, 0x86}}, {0, 0, 0, 0}, 9, 0.0},
        ReadCase{"activity_timer_time", 34, {{0, 4, 0x86}}, {0x74, 0xF0, 0x36, 0x00}, 0, 3600.5},
        ReadCase{"activity_local_timestamp_unshifted", 34, {{5, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B}, 5, 1e9},
        ReadCase{"length_avg_speed", 101, {{6, 2, 0x84}}, {0xE2, 0x04}, 6, 1.25},
        ReadCase{"length_enhanced_respiration", 101, {{22, 2, 0x84}}, {0x3A, 0x07}, 22, 18.5},
        ReadCase{"length_respiration_unscaled", 101, {{24, 1, 0x02}}, {18}, 24, 18.0},
        ReadCase{"length_start_time", 101, {{2, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B}, 2, 1631065600000.0},
        ReadCase{"length_calories_invalid", 101, {{11, 2, 0x84}}, {0xFF, 0xFF}, 11, std::nullopt},
        ReadCase{"course_capabilities_zero", 31, {{6, 4, 0x8C}}, {0, 0, 0, 0}, 6, std::nullopt},
        ReadCase{"course_capabilities_all", 31, {{6, 4, 0x8C}}, {0xFF, 0xFF, 0xFF, 0xFF}, 6, 4294967295.0},
        ReadCase{"course_point_distance", 32, {{4, 4, 0x86}}, {0x40, 0xE2, 0x01, 0x00}, 4, 1234.56},
        ReadCase{"course_point_longitude", 32, {{3, 4, 0x85}}, {0x00, 0x00, 0x00, 0xE0}, 3, -45.0},
        ReadCase{"course_point_favorite", 32, {{8, 1, 0x02}}, {1}, 8, 1.0},
        ReadCase{"course_point_favorite_invalid", 32, {{8, 1, 0x02}}, {255}, 8, std::nullopt},
        ReadCase{"software_version", 35, {{3, 2, 0x84}}, {0xD2, 0x04}, 3, 12.34},
        ReadCase{"software_version_invalid", 35, {{3, 2, 0x84}}, {0xFF, 0xFF}, 3, std::nullopt},
        ReadCase{"fractional_timestamp", 162, {{0, 2, 0x84}}, {0x00, 0x40}, 0, 0.5},
        ReadCase{"system_timestamp", 162, {{1, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B}, 1, 1631065600000.0},
        ReadCase{"correlation_local_timestamp", 162, {{3, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B}, 3, 1e9},
        ReadCase{"orientation_matrix_one", 167, {{5, 4, 0x85}}, {0xFF, 0xFF, 0x00, 0x00}, 5, 1.0},
        ReadCase{"orientation_matrix_minus_one", 167, {{5, 4, 0x85}}, {0x01, 0x00, 0xFF, 0xFF}, 5, -1.0},
        ReadCase{
            "orientation_matrix_invalid", 167, {{5, 4, 0x85}}, {0xFF, 0xFF, 0xFF, 0x7F}, 5, std::nullopt},
        ReadCase{"obdii_start_timestamp", 174, {{6, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B}, 6, 1631065600000.0},
        ReadCase{"memo_data_zero", 145, {{4, 1, 0x0A}}, {0}, 4, std::nullopt},
        ReadCase{"memo_data", 145, {{4, 1, 0x0A}}, {7}, 4, 7.0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PositionAndMotionMessages, ListTheirTablesAndReadTheirTimestamp)
{
    struct Case {
        uint16_t global;
        const char *name;
        const char *className;
        fittest::Def only; // the one field the definition holds
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {160, "gps_metadata", "GpsMetadataMessage", {253, 4, 0x86}, {253, 0, 1, 2, 3, 4, 5, 6, 7}},
        {161, "camera_event", "CameraEventMessage", {253, 4, 0x86}, {253, 0, 1, 2, 3}},
        {285, "jump", "JumpMessage", {253, 4, 0x86}, {253, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {317, "climb_pro", "ClimbProMessage", {253, 4, 0x86}, {253, 0, 1, 2, 3, 4, 5}},
        {1, "capabilities", "CapabilitiesMessage", {21, 4, 0x8C}, {0, 1, 21, 23}},
        {37, "file_capabilities", "FileCapabilitiesMessage", {0, 1, 0x00}, {254, 0, 1, 2, 3, 4}},
        {39, "field_capabilities", "FieldCapabilitiesMessage", {0, 1, 0x00}, {254, 0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        const fit::DataMessage m = decodeDefinition(c.global, {c.only}, Bytes(c.only.size, 1));
        EXPECT_EQ(m.name(), c.name);
        EXPECT_EQ(m.className(), c.className);
        std::vector<int> numbers;
        for (const fit::Field &f : m.fields()) {
            numbers.push_back(f.id());
            EXPECT_FALSE(f.isGrowable()) << c.name << " " << f.name();
            EXPECT_EQ(f.getValidSubField(m.fields()), nullptr) << c.name << " " << f.name();
            if (f.id() != c.only.number)
                EXPECT_EQ(f.size(), 0) << c.name << " " << f.name();
        }
        EXPECT_EQ(numbers, c.numbers) << c.name;
    }

    const Bytes time{0x00, 0xCA, 0x9A, 0x3B};
    const int64_t ms = int64_t(1000000000) * 1000 + 631065600000;
    EXPECT_EQ(decodeDefinition(160, {{253, 4, 0x86}}, time).as<fit::GpsMetadataMessage>()->timestamp(), ms);
    EXPECT_EQ(decodeDefinition(161, {{253, 4, 0x86}}, time).as<fit::CameraEventMessage>()->timestamp(), ms);
    EXPECT_EQ(decodeDefinition(285, {{253, 4, 0x86}}, time).as<fit::JumpMessage>()->timestamp(), ms);
    EXPECT_EQ(decodeDefinition(317, {{253, 4, 0x86}}, time).as<fit::ClimbProMessage>()->timestamp(), ms);

    const fit::DataMessage untimed = decodeDefinition(285, {{0, 4, 0x88}}, {0x00, 0x00, 0xC0, 0x3F});
    EXPECT_FALSE(untimed.as<fit::JumpMessage>()->timestamp());
    EXPECT_DOUBLE_EQ(*untimed.getReal(0), 1.5);
    EXPECT_EQ(untimed.getField(0)->units(), "m");

    const fit::DataMessage camera = decodeDefinition(161, {{2, 4, 0x07}}, {'a', 'b', 'c', 0});
    EXPECT_EQ(camera.getText(2), std::optional<std::string>("abc"));

    const fit::DataMessage languages = decodeDefinition(1, {{0, 4, 0x0A}}, {5, 1, 2, 3});
    EXPECT_EQ(languages.getValues(0).size(), 4u);
}

TEST(FileCapabilitiesMessage, TypeIsTheRawFileNumber)
{
    const fit::DataMessage four = decodeDefinition(37, {{0, 1, 0x00}, {2, 4, 0x07}}, {4, 'a', 'c', 't', 0});
    EXPECT_EQ(four.as<fit::FileCapabilitiesMessage>()->type(), 4);
    EXPECT_EQ(four.getText(2), std::optional<std::string>("act"));
    for (const int absent : {254, 1, 3, 4})
        EXPECT_FALSE(four.getField(uint8_t(absent))->getValue()) << absent;
    EXPECT_EQ(four.getField(4)->units(), "bytes");
    EXPECT_FALSE(decodeDefinition(37, {{0, 1, 0x00}}, {255}).as<fit::FileCapabilitiesMessage>()->type());
    EXPECT_FALSE(decodeDefinition(37, {{3, 2, 0x84}}, {1, 0}).as<fit::FileCapabilitiesMessage>()->type());
}

// A field class refuses a size that is no whole number of its values; the decoder reads such a
// field of a record as absent and skips its bytes, so the fields after it still decode.
TEST(PositionAndCapabilityMessages, AFieldSizeThatIsNoMultipleOfItsTypeReadsAbsent)
{
    struct Case {
        uint16_t global;
        uint8_t unevenField; // a UINT16 field given three bytes
        uint8_t nextField;   // a one-byte field after it
    };
    for (const Case c : {Case{317, 3, 4}, Case{39, 1, 2}}) {
        const fit::DataMessage m =
            decodeDefinition(c.global, {{c.unevenField, 3, 0x84}, {c.nextField, 1, 0x02}}, {1, 2, 3, 9});
        EXPECT_FALSE(m.getInteger(c.unevenField)) << c.global;
        EXPECT_EQ(m.getInteger(c.nextField), 9) << c.global;
    }
}

// Device and sensor messages whose field reads under a sub-field chosen by another field of the
// same record; every such sub-field keeps the field's scale, so the number read never changes.
struct SubFieldCase {
    const char *name;
    uint16_t global;
    std::vector<fittest::Def> definition;
    Bytes content;
    uint8_t field;
    const char *subField; // "": read under the field's own name
};
class DeviceSubField : public testing::TestWithParam<SubFieldCase> {};

TEST_P(DeviceSubField, ReferenceFieldChoosesTheName)
{
    const SubFieldCase &c = GetParam();
    const fit::DataMessage m = decodeDefinition(c.global, c.definition, c.content);
    const fit::SubField *sub = m.getField(c.field)->getValidSubField(m.fields());
    EXPECT_EQ(sub ? std::string(sub->name) : std::string(), c.subField);
    EXPECT_EQ(m.getInteger(c.field), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, DeviceSubField,
    testing::Values(
        SubFieldCase{"favero", 106, {{0, 2, 0x84}, {1, 2, 0x84}}, {0x07, 0x01, 2, 0}, 1, "favero_product"},
        SubFieldCase{"garmin", 106, {{0, 2, 0x84}, {1, 2, 0x84}}, {1, 0, 2, 0}, 1, "garmin_product"},
        SubFieldCase{"dynastream", 106, {{0, 2, 0x84}, {1, 2, 0x84}}, {15, 0, 2, 0}, 1, "garmin_product"},
        SubFieldCase{"dynastream_oem", 106, {{0, 2, 0x84}, {1, 2, 0x84}}, {13, 0, 2, 0}, 1, "garmin_product"},
        SubFieldCase{"tacx", 106, {{0, 2, 0x84}, {1, 2, 0x84}}, {89, 0, 2, 0}, 1, "garmin_product"},
        SubFieldCase{"other_maker", 106, {{0, 2, 0x84}, {1, 2, 0x84}}, {2, 0, 2, 0}, 1, ""},
        SubFieldCase{"no_maker", 106, {{1, 2, 0x84}}, {2, 0}, 1, ""},
        SubFieldCase{"num_per_file", 38, {{2, 1, 0x00}, {3, 2, 0x84}}, {0, 2, 0}, 3, "num_per_file"},
        SubFieldCase{"max_per_file", 38, {{2, 1, 0x00}, {3, 2, 0x84}}, {1, 2, 0}, 3, "max_per_file"},
        SubFieldCase{
            "max_per_file_type", 38, {{2, 1, 0x00}, {3, 2, 0x84}}, {2, 2, 0}, 3, "max_per_file_type"},
        SubFieldCase{"count_type_three", 38, {{2, 1, 0x00}, {3, 2, 0x84}}, {3, 2, 0}, 3, ""},
        SubFieldCase{"no_count_type", 38, {{3, 2, 0x84}}, {2, 0}, 3, ""},
        SubFieldCase{"digital_layout", 159, {{0, 1, 0x00}, {1, 1, 0x0D}}, {0, 2}, 1, "digital_layout"},
        SubFieldCase{"analog_layout", 159, {{0, 1, 0x00}, {1, 1, 0x0D}}, {1, 2}, 1, "analog_layout"},
        SubFieldCase{"mode_invalid", 159, {{0, 1, 0x00}, {1, 1, 0x0D}}, {255, 2}, 1, ""},
        SubFieldCase{"accel", 167, {{0, 1, 0x00}, {1, 4, 0x86}}, {0, 2, 0, 0, 0}, 1, "accel_cal_factor"},
        SubFieldCase{"gyro", 167, {{0, 1, 0x00}, {1, 4, 0x86}}, {1, 2, 0, 0, 0}, 1, "gyro_cal_factor"},
        SubFieldCase{"three_d_compass", 167, {{0, 1, 0x00}, {1, 4, 0x86}}, {2, 2, 0, 0, 0}, 1, ""},
        SubFieldCase{"baro", 210, {{0, 1, 0x00}, {1, 4, 0x86}}, {3, 2, 0, 0, 0}, 1, "baro_cal_factor"},
        SubFieldCase{"one_d_accel", 210, {{0, 1, 0x00}, {1, 4, 0x86}}, {0, 2, 0, 0, 0}, 1, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The accessors of the activity, length, course-point and sensor messages: absent without their
// field or with its invalid value, Unix milliseconds for times, raw numbers for enumerations.
TEST(SummaryCourseAndSensorMessages, AccessorsReadTheirOwnFields)
{
    const Bytes time{0x00, 0xCA, 0x9A, 0x3B};
    const int64_t ms = 1631065600000;
    const fit::DataMessage activity =
        decodeDefinition(34, {{253, 4, 0x86}, {2, 1, 0x00}}, concat({time, {1}}));
    EXPECT_EQ(activity.as<fit::ActivityMessage>()->timestamp(), ms);
    EXPECT_EQ(activity.as<fit::ActivityMessage>()->type(), 1);
    EXPECT_FALSE(decodeDefinition(34, {{2, 1, 0x00}}, {255}).as<fit::ActivityMessage>()->type());
    const fit::DataMessage untyped = decodeDefinition(34, {{253, 4, 0x86}}, time);
    EXPECT_FALSE(untyped.as<fit::ActivityMessage>()->type());
    EXPECT_EQ(untyped.getField(2)->size(), 0);
    EXPECT_FALSE(decodeDefinition(34, {{2, 1, 0x00}}, {1}).as<fit::ActivityMessage>()->timestamp());

    EXPECT_EQ(decodeDefinition(101, {{253, 4, 0x86}}, time).as<fit::LengthMessage>()->timestamp(), ms);
    const fit::DataMessage length = decodeDefinition(101, {{253, 4, 0x86}, {2, 4, 0x86}, {3, 4, 0x86}},
                                                     concat({time, time, {0xBC, 0xB1, 0x00, 0x00}}));
    EXPECT_EQ(length.fields().size(), 22u);
    EXPECT_DOUBLE_EQ(*length.getReal(3), 45.5);

    const fit::DataMessage point = decodeDefinition(32, {{1, 4, 0x86}, {5, 1, 0x00}}, concat({time, {3}}));
    EXPECT_EQ(point.as<fit::CoursePointMessage>()->timestamp(), ms);
    EXPECT_EQ(point.as<fit::CoursePointMessage>()->type(), 3);
    const fit::DataMessage stamped =
        decodeDefinition(32, {{253, 4, 0x86}, {5, 1, 0x00}}, concat({time, {255}}));
    EXPECT_FALSE(stamped.as<fit::CoursePointMessage>()->timestamp());
    EXPECT_FALSE(stamped.as<fit::CoursePointMessage>()->type());

    const fit::DataMessage exercise = decodeDefinition(264, {{2, 4, 0x07}}, {'s', 'q', 't', 0});
    EXPECT_EQ(exercise.getText(2), std::optional<std::string>("sqt"));
    EXPECT_EQ(exercise.getField(254)->size(), 0);
    EXPECT_FALSE(exercise.getInteger(254));

    EXPECT_FALSE(decodeDefinition(188, {{0, 1, 0x00}}, {1}).as<fit::OhrSettingsMessage>()->timestamp());
    EXPECT_EQ(decodeDefinition(145, {{0, 16, 0x0D}}, Bytes(16, 'm')).getValues(0).size(), 16u);
    EXPECT_EQ(decodeDefinition(31, {{4, 1, 0x00}}, {1}).getField(5)->size(), 0);
    EXPECT_FALSE(decodeDefinition(31, {{4, 1, 0x00}}, {1}).getText(5));

    const fit::DataMessage lap = decodeDefinition(19, {{27, 1, 0x02}, {32, 2, 0x84}}, {9, 4, 0});
    EXPECT_FALSE(lap.getField(27));
    EXPECT_EQ(lap.fields().size(), 123u);
}

} // namespace
