#pragma once

#include "training/fit/profile/base_type.h"

#include <cstdint>
#include <span>
#include <string_view>

// The FIT profile as constant tables: every message the codec knows with its fields and
// sub-fields. The tables are generated (generated/profile_tables.cpp) and looked up by binary
// search; nothing is built at start-up, so any thread may read them.
namespace fit::profile {

// A reference of a sub-field: it applies when field `field` of the same message holds one of `values`.
struct SubFieldRef {
    uint8_t field = 0;
    std::span<const int64_t> values;
};

// An alternative reading of a field. It changes only the scale and offset of decoding and encoding;
// the raw bytes are always read with the field's own base type.
struct SubFieldDef {
    std::string_view name;
    BaseType type = BaseType::UInt8;
    double scale = 1;
    double offset = 0;
    std::span<const SubFieldRef> refs;
};

struct FieldDef {
    uint8_t number = 0;
    std::string_view name;
    BaseType type = BaseType::UInt8;
    double scale = 1;
    double offset = 0;
    std::string_view units;
    std::string_view typeName;  // the profile type name; "date_time" rounds decoded values to integers
    std::span<const SubFieldDef> subFields;

    bool isDateTime() const { return typeName == "date_time"; }
    bool isScaled() const { return scale != 1 || offset != 0; }
};

struct MessageDef {
    uint16_t number = 0;
    std::string_view name;
    std::string_view className;
    bool writable = false;              // may be built empty for writing (fields growable)
    std::span<const FieldDef> fields;   // in profile order
    std::span<const uint8_t> byNumber;  // indices into `fields`, ordered by field number

    // Index into `fields` of the first field with that number, or -1.
    int indexOf(uint8_t fieldNumber) const;
    const FieldDef *field(uint8_t fieldNumber) const;
};

// All messages, ordered by global number.
std::span<const MessageDef> messages();
const MessageDef *findMessage(uint16_t globalNumber);
const MessageDef *findMessage(std::string_view name);

}  // namespace fit::profile
