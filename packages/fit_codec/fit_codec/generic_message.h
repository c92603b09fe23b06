#pragma once

#include "fit_codec/data_message.h"

namespace fit_codec {

// A message of a global number the profile does not know: one plain field ("field") per field
// definition, in definition order, with the definition's base type and no scale or offset.
class GenericMessage final : public DataMessage {
public:
    GenericMessage(std::shared_ptr<const DefinitionMessage> definition,
                   std::vector<DeveloperField> developerFields);

    std::vector<const Field *> fields() const override;
    const Field *getField(uint8_t number) const override;

    // A plain field for a field definition; raises the size error for a size its type cannot hold.
    static Field fromFieldDefinition(const FieldDefinition &definition);

private:
    const Field *fieldAt(size_t index) const;

    std::unique_ptr<FieldLayout> m_ownLayout; // for a definition of a profile message
};

} // namespace fit_codec
