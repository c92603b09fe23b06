#include "fit_codec/field.h"

#include "fit_codec/data_message.h"
#include "fit_codec/error.h"
#include "fit_codec/utils/utf8.h"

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
    uint64_t invalid = 0;
    uint64_t mask = 0;
};

constexpr std::array<TypeBits, 256> makeTypeBits()
{
    std::array<TypeBits, 256> table{};
    for (size_t code = 0; code < table.size(); ++code) {
        const auto type = static_cast<BaseType>(code);
        const int width = fit::baseTypeSize(type) * 8;
        table[code] = {fit::invalidRawValue(type), width == 64 ? ~0ull : ((1ull << width) - 1)};
    }
    return table;
}

constexpr std::array<TypeBits, 256> typeBits = makeTypeBits();

// Rounds halves away from zero.
int64_t roundHalfAway(double v)
{
    return int64_t(std::llround(v));
}

} // namespace

RawValues::RawValues(const RawValues &other)
    : m_one(other.m_one),
      m_many(other.m_many ? std::make_unique<std::vector<RawValue>>(*other.m_many) : nullptr),
      m_size(other.m_size)
{
}

// The values moved from are left none, their place absent.
RawValues::RawValues(RawValues &&other) noexcept
    : m_one(std::move(other.m_one)), m_many(std::move(other.m_many)), m_size(std::exchange(other.m_size, 0))
{
    other.m_one.emplace<std::monostate>();
}

RawValues &RawValues::operator=(const RawValues &other)
{
    if (this != &other)
        *this = RawValues(other);
    return *this;
}

RawValues &RawValues::operator=(RawValues &&other) noexcept
{
    if (this != &other) {
        m_one = std::move(other.m_one);
        m_many = std::move(other.m_many);
        m_size = std::exchange(other.m_size, 0);
        other.m_one.emplace<std::monostate>();
    }
    return *this;
}

void RawValues::resize(size_t size)
{
    if (size <= 1) {
        // While there is no value the place holds none, so a first value needs no reset.
        if (m_size > 1) {
            m_one = size == 1 ? std::move(m_many->front()) : RawValue();
            m_many.reset();
        } else if (size < m_size) {
            m_one.emplace<std::monostate>();
        }
    } else {
        if (m_size <= 1) {
            m_many = std::make_unique<std::vector<RawValue>>();
            m_many->reserve(size);
            if (m_size == 1)
                m_many->push_back(std::move(m_one));
        }
        m_many->resize(size);
    }
    m_size = uint32_t(size);
}

void RawValues::push_back(RawValue value)
{
    if (m_size == 0) {
        m_one = std::move(value);
    } else {
        if (m_size == 1) {
            m_many = std::make_unique<std::vector<RawValue>>();
            m_many->push_back(std::move(m_one));
        }
        m_many->push_back(std::move(value));
    }
    ++m_size;
}

bool SubField::isValid(const DataMessage &message) const
{
    for (const auto &[number, refValues] : referenceMap) {
        const Field *ref = message.getField(number);
        if (ref == nullptr || ref->size() == 0)
            continue;
        const std::optional<int64_t> value = valueAsInteger(ref->getValue());
        if (!value)
            continue;
        for (int64_t v : refValues)
            if (v == *value)
                return true;
    }
    return false;
}

Field::Field(uint8_t id, std::string name, BaseType type, std::optional<double> offset,
             std::optional<double> scale, int size, bool growable, std::string units,
             std::string mainTypeName, std::vector<SubField> subFields)
    : Field(makeInfo(id, std::move(name), type, offset, scale, std::move(units), std::move(mainTypeName),
                     std::move(subFields)),
            size, growable)
{
}

Field::Field(std::shared_ptr<const FieldInfo> info, int size, bool growable)
    : Field(info.get(), std::move(info), size, growable)
{
}

Field::Field(const FieldInfo &profileInfo, int size) : Field(&profileInfo, nullptr, size, false) {}

