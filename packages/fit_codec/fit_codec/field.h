#pragma once

#include "fit_codec/base_type.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace fit_codec {

class DataMessage;
class RecordValues;

// One raw value as read from the bytes: integers of up to 32 bits and signed 64-bit integers as
// int64_t, unsigned 64-bit integers as uint64_t, floats as double, texts as std::string.
using RawValue = std::variant<std::monostate, int64_t, uint64_t, double, std::string>;
// One decoded value: an integer, a real or a text.
using Value = std::variant<int64_t, double, std::string>;
// One decoded value of a field that holds numbers.
using Number = std::variant<int64_t, double>;

// An alternative reading of a field, chosen by the value of another field of the same message.
struct SubField {
    std::string name;
    BaseType type = BaseType::UInt8;
    double scale = 1;
    double offset = 0;
    std::vector<std::pair<uint8_t, std::vector<int64_t>>> referenceMap;

    bool isValid(const DataMessage &message) const;
    // The same over a record's values read in place.
    bool isValid(const RecordValues &values) const;
};

// The fixed attributes of a field; shared by every field object of the same kind.
struct FieldInfo {
    uint8_t id = 0;
    std::string name;
    BaseType type = BaseType::UInt8;
    std::optional<double> offset;
    std::optional<double> scale;
    std::string units;
    std::string mainTypeName;
    std::vector<SubField> subFields;
};

// One field of a data message: its attributes, its size in the record and its raw values.
// Created by a message with its size from the definition and filled once by the reader.
class Field {
public:
    Field(uint8_t id, std::string name, BaseType type, std::optional<double> offset,
          std::optional<double> scale, int size, bool growable, std::string units = {},
          std::string mainTypeName = {}, std::vector<SubField> subFields = {});
    // A field of shared attributes. Raises the size error when size is not a multiple of the type.
    Field(std::shared_ptr<const FieldInfo> info, int size, bool growable = false);
    // A field of the profile's attributes, which live as long as the program: the field holds no
    // share of them (the reader makes one per field of every record). Raises the size error too.
    Field(const FieldInfo &profileInfo, int size)
        : m_info(&profileInfo), m_size(size), m_type(profileInfo.type)
    {
        holdValues(getLengthFromSize(m_type, size));
    }

    uint8_t id() const { return m_info->id; }
    const std::string &name() const { return m_info->name; }
    BaseType type() const { return m_type; }
    std::optional<double> offset() const { return m_info->offset; }
    std::optional<double> scale() const { return m_info->scale; }
    const std::string &units() const { return m_info->units; }
    const std::string &mainTypeName() const { return m_info->mainTypeName; }
    const std::vector<SubField> &subFields() const { return m_info->subFields; }
    const FieldInfo &info() const { return *m_info; }
    int size() const { return m_size; }
    bool growable() const { return m_growable; }
    // The raw values, made on each call.
    std::vector<RawValue> values() const;
    size_t valueCount() const { return m_packed ? m_packedCount : m_values.size(); }

    // The number of values a field of that type and size holds; raises the size error
    // "Size is not a multiple of type: size: <size>, type: <type>". Inline: the reader sizes
    // every field of every record.
    static int getLengthFromSize(BaseType type, int size)
    {
        if (type == BaseType::String)
            return size != 0 ? 1 : 0;
        if (!holdsWholeValues(type, size))
            throwSizeError(type, size);
        return size >> std::countr_zero(unsigned(fit::baseTypeSize(type)));
    }
    // Whether `size` bytes hold a whole number of values of the type: getLengthFromSize gives no
    // size error.
    static bool holdsWholeValues(BaseType type, int size)
    {
        const int s = fit::baseTypeSize(type); // 1, 2, 4 or 8: a mask, no division
        return type == BaseType::String || (size >= 0 && (size & (s - 1)) == 0);
    }

    void readAllFromBytes(std::span<const uint8_t> bytes, Endian endian);
    void readStringsFromBytes(std::span<const uint8_t> bytes);
    RawValue getEncodedValueFromBytes(std::span<const uint8_t> bytes, Endian endian) const;
    void setEncodedValue(int index, RawValue value);
    int calculateSize() const;
    void clear();

    // The first value decoded, or none when there is no value or it is the invalid raw value.
    std::optional<Value> getValue(const SubField *subField = nullptr) const;
    // Every value decoded, without the invalid-value test.
    std::vector<std::optional<Value>> getValues() const;
    // Every value that is not the type's invalid raw value, decoded.
    std::vector<Value> getValidValues() const;
    std::optional<Value> decodeValue(const RawValue &raw, const SubField *subField = nullptr) const;
    const SubField *getValidSubField(const DataMessage &message) const;
    bool isInvalidRaw(const RawValue &raw) const;

