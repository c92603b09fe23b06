/*
 * Checks how a single FIT field turns bytes into values and values back into bytes. Tests either
 * build a field by hand with a fixed size and feed it bytes, or take a definition from the profile
 * and let a growable field size itself when a value is set. Two tables drive the wider cases: one
 * pairs raw integers with their scaled values in both directions, the other pairs a manufacturer
 * with the sub-field it selects for the product. The tests share no state, so they run in any
 * order.
 */
#include "training/fit/codec/field.h"
#include "training/fit/profile/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using fit::BaseType;
using fit::Endian;
using fit::Field;
using fit::FieldValue;

// The message and field numbers must name an entry the profile has, because the result is a
// reference made from the looked-up pointer.
const fit::profile::FieldDef &profileField(uint16_t message, uint8_t number)
{
    const fit::profile::FieldDef *def = fit::profile::findMessage(message)->field(number);
    EXPECT_NE(def, nullptr);
    return *def;
}

// Builds a non-growable field and reads the bytes into it, so size must equal the byte count. It
// uses EXPECT rather than ASSERT because ASSERT macros cannot be used in a function that returns a
// value.
Field fixedField(BaseType type, int size, std::vector<uint8_t> bytes, Endian endian = Endian::Little)
{
    Field f = Field::create(1, "test", type, std::nullopt, std::nullopt, "", size, false).value();
    EXPECT_TRUE(f.readAllFromBytes(bytes, endian));
    return f;
}

TEST(Field, LengthFromSizeCountsValuesAndRejectsPartialValues)
{
    EXPECT_EQ(Field::getLengthFromSize(BaseType::UInt16, 6).value(), 3);
    // Size counts differently for text: 16 bytes are one string, not 16 values, and zero bytes are
    // none. Numbers divide by their width, so 6 bytes of UInt16 are 3 values.
    EXPECT_EQ(Field::getLengthFromSize(BaseType::String, 16).value(), 1);
    EXPECT_EQ(Field::getLengthFromSize(BaseType::String, 0).value(), 0);
    const auto bad = Field::getLengthFromSize(BaseType::UInt16, 3);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, fit::ErrorKind::InvalidArgument);
    EXPECT_EQ(bad.error().message, "Size is not a multiple of type: size: 3, type: BaseType.UINT16");
}

TEST(Field, InvalidRawValuesReadAsAbsent)
{
    EXPECT_FALSE(fixedField(BaseType::UInt16, 2, {0xFF, 0xFF}).getValue());
    // The z types use zero as their invalid value, where plain unsigned types use all bits set.
    EXPECT_FALSE(fixedField(BaseType::UInt32z, 4, {0, 0, 0, 0}).getValue());
    EXPECT_FALSE(fixedField(BaseType::Float32, 4, {0xFF, 0xFF, 0xFF, 0xFF}).getValue());
    EXPECT_FALSE(fixedField(BaseType::Float64, 8, std::vector<uint8_t>(8, 0xFF)).getValue());
    // 0x80 is an ordinary -128 here, so a signed type's lowest value must not be taken for its
    // invalid marker.
    EXPECT_EQ(fixedField(BaseType::SInt8, 1, {0x80}).getValue(), FieldValue(int64_t(-128)));
    // 1.5 has an exact binary form, so widening the float to double keeps the comparison exact.
    float f = 1.5f;
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &f, 4);
    EXPECT_EQ(fixedField(BaseType::Float32, 4, bytes).getValue(), FieldValue(1.5));
}

TEST(Field, FirstInvalidValueHidesValidOnesButValuesListsAll)
{
    // getValue() looks at the first element alone: 0xFF is invalid for UInt8, so it is absent
    // although 7 and 9 follow. getValues() does no such filtering and returns the 255 as it was
    // stored.
    const Field f = fixedField(BaseType::UInt8, 3, {0xFF, 7, 9});
    EXPECT_FALSE(f.getValue());
    const std::vector<FieldValue> all{int64_t(255), int64_t(7), int64_t(9)};
    EXPECT_EQ(f.getValues(), all);
}

