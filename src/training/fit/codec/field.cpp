/*
 * Holds the values of one message field in raw form and converts them between record bytes, raw
 * values and the scaled values callers use. Reading goes from readAllFromBytes through readRaw or
 * readStrings into m_values, and getValue or getValues then decode on request. Writing goes from
 * setValue through encodeValue and setEncodedValue into m_values, and appendBytes turns them into
 * exactly m_size bytes. A create call must come first, because it fixes the type, the size and the
 * number of slots that numeric reading fills. A sub-field, chosen by the values of other fields,
 * replaces the scale and offset used in a conversion.
 */
#include "training/fit/codec/field.h"

#include "training/fit/codec/definition_message.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace fit {

namespace detail {

RawValue readRaw(const uint8_t *bytes, BaseType type, Endian endian)
{
    const uint64_t bits = readRawBits(bytes, type, endian);
    const auto number = numberFromBits(bits, type);
    // A float keeps its original bits beside the number, because isInvalid recognises the invalid
    // value by bit pattern and a NaN does not equal itself.
    if (const auto *real = std::get_if<double>(&number))
        return RealRaw{*real, bits};
    if (const auto *u = std::get_if<uint64_t>(&number))
        return *u;
    return std::get<int64_t>(number);
}

// Works on the unscaled value, so it has to run before decodeRaw. Absent values and strings give
// false, and callers test for absence separately.
bool isInvalid(const RawValue &raw, BaseType type)
{
    const uint64_t invalid = invalidRawValue(type);
    if (const auto *i = std::get_if<int64_t>(&raw)) {
        if (type == BaseType::SInt64)
            return uint64_t(*i) == invalid;
        // Signed types compare by their two's complement bits within the type's width.
        const int bitsWide = baseTypeSize(type) * 8;
        // Sign extension fills the upper bits, so they are masked off first: an SInt8 of -1 is
        // held as 64 one bits and becomes 0xFF. The width of 64 is handled apart because shifting
        // a 64-bit value by 64 is undefined.
        const uint64_t mask = bitsWide >= 64 ? ~uint64_t(0) : ((uint64_t(1) << bitsWide) - 1);
        return (uint64_t(*i) & mask) == invalid;
    }
    if (const auto *u = std::get_if<uint64_t>(&raw))
        return *u == invalid;
    if (const auto *r = std::get_if<RealRaw>(&raw))
        return r->bits == invalid;
    return false;
}

namespace {

// Appends the UTF-8 text of `bytes`, each malformed sequence replaced by U+FFFD.
void appendUtf8(std::string &out, const uint8_t *bytes, size_t n)
{
    size_t i = 0;
    while (i < n) {
        const uint8_t c = bytes[i];
        if (c < 0x80) {
            out.push_back(char(c));
            ++i;
            continue;
        }
        int extra = 0;
        // The smallest code point that needs this sequence length. It rejects overlong forms: C0
        // 80 decodes to 0, which is below 0x80.
        uint32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
        } else {
            // A continuation byte without a lead, or a byte of 0xF8 and above, is replaced on its
            // own.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        // The shifted mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one,
        // two or three further bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = c & (0x3F >> extra);
        size_t j = 1;
        for (; j <= size_t(extra) && i + j < n && (bytes[i + j] & 0xC0) == 0x80; ++j)
            cp = (cp << 6) | (bytes[i + j] & 0x3F);
        if (j != size_t(extra) + 1 || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += "\xEF\xBF\xBD";
            // Skips the lead and the continuation bytes accepted so far, but not the byte that
            // broke the sequence. E2 82 41 therefore yields one replacement character followed by
            // "A".
            i += j;
            continue;
        }
        out.append(reinterpret_cast<const char *>(bytes + i), j);
        i += j;
    }
}

}  // namespace

// Splits at each NUL, so zero padding produces empty texts: the bytes "ab", 0, 0, "c" give "ab",
// "" and "c".
std::vector<std::string> readStrings(std::span<const uint8_t> bytes)
{
    std::vector<std::string> texts;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0) {
            std::string text;
            appendUtf8(text, bytes.data() + start, i - start);
            texts.push_back(std::move(text));
            start = i + 1;
        }
    }
    // A text that fills its field without a terminator is kept as a last value.
    if (start < bytes.size()) {
        std::string text;
        appendUtf8(text, bytes.data() + start, bytes.size() - start);
        texts.push_back(std::move(text));
    }
    return texts;
}

std::string readFirstString(std::span<const uint8_t> bytes)
{
    size_t end = 0;
    while (end < bytes.size() && bytes[end] != 0)
        ++end;
    std::string text;
    appendUtf8(text, bytes.data(), end);
    return text;
}

