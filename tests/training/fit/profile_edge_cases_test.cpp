// Edge cases of individual profile messages, decoded from hand-made records: array fields, scaled
// positions and altitudes, sub-field choice by another field, and the agreement between the fast
// getters and the fields built from the same bytes.
#include "training/fit/codec/fit_file.h"
#include "training/fit/codec/messages/beat_intervals_message.h"
#include "training/fit/codec/messages/connectivity_message.h"
#include "training/fit/codec/messages/device_info_message.h"
#include "training/fit/codec/messages/device_settings_message.h"
#include "training/fit/codec/messages/hr_message.h"
#include "training/fit/codec/messages/hrv_message.h"
#include "training/fit/codec/messages/hsa_wrist_temperature_data_message.h"
#include "training/fit/codec/messages/record_message.h"
#include "training/fit/fit_bytes.h"
#include "training/fit/fit_sample_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace fittest;

// A value with no numeric reading becomes -1 instead of being dropped, so the list keeps its
// length and a comparison shows the position that went wrong.
std::vector<double> reals(const std::vector<fit::FieldValue> &values)
{
    std::vector<double> out;
    for (const auto &v : values)
        out.push_back(fit::toDouble(v).value_or(-1));
    return out;
}

// Every field read through the message's getter equals the field object's own reading.
void expectGettersAgreeWithFields(const fit::DataMessage &m)
{
    // The whole list is needed, not just the field under test, because the sub-field that applies
    // to one field can depend on the value of another.
    const std::vector<fit::Field> fields = m.fields();
    for (const fit::Field &f : fields) {
        const auto fromField = f.getValue(f.getValidSubField(fields));
        const auto fromGetter = m.value(f.id());
        // Both optionals must agree on presence before either is dereferenced. A failed assertion
        // leaves only this helper, not the test that called it.
        ASSERT_EQ(fromField.has_value(), fromGetter.has_value()) << m.name() << "." << f.name();
        if (fromField)
            EXPECT_EQ(*fromField, *fromGetter) << m.name() << "." << f.name();
        EXPECT_EQ(f.getValues(), m.getValues(f.id())) << m.name() << "." << f.name();
    }
}

// A definition entry gives field number, size in bytes and base type, and the content bytes follow
// in the order of the entries, low byte first. Here 0x94 0x8E is 0x8E94 = 36500, which divided by
// 1000 reads 36.5.
TEST(HsaWristTemperatureData, ValueListsEveryStoredNumberInDegrees)
{
    // 36500, 36750 and the UINT16 invalid value: all three are listed.
    const auto m = decodeOne(409, {{1, 6, 0x84}}, {0x94, 0x8E, 0x8E, 0x8F, 0xFF, 0xFF});
    const auto t = m.as<fit::HsaWristTemperatureDataMessage>();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->value());
    // The list keeps the invalid marker as a scaled number, 65535 / 1000 = 65.535, so a consumer
    // of the list has to filter it.
    EXPECT_EQ(reals(*t->value()), (std::vector<double>{36.5, 36.75, 65.535}));
    expectGettersAgreeWithFields(m);

    // Only field 0 is defined here, so the value list is absent as a whole rather than present and
    // empty.
    const auto empty = decodeOne(409, {{0, 2, 0x84}}, {0x3C, 0x00});
    EXPECT_EQ(empty.as<fit::HsaWristTemperatureDataMessage>()->value(), std::nullopt);
}

// A profile field reads with its profile base type; the definition gives only its size.
TEST(ProfileFields, ReadWithTheirProfileTypeWhateverTheDefinitionDeclares)
{
    // Two bytes read as UINT8 give 60 and 61; the declared UINT16 would have given the single
    // number 61 * 256 + 60 = 15676.
    const auto hr = decodeOne(308, {{2, 2, 0x84}}, {60, 61}); // heart_rate (UINT8) declared UINT16
    EXPECT_EQ(reals(hr.getValues(2)), (std::vector<double>{60, 61}));
    EXPECT_EQ(hr.getField(2)->type(), fit::BaseType::UInt8);

    // Nine bytes are no multiple of the four that the declared UINT32 needs, yet as BYTE they are
    // nine values, the closing 255 included.
    const auto rx = decodeOne(80, {{2, 9, 0x86}}, {1, 2, 3, 4, 5, 6, 7, 8, 255}); // mesg_data (BYTE)
    EXPECT_EQ(rx.getValues(2).size(), 9u);
    EXPECT_EQ(rx.getInteger(2), 1);
}