TEST(Field, ByteOrderDecidesMultiByteValues)
{
    // Big-endian gives 1 * 256 + 2 = 258, little-endian 1 + 2 * 256 = 513.
    EXPECT_EQ(fixedField(BaseType::UInt16, 2, {1, 2}, Endian::Big).getValue(), FieldValue(int64_t(258)));
    EXPECT_EQ(fixedField(BaseType::UInt16, 2, {1, 2}, Endian::Little).getValue(), FieldValue(int64_t(513)));
}

TEST(Field, StringsSplitAtNul)
{
    const Field abc = fixedField(BaseType::String, 6, {'a', 'b', 'c', 0, 0, 0});
    EXPECT_EQ(abc.getValue(), FieldValue(std::string("abc")));
    EXPECT_EQ(abc.length(), 3);
    // A leading NUL gives an empty string that is present, not an absent value, and the 'x' behind
    // it stays out of the first string.
    const Field empty = fixedField(BaseType::String, 3, {0, 'x', 0});
    EXPECT_EQ(empty.getValue(), FieldValue(std::string()));
    const Field unterminated = fixedField(BaseType::String, 4, {'E', 'd', 'g', 'e'});
    EXPECT_EQ(unterminated.getValue(), FieldValue(std::string("Edge")));
    // 0xC3 opens a two-byte UTF-8 sequence that the NUL cannot complete, so it is replaced by
    // U+FFFD, whose UTF-8 bytes are EF BF BD.
    const Field malformed = fixedField(BaseType::String, 3, {'a', 0xC3, 0});
    EXPECT_EQ(malformed.getValue(), FieldValue(std::string("a\xEF\xBF\xBD")));
}

// raw is the integer stored in the file. decoded also fixes the kind of value expected: a real for
// scaled fields, an int64 for date-times and unscaled fields.
struct ScaleCase {
    const char *name;
    uint16_t message;
    uint8_t field;
    int64_t raw;
    FieldValue decoded;
};
class ScaleAndOffset : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleAndOffset, DecodesAndEncodesBack)
{
    const ScaleCase &c = GetParam();
    // The field starts with size 0 and must be growable, or storing the raw value at index 0 would
    // have no room.
    Field f = Field::create(profileField(c.message, c.field), 0, true).value();
    ASSERT_TRUE(f.setEncodedValue(0, c.raw));
    EXPECT_EQ(f.getValue(), c.decoded);
    EXPECT_EQ(f.encodeValue(c.decoded), fit::RawValue(c.raw));
}

