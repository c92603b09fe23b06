#include "fit_codec/data_message.h"

#include "fit_codec/error.h"
#include "fit_codec/profile/message_descriptor.h"
#include "fit_codec/profile/messages/message_factory.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace fit_codec {

DataMessage::DataMessage(std::string_view name, int globalId,
                         std::shared_ptr<const DefinitionMessage> definition,
                         std::vector<DeveloperField> developerFields)
    : Message(globalId, definition->endian(), 0), m_name(name), m_definition(std::move(definition)),
      m_developerFields(std::move(developerFields)), m_layout(&FieldLayout::empty())
{
}

const DeveloperField *DataMessage::getDeveloperField(uint8_t developerDataIndex, uint8_t number) const
{
    for (const DeveloperField &f : m_developerFields)
        if (f.developerDataIndex() == developerDataIndex && f.id() == number)
            return &f;
    return nullptr;
}

const FieldLayout::Stored *DataMessage::storedFor(uint8_t number) const
{
    const FieldLayout &layout = *m_layout;
    const uint8_t entry = layout.byNumber[number];
    if (entry == 0)
        return nullptr;
    if (layout.descriptor != nullptr)
        return &layout.stored[entry - 1u];
    // A generic message reads a number from its first field definition, given bytes or not.
    const int16_t index = layout.storedOfEntry[entry - 1u];
    return index < 0 ? nullptr : &layout.stored[size_t(index)];
}

std::span<const uint8_t> DataMessage::bytesOf(const FieldLayout::Stored &stored) const
{
    const uint8_t *body = m_heap ? m_heap.get() : m_inline.data();
    return {body + stored.offset, stored.size};
}

const SubField *DataMessage::subFieldOf(const FieldLayout::Stored &stored, bool withSubField) const
{
    return withSubField && stored.hasSubFields ? Field::validSubField(*stored.info, *this) : nullptr;
}

std::optional<Number> DataMessage::numberOf(const FieldLayout::Stored &stored, const SubField *subField) const
{
    const uint64_t bits = fit::readRawBits(bytesOf(stored).data(), stored.type, endian());
    if (stored.integer) {
        // What numberOfBits gives for it, without its call: most fields of a record are such.
        if (bits == stored.invalid)
            return std::nullopt;
        int64_t raw = int64_t(bits);
        if (stored.signBits != 0) {
            const int shift = 64 - stored.signBits;
            raw = int64_t(bits << shift) >> shift;
        }
        const double scale = subField ? subField->scale : stored.valueScale;
        const double offset = subField ? subField->offset : stored.valueOffset;
        if (scale == 1 && offset == 0)
            return Number(raw);
        const double result = double(raw) / scale - offset;
        if (stored.dateTime)
            return Number(int64_t(std::llround(result)));
        return Number(result);
    }
    return Field::numberOfBits(*stored.info, bits, subField);
}

std::optional<Value> DataMessage::readField(const FieldLayout::Stored &stored, const SubField *subField) const
{
    // The attributes outlive the field.
    Field field(*stored.info, int(stored.size));
    field.readAllFromBytes(bytesOf(stored), endian());
    return field.getValue(subField);
}

template <typename T> std::optional<T> DataMessage::read(uint8_t number, bool withSubField) const
{
    const FieldLayout::Stored *stored = storedFor(number);
    if (stored == nullptr)
        return std::nullopt;
    const SubField *subField = subFieldOf(*stored, withSubField);
    if (stored->single) {
        const std::optional<Number> n = numberOf(*stored, subField);
        if constexpr (std::is_same_v<T, Value>)
            return n ? std::optional<Value>(toValue(*n)) : std::nullopt;
        else if constexpr (std::is_same_v<T, int64_t>)
            return numberAsInteger(n);
        else
            return numberAsReal(n);
    }
    std::optional<Value> v = readField(*stored, subField);
    if constexpr (std::is_same_v<T, Value>)
        return v;
    else if constexpr (std::is_same_v<T, int64_t>)
        return valueAsInteger(v);
    else
        return valueAsReal(v);
}

std::optional<Value> DataMessage::value(uint8_t number) const
{
    return read<Value>(number, true);
}

std::optional<Value> DataMessage::plainValue(uint8_t number) const
{
    return read<Value>(number, false);
}

std::optional<int64_t> DataMessage::integerValue(uint8_t number) const
{
    return read<int64_t>(number, true);
}

std::optional<int64_t> DataMessage::plainInteger(uint8_t number) const
{
    return read<int64_t>(number, false);
}

std::optional<double> DataMessage::realValue(uint8_t number) const
{
    return read<double>(number, true);
}

const Field &DataMessage::storedField(size_t index) const
{
    std::call_once(m_fieldsMade, [this] { makeFields(); });
    return m_fields[index];
}

void DataMessage::makeFields() const
{
    const FieldLayout &layout = *m_layout;
    std::vector<Field> fields;
    fields.reserve(layout.stored.size());
    for (const FieldLayout::Stored &stored : layout.stored) {
        if (layout.descriptor != nullptr)
            fields.emplace_back(*stored.info, int(stored.size));
        else
            fields.emplace_back(m_definition->genericInfo(stored.field), int(stored.size));
        fields.back().readAllFromBytes(bytesOf(stored), endian());
    }
    m_fields = std::move(fields);
}

void DataMessage::readFromBytes(std::span<const uint8_t> body)
{
    const auto tooShort = [&] {
        throw FitError(ErrorKind::Range,
                       "RangeError: record body of " + std::to_string(body.size()) + " bytes is too short");
    };
    // Every field definition's bytes must be there, whether the layout keeps them or not.
    if (m_layout->fieldBytes > body.size())
        tooShort();
    m_bodySize = m_layout->fieldBytes;
    if (m_bodySize > inlineBytes) {
        m_heap = std::make_unique_for_overwrite<uint8_t[]>(m_bodySize);
        std::copy_n(body.data(), m_bodySize, m_heap.get());
    } else {
        m_heap.reset();
        std::copy_n(body.data(), m_bodySize, m_inline.data());
    }
    size_t offset = m_layout->fieldBytes;
    const auto slice = [&](size_t size) {
        if (offset + size > body.size())
            tooShort();
        return body.subspan(offset, size);
    };
    for (const DeveloperFieldDefinition &d : m_definition->developerFieldDefinitions()) {
        const std::span<const uint8_t> bytes = slice(d.size);
        if (d.size == 0)
            continue; // a developer field given no bytes reads absent
        DeveloperField *field = nullptr;
        for (DeveloperField &f : m_developerFields)
            if (f.developerDataIndex() == d.developerDataIndex && f.id() == d.id) {
                field = &f;
                break;
            }
        if (field == nullptr)
            throw FitError(ErrorKind::State, "Developer Field id: " + std::to_string(d.developerDataIndex) +
                                                 ":" + std::to_string(d.id) + " is not defined for message " +
                                                 std::string(m_name) + ":" + std::to_string(globalId()));
        // A developer field of size 0, or of a size its type cannot hold, reads absent.
        if (field->size() != 0 && field->size() == d.size)
            field->readAllFromBytes(bytes, endian());
        offset += d.size;
    }
}

std::unique_ptr<DataMessage> DataMessage::fromBytes(std::shared_ptr<const DefinitionMessage> definition,
                                                    std::vector<DeveloperField> developerFields,
                                                    std::span<const uint8_t> body)
{
    std::unique_ptr<DataMessage> message =
        MessageFactory::fromDefinition(std::move(definition), std::move(developerFields));
    message->readFromBytes(body);
    return message;
}

} // namespace fit_codec
