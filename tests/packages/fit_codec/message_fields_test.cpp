/*
 * Builds tiny FIT files in memory and checks what value, kind and presence their fields decode to.
 * A test passes field definitions and a body to Builder, parses the bytes with FitFile::fromBytes
 * and inspects the last record, the one data message it wrote. The table-driven suite reads a
 * field through its valid sub-field in both byte orders, deriving the big-endian body from the
 * little-endian one. Two more tests cover the step count of a monitoring message and the field
 * list of a message whose definition gives only some fields.
 */
#include "fit_codec/fit_file.h"
#include "fit_codec/profile/messages/generated/messages.h"
#include "packages/fit_codec/fit_bytes.h"

#include "training/fit/profile/base_type.h"

#include <gtest/gtest.h>

#include <string>

// Values of the wellness reader's monitoring, sleep, body, workout, split, segment, user-profile
// and zone messages, read by the generic field access: the field by number, its valid sub-field,
// its first decoded value.
namespace {

using namespace fitbytes;

// One stored field and the value it must decode to. The body is little-endian and holds the fields
// in definition order, so its length must equal the sum of their sizes.
struct FieldCase {
    const char *name;
    uint16_t message;
    // Field number, size in bytes and base type code; a size above the type's width stores several
    // values.
    std::vector<Triple> fields;
    Bytes body;
    // The field under test. Other fields in a case are there to select its sub-field.
    uint8_t field;
    std::optional<fit_codec::Value> expected; // nullopt: no value
};
class ReadsMessageField : public testing::TestWithParam<FieldCase> {};

// The case's body in big-endian order: each value of each field reversed (texts stay).
Bytes bigEndianBody(const FieldCase &c)
{
    Bytes out;
    // Start of the current field within the body.
    size_t at = 0;
    for (const Triple &t : c.fields) {
        // The code must be a known one, since the lookup's result is dereferenced directly.
        const int width = fit::baseTypeSize(*fit::baseTypeFromCode(t[2]));
        // Steps from value to value and copies each one's bytes last to first, so 1234 in four
        // bytes turns from D2 04 00 00 into 00 00 04 D2. One-byte types come out unchanged. The
        // size must be a multiple of the width, or the last step would leave the field.
        for (size_t v = 0; v < t[1]; v += size_t(width))
            for (int k = width - 1; k >= 0; --k)
                out.push_back(c.body.at(at + v + size_t(k)));
        at += t[1];
    }
    return out;
}

TEST_P(ReadsMessageField, DecodesByTheTablesOrGivesNoneInEitherByteOrder)
{
    const FieldCase &c = GetParam();
    for (const bool bigEndian : {false, true}) {
        Builder b;
        b.definition(0, c.message, c.fields, false, {}, bigEndian);
        b.data(0x00, bigEndian ? bigEndianBody(c) : c.body);
        // Kept as a named local because m below refers into it.
        const fit_codec::FitFile file = fit_codec::FitFile::fromBytes(b.file());
        const fit_codec::DataMessage &m = *file.records().back().message;
        EXPECT_EQ(m.globalId(), c.message);
        // A field the definition leaves out is still found here, as sleep_level_missing relies on;
        // it just has no value.
        const fit_codec::Field *f = m.getField(c.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getValue(f->getValidSubField(m)), c.expected)
            << (bigEndian ? "big-endian" : "little-endian");
    }
}

// The int64_t parameter widens the table's plain int literals before they become a Value.
fit_codec::Value integer(int64_t v)
{
    return v;
}
fit_codec::Value real(double v)
{
    return v;
}

// Scaled fields expect reals, the rest integers. Altitude is raw / 5 - 500, so 3000 gives 100.0;
// latitude is raw * 180 / 2^31, so 536870912 gives 45.0. Times count seconds from 631065600000 ms,
// except scheduled_time, which stays raw. With duration type 7, target type 2 reads 600000 as
// 600.0 s, but target type 0 matches another sub-field first and leaves it 600000. Case names
// become test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Messages, ReadsMessageField,
    testing::Values(
        // monitoring, sleep and body
        FieldCase{"heart_rate_invalid", 55, {{27, 1, 0x02}}, {255}, 27, std::nullopt},
        FieldCase{"heart_rate_zero", 55, {{27, 1, 0x02}}, {0}, 27, integer(0)},
        FieldCase{"monitoring_time_zero", 55, {{253, 4, 0x86}}, le32(0), 253, integer(631065600000)},
        FieldCase{"monitoring_time_invalid", 55, {{253, 4, 0x86}}, le32(0xFFFFFFFF), 253, std::nullopt},
        FieldCase{"monitoring_distance", 55, {{2, 4, 0x86}}, le32(150), 2, real(1.5)},
        FieldCase{"stress_level_time", 227, {{1, 4, 0x86}}, le32(1), 1, integer(631065601000)},
        FieldCase{"stress_level_value", 227, {{0, 2, 0x83}}, le16(uint16_t(-1)), 0, integer(-1)},
        FieldCase{"max_met_update_time", 229, {{0, 4, 0x86}}, le32(2), 0, integer(631065602000)},
        FieldCase{"average_stress", 346, {{15, 2, 0x84}}, le16(2550), 15, real(25.5)},
        FieldCase{"average_stress_invalid", 346, {{15, 2, 0x84}}, le16(0xFFFF), 15, std::nullopt},
        FieldCase{"weight", 30, {{0, 2, 0x84}}, le16(7050), 0, real(70.5)},
        FieldCase{"bmi", 30, {{13, 2, 0x84}}, le16(224), 13, real(22.4)},
        FieldCase{"respiration_rate", 297, {{0, 2, 0x83}}, le16(1525), 0, real(15.25)},
        FieldCase{"skin_temperature", 398, {{1, 4, 0x88}}, {0x00, 0x00, 0xC0, 0xBF}, 1, real(-1.5)},
        FieldCase{"sleep_level_missing", 275, {{253, 4, 0x86}}, le32(0), 0, std::nullopt},
        // workout, schedule, split and segment
        FieldCase{
            "duration_time", 27, {{1, 1, 0x00}, {2, 4, 0x86}}, cat({{0}, le32(300000)}), 2, real(300.0)},
        FieldCase{
            "duration_distance", 27, {{1, 1, 0x00}, {2, 4, 0x86}}, cat({{1}, le32(100000)}), 2, real(1000.0)},
        FieldCase{
            "duration_open", 27, {{1, 1, 0x00}, {2, 4, 0x86}}, cat({{5}, le32(1234)}), 2, integer(1234)},
        FieldCase{"repeat_time",
                  27,
                  {{1, 1, 0x00}, {3, 1, 0x00}, {4, 4, 0x86}},
                  cat({{7, 2}, le32(600000)}),
                  4,
                  real(600.0)},
        FieldCase{"speed_zone_before_repeat",
                  27,
                  {{1, 1, 0x00}, {3, 1, 0x00}, {4, 4, 0x86}},
                  cat({{7, 0}, le32(600000)}),
                  4,
                  integer(600000)},
        FieldCase{"no_target_type", 27, {{5, 4, 0x86}}, le32(3000), 5, integer(3000)},
        FieldCase{"segment_altitude", 150, {{4, 2, 0x84}}, le16(3000), 4, real(100.0)},
        FieldCase{"segment_latitude", 150, {{1, 4, 0x85}}, le32(536870912), 1, real(45.0)},
        FieldCase{"split_start_time", 312, {{9, 4, 0x86}}, le32(0), 9, integer(631065600000)},
        FieldCase{"scheduled_time", 28, {{6, 4, 0x86}}, le32(1700000000), 6, integer(1700000000)},
        FieldCase{"schedule_time_created", 28, {{3, 4, 0x86}}, le32(0), 3, integer(631065600000)},
        FieldCase{"set_weight", 225, {{4, 2, 0x84}}, le16(800), 4, real(50.0)},
        // user profile and zones
        FieldCase{"height", 3, {{3, 1, 0x02}}, {180}, 3, real(1.8)},
        FieldCase{"user_weight", 3, {{4, 2, 0x84}}, le16(725), 4, real(72.5)},
        FieldCase{"running_step_length", 3, {{31, 2, 0x84}}, le16(1250), 31, real(1.25)},
        FieldCase{"age", 3, {{2, 1, 0x02}}, {40}, 2, integer(40)},
        FieldCase{"wake_time", 3, {{28, 4, 0x86}}, le32(25200), 28, integer(25200)},
        FieldCase{"user_weight_two_values", 3, {{4, 4, 0x84}}, cat({le16(725), le16(800)}), 4, real(72.5)},
        FieldCase{"sdm_cal_factor", 5, {{2, 2, 0x84}}, le16(1000), 2, real(100.0)},
        FieldCase{"odometer", 5, {{3, 4, 0x86}}, le32(123456), 3, real(1234.56)},
        FieldCase{"sdm_ant_id_zero", 5, {{1, 2, 0x8B}}, le16(0), 1, std::nullopt},
        FieldCase{"met_calories", 10, {{2, 2, 0x84}}, le16(125), 2, real(12.5)},
        FieldCase{"met_fat_calories", 10, {{3, 1, 0x02}}, {25}, 3, real(2.5)},
        FieldCase{"speed_zone", 53, {{0, 2, 0x84}}, le16(4167), 0, real(4.167)},
        FieldCase{"power_zone", 9, {{1, 2, 0x84}}, le16(250), 1, integer(250)}),
    [](const auto &info) { return std::string(info.param.name); });