    // What getValue gives for a field of these attributes holding one number of these bits (read
    // in the attributes' type, not String), and which sub-field of the message is valid for it:
    // for readers that decode a value straight from a record's bytes.
    static std::optional<Number> numberOfBits(const FieldInfo &info, uint64_t bits, const SubField *subField);
    static const SubField *validSubField(const FieldInfo &info, const DataMessage &message);
    static const SubField *validSubField(const FieldInfo &info, const RecordValues &values);

protected:
    // The share of the attributes; null for a field of the profile's attributes.
    const std::shared_ptr<const FieldInfo> &sharedInfo() const { return m_sharedInfo; }

private:
    [[noreturn]] static void throwSizeError(BaseType type, int size);
    // Makes a new field hold `count` absent values: packed for at most one number.
    void holdValues(int count)
    {
        if (count <= 1 && m_type != BaseType::String)
            m_packedCount = uint8_t(count);
        else
            unpackedValues(size_t(count));
    }
    void unpackedValues(size_t count);

    // The raw value of the bits of a number of the type (not String).
    static RawValue rawFromBits(BaseType type, uint64_t bits);
    RawValue rawFromBits(uint64_t bits) const { return rawFromBits(m_type, bits); }
    RawValue packedValue() const { return m_hasBits ? rawFromBits(m_bits) : RawValue(); }
    static bool isInvalidRaw(BaseType type, const RawValue &raw);
    static std::optional<Value> decodeValue(const FieldInfo &info, const RawValue &raw,
                                            const SubField *subField);
    // What decodeValue makes of a raw number (int64_t, uint64_t or double), of an integer raw
    // value, and of a number to scale.
    static Number decodeNumber(const FieldInfo &info, const RawValue &raw, const SubField *subField);
    static Number decodeInteger(const FieldInfo &info, int64_t raw, const SubField *subField);
    static Number scaled(const FieldInfo &info, double number, double scale, double offset);
    // Moves a packed value into m_values, for a change other than reading the record's bytes.
    void unpack();

    const FieldInfo *m_info = nullptr;
    std::shared_ptr<const FieldInfo> m_sharedInfo;
    int m_size = 0;
    BaseType m_type = BaseType::UInt8; // the attributes' type, read for every value
    bool m_growable = false;
    // Most fields hold at most one value, a number read from the record: such a field is packed
    // and keeps the number's bits (m_hasBits; without them the value is absent), so a record's
    // fields cost no raw value each. Any other field keeps its raw values in m_values.
    bool m_packed = true;
    bool m_hasBits = false;
    uint8_t m_packedCount = 0; // 0 or 1
    uint64_t m_bits = 0;
    std::vector<RawValue> m_values;
};

// A field described by a field_description message of the file.
class DeveloperField : public Field {
public:
    DeveloperField(uint8_t id, std::string name, BaseType type, std::optional<double> offset,
                   std::optional<double> scale, int size, bool growable, std::string units,
                   uint8_t developerDataIndex);
    DeveloperField(const DeveloperField &other, int size); // the same field with another size

    uint8_t developerDataIndex() const { return m_developerDataIndex; }

private:
    uint8_t m_developerDataIndex = 0;
};

// The type of a field component. The reader never expands components, so none is ever made.
struct FieldComponent {};

// Helpers for decoded values; the Number ones give what the Value ones give for the same value.
// Inline: readers decode every value of every record through them.
inline Value toValue(const Number &number)
{
    if (const auto *i = std::get_if<int64_t>(&number))
        return Value(*i);
    return Value(std::get<double>(number));
}

inline std::optional<int64_t> numberAsInteger(const std::optional<Number> &number)
{
    if (!number)
        return std::nullopt;
    if (const auto *i = std::get_if<int64_t>(&*number))
        return *i;
    const double d = std::get<double>(*number);
    return std::isfinite(d) ? std::optional<int64_t>(int64_t(d)) : std::nullopt;
}

inline std::optional<double> numberAsReal(const std::optional<Number> &number)
{
    if (!number)
        return std::nullopt;
    if (const auto *i = std::get_if<int64_t>(&*number))
        return double(*i);
    return std::get<double>(*number);
}

// The nearest integer, halves away from zero: std::llround, without its call where the value is
// below 2^52 (there the part after the point is exact).
inline int64_t roundHalfAway(double v)
{
    if (!(std::fabs(v) < 0x1p52))
        return int64_t(std::llround(v));
    int64_t i = int64_t(v);
    const double fraction = v - double(i);
    if (fraction >= 0.5)
        ++i;
    else if (fraction <= -0.5)
        --i;
    return i;
}

std::optional<int64_t> valueAsInteger(const std::optional<Value> &value);
std::optional<double> valueAsReal(const std::optional<Value> &value);
std::optional<std::string> valueAsText(const std::optional<Value> &value);

} // namespace fit_codec