TEST(HrvMessage, SeveralIntervalsInOneRecord)
{
    const auto m = decodeOne(78, {{0, 6, 0x84}}, {0xE8, 0x03, 0xDC, 0x05, 0xFF, 0xFF});
    // The single-value getter takes the first interval, 0x03E8 = 1000 thousandths of a second; the
    // list below also holds 0x05DC = 1500 and the invalid marker.
    EXPECT_EQ(m.getReal(0), 1.0);
    EXPECT_EQ(reals(m.getValues(0)), (std::vector<double>{1.0, 1.5, 65.535}));
    expectGettersAgreeWithFields(m);
}

// The beat-timing messages: each field decodes by its own scale alone, multi-value fields list
// one value per base-type unit, and the invalid value of the first reads as absent.
struct BeatFieldCase {
    const char *name;
    uint16_t global;
    Def def;
    Bytes content;
    std::optional<fit::FieldValue> value; // of the field; nullopt: absent
    size_t values;                        // how many the field lists
};
// Holds no state; it exists to pass one case of the table to the parameterized test.
class BeatTimingField : public testing::TestWithParam<BeatFieldCase> {};

TEST_P(BeatTimingField, DecodesByItsOwnScale)
{
    const BeatFieldCase &c = GetParam();
    const fit::DataMessage m = decodeOne(c.global, {c.def}, c.content);
    // Value and count are checked separately because they can disagree: an invalid first value
    // reads as absent although the list still counts it.
    EXPECT_EQ(m.value(c.def.number), c.value);
    EXPECT_EQ(m.getValues(c.def.number).size(), c.values);
    expectGettersAgreeWithFields(m);
}

// The raw numbers are chosen to come out exact under their scales: 0x0352 = 850 / 1000 = 0.85,
// 0x4000 = 16384 / 32768 = 0.5, 0x80 = 128 / 256 = 0.5 and 0x0A00 = 2560 / 1024 = 2.5. The
// beat_intervals values 800 and 500 have no scale and stay integers. The case names become test
// names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fields, BeatTimingField,
    testing::Values(
        BeatFieldCase{"hrv_time", 78, {0, 2, 0x84}, {0x52, 0x03}, fit::FieldValue(0.85), 1},
        BeatFieldCase{"hrv_five_times_first_invalid",
                      78,
                      {0, 10, 0x84},
                      {0xFF, 0xFF, 0x52, 0x03, 0x20, 0x03, 0x84, 0x03, 0xE8, 0x03},
                      std::nullopt,
                      5},
        BeatFieldCase{"hr_fractional_timestamp", 132, {0, 2, 0x84}, {0x00, 0x40}, fit::FieldValue(0.5), 1},
        BeatFieldCase{"hr_time256", 132, {1, 1, 0x02}, {0x80}, fit::FieldValue(0.5), 1},
        BeatFieldCase{
            "hr_event_timestamp", 132, {9, 4, 0x86}, {0x00, 0x0A, 0x00, 0x00}, fit::FieldValue(2.5), 1},
        BeatFieldCase{"hr_filtered_bpm", 132, {6, 1, 0x02}, {72}, fit::FieldValue(int64_t(72)), 1},
        BeatFieldCase{"hr_filtered_bpm_invalid", 132, {6, 1, 0x02}, {0xFF}, std::nullopt, 1},
        BeatFieldCase{
            "hr_filtered_bpm_three", 132, {6, 3, 0x02}, {70, 71, 72}, fit::FieldValue(int64_t(70)), 3},
        BeatFieldCase{
            "beat_intervals_time", 290, {1, 2, 0x84}, {0x20, 0x03}, fit::FieldValue(int64_t(800)), 1},
        BeatFieldCase{"beat_intervals_timestamp_ms",
                      290,
                      {0, 2, 0x84},
                      {0xF4, 0x01},
                      fit::FieldValue(int64_t(500)),
                      1}),
    [](const auto &info) { return std::string(info.param.name); });

