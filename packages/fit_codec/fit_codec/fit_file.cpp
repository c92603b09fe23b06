#include "fit_codec/fit_file.h"

#include "fit_codec/error.h"
#include "fit_codec/profile/messages/generated/messages.h"
#include "fit_codec/profile/messages/message_factory.h"
#include "fit_codec/utils/crc.h"
#include "fit_codec/utils/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fit_codec {
namespace {

std::function<void(const std::string &)> &noticeSink()
{
    static std::function<void(const std::string &)> sink = [](const std::string &line) {
        std::fputs((line + "\n").c_str(), stdout);
    };
    return sink;
}

[[noreturn]] void rangeError(const std::string &what)
{
    throw FitError(ErrorKind::Range, "RangeError: " + what);
}

std::string trimmedWithoutNul(const std::string &text)
{
    std::string s;
    for (char c : text)
        if (c != '\0')
            s += c;
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    size_t a = 0, b = s.size();
    while (a < b && space(s[a]))
        ++a;
    while (b > a && space(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

std::string utf8Strict(std::span<const uint8_t> bytes)
{
    if (!utf8::isValid(bytes))
        throw FitError(ErrorKind::Format, "FormatError: the header's data type is not UTF-8");
    return std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// Reads the developer field that a field_description message describes into the map.
void defineDeveloperField(const FieldDescriptionMessage &message, DeveloperFieldMap &map)
{
    const auto valueOf = [&](uint8_t number) -> std::optional<Value> {
        const Field *f = message.getField(number);
        if (f == nullptr || f->size() == 0)
            return std::nullopt;
        return f->getValue();
    };
    const int index = int(valueAsInteger(valueOf(0)).value_or(0));
    const int number = int(valueAsInteger(valueOf(1)).value_or(0));
    const BaseType type = BaseTypeExtension::fromValue(int(valueAsInteger(valueOf(2)).value_or(0)));
    std::string name = valueAsText(valueOf(3)).value_or(std::string());
    const std::optional<double> scale = valueAsReal(valueOf(6));
    const std::optional<double> offset = valueAsReal(valueOf(7));
    std::string units = valueAsText(valueOf(8)).value_or(std::string());
    if (index < 0 || index > 255 || number < 0 || number > 255)
        return;
    auto &byNumber = map[uint8_t(index)];
    byNumber.erase(uint8_t(number));
    byNumber.emplace(uint8_t(number), DeveloperField(uint8_t(number), std::move(name), type, offset, scale, 0,
                                                     true, std::move(units), uint8_t(index)));
}

bool isEmpty(const DefinitionMessage &definition)
{
    return definition.fieldDefinitions().empty() && definition.developerFieldDefinitions().empty();
}

} // namespace

ProtocolVersion ProtocolVersion::fromBytes(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        rangeError("no protocol version byte");
    return {bytes[0] >> 4, bytes[0] & 0x0F};
}

ProfileVersion ProfileVersion::fromBytes(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 2)
        rangeError("no profile version bytes");
    const int v = bytes[0] | (bytes[1] << 8);
    return {v / 100, v % 100};
}

std::string ProfileVersion::text() const
{
    return std::to_string(major) + "." + std::to_string(minor);
}

FitFileHeader FitFileHeader::fromBytes(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        rangeError("empty header");
    if (bytes[0] != bytes.size())
        throw FitError(ErrorKind::Argument,
                       "Size " + std::to_string(bytes[0]) +
                           " does not match bytes length: " + std::to_string(bytes.size()));
    if (bytes.size() < 12)
        rangeError("header of " + std::to_string(bytes.size()) + " bytes is shorter than 12");
    FitFileHeader header;
    header.protocolVersion = ProtocolVersion::fromBytes(bytes.subspan(1, 1));
    header.profileVersion = ProfileVersion::fromBytes(bytes.subspan(2, 2));
    header.recordsLength = uint32_t(bytes[4]) | (uint32_t(bytes[5]) << 8) | (uint32_t(bytes[6]) << 16) |
                           (uint32_t(bytes[7]) << 24);
    std::string dataType = utf8Strict(bytes.subspan(8, 4));
    if (trimmedWithoutNul(dataType) == ".F") {
        if (bytes.size() < 14)
            rangeError("no header bytes 12-13 to complete the data type");
        dataType += utf8Strict(bytes.subspan(12, 2));
    }
    if (dataType != ".FIT")
        noticeSink()(".FIT not in header");
    if (bytes.size() == 14)
        header.crc = uint16_t(bytes[12] | (bytes[13] << 8));
    return header;
}

RecordHeader::RecordHeader(int localId, bool isDefinition, bool hasDeveloperFields, bool isTimeCompressed)
    : localId(localId), isDefinition(isDefinition), hasDeveloperFields(hasDeveloperFields),
      isTimeCompressed(isTimeCompressed)
{
    if (localId < 0 || localId > 15)
        throw FitError(ErrorKind::Argument, "Invalid argument (localId): " + std::to_string(localId));
}

RecordHeader RecordHeader::fromBytes(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        rangeError("no record header byte");
    const uint8_t b = bytes[0];
    if (b & 0x80)
        return RecordHeader((b >> 5) & 0x03, false, false, true);
    return RecordHeader(b & 0x0F, (b & 0x40) != 0, (b & 0x20) != 0, false);
}

void DefinitionMap::put(int localId, std::shared_ptr<const DefinitionMessage> definition)
{
    for (auto &entry : m_entries)
        if (entry.first == localId) {
            entry.second = std::move(definition);
            return;
        }
    m_entries.emplace_back(localId, std::move(definition));
}

namespace {
const std::shared_ptr<const DefinitionMessage> &noDefinition()
{
    static const std::shared_ptr<const DefinitionMessage> none;
    return none;
}
} // namespace

const std::shared_ptr<const DefinitionMessage> &DefinitionMap::get(int localId) const
{
    for (const auto &entry : m_entries)
        if (entry.first == localId)
            return entry.second;
    return noDefinition();
}

const std::shared_ptr<const DefinitionMessage> &DefinitionMap::first() const
{
    return m_entries.empty() ? noDefinition() : m_entries.front().second;
}

const Message &FitRecord::messageObject() const
{
    if (definition)
        return *definition;
    return *message;
}

FitRecord FitRecord::fromBytes(DefinitionMap &definitions, std::span<const uint8_t> bytes,
                               const DeveloperFieldMap &developerFields)
{
    RecordHeader header = RecordHeader::fromBytes(bytes);
    const std::span<const uint8_t> body = bytes.subspan(1);
    FitRecord record{header, nullptr, nullptr, 0};
    if (header.isDefinition) {
        record.definition = DefinitionMessage::fromBytes(body, header.hasDeveloperFields);
        record.length = 1 + record.definition->size();
        return record;
    }
    const std::shared_ptr<const DefinitionMessage> *found = &definitions.get(header.localId);
    if (!*found)
        found = &definitions.first();
    const std::shared_ptr<const DefinitionMessage> &definition = *found;
    if (!definition)
        throw FitError(ErrorKind::State,
                       "DefinitionMessage not defined for localId: " + std::to_string(header.localId));
    const size_t size = size_t(definition->definedDataSize());
    if (body.size() < size)
        rangeError("data record needs " + std::to_string(size) + " bytes, " + std::to_string(body.size()) +
                   " remain");
    std::vector<DeveloperField> developer = definition->getDeveloperFields(developerFields);
    record.message = DataMessage::fromBytes(definition, std::move(developer), body.first(size));
    record.length = int(1 + size);
    return record;
}

FitFile FitFile::fromBytes(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        rangeError("empty file");
    // Decoded records cost memory in proportion to the file; no wellness file comes near this.
    if (bytes.size() > maxFileSize)
        rangeError("file of " + std::to_string(bytes.size()) + " bytes is larger than the reader accepts");
    const size_t headerSize = bytes[0];
    if (headerSize > bytes.size())
        rangeError("file of " + std::to_string(bytes.size()) + " bytes is shorter than its header");
    FitFile file;
    file.m_header = FitFileHeader::fromBytes(bytes.first(headerSize));
    const size_t recordsStart = file.m_header.crc ? 14 : 12;
    size_t offset = recordsStart;

    // Records are at least two bytes; most are ten or more.
    file.m_records.reserve(std::min<size_t>(bytes.size() / 16 + 4, size_t(1) << 16));
    DefinitionMap definitions;
    DeveloperFieldMap developerFields;
    std::vector<uint16_t> emptyKept;   // message numbers of which an empty record is kept
    int64_t remaining = file.m_header.recordsLength;
    while (remaining >= 1) {
        if (offset >= bytes.size())
            rangeError("file ends before its records do");
        FitRecord record = FitRecord::fromBytes(definitions, bytes.subspan(offset), developerFields);
        if (record.header.isDefinition)
            definitions.put(record.header.localId, record.definition);
        else if (record.message->globalId() == FieldDescriptionMessage::globalNumber)
            if (const auto *description = dynamic_cast<const FieldDescriptionMessage *>(record.message.get()))
                defineDeveloperField(*description, developerFields);
        const size_t length = size_t(record.length);
        offset += length;
        remaining -= int64_t(length);
        if (!record.header.isDefinition && isEmpty(*record.message->definitionMessage())) {
            const uint16_t number = record.message->globalId();
            if (std::find(emptyKept.begin(), emptyKept.end(), number) != emptyKept.end())
                continue;
            emptyKept.push_back(number);
        }
        if (file.m_records.size() == maxRecords)
            rangeError("file holds more than " + std::to_string(maxRecords) + " records");
        file.m_records.push_back(std::move(record));
    }
    if (offset + 2 > bytes.size())
        rangeError("file ends before its CRC");
    // The CRC runs over the header, then over the records, which lie back to back. (Records of a
    // header longer than 14 bytes start inside it, so those bytes count twice.)
    const uint16_t crc =
        crc16(bytes.subspan(recordsStart, offset - recordsStart), crc16(bytes.first(headerSize), 0));
    const uint16_t stored = uint16_t(bytes[offset] | (bytes[offset + 1] << 8));
    if (stored != crc)
        throw FitError(ErrorKind::State, "File CRC mismatch: stored " + std::to_string(stored) +
                                             ", computed " + std::to_string(crc));
    return file;
}

void FitFile::setNoticeSink(std::function<void(const std::string &)> sink)
{
    noticeSink() = std::move(sink);
}

} // namespace fit_codec
