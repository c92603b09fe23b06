#pragma once

#include "fit_codec/field.h"
#include "fit_codec/message.h"

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace fit_codec {

struct FieldDefinition {
    uint8_t id = 0;
    uint8_t size = 0;
    BaseType type = BaseType::UInt8;
};

struct DeveloperFieldDefinition {
    uint8_t id = 0;
    uint8_t size = 0;
    uint8_t developerDataIndex = 0;
};

// Developer data index -> developer field number -> the field its description gave.
using DeveloperFieldMap = std::map<uint8_t, std::map<uint8_t, DeveloperField>>;

// The layout of the data records of one local type. Immutable once read; shared by the
// messages decoded with it.
class DefinitionMessage final : public Message {
public:
    // Reads the bytes right after the record header. Raises a range error when they are too few and
    // "Not a valid base type" for an unknown base type code.
    static std::shared_ptr<const DefinitionMessage> fromBytes(std::span<const uint8_t> bytes,
                                                              bool hasDeveloperFields);

    const std::vector<FieldDefinition> &fieldDefinitions() const { return m_fields; }
    const std::vector<DeveloperFieldDefinition> &developerFieldDefinitions() const
    {
        return m_developerFields;
    }
    const FieldDefinition *getFieldDefinition(uint8_t number) const;
    int definedDataSize() const { return m_dataSize; }
    // Field definitions with a size above 0: the most fields one record can fill.
    size_t sizedFieldCount() const { return m_sizedFields; }
    // For each developer field definition that has a description, a copy sized as defined here.
    std::vector<DeveloperField> getDeveloperFields(const DeveloperFieldMap &map) const;

    // The plain field of a generic message for the field definition at `index`: its shared
    // attributes, and an empty instance for when the record gives it no bytes.
    const std::shared_ptr<const FieldInfo> &genericInfo(size_t index) const { return m_genericInfos[index]; }
    const Field &emptyGenericField(size_t index) const { return m_genericEmpty[index]; }

    DefinitionMessage(int globalId, Endian endian, int size) : Message(globalId, endian, size) {}

private:
    std::vector<FieldDefinition> m_fields;
    std::vector<DeveloperFieldDefinition> m_developerFields;
    std::vector<std::shared_ptr<const FieldInfo>> m_genericInfos;
    std::vector<Field> m_genericEmpty;
    int m_dataSize = 0;
    size_t m_sizedFields = 0;
};

} // namespace fit_codec