// The FIT epoch is 631065600 s after the Unix epoch, so 1000000000 s becomes 1631065600 s, and
// times 1000 gives the expected milliseconds.
TEST(HrMessage, TimestampIsUnixMillisecondsAndAbsentWithoutItsField)
{
    // 1000000000 s after the FIT epoch.
    const auto withTime = decodeOne(132, {{253, 4, 0x86}, {6, 1, 0x02}}, {0x00, 0xCA, 0x9A, 0x3B, 60});
    ASSERT_TRUE(withTime.as<fit::HrMessage>());
    EXPECT_EQ(withTime.as<fit::HrMessage>()->timestamp(), int64_t(1631065600000));
    // A message without field 253 still converts to its typed form; only the time is missing.
    const auto withoutTime = decodeOne(132, {{6, 1, 0x02}}, {60});
    ASSERT_TRUE(withoutTime.as<fit::HrMessage>());
    EXPECT_FALSE(withoutTime.as<fit::HrMessage>()->timestamp());
    // The same four bytes in another message type must go through the same conversion.
    const auto beats = decodeOne(290, {{253, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B});
    ASSERT_TRUE(beats.as<fit::BeatIntervalsMessage>());
    EXPECT_EQ(beats.as<fit::BeatIntervalsMessage>()->timestamp(), int64_t(1631065600000));
}

// device_settings carries all 24 of its fields whatever its definition lists; the undefined
// ones hold nothing. The time zone offset is in quarter hours, the clock time a FIT timestamp.
TEST(DeviceSettingsMessage, KeepsEveryFieldAndReadsItsScaledValues)
{
    // active_time_zone 1, utc_offset 3600, time_offset {7200, 10800}, time_mode 0,
    // time_zone_offset -20 (quarter hours).
    const auto m = decodeOne(2, {{0, 1, 0x02}, {1, 4, 0x86}, {2, 8, 0x86}, {4, 1, 0x00}, {5, 1, 0x01}},
                             {1, 0x10, 0x0E, 0, 0, 0x20, 0x1C, 0, 0, 0x30, 0x2A, 0, 0, 0, 0xEC});
    ASSERT_TRUE(m.as<fit::DeviceSettingsMessage>());
    EXPECT_EQ(m.name(), "device_settings");
    const std::vector<fit::Field> fields = m.fields();
    // Five fields are defined but 24 must be listed, so code that walks the list has to expect
    // fields of size 0.
    ASSERT_EQ(fields.size(), 24u);
    EXPECT_EQ(fields.front().name(), "active_time_zone");
    EXPECT_EQ(fields.back().name(), "tap_sensitivity");
    // These numbers are taken from across the field range; each must exist as an object, with no
    // bytes and no value.
    for (const uint8_t undefined : {12, 36, 39, 90, 174}) {
        ASSERT_TRUE(m.getField(undefined)) << int(undefined);
        EXPECT_EQ(m.getField(undefined)->size(), 0) << int(undefined);
        EXPECT_FALSE(m.value(undefined)) << int(undefined);
    }
    EXPECT_EQ(m.getInteger(1), 3600);
    // Field 2 has 8 bytes of UINT32, hence two values, 0x1C20 = 7200 and 0x2A30 = 10800; the
    // integer getter returns the first.
    EXPECT_EQ(m.getInteger(2), 7200);
    EXPECT_EQ(m.getValues(2).size(), 2u);
    // 0xEC is -20 as a signed byte, and -20 quarter hours are -5.0 hours. Read as unsigned it
    // would be 236, or 59 hours.
    EXPECT_DOUBLE_EQ(*m.getReal(5), -5.0);
    expectGettersAgreeWithFields(m);

    // For a signed byte the invalid marker is 0x7F, not 0xFF, which would be a valid -1.
    const auto invalidZone = decodeOne(2, {{5, 1, 0x01}}, {0x7F});
    EXPECT_FALSE(invalidZone.value(5));
    const auto clock = decodeOne(2, {{39, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B});
    EXPECT_EQ(clock.getInteger(39), int64_t(1631065600000));
    // An on/off field is a number, and 255 is its invalid value.
    const auto tracker = decodeOne(2, {{36, 1, 0x02}, {46, 1, 0x02}}, {1, 0xFF});
    EXPECT_EQ(tracker.getInteger(36), 1);
    EXPECT_FALSE(tracker.value(46));
}

TEST(ConnectivityMessage, NameAndSwitches)
{
    // The entries are deliberately not in number order: the five name bytes come first, then the
    // bytes of fields 0 and 12, so values must be placed by definition order and looked up by
    // number.
    const auto m = decodeOne(127, {{3, 5, 0x07}, {0, 1, 0x02}, {12, 1, 0x02}}, {'E', 'd', 'g', 'e', 0, 1, 0});
    ASSERT_TRUE(m.as<fit::ConnectivityMessage>());
    EXPECT_EQ(m.fields().size(), 13u);
    ASSERT_TRUE(m.value(3));
    // The terminating zero counts in the field's size of 5 but is not part of the text.
    EXPECT_EQ(std::get<std::string>(*m.value(3)), "Edge");
    EXPECT_EQ(m.getInteger(0), 1);
    // A switch that is off reads as 0 and stays distinct from field 4, which is not defined and
    // has no value.
    EXPECT_EQ(m.getInteger(12), 0);
    EXPECT_FALSE(m.value(4));
}

TEST(RecordMessage, PositionsAltitudesAndSpeeds)
{
    // position_lat 2^30, position_long -2^31, altitude 2500, heart rate 60, speed 1000,
    // enhanced_altitude 2500 (UINT32).
    const auto m = decodeOne(
        20, {{0, 4, 0x85}, {1, 4, 0x85}, {2, 2, 0x84}, {3, 1, 0x02}, {6, 2, 0x84}, {78, 4, 0x86}},
        {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x80, 0xC4, 0x09, 60, 0xE8, 0x03, 0xC4, 0x09, 0x00, 0x00});
    const auto r = m.as<fit::RecordMessage>();
    ASSERT_TRUE(r);
    // Positions are stored in units of 180 / 2^31 degrees, so 2^30 gives 90 and the lowest 32-bit
    // integer gives exactly -180.
    EXPECT_DOUBLE_EQ(*r->positionLat(), 90.0);
    EXPECT_DOUBLE_EQ(*r->positionLong(), -180.0);
    // Altitude is stored in fifths of a metre with an offset of 500: 2500 / 5 - 500 = 0. The
    // enhanced field has the same scale in four bytes.
    EXPECT_DOUBLE_EQ(*r->altitude(), 0.0);
    EXPECT_DOUBLE_EQ(*r->enhancedAltitude(), 0.0);
    EXPECT_EQ(r->heartRate(), 60);
    EXPECT_DOUBLE_EQ(*r->speed(), 1.0);
    // Speed is present, but the getter must not fill enhanced speed from it.
    EXPECT_FALSE(r->enhancedSpeed());
    expectGettersAgreeWithFields(m);

    // Invalid markers depend on the base type: 0x7FFFFFFF for SINT32, 0xFFFF for UINT16 and 0xFF
    // for UINT8. They must be recognized before scaling, or they would turn into plausible
    // numbers.
    const auto invalid =
        decodeOne(20, {{0, 4, 0x85}, {2, 2, 0x84}, {3, 1, 0x02}}, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF});
    const auto ri = invalid.as<fit::RecordMessage>();
    EXPECT_FALSE(ri->positionLat());
    EXPECT_FALSE(ri->altitude());
    EXPECT_FALSE(ri->heartRate());
    // A raw 0 is a valid altitude, 0 / 5 - 500 = -500, and must not be taken for a missing one.
    EXPECT_DOUBLE_EQ(*decodeOne(20, {{2, 2, 0x84}}, {0, 0}).as<fit::RecordMessage>()->altitude(), -500.0);
}

// A record whose definition declares only its time, position and heart rate still lists every
// field of the profile (the time first, then by number); those it lacks have no bytes and read
// absent, and a heart rate given two values reads its first.
TEST(RecordMessage, ListsEveryProfileFieldWhateverTheDefinitionDeclares)
{
    // Heart rate gets two bytes although its type needs one, so it holds two values, 60 and 61.
    const auto m =
        decodeOne(20, {{253, 4, 0x86}, {0, 4, 0x85}, {1, 4, 0x85}, {3, 2, 0x02}},
                  {0x00, 0xCA, 0x9A, 0x3B, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x80, 60, 61});
    const std::vector<fit::Field> fields = m.fields();
    ASSERT_EQ(fields.size(), 84u);
    EXPECT_EQ(fields.front().id(), 253);
    EXPECT_EQ(fields.back().id(), 139);
    // Starts at 2 because the time, number 253, stands at index 0 and would break the rising
    // order; the first pair compared is indexes 1 and 2.
    for (size_t i = 2; i < fields.size(); ++i)
        EXPECT_LT(fields[i - 1].id(), fields[i].id()) << fields[i].name();
    // Of the 84 fields the definition gives bytes to four, which leaves 80 empty.
    EXPECT_EQ(std::count_if(fields.begin(), fields.end(), [](const fit::Field &f) { return f.size() == 0; }),
              80);
    const auto r = m.as<fit::RecordMessage>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->timestamp(), 1631065600000);
    EXPECT_DOUBLE_EQ(*r->positionLat(), 90.0);
    EXPECT_DOUBLE_EQ(*r->positionLong(), -180.0);
    EXPECT_EQ(r->heartRate(), 60);
    EXPECT_EQ(reals(m.getValues(3)), (std::vector<double>{60, 61}));
    EXPECT_FALSE(r->altitude());
    EXPECT_FALSE(r->cadence());
    EXPECT_FALSE(r->distance());
    EXPECT_FALSE(r->speed());
    EXPECT_FALSE(r->power());
    EXPECT_FALSE(r->enhancedSpeed());
    EXPECT_FALSE(r->enhancedAltitude());
    expectGettersAgreeWithFields(m);

    // Raw time 0 is the FIT epoch itself and reads as 631065600000 ms; only the all-ones marker
    // below reads as absent.
    EXPECT_EQ(decodeOne(20, {{253, 4, 0x86}}, {0, 0, 0, 0}).as<fit::RecordMessage>()->timestamp(),
              631065600000);
    EXPECT_FALSE(
        decodeOne(20, {{253, 4, 0x86}}, {0xFF, 0xFF, 0xFF, 0xFF}).as<fit::RecordMessage>()->timestamp());
}

