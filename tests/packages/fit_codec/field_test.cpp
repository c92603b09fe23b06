/*
 * Checks how a Field turns raw bytes into values and how it accepts new ones. A field is built
 * with its base type, byte size and growable flag, filled by readAllFromBytes or setEncodedValue,
 * and read back through values, getValue or getValues. The first shows the stored entries, while
 * the other two give decoded results and have no value for a slot that was not filled. Refusals
 * arrive as FitError, so several tests pin the message text or the error kind too.
 */
#include "fit_codec/field.h"

#include "fit_codec/error.h"

#include <gtest/gtest.h>

#include <cmath>

using fit_codec::BaseType;
using fit_codec::Endian;
using fit_codec::Field;

namespace {

// The number of bytes also becomes the field size, so it must be a multiple of the type's size;
// expected describes the first value alone.
struct ValueCase {
    const char *name;
    BaseType type;
    std::vector<uint8_t> bytes;
    std::optional<int64_t> expected; // nullopt: invalid raw value
};
class DecodesFirstValue : public testing::TestWithParam<ValueCase> {};

TEST_P(DecodesFirstValue, OrGivesNoneForInvalid)
{
    const ValueCase &c = GetParam();
    Field f(0, "f", c.type, std::nullopt, std::nullopt, int(c.bytes.size()), false);
    f.readAllFromBytes(c.bytes, Endian::Little);
    EXPECT_EQ(fit_codec::valueAsInteger(f.getValue()), c.expected);
}

// The raw number that means "no value" depends on the type: 255 for UInt8, 127 for SInt8, 0x7FFF
// for SInt16 and 0 for the z types. SInt8 0x80 is therefore an ordinary -128. Bytes come low byte
// first, so {0xFF, 0x7F} is 0x7FFF and 0xFE followed by seven 0xFF is -2.
INSTANTIATE_TEST_SUITE_P(
    BaseTypes, DecodesFirstValue,
    testing::Values(ValueCase{"uint8_three_values", BaseType::UInt8, {7, 8, 9}, 7},
                    ValueCase{"uint8_invalid", BaseType::UInt8, {255}, std::nullopt},
                    ValueCase{"sint8_invalid", BaseType::SInt8, {127}, std::nullopt},
                    ValueCase{"sint8_min", BaseType::SInt8, {0x80}, -128},
                    ValueCase{"sint16_invalid", BaseType::SInt16, {0xFF, 0x7F}, std::nullopt},
                    ValueCase{"uint16z_zero", BaseType::UInt16z, {0, 0}, std::nullopt},
                    ValueCase{"uint32z_zero", BaseType::UInt32z, {0, 0, 0, 0}, std::nullopt},
                    ValueCase{"uint16_two_values", BaseType::UInt16, {1, 0, 2, 0}, 1},
                    ValueCase{
                        "sint64", BaseType::SInt64, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Field, SizeNotMultipleOfTypeFails)
{
    try {
        // Three bytes hold one and a half UInt16 values, so the constructor itself throws, before
        // any bytes are read.
        Field f(1, "f", BaseType::UInt16, std::nullopt, std::nullopt, 3, false);
        FAIL();
    } catch (const fit_codec::FitError &e) {
        EXPECT_EQ(std::string(e.what()), "Size is not a multiple of type: size: 3, type: BaseType.UINT16");
    }
}

TEST(Field, StringSizes)
{
    // A text field of size 0 has no entry, while one with bytes starts with a single unset entry,
    // held as monostate.
    EXPECT_EQ(Field(0, "s", BaseType::String, {}, {}, 0, false).values().size(), 0u);
    Field s(0, "s", BaseType::String, {}, {}, 16, false);
    ASSERT_EQ(s.values().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(s.values()[0]));
    // Every NUL ends one text, so the three zeros give "abc" and two empty texts, not one padded
    // text.
    const std::vector<uint8_t> abc = {'a', 'b', 'c', 0, 0, 0};
    Field t(0, "s", BaseType::String, {}, {}, 6, false);
    t.readAllFromBytes(abc, Endian::Little);
    ASSERT_EQ(t.values().size(), 3u);
    EXPECT_EQ(fit_codec::valueAsText(t.getValue()), "abc");
    EXPECT_EQ(std::get<std::string>(t.values()[2]), "");
    // Without a closing NUL no text is complete, and the field ends up with no entries at all.
    Field u(0, "s", BaseType::String, {}, {}, 3, false);
    u.readAllFromBytes(std::vector<uint8_t>{'a', 'b', 'c'}, Endian::Little);
    EXPECT_TRUE(u.values().empty());
}

TEST(Field, Float32AllOnesIsNoneButNaNInValues)
{
    // All bits set is the Float32 mark for an absent value: getValue reports none, but getValues
    // passes the NaN through.
    Field f(0, "f", BaseType::Float32, {}, {}, 4, false);
    f.readAllFromBytes(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}, Endian::Little);
    EXPECT_EQ(f.getValue(), std::nullopt);
    ASSERT_EQ(f.getValues().size(), 1u);
    EXPECT_TRUE(std::isnan(std::get<double>(*f.getValues()[0])));
}

TEST(Field, ScaleAndDateTime)
{
    Field distance(2, "distance", BaseType::UInt32, 0.0, 100.0, 4, false, "m", "uint32");
    // 0x0001E240 is 123456, and dividing by the scale 100 gives 1234.56.
    distance.readAllFromBytes(std::vector<uint8_t>{0x40, 0xE2, 0x01, 0x00}, Endian::Little); // 123456
    EXPECT_DOUBLE_EQ(std::get<double>(*distance.getValue()), 1234.56);
    // Raw seconds are divided by 0.001 and the negative offset is subtracted: raw 1 gives 1000 +
    // 631065600000 = 631065601000. The result must be an int64_t, since milliseconds do not fit 32
    // bits; 0 and 1 are ordinary times here.
    for (const uint32_t raw : {0u, 1u, 1000000000u}) {
        Field t(253, "timestamp", BaseType::UInt32, -631065600000.0, 0.001, 4, false, "ms", "date_time");
        const std::vector<uint8_t> b = {uint8_t(raw), uint8_t(raw >> 8), uint8_t(raw >> 16),
                                        uint8_t(raw >> 24)};
        t.readAllFromBytes(b, Endian::Little);
        EXPECT_EQ(std::get<int64_t>(*t.getValue()), 631065600000 + int64_t(raw) * 1000);
    }
}

TEST(Field, FixedFieldDoesNotGrow)
{
    Field f(0, "f", BaseType::UInt8, {}, {}, 1, false);
    EXPECT_THROW(f.setEncodedValue(1, int64_t(3)), fit_codec::FitError);
    Field g(0, "g", BaseType::UInt8, {}, {}, 0, true);
    // Writing index 2 of an empty growable field also creates slots 0 and 1, hence three bytes of
    // UInt8.
    g.setEncodedValue(2, int64_t(3));
    EXPECT_EQ(g.size(), 3);
}

// The two refusals of a fixed field, with their texts: a value past its end, and a text longer
// than its bytes.
TEST(Field, FixedFieldRefusalsNameTheirReason)
{
    // Catches FitError alone; an exception of another type leaves the lambda and fails the test.
    const auto messageOf = [](const auto &store) {
        try {
            store();
        } catch (const fit_codec::FitError &e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    Field number(0, "n", BaseType::UInt16, {}, {}, 2, false);
    EXPECT_EQ(messageOf([&] { number.setEncodedValue(1, int64_t(3)); }), "Field is not growable.");
    Field text(0, "s", BaseType::String, {}, {}, 4, false);
    // The closing NUL counts: "abc" takes exactly 4 bytes, while "abcdef" would take 7.
    EXPECT_EQ(messageOf([&] { text.setEncodedValue(0, std::string("abc")); }), "no error");
    EXPECT_EQ(text.calculateSize(), 4);
    EXPECT_EQ(messageOf([&] { text.setEncodedValue(0, std::string("abcdef")); }),
              "Size exceeds fixed field size of 4 bytes. Consider making field growable.");
    // A text field gains entries even when it is not growable, while its bytes hold them.
    Field texts(0, "s", BaseType::String, {}, {}, 8, false);
    // The field starts with one unset entry, so index 1 adds a second. The unset one takes no
    // bytes, which leaves 3 for "ab" and its NUL.
    EXPECT_EQ(messageOf([&] { texts.setEncodedValue(1, std::string("ab")); }), "no error");
    EXPECT_EQ(texts.values().size(), 2u);
    EXPECT_EQ(texts.calculateSize(), 3);
    // A negative index stores nothing.
    texts.setEncodedValue(-1, std::string("zz"));
    EXPECT_EQ(texts.values().size(), 2u);
}

TEST(Field, StringFromBytesDropsTheLastByteAndValuesKeepNone)
{
    Field s(0, "s", BaseType::String, {}, {}, 4, false);
    EXPECT_EQ(std::get<std::string>(
                  s.getEncodedValueFromBytes(std::vector<uint8_t>{'a', 'b', 'c', 0}, Endian::Little)),
              "abc");
    Field n(0, "n", BaseType::UInt8, {}, {}, 2, false);
    // No bytes were read, so both slots of the two-byte field exist but are empty.
    const std::vector<std::optional<fit_codec::Value>> none = n.getValues();
    ASSERT_EQ(none.size(), 2u);
    EXPECT_FALSE(none[0]);
    EXPECT_FALSE(none[1]);
    n.clear();
    EXPECT_EQ(n.size(), 0);
    EXPECT_TRUE(n.values().empty());
}

TEST(Field, ScalingARealRawValueIsATypeError)
{
    Field f(0, "f", BaseType::Float32, {}, 10.0, 4, false);
    try {
        // Scaling applies to integer raw values; a real one under a scale of 10 is refused, and
        // without a scale it passes unchanged.
        f.decodeValue(fit_codec::RawValue(2.5));
        FAIL();
    } catch (const fit_codec::FitError &e) {
        EXPECT_EQ(e.kind(), fit_codec::ErrorKind::Type);
    }
    EXPECT_EQ(Field(0, "g", BaseType::Float32, {}, {}, 4, false).decodeValue(fit_codec::RawValue(2.5)),
              fit_codec::Value(2.5));
}

TEST(BaseTypeExtension, UnknownCodeFails)
{
    EXPECT_EQ(fit_codec::BaseTypeExtension::fromValue(0x8C), BaseType::UInt32z);
    EXPECT_THROW(fit_codec::BaseTypeExtension::fromValue(0x03), fit_codec::FitError);
    EXPECT_EQ(fit_codec::BaseTypeExtension::text(BaseType::UInt16), "BaseType.UINT16");
}

} // namespace
