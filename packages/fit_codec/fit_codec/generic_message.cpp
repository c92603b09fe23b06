/*
 * Gives every field definition of a message a plain field, whether or not the record stored a
 * value for it. The constructor settles the layout once, and the lookups by position and by number
 * both go through it to fieldAt.
 */
#include "fit_codec/generic_message.h"

#include "fit_codec/error.h"

namespace fit_codec {

GenericMessage::GenericMessage(std::shared_ptr<const DefinitionMessage> definition,
                               std::vector<DeveloperField> developerFields)
    : DataMessage("generic", definition->globalId(), definition, std::move(developerFields))
{
    const FieldLayout *layout = definitionMessage()->layout();
    if (layout == nullptr) {
        layout = &FieldLayout::empty();
    } else if (layout->descriptor != nullptr) {
        // A layout with a descriptor is not used for plain fields, so a generic one is built. The
        // member keeps it alive for the later lookups.
        m_ownLayout =
            std::make_unique<FieldLayout>(FieldLayout::forGeneric(definitionMessage()->fieldDefinitions()));
        layout = m_ownLayout.get();
    }
    layOut(*layout);
}

Field GenericMessage::fromFieldDefinition(const FieldDefinition &definition)
{
    return Field(definition.id, "field", definition.type, std::nullopt, std::nullopt, definition.size, false);
}

const Field *GenericMessage::fieldAt(size_t index) const
{
    // A negative index means nothing is stored, and the definition's empty field stands in.
    const int16_t stored = layout().storedOfEntry[index];
    return stored >= 0 ? &storedField(size_t(stored)) : &definitionMessage()->emptyGenericField(index);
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
    // Entries are kept plus one, so 0 means no such field and 3 means index 2.
    const uint8_t entry = layout().byNumber[number];
    return entry != 0 ? fieldAt(entry - 1u) : nullptr;
}

} // namespace fit_codec
