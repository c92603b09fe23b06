#pragma once

#include "fit_codec/definition_message.h"
#include "fit_codec/field.h"
#include "fit_codec/message.h"
#include "fit_codec/record_values.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace fit_codec {

// One decoded data record: its name, its fields and developer fields, and the definition it was
// read with. The record keeps the bytes of its fields and decodes a value when it is asked for
// (value(), plainValue()), following the definition's layout; field objects are made only when
// getField() or fields() is first called, and only for fields the record gives bytes (the others
// are shared empty instances). Built by the message factory, filled once by readFromBytes, then
// only read; reading from several threads at once is safe.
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

    // The first value of the field with that number, read with its valid sub-field; none when the
    // message lacks the field, the record gives it no bytes or the value is the invalid raw value.
    // The same as getField(number)->getValue(getValidSubField(...)), without making field objects.
    std::optional<Value> value(uint8_t number) const;
    // The same without sub-fields: getField(number)->getValue().
    std::optional<Value> plainValue(uint8_t number) const;
    // valueAsInteger(value(number)), valueAsReal(value(number)), valueAsInteger(plainValue(number)).
    std::optional<int64_t> integerValue(uint8_t number) const;
    std::optional<double> realValue(uint8_t number) const;
    std::optional<int64_t> plainInteger(uint8_t number) const;
    // The record's values, read in place from the bytes the message keeps; valid while it lives.
    RecordValues values() const { return RecordValues(*m_layout, fieldBytes(), endian()); }

    // Reads the record body (definedDataSize bytes) into the fields.
    void readFromBytes(std::span<const uint8_t> body);
    static std::unique_ptr<DataMessage> fromBytes(std::shared_ptr<const DefinitionMessage> definition,
                                                  std::vector<DeveloperField> developerFields,
                                                  std::span<const uint8_t> body);

protected:
    DataMessage(std::string_view name, int globalId, std::shared_ptr<const DefinitionMessage> definition,
                std::vector<DeveloperField> developerFields);

    // Sets how the record's bytes are read. Called once by the constructor of each message class.
    void layOut(const FieldLayout &layout) { m_layout = &layout; }
    const FieldLayout &layout() const { return *m_layout; }
    // The layout's stored field at `index`, made with every stored field on first use.
    const Field &storedField(size_t index) const;

private:
    const uint8_t *fieldBytes() const { return m_heap ? m_heap.get() : m_inline.data(); }
    void makeFields() const;

    // Most records are short: their bytes live in the message, so a record costs one allocation.
    static constexpr size_t inlineBytes = 48;

    std::string_view m_name; // static text
    std::shared_ptr<const DefinitionMessage> m_definition;
    std::vector<DeveloperField> m_developerFields;
    const FieldLayout *m_layout; // the definition's, or one its message class keeps
    uint32_t m_bodySize = 0;     // bytes of the fields, the layout's fieldBytes
    std::array<uint8_t, inlineBytes> m_inline{};
    std::unique_ptr<uint8_t[]> m_heap; // for a body longer than inlineBytes
    mutable std::once_flag m_fieldsMade;
    mutable std::vector<Field> m_fields; // the fields the record gives bytes, once made
};

} // namespace fit_codec
