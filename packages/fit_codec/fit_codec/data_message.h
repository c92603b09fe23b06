#pragma once

#include "fit_codec/definition_message.h"
#include "fit_codec/field.h"
#include "fit_codec/message.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace fit_codec {

// One decoded data record: its name, its fields and developer fields, and the definition it was
// read with. Only fields that the record gives bytes are stored; the others are shared empty
// instances, so a record costs memory in proportion to its bytes. Built by the message factory,
// filled once by readFromBytes, then only read.
class DataMessage : public Message {
public:
    std::string_view name() const { return m_name; }
    const std::shared_ptr<const DefinitionMessage> &definitionMessage() const { return m_definition; }
    const std::vector<DeveloperField> &developerFields() const { return m_developerFields; }

    // Every field of the message in list order (for a profile message, every profile field).
    virtual std::vector<const Field *> fields() const = 0;
    // The first field with that number, or null.
    virtual const Field *getField(uint8_t number) const = 0;
    const DeveloperField *getDeveloperField(uint8_t developerDataIndex, uint8_t number) const;

    // Reads the record body (definedDataSize bytes) into the fields.
    void readFromBytes(std::span<const uint8_t> body);
    static std::unique_ptr<DataMessage> fromBytes(std::shared_ptr<const DefinitionMessage> definition,
                                                  std::vector<DeveloperField> developerFields,
                                                  std::span<const uint8_t> body);

protected:
    DataMessage(std::string_view name, int globalId, std::shared_ptr<const DefinitionMessage> definition,
                std::vector<DeveloperField> developerFields);

    // Sets where the record's bytes go: `fields` are the layout's stored fields, sized, in order.
    // Called once by the constructor of each message class.
    void layOut(const FieldLayout &layout, std::vector<Field> &&fields);
    const FieldLayout &layout() const { return *m_layout; }
    const Field &storedField(size_t index) const { return m_fields[index]; }

private:
    std::string_view m_name; // static text
    std::shared_ptr<const DefinitionMessage> m_definition;
    std::vector<DeveloperField> m_developerFields;
    const FieldLayout *m_layout; // the definition's, or one its message class keeps
    std::vector<Field> m_fields; // the fields the record gives bytes
};

} // namespace fit_codec