// Date-times become Unix milliseconds: (1000000000 + 631065600) * 1000 = 1631065600000. Altitude
// divides by 5 and subtracts 500, so 2600 gives 20. Positions are semicircles: 1073741824 * 180 /
// 2^31 = 90 degrees.
INSTANTIATE_TEST_SUITE_P(
    ProfileFields, ScaleAndOffset,
    testing::Values(ScaleCase{"date_time", 0, 4, 1000000000, int64_t(1631065600000)},
                    ScaleCase{"date_time_epoch", 20, 253, 0, int64_t(631065600000)},
                    ScaleCase{"altitude", 20, 2, 2600, 20.0},
                    ScaleCase{"altitude_zero", 20, 2, 2500, 0.0},
                    ScaleCase{"distance", 19, 9, 123456, 1234.56},
                    ScaleCase{"distance_zero_is_a_value", 19, 9, 0, 0.0},
                    ScaleCase{"speed", 19, 13, 3500, 3.5},
                    ScaleCase{"elapsed_time", 19, 7, 3723500, 3723.5},
                    ScaleCase{"position_north", 20, 0, 1073741824, 90.0},
                    ScaleCase{"position_south", 20, 0, -1073741824, -90.0},
                    ScaleCase{"unscaled_stays_integer", 19, 11, 512, int64_t(512)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Field, SetterGrowsGrowableFieldsAndRefusesFixedOnes)
{
    Field grow = Field::create(1, "name", BaseType::String, std::nullopt, std::nullopt, "", 0, true).value();
    ASSERT_TRUE(grow.setValue(FieldValue(std::string(20, 'x'))));
    // Twenty characters plus the terminating NUL.
    EXPECT_EQ(grow.size(), 21);

    Field fixedText = Field::create(1, "name", BaseType::String, std::nullopt, std::nullopt, "", 16, false).value();
    const fit::Status tooLong = fixedText.setValue(FieldValue(std::string(20, 'x')));
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().message, "Size exceeds fixed field size of 16 bytes. Consider making field growable.");

    // Size 0 without growth is refused with its own message, distinct from a value that is too
    // long for a fixed size.
    Field fixedEmpty = Field::create(profileField(0, 0), 0, false).value();
    const fit::Status notGrowable = fixedEmpty.setValue(FieldValue(int64_t(4)));
    ASSERT_FALSE(notGrowable);
    EXPECT_EQ(notGrowable.error().message, "Field is not growable.");
}

TEST(Field, DateTimeSetterStoresFitSeconds)
{
    Field f = Field::create(profileField(0, 4), 0, true).value();
    ASSERT_TRUE(f.setValue(FieldValue(int64_t(1631065600000))));
    // The setter takes Unix milliseconds and reverses the decoding: 1631065600000 / 1000 -
    // 631065600 = 1000000000.
    EXPECT_EQ(f.encodedValues().front(), fit::RawValue(int64_t(1000000000)));
    EXPECT_EQ(f.size(), 4);
}

TEST(Field, ClearedFieldHasNoSizeAndNoValues)
{
    Field f = Field::create(profileField(0, 1), 0, true).value();
    ASSERT_TRUE(f.setValue(FieldValue(int64_t(1))));
    f.clear();
    EXPECT_EQ(f.size(), 0);
    EXPECT_EQ(f.length(), 0);
    EXPECT_FALSE(f.getValue());
}

struct SubFieldCase {
    const char *name;
    std::optional<int64_t> manufacturer;  // nullopt: the field is not in the message
    const char *expected;                 // nullptr: no sub-field
};
class FileIdProductSubField : public testing::TestWithParam<SubFieldCase> {};

TEST_P(FileIdProductSubField, FollowsManufacturer)
{
    const SubFieldCase &c = GetParam();
    std::vector<Field> fields;
    // The manufacturer stays in the list in each case. With size 0 it holds no value, which stands
    // for a message that lacks it.
    Field manufacturer = Field::create(profileField(0, 1), c.manufacturer ? 2 : 0, true).value();
    if (c.manufacturer)
        ASSERT_TRUE(manufacturer.setEncodedValue(0, *c.manufacturer));
    fields.push_back(manufacturer);
    Field product = Field::create(profileField(0, 2), 0, true).value();
    ASSERT_TRUE(product.setEncodedValue(0, int64_t(3906)));
    fields.push_back(product);
    // The choice depends on the sibling field's value, so the whole list is passed; the product
    // number is the same in all cases.
    const fit::SubField *sub = product.getValidSubField(fields);
    if (c.expected) {
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->name, c.expected);
    } else {
        EXPECT_EQ(sub, nullptr);
    }
    // A null sub-field is accepted and reads through the main field, so the number is 3906 either
    // way.
    EXPECT_EQ(product.getValue(sub), FieldValue(int64_t(3906)));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileIdProductSubField,
                         testing::Values(SubFieldCase{"garmin", 1, "garmin_product"},
                                         SubFieldCase{"dynastream", 15, "garmin_product"},
                                         SubFieldCase{"favero", 263, "favero_product"},
                                         SubFieldCase{"other", 255, nullptr},
                                         SubFieldCase{"invalid", 0xFFFF, nullptr},
                                         SubFieldCase{"absent", std::nullopt, nullptr}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Field, RawValueBytesFollowByteOrderAndCutToWidth)
{
    std::vector<uint8_t> out;
    ASSERT_TRUE(Field::encodedValueToBytes(int64_t(1700000000000), BaseType::UInt32z, Endian::Little, out));
    // The value needs more than 32 bits (0x18BCFE56800), so the upper part is dropped and
    // 0xCFE56800 is written, low byte first.
    const uint32_t low = uint32_t(1700000000000 & 0xFFFFFFFF);
    EXPECT_EQ(out, (std::vector<uint8_t>{uint8_t(low), uint8_t(low >> 8), uint8_t(low >> 16), uint8_t(low >> 24)}));
    out.clear();
    ASSERT_TRUE(Field::encodedValueToBytes(int64_t(0x0102), BaseType::UInt16, Endian::Big, out));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2}));
    out.clear();
    // An empty raw value has no bytes to write, so it is an error rather than an empty success.
    EXPECT_FALSE(Field::encodedValueToBytes(fit::RawValue{}, BaseType::UInt8, Endian::Little, out));
}

}  // namespace
