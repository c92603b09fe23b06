/*
 * Turns the bytes of a definition record into a field layout and back, and derives a layout from a
 * message about to be written. fromBytes and appendBytes mirror each other: a byte skipped on
 * reading and written as zero, the byte order, the global number in that order, a counted list of
 * three-byte fields, then optionally a counted list of three-byte developer fields. Parsing and
 * fromDataMessage both end in the constructor, which adds up the field sizes. supports compares
 * two layouts to tell whether one can carry data laid out for the other.
 */
#include "training/fit/codec/definition_message.h"

#include "training/fit/codec/data_message.h"

#include <string>

namespace fit {

// The flag is computed from the member, since the parameter has been moved from by then. This
// relies on m_developerFields being declared before m_developerFlag.
DefinitionMessage::DefinitionMessage(uint16_t globalId, Endian endian, std::vector<FieldDefinition> fields,
                                     std::vector<DeveloperFieldDefinition> developerFields)
    : m_globalId(globalId), m_endian(endian), m_fields(std::move(fields)),
      m_developerFields(std::move(developerFields)), m_developerFlag(!m_developerFields.empty())
{
    for (const FieldDefinition &f : m_fields)
        m_definedDataSize += f.size;
    for (const DeveloperFieldDefinition &f : m_developerFields)
        m_definedDataSize += f.size;
}

Result<DefinitionMessage> DefinitionMessage::fromBytes(std::span<const uint8_t> bytes, bool developerFlag,
                                                       bool unknownTypesAsBytes)
{
    if (bytes.size() < 5)
        return rangeError("Truncated definition: needs 5 bytes, " + std::to_string(bytes.size()) + " remain");
    const Endian endian = bytes[1] == 0 ? Endian::Little : Endian::Big;
    // The byte order read just before already applies here: bytes 0x00 0x14 give 20 when
    // big-endian and 0x1400 when little-endian.
    const uint16_t globalId = endian == Endian::Little ? uint16_t(bytes[2] | (bytes[3] << 8))
                                                       : uint16_t((bytes[2] << 8) | bytes[3]);
    const size_t count = bytes[4];
    size_t at = 5;
    // Checked once for the whole list, so the loop can index freely. With a count of 2 the content
    // needs 5 + 3 * 2 = 11 bytes.
    if (bytes.size() < at + 3 * count)
        return rangeError("Truncated definition: " + std::to_string(count) + " field definitions need " +
                          std::to_string(at + 3 * count) + " bytes, " + std::to_string(bytes.size()) + " remain");
    std::vector<FieldDefinition> fields;
    fields.reserve(count);
    int unknownTypes = 0;
    for (size_t i = 0; i < count; ++i, at += 3) {
        auto type = baseTypeFromCode(bytes[at + 2]);
        if (!type && unknownTypesAsBytes) {
            // The declared size is kept, so definedDataSize and the positions of later fields in a
            // data record stay right. appendBytes will write the Byte code for this field, not the
            // code that was read.
            type = BaseType::Byte;
            ++unknownTypes;
        }
        if (!type)
            return invalidArgument("Not a valid base type: value: " + std::to_string(bytes[at + 2]));
        fields.push_back({bytes[at], bytes[at + 1], *type});
    }
    std::vector<DeveloperFieldDefinition> developerFields;
    if (developerFlag) {
        if (bytes.size() < at + 1)
            return rangeError("Truncated definition: developer field count missing");
        const size_t devCount = bytes[at++];
        if (bytes.size() < at + 3 * devCount)
            return rangeError("Truncated definition: " + std::to_string(devCount) +
                              " developer field definitions need " + std::to_string(at + 3 * devCount) +
                              " bytes, " + std::to_string(bytes.size()) + " remain");
        developerFields.reserve(devCount);
        for (size_t i = 0; i < devCount; ++i, at += 3)
            developerFields.push_back({bytes[at], bytes[at + 1], bytes[at + 2]});
    }
    DefinitionMessage definition(globalId, endian, std::move(fields), std::move(developerFields));
    // The constructor derives the flag from the list, which gives false for an announced list of
    // zero entries. Restoring it keeps the count byte in size() and appendBytes.
    definition.m_developerFlag = developerFlag;
    definition.m_unknownTypes = unknownTypes;
    return definition;
}

DefinitionMessage DefinitionMessage::fromDataMessage(const DataMessage &message)
{
    std::vector<FieldDefinition> fields;
    for (const Field &f : message.fields()) {
        // An empty field takes no room in the data record, so it gets no entry. A field emptied
        // with Field::clear drops out here.
        if (f.size() != 0)
            fields.push_back({f.id(), uint8_t(f.size()), f.type()});
    }
    std::vector<DeveloperFieldDefinition> developerFields;
    for (const DeveloperField &d : message.developerFields()) {
        if (d.field.size() != 0)
            developerFields.push_back({d.field.id(), uint8_t(d.field.size()), d.developerDataIndex});
    }
    return DefinitionMessage(message.globalId(), message.endian(), std::move(fields), std::move(developerFields));
}

int DefinitionMessage::size() const
{
    int size = 5 + 3 * int(m_fields.size());
    // Two fields and an announced but empty developer list give 5 + 6 + 1 = 12.
    if (hasDeveloperFields())
        size += 1 + 3 * int(m_developerFields.size());
    return size;
}

// Returns the first match, or null when the number is absent. The pointer refers into m_fields and
// is valid no longer than this definition.
const FieldDefinition *DefinitionMessage::getFieldDefinition(uint8_t number) const
{
    for (const FieldDefinition &f : m_fields) {
        if (f.number == number)
            return &f;
    }
    return nullptr;
}

bool DefinitionMessage::supports(const DefinitionMessage &other) const
{
    if (m_globalId != other.m_globalId || m_endian != other.m_endian || m_fields.size() != other.m_fields.size() ||
        m_developerFields.size() != other.m_developerFields.size())
        return false;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const FieldDefinition &a = m_fields[i];
        const FieldDefinition &b = other.m_fields[i];
        // Position, number and type must agree, but this side may be larger because
        // Field::appendBytes pads with zeros. A 20-byte string field supports a 12-byte one, not
        // the reverse, so the relation is not symmetric.
        if (a.number != b.number || a.type != b.type || a.size < b.size)
            return false;
    }
    for (size_t i = 0; i < m_developerFields.size(); ++i) {
        const DeveloperFieldDefinition &a = m_developerFields[i];
        const DeveloperFieldDefinition &b = other.m_developerFields[i];
        if (a.number != b.number || a.size < b.size)
            return false;
    }
    return true;
}

void DefinitionMessage::appendBytes(std::vector<uint8_t> &out) const
{
    out.push_back(0);
    out.push_back(m_endian == Endian::Big ? 1 : 0);
    if (m_endian == Endian::Big) {
        out.push_back(uint8_t(m_globalId >> 8));
        out.push_back(uint8_t(m_globalId));
    } else {
        out.push_back(uint8_t(m_globalId));
        out.push_back(uint8_t(m_globalId >> 8));
    }
    out.push_back(uint8_t(m_fields.size()));
    for (const FieldDefinition &f : m_fields) {
        out.push_back(f.number);
        out.push_back(f.size);
        out.push_back(uint8_t(f.type));
    }
    // Must be the same condition as in size(), or the reported length and the bytes written would
    // differ. The record header is not written here, so its developer bit has to agree with
    // hasDeveloperFields().
    if (hasDeveloperFields()) {
        out.push_back(uint8_t(m_developerFields.size()));
        for (const DeveloperFieldDefinition &f : m_developerFields) {
            out.push_back(f.number);
            out.push_back(f.size);
            out.push_back(f.developerDataIndex);
        }
    }
}

}  // namespace fit
