/*
 * Checks three low-level parts of the FIT codec against fixed expectations: reading one integer
 * from raw bytes, the properties looked up for a base type code, and the CRC-16. The first two are
 * parameterised suites whose rows hold input and expected result side by side, so a new case is a
 * new row. The CRC tests have no table of known checksums; they compare two implementations with
 * each other over the same bytes and then check a property of the checksum itself.
 */
#include "training/fit/codec/crc.h"
#include "training/fit/profile/base_type.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct IntCase {
    const char *name;
    std::vector<uint8_t> bytes;
    fit::BaseType type;
    fit::Endian endian;
    // Also nullopt when there are fewer bytes than the type needs, as in the too_short row: one
    // byte for a UInt16.
    std::optional<int64_t> expected;  // nullopt: the type's invalid value
};
class DecodeInteger : public testing::TestWithParam<IntCase> {};

TEST_P(DecodeInteger, ReadsValueOrReportsInvalid)
{
    const IntCase &c = GetParam();
    EXPECT_EQ(fit::decodeInteger(c.bytes, c.type, c.endian), c.expected);
}

// The invalid value of a signed type is its largest positive one, so 0x7F reads as nothing while
// 0x80 is a plain -128. The z types give up zero instead. Byte order shows in 0x12 0x34, which is
// 0x1234 big-endian and 0x3412 little-endian; 0xFE 0xFF little-endian is 0xFFFE, hence -2. The
// names become test name suffixes, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    BaseTypes, DecodeInteger,
    testing::Values(IntCase{"uint8", {0x07}, fit::BaseType::UInt8, fit::Endian::Little, 7},
                    IntCase{"uint8_invalid", {0xFF}, fit::BaseType::UInt8, fit::Endian::Little, std::nullopt},
                    IntCase{"enum_invalid", {0xFF}, fit::BaseType::Enum, fit::Endian::Little, std::nullopt},
                    IntCase{"sint8_invalid", {0x7F}, fit::BaseType::SInt8, fit::Endian::Little, std::nullopt},
                    IntCase{"sint8_min", {0x80}, fit::BaseType::SInt8, fit::Endian::Little, -128},
                    IntCase{"uint16_big", {0x12, 0x34}, fit::BaseType::UInt16, fit::Endian::Big, 0x1234},
                    IntCase{"uint16_little", {0x12, 0x34}, fit::BaseType::UInt16, fit::Endian::Little, 0x3412},
                    IntCase{"uint16_invalid", {0xFF, 0xFF}, fit::BaseType::UInt16, fit::Endian::Little, std::nullopt},
                    IntCase{"sint16_negative", {0xFE, 0xFF}, fit::BaseType::SInt16, fit::Endian::Little, -2},
                    IntCase{"uint32z_zero", {0, 0, 0, 0}, fit::BaseType::UInt32z, fit::Endian::Little, std::nullopt},
                    IntCase{"uint8z_zero", {0}, fit::BaseType::UInt8z, fit::Endian::Little, std::nullopt},
                    IntCase{"sint32_invalid", {0xFF, 0xFF, 0xFF, 0x7F}, fit::BaseType::SInt32, fit::Endian::Little,
                            std::nullopt},
                    IntCase{"uint32_big", {0, 0, 1, 2}, fit::BaseType::UInt32, fit::Endian::Big, 258},
                    IntCase{"too_short", {0x01}, fit::BaseType::UInt16, fit::Endian::Little, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct BaseTypeCase {
    uint8_t code;
    fit::BaseType type;
    int size;
    // The raw bit pattern widened to 64 bits, not a decoded number: Float32 has 0xFFFFFFFF here.
    uint64_t invalid;
    const char *text;
};
class BaseTypeTable : public testing::TestWithParam<BaseTypeCase> {};

TEST_P(BaseTypeTable, CodeSizeInvalidValueAndText)
{
    const BaseTypeCase &c = GetParam();
    // Stops here on a mismatch, since the checks below describe c.type and would say nothing about
    // the code.
    ASSERT_EQ(fit::baseTypeFromCode(c.code), c.type);
    EXPECT_EQ(fit::baseTypeSize(c.type), c.size);
    EXPECT_EQ(fit::invalidRawValue(c.type), c.invalid);
    EXPECT_EQ(fit::baseTypeText(c.type), c.text);
}

// The low five bits of the codes run from 0 to 16 without a gap, and bit 0x80 is set exactly in
// the rows whose size is above one byte.
INSTANTIATE_TEST_SUITE_P(
    AllSeventeen, BaseTypeTable,
    testing::Values(BaseTypeCase{0x00, fit::BaseType::Enum, 1, 0xFF, "BaseType.ENUM"},
                    BaseTypeCase{0x01, fit::BaseType::SInt8, 1, 0x7F, "BaseType.SINT8"},
                    BaseTypeCase{0x02, fit::BaseType::UInt8, 1, 0xFF, "BaseType.UINT8"},
                    BaseTypeCase{0x83, fit::BaseType::SInt16, 2, 0x7FFF, "BaseType.SINT16"},
                    BaseTypeCase{0x84, fit::BaseType::UInt16, 2, 0xFFFF, "BaseType.UINT16"},
                    BaseTypeCase{0x85, fit::BaseType::SInt32, 4, 0x7FFFFFFF, "BaseType.SINT32"},
                    BaseTypeCase{0x86, fit::BaseType::UInt32, 4, 0xFFFFFFFF, "BaseType.UINT32"},
                    BaseTypeCase{0x07, fit::BaseType::String, 1, 0, "BaseType.STRING"},
                    BaseTypeCase{0x88, fit::BaseType::Float32, 4, 0xFFFFFFFF, "BaseType.FLOAT32"},
                    BaseTypeCase{0x89, fit::BaseType::Float64, 8, 0xFFFFFFFFFFFFFFFF, "BaseType.FLOAT64"},
                    BaseTypeCase{0x0A, fit::BaseType::UInt8z, 1, 0, "BaseType.UINT8Z"},
                    BaseTypeCase{0x8B, fit::BaseType::UInt16z, 2, 0, "BaseType.UINT16Z"},
                    BaseTypeCase{0x8C, fit::BaseType::UInt32z, 4, 0, "BaseType.UINT32Z"},
                    BaseTypeCase{0x0D, fit::BaseType::Byte, 1, 0xFF, "BaseType.BYTE"},
                    BaseTypeCase{0x8E, fit::BaseType::SInt64, 8, 0x7FFFFFFFFFFFFFFF, "BaseType.SINT64"},
                    BaseTypeCase{0x8F, fit::BaseType::UInt64, 8, 0xFFFFFFFFFFFFFFFF, "BaseType.UINT64"},
                    BaseTypeCase{0x90, fit::BaseType::UInt64z, 8, 0, "BaseType.UINT64Z"}));

TEST(BaseType, RejectsCodesOutsideTheTable)
{
    // The lookup must match the whole byte, not just its low bits: 0x03 is SInt16 without its high
    // bit and 0x80 is Enum with one added. The loop variable is an int so that a failure prints a
    // number, not a character.
    for (const int code : {0x03, 0x04, 0x08, 0x80, 0x84 + 0x10, 0x91, 0xFF})
        EXPECT_FALSE(fit::baseTypeFromCode(uint8_t(code))) << code;
}

TEST(Crc16, ByteTableAgreesWithNibbleTable)
{
    std::vector<uint8_t> bytes;
    uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so the fixed start gives the same bytes on every
        // run. The byte is taken from bits 16 to 23 because the low bits of such a generator
        // repeat after short periods.
        x = x * 1103515245 + 12345;
        bytes.push_back(uint8_t(x >> 16));
    }
    EXPECT_EQ(fit::crc16(bytes), fit::crc16Nibbles(bytes));
    EXPECT_EQ(fit::crc16(bytes, 0x1234), fit::crc16Nibbles(bytes, 0x1234));
    // With no bytes to process, the starting value comes back unchanged.
    EXPECT_EQ(fit::crc16({}, 0xBEEF), 0xBEEF);
    // Every length and start around the eight-byte steps.
    for (size_t start = 0; start < 9; ++start)
        for (size_t length = 0; length < 40; ++length) {
            // The furthest span ends at 8 + 39 = 47, well inside the 4096 bytes.
            const std::span<const uint8_t> part(bytes.data() + start, length);
            EXPECT_EQ(fit::crc16(part, 0xA5A5), fit::crc16Nibbles(part, 0xA5A5)) << start << " " << length;
        }
}

TEST(Crc16, ChecksumOfItsOwnBytesIsZero)
{
    std::vector<uint8_t> bytes{0x0C, 0x23, 0x70, 0x08, 0x64, 0, 0, 0, '.', 'F', 'I', 'T'};
    const uint16_t crc = fit::crc16(bytes);
    // The low byte must go first: only in that order does running on over the stored checksum
    // bring the CRC to zero.
    bytes.push_back(uint8_t(crc));
    bytes.push_back(uint8_t(crc >> 8));
    EXPECT_EQ(fit::crc16(bytes), 0);
}

}  // namespace
