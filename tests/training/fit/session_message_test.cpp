/*
 * Decodes small session messages from hand-written bytes and checks what the typed getters return.
 * Each case gives field definitions, little-endian content, one getter and the expected value; the
 * parameterized test wraps them into a whole file twice, once per byte order, and must read the
 * same result from both. The getters' different optional types are boxed into one FieldValue type
 * so that one table can hold them. A separate test checks how the sport decides which sub-field
 * names the cycle count.
 */
#include "training/fit/codec/messages/session_message.h"
#include "training/fit/fit_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace fittest;

// One session record, its definition and content, and what one getter reads from it.
struct SessionCase {
    const char *name;
    std::vector<Def> fields;
    // Little-endian bytes for all fields, in the order of the definitions and as long as their
    // sizes added up.
    Bytes content;
    std::function<std::optional<fit::FieldValue>(const fit::SessionMessage &)> read;
    std::optional<fit::FieldValue> expected;
};
class SessionGetter : public testing::TestWithParam<SessionCase> {};

// An absent value stays absent and a present one is converted, so a stored 0 and an absent field
// remain different results.
template <typename T> std::optional<fit::FieldValue> boxed(const std::optional<T> &v)
{
    return v ? std::optional<fit::FieldValue>(fit::FieldValue(*v)) : std::nullopt;
}

// The case's content in big-endian order: each value of each field reversed.
Bytes bigEndianContent(const SessionCase &c)
{
    Bytes out;
    size_t at = 0;
    for (const Def &d : c.fields) {
        // The width comes from the base type, not from the field size, so an array is reversed
        // value by value: 87 D6 12 00 01 00 00 00 as two uint32 becomes 00 12 D6 87 00 00 00 01.
        // One-byte types and text keep their order.
        const int width = fit::baseTypeSize(*fit::baseTypeFromCode(d.type));
        for (size_t v = 0; v < size_t(d.size); v += size_t(width))
            for (int k = width - 1; k >= 0; --k)
                out.push_back(c.content.at(at + v + size_t(k)));
        at += d.size;
    }
    return out;
}

TEST_P(SessionGetter, ReadsTheStoredValueOrNoneInEitherByteOrder)
{
    const SessionCase &c = GetParam();
    for (const bool bigEndian : {false, true}) {
        // Definition header for local id 0: 0x40, a reserved byte, the byte order (1 is
        // big-endian), the global number 18 in that same byte order, then the field count. Each
        // field follows as number, size and base type.
        Bytes records{0x40,
                      0,
                      uint8_t(bigEndian),
                      uint8_t(bigEndian ? 0 : 18),
                      uint8_t(bigEndian ? 18 : 0),
                      uint8_t(c.fields.size())};
        for (const Def &d : c.fields)
            append(records, {d.number, d.size, d.type});
        records.push_back(0x00);
        const Bytes content = bigEndian ? bigEndianContent(c) : c.content;
        records.insert(records.end(), content.begin(), content.end());
        const auto file = fit::FitFile::fromBytes(fittest::file(records));
        ASSERT_TRUE(file) << file.error().message;
        const auto session = file->records.at(1).message.as<fit::SessionMessage>();
        ASSERT_TRUE(session) << bigEndian;
        EXPECT_EQ(session->fields().size(), 156u);
        EXPECT_EQ(c.read(*session), c.expected) << (bigEndian ? "big-endian" : "little-endian");
    }
}

// Stored FIT seconds become Unix milliseconds: 0x3B9ACA00 is 1000000000, and adding 631065600
// gives 1631065600 s. A stored 0 is a real time, all ones means none.
const auto startTime = [](const fit::SessionMessage &m) { return boxed(m.startTime()); };
const auto elapsed = [](const fit::SessionMessage &m) { return boxed(m.totalElapsedTime()); };
// Stored in 1/100 m: 0x0012D687 is 1234567 and reads as 12345.67. Of two stored values the first
// counts.
const auto distance = [](const fit::SessionMessage &m) { return boxed(m.totalDistance()); };
const auto avgSpeed = [](const fit::SessionMessage &m) { return boxed(m.avgSpeed()); };
const auto enhancedAvgSpeed = [](const fit::SessionMessage &m) { return boxed(m.enhancedAvgSpeed()); };
const auto trainingEffect = [](const fit::SessionMessage &m) { return boxed(m.totalTrainingEffect()); };
// Signed with a scale of 65536: 0x00960000 is 9830400 and reads as 150, 0xFFFF0000 is -65536 and
// reads as -1. The invalid marker is 0x7FFFFFFF, not all ones as in the unsigned fields.
const auto loadPeak = [](const fit::SessionMessage &m) { return boxed(m.trainingLoadPeak()); };
// The stored 85 comes back as it is for running, for an invalid sport and without a sport.
const auto avgCadence = [](const fit::SessionMessage &m) { return boxed(m.avgCadence()); };
const auto sport = [](const fit::SessionMessage &m) { return boxed(m.sport()); };
const auto avgPower = [](const fit::SessionMessage &m) { return boxed(m.avgPower()); };
const auto maxHeartRate = [](const fit::SessionMessage &m) { return boxed(m.maxHeartRate()); };
const auto avgHeartRate = [](const fit::SessionMessage &m) { return boxed(m.avgHeartRate()); };
// Text ends at the first zero byte, so a field that begins with one reads as an empty string, not
// as absent, and the 'x' behind it is ignored.
const auto profileName = [](const fit::SessionMessage &m) { return boxed(m.sportProfileName()); };

