/*
 * Checks how FIT records of many message types read through the profile tables: scaled and signed
 * numbers, values that count as absent, sub-fields chosen by a sibling field, and the list of
 * fields a message reports. Most tests hand-write a definition and the little-endian content
 * bytes, build a small file through decodeOne or decodeDefinition, and read the decoded
 * DataMessage by field number or through a typed view obtained with as(). The parameterised suites
 * push tables of such cases through one shared body. A few tests build messages from nothing
 * instead and check what the setters store, which depends on the order in which they are called.
 */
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
#include "training/fit/codec/messages/split_summary_message.h"
#include "training/fit/codec/messages/tank_summary_message.h"
#include "training/fit/codec/messages/tank_update_message.h"
#include "training/fit/codec/messages/workout_step_message.h"
#include "training/fit/fit_bytes.h"

#include <gtest/gtest.h>

namespace {

using namespace fittest;

// One lap record holding cadence 85 and perhaps a sport. The optional sport and the nullable
// sub-field name are independent, so a case can express both a sport that is missing and a sport
// that is present but selects nothing.
struct CadenceCase {
    // Becomes the last part of the generated test name, so within one instantiation it must be
    // unique and made only of letters, digits and underscores.
    const char *name;
    std::optional<uint8_t> sport; // nullopt: the definition lacks sport
    const char *subField;         // nullptr: read through the field itself
};
class LapCadence : public testing::TestWithParam<CadenceCase> {};

// Decodes field 17 with a differing field 25 beside it. The stored number must read as 85 in every
// case, while the sub-field name offered for it depends on the sport alone.
TEST_P(LapCadence, SubFieldFollowsSport)
{
    const CadenceCase &c = GetParam();
    // The definition and the content must change together: with a sport there are two one-byte
    // fields and two content bytes, without it one of each. A sport of 0xFF still takes the first
    // branch, because it is a value stored in the record and not a missing field.
    const fit::DataMessage m = c.sport ? decodeOne(19, {{17, 1, 0x02}, {25, 1, 0x00}}, {85, *c.sport})
                                       : decodeOne(19, {{17, 1, 0x02}}, {85});
    const auto lap = m.as<fit::LapMessage>();
    // Stops the test here when the message does not convert, since the lines below dereference the
    // view.
    ASSERT_TRUE(lap);
    EXPECT_EQ(lap->avgCadence(), 85);
    // The whole field list is needed because the sub-field of field 17 is chosen by the value of
    // another field, number 25, which the lookup has to find among its siblings.
    const auto fields = lap->fields();
    const auto field = lap->getField(17);
    const fit::SubField *sub = field->getValidSubField(fields);
    if (c.subField) {
        // Fatal on purpose: the next line reads the name through this pointer.
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->name, c.subField);
    } else {
        EXPECT_EQ(sub, nullptr);
    }
}

