#pragma once

#include "training/fit/codec/error.h"
#include "training/fit/profile/base_type.h"

#include <cstdint>
#include <span>
#include <vector>

namespace fit {

class DataMessage;

struct FieldDefinition {
    uint8_t number = 0;
    uint8_t size = 0;
    BaseType type = BaseType::UInt8;
    bool operator==(const FieldDefinition &) const = default;
};

struct DeveloperFieldDefinition {
    uint8_t number = 0;
    uint8_t size = 0;
    uint8_t developerDataIndex = 0;
    bool operator==(const DeveloperFieldDefinition &) const = default;
};

// The layout of the data records of one local message type: global number, byte order, fields.
// Immutable once made; data messages share it.
class DefinitionMessage {
public:
    DefinitionMessage() = default;
    DefinitionMessage(uint16_t globalId, Endian endian, std::vector<FieldDefinition> fields,
                      std::vector<DeveloperFieldDefinition> developerFields = {});

    // Reads the content after the record header byte; `developerFlag` is bit 5 of that header.
    // `bytes` may extend past the definition; only what it needs is read. A base type code the
    // format does not know fails, unless `unknownTypesAsBytes`: such a field is then kept as
    // plain bytes of its size (a profile field still reads with its profile type).
    static Result<DefinitionMessage> fromBytes(std::span<const uint8_t> bytes, bool developerFlag,
                                               bool unknownTypesAsBytes = false);
    // The definition that describes a message built for writing: its fields of non-zero size.
    static DefinitionMessage fromDataMessage(const DataMessage &message);

    uint16_t globalId() const { return m_globalId; }
    Endian endian() const { return m_endian; }
    const std::vector<FieldDefinition> &fieldDefinitions() const { return m_fields; }
    const std::vector<DeveloperFieldDefinition> &developerFieldDefinitions() const { return m_developerFields; }
    bool hasDeveloperFields() const { return !m_developerFields.empty() || m_developerFlag; }
    // Bytes of the content: 5 + 3 per field, and 1 + 3 per developer field when the developer
    // count byte is present.
    int size() const;
    // Bytes of the content of every data record it defines.
    int definedDataSize() const { return m_definedDataSize; }
    // Fields whose base type code was unknown and that were read as bytes.
    int unknownTypeCount() const { return m_unknownTypes; }
    const FieldDefinition *getFieldDefinition(uint8_t number) const;
    // Whether data written for `other` can be written with this definition.
    bool supports(const DefinitionMessage &other) const;
    void appendBytes(std::vector<uint8_t> &out) const;

    bool operator==(const DefinitionMessage &) const = default;

private:
    uint16_t m_globalId = 0;
    Endian m_endian = Endian::Little;
    std::vector<FieldDefinition> m_fields;
    std::vector<DeveloperFieldDefinition> m_developerFields;
    bool m_developerFlag = false;  // the record announced developer fields (maybe zero of them)
    int m_definedDataSize = 0;
    int m_unknownTypes = 0;
};

}  // namespace fit
