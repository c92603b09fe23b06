#pragma once

#include "fit_codec/error.h"
#include "fit_codec/field.h"
#include "fit_codec/message.h"

#include <array>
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

struct MessageDescriptor;

// Where the fields of one definition's data records are kept, worked out once for the definition
// and followed by every record read with it. A stored field is one the record gives bytes.
struct FieldLayout {
    struct Stored {
        uint16_t field = 0;  // index in the profile's field list, or in the definition (generic)
        uint8_t size = 0;    // bytes the record gives it
        bool single = false; // holds one number (not a text): decoded straight from its bytes
        bool hasSubFields = false;
        BaseType type = BaseType::UInt8; // the attributes' type
        // A single integer of up to 32 bits (or a signed 64-bit one): its raw value is its bits,
        // sign-extended (shifted up by signShift and back, 0 for none), unless they are
        // `invalid`; its value is that with the attributes' scale and offset (or a sub-field's),
        // rounded for a date_time.
        bool integer = false;
        uint8_t width = 1; // bytes of one value of the type (1 for a text)
        uint8_t signShift = 0;
        uint64_t invalid = 0;
        bool dateTime = false;
        double valueScale = 1;
        double valueOffset = 0;
        bool plain = true;   // scale 1 and offset 0: the value is the raw value
        uint32_t offset = 0; // in the record body, of the last entry that fills it (its bytes hold)
        const FieldInfo *info = nullptr; // its attributes, which outlive the layout
    };
    const MessageDescriptor *descriptor = nullptr; // null for the generic layout
    std::vector<Stored> stored;
    std::vector<int16_t> storedOfEntry; // per field definition: the stored field its bytes fill, or -1
    uint32_t fieldBytes = 0;            // bytes of every field definition, filled or not
    // Field number -> 1 + its stored field (profile layout) or 1 + its first field definition
    // (generic layout); 0 for none.
    std::array<uint8_t, 256> byNumber{};

    // A profile message keeps one field per number, sized by the first definition entry of that
    // number; a later entry of another size, an entry of size 0, one the profile lacks or a size
    // its profile type cannot hold is skipped. A later entry of the same size refills the field.
    static FieldLayout forProfile(std::span<const FieldDefinition> definitions,
                                  const MessageDescriptor &descriptor);
    // A generic message keeps every entry of a size above 0 that its type can hold.
    static FieldLayout forGeneric(std::span<const FieldDefinition> definitions);
    // The layout of a definition without fields, for either kind of message.
    static const FieldLayout &empty();
};

// The plain field of a generic message for one field number and base type: its attributes and an
// empty instance. Made once for the program, when a definition first holds that number and type;
// every definition holding them shares it. Any thread.
struct GenericField {
    std::shared_ptr<const FieldInfo> info;
    Field empty;
    static const GenericField &of(uint8_t number, BaseType type);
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
    // The error fromBytes raises for these bytes, or none when they read: for a reader that
    // must not raise it.
    static std::optional<FitError> bytesError(std::span<const uint8_t> bytes, bool hasDeveloperFields);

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
    const std::shared_ptr<const FieldInfo> &genericInfo(size_t index) const
    {
        return GenericField::of(m_fields[index].id, m_fields[index].type).info;
    }
    const Field &emptyGenericField(size_t index) const
    {
        return GenericField::of(m_fields[index].id, m_fields[index].type).empty;
    }
    // The layout of the data records, worked out as the definition is read: as the profile
    // message of the global number, or as a generic message when the profile lacks it (its
    // descriptor then is null). Null for a definition without fields, which costs none.
    const FieldLayout *layout() const { return m_layout.get(); }

    DefinitionMessage(int globalId, Endian endian, int size) : Message(globalId, endian, size) {}

private:
    std::vector<FieldDefinition> m_fields;
    std::vector<DeveloperFieldDefinition> m_developerFields;
    std::unique_ptr<const FieldLayout> m_layout;
    int m_dataSize = 0;
    size_t m_sizedFields = 0;
};

} // namespace fit_codec