std::optional<FieldValue> decodeRaw(const RawValue &raw, double scale, double offset, bool dateTime)
{
    if (std::holds_alternative<std::monostate>(raw))
        return std::nullopt;
    if (const auto *s = std::get_if<std::string>(&raw))
        return FieldValue(*s);
    // Without scaling the value keeps its integer type. Going through double would lose precision
    // above 2^53.
    if (scale == 1 && offset == 0) {
        if (const auto *i = std::get_if<int64_t>(&raw))
            return FieldValue(*i);
        if (const auto *u = std::get_if<uint64_t>(&raw))
            return FieldValue(*u);
        return FieldValue(std::get<RealRaw>(raw).value);
    }
    double number = 0;
    if (const auto *i = std::get_if<int64_t>(&raw))
        number = double(*i);
    else if (const auto *u = std::get_if<uint64_t>(&raw))
        number = double(*u);
    else
        number = std::get<RealRaw>(raw).value;
    // Division comes before the offset, the reverse of encodeValue. A raw 3000 with scale 5 and
    // offset 500 gives 3000 / 5 - 500 = 100.
    const double value = number / scale - offset;
    if (dateTime)
        return FieldValue(int64_t(std::round(value)));
    return FieldValue(value);
}

}  // namespace detail

Result<int> Field::getLengthFromSize(BaseType type, int size)
{
    // The byte size does not tell how many texts a string field holds, so a non-empty one starts
    // with a single slot and readAllFromBytes replaces the list.
    if (type == BaseType::String)
        return size != 0 ? 1 : 0;
    // Four-byte values in 8 bytes give 2 slots, while 6 bytes fail.
    if (size < 0 || size % baseTypeSize(type) != 0)
        return invalidArgument("Size is not a multiple of type: size: " + std::to_string(size) +
                               ", type: " + std::string(baseTypeText(type)));
    return size / baseTypeSize(type);
}

Result<Field> Field::create(const profile::FieldDef &def, int size, bool growable)
{
    auto length = getLengthFromSize(def.type, size);
    if (!length)
        return length.error();
    Field f;
    f.m_id = def.number;
    f.m_name = def.name;
    f.m_type = def.type;
    f.m_scale = def.scale;
    f.m_offset = def.offset;
    f.m_units = def.units;
    f.m_mainTypeName = def.typeName;
    f.m_subFields = def.subFields;
    f.m_size = size;
    f.m_growable = growable;
    // The slot count set here decides how many numbers readAllFromBytes will read.
    f.m_values.resize(size_t(length.value()));
    return f;
}

// The name and units are kept as views, so their text must outlive the field. No main type name is
// set, so decodeValue does not treat the values as date_time.
Result<Field> Field::create(uint8_t id, std::string_view name, BaseType type, std::optional<double> scale,
                            std::optional<double> offset, std::string_view units, int size, bool growable)
{
    auto length = getLengthFromSize(type, size);
    if (!length)
        return length.error();
    Field f;
    f.m_id = id;
    f.m_name = name;
    f.m_type = type;
    f.m_scale = scale;
    f.m_offset = offset;
    f.m_units = units;
    f.m_size = size;
    f.m_growable = growable;
    f.m_values.resize(size_t(length.value()));
    return f;
}

Result<Field> Field::fromFieldDefinition(const FieldDefinition &definition)
{
    return create(definition.number, "field", definition.type, std::nullopt, std::nullopt, "", definition.size,
                  false);
}

void Field::setSizeForDefinition(int size)
{
    // Values are kept; the bytes written are padded or cut to the new size.
    m_size = size;
    // Whole values that no longer fit are dropped: a size of 5 leaves room for two 2-byte values.
    // Texts stay untouched here and are cut as bytes in appendBytes.
    if (m_type != BaseType::String) {
        const size_t room = size_t(size / baseTypeSize(m_type));
        if (m_values.size() > room)
            m_values.resize(room);
    }
}

std::optional<FieldValue> Field::getValue(const SubField *subField) const
{
    if (m_values.empty())
        return std::nullopt;
    const RawValue &raw = m_values.front();
    // The invalid test uses the field's own type even with a sub-field, since that is the type the
    // raw value was read with.
    if (std::holds_alternative<std::monostate>(raw) || detail::isInvalid(raw, m_type))
        return std::nullopt;
    return decodeValue(raw, subField);
}

std::vector<FieldValue> Field::getValues() const
{
    std::vector<FieldValue> values;
    values.reserve(m_values.size());
    for (const RawValue &raw : m_values) {
        // Skipping absent values shifts the later ones, so an index in the result need not match
        // one in encodedValues().
        if (auto v = decodeValue(raw))
            values.push_back(std::move(*v));
    }
    return values;
}