Field::Field(const FieldInfo *info, std::shared_ptr<const FieldInfo> sharedInfo, int size, bool growable)
    : m_info(info), m_sharedInfo(std::move(sharedInfo)), m_size(size), m_type(info->type), m_growable(growable)
{
    m_values.resize(size_t(getLengthFromSize(m_info->type, size)));
}

int Field::getLengthFromSize(BaseType type, int size)
{
    if (type == BaseType::String)
        return size != 0 ? 1 : 0;
    const int s = BaseTypeExtension::size(type); // 1, 2, 4 or 8: masks and shifts, no division
    if (size < 0 || (size & (s - 1)) != 0)
        throw FitError(ErrorKind::Argument, "Size is not a multiple of type: size: " + std::to_string(size) +
                                                ", type: " + std::string(BaseTypeExtension::text(type)));
    return size >> std::countr_zero(unsigned(s));
}

RawValue Field::getEncodedValueFromBytes(std::span<const uint8_t> bytes, Endian endian) const
{
    const BaseType t = type();
    if (t == BaseType::String) {
        if (bytes.empty())
            return std::string();
        return utf8::decodeLossy(bytes.first(bytes.size() - 1));
    }
    const size_t s = size_t(BaseTypeExtension::size(t));
    if (bytes.size() < s)
        throw FitError(ErrorKind::Range, "RangeError: not enough bytes for " + name());
    RawValue value;
    readNumber(bytes.data(), endian, value);
    return value;
}

void Field::readNumber(const uint8_t *bytes, Endian endian, RawValue &value) const
{
    const BaseType t = type();
    const uint64_t bits = fit::readRawBits(bytes, t, endian);
    switch (t) {
    case BaseType::SInt8:
        value = int64_t(int8_t(uint8_t(bits)));
        break;
    case BaseType::SInt16:
        value = int64_t(int16_t(uint16_t(bits)));
        break;
    case BaseType::SInt32:
        value = int64_t(int32_t(uint32_t(bits)));
        break;
    case BaseType::SInt64:
        value = int64_t(bits);
        break;
    case BaseType::UInt64:
    case BaseType::UInt64z:
        value = bits;
        break;
    case BaseType::Float32:
        value = double(std::bit_cast<float>(uint32_t(bits)));
        break;
    case BaseType::Float64:
        value = std::bit_cast<double>(bits);
        break;
    default:
        value = int64_t(bits);
        break;
    }
}

void Field::readAllFromBytes(std::span<const uint8_t> bytes, Endian endian)
{
    if (type() == BaseType::String) {
        readStringsFromBytes(bytes);
        return;
    }
    const size_t s = size_t(BaseTypeExtension::size(type()));
    // The values already have their places, so nothing grows and the size stays.
    for (size_t i = 0; i < m_values.size(); ++i) {
        if ((i + 1) * s > bytes.size())
            throw FitError(ErrorKind::Range, "RangeError: not enough bytes for " + name());
        readNumber(bytes.data() + i * s, endian, m_values[i]);
    }
}

void Field::readStringsFromBytes(std::span<const uint8_t> bytes)
{
    const std::string text = utf8::decodeLossy(bytes);
    m_values.clear();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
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
    bool grew = false;
    while (size_t(index) >= m_values.size()) {
        if (!m_growable && type() != BaseType::String)
            throw FitError(ErrorKind::State, "Field is not growable.");
        m_values.push_back(std::monostate());
        grew = true;
    }
    m_values[size_t(index)] = std::move(value);
    if (!grew && type() != BaseType::String)
        return;
    const int needed = calculateSize();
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
        for (const RawValue &v : m_values)
            if (const auto *s = std::get_if<std::string>(&v))
                total += int(s->size()) + 1;
        return total;
    }
    return int(m_values.size()) * BaseTypeExtension::size(type());
}

void Field::clear()
{
    m_size = 0;
    m_values.clear();
}