fit::FieldValue integer(int64_t v)
{
    return fit::FieldValue(v);
}
fit::FieldValue real(double v)
{
    return fit::FieldValue(v);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SessionGetter,
    testing::Values(
        SessionCase{"start_time_missing", {{9, 4, 0x86}}, {1, 0, 0, 0}, startTime, std::nullopt},
        SessionCase{"start_time_invalid", {{2, 4, 0x86}}, {0xFF, 0xFF, 0xFF, 0xFF}, startTime, std::nullopt},
        SessionCase{
            "start_time", {{2, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B}, startTime, integer(1631065600000)},
        SessionCase{"start_time_zero", {{2, 4, 0x86}}, {0, 0, 0, 0}, startTime, integer(631065600000)},
        SessionCase{"elapsed", {{7, 4, 0x86}}, {0x74, 0xF0, 0x36, 0x00}, elapsed, real(3600.5)},
        SessionCase{"distance", {{9, 4, 0x86}}, {0x87, 0xD6, 0x12, 0x00}, distance, real(12345.67)},
        SessionCase{"distance_two_values",
                    {{9, 8, 0x86}},
                    {0x87, 0xD6, 0x12, 0x00, 1, 0, 0, 0},
                    distance,
                    real(12345.67)},
        SessionCase{"avg_speed", {{14, 2, 0x84}}, {0xC4, 0x09}, avgSpeed, real(2.5)},
        SessionCase{"enhanced_avg_speed", {{124, 4, 0x86}}, {0xC4, 0x09, 0, 0}, enhancedAvgSpeed, real(2.5)},
        SessionCase{"training_effect", {{24, 1, 0x02}}, {35}, trainingEffect, real(3.5)},
        SessionCase{"load_peak", {{168, 4, 0x85}}, {0x00, 0x00, 0x96, 0x00}, loadPeak, real(150.0)},
        SessionCase{"load_peak_negative", {{168, 4, 0x85}}, {0x00, 0x00, 0xFF, 0xFF}, loadPeak, real(-1.0)},
        SessionCase{"load_peak_invalid", {{168, 4, 0x85}}, {0xFF, 0xFF, 0xFF, 0x7F}, loadPeak, std::nullopt},
        SessionCase{"running_cadence", {{5, 1, 0x00}, {18, 1, 0x02}}, {1, 85}, avgCadence, integer(85)},
        SessionCase{"cadence_without_sport", {{18, 1, 0x02}}, {85}, avgCadence, integer(85)},
        SessionCase{
            "cadence_sport_invalid", {{5, 1, 0x00}, {18, 1, 0x02}}, {0xFF, 85}, avgCadence, integer(85)},
        SessionCase{"sport_invalid", {{5, 1, 0x00}}, {0xFF}, sport, std::nullopt},
        SessionCase{"avg_power_invalid", {{20, 2, 0x84}}, {0xFF, 0xFF}, avgPower, std::nullopt},
        SessionCase{"max_heart_rate_zero", {{17, 1, 0x02}}, {0}, maxHeartRate, integer(0)},
        SessionCase{"avg_heart_rate_two_values", {{16, 2, 0x02}}, {140, 150}, avgHeartRate, integer(140)},
        SessionCase{
            "profile_name", {{110, 6, 0x07}}, {'R', 'u', 'n', 0, 0, 0}, profileName, fit::FieldValue("Run")},
        SessionCase{
            "profile_name_empty", {{110, 4, 0x07}}, {0, 'x', 0, 0}, profileName, fit::FieldValue("")}),
    [](const auto &info) { return std::string(info.param.name); });

// total_cycles reads as strides for running and walking, as strokes for the stroke sports, and as
// itself otherwise.
TEST(SessionMessage, TotalCyclesSubFieldFollowsSport)
{
    struct Case {
        uint8_t sport;
        const char *subField;
    };
    for (const Case c : {Case{11, "total_strides"}, Case{37, "total_strokes"}, Case{0, ""}}) {
        const fit::DataMessage m = decodeOne(18, {{5, 1, 0x00}, {10, 4, 0x86}}, {c.sport, 42, 0, 0, 0});
        const auto fields = m.fields();
        const auto cycles = m.getField(10);
        ASSERT_TRUE(cycles);
        // The choice depends on another field, the sport in field 5, so the whole field list of
        // the message has to be passed in.
        const fit::SubField *sub = cycles->getValidSubField(fields);
        EXPECT_EQ(sub ? std::string(sub->name) : std::string(), c.subField) << int(c.sport);
        // The sub-field changes the meaning, not the number: 42 in each case.
        EXPECT_EQ(m.getInteger(10), 42);
    }
}

} // namespace