std::optional<FieldValue> Field::decodeValue(const RawValue &raw, const SubField *subField) const
{
    // The sub-field's scale and offset replace those of the field and are not combined with them.
    // A field without its own uses 1 and 0, which selects the unscaled path in decodeRaw.
    const double scale = subField ? subField->scale : m_scale.value_or(1);
    const double offset = subField ? subField->offset : m_offset.value_or(0);
    return detail::decodeRaw(raw, scale, offset, m_mainTypeName == "date_time");
}

// Picks the same raw alternative that readRaw would produce for m_type: uint64_t for the unsigned
// 64-bit types, a real for floats, int64_t for other numbers. Real values get zero bits, so
// encodedValueToBytes writes the number and not a kept invalid pattern.
RawValue Field::encodeValue(const FieldValue &value, const SubField *subField) const
{
    if (const auto *s = std::get_if<std::string>(&value))
        return *s;
    const double scale = subField ? subField->scale : m_scale.value_or(1);
    const double offset = subField ? subField->offset : m_offset.value_or(0);
    const BaseType type = subField ? subField->type : m_type;
    if (scale == 1 && offset == 0) {
        if (const auto *i = std::get_if<int64_t>(&value)) {
            if (isFloat(m_type))
                return RealRaw{double(*i), 0};
            if (m_type == BaseType::UInt64 || m_type == BaseType::UInt64z)
                return uint64_t(*i);
            return *i;
        }
        if (const auto *u = std::get_if<uint64_t>(&value)) {
            if (isFloat(m_type))
                return RealRaw{double(*u), 0};
            if (m_type == BaseType::UInt64 || m_type == BaseType::UInt64z)
                return *u;
            return int64_t(*u);
        }
        const double d = std::get<double>(value);
        if (isFloat(m_type))
            return RealRaw{d, 0};
        return int64_t(std::round(d));
    }
    const double number = toDouble(value).value_or(0);
    // Inverse of decodeRaw: 100 with offset 500 and scale 5 becomes (100 + 500) * 5 = 3000.
    const double scaled = (number + offset) * scale;
    // A float sub-field over an integer field keeps its fraction here. The rounding then happens
    // in encodedValueToBytes, which writes with the field's type.
    if (isFloat(type) || isFloat(m_type))
        return RealRaw{scaled, 0};
    if (m_type == BaseType::UInt64 || m_type == BaseType::UInt64z)
        return uint64_t(std::round(scaled));
    return int64_t(std::round(scaled));
}

// The references are alternatives, and one match is enough. The referenced field is decoded
// without a sub-field, so ref.values are compared with its value after the main scale and offset.
bool Field::isValid(const SubField &subField, std::span<const Field> fields)
{
    for (const profile::SubFieldRef &ref : subField.refs) {
        for (const Field &f : fields) {
            if (f.id() != ref.field)
                continue;
            if (f.size() != 0) {
                const auto value = f.getValue();
                if (value) {
                    std::optional<int64_t> number;
                    if (const auto *i = std::get_if<int64_t>(&*value))
                        number = *i;
                    else if (const auto *d = std::get_if<double>(&*value))
                        number = std::floor(*d) == *d ? std::optional<int64_t>(int64_t(*d)) : std::nullopt;
                    if (number) {
                        for (const int64_t v : ref.values) {
                            if (v == *number)
                                return true;
                        }
                    }
                }
            }
            // The first field with the referenced number settles this reference, even when it is
            // empty or invalid. Later fields with the same number are not looked at.
            break;
        }
    }
    return false;
}

const SubField *Field::getValidSubField(std::span<const Field> fields) const
{
    // Order matters: when several sub-fields apply, the earliest in the list wins.
    for (const SubField &sub : m_subFields) {
        if (isValid(sub, fields))
            return &sub;
    }
    return nullptr;
}

Status Field::readAllFromBytes(std::span<const uint8_t> bytes, Endian endian)
{
    if (m_type == BaseType::String) {
        m_values.clear();
        for (std::string &text : detail::readStrings(bytes))
            m_values.emplace_back(std::move(text));
        return {};
    }
    const size_t width = size_t(baseTypeSize(m_type));
    for (size_t i = 0; i < m_values.size(); ++i) {
        // Checked per value, so slots before the failing one have already been overwritten. Three
        // 2-byte slots with 4 bytes fail at the third, which needs 6.
        if ((i + 1) * width > bytes.size())
            return rangeError("Field " + std::string(m_name) + " needs " + std::to_string((i + 1) * width) +
                              " bytes, " + std::to_string(bytes.size()) + " remain");
        m_values[i] = detail::readRaw(bytes.data() + i * width, m_type, endian);
    }
    return {};
}

