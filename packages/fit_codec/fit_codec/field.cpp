/*
 * Stores the raw values of a field and turns them into scaled numbers or text. A numeric field can
 * stay packed, keeping one value as bare bits, or hold a vector of raw values; unpack moves it
 * from the first form to the second, and m_packed tells which one is current. Reading bytes fills
 * whichever form is in use, and the getters later test for the type's invalid value and apply
 * scale and offset. Name, type and scaling live in a FieldInfo that fields share, while
 * sub-fields, chosen by the values of other fields in the message, can replace the scaling.
 */
#include "fit_codec/field.h"

#include "fit_codec/data_message.h"
#include "fit_codec/error.h"
#include "fit_codec/record_values.h"
#include "fit_codec/utils/utf8.h"
#include "training/fit/codec/field.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

namespace fit_codec {
namespace {

std::shared_ptr<const FieldInfo> makeInfo(uint8_t id, std::string name, BaseType type,
                                          std::optional<double> offset, std::optional<double> scale,
                                          std::string units, std::string mainTypeName,
                                          std::vector<SubField> subFields)
{
    auto info = std::make_shared<FieldInfo>();
    info->id = id;
    info->name = std::move(name);
    info->type = type;
    info->offset = offset;
    info->scale = scale;
    info->units = std::move(units);
    info->mainTypeName = std::move(mainTypeName);
    info->subFields = std::move(subFields);
    return info;
}

// The invalid raw value of each base type and the mask of its width, by code byte: the reader
// tests every value it decodes.
struct TypeBits {
    // Kept at the type's own width, so a sign-extended raw value has to be masked before it is
    // compared.
    uint64_t invalid = 0;
    uint64_t mask = 0;
};

// Covers all 256 code bytes, so a lookup by a type's code needs no bounds check.
constexpr std::array<TypeBits, 256> makeTypeBits()
{
    std::array<TypeBits, 256> table{};
    for (size_t code = 0; code < table.size(); ++code) {
        const auto type = static_cast<BaseType>(code);
        const int width = fit::baseTypeSize(type) * 8;
        // Shifting a 64-bit one by 64 is undefined, hence the separate case. A width of 16 gives 1
        // << 16 minus 1, or 0xFFFF.
        table[code] = {fit::invalidRawValue(type), width == 64 ? ~0ull : ((1ull << width) - 1)};
    }
    return table;
}

constexpr std::array<TypeBits, 256> typeBits = makeTypeBits();

// Whether a reference field of the message (a DataMessage or its RecordValues) holds one of the
// sub-field's values.
template <typename Values> bool referencesMatch(const SubField &subField, const Values &message)
{
    for (const auto &[number, refValues] : subField.referenceMap) {
        // A reference field without a plain integer is passed over and does not fail the
        // sub-field: one match among the references is enough.
        const std::optional<int64_t> value = message.plainInteger(number);
        if (!value)
            continue;
        for (int64_t v : refValues)
            if (v == *value)
                return true;
    }
    return false;
}

// When several sub-fields match, their order in the FieldInfo decides. Null means none applies,
// and decoding then uses the field's own scale and offset.
template <typename Values> const SubField *firstValid(const FieldInfo &info, const Values &message)
{
    for (const SubField &s : info.subFields)
        if (referencesMatch(s, message))
            return &s;
    return nullptr;
}

} // namespace

bool SubField::isValid(const DataMessage &message) const
{
    return referencesMatch(*this, message);
}

bool SubField::isValid(const RecordValues &values) const
{
    return referencesMatch(*this, values);
}

Field::Field(uint8_t id, std::string name, BaseType type, std::optional<double> offset,
             std::optional<double> scale, int size, bool growable, std::string units,
             std::string mainTypeName, std::vector<SubField> subFields)
    : Field(makeInfo(id, std::move(name), type, offset, scale, std::move(units), std::move(mainTypeName),
                     std::move(subFields)),
            size, growable)
{
}

// Members initialise in the order the class declares them. m_info has to precede m_sharedInfo, or
// get() would read a pointer already moved from, and m_type has to follow m_info, which it reads.
Field::Field(std::shared_ptr<const FieldInfo> info, int size, bool growable)
    : m_info(info.get()), m_sharedInfo(std::move(info)), m_size(size), m_type(m_info->type),
      m_growable(growable)
{
    holdValues(getLengthFromSize(m_type, size));
}

void Field::unpackedValues(size_t count)
{
    m_packed = false;
    m_values.resize(count);
}

void Field::throwSizeError(BaseType type, int size)
{
    throw FitError(ErrorKind::Argument, "Size is not a multiple of type: size: " + std::to_string(size) +
                                            ", type: " + std::string(BaseTypeExtension::text(type)));
}

// Returns a copy in either form. A packed field has one value to give when its count is 1 and
// otherwise yields an empty list.
std::vector<RawValue> Field::values() const
{
    if (!m_packed)
        return m_values;
    std::vector<RawValue> out;
    if (m_packedCount == 1)
        out.push_back(packedValue());
    return out;
}

void Field::unpack()
{
    if (!m_packed)
        return;
    // Has to run while m_packed is still set, because values() would otherwise return the old
    // m_values instead of the packed value.
    m_values = values();
    m_packed = false;
    m_hasBits = false;
    m_packedCount = 0;
}

RawValue Field::getEncodedValueFromBytes(std::span<const uint8_t> bytes, Endian endian) const
{
    const BaseType t = type();
    if (t == BaseType::String) {
        // Without this case, size() - 1 below would wrap around.
        if (bytes.empty())
            return std::string();
        // The last byte is taken as the terminator and dropped without being looked at, so 4 bytes
        // holding "abc" and a zero give "abc".
        return utf8::decodeLossy(bytes.first(bytes.size() - 1));
    }
    const size_t s = size_t(BaseTypeExtension::size(t));
    if (bytes.size() < s)
        throw FitError(ErrorKind::Range, "RangeError: not enough bytes for " + name());
    return rawFromBits(fit::readRawBits(bytes.data(), t, endian));
}

RawValue Field::rawFromBits(BaseType type, uint64_t bits)
{
    // The app codec's reading of the bits; its alternatives are the raw value's numbers.
    return std::visit([](auto number) { return RawValue(number); }, fit::detail::numberFromBits(bits, type));
}

void Field::readAllFromBytes(std::span<const uint8_t> bytes, Endian endian)
{
    // The number of texts depends on the bytes themselves, so they cannot use places laid out in
    // advance as numbers do.
    if (type() == BaseType::String) {
        readStringsFromBytes(bytes);
        return;
    }
    const size_t s = size_t(BaseTypeExtension::size(type()));
    if (m_packed) {
        // With no value to fill, the call succeeds even on empty bytes.
        if (m_packedCount == 0)
            return;
        if (s > bytes.size())
            throw FitError(ErrorKind::Range, "RangeError: not enough bytes for " + name());
        // Only the bits are kept here; getValue decodes them when asked, which spares the work for
        // fields nobody reads.
        m_bits = fit::readRawBits(bytes.data(), m_type, endian);
        m_hasBits = true;
        return;
    }
    // The values already have their places, so nothing grows and the size stays.
    for (size_t i = 0; i < m_values.size(); ++i) {
        // Checked value by value: with three 4-byte values and 10 bytes, the first two are stored
        // and the third, which needs 12, raises the error.
        if ((i + 1) * s > bytes.size())
            throw FitError(ErrorKind::Range, "RangeError: not enough bytes for " + name());
        m_values[i] = rawFromBits(fit::readRawBits(bytes.data() + i * s, m_type, endian));
    }
}

void Field::readStringsFromBytes(std::span<const uint8_t> bytes)
{
    const std::string text = utf8::decodeLossy(bytes);
    // Leaves the packed form first, so that the getters look in m_values, where the texts go.
    unpack();
    m_values.clear();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A text is kept once its zero byte is met. "ab", zero, "cd", zero gives two texts;
        // without the last zero only "ab" is kept. Two zeros in a row produce an empty text.
        if (text[i] == '\0') {
            m_values.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
}

void Field::setEncodedValue(int index, RawValue value)
{
    if (index < 0)
        return;
    unpack();
    bool grew = false;
    // Places between the old end and the index are filled with monostate, which decodes as absent.
    // Setting index 3 of a growable field with one value leaves 1 and 2 empty. Text fields may
    // gain places even when not growable; the size test below limits them instead.
    while (size_t(index) >= m_values.size()) {
        if (!m_growable && type() != BaseType::String)
            throw FitError(ErrorKind::State, "Field is not growable.");
        m_values.push_back(std::monostate());
        grew = true;
    }
    m_values[size_t(index)] = std::move(value);
    // Replacing a number in place cannot change the byte count, but replacing a text can, so texts
    // go on to the size test.
    if (!grew && type() != BaseType::String)
        return;
    const int needed = calculateSize();
    // The size only grows: a shorter text leaves m_size as it was. A growable UInt16 field of 2
    // bytes set at index 2 holds three values and needs 6.
    if (m_size >= needed)
        return;
    if (m_growable)
        m_size = needed;
    else
        throw FitError(ErrorKind::State, "Size exceeds fixed field size of " + std::to_string(m_size) +
                                             " bytes. Consider making field growable.");
}

int Field::calculateSize() const
{
    if (type() == BaseType::String) {
        int total = 0;
        // Each text costs its bytes plus a terminator, so "ab" and "c" need 3 + 2 = 5. Places
        // holding no text add nothing.
        for (const RawValue &v : m_values)
            if (const auto *s = std::get_if<std::string>(&v))
                total += int(s->size()) + 1;
        return total;
    }
    return int(valueCount()) * BaseTypeExtension::size(type());
}

// Returns to the packed form with a count of 0, so getValue reads absent and a numeric field
// ignores later reads. The attributes stay.
void Field::clear()
{
    m_size = 0;
    m_packed = true;
    m_hasBits = false;
    m_packedCount = 0;
    m_values.clear();
}

bool Field::isInvalidRaw(const RawValue &raw) const
{
    return isInvalidRaw(m_type, raw);
}

bool Field::isInvalidRaw(BaseType type, const RawValue &raw)
{
    const TypeBits &bits = typeBits[uint8_t(type)];
    const uint64_t invalid = bits.invalid;
    if (const auto *i = std::get_if<int64_t>(&raw)) {
        if (type == BaseType::String)
            return false;
        // A signed raw value arrives sign-extended: -1 in an SInt8 is 64 one bits, and the mask
        // cuts it to 0xFF, the same width as the table's entry.
        return (uint64_t(*i) & bits.mask) == invalid;
    }
    if (const auto *u = std::get_if<uint64_t>(&raw))
        return *u == invalid;
    if (const auto *d = std::get_if<double>(&raw)) {
        // A Float32 raw value is held as a double, so it is narrowed again to compare its 32-bit
        // pattern. A NaN with other bits is not the invalid value.
        if (type == BaseType::Float32)
            return std::isnan(*d) && std::bit_cast<uint32_t>(float(*d)) == 0xFFFFFFFFu;
        if (type == BaseType::Float64)
            return std::bit_cast<uint64_t>(*d) == invalid;
        return false;
    }
    return std::holds_alternative<std::monostate>(raw);
}

std::optional<Value> Field::decodeValue(const RawValue &raw, const SubField *subField) const
{
    return decodeValue(*m_info, raw, subField);
}

// Does not test for the type's invalid value; callers that want it to read as absent must call
// isInvalidRaw first, as getValue does.
std::optional<Value> Field::decodeValue(const FieldInfo &info, const RawValue &raw, const SubField *subField)
{
    if (std::holds_alternative<std::monostate>(raw))
        return std::nullopt;
    if (const auto *s = std::get_if<std::string>(&raw))
        return Value(*s);
    return toValue(decodeNumber(info, raw, subField));
}

Number Field::decodeNumber(const FieldInfo &info, const RawValue &raw, const SubField *subField)
{
    if (const auto *i = std::get_if<int64_t>(&raw))
        return decodeInteger(info, *i, subField);
    // A sub-field's scale and offset replace the field's own; the two are not combined.
    const double scale = subField ? subField->scale : info.scale.value_or(1.0);
    const double offset = subField ? subField->offset : info.offset.value_or(0.0);
    if (scale == 1 && offset == 0) {
        // Values above the signed 64-bit maximum become a double and may lose their low digits;
        // smaller ones stay exact integers.
        if (const auto *u = std::get_if<uint64_t>(&raw))
            return *u <= sint64Max ? Number(int64_t(*u)) : Number(double(*u));
        // Expects a double here: decodeValue has already handled text and monostate, on which
        // std::get would throw.
        return Number(std::get<double>(raw));
    }
    if (const auto *u = std::get_if<uint64_t>(&raw))
        return scaled(info, double(*u), scale, offset);
    throw FitError(ErrorKind::Type, "TypeError: a real raw value cannot be scaled in " + info.name);
}

Number Field::decodeInteger(const FieldInfo &info, int64_t raw, const SubField *subField)
{
    const double scale = subField ? subField->scale : info.scale.value_or(1.0);
    const double offset = subField ? subField->offset : info.offset.value_or(0.0);
    // Unscaled integers stay integers; scaling goes through double, so the result is real unless
    // the field is a date_time.
    if (scale == 1 && offset == 0)
        return Number(raw);
    return scaled(info, double(raw), scale, offset);
}

Number Field::scaled(const FieldInfo &info, double number, double scale, double offset)
{
    // Divides first, then subtracts the offset, so an offset is in scaled units: raw 2600 with
    // scale 5 and offset 500 gives 520 - 500 = 20.
    const double result = number / scale - offset;
    if (std::string_view(info.mainTypeName) == "date_time")
        return Number(roundHalfAway(result));
    return Number(result);
}

std::optional<Number> Field::numberOfBits(const FieldInfo &info, uint64_t bits, const SubField *subField)
{
    const BaseType type = info.type;
    if (!fit::isFloat(type) && type != BaseType::UInt64 && type != BaseType::UInt64z) {
        // An integer of up to 64 bits read as int64_t: its masked bits are the bits read.
        if (bits == typeBits[uint8_t(type)].invalid)
            return std::nullopt;
        // std::get relies on the test above having excluded the types whose raw value is a double
        // or uint64_t; widening that test would make it throw.
        return decodeInteger(info, std::get<int64_t>(rawFromBits(type, bits)), subField);
    }
    // The raw value of a number holds no text: made on the stack, nothing is allocated.
    const RawValue raw = rawFromBits(type, bits);
    if (isInvalidRaw(type, raw))
        return std::nullopt;
    return decodeNumber(info, raw, subField);
}

// Gives the first value only; getValues and getValidValues give the rest. A packed field that has
// a place but was never read is absent, not zero.
std::optional<Value> Field::getValue(const SubField *subField) const
{
    if (m_packed) {
        if (m_packedCount == 0 || !m_hasBits)
            return std::nullopt;
        if (const std::optional<Number> number = numberOfBits(*m_info, m_bits, subField))
            return toValue(*number);
        return std::nullopt;
    }
    if (m_values.empty() || isInvalidRaw(m_values.front()))
        return std::nullopt;
    return decodeValue(m_values.front(), subField);
}

std::vector<std::optional<Value>> Field::getValues() const
{
    const std::vector<RawValue> raws = values();
    std::vector<std::optional<Value>> out;
    out.reserve(raws.size());
    // Invalid raw values are decoded like the others and monostate becomes nullopt, so positions
    // match the raw values.
    for (const RawValue &v : raws)
        out.push_back(decodeValue(v));
    return out;
}

std::vector<Value> Field::getValidValues() const
{
    std::vector<Value> out;
    // Drops invalid values instead of leaving gaps, so positions can shift against getValues.
    for (const RawValue &v : values())
        if (!isInvalidRaw(v))
            if (auto d = decodeValue(v))
                out.push_back(std::move(*d));
    return out;
}

const SubField *Field::getValidSubField(const DataMessage &message) const
{
    return validSubField(*m_info, message);
}

const SubField *Field::validSubField(const FieldInfo &info, const DataMessage &message)
{
    return firstValid(info, message);
}

const SubField *Field::validSubField(const FieldInfo &info, const RecordValues &values)
{
    return firstValid(info, values);
}

DeveloperField::DeveloperField(uint8_t id, std::string name, BaseType type, std::optional<double> offset,
                               std::optional<double> scale, int size, bool growable, std::string units,
                               uint8_t developerDataIndex)
    : Field(id, std::move(name), type, offset, scale, size, growable, std::move(units)),
      m_developerDataIndex(developerDataIndex)
{
}

// Shares the other field's attributes but takes none of its values; the places are laid out anew
// for the given size.
DeveloperField::DeveloperField(const DeveloperField &other, int size)
    : Field(other.sharedInfo(), size, other.growable()), m_developerDataIndex(other.m_developerDataIndex)
{
}

std::optional<int64_t> valueAsInteger(const std::optional<Value> &value)
{
    if (!value)
        return std::nullopt;
    if (const auto *i = std::get_if<int64_t>(&*value))
        return *i;
    // The cast cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. NaN and infinities have no
    // integer and give none.
    if (const auto *d = std::get_if<double>(&*value))
        return std::isfinite(*d) ? std::optional<int64_t>(int64_t(*d)) : std::nullopt;
    return std::nullopt;
}

std::optional<double> valueAsReal(const std::optional<Value> &value)
{
    if (!value)
        return std::nullopt;
    // Integers beyond 2^53 may be rounded, as a double cannot hold them all exactly.
    if (const auto *i = std::get_if<int64_t>(&*value))
        return double(*i);
    if (const auto *d = std::get_if<double>(&*value))
        return *d;
    return std::nullopt;
}

// Numbers are not formatted as text: anything but a string gives none.
std::optional<std::string> valueAsText(const std::optional<Value> &value)
{
    if (!value)
        return std::nullopt;
    if (const auto *s = std::get_if<std::string>(&*value))
        return *s;
    return std::nullopt;
}

} // namespace fit_codec
