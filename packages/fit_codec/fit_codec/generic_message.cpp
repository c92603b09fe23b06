#include "fit_codec/generic_message.h"

#include "fit_codec/error.h"

namespace fit_codec {

GenericMessage::GenericMessage(std::shared_ptr<const DefinitionMessage> definition,
                               std::vector<DeveloperField> developerFields)
    : DataMessage("generic", definition->globalId(), definition, std::move(developerFields))
{
}

Field GenericMessage::fromFieldDefinition(const FieldDefinition &definition)
{
    return Field(definition.id, "field", definition.type, std::nullopt, std::nullopt, definition.size, false);
}

const Field *GenericMessage::fieldAt(size_t index) const
{
    for (size_t k = 0; k < m_definitionOf.size(); ++k)
        if (m_definitionOf[k] == index)
            return &m_fields[k];
    return &definitionMessage()->emptyGenericField(index);
}

std::vector<const Field *> GenericMessage::fields() const
{
    std::vector<const Field *> out;
    const size_t n = definitionMessage()->fieldDefinitions().size();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(fieldAt(i));
    return out;
}

const Field *GenericMessage::getField(uint8_t number) const
{
    const std::vector<FieldDefinition> &defs = definitionMessage()->fieldDefinitions();
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].id == number)
            return fieldAt(i);
    return nullptr;
}

Field *GenericMessage::fieldFor(size_t index, const FieldDefinition &definition)
{
    if (definition.size == 0)
        return nullptr;
    try {
        m_fields.emplace_back(definitionMessage()->genericInfo(index), int(definition.size));
    } catch (const FitError &) {
        return nullptr; // a size its type cannot hold: the field reads absent
    }
    m_definitionOf.push_back(uint8_t(index));
    return &m_fields.back();
}

} // namespace fit_codec