Status Field::setValue(const FieldValue &value, const SubField *subField)
{
    return setEncodedValue(0, encodeValue(value, subField));
}

Status Field::setEncodedValue(int index, RawValue raw)
{
    // A negative index is ignored and reported as success.
    if (index < 0)
        return {};
    bool appended = false;
    while (size_t(index) >= m_values.size()) {
        // Numeric slots are fixed unless the field is growable. A string field may gain slots
        // either way, because its limit is the byte size checked below.
        if (!m_growable && m_type != BaseType::String)
            return stateError("Field is not growable.");
        m_values.emplace_back();
        appended = true;
    }
    m_values[size_t(index)] = std::move(raw);
    // Replacing a number in an existing slot cannot change the size, but replacing a text can.
    if (appended || m_type == BaseType::String) {
        const int needed = calculateSize();
        // The size grows and does not shrink: "abc" needs 4 bytes, and in a 10-byte field the size
        // stays 10 with the rest padded on writing.
        if (needed > m_size) {
            if (!m_growable)
                return stateError("Size exceeds fixed field size of " + std::to_string(m_size) +
                                  " bytes. Consider making field growable.");
            m_size = needed;
        }
    }
    return {};
}

int Field::calculateSize() const
{
    if (m_type != BaseType::String)
        return int(m_values.size()) * baseTypeSize(m_type);
    int size = 0;
    for (const RawValue &raw : m_values) {
        // One byte per text is added for its NUL, so "ab" and "c" need 3 + 2 = 5.
        if (const auto *s = std::get_if<std::string>(&raw))
            size += int(s->size()) + 1;
    }
    return size;
}

void Field::clear()
{
    // With size 0 the field is left out by DefinitionMessage::fromDataMessage. The attributes
    // stay, but a numeric field that is not growable accepts no new value, as it has no slots
    // left.
    m_size = 0;
    m_values.clear();
}

Status Field::encodedValueToBytes(const RawValue &raw, BaseType type, Endian endian, std::vector<uint8_t> &out)
{
    if (std::holds_alternative<std::monostate>(raw))
        return invalidArgument("encodedValue: an absent raw value cannot be written");
    if (const auto *s = std::get_if<std::string>(&raw)) {
        out.insert(out.end(), s->begin(), s->end());
        out.push_back(0);
        return {};
    }
    const int width = type == BaseType::String ? 1 : baseTypeSize(type);
    // Each numeric alternative is first reduced to a bit pattern in the low bytes of one integer,
    // so a single loop can write it in either byte order.
    uint64_t bits = 0;
    if (const auto *i = std::get_if<int64_t>(&raw)) {
        bits = type == BaseType::Float32   ? std::bit_cast<uint32_t>(float(*i))
               : type == BaseType::Float64 ? std::bit_cast<uint64_t>(double(*i))
                                           : uint64_t(*i);
    } else if (const auto *u = std::get_if<uint64_t>(&raw)) {
        bits = type == BaseType::Float32   ? std::bit_cast<uint32_t>(float(*u))
               : type == BaseType::Float64 ? std::bit_cast<uint64_t>(double(*u))
                                           : *u;
    } else {
        const RealRaw &r = std::get<RealRaw>(raw);
        // All one bits is a NaN pattern that isInvalid looks for, so it is copied as it stands and
        // not rebuilt from the number. Other reals are written from their value.
        if (type == BaseType::Float32)
            bits = (r.bits == 0xFFFFFFFF) ? r.bits : std::bit_cast<uint32_t>(float(r.value));
        else if (type == BaseType::Float64)
            bits = (r.bits == ~uint64_t(0)) ? r.bits : std::bit_cast<uint64_t>(r.value);
        else
            bits = uint64_t(int64_t(std::round(r.value)));
    }
    for (int k = 0; k < width; ++k) {
        // The low byte goes first in little-endian order. A 4-byte big-endian value uses shifts of
        // 24, 16, 8 and 0.
        const int shift = endian == Endian::Little ? k * 8 : (width - 1 - k) * 8;
        out.push_back(uint8_t(bits >> shift));
    }
    return {};
}

Status Field::appendBytes(std::vector<uint8_t> &out, Endian endian) const
{
    const size_t start = out.size();
    for (const RawValue &raw : m_values) {
        if (Status s = encodedValueToBytes(raw, m_type, endian, out); !s)
            return s;
    }
    // Brings this field to exactly m_size bytes, measured from where it began because out may
    // already hold other data. Short content is zero padded and long content cut. A cut can remove
    // a text's NUL, and readStrings accepts such a text at the end of a field.
    out.resize(start + size_t(m_size), 0);
    return {};
}

}  // namespace fit