// A definition entry whose number the message lacks (254 in set, whose message_index is field
// 10; 5 in video_clip) gives no field: its bytes are skipped and the fields after it read theirs.
TEST(ProfileFields, AnEntryOfANumberTheMessageLacksIsSkipped)
{
    // The bytes 7 and 0 belong to the unknown entry 254. If they were not stepped over, field 10
    // would read 7 in place of 9 and field 3 would read 9 in place of 12.
    const auto set = decodeOne(225, {{254, 2, 0x84}, {10, 2, 0x84}, {3, 2, 0x84}}, {7, 0, 9, 0, 12, 0});
    EXPECT_EQ(set.fields().size(), 11u);
    EXPECT_FALSE(set.getField(254));
    EXPECT_EQ(set.getInteger(10), 9);
    EXPECT_EQ(set.getInteger(3), 12);

    // The unknown entry is four bytes long here, so the skip has to follow the size in the
    // definition rather than a fixed width.
    const auto clip = decodeOne(187, {{5, 4, 0x86}, {0, 2, 0x84}}, {1, 2, 3, 4, 42, 0});
    EXPECT_EQ(clip.fields().size(), 7u);
    EXPECT_FALSE(clip.getField(5));
    EXPECT_EQ(clip.getInteger(0), 42);

    // Both entries are known this time, so 2 of the 16 fields have bytes and 14 are empty; 0xFB
    // read as a signed byte is -5.
    const auto weather = decodeOne(128, {{253, 4, 0x86}, {1, 1, 0x01}}, {0, 0, 0, 0, 0xFB});
    const std::vector<fit::Field> fields = weather.fields();
    EXPECT_EQ(fields.size(), 16u);
    EXPECT_EQ(std::count_if(fields.begin(), fields.end(), [](const fit::Field &f) { return f.size() == 0; }),
              14);
    EXPECT_EQ(weather.getInteger(1), -5);
}