// The step count of a monitoring record: the raw cycles through the steps sub-field, only when
// the record says it walked or ran.
TEST(WellnessMonitoringSteps, NoneWithoutActivityTypeCyclesOrAValue)
{
    struct Case {
        const char *name;
        std::vector<Triple> fields;
        Bytes body;
        std::optional<int64_t> steps;
    };
    // Activity types 6 and 1 count and 5 does not. The raw 1234 comes back whole, where the
    // field's own scale of 2 would give 617.
    const Case cases[] = {
        {"walking", {{5, 1, 0x00}, {3, 4, 0x86}}, cat({{6}, le32(1234)}), 1234},
        {"no_activity_type", {{3, 4, 0x86}}, le32(1234), std::nullopt},
        {"activity_type_invalid", {{5, 1, 0x00}, {3, 4, 0x86}}, cat({{255}, le32(1234)}), std::nullopt},
        {"swimming", {{5, 1, 0x00}, {3, 4, 0x86}}, cat({{5}, le32(1234)}), std::nullopt},
        {"no_cycles", {{5, 1, 0x00}}, {6}, std::nullopt},
        {"cycles_invalid", {{5, 1, 0x00}, {3, 4, 0x86}}, cat({{1}, le32(0xFFFFFFFF)}), std::nullopt},
    };
    for (const Case &c : cases) {
        Builder b;
        b.definition(0, 55, c.fields);
        b.data(0x00, c.body);
        const fit_codec::FitFile file = fit_codec::FitFile::fromBytes(b.file());
        // The cast yields null unless the message was built as a MonitoringMessage, hence the
        // assertion before it is used.
        const auto *m =
            dynamic_cast<const fit_codec::MonitoringMessage *>(file.records().back().message.get());
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->steps(), c.steps) << c.name;
    }
}

