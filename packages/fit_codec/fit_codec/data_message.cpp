/*
 * Keeps a record's field bytes and turns them into values or field objects on request. fromBytes
 * gets a message from the factory, then readFromBytes copies the field bytes and decodes the
 * developer fields straight away. The readers keyed by number go through values(), a view over the
 * kept bytes and the layout, while storedField builds field objects from the same bytes. The body
 * has to be read before storedField is first called, because fields once made are not rebuilt.
 */
#include "fit_codec/data_message.h"

#include "fit_codec/error.h"
#include "fit_codec/profile/message_descriptor.h"
#include "fit_codec/profile/messages/message_factory.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace fit_codec {

// The base class is initialised before the members, so definition->endian() is read before the
// pointer moves into m_definition; the definition must not be null. The empty layout stands until
// layOut() replaces it.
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

std::optional<Value> DataMessage::value(uint8_t number) const
{
    return values().value(number);
}

std::optional<Value> DataMessage::plainValue(uint8_t number) const
{
    return values().plainValue(number);
}

std::optional<int64_t> DataMessage::integerValue(uint8_t number) const
{
    return values().integerValue(number);
}

std::optional<int64_t> DataMessage::plainInteger(uint8_t number) const
{
    return values().plainInteger(number);
}

std::optional<double> DataMessage::realValue(uint8_t number) const
{
    return values().realValue(number);
}

const Field &DataMessage::storedField(size_t index) const
{
    // If makeFields throws, the flag stays unset and the next call tries again. The index is not
    // checked, so it must be below the layout's stored count.
    std::call_once(m_fieldsMade, [this] { makeFields(); });
    return m_fields[index];
}

void DataMessage::makeFields() const
{
    const FieldLayout &layout = *m_layout;
    // Filled locally and moved in at the end, so a failure halfway leaves m_fields empty for the
    // next attempt.
    std::vector<Field> fields;
    fields.reserve(layout.stored.size());
    for (const FieldLayout::Stored &stored : layout.stored) {
        if (layout.descriptor != nullptr)
            fields.emplace_back(*stored.info, int(stored.size));
        else
            fields.emplace_back(m_definition->genericInfo(stored.field), int(stored.size));
        fields.back().readAllFromBytes({fieldBytes() + stored.offset, stored.size}, endian());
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
    // A 48-byte body stays inline and a 49-byte one goes to the heap. The inline branch resets
    // m_heap because fieldBytes() picks the heap whenever it is set.
    if (m_bodySize > inlineBytes) {
        m_heap = std::make_unique_for_overwrite<uint8_t[]>(m_bodySize);
        std::copy_n(body.data(), m_bodySize, m_heap.get());
    } else {
        m_heap.reset();
        std::copy_n(body.data(), m_bodySize, m_inline.data());
    }
    // Developer bytes follow the field bytes in definition order: with 20 field bytes and
    // developer sizes 4 and 2, the slices start at 20 and 24.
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
        // Advances even when a size mismatch left the value unread, so the next developer field
        // starts at its own bytes.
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