// compressed_speed_distance stays three raw bytes: it fills neither speed nor distance.
TEST(RecordMessage, CompressedSpeedDistanceKeepsItsBytes)
{
    // The three bytes are listed one by one as 0x10 = 16, 0x20 = 32 and 0x30 = 48, with no
    // unpacking into the values they combine.
    const auto m = decodeOne(20, {{8, 3, 0x0D}}, {0x10, 0x20, 0x30});
    const auto r = m.as<fit::RecordMessage>();
    ASSERT_TRUE(r);
    EXPECT_EQ(reals(m.getValues(8)), (std::vector<double>{16, 32, 48}));
    EXPECT_FALSE(r->speed());
    EXPECT_FALSE(r->distance());
    EXPECT_FALSE(r->enhancedSpeed());
}

struct DeviceTypeCase {
    const char *name;
    uint8_t sourceType;
    const char *subField; // nullptr: none applies
};
// Carries one source type at a time into the test, so that a failure names the source concerned.
class DeviceInfoDeviceType : public testing::TestWithParam<DeviceTypeCase> {};

TEST_P(DeviceInfoDeviceType, SourceTypeChoosesTheReading)
{
    // Field 1 keeps the value 120 throughout while field 25, the source type, varies. The last two
    // fields are 0x0380 = 896 / 256 = 3.5 and 0x04D2 = 1234 / 100 = 12.34.
    const auto m = decodeOne(23, {{1, 1, 0x02}, {25, 1, 0x00}, {10, 2, 0x84}, {5, 2, 0x84}},
                             {120, GetParam().sourceType, 0x80, 0x03, 0xD2, 0x04});
    const auto fields = m.fields();
    const fit::SubField *sub = m.getField(1)->getValidSubField(fields);
    // A null name in the case means that no sub-field may match, which the message reports as a
    // null pointer.
    if (GetParam().subField) {
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->name, GetParam().subField);
    } else {
        EXPECT_EQ(sub, nullptr);
    }
    // The source type changes which sub-field names the value, not the number itself.
    EXPECT_EQ(m.getInteger(1), 120);
    EXPECT_DOUBLE_EQ(*m.getReal(10), 3.5);  // battery_voltage
    EXPECT_DOUBLE_EQ(*m.getReal(5), 12.34); // software_version
    EXPECT_EQ(m.fields().size(), 19u);
    expectGettersAgreeWithFields(m);
}