bool Field::isInvalidRaw(const RawValue &raw) const
{
    const TypeBits &bits = typeBits[uint8_t(type())];
    const uint64_t invalid = bits.invalid;
    if (const auto *i = std::get_if<int64_t>(&raw)) {
        if (type() == BaseType::String)
            return false;
        return (uint64_t(*i) & bits.mask) == invalid;
    }
    if (const auto *u = std::get_if<uint64_t>(&raw))
        return *u == invalid;
    if (const auto *d = std::get_if<double>(&raw)) {
        if (type() == BaseType::Float32)
            return std::isnan(*d) && std::bit_cast<uint32_t>(float(*d)) == 0xFFFFFFFFu;
        if (type() == BaseType::Float64)
            return std::bit_cast<uint64_t>(*d) == invalid;
        return false;
    }
    return std::holds_alternative<std::monostate>(raw);
}

std::optional<Value> Field::decodeValue(const RawValue &raw, const SubField *subField) const
{
    if (std::holds_alternative<std::monostate>(raw))
        return std::nullopt;
    if (const auto *s = std::get_if<std::string>(&raw))
        return Value(*s);
    const double scale = subField ? subField->scale : m_info->scale.value_or(1.0);
    const double offset = subField ? subField->offset : m_info->offset.value_or(0.0);
    if (scale == 1 && offset == 0) {
        if (const auto *i = std::get_if<int64_t>(&raw))
            return Value(*i);
        if (const auto *u = std::get_if<uint64_t>(&raw))
            return *u <= sint64Max ? Value(int64_t(*u)) : Value(double(*u));
        return Value(std::get<double>(raw));
    }
    double number = 0;
    if (const auto *i = std::get_if<int64_t>(&raw))
        number = double(*i);
    else if (const auto *u = std::get_if<uint64_t>(&raw))
        number = double(*u);
    else
        throw FitError(ErrorKind::Type, "TypeError: a real raw value cannot be scaled in " + name());
    const double result = number / scale - offset;
    if (std::string_view(m_info->mainTypeName) == "date_time")
        return Value(roundHalfAway(result));
    return Value(result);
}

std::optional<Value> Field::getValue(const SubField *subField) const
{
    if (m_values.empty() || isInvalidRaw(m_values.front()))
        return std::nullopt;
    return decodeValue(m_values.front(), subField);
}

std::vector<std::optional<Value>> Field::getValues() const
{
    std::vector<std::optional<Value>> out;
    out.reserve(m_values.size());
    for (const RawValue &v : m_values)
        out.push_back(decodeValue(v));
    return out;
}

std::vector<Value> Field::getValidValues() const
{
    std::vector<Value> out;
    for (const RawValue &v : m_values)
        if (!isInvalidRaw(v))
            if (auto d = decodeValue(v))
                out.push_back(std::move(*d));
    return out;
}

const SubField *Field::getValidSubField(const DataMessage &message) const
{
    for (const SubField &s : m_info->subFields)
        if (s.isValid(message))
            return &s;
    return nullptr;
}

DeveloperField::DeveloperField(uint8_t id, std::string name, BaseType type, std::optional<double> offset,
                               std::optional<double> scale, int size, bool growable, std::string units,
                               uint8_t developerDataIndex)
    : Field(id, std::move(name), type, offset, scale, size, growable, std::move(units)),
      m_developerDataIndex(developerDataIndex)
{
}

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
    if (const auto *d = std::get_if<double>(&*value))
        return std::isfinite(*d) ? std::optional<int64_t>(int64_t(*d)) : std::nullopt;
    return std::nullopt;
}

std::optional<double> valueAsReal(const std::optional<Value> &value)
{
    if (!value)
        return std::nullopt;
    if (const auto *i = std::get_if<int64_t>(&*value))
        return double(*i);
    if (const auto *d = std::get_if<double>(&*value))
        return *d;
    return std::nullopt;
}

std::optional<std::string> valueAsText(const std::optional<Value> &value)
{
    if (!value)
        return std::nullopt;
    if (const auto *s = std::get_if<std::string>(&*value))
        return *s;
    return std::nullopt;
}

} // namespace fit_codec
