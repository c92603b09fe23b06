#include "fit_codec/profile/messages/profile_message.h"

#include "fit_codec/error.h"
#include "fit_codec/profile/messages/generated/messages.h"

namespace fit_codec {

ProfileMessage::ProfileMessage(uint16_t globalNumber, std::shared_ptr<const DefinitionMessage> definition,
                               std::vector<DeveloperField> developerFields)
    : DataMessage(findDescriptor(globalNumber)->name, globalNumber, std::move(definition),
                  std::move(developerFields)),
      m_descriptor(findDescriptor(globalNumber))
{
    m_fields.reserve(definitionMessage()->sizedFieldCount());
}

std::vector<const Field *> ProfileMessage::fields() const
{
    std::vector<const Field *> out;
    out.reserve(m_descriptor->fields.size());
    for (size_t i = 0; i < m_descriptor->fields.size(); ++i) {
        const Field *found = &m_descriptor->emptyFields[i];
        for (const Field &f : m_fields)
            if (f.id() == m_descriptor->fields[i]->id) {
                found = &f;
                break;
            }
        out.push_back(found);
    }
    return out;
}

const Field *ProfileMessage::getField(uint8_t number) const
{
    for (const Field &f : m_fields)
        if (f.id() == number)
            return &f;
    const int index = m_descriptor->indexOf(number);
    return index < 0 ? nullptr : &m_descriptor->emptyFields[size_t(index)];
}

Field *ProfileMessage::fieldFor(size_t, const FieldDefinition &definition)
{
    const int index = m_descriptor->indexOf(definition.id);
    if (index < 0 || definition.size == 0)
        return nullptr; // not a field of this message (skipped), or given no bytes (absent)
    // The field's size is the one of the first definition entry with its number.
    const FieldDefinition *first = definitionMessage()->getFieldDefinition(definition.id);
    if (first != &definition && first->size != definition.size)
        return nullptr;
    Field *field = nullptr;
    try {
        Field sized(m_descriptor->fields[size_t(index)], int(definition.size));
        for (Field &f : m_fields)
            if (f.id() == definition.id)
                field = &(f = std::move(sized));
        if (field == nullptr)
            field = &m_fields.emplace_back(std::move(sized));
    } catch (const FitError &) {
        return nullptr; // a size the profile type cannot hold: this field reads absent
    }
    return field;
}

std::optional<Value> ProfileMessage::read(uint8_t number) const
{
    const Field *field = getField(number);
    if (field == nullptr || field->size() == 0)
        return std::nullopt;
    return field->getValue(field->getValidSubField(*this));
}

std::optional<int64_t> MonitoringMessage::steps() const
{
    const Field *activityType = getField(5);
    if (activityType == nullptr || activityType->size() == 0)
        return std::nullopt;
    const std::optional<int64_t> type = valueAsInteger(activityType->getValue());
    if (type != 6 && type != 1)
        return std::nullopt;
    return integerOf(3);
}

} // namespace fit_codec