// Field lists begin where their tables begin, and a record that defines two fields of a message
// still lists every field of it.
TEST(WellnessMessageFields, ListsFollowTheirTables)
{
    struct Case {
        uint16_t message;
        std::vector<Triple> fields;
        Bytes body;
        // Id expected at the head of the list, whether or not the record defines that field.
        uint8_t first;
        size_t count;
    };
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
        const fit_codec::FitFile file = fit_codec::FitFile::fromBytes(b.file());
        const auto fields = file.records().back().message->fields();
        ASSERT_EQ(fields.size(), c.count) << c.message;
        EXPECT_EQ(fields.front()->id(), c.first) << c.message;
        // Counts the fields that have bytes. For message 3 that is 2 of 29, as undefined fields
        // are listed with size 0.
        size_t sized = 0;
        for (const fit_codec::Field *f : fields)
            sized += f->size() != 0 ? 1 : 0;
        EXPECT_EQ(sized, c.fields.size()) << c.message;
    }
    // Field 253 heads this message's list but is not defined here, so the typed getter must give
    // none.
    Builder b;
    b.definition(0, 225, {{3, 2, 0x84}});
    b.data(0x00, le16(10));
    const fit_codec::FitFile file = fit_codec::FitFile::fromBytes(b.file());
    const auto *set = dynamic_cast<const fit_codec::SetMessage *>(file.records().back().message.get());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->timestamp(), std::nullopt);
}

} // namespace
