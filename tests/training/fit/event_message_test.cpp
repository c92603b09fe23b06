// The event message: what its `data` field means follows `event` through the sub-field list, and
// every field reads its own base type, scale and invalid value, whatever order a definition gives.
#include "training/fit/codec/fit_file.h"
#include "training/fit/codec/messages/event_message.h"
#include "training/fit/fit_bytes.h"

#include <gtest/gtest.h>

namespace {

using namespace fittest;

// Base type codes as they stand in the third byte of a field definition.
constexpr uint8_t kEnum = 0x00;
constexpr uint8_t kUInt8 = 0x02;
constexpr uint8_t kUInt32 = 0x86;
constexpr uint8_t kUInt8z = 0x0A;

// One event message to decode and one field of it to check. The content holds the field bytes in
// the order of the definitions, little-endian and without the record header, which decodeEvent
// adds.
struct EventCase {
    const char *name;
    std::vector<Def> fields;
    Bytes content;
    uint8_t field;                        // the field read
    std::optional<fit::FieldValue> value; // nullopt: no value
    const char *subField;                 // nullptr: the field's own attributes apply
};

class EventFieldValue : public testing::TestWithParam<EventCase> {};

// Builds a file of one definition and one data message, decodes it and returns the data message. A
// file that does not decode is recorded as a failure and gives a default message, because the
// ASSERT macros cannot be used in a function that returns a value.
fit::DataMessage decodeEvent(const std::vector<Def> &fields, const Bytes &content)
{
    // Record header of a data message with local type 0, the type the definition below sets up.
    Bytes data{0x00};
    data.insert(data.end(), content.begin(), content.end());
    // 0x40 marks a definition for local type 0. After the reserved byte come 0 for little-endian,
    // the global message number 21 with its low byte first, and the number of fields, which has to
    // fit in one byte.
    Bytes def{0x40, 0x00, 0x00, 21, 0x00, uint8_t(fields.size())};
    for (const Def &f : fields)
        append(def, {f.number, f.size, f.type});
    auto file = fit::FitFile::fromBytes(fittest::file(concat({def, data})));
    EXPECT_TRUE(file) << file.error().message;
    // Record 0 is the definition and record 1 the data message.
    return file ? file->records.at(1).message : fit::DataMessage{};
}

TEST_P(EventFieldValue, FollowsTheSubFieldThatEventChooses)
{
    const EventCase &c = GetParam();
    const fit::DataMessage m = decodeEvent(c.fields, c.content);
    ASSERT_TRUE(m.as<fit::EventMessage>());
    EXPECT_EQ(m.value(c.field), c.value);
    // The choice of a sub-field needs all fields of the message, since it depends on the value of
    // another one, event.
    const std::vector<fit::Field> fields = m.fields();
    const std::optional<fit::Field> field = m.getField(c.field);
    // A field the definition leaves out must still give a field object here: the first row reads
    // field 3 from a message that defines only field 0, and expects its sub-field to be chosen
    // without a value.
    ASSERT_TRUE(field);
    const fit::SubField *sub = field->getValidSubField(fields);
    if (c.subField) {
        ASSERT_NE(sub, nullptr);
        // Made a string so that the text is compared and not a pointer.
        EXPECT_EQ(std::string(sub->name), c.subField);
    } else {
        // The name is streamed only when the check fails, and then sub is not null.
        EXPECT_EQ(sub, nullptr) << sub->name;
    }
    // The field object reads the same value as the message does.
    EXPECT_EQ(field->getValue(sub), c.value);
}

// Little-endian UINT32 contents: 0x74 0x0E is 0x0E74 = 3700, and 0x40 0xE2 0x01 is 0x01E240 =
// 123456.
const Bytes k3700{0x74, 0x0E, 0x00, 0x00};
const Bytes k123456{0x40, 0xE2, 0x01, 0x00};
const Bytes kBillion{0x00, 0xCA, 0x9A, 0x3B};
const Bytes kInvalid32{0xFF, 0xFF, 0xFF, 0xFF};

// Fits only definitions that list the one-byte event first; the row with data before event spells
// out its bytes itself.
Bytes eventAndData(uint8_t event, const Bytes &data)
{
    Bytes out{event};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The same stored number reads differently by event: 123456 is 1234.56 under event 24, scaled by
// 100, but stays an integer under event 3, which has no sub-field. Battery level divides by 1000,
// so 3700 gives 3.7. Values compare by type as well as number, so an unscaled field must give an
// int64_t and a scaled one a double. Field 15 gives milliseconds with or without its sub-field.
INSTANTIATE_TEST_SUITE_P(
    Events, EventFieldValue,
    testing::Values(
        EventCase{
            "data_missing_from_the_definition", {{0, 1, kEnum}}, {11}, 3, std::nullopt, "battery_level"},
        EventCase{"battery_level_scaled",
                  {{0, 1, kEnum}, {3, 4, kUInt32}},
                  eventAndData(11, k3700),
                  3,
                  fit::FieldValue(3.7),
                  "battery_level"},
        EventCase{"timer_trigger_stays_integer",
                  {{0, 1, kEnum}, {3, 4, kUInt32}},
                  eventAndData(0, {2, 0, 0, 0}),
                  3,
                  fit::FieldValue(int64_t(2)),
                  "timer_trigger"},
        EventCase{"front_gear_change",
                  {{0, 1, kEnum}, {3, 4, kUInt32}},
                  eventAndData(42, {0x78, 0x56, 0x34, 0x12}),
                  3,
                  fit::FieldValue(int64_t(0x12345678)),
                  "gear_change_data"},
        EventCase{"rear_gear_change",
                  {{0, 1, kEnum}, {3, 4, kUInt32}},
                  eventAndData(43, {0x78, 0x56, 0x34, 0x12}),
                  3,
                  fit::FieldValue(int64_t(0x12345678)),
                  "gear_change_data"},
        EventCase{"distance_duration_alert",
                  {{0, 1, kEnum}, {3, 4, kUInt32}},
                  eventAndData(24, k123456),
                  3,
                  fit::FieldValue(1234.56),
                  "distance_duration_alert"},
        EventCase{"unlisted_event_reads_the_stored_integer",
                  {{0, 1, kEnum}, {3, 4, kUInt32}},
                  eventAndData(3, k123456),
                  3,
                  fit::FieldValue(int64_t(123456)),
                  nullptr},
        EventCase{"invalid_event_chooses_nothing",
                  {{0, 1, kEnum}, {3, 4, kUInt32}},
                  eventAndData(255, k123456),
                  3,
                  fit::FieldValue(int64_t(123456)),
                  nullptr},
        EventCase{"event_missing_chooses_nothing",
                  {{3, 4, kUInt32}},
                  k123456,
                  3,
                  fit::FieldValue(int64_t(123456)),
                  nullptr},
        EventCase{"invalid_data_with_a_sub_field",
                  {{0, 1, kEnum}, {3, 4, kUInt32}},
                  eventAndData(11, kInvalid32),
                  3,
                  std::nullopt,
                  "battery_level"},
        EventCase{"data_before_event",
                  {{3, 4, kUInt32}, {0, 1, kEnum}},
                  Bytes{0x74, 0x0E, 0x00, 0x00, 11},
                  3,
                  fit::FieldValue(3.7),
                  "battery_level"},
        EventCase{
            "radar_average_approach_speed", {{23, 1, kUInt8}}, {123}, 23, fit::FieldValue(12.3), nullptr},
        EventCase{"front_gear_zero_is_invalid", {{10, 1, kUInt8z}}, {0}, 10, std::nullopt, nullptr},
        EventCase{"front_gear_255_is_a_value",
                  {{10, 1, kUInt8z}},
                  {255},
                  10,
                  fit::FieldValue(int64_t(255)),
                  nullptr},
        EventCase{"auto_activity_detect_start",
                  {{0, 1, kEnum}, {15, 4, kUInt32}},
                  eventAndData(54, kBillion),
                  15,
                  fit::FieldValue(int64_t(1631065600000)),
                  "auto_activity_detect_start_timestamp"},
        EventCase{"start_timestamp_without_sub_field",
                  {{0, 1, kEnum}, {15, 4, kUInt32}},
                  eventAndData(0, kBillion),
                  15,
                  fit::FieldValue(int64_t(1631065600000)),
                  nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EventMessage, TimestampIsMillisecondsOrAbsent)
{
    const fit::DataMessage m = decodeEvent({{253, 4, kUInt32}}, kBillion);
    ASSERT_TRUE(m.as<fit::EventMessage>());
    // Stored seconds count from the FIT epoch, 631065600 in Unix time: 1000000000 + 631065600 =
    // 1631065600 seconds, times 1000 for milliseconds.
    EXPECT_EQ(m.as<fit::EventMessage>()->timestamp(), 1631065600000);
    const fit::DataMessage invalid = decodeEvent({{253, 4, kUInt32}}, kInvalid32);
    EXPECT_EQ(invalid.as<fit::EventMessage>()->timestamp(), std::nullopt);
}

TEST(EventMessage, GearChangeFillsNoGearField)
{
    const fit::DataMessage m =
        decodeEvent({{0, 1, kEnum}, {3, 4, kUInt32}}, eventAndData(42, {0x01, 0x02, 0x03, 0x04}));
    // Event 42 makes the data field a gear change, yet its four bytes are not spread over fields 9
    // to 12. Those are absent from the definition and must read as absent.
    for (uint8_t gear : {9, 10, 11, 12})
        EXPECT_FALSE(m.value(gear)) << int(gear);
}

// A field of size 0 fails the file, as for every profile message. A size that holds no whole
// number of the field's values (a 2-byte timestamp of type UINT32) is what some devices write: that
// field reads absent and the rest of the message decodes.
TEST(EventMessage, DataOfSizeZeroFailsTheFile)
{
    // Put together by hand because decodeEvent reports a file that does not decode as a test
    // failure, and here that is the expected result.
    Bytes def{0x40, 0x00, 0x00, 21, 0x00, 2};
    append(def, {0, 1, kEnum});
    append(def, {3, 0, kUInt32});
    // The data message holds only its header and the event byte 11, as a field of size 0 takes up
    // no content.
    const auto file = fit::FitFile::fromBytes(fittest::file(concat({def, Bytes{0x00, 11}})));
    // Must stop on a file that decodes, since the next line reads its error.
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().message, "Field data is empty");
}

TEST(EventMessage, TimestampOfTwoBytesReadsAbsentAndTheRestDecodes)
{
    // The two timestamp bytes still take their place in the content. The decoder has to step over
    // exactly the defined size to find event 11 and then the data 3700; any other step would shift
    // both values checked below.
    const fit::DataMessage m = decodeEvent({{253, 2, kUInt32}, {0, 1, kEnum}, {3, 4, kUInt32}},
                                           Bytes{0x01, 0x02, 11, 0x74, 0x0E, 0x00, 0x00});
    ASSERT_TRUE(m.as<fit::EventMessage>());
    EXPECT_EQ(m.as<fit::EventMessage>()->timestamp(), std::nullopt);
    EXPECT_EQ(m.value(0), fit::FieldValue(int64_t(11)));
    EXPECT_EQ(m.value(3), fit::FieldValue(3.7));
}

} // namespace