// Source types 3, 1, 0 and 5 each select a sub-field of their own; type 2 matches none and leaves
// the main field in force.
INSTANTIATE_TEST_SUITE_P(Sources, DeviceInfoDeviceType,
                         testing::Values(DeviceTypeCase{"ble", 3, "ble_device_type"},
                                         DeviceTypeCase{"antplus", 1, "antplus_device_type"},
                                         DeviceTypeCase{"ant", 0, "ant_device_type"},
                                         DeviceTypeCase{"local", 5, "local_device_type"},
                                         DeviceTypeCase{"other", 2, nullptr}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DeviceInfo, DoubleSizedFieldReadsItsFirstValue)
{
    // Four bytes of UINT16 hold 0x0380 and 0x0100; only the first becomes the voltage, 896 / 256 =
    // 3.5, and the length counts values, not bytes.
    const auto m = decodeOne(23, {{10, 4, 0x84}}, {0x80, 0x03, 0x00, 0x01});
    EXPECT_DOUBLE_EQ(*m.getReal(10), 3.5);
    EXPECT_EQ(m.getField(10)->length(), 2);
    expectGettersAgreeWithFields(m);
    // Three bytes hold no whole number of uint16 values: the field reads absent.
    const auto misfit = decodeOne(23, {{10, 3, 0x84}, {2, 2, 0x84}}, {1, 2, 3, 0x2A, 0x00});
    EXPECT_FALSE(misfit.getReal(10));
    // The three unusable bytes must still be consumed, so that field 2 starts at 0x2A and reads
    // 42.
    EXPECT_EQ(misfit.getInteger(2), 42);
    expectGettersAgreeWithFields(misfit);
}

struct CyclesCase {
    const char *name;
    std::optional<uint8_t> activityType; // nullopt: the definition lacks activity_type
    double value;
};
// Runs the same raw cycle count under different activity types.
class MonitoringCycles : public testing::TestWithParam<CyclesCase> {};

TEST_P(MonitoringCycles, ReadingFollowsActivityType)
{
    const CyclesCase &c = GetParam();
    // The activity type comes after the cycles in the record, so the scale can be chosen only once
    // the selecting field can be read too.
    const auto m = c.activityType
                       ? decodeOne(55, {{3, 4, 0x86}, {5, 1, 0x00}}, {0xD0, 0x07, 0, 0, *c.activityType})
                       : decodeOne(55, {{3, 4, 0x86}}, {0xD0, 0x07, 0, 0});
    // Raw 0x07D0 = 2000 stays 2000 for walking and running, whose sub-fields count whole steps or
    // strides; otherwise the main scale of 2 makes it 1000.
    EXPECT_DOUBLE_EQ(*m.getReal(3), c.value);
    EXPECT_EQ(m.fields().size(), 29u);
    expectGettersAgreeWithFields(m);
}

// An invalid or missing activity type selects nothing and falls back to the main scale, as do
// types without a plain count of their own.
INSTANTIATE_TEST_SUITE_P(ActivityTypes, MonitoringCycles,
                         testing::Values(CyclesCase{"walking", 6, 2000}, CyclesCase{"running", 1, 2000},
                                         CyclesCase{"cycling", 2, 1000}, CyclesCase{"swimming", 5, 1000},
                                         CyclesCase{"other", 3, 1000}, CyclesCase{"invalid", 0xFF, 1000},
                                         CyclesCase{"missing", std::nullopt, 1000}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Monitoring, ScaledAndPlainFields)
{
    // distance 123456, temperature -250, intensity 35, current_activity_type_intensity 0x26, distance_16 12,
    // local_timestamp of monitoring_info kept as raw seconds.
    const auto m = decodeOne(55, {{2, 4, 0x86}, {12, 2, 0x83}, {28, 1, 0x02}, {24, 1, 0x0D}, {8, 2, 0x84}},
                             {0x40, 0xE2, 0x01, 0x00, 0x06, 0xFF, 35, 0x26, 12, 0});
    // 0x0001E240 is 123456, and in hundredths it reads 1234.56.
    EXPECT_DOUBLE_EQ(*m.getReal(2), 1234.56);
    // 0xFF06 is -250 as a signed 16-bit number; the sign must be applied before dividing by 100.
    EXPECT_DOUBLE_EQ(*m.getReal(12), -2.5);
    EXPECT_DOUBLE_EQ(*m.getReal(28), 3.5);
    // The packed byte 0x26 is returned whole as 38, not split into its parts.
    EXPECT_EQ(m.value(24), fit::FieldValue(int64_t(38)));
    EXPECT_EQ(m.value(8), fit::FieldValue(int64_t(12)));
    EXPECT_FALSE(m.getTimestamp(253));
    expectGettersAgreeWithFields(m);

    // Unlike field 253, this local time is not moved to the Unix epoch or turned into
    // milliseconds: the raw 1000000000 comes back.
    const auto info = decodeOne(103, {{0, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B});
    EXPECT_EQ(info.value(0), fit::FieldValue(int64_t(1000000000)));

    // For an ENUM, 2 is a plain number and 0xFF is the invalid marker.
    const auto level = decodeOne(275, {{0, 1, 0x00}}, {2});
    EXPECT_EQ(level.value(0), fit::FieldValue(int64_t(2)));
    EXPECT_FALSE(decodeOne(275, {{0, 1, 0x00}}, {0xFF}).value(0));
}

// Mutated files that still decode are read the same way by the getters and by the field objects,
// whatever values, sub-field selectors and sizes the mutations left in them.
TEST(ProfileGetters, AgreeWithFieldsOnMutatedFiles)
{
    const std::vector<uint8_t> original = fittest::makeActivityFile(120);
    std::mt19937 random(7);
    int decoded = 0;
    for (int round = 0; round < 300; ++round) {
        // Starts from the intact file in each round, so damage does not pile up. Up to four bytes
        // change, at offsets 12 to size - 3, which leaves the 12-byte header and the trailing CRC
        // out of reach.
        std::vector<uint8_t> bytes = original;
        for (int k = 0; k < 4; ++k)
            bytes[12 + random() % (bytes.size() - 14)] = uint8_t(random());
        // Fix the file CRC so that the mutated records are decoded.
        const uint16_t crc = fit::crc16(std::span<const uint8_t>(bytes.data(), bytes.size() - 2));
        bytes[bytes.size() - 2] = uint8_t(crc);
        bytes[bytes.size() - 1] = uint8_t(crc >> 8);
        const auto file = fit::FitFile::fromBytes(bytes);
        if (!file)
            continue;
        // Rounds whose file no longer decodes are skipped, so this count shows how many really
        // compared something.
        ++decoded;
        for (const fit::FitRecord &record : file->records) {
            if (record.isDefinition())
                continue;
            expectGettersAgreeWithFields(record.message);
            // An assertion in the helper ends only the helper, so the test has to stop here
            // itself, or one fault would be reported again for many later records.
            if (testing::Test::HasFailure())
                return;
        }
    }
    // Requires more than 30 of the 300 rounds to decode, so the test cannot pass by skipping
    // nearly all of them.
    EXPECT_GT(decoded, 30) << decoded;
}

TEST(StringFields, DecodedTextsReadThroughTheGetters)
{
    // The size of the bytes also goes into the definition as one byte, so a case must stay below
    // 256 bytes.
    struct Case {
        Bytes bytes;
        std::optional<std::string> text;
        size_t values;
    };
    // A zero ends a text: three zeros after abc give three values, 0 x 0 gives two, and a text
    // without a terminator still counts as one. In the last case 0xC3 opens a two-byte UTF-8
    // sequence that 0x28 cannot continue, so it becomes the replacement character EF BF BD while
    // the bracket after it is kept.
    for (const Case &c : {Case{{'a', 'b', 'c', 0, 0, 0}, "abc", 3}, Case{{0, 'x', 0}, "", 2},
                          Case{{'a', 'b', 'c'}, "abc", 1}, Case{{0xC3, 0x28, 0}, "\xEF\xBF\xBD(", 1}}) {
        const auto m = decodeOne(27, {{0, uint8_t(c.bytes.size()), 0x07}}, c.bytes);
        EXPECT_EQ(m.getText(0), c.text);
        EXPECT_EQ(m.getValues(0).size(), c.values);
        expectGettersAgreeWithFields(m);
    }
}

} // namespace
