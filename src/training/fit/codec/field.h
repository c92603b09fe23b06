#pragma once

#include "training/fit/codec/error.h"
#include "training/fit/codec/field_value.h"
#include "training/fit/profile/profile.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fit {

using SubField = profile::SubFieldDef;

struct FieldDefinition;

// One field of a message with its profile attributes and its raw values. Decoded messages make
// fields on demand (DataMessage::getField); messages built for writing own theirs. Value type.
class Field {
public:
    Field() = default;

    // A profile field with room for `size` bytes. Fails when `size` is no whole multiple of the type's size.
    static Result<Field> create(const profile::FieldDef &def, int size, bool growable);
    // A plain field for a definition entry the profile lacks: named "field", the definition's type
    // and size, no scale, offset or units.
    static Result<Field> fromFieldDefinition(const FieldDefinition &definition);
    // A field of the given attributes (developer fields).
    static Result<Field> create(uint8_t id, std::string_view name, BaseType type, std::optional<double> scale,
                                std::optional<double> offset, std::string_view units, int size, bool growable);

    // The number of raw values a field of `size` bytes holds.
    static Result<int> getLengthFromSize(BaseType type, int size);

    uint8_t id() const { return m_id; }
    std::string_view name() const { return m_name; }
    BaseType type() const { return m_type; }
    std::optional<double> scale() const { return m_scale; }
    std::optional<double> offset() const { return m_offset; }
    std::string_view units() const { return m_units; }
    std::string_view mainTypeName() const { return m_mainTypeName; }
    std::span<const SubField> subFields() const { return m_subFields; }
    int size() const { return m_size; }
    bool isGrowable() const { return m_growable; }
    const std::vector<RawValue> &encodedValues() const { return m_values; }
    int length() const { return int(m_values.size()); }

    // The first value, absent when there is none or it is the type's invalid value.
    std::optional<FieldValue> getValue(const SubField *subField = nullptr) const;
    // Every raw value decoded without sub-field (invalid ones included; absent ones skipped).
    std::vector<FieldValue> getValues() const;
    std::optional<FieldValue> decodeValue(const RawValue &raw, const SubField *subField = nullptr) const;
    RawValue encodeValue(const FieldValue &value, const SubField *subField = nullptr) const;
    // The first sub-field whose reference holds among `fields`, or nothing.
    const SubField *getValidSubField(std::span<const Field> fields) const;
    static bool isValid(const SubField &subField, std::span<const Field> fields);

    // Replaces the raw values from exactly size() bytes.
    Status readAllFromBytes(std::span<const uint8_t> bytes, Endian endian);
    Status setValue(const FieldValue &value, const SubField *subField = nullptr);
    Status setEncodedValue(int index, RawValue raw);
    int calculateSize() const;
    void clear();
    // The size() bytes of the raw values in `endian`, zero padded; fails on an absent raw value.
    Status appendBytes(std::vector<uint8_t> &out, Endian endian) const;
    static Status encodedValueToBytes(const RawValue &raw, BaseType type, Endian endian, std::vector<uint8_t> &out);

    // Used by the codec to size a field from a definition.
    void setSizeForDefinition(int size);

private:
    uint8_t m_id = 0;
    std::string_view m_name;  // points into the profile tables or a literal
    BaseType m_type = BaseType::UInt8;
    std::optional<double> m_scale;
    std::optional<double> m_offset;
    std::string_view m_units;
    std::string_view m_mainTypeName;
    std::span<const SubField> m_subFields;
    int m_size = 0;
    bool m_growable = false;
    std::vector<RawValue> m_values;
};

// A field added by an application on the device, described by a field_description message.
struct DeveloperField {
    uint8_t developerDataIndex = 0;
    Field field;
};

// Decoding helpers shared with the zero-copy readers of DataMessage.
namespace detail {
// The value of the bits of one raw value of a non-string type: a signed or unsigned integer as
// int64_t (an unsigned 64-bit one as uint64_t), a float as double.
// Inline: the zero-copy readers decode every value through it.
inline std::variant<int64_t, uint64_t, double> numberFromBits(uint64_t bits, BaseType type)
{
    switch (type) {
    case BaseType::SInt8:
        return int64_t(int8_t(bits));
    case BaseType::SInt16:
        return int64_t(int16_t(bits));
    case BaseType::SInt32:
        return int64_t(int32_t(bits));
    case BaseType::SInt64:
        return int64_t(bits);
    case BaseType::UInt64:
    case BaseType::UInt64z:
        return bits;
    case BaseType::Float32:
        return double(std::bit_cast<float>(uint32_t(bits)));
    case BaseType::Float64:
        return std::bit_cast<double>(bits);
    default:
        return int64_t(bits);
    }
}
// Raw value `index` of a non-string type from `bytes` (which hold at least (index + 1) * type size).
RawValue readRaw(const uint8_t *bytes, BaseType type, Endian endian);
bool isInvalid(const RawValue &raw, BaseType type);
// The NUL-terminated texts of a string field (UTF-8, malformed sequences replaced).
std::vector<std::string> readStrings(std::span<const uint8_t> bytes);
// The first text of a string field.
std::string readFirstString(std::span<const uint8_t> bytes);
std::optional<FieldValue> decodeRaw(const RawValue &raw, double scale, double offset, bool dateTime);
}  // namespace detail

}  // namespace fit
