// Decoding of FIT files: FitFile::fromBytes. Every size read from the file is checked against the
// bytes that really remain before it is used; nothing is allocated from a size in the file.
#include "training/fit/codec/fit_file.h"

#include "training/fit/codec/crc.h"

#include <array>
#include <cstdio>
#include <unordered_map>

namespace fit {
namespace {

constexpr uint16_t kFieldDescription = 206;

Error at(Error error, size_t offset)
{
    error.offset = offset;
    return error;
}

// Decoding stopped at `offset`, inside the record that starts there (or before the CRC). The
// file is cut short when it is shorter than its header says, or when that record runs past the
// records the header declares (`cutRecord`: a device that stopped writing inside its last record
// and then wrote the CRC): every record before it is whole. A whole file whose records claim
// more bytes than it has is damaged inside.
Error truncatedAt(Error error, size_t offset, uint64_t declaredEnd, size_t fileSize, bool cutRecord = false)
{
    error.offset = offset;
    error.truncated = declaredEnd > fileSize || cutRecord;
    return error;
}

std::string hex16(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// The state of decoding one part of a (possibly chained) file.
class PartDecoder {
public:
    PartDecoder(const std::shared_ptr<const std::vector<uint8_t>> &storage, FitFile &file,
                const FitFile::RecordVisitor *visit, size_t &recordCount, DecodeOptions options)
        : m_storage(storage), m_bytes(*storage), m_file(file), m_visit(visit), m_recordCount(recordCount),
          m_options(options)
    {
    }

    // Decodes the part starting at `pos`; on success `pos` is just past its CRC.
    Status run(size_t &pos);

private:
    Status registerDeveloperField(const DataMessage &description, size_t offset);
    // Makes m_layouts[local] the layout of the local type's data records, unless it is already.
    Status makeLayout(int local);
    // Follows the time of the records for compressed timestamps; `timestampIsDateTime`: the
    // message's field 253 is a date_time that a full timestamp sets.
    void noteTimestamp(FitRecord &record, bool timestampIsDateTime);

    const std::shared_ptr<const std::vector<uint8_t>> &m_storage;
    const std::vector<uint8_t> &m_bytes;
    FitFile &m_file;
    const FitFile::RecordVisitor *m_visit; // null: records are kept in m_file
    size_t &m_recordCount;                 // records decoded so far, of every part
    DecodeOptions m_options;
    std::array<std::shared_ptr<const DefinitionMessage>, 16> m_definitions{};
    std::array<std::shared_ptr<const detail::MessageLayout>, 16> m_layouts{};
    std::array<uint64_t, 16> m_layoutGeneration{};
    int m_firstLocal = -1;
    // Registered developer fields by (developer data index << 8 | field number).
    std::unordered_map<uint16_t, DeveloperField> m_developerFields;
    uint64_t m_generation = 1;
    std::optional<uint32_t> m_lastTimestamp;
};

Status PartDecoder::run(size_t &pos)
{
    const size_t n = m_bytes.size();
    if (pos >= n)
        return at(rangeError("Truncated header: no bytes at offset " + std::to_string(pos)), pos);
    const size_t headerSize = m_bytes[pos];
    const size_t available = n - pos;
    if (headerSize > available)
        return at(invalidArgument("Size " + std::to_string(headerSize) +
                                  " does not match bytes length: " + std::to_string(available)),
                  pos);
    std::string warning;
    auto header = FitFileHeader::fromBytes({m_bytes.data() + pos, headerSize}, &warning);
    if (!header)
        return at(header.error(), pos + header.error().offset);
    if (!warning.empty())
        m_file.warnings.push_back(warning);
    FitFilePart part;
    part.header = header.value();
    part.firstRecord = m_recordCount;
    size_t offset = pos + headerSize;
    uint64_t remaining = part.header.recordsLength;
    const uint64_t declaredEnd = offset + remaining + 2; // the records and the CRC

    // A record that runs past the declared records is read as the format reads it (the CRC then
    // follows it) only when that CRC holds; otherwise the device stopped inside that record.
    auto crcFollows = [&](size_t end) {
        return end + 2 <= n &&
               crc16({m_bytes.data() + pos, end - pos}) == uint16_t(m_bytes[end] | (m_bytes[end + 1] << 8));
    };
    auto cutInside = [&](size_t length) {
        return truncatedAt(rangeError("Truncated file: record at byte " + std::to_string(offset) + " needs " +
                                      std::to_string(length) + " bytes, " + std::to_string(n - offset) +
                                      " remain"),
                           offset, declaredEnd, n, length > remaining);
    };

    while (remaining > 0) {
        if (offset >= n)
            return truncatedAt(rangeError("Truncated file: " + std::to_string(remaining) +
                                          " bytes of records missing at byte " + std::to_string(offset)),
                               offset, declaredEnd, n);
        const RecordHeader header = RecordHeader::fromByte(m_bytes[offset]);
        const int local = header.localId;
        size_t length = 0;
        // Each record is made in one piece: its message is not assigned after the fact.
        const auto keep = [&](FitRecord &&record) -> Status {
            if (length > n - offset)
                return cutInside(length);
            ++m_recordCount;
            if (m_visit)
                (*m_visit)(record);
            else
                m_file.records.push_back(std::move(record));
            offset += length;
            remaining = length >= remaining ? 0 : remaining - length;
            return {};
        };
        if (header.isDefinition) {
            auto definition = DefinitionMessage::fromBytes({m_bytes.data() + offset + 1, n - offset - 1},
                                                           header.hasDeveloperFields, m_options.unknownTypesAsBytes);
            if (!definition) {
                // The definition is read from the rest of the file: too few bytes means the file ends in it.
                if (definition.error().kind == ErrorKind::Range)
                    return truncatedAt(definition.error(), offset, declaredEnd, n, true);
                return at(definition.error(), offset);
            }
            length = 1 + size_t(definition.value().size());
            if (length > remaining && !crcFollows(offset + length))
                return cutInside(length);
            if (const int unknown = definition.value().unknownTypeCount(); unknown > 0)
                m_file.warnings.push_back("A definition of message " +
                                          std::to_string(definition.value().globalId()) + " at byte " +
                                          std::to_string(offset) + " gives " + std::to_string(unknown) +
                                          " field(s) a base type the format does not know; read as bytes");
            FitRecord record{header, std::make_shared<const DefinitionMessage>(std::move(definition).value()), {}};
            m_definitions[size_t(local)] = record.definition;
            m_layouts[size_t(local)].reset();
            if (m_firstLocal < 0)
                m_firstLocal = local;
            if (Status s = keep(std::move(record)); !s)
                return s;
            continue;
        }
        int used = local;
        if (!m_definitions[size_t(used)]) {
            if (m_firstLocal < 0)
                return at(stateError("DefinitionMessage not defined for localId: " + std::to_string(local)), offset);
            used = m_firstLocal;
        }
        length = 1 + size_t(m_definitions[size_t(used)]->definedDataSize());
        if (length > n - offset || (length > remaining && !crcFollows(offset + length)))
            return cutInside(length);
        if (Status s = makeLayout(used); !s)
            return at(s.error(), offset);
        const std::shared_ptr<const detail::MessageLayout> &made = m_layouts[size_t(used)];
        FitRecord record{header, nullptr, DataMessage::decoded(made, m_storage, offset + 1)};
        noteTimestamp(record, made->timestampIsDateTime);
        if (record.message.globalId() == kFieldDescription) {
            if (Status s = registerDeveloperField(record.message, offset); !s)
                return s;
        }
        if (Status s = keep(std::move(record)); !s)
            return s;
    }

    if (n - offset < 2)
        return truncatedAt(
            rangeError("Truncated file: the file CRC at byte " + std::to_string(offset) + " is missing"),
            offset, declaredEnd, n);
    // The header and the records lie back to back: one pass over them gives the file's CRC.
    const uint16_t crc = crc16({m_bytes.data() + pos, offset - pos});
    const uint16_t stored = uint16_t(m_bytes[offset] | (m_bytes[offset + 1] << 8));
    if (stored != crc) {
        Error mismatch =
            at(stateError("CRC mismatch: calculated " + hex16(crc) + ", stored " + hex16(stored)), offset);
        mismatch.crcMismatch = true;
        return mismatch;
    }
    part.crc = stored;
    part.recordCount = m_recordCount - part.firstRecord;
    m_file.parts.push_back(part);
    pos = offset + 2;
    return {};
}

Status PartDecoder::makeLayout(int local)
{
    const auto &definition = m_definitions[size_t(local)];
    auto &cached = m_layouts[size_t(local)];
    const bool usesDeveloperFields = !definition->developerFieldDefinitions().empty();
    if (cached && (!usesDeveloperFields || m_layoutGeneration[size_t(local)] == m_generation))
        return {};
    // The registered fields this definition names, in its order (so the factory finds each at once).
    std::vector<DeveloperField> named;
    named.reserve(definition->developerFieldDefinitions().size());
    for (const DeveloperFieldDefinition &d : definition->developerFieldDefinitions()) {
        const auto it = m_developerFields.find(uint16_t(d.developerDataIndex << 8 | d.number));
        if (it != m_developerFields.end())
            named.push_back(it->second);
    }
    auto made = MessageFactory::layoutFor(definition, named, m_storage);
    if (!made)
        return made.error();
    cached = std::move(made).value();
    m_layoutGeneration[size_t(local)] = m_generation;
    return {};
}

void PartDecoder::noteTimestamp(FitRecord &record, bool timestampIsDateTime)
{
    DataMessage &message = record.message;
    if (record.header.isTimeCompressed) {
        if (m_lastTimestamp) {
            const uint32_t last = *m_lastTimestamp;
            const uint32_t offset = record.header.timeOffsetSeconds;
            uint32_t ts = (last & ~uint32_t(0x1F)) + offset;
            if (offset < (last & 0x1F))
                ts += 0x20;
            m_lastTimestamp = ts;
            message.setImpliedTimestamp((int64_t(ts) + kFitEpochSeconds) * 1000);
        }
        return;
    }
    if (!timestampIsDateTime)
        return;
    if (const auto seconds = message.timestampSeconds())
        m_lastTimestamp = *seconds;
}

Status PartDecoder::registerDeveloperField(const DataMessage &description, size_t offset)
{
    const auto index = description.getInteger(0).value_or(0);
    const auto number = description.getInteger(1).value_or(0);
    const auto code = description.getInteger(2).value_or(0);
    const auto type = baseTypeFromCode(uint8_t(code));
    if (!type || code < 0 || code > 255)
        return at(invalidArgument("Not a valid base type: value: " + std::to_string(code)), offset);
    auto field = Field::create(uint8_t(number), "field_description", *type, description.getReal(6),
                               description.getReal(7), "", 0, true);
    if (!field)
        return at(field.error(), offset);
    const uint16_t key = uint16_t(uint8_t(index) << 8 | uint8_t(number));
    m_developerFields.insert_or_assign(key, DeveloperField{uint8_t(index), std::move(field).value()});
    ++m_generation;
    return {};
}

// Whether a further FIT file follows at `pos`: a header size of 12 or more and ".FIT" in place.
bool chainedFileAt(const std::vector<uint8_t> &bytes, size_t pos)
{
    if (bytes.size() - pos < 12 || bytes[pos] < 12)
        return false;
    return bytes[pos + 8] == '.' && bytes[pos + 9] == 'F' && bytes[pos + 10] == 'I' && bytes[pos + 11] == 'T';
}

Result<FitFile> decodeParts(std::vector<uint8_t> &&bytes, const FitFile::RecordVisitor *visit,
                            DecodeOptions options)
{
    const auto storage = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    FitFile file;
    // Records are at least two bytes; most are ten or more.
    if (!visit)
        file.records.reserve(std::min<size_t>(storage->size() / 16 + 4, size_t(1) << 16));
    size_t pos = 0;
    size_t recordCount = 0;
    do {
        PartDecoder part(storage, file, visit, recordCount, options);
        if (Status s = part.run(pos); !s)
            return s.error();
    } while (pos < storage->size() && chainedFileAt(*storage, pos));
    file.header = file.parts.front().header;
    file.crc = file.parts.front().crc;
    return file;
}

}  // namespace

Result<FitFile> FitFile::fromBytes(std::span<const uint8_t> bytes)
{
    return fromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

Result<FitFile> FitFile::fromBytes(std::vector<uint8_t> &&bytes)
{
    return decodeParts(std::move(bytes), nullptr, {});
}

Result<FitFile> FitFile::decode(std::vector<uint8_t> &&bytes, const RecordVisitor &visit,
                                DecodeOptions options)
{
    return decodeParts(std::move(bytes), &visit, options);
}

}  // namespace fit