// Only sport 1 selects the running name. Sport 2 is valid but matches no sub-field, an absent
// sport gives nothing to match, and 0xFF is the invalid value of an enum, so those three fall back
// to the field itself.
INSTANTIATE_TEST_SUITE_P(Sports, LapCadence,
                         testing::Values(CadenceCase{"running", 1, "avg_running_cadence"},
                                         CadenceCase{"cycling", 2, nullptr},
                                         CadenceCase{"no_sport", {}, nullptr},
                                         CadenceCase{"invalid_sport", 0xFF, nullptr}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LapMessage, ScaledInvalidAndMissingValues)
{
    // Eight fields taking 23 content bytes, read in definition order rather than by field number.
    // Field 19 declares 4 bytes of a 2-byte type and so holds two values, FA 00 = 250 and 2C 01 =
    // 300. A size changed here without matching content moves every later field.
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
    // The list comes from the lap table and not from the definition, which declares only eight
    // fields, so the count stays at 123 whatever the record holds.
    EXPECT_EQ(lap->fields().size(), 123u);
    EXPECT_FALSE(lap->timestamp()); // 0xFFFFFFFF
    // The bytes 00 CA 9A 3B are 1000000000 seconds since the FIT epoch. The getter returns Unix
    // milliseconds: 1000000000 * 1000 + 631065600000 = 1631065600000.
    EXPECT_EQ(lap->startTime(), 1631065600000);
    // The bytes 40 E2 01 00 are 123456, stored in hundredths, which gives 1234.56.
    EXPECT_DOUBLE_EQ(*lap->totalDistance(), 1234.56);
    // The bytes AC 0D are 3500, stored in thousandths, which gives 3.5.
    EXPECT_DOUBLE_EQ(*lap->avgSpeed(), 3.5);
    // The stored byte is 0xFF, the invalid value of an unsigned byte, so the getter returns
    // nothing rather than 255.
    EXPECT_FALSE(lap->avgHeartRate());
    EXPECT_EQ(lap->avgPower(), 250); // the first of two values
    EXPECT_EQ(lap->totalCalories(), 512);
    // This field has both a scale and an offset: 28 0A is 2600, and 2600 / 5 - 500 = 20.
    EXPECT_DOUBLE_EQ(*lap->getReal(42), 20.0);
    // Absent for a different reason than the heart rate: the definition never declares this field.
    // The getter does not fall back to the plain average speed, which is present and reads 3.5.
    EXPECT_FALSE(lap->enhancedAvgSpeed());
    // A profile field the record lacks can still be fetched. It comes back with size 0 instead of
    // as a missing field, so its existence says nothing about whether a value was stored.
    EXPECT_EQ(lap->getField(110)->size(), 0);
}

TEST(LapMessage, TotalCyclesSubFieldsBySport)
{
    // Sports 11 and 37 each select their own name for field 10, and sport 0 selects none. The null
    // entry in the table is what sends that last case to the branch expecting no sub-field.
    for (const auto &[sport, expected] : std::vector<std::pair<uint8_t, const char *>>{
             {11, "total_strides"}, {37, "total_strokes"}, {0, nullptr}}) {
        const fit::DataMessage m = decodeOne(19, {{10, 4, 0x86}, {25, 1, 0x00}}, {1, 0, 0, 0, sport});
        // Kept in a variable so that the same list serves the lookup, which reads field 25 from it
        // to find the sport.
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
    // Event number 11 selects a sub-field of the data field that is scaled by 1000. The bytes 74
    // 0E 00 00 are 3700, so value() gives 3.7, where the data field without a sub-field would give
    // the plain number.
    const fit::DataMessage m = decodeOne(21, {{0, 1, 0x00}, {3, 4, 0x86}}, {11, 0x74, 0x0E, 0, 0});
    EXPECT_DOUBLE_EQ(*fit::toDouble(*m.value(3)), 3.7);
    // The same event with all four data bytes 0xFF. The invalid test has to look at the raw
    // number, since after scaling it would be 4294967.295 and look like a reading.
    const fit::DataMessage invalid =
        decodeOne(21, {{0, 1, 0x00}, {3, 4, 0x86}}, {11, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_FALSE(invalid.value(3));
}

TEST(SessionMessage, GettersFollowProfile)
{
    // The string field declares 8 bytes, so "Easy" needs four zero bytes after it, or the last
    // field would start too early. That last field holds 00 00 02 00 = 131072, in units of
    // 1/65536, which reads as 2.0.
    const fit::DataMessage m =
        decodeOne(18, {{5, 1, 0x00}, {18, 1, 0x02}, {24, 1, 0x02}, {110, 8, 0x07}, {168, 4, 0x85}},
                  {1, 90, 35, 'E', 'a', 's', 'y', 0, 0, 0, 0, 0x00, 0x00, 0x02, 0x00});
    const auto session = m.as<fit::SessionMessage>();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->sport(), 1);
    EXPECT_EQ(session->avgCadence(), 90);
    EXPECT_DOUBLE_EQ(*session->totalTrainingEffect(), 3.5);
    // The text ends at the first zero byte, so the padding up to the declared 8 bytes is not part
    // of the string.
    EXPECT_EQ(session->sportProfileName(), "Easy");
    EXPECT_DOUBLE_EQ(*session->trainingLoadPeak(), 2.0);
    // The conversion depends on the message number: this record is number 18, so asking for a lap,
    // number 19, yields nothing instead of a view with the wrong table.
    EXPECT_FALSE(m.as<fit::LapMessage>());
}

// A message constructed directly has no definition behind it, so it lists its profile fields empty
// and lets the setters make room for values. DecodedMessageRefusesNewField below shows the
// opposite case.
TEST(FileIdMessage, BuiltEmptyForWriting)
{
    fit::FileIdMessage id;
    EXPECT_EQ(id.endian(), fit::Endian::Little);
    EXPECT_EQ(id.definitionMessage(), nullptr);
    EXPECT_TRUE(id.developerFields().empty());
    const auto fields = id.fields();
    ASSERT_EQ(fields.size(), 7u);
    // Growable with size 0 is the state in which a setter may add the first value. The fields of a
    // decoded record are not growable.
    for (const fit::Field &f : fields) {
        EXPECT_TRUE(f.isGrowable());
        EXPECT_EQ(f.size(), 0);
    }
    // The setter takes Unix milliseconds and stores FIT seconds: (1631065600000 - 631065600000) /
    // 1000 = 1000000000.
    ASSERT_TRUE(id.setTimeCreated(1631065600000));
    // Setting the value grew the field from 0 bytes to the 4 that its unsigned 32-bit type needs.
    EXPECT_EQ(id.getField(4)->size(), 4);
    // The encoded value is the number as it goes into the file, so this checks the conversion
    // itself and not just that the getter undoes the setter.
    EXPECT_EQ(id.getField(4)->encodedValues().front(), fit::RawValue(int64_t(1000000000)));
}

TEST(FileIdMessage, DecodedMessageRefusesNewField)
{
    // The definition holds field 1 alone, so the type and serial number fields exist only as empty
    // entries of the table.
    const fit::DataMessage m = decodeOne(0, {{1, 2, 0x84}}, {1, 0});
    auto id = m.as<fit::FileIdMessage>();
    // The type field has size 0 and cannot grow in a decoded message, so the setter reports an
    // error through its status instead of widening the record.
    const fit::Status s = id->setType(4);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message, "Field is not growable.");
    EXPECT_FALSE(id->serialNumber());
    // The refused write must leave the stored fields as they were.
    EXPECT_EQ(id->manufacturer(), 1);
}

// Shows that the order of setter calls matters. A value setter scales its argument by the
// sub-field that is active at that moment, so the type has to be set before the value it governs.
TEST(WorkoutStepMessage, SetterEncodesThroughSubFieldSetBefore)
{
    fit::WorkoutStepMessage step;
    ASSERT_TRUE(step.setDurationType(1));     // distance
    ASSERT_TRUE(step.setDurationValue(1000)); // metres -> centimetres
    // Under the distance sub-field 1000 is multiplied by 100, giving the stored number 100000.
    EXPECT_EQ(step.getField(2)->encodedValues().front(), fit::RawValue(int64_t(100000)));
    // A second pair of type and value in the same message. The target value is chosen by the
    // target type, independently of the duration pair set above.
    ASSERT_TRUE(step.setTargetType(1)); // heart-rate zone
    ASSERT_TRUE(step.setTargetValue(3));
    EXPECT_EQ(step.targetValue(), 3);
    EXPECT_EQ(step.targetType(), 1);
    // Setting the selecting field afterwards leaves the stored number as it was.
    ASSERT_TRUE(step.setDurationType(0));
    EXPECT_EQ(step.getField(2)->encodedValues().front(), fit::RawValue(int64_t(100000)));
    // The raw 100000 is now read through the time sub-field, whose scale is 1000, so it gives
    // 100.0. The value entered as 1000 metres has silently become 100 seconds, which is why a
    // change of type must be followed by setting the value again.
    EXPECT_DOUBLE_EQ(*step.getReal(2), 100.0);
}

// The two dive alarm messages share one field table; only their name, number and class differ.
struct DiveAlarmCase {
    const char *name;
    // Goes into the definition message and decides which class the decoded record converts to.
    uint16_t global;
    // The class name the message itself should report. It is checked apart from the profile name,
    // which uses lower case and underscores.
    const char *className;
};
class DiveAlarm : public testing::TestWithParam<DiveAlarmCase> {};

// Reads the id through whichever typed view fits, so one test body can serve both messages. An
// empty result means the id is absent or invalid. A message of neither class also returns empty,
// but it records a test failure first, so the two outcomes cannot be confused.
std::optional<int64_t> alarmId(const fit::DataMessage &m)
{
    if (const auto alarm = m.as<fit::DiveAlarmMessage>())
        return alarm->id();
    if (const auto apnea = m.as<fit::DiveApneaAlarmMessage>())
        return apnea->id();
    // ADD_FAILURE marks the test as failed without leaving the function, which is why a return
    // value is still needed after it.
    ADD_FAILURE() << "not a dive alarm: " << m.className();
    return std::nullopt;
}

// The definition declares depth alone, and the remaining rows of the table must still be listed,
// empty and closed to growth. The id is the interesting one, as the typed getter has to report it
// as absent.
TEST_P(DiveAlarm, ListsAllThirteenFieldsWhenTheDefinitionLacksTheId)
{
    // The bytes 39 30 00 00 are 12345, a depth in millimetres that reads as 12.345 at the end of
    // the test.
    const fit::DataMessage m = decodeOne(GetParam().global, {{0, 4, 0x86}}, {0x39, 0x30, 0, 0});
    EXPECT_EQ(m.name(), GetParam().name);
    EXPECT_EQ(m.className(), GetParam().className);
    const std::vector<fit::Field> fields = m.fields();
    // Fatal, so that a list of the wrong length is reported once here and not again for each field
    // below.
    ASSERT_EQ(fields.size(), 13u);
    std::vector<int> numbers;
    for (const fit::Field &f : fields) {
        numbers.push_back(f.id());
        // The field name is streamed into the failure message, because inside a loop the line
        // alone would not tell which field failed.
        EXPECT_EQ(f.getValidSubField(fields), nullptr) << f.name();
        EXPECT_FALSE(f.isGrowable()) << f.name();
    }
    // The order is part of the check: the list follows the table, where 254 comes first, and not
    // ascending field numbers.
    EXPECT_EQ(numbers, (std::vector<int>{254, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(m.getField(6)->size(), 0);
    // An empty field answers with no value, not with 0.
    EXPECT_FALSE(m.getField(6)->getValue());
    EXPECT_FALSE(alarmId(m));
    EXPECT_DOUBLE_EQ(*m.getReal(0), 12.345);
}

TEST_P(DiveAlarm, ScalesDepthAndSpeedAndReadsInvalidValuesAsAbsent)
{
    // Fields 6 and 11 are declared ahead of 2 and 3 to show that content is read in the order of
    // the definition, whatever the field numbers are. The 4 + 4 + 4 + 4 + 1 + 1 bytes match the 18
    // content bytes below.
    const std::initializer_list<fittest::Def> definition{{0, 4, 0x86},  {1, 4, 0x85}, {6, 4, 0x86},
                                                         {11, 4, 0x85}, {2, 1, 0x02}, {3, 1, 0x00}};
    // depth 12345, time -30, id 7, speed -500, enabled 1, alarm_type 2
    const fit::DataMessage m =
        decodeOne(GetParam().global, definition,
                  {0x39, 0x30, 0, 0, 0xE2, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 0x0C, 0xFE, 0xFF, 0xFF, 1, 2});
    EXPECT_DOUBLE_EQ(*m.getReal(0), 12.345);
    // The time is a signed 32-bit field: E2 FF FF FF is -30 in two's complement, whereas an
    // unsigned reading would give 4294967266.
    EXPECT_EQ(m.getInteger(1), -30);
    EXPECT_EQ(alarmId(m), 7);
    // The sign must survive scaling: 0C FE FF FF is -500, and divided by 1000 this gives -0.5.
    EXPECT_DOUBLE_EQ(*m.getReal(11), -0.5);
    EXPECT_EQ(m.getInteger(2), 1);
    EXPECT_EQ(m.getInteger(3), 2);
    EXPECT_EQ(m.getField(0)->units(), "m");
    EXPECT_EQ(m.getField(11)->units(), "mps");
    // A table row without a unit reports an empty string.
    EXPECT_EQ(m.getField(3)->units(), "");
    EXPECT_EQ(m.getField(3)->mainTypeName(), "");

    // id 0xFFFFFFFF and time 0x7FFFFFFF are the invalid values of their types.
    const fit::DataMessage invalid = decodeOne(GetParam().global, {{1, 4, 0x85}, {6, 4, 0x86}},
                                               {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_FALSE(invalid.value(1));
    EXPECT_FALSE(alarmId(invalid));
}

// Both messages run through the same two tests above. Adding another alarm message here also needs
// a branch in alarmId, which otherwise fails the test.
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
    // The value counts 1/128 ms, so 6400 / 128 = 50.0.
    EXPECT_DOUBLE_EQ(*m.as<fit::HrvValueMessage>()->value(), 50.0);
    // The cast comes before the multiplication because 1000000000 * 1000 does not fit a 32-bit
    // int.
    EXPECT_EQ(m.as<fit::HrvValueMessage>()->timestamp(), int64_t(1000000000) * 1000 + 631065600000);
    EXPECT_EQ(m.getField(0)->units(), "ms");

    // With every content byte 0xFF both fields hold the invalid value of their type, 0xFFFF for
    // the 16-bit value and 0xFFFFFFFF for the timestamp. Neither may come back as a scaled number
    // or a date.
    const fit::DataMessage invalid =
        decodeOne(371, {{253, 4, 0x86}, {0, 2, 0x84}}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_FALSE(invalid.as<fit::HrvValueMessage>()->value());
    EXPECT_FALSE(invalid.as<fit::HrvValueMessage>()->timestamp());

    // Here the value is missing from the definition rather than invalid. The field is still
    // listed, so there are two fields, but with size 0, and the getter reports absence just as it
    // does for the invalid number.
    const fit::DataMessage bare = decodeOne(371, {{253, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B});
    ASSERT_EQ(bare.fields().size(), 2u);
    EXPECT_EQ(bare.getField(0)->size(), 0);
    EXPECT_FALSE(bare.as<fit::HrvValueMessage>()->value());
    const fit::DataMessage noTime = decodeOne(371, {{0, 2, 0x84}}, {0x00, 0x19});
    EXPECT_FALSE(noTime.as<fit::HrvValueMessage>()->timestamp());
}

TEST(HealthMessages, HrvStatusSummaryWeeklyAverageAndStatus)
{
    // The bytes 00 0C are 3072, and 3072 / 128 = 24.0 for the weekly average. The third byte is
    // the status, an enum read as its plain number.
    const fit::DataMessage m = decodeOne(370, {{0, 2, 0x84}, {6, 1, 0x00}}, {0x00, 0x0C, 0x02});
    ASSERT_TRUE(m.as<fit::HrvStatusSummaryMessage>());
    ASSERT_EQ(m.fields().size(), 8u);
    EXPECT_DOUBLE_EQ(*m.getReal(0), 24.0);
    EXPECT_EQ(m.getInteger(6), 2);
    EXPECT_FALSE(m.getField(3)->getValue());
    // Only the status byte differs from the record above: 0xFF is the invalid value of an enum, so
    // it reads as absent.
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
        // Leaves out the three fields the definition supplies, 253, 0 and 1. The separate test for
        // 253 is needed because it is also greater than 1.
        if (f.id() != 253 && f.id() > 1) {
            EXPECT_EQ(f.size(), 0) << f.name();
            EXPECT_FALSE(f.getValue()) << f.name();
        }
    }
    // The timestamp row, 253, heads the table, so it precedes field 0.
    EXPECT_EQ(numbers, (std::vector<int>{253, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(m.getInteger(0), 120);
    EXPECT_EQ(m.getInteger(1), 80);
    EXPECT_EQ(m.getField(0)->units(), "mmHg");

    // Two fields of different width that are both invalid: one byte 0xFF, then the two bytes of
    // 0xFFFF.
    const fit::DataMessage rest = decodeOne(51, {{6, 1, 0x02}, {9, 2, 0x84}}, {0xFF, 0xFF, 0xFF});
    EXPECT_FALSE(rest.getInteger(6));
    EXPECT_FALSE(rest.getInteger(9));
    const fit::DataMessage first = decodeOne(51, {{6, 1, 0x02}, {9, 2, 0x84}}, {62, 0, 0});
    EXPECT_EQ(first.getInteger(6), 62);
    // For an ordinary unsigned type 0 is a reading. Only the Z types treat it as invalid.
    EXPECT_EQ(first.getInteger(9), 0);
}

// Position, motion and device-capability messages: plain profile tables whose values decode by
// their own scale and offset (semicircles to degrees, the altitude's 5 and 500), whose invalid
// values read absent, and whose Z types take 0 as the invalid value.
struct ReadCase {
    const char *name;
    uint16_t global;
    // A vector, because each case must own its definition: the cases are stored when the suite is
    // registered and used later, when an initializer_list could point to an array that is gone.
    std::vector<fittest::Def> definition;
    // Little-endian values in the order of the definition, without the record header byte, which
    // decodeDefinition puts in front.
    Bytes content;
    // The field to read. It need not be the first one declared, so a case can check that the
    // fields ahead of it were stepped over correctly.
    uint8_t field;
    std::optional<double> expected; // nullopt: the field reads absent
};
// Shared by two instantiations, Messages and StoredValues, which differ only in their cases. The
// prefix keeps the generated test names apart.
class ProfileRead : public testing::TestWithParam<ReadCase> {};

// Builds a definition record and one data record by hand, wraps them into a complete file, decodes
// it and returns the data message. It takes vectors, so the fields can come from a test parameter.
// If decoding fails it records a test failure and returns a default message, so the caller goes on
// and may report further failures.
fit::DataMessage decodeDefinition(uint16_t global, const std::vector<fittest::Def> &fields,
                                  const Bytes &content)
{
    // Header byte 0x00 marks a data record of local type 0. It must name the same local type as
    // the definition below, or the decoder would find no layout for the content.
    Bytes data{0x00};
    data.insert(data.end(), content.begin(), content.end());
    // Header 0x40 marks a definition of local type 0. Then come a reserved byte, architecture 0
    // for little-endian, the message number with its low byte first, and the field count. Message
    // 393 is 0x0189 and becomes 0x89, 0x01. The count is a single byte, so a definition can hold
    // at most 255 fields.
    Bytes def{0x40, 0, 0, uint8_t(global), uint8_t(global >> 8), uint8_t(fields.size())};
    // Each field adds three bytes to the definition: number, size in bytes and base type. The size
    // covers the whole field, so 6 with a 2-byte type declares three values.
    for (const fittest::Def &d : fields)
        def.insert(def.end(), {d.number, d.size, d.type});
    // The definition has to come before the data, because the decoder needs the layout before it
    // can split the content.
    auto file = fit::FitFile::fromBytes(fittest::file(concat({def, data})));
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a message. The error text is only read when the check fails.
    EXPECT_TRUE(file) << file.error().message;
    // Record 0 is the definition and record 1 the data record that follows it.
    return file ? file->records.at(1).message : fit::DataMessage{};
}

// One body for all the stored-value cases: decode a record, read one field as a real number, and
// compare both its presence and its value with the expectation.
TEST_P(ProfileRead, DecodesTheStoredValue)
{
    const ReadCase &c = GetParam();
    const fit::DataMessage m = decodeDefinition(c.global, c.definition, c.content);
    // Field numbers that the table lacks yield nothing, so this guards the dereference on the next
    // line. It also catches a case that names a wrong number.
    ASSERT_TRUE(m.getField(c.field));
    // Without an active sub-field the number is scaled by the field's own row of the table, which
    // is what the expected values assume.
    EXPECT_EQ(m.getField(c.field)->getValidSubField(m.fields()), nullptr);
    // The reading is the raw number divided by the scale, minus the offset. An altitude of 2600
    // gives 2600 / 5 - 500 = 20, and a crank length of 115 gives 115 / 2 + 110 = 167.5, an offset
    // of -110. A raw altitude of 0 therefore reads as -500 and not as absent. For a field with
    // several values this is the first one.
    const std::optional<double> value = m.getReal(c.field);
    // Fatal, so that the comparison below never dereferences an empty optional. It fails both when
    // a value is wrongly reported and when one is wrongly dropped.
    ASSERT_EQ(value.has_value(), c.expected.has_value());
    // The comparison allows a difference of only a few units in the last place, which is why
    // expectations for uneven scales, such as 34.99999825000009, are written out in full.
    if (c.expected)
        EXPECT_DOUBLE_EQ(*value, *c.expected);
}

// Positions are semicircles, where 2^31 stands for 180 degrees, so 0x40000000 reads as 90. The
// velocity field holds three signed values and the first decides: 6A FF is -150 and reads as -1.5,
// while a leading 0x7FFF makes the reading absent although the other two are valid. Local
// timestamps stay at 1e9, unlike the date-times, which become Unix milliseconds.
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

// One stored value of each kind of field of the health, sensor, dive, zone, settings, segment and
// split messages: scaled values, the invalid value of each base type (0 for the Z types), signed
// values and date-times.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, ProfileRead,
    testing::Values(
        ReadCase{"hr_zone_high_bpm_255", 8, {{1, 1, 0x02}}, {0xFF}, 1, std::nullopt},
        ReadCase{"cadence_zone_high_value_255", 131, {{0, 1, 0x02}}, {0xFF}, 0, std::nullopt},
        ReadCase{"goal_type_255", 15, {{4, 1, 0x00}}, {0xFF}, 4, std::nullopt},
        ReadCase{"goal_value_4294967295", 15, {{5, 4, 0x86}}, {0xFF, 0xFF, 0xFF, 0xFF}, 5, std::nullopt},
        ReadCase{
            "goal_start_date_1000000000", 15, {{2, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B}, 2, 1631065600000.0},
        ReadCase{"goal_end_date_0", 15, {{3, 4, 0x86}}, {0x00, 0x00, 0x00, 0x00}, 3, 631065600000.0},
        ReadCase{"goal_start_date_4294967295", 15, {{2, 4, 0x86}}, {0xFF, 0xFF, 0xFF, 0xFF}, 2, std::nullopt},
        ReadCase{"dive_settings_timestamp_4294967295",
                 258,
                 {{253, 4, 0x86}},
                 {0xFF, 0xFF, 0xFF, 0xFF},
                 253,
                 std::nullopt},
        ReadCase{"dive_settings_timestamp_1000000000",
                 258,
                 {{253, 4, 0x86}},
                 {0x00, 0xCA, 0x9A, 0x3B},
                 253,
                 1631065600000.0},
        ReadCase{"dive_settings_po2_warn_140", 258, {{6, 1, 0x02}}, {0x8C}, 6, 1.4},
        ReadCase{"dive_settings_last_stop_multiple_30", 258, {{36, 1, 0x02}}, {0x1E}, 36, 3.0},
        ReadCase{"dive_settings_ccr_low_setpoint_depth_6000",
                 258,
                 {{24, 4, 0x86}},
                 {0x70, 0x17, 0x00, 0x00},
                 24,
                 6.0},
        ReadCase{"dive_settings_gf_low_30", 258, {{2, 1, 0x02}}, {0x1E}, 2, 30.0},
        ReadCase{"dive_settings_travel_gas_3", 258, {{21, 2, 0x84}}, {0x03, 0x00}, 21, 3.0},
        ReadCase{
            "dive_settings_water_density_1025_5", 258, {{5, 4, 0x88}}, {0x00, 0x30, 0x80, 0x44}, 5, 1025.5},
        ReadCase{"dive_gas_helium_content_255", 259, {{0, 1, 0x02}}, {0xFF}, 0, std::nullopt},
        ReadCase{"dive_gas_oxygen_content_21", 259, {{1, 1, 0x02}}, {0x15}, 1, 21.0},
        ReadCase{"hsa_accelerometer_data_accel_x_1024", 302, {{2, 2, 0x83}}, {0x00, 0x04}, 2, 1000.0},
        ReadCase{"hsa_accelerometer_data_accel_x_m1024", 302, {{2, 2, 0x83}}, {0x00, 0xFC}, 2, -1000.0},
        ReadCase{"hsa_accelerometer_data_accel_x_32767", 302, {{2, 2, 0x83}}, {0xFF, 0x7F}, 2, std::nullopt},
        ReadCase{"hsa_gyroscope_data_gyro_x_1000", 376, {{2, 2, 0x83}}, {0xE8, 0x03}, 2, 34.99999825000009},
        ReadCase{"hsa_respiration_data_respiration_rate_1550", 307, {{1, 2, 0x83}}, {0x0E, 0x06}, 1, 15.5},
        ReadCase{"hsa_heart_rate_data_heart_rate_60", 308, {{2, 1, 0x02}}, {0x3C}, 2, 60.0},
        ReadCase{"hsa_heart_rate_data_heart_rate_255", 308, {{2, 1, 0x02}}, {0xFF}, 2, std::nullopt},
        ReadCase{"hsa_stress_data_stress_level_m1", 306, {{1, 1, 0x01}}, {0xFF}, 1, -1.0},
        ReadCase{"hsa_stress_data_stress_level_127", 306, {{1, 1, 0x01}}, {0x7F}, 1, std::nullopt},
        ReadCase{"hsa_body_battery_data_level_m1", 314, {{1, 1, 0x01}}, {0xFF}, 1, -1.0},
        ReadCase{"hsa_body_battery_data_level_127", 314, {{1, 1, 0x01}}, {0x7F}, 1, std::nullopt},
        ReadCase{"hrv_value_value_5120", 371, {{0, 2, 0x84}}, {0x00, 0x14}, 0, 40.0},
        ReadCase{"hrv_value_value_65535", 371, {{0, 2, 0x84}}, {0xFF, 0xFF}, 0, std::nullopt},
        ReadCase{"record_timestamp_0", 20, {{253, 4, 0x86}}, {0x00, 0x00, 0x00, 0x00}, 253, 631065600000.0},
        ReadCase{"record_timestamp_1000000000",
                 20,
                 {{253, 4, 0x86}},
                 {0x00, 0xCA, 0x9A, 0x3B},
                 253,
                 1631065600000.0},
        ReadCase{
            "record_timestamp_4294967295", 20, {{253, 4, 0x86}}, {0xFF, 0xFF, 0xFF, 0xFF}, 253, std::nullopt},
        ReadCase{"record_position_lat_1073741824", 20, {{0, 4, 0x85}}, {0x00, 0x00, 0x00, 0x40}, 0, 90.0},
        ReadCase{"record_position_lat_m2147483648", 20, {{0, 4, 0x85}}, {0x00, 0x00, 0x00, 0x80}, 0, -180.0},
        ReadCase{
            "record_position_lat_2147483647", 20, {{0, 4, 0x85}}, {0xFF, 0xFF, 0xFF, 0x7F}, 0, std::nullopt},
        ReadCase{"record_altitude_2500", 20, {{2, 2, 0x84}}, {0xC4, 0x09}, 2, 0.0},
        ReadCase{"record_altitude_0", 20, {{2, 2, 0x84}}, {0x00, 0x00}, 2, -500.0},
        ReadCase{"record_altitude_65535", 20, {{2, 2, 0x84}}, {0xFF, 0xFF}, 2, std::nullopt},
        ReadCase{"record_enhanced_altitude_2500", 20, {{78, 4, 0x86}}, {0xC4, 0x09, 0x00, 0x00}, 78, 0.0},
        ReadCase{"record_speed_1000", 20, {{6, 2, 0x84}}, {0xE8, 0x03}, 6, 1.0},
        ReadCase{"record_heart_rate_60", 20, {{3, 1, 0x02}}, {0x3C}, 3, 60.0},
        ReadCase{"record_heart_rate_255", 20, {{3, 1, 0x02}}, {0xFF}, 3, std::nullopt},
        ReadCase{"device_settings_time_zone_offset_m20", 2, {{5, 1, 0x01}}, {0xEC}, 5, -5.0},
        ReadCase{"device_settings_time_zone_offset_127", 2, {{5, 1, 0x01}}, {0x7F}, 5, std::nullopt},
        ReadCase{"device_settings_clock_time_1000000000",
                 2,
                 {{39, 4, 0x86}},
                 {0x00, 0xCA, 0x9A, 0x3B},
                 39,
                 1631065600000.0},
        ReadCase{"connectivity_bluetooth_enabled_1", 127, {{0, 1, 0x02}}, {0x01}, 0, 1.0},
        ReadCase{"connectivity_bluetooth_enabled_0", 127, {{0, 1, 0x02}}, {0x00}, 0, 0.0},
        ReadCase{"connectivity_bluetooth_enabled_255", 127, {{0, 1, 0x02}}, {0xFF}, 0, std::nullopt},
        ReadCase{"ant_rx_fractional_timestamp_16384", 80, {{0, 2, 0x84}}, {0x00, 0x40}, 0, 0.5},
        ReadCase{"ant_rx_fractional_timestamp_65535", 80, {{0, 2, 0x84}}, {0xFF, 0xFF}, 0, std::nullopt},
        ReadCase{"ant_channel_id_device_number_12345", 82, {{2, 2, 0x8B}}, {0x39, 0x30}, 2, 12345.0},
        ReadCase{"ant_channel_id_device_number_0", 82, {{2, 2, 0x8B}}, {0x00, 0x00}, 2, std::nullopt},
        ReadCase{"ant_channel_id_device_type_0", 82, {{1, 1, 0x0A}}, {0x00}, 1, std::nullopt},
        ReadCase{"ant_channel_id_channel_number_0", 82, {{0, 1, 0x02}}, {0x00}, 0, 0.0},
        ReadCase{"user_profile_height_180", 3, {{3, 1, 0x02}}, {0xB4}, 3, 1.8},
        ReadCase{"user_profile_weight_700", 3, {{4, 2, 0x84}}, {0xBC, 0x02}, 4, 70.0},
        ReadCase{"user_profile_user_running_step_length_1250", 3, {{31, 2, 0x84}}, {0xE2, 0x04}, 31, 1.25},
        ReadCase{"user_profile_age_255", 3, {{2, 1, 0x02}}, {0xFF}, 2, std::nullopt},
        ReadCase{"weight_scale_weight_7050", 30, {{0, 2, 0x84}}, {0x8A, 0x1B}, 0, 70.5},
        ReadCase{"weight_scale_basal_met_6000", 30, {{7, 2, 0x84}}, {0x70, 0x17}, 7, 1500.0},
        ReadCase{"weight_scale_bmi_225", 30, {{13, 2, 0x84}}, {0xE1, 0x00}, 13, 22.5},
        ReadCase{"met_zone_calories_123", 10, {{2, 2, 0x84}}, {0x7B, 0x00}, 2, 12.3},
        ReadCase{"met_zone_fat_calories_45", 10, {{3, 1, 0x02}}, {0x2D}, 3, 4.5},
        ReadCase{"speed_zone_high_value_5000", 53, {{0, 2, 0x84}}, {0x88, 0x13}, 0, 5.0},
        ReadCase{"power_zone_high_value_250", 9, {{1, 2, 0x84}}, {0xFA, 0x00}, 1, 250.0},
        ReadCase{"totals_timer_time_3600", 33, {{0, 4, 0x86}}, {0x10, 0x0E, 0x00, 0x00}, 0, 3600.0},
        ReadCase{
            "time_in_zone_time_in_hr_zone_3600000", 216, {{2, 4, 0x86}}, {0x80, 0xEE, 0x36, 0x00}, 2, 3600.0},
        ReadCase{"accelerometer_data_compressed_calibrated_accel_z_m1000",
                 165,
                 {{10, 2, 0x83}},
                 {0x18, 0xFC},
                 10,
                 -1000.0},
        ReadCase{"accelerometer_data_compressed_calibrated_accel_z_32767",
                 165,
                 {{10, 2, 0x83}},
                 {0xFF, 0x7F},
                 10,
                 std::nullopt},
        ReadCase{"aad_accel_features_time_above_threshold_50", 289, {{4, 2, 0x84}}, {0x32, 0x00}, 4, 2.0},
        ReadCase{"aad_accel_features_time_50", 289, {{0, 2, 0x84}}, {0x32, 0x00}, 0, 50.0},
        ReadCase{"gyroscope_data_timestamp_1000000000",
                 164,
                 {{253, 4, 0x86}},
                 {0x00, 0xCA, 0x9A, 0x3B},
                 253,
                 1631065600000.0},
        ReadCase{"gyroscope_data_timestamp_4294967295",
                 164,
                 {{253, 4, 0x86}},
                 {0xFF, 0xFF, 0xFF, 0xFF},
                 253,
                 std::nullopt},
        ReadCase{"tank_update_pressure_20000", 319, {{1, 2, 0x84}}, {0x20, 0x4E}, 1, 200.0},
        ReadCase{"tank_update_sensor_0", 319, {{0, 4, 0x8C}}, {0x00, 0x00, 0x00, 0x00}, 0, std::nullopt},
        ReadCase{
            "tank_update_sensor_4294967295", 319, {{0, 4, 0x8C}}, {0xFF, 0xFF, 0xFF, 0xFF}, 0, 4294967295.0},
        ReadCase{"split_start_time_0", 312, {{9, 4, 0x86}}, {0x00, 0x00, 0x00, 0x00}, 9, 631065600000.0},
        ReadCase{"split_start_elevation_2500", 312, {{74, 4, 0x86}}, {0xC4, 0x09, 0x00, 0x00}, 74, 0.0},
        ReadCase{"split_start_elevation_0", 312, {{74, 4, 0x86}}, {0x00, 0x00, 0x00, 0x00}, 74, -500.0},
        ReadCase{
            "split_start_position_lat_1073741824", 312, {{21, 4, 0x85}}, {0x00, 0x00, 0x00, 0x40}, 21, 90.0},
        ReadCase{
            "segment_lap_timestamp_0", 142, {{253, 4, 0x86}}, {0x00, 0x00, 0x00, 0x00}, 253, 631065600000.0},
        ReadCase{"segment_lap_timestamp_4294967295",
                 142,
                 {{253, 4, 0x86}},
                 {0xFF, 0xFF, 0xFF, 0xFF},
                 253,
                 std::nullopt},
        ReadCase{"segment_leaderboard_entry_type_0", 149, {{1, 1, 0x00}}, {0x00}, 1, 0.0},
        ReadCase{"segment_leaderboard_entry_type_255", 149, {{1, 1, 0x00}}, {0xFF}, 1, std::nullopt},
        ReadCase{"segment_point_altitude_2500", 150, {{4, 2, 0x84}}, {0xC4, 0x09}, 4, 0.0},
        ReadCase{
            "segment_point_enhanced_altitude_0", 150, {{6, 4, 0x86}}, {0x00, 0x00, 0x00, 0x00}, 6, -500.0},
        ReadCase{"segment_lap_avg_altitude_0", 142, {{34, 2, 0x84}}, {0x00, 0x00}, 34, -500.0},
        ReadCase{"segment_lap_enhanced_min_altitude_2500",
                 142,
                 {{93, 4, 0x86}},
                 {0xC4, 0x09, 0x00, 0x00},
                 93,
                 0.0},
        ReadCase{"segment_lap_start_position_lat_m1073741824",
                 142,
                 {{3, 4, 0x85}},
                 {0x00, 0x00, 0x00, 0xC0},
                 3,
                 -90.0},
        ReadCase{"segment_lap_avg_fractional_cadence_64", 142, {{66, 1, 0x02}}, {0x40}, 66, 0.5},
        ReadCase{"segment_lap_avg_left_pedal_smoothness_101", 142, {{61, 1, 0x02}}, {0x65}, 61, 50.5},
        ReadCase{
            "chrono_shot_data_shot_speed_385123", 388, {{0, 4, 0x86}}, {0x63, 0xE0, 0x05, 0x00}, 0, 385.123},
        ReadCase{
            "chrono_shot_session_grain_weight_1555", 387, {{5, 4, 0x86}}, {0x13, 0x06, 0x00, 0x00}, 5, 155.5},
        ReadCase{"chrono_shot_data_shot_num_65535", 388, {{1, 2, 0x84}}, {0xFF, 0xFF}, 1, std::nullopt},
        ReadCase{"chrono_shot_session_projectile_type_255", 387, {{4, 1, 0x00}}, {0xFF}, 4, std::nullopt},
        ReadCase{"chrono_shot_session_shot_count_7", 387, {{3, 2, 0x84}}, {0x07, 0x00}, 3, 7.0},
        ReadCase{"weather_conditions_temperature_m5", 128, {{1, 1, 0x01}}, {0xFB}, 1, -5.0},
        ReadCase{"weather_conditions_temperature_127", 128, {{1, 1, 0x01}}, {0x7F}, 1, std::nullopt},
        ReadCase{"weather_conditions_wind_speed_5500", 128, {{4, 2, 0x84}}, {0x7C, 0x15}, 4, 5.5},
        ReadCase{"weather_conditions_observed_location_lat_1073741824",
                 128,
                 {{10, 4, 0x85}},
                 {0x00, 0x00, 0x00, 0x40},
                 10,
                 90.0},
        ReadCase{"weather_conditions_observed_location_lat_m1073741824",
                 128,
                 {{10, 4, 0x85}},
                 {0x00, 0x00, 0x00, 0xC0},
                 10,
                 -90.0},
        ReadCase{"set_duration_45500", 225, {{0, 4, 0x86}}, {0xBC, 0xB1, 0x00, 0x00}, 0, 45.5},
        ReadCase{"set_weight_1600", 225, {{4, 2, 0x84}}, {0x40, 0x06}, 4, 100.0},
        ReadCase{"weather_alert_timestamp_1000000000",
                 129,
                 {{253, 4, 0x86}},
                 {0x00, 0xCA, 0x9A, 0x3B},
                 253,
                 1631065600000.0},
        ReadCase{"weather_alert_timestamp_4294967295",
                 129,
                 {{253, 4, 0x86}},
                 {0xFF, 0xFF, 0xFF, 0xFF},
                 253,
                 std::nullopt},
        ReadCase{"weather_alert_type_255", 129, {{4, 1, 0x00}}, {0xFF}, 4, std::nullopt},
        ReadCase{"weather_alert_type_3", 129, {{4, 1, 0x00}}, {0x03}, 4, 3.0},
        ReadCase{"field_description_fit_base_type_id_136", 206, {{2, 1, 0x02}}, {0x88}, 2, 136.0},
        ReadCase{"field_description_fit_base_type_id_255", 206, {{2, 1, 0x02}}, {0xFF}, 2, std::nullopt},
        ReadCase{"field_description_offset_m10", 206, {{7, 1, 0x01}}, {0xF6}, 7, -10.0},
        ReadCase{"field_description_offset_127", 206, {{7, 1, 0x01}}, {0x7F}, 7, std::nullopt},
        ReadCase{"developer_data_id_application_version_4294967295",
                 207,
                 {{4, 4, 0x86}},
                 {0xFF, 0xFF, 0xFF, 0xFF},
                 4,
                 std::nullopt},
        ReadCase{"developer_data_id_application_version_1234",
                 207,
                 {{4, 4, 0x86}},
                 {0xD2, 0x04, 0x00, 0x00},
                 4,
                 1234.0},
        ReadCase{"file_id_serial_number_0", 0, {{3, 4, 0x8C}}, {0x00, 0x00, 0x00, 0x00}, 3, std::nullopt},
        ReadCase{"file_id_manufacturer_65535", 0, {{1, 2, 0x84}}, {0xFF, 0xFF}, 1, std::nullopt},
        ReadCase{"file_id_time_created_1000000000",
                 0,
                 {{4, 4, 0x86}},
                 {0x00, 0xCA, 0x9A, 0x3B},
                 4,
                 1631065600000.0},
        ReadCase{"file_creator_software_version_520", 49, {{0, 2, 0x84}}, {0x08, 0x02}, 0, 520.0},
        ReadCase{"file_creator_hardware_version_255", 49, {{1, 1, 0x02}}, {0xFF}, 1, std::nullopt},
        ReadCase{"monitoring_distance_123456", 55, {{2, 4, 0x86}}, {0x40, 0xE2, 0x01, 0x00}, 2, 1234.56},
        ReadCase{"monitoring_active_time_90500", 55, {{4, 4, 0x86}}, {0x84, 0x61, 0x01, 0x00}, 4, 90.5},
        ReadCase{"monitoring_ascent_2500", 55, {{31, 4, 0x86}}, {0xC4, 0x09, 0x00, 0x00}, 31, 2.5},
        ReadCase{"monitoring_temperature_m250", 55, {{12, 2, 0x83}}, {0x06, 0xFF}, 12, -2.5},
        ReadCase{"monitoring_intensity_35", 55, {{28, 1, 0x02}}, {0x23}, 28, 3.5},
        ReadCase{"monitoring_distance_16_12", 55, {{8, 2, 0x84}}, {0x0C, 0x00}, 8, 12.0},
        ReadCase{"monitoring_info_cycles_to_distance_4000", 103, {{3, 2, 0x84}}, {0xA0, 0x0F}, 3, 0.8},
        ReadCase{"max_met_data_vo2_max_452", 229, {{2, 2, 0x84}}, {0xC4, 0x01}, 2, 45.2},
        ReadCase{"respiration_rate_respiration_rate_1450", 297, {{0, 2, 0x83}}, {0xAA, 0x05}, 0, 14.5},
        ReadCase{"sleep_assessment_average_stress_during_sleep_2550",
                 346,
                 {{15, 2, 0x84}},
                 {0xF6, 0x09},
                 15,
                 25.5},
        ReadCase{"stress_level_stress_level_time_1000000000",
                 227,
                 {{1, 4, 0x86}},
                 {0x00, 0xCA, 0x9A, 0x3B},
                 1,
                 1631065600000.0},
        ReadCase{"max_met_data_update_time_1000000000",
                 229,
                 {{0, 4, 0x86}},
                 {0x00, 0xCA, 0x9A, 0x3B},
                 0,
                 1631065600000.0},
        ReadCase{"sleep_level_sleep_level_2", 275, {{0, 1, 0x00}}, {0x02}, 0, 2.0},
        ReadCase{"sleep_level_sleep_level_255", 275, {{0, 1, 0x00}}, {0xFF}, 0, std::nullopt},
        ReadCase{"monitoring_current_activity_type_intensity_38", 55, {{24, 1, 0x0D}}, {0x26}, 24, 38.0},
        ReadCase{"skin_temp_overnight_average_deviation_m0_25",
                 398,
                 {{1, 4, 0x88}},
                 {0x00, 0x00, 0x80, 0xBE},
                 1,
                 -0.25},
        ReadCase{"aviation_attitude_pitch_16384", 178, {{2, 2, 0x83}}, {0x00, 0x40}, 2, 1.570796078378736},
        ReadCase{"aviation_attitude_pitch_m16384", 178, {{2, 2, 0x83}}, {0x00, 0xC0}, 2, -1.570796078378736},
        ReadCase{"aviation_attitude_pitch_32767", 178, {{2, 2, 0x83}}, {0xFF, 0x7F}, 2, std::nullopt},
        ReadCase{"aviation_attitude_track_32768", 178, {{9, 2, 0x84}}, {0x00, 0x80}, 9, 3.141592156757472},
        ReadCase{"aviation_attitude_track_65535", 178, {{9, 2, 0x84}}, {0xFF, 0xFF}, 9, std::nullopt},
        ReadCase{"aviation_attitude_turn_rate_512", 178, {{6, 2, 0x83}}, {0x00, 0x02}, 6, 0.5},
        ReadCase{"aviation_attitude_accel_lateral_m981", 178, {{4, 2, 0x83}}, {0x2B, 0xFC}, 4, -9.81},
        ReadCase{"aviation_attitude_attitude_stage_complete_100", 178, {{8, 1, 0x02}}, {0x64}, 8, 100.0},
        ReadCase{"aviation_attitude_stage_255", 178, {{7, 1, 0x00}}, {0xFF}, 7, std::nullopt},
        ReadCase{"aviation_attitude_stage_2", 178, {{7, 1, 0x00}}, {0x02}, 7, 2.0},
        ReadCase{
            "barometer_data_baro_pres_101325", 209, {{2, 4, 0x86}}, {0xCD, 0x8B, 0x01, 0x00}, 2, 101325.0},
        ReadCase{"aviation_attitude_timestamp_4294967295",
                 178,
                 {{253, 4, 0x86}},
                 {0xFF, 0xFF, 0xFF, 0xFF},
                 253,
                 std::nullopt},
        ReadCase{"dive_summary_max_depth_12345", 268, {{3, 4, 0x86}}, {0x39, 0x30, 0x00, 0x00}, 3, 12.345},
        ReadCase{
            "dive_summary_bottom_time_385123", 268, {{11, 4, 0x86}}, {0x63, 0xE0, 0x05, 0x00}, 11, 385.123},
        ReadCase{"dive_summary_avg_pressure_sac_1234", 268, {{12, 2, 0x84}}, {0xD2, 0x04}, 12, 12.34},
        ReadCase{
            "dive_summary_avg_ascent_rate_m250", 268, {{17, 4, 0x85}}, {0x06, 0xFF, 0xFF, 0xFF}, 17, -0.25},
        ReadCase{"dive_summary_avg_ascent_rate_2147483647",
                 268,
                 {{17, 4, 0x85}},
                 {0xFF, 0xFF, 0xFF, 0x7F},
                 17,
                 std::nullopt},
        ReadCase{"dive_summary_avg_descent_rate_4294967295",
                 268,
                 {{22, 4, 0x86}},
                 {0xFF, 0xFF, 0xFF, 0xFF},
                 22,
                 std::nullopt},
        ReadCase{
            "dive_summary_surface_interval_600", 268, {{4, 4, 0x86}}, {0x58, 0x02, 0x00, 0x00}, 4, 600.0},
        ReadCase{"dive_summary_dive_number_3", 268, {{10, 4, 0x86}}, {0x03, 0x00, 0x00, 0x00}, 10, 3.0},
        ReadCase{"bike_profile_id_255", 6, {{14, 1, 0x02}}, {0xFF}, 14, std::nullopt},
        ReadCase{"bike_profile_bike_spd_ant_id_0", 6, {{4, 2, 0x8B}}, {0x00, 0x00}, 4, std::nullopt},
        ReadCase{"bike_profile_bike_spd_ant_id_65535", 6, {{4, 2, 0x8B}}, {0xFF, 0xFF}, 4, 65535.0},
        ReadCase{"hrm_profile_hrm_ant_id_0", 4, {{1, 2, 0x8B}}, {0x00, 0x00}, 1, std::nullopt},
        ReadCase{"hrm_profile_hrm_ant_id_trans_type_0", 4, {{3, 1, 0x0A}}, {0x00}, 3, std::nullopt},
        ReadCase{"segment_leaderboard_entry_segment_time_61500",
                 149,
                 {{4, 4, 0x86}},
                 {0x3C, 0xF0, 0x00, 0x00},
                 4,
                 61.5},
        ReadCase{"bike_profile_odometer_123456", 6, {{3, 4, 0x86}}, {0x40, 0xE2, 0x01, 0x00}, 3, 1234.56},
        ReadCase{"bike_profile_custom_wheelsize_2105", 6, {{8, 2, 0x84}}, {0x39, 0x08}, 8, 2.105},
        ReadCase{"bike_profile_bike_weight_92", 6, {{10, 2, 0x84}}, {0x5C, 0x00}, 10, 9.2},
        ReadCase{"bike_profile_power_cal_factor_1005", 6, {{11, 2, 0x84}}, {0xED, 0x03}, 11, 100.5},
        ReadCase{"bike_profile_crank_length_115", 6, {{19, 1, 0x02}}, {0x73}, 19, 167.5},
        ReadCase{"bike_profile_crank_length_100", 6, {{19, 1, 0x02}}, {0x64}, 19, 160.0},
        ReadCase{"bike_profile_crank_length_255", 6, {{19, 1, 0x02}}, {0xFF}, 19, std::nullopt},
        ReadCase{"exd_screen_configuration_layout_255", 200, {{2, 1, 0x00}}, {0xFF}, 2, std::nullopt},
        ReadCase{"exd_screen_configuration_layout_3", 200, {{2, 1, 0x00}}, {0x03}, 2, 3.0},
        ReadCase{"exd_data_concept_configuration_concept_field_33", 202, {{1, 1, 0x0D}}, {0x21}, 1, 33.0},
        ReadCase{"exd_screen_configuration_screen_enabled_1", 200, {{3, 1, 0x02}}, {0x01}, 3, 1.0},
        ReadCase{"exd_screen_configuration_screen_enabled_0", 200, {{3, 1, 0x02}}, {0x00}, 3, 0.0},
        ReadCase{"exd_screen_configuration_screen_enabled_255", 200, {{3, 1, 0x02}}, {0xFF}, 3, std::nullopt},
        ReadCase{"hsa_wrist_temperature_data_value_33512", 409, {{1, 2, 0x84}}, {0xE8, 0x82}, 1, 33.512},
        ReadCase{"hsa_respiration_data_respiration_rate_1575", 307, {{1, 2, 0x83}}, {0x27, 0x06}, 1, 15.75},
        ReadCase{"hsa_spo2_data_timestamp_0",
                 305,
                 {{253, 4, 0x86}},
                 {0x00, 0x00, 0x00, 0x00},
                 253,
                 631065600000.0},
        ReadCase{"course_point_timestamp_0", 32, {{1, 4, 0x86}}, {0x00, 0x00, 0x00, 0x00}, 1, 631065600000.0},
        ReadCase{
            "course_point_position_lat_1073741824", 32, {{2, 4, 0x85}}, {0x00, 0x00, 0x00, 0x40}, 2, 90.0},
        ReadCase{
            "gps_metadata_position_lat_536870912", 160, {{1, 4, 0x85}}, {0x00, 0x00, 0x00, 0x20}, 1, 45.0},
        ReadCase{
            "gps_metadata_enhanced_altitude_2600", 160, {{3, 4, 0x86}}, {0x28, 0x0A, 0x00, 0x00}, 3, 20.0},
        ReadCase{"gps_metadata_heading_36000", 160, {{5, 2, 0x84}}, {0xA0, 0x8C}, 5, 360.0},
        ReadCase{
            "gps_metadata_enhanced_speed_12345", 160, {{4, 4, 0x86}}, {0x39, 0x30, 0x00, 0x00}, 4, 12.345},
        ReadCase{
            "gps_metadata_utc_timestamp_0", 160, {{6, 4, 0x86}}, {0x00, 0x00, 0x00, 0x00}, 6, 631065600000.0},
        ReadCase{"aviation_attitude_turn_rate_1024", 178, {{6, 2, 0x83}}, {0x00, 0x04}, 6, 1.0},
        ReadCase{"aad_accel_features_time_above_threshold_250", 289, {{4, 2, 0x84}}, {0xFA, 0x00}, 4, 10.0},
        ReadCase{"accelerometer_data_calibrated_accel_x_m1_5",
                 165,
                 {{5, 4, 0x88}},
                 {0x00, 0x00, 0xC0, 0xBF},
                 5,
                 -1.5},
        ReadCase{"dive_alarm_speed_m1500", 262, {{11, 4, 0x85}}, {0x24, 0xFA, 0xFF, 0xFF}, 11, -1.5},
        ReadCase{"dive_alarm_id_4294967295", 262, {{6, 4, 0x86}}, {0xFF, 0xFF, 0xFF, 0xFF}, 6, std::nullopt},
        ReadCase{"dive_apnea_alarm_speed_m1500", 393, {{11, 4, 0x85}}, {0x24, 0xFA, 0xFF, 0xFF}, 11, -1.5},
        ReadCase{
            "chrono_shot_data_shot_speed_350000", 388, {{0, 4, 0x86}}, {0x30, 0x57, 0x05, 0x00}, 0, 350.0},
        ReadCase{"jump_speed_5000", 285, {{7, 2, 0x84}}, {0x88, 0x13}, 7, 5.0},
        ReadCase{"jump_enhanced_speed_5000", 285, {{8, 4, 0x86}}, {0x88, 0x13, 0x00, 0x00}, 8, 5.0},
        ReadCase{
            "climb_pro_position_lat_m536870912", 317, {{0, 4, 0x85}}, {0x00, 0x00, 0x00, 0xE0}, 0, -45.0},
        ReadCase{
            "chrono_shot_session_grain_weight_1500", 387, {{5, 4, 0x86}}, {0xDC, 0x05, 0x00, 0x00}, 5, 150.0},
        ReadCase{
            "session_start_position_lat_1073741824", 18, {{3, 4, 0x85}}, {0x00, 0x00, 0x00, 0x40}, 3, 90.0},
        ReadCase{"session_avg_altitude_2500", 18, {{49, 2, 0x84}}, {0xC4, 0x09}, 49, 0.0},
        ReadCase{"session_avg_altitude_0", 18, {{49, 2, 0x84}}, {0x00, 0x00}, 49, -500.0},
        ReadCase{"session_avg_altitude_65535", 18, {{49, 2, 0x84}}, {0xFF, 0xFF}, 49, std::nullopt},
        ReadCase{
            "session_total_elapsed_time_3600000", 18, {{7, 4, 0x86}}, {0x80, 0xEE, 0x36, 0x00}, 7, 3600.0},
        ReadCase{"session_max_core_temperature_3700", 18, {{210, 2, 0x84}}, {0x74, 0x0E}, 210, 37.0},
        ReadCase{
            "session_training_load_peak_65536", 18, {{168, 4, 0x85}}, {0x00, 0x00, 0x01, 0x00}, 168, 1.0},
        ReadCase{"session_training_load_peak_2147483647",
                 18,
                 {{168, 4, 0x85}},
                 {0xFF, 0xFF, 0xFF, 0x7F},
                 168,
                 std::nullopt},
        ReadCase{"session_avg_stance_time_2505", 18, {{91, 2, 0x84}}, {0xC9, 0x09}, 91, 250.5},
        ReadCase{"record_left_power_phase_128", 20, {{69, 1, 0x02}}, {0x80}, 69, 180.00000281250004},
        ReadCase{"record_heart_rate_62", 20, {{3, 1, 0x02}}, {0x3E}, 3, 62.0},
        ReadCase{"record_position_lat_m1073741824", 20, {{0, 4, 0x85}}, {0x00, 0x00, 0x00, 0xC0}, 0, -90.0}),
    [](const auto &info) { return std::string(info.param.name); });

// Checks each message's table through a record that declares a single field, then the typed
// timestamps, and last a missing timestamp, a text and a field with several values.
TEST(PositionAndMotionMessages, ListTheirTablesAndReadTheirTimestamp)
{
    struct Case {
        uint16_t global;
        const char *name;
        const char *className;
        fittest::Def only; // the one field the definition holds
        // The complete expected list in table order. It includes the declared field as well as the
        // ones the record lacks.
        std::vector<int> numbers;
    };
    // Messages with a timestamp declare that field, 253. The last three have none, so they declare
    // another field of their table.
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
        // The content is as many bytes of value 1 as the declared field is wide. The round
        // brackets matter: they ask for that many copies, where braces would make a list of two
        // bytes. The value itself is not checked, only that the record decodes.
        const fit::DataMessage m = decodeDefinition(c.global, {c.only}, Bytes(c.only.size, 1));
        EXPECT_EQ(m.name(), c.name);
        EXPECT_EQ(m.className(), c.className);
        std::vector<int> numbers;
        for (const fit::Field &f : m.fields()) {
            numbers.push_back(f.id());
            EXPECT_FALSE(f.isGrowable()) << c.name << " " << f.name();
            EXPECT_EQ(f.getValidSubField(m.fields()), nullptr) << c.name << " " << f.name();
            // The declared field is the only one with bytes behind it, so every other one must
            // have size 0.
            if (f.id() != c.only.number)
                EXPECT_EQ(f.size(), 0) << c.name << " " << f.name();
        }
        EXPECT_EQ(numbers, c.numbers) << c.name;
    }

    // 1000000000 in little-endian order, which makes the expected time below easy to work out.
    const Bytes time{0x00, 0xCA, 0x9A, 0x3B};
    // One operand is widened first, as the product would overflow a 32-bit int.
    const int64_t ms = int64_t(1000000000) * 1000 + 631065600000;
    EXPECT_EQ(decodeDefinition(160, {{253, 4, 0x86}}, time).as<fit::GpsMetadataMessage>()->timestamp(), ms);
    EXPECT_EQ(decodeDefinition(161, {{253, 4, 0x86}}, time).as<fit::CameraEventMessage>()->timestamp(), ms);
    EXPECT_EQ(decodeDefinition(285, {{253, 4, 0x86}}, time).as<fit::JumpMessage>()->timestamp(), ms);
    EXPECT_EQ(decodeDefinition(317, {{253, 4, 0x86}}, time).as<fit::ClimbProMessage>()->timestamp(), ms);

    // Only the distance is declared, so the jump has no timestamp, yet its other field must read
    // normally. The bytes 00 00 C0 3F are the 32-bit float 1.5.
    const fit::DataMessage untimed = decodeDefinition(285, {{0, 4, 0x88}}, {0x00, 0x00, 0xC0, 0x3F});
    EXPECT_FALSE(untimed.as<fit::JumpMessage>()->timestamp());
    EXPECT_DOUBLE_EQ(*untimed.getReal(0), 1.5);
    EXPECT_EQ(untimed.getField(0)->units(), "m");

    // The zero in the fourth byte ends the string, so three characters come back from a field of
    // four bytes.
    const fit::DataMessage camera = decodeDefinition(161, {{2, 4, 0x07}}, {'a', 'b', 'c', 0});
    EXPECT_EQ(camera.getText(2), std::optional<std::string>("abc"));

    // One declared field of 4 bytes with a one-byte type yields four values. getReal shows only
    // the first of them, as the languages cases above rely on.
    const fit::DataMessage languages = decodeDefinition(1, {{0, 4, 0x0A}}, {5, 1, 2, 3});
    EXPECT_EQ(languages.getValues(0).size(), 4u);
}

// The split and tank messages list every row of their tables whatever the definition declares;
// the bytes of a number a table lacks are skipped and the fields after them read in place.
TEST(SplitAndTankMessages, ListEveryRowAndSkipNumbersTheyLack)
{
    // The definition declares the end pressure alone: 20 4E is 20000, and 20000 / 100 = 200.0. The
    // other rows, the timestamp among them, are listed empty.
    const fit::DataMessage summary = decodeDefinition(323, {{1, 2, 0x84}}, {0x20, 0x4E});
    const auto tank = summary.as<fit::TankSummaryMessage>();
    ASSERT_TRUE(tank);
    EXPECT_EQ(tank->fields().size(), 5u);
    EXPECT_EQ(tank->getField(253)->size(), 0);
    EXPECT_FALSE(tank->timestamp());
    EXPECT_DOUBLE_EQ(*tank->getReal(1), 200.0);

    // split_summary: num_splits (3), then 4 bytes of field 25 (a number only split has), then
    // total_timer_time (4).
    const fit::DataMessage split = decodeDefinition(313, {{3, 2, 0x84}, {25, 4, 0x86}, {4, 4, 0x86}},
                                                    {0x02, 0x00, 1, 2, 3, 4, 0x10, 0x0E, 0x00, 0x00});
    EXPECT_EQ(split.className(), "SplitSummaryMessage");
    EXPECT_EQ(split.fields().size(), 14u);
    // A number that the table lacks cannot be fetched at all. This differs from a table row
    // missing in the record, which is found with size 0.
    EXPECT_FALSE(split.getField(25));
    EXPECT_EQ(split.getValues(3).size(), 1u);
    EXPECT_EQ(split.getInteger(3), 2);
    // The bytes 10 0E 00 00 are 3600, and 3600 / 1000 = 3.6. Had the 4 bytes of field 25 not been
    // skipped, this field would start at 01 02 03 04 and read a quite different number.
    EXPECT_DOUBLE_EQ(*split.getReal(4), 3.6);

    // Here the definition supplies each of the fields that are read. The sensor number is a Z
    // type, so it must not be 0 to be present, and 7 reads back unscaled.
    const fit::DataMessage update = decodeDefinition(319, {{253, 4, 0x86}, {0, 4, 0x8C}, {1, 2, 0x84}},
                                                     {0x00, 0xCA, 0x9A, 0x3B, 7, 0, 0, 0, 0x20, 0x4E});
    EXPECT_EQ(update.as<fit::TankUpdateMessage>()->timestamp(), 1631065600000);
    EXPECT_EQ(update.getInteger(0), 7);
    EXPECT_DOUBLE_EQ(*update.getReal(1), 200.0);
}

TEST(FileCapabilitiesMessage, TypeIsTheRawFileNumber)
{
    // Two declared fields, an enum byte and a text of four bytes with its ending zero.
    const fit::DataMessage four = decodeDefinition(37, {{0, 1, 0x00}, {2, 4, 0x07}}, {4, 'a', 'c', 't', 0});
    EXPECT_EQ(four.as<fit::FileCapabilitiesMessage>()->type(), 4);
    EXPECT_EQ(four.getText(2), std::optional<std::string>("act"));
    // Covers the rows that the definition leaves out. The numbers are held as int so that a
    // failure prints a number and not a character, and are cast back for the lookup.
    for (const int absent : {254, 1, 3, 4})
        EXPECT_FALSE(four.getField(uint8_t(absent))->getValue()) << absent;
    // The unit comes from the table and not from the record, so it can be read although this field
    // has no value.
    EXPECT_EQ(four.getField(4)->units(), "bytes");
    // Two ways for the type to be absent: stored as the invalid enum value 255, and on the next
    // line not declared at all.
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
    // In both messages the content is 1, 2, 3 for the uneven field and 9 for the one after it.
    // Three bytes cannot be split into 2-byte values, so the first field has no reading.
    for (const Case c : {Case{317, 3, 4}, Case{39, 1, 2}}) {
        const fit::DataMessage m =
            decodeDefinition(c.global, {{c.unevenField, 3, 0x84}, {c.nextField, 1, 0x02}}, {1, 2, 3, 9});
        EXPECT_FALSE(m.getInteger(c.unevenField)) << c.global;
        // Reading 9 shows that the decoder moved on by the declared 3 bytes. Moving on by the
        // type's 2 bytes would give 3 here.
        EXPECT_EQ(m.getInteger(c.nextField), 9) << c.global;
    }
}

// Device and sensor messages whose field reads under a sub-field chosen by another field of the
// same record; every such sub-field keeps the field's scale, so the number read never changes.
struct SubFieldCase {
    // Used as the end of the generated test name, so it must differ between the cases of this
    // suite.
    const char *name;
    uint16_t global;
    // Holds the reference field and the field under test. Leaving the reference field out is how a
    // case checks that no sub-field is chosen without it.
    std::vector<fittest::Def> definition;
    Bytes content;
    // The field whose name is under test, not the one that does the choosing.
    uint8_t field;
    const char *subField; // "": read under the field's own name
};
class DeviceSubField : public testing::TestWithParam<SubFieldCase> {};

// Separates the two effects of a sub-field: the name may change with the reference field, but the
// number must not.
TEST_P(DeviceSubField, ReferenceFieldChoosesTheName)
{
    const SubFieldCase &c = GetParam();
    const fit::DataMessage m = decodeDefinition(c.global, c.definition, c.content);
    const fit::SubField *sub = m.getField(c.field)->getValidSubField(m.fields());
    // A null pointer becomes an empty string, so cases with and without a sub-field go through the
    // same comparison.
    EXPECT_EQ(sub ? std::string(sub->name) : std::string(), c.subField);
    // Each case stores 2 in the field under test, so a single constant serves the whole table.
    EXPECT_EQ(m.getInteger(c.field), 2);
}

// Several reference values may lead to one name: maker numbers 1, 13, 15 and 89 share a sub-field,
// 263 (07 01) has its own, and 2 has none. The meaning of a reference value belongs to its
// message: sensor type 0 selects a name in message 167 but none in 210. An invalid mode of 255
// selects nothing.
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
    // The content is put together from the four time bytes and one enum byte, in the order in
    // which the definition declares them.
    const fit::DataMessage activity =
        decodeDefinition(34, {{253, 4, 0x86}, {2, 1, 0x00}}, concat({time, {1}}));
    EXPECT_EQ(activity.as<fit::ActivityMessage>()->timestamp(), ms);
    EXPECT_EQ(activity.as<fit::ActivityMessage>()->type(), 1);
    // The enum byte 255 is invalid, so the type is absent although the record stores the field.
    EXPECT_FALSE(decodeDefinition(34, {{2, 1, 0x00}}, {255}).as<fit::ActivityMessage>()->type());
    const fit::DataMessage untyped = decodeDefinition(34, {{253, 4, 0x86}}, time);
    EXPECT_FALSE(untyped.as<fit::ActivityMessage>()->type());
    EXPECT_EQ(untyped.getField(2)->size(), 0);
    // The reverse of the record above: the type is stored and the timestamp is missing, so the
    // accessors must not depend on each other.
    EXPECT_FALSE(decodeDefinition(34, {{2, 1, 0x00}}, {1}).as<fit::ActivityMessage>()->timestamp());

    EXPECT_EQ(decodeDefinition(101, {{253, 4, 0x86}}, time).as<fit::LengthMessage>()->timestamp(), ms);
    // Both time fields get the same bytes, followed by an elapsed time of BC B1 00 00 = 45500,
    // which is 45.5 after division by 1000. The field count of 22 is again that of the table.
    const fit::DataMessage length = decodeDefinition(101, {{253, 4, 0x86}, {2, 4, 0x86}, {3, 4, 0x86}},
                                                     concat({time, time, {0xBC, 0xB1, 0x00, 0x00}}));
    EXPECT_EQ(length.fields().size(), 22u);
    EXPECT_DOUBLE_EQ(*length.getReal(3), 45.5);

    // A course point keeps its time in field 1, not in 253 like the other messages here, and its
    // accessor has to read that number.
    const fit::DataMessage point = decodeDefinition(32, {{1, 4, 0x86}, {5, 1, 0x00}}, concat({time, {3}}));
    EXPECT_EQ(point.as<fit::CoursePointMessage>()->timestamp(), ms);
    EXPECT_EQ(point.as<fit::CoursePointMessage>()->type(), 3);
    // The same time bytes stored under 253 must not be taken for the course point's time, so the
    // accessor returns nothing.
    const fit::DataMessage stamped =
        decodeDefinition(32, {{253, 4, 0x86}, {5, 1, 0x00}}, concat({time, {255}}));
    EXPECT_FALSE(stamped.as<fit::CoursePointMessage>()->timestamp());
    EXPECT_FALSE(stamped.as<fit::CoursePointMessage>()->type());

    const fit::DataMessage exercise = decodeDefinition(264, {{2, 4, 0x07}}, {'s', 'q', 't', 0});
    EXPECT_EQ(exercise.getText(2), std::optional<std::string>("sqt"));
    // The message index, 254, is not declared here, so it is listed with size 0 and has no integer
    // value.
    EXPECT_EQ(exercise.getField(254)->size(), 0);
    EXPECT_FALSE(exercise.getInteger(254));

    EXPECT_FALSE(decodeDefinition(188, {{0, 1, 0x00}}, {1}).as<fit::OhrSettingsMessage>()->timestamp());
    // Sixteen bytes of the one-byte type give sixteen separate values and are not merged into one
    // number or text.
    EXPECT_EQ(decodeDefinition(145, {{0, 16, 0x0D}}, Bytes(16, 'm')).getValues(0).size(), 16u);
    // The text field of this message is not declared, so it has size 0, and on the next line
    // getText gives nothing rather than an empty string.
    EXPECT_EQ(decodeDefinition(31, {{4, 1, 0x00}}, {1}).getField(5)->size(), 0);
    EXPECT_FALSE(decodeDefinition(31, {{4, 1, 0x00}}, {1}).getText(5));

    // The lap table has no field 27. Its single byte, 9, is skipped and not kept as an extra
    // field, so the lookup finds nothing and the count stays at 123.
    const fit::DataMessage lap = decodeDefinition(19, {{27, 1, 0x02}, {32, 2, 0x84}}, {9, 4, 0});
    EXPECT_FALSE(lap.getField(27));
    EXPECT_EQ(lap.fields().size(), 123u);
}

} // namespace
