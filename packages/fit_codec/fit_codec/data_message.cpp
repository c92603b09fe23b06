#include "fit_codec/data_message.h"

#include "fit_codec/error.h"
#include "fit_codec/profile/messages/message_factory.h"

namespace fit_codec {

DataMessage::DataMessage(std::string_view name, int globalId,
                         std::shared_ptr<const DefinitionMessage> definition,
                         std::vector<DeveloperField> developerFields)
    : Message(globalId, definition->endian(), 0), m_name(name), m_definition(std::move(definition)),
      m_developerFields(std::move(developerFields)), m_layout(&FieldLayout::empty())
{
}

void DataMessage::layOut(const FieldLayout &layout, std::vector<Field> &&fields)
{
    m_layout = &layout;
    m_fields = std::move(fields);
}

const DeveloperField *DataMessage::getDeveloperField(uint8_t developerDataIndex, uint8_t number) const
{
    for (const DeveloperField &f : m_developerFields)
        if (f.developerDataIndex() == developerDataIndex && f.id() == number)
            return &f;
    return nullptr;
}

void DataMessage::readFromBytes(std::span<const uint8_t> body)
{
    const auto tooShort = [&] {
        throw FitError(ErrorKind::Range,
                       "RangeError: record body of " + std::to_string(body.size()) + " bytes is too short");
    };
    // Field definitions are read in order and the first that runs past the body fails: the fills
    // before it are read, and an entry without a field that runs past fails as well.
    for (const FieldLayout::Fill &fill : m_layout->fills) {
        if (fill.offset + fill.size > body.size())
            tooShort();
        m_fields[fill.stored].readAllFromBytes(body.subspan(fill.offset, fill.size), endian());
    }
    if (m_layout->fieldBytes > body.size())
        tooShort();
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
