/*
 * Walks the records of a FIT file in order, one per call of next(), while keeping the running CRC,
 * the current definition of each local type and the developer fields described so far. A
 * definition record fills a slot; a data record picks its slot and is then read in place or made
 * into a message. Failures found on the way go through fail(), which throws or ends the stream.
 * Once the records are used up, the stored CRC is compared one time.
 */
#include "fit_codec/record_stream.h"

#include "fit_codec/error.h"
#include "fit_codec/profile/messages/generated/messages.h"
#include "fit_codec/utils/crc.h"

#include <algorithm>

namespace fit_codec {
namespace {

// Reads the developer field that a field_description record describes into the map. Each value
// is its field's first value (none for a field the record gives no bytes), read in place: what
// the field objects of its FieldDescriptionMessage give.
void defineDeveloperField(const RecordValues &message, DeveloperFieldMap &map)
{
    const auto valueOf = [&](uint8_t number) { return message.plainValue(number); };
    const int index = int(valueAsInteger(valueOf(0)).value_or(0));
    const int number = int(valueAsInteger(valueOf(1)).value_or(0));
    const BaseType type = BaseTypeExtension::fromValue(int(valueAsInteger(valueOf(2)).value_or(0)));
    std::string name = valueAsText(valueOf(3)).value_or(std::string());
    const std::optional<double> scale = valueAsReal(valueOf(6));
    const std::optional<double> offset = valueAsReal(valueOf(7));
    std::string units = valueAsText(valueOf(8)).value_or(std::string());
    // Checked before the casts to uint8_t: an index of 256 would otherwise wrap to 0 and replace
    // that entry's field.
    if (index < 0 || index > 255 || number < 0 || number > 255)
        return;
    auto &byNumber = map[uint8_t(index)];
    // emplace leaves an existing key alone, so the old entry is erased first and a later
    // description of the same field replaces the earlier one.
    byNumber.erase(uint8_t(number));
    byNumber.emplace(uint8_t(number), DeveloperField(uint8_t(number), std::move(name), type, offset, scale, 0,
                                                     true, std::move(units), uint8_t(index)));
}

// Counts definitions, not bytes: a definition whose only field has size 0 is not empty.
bool isEmpty(const DefinitionMessage &definition)
{
    return definition.fieldDefinitions().empty() && definition.developerFieldDefinitions().empty();
}

} // namespace

FitError rangeError(const std::string &what)
{
    return FitError(ErrorKind::Range, "RangeError: " + what);
}

FitError noDefinitionError(int localId)
{
    return FitError(ErrorKind::State,
                    "DefinitionMessage not defined for localId: " + std::to_string(localId));
}

FitError dataBytesError(size_t size, size_t remaining)
{
    return rangeError("data record needs " + std::to_string(size) + " bytes, " + std::to_string(remaining) +
                      " remain");
}

void raiseRangeError(const std::string &what)
{
    throw rangeError(what);
}

void raiseNoDefinition(int localId)
{
    throw noDefinitionError(localId);
}

void needDataBytes(size_t size, size_t remaining)
{
    if (remaining < size)
        throw dataBytesError(size, remaining);
}

RecordStream::RecordStream(std::span<const uint8_t> bytes, Failures failures)
    : m_bytes(bytes), m_failures(failures)
{
    if (bytes.empty())
        raiseRangeError("empty file");
    // Decoded records cost memory in proportion to the file; no wellness file comes near this.
    if (bytes.size() > FitFile::maxFileSize)
        raiseRangeError("file of " + std::to_string(bytes.size()) +
                        " bytes is larger than the reader accepts");
    const size_t headerSize = bytes[0];
    if (headerSize > bytes.size())
        raiseRangeError("file of " + std::to_string(bytes.size()) + " bytes is shorter than its header");
    m_header = FitFileHeader::fromBytes(bytes.first(headerSize));
    m_recordsStart = m_header.crc ? 14 : 12;
    m_offset = m_recordsStart;
    // The length the header declares is not compared with the file here; next() checks the bytes
    // record by record.
    m_remaining = m_header.recordsLength;
    // The CRC runs over the header, then over the records, which lie back to back. (Records of a
    // header longer than 14 bytes start inside it, so those bytes count twice.)
    m_crc = crc16(bytes.first(headerSize), 0);
}

bool RecordStream::next()
{
    // Drops a message that was made for the previous record but never taken.
    if (m_message)
        m_message.reset();
    while (m_remaining >= 1) {
        if (m_offset >= m_bytes.size())
            return fail(rangeError("file ends before its records do"));
        const uint8_t *at = m_bytes.data() + m_offset;
        // Bounded by the end of the file, not by the declared record length, so a last record may
        // run past that length and leave m_remaining negative, which also ends the loop.
        const size_t left = m_bytes.size() - m_offset - 1; // after the header byte
        m_record = RecordHeader::fromByte(*at);
        if (m_record.isDefinition) {
            if (!readDefinition(at, left))
                return false;
        } else {
            m_slot = &m_slots[size_t(m_record.localId)];
            if (!m_slot->definition) {
                if (m_firstLocal < 0)
                    return fail(noDefinitionError(m_record.localId));
                m_slot = &m_slots[size_t(m_firstLocal)];
            }
            const size_t size = m_slot->dataSize;
            if (left < size)
                return fail(dataBytesError(size, left));
            m_body = at + 1;
            // Counts the header byte too: a body of 20 bytes moves the offset on by 21.
            m_length = int(1 + size);
            // Made before the record's own description is stored below, so its developer fields
            // are looked up among those described by earlier records.
            if (m_slot->made)
                makeMessage();
            if (m_slot->number == FieldDescriptionMessage::globalNumber)
                defineDeveloperField(values(), m_developerFields);
        }
        // The CRC runs on as the records are read (the same CRC as over all of them at once).
        m_crc = crc16({at, size_t(m_length)}, m_crc);
        m_offset += size_t(m_length);
        m_remaining -= m_length;
        // Tested after the CRC and offset have moved on, because a skipped record still occupies
        // bytes in the file. The first empty record of each message number is kept.
        if (!m_record.isDefinition && m_slot->empty) {
            // A data record without any field says nothing its copies do not.
            const uint16_t number = m_slot->number;
            if (std::find(m_emptyKept.begin(), m_emptyKept.end(), number) != m_emptyKept.end())
                continue;
            m_emptyKept.push_back(number);
        }
        // Definitions count towards the limit as well as data records; skipped empty records do
        // not.
        if (m_kept == FitFile::maxRecords)
            return fail(
                rangeError("file holds more than " + std::to_string(FitFile::maxRecords) + " records"));
        ++m_kept;
        return true;
    }
    if (!m_done) {
        // Set before the check, so later calls return false without comparing the CRC again.
        m_done = true;
        return checkCrc();
    }
    return false;
}

bool RecordStream::fail(FitError error)
{
    if (m_failures == Failures::Raise)
        throw error;
    m_failure = std::move(error);
    // With nothing remaining and m_done set, the next call enters neither the loop nor the CRC
    // check, and the first failure stays the one kept.
    m_remaining = 0;
    m_done = true;
    return false;
}

// Relies on m_slot and m_body, so the record read last must be a data record. Developer fields are
// resolved against the map as it stands at this moment.
void RecordStream::makeMessage()
{
    const size_t size = m_slot->dataSize;
    m_message = DataMessage::fromBytes(
        m_slot->definition, m_slot->definition->getDeveloperFields(m_developerFields), {m_body, size});
}

bool RecordStream::readDefinition(const uint8_t *at, size_t left)
{
    // Asked for as a value first, so that in Keep mode bad bytes reach fail() without an exception
    // being thrown.
    if (std::optional<FitError> error =
            DefinitionMessage::bytesError({at + 1, left}, m_record.hasDeveloperFields))
        return fail(std::move(*error));
    std::shared_ptr<const DefinitionMessage> definition =
        DefinitionMessage::fromBytes({at + 1, left}, m_record.hasDeveloperFields);
    m_length = 1 + definition->size();
    const int local = m_record.localId;
    Slot &slot = m_slots[size_t(local)];
    // values() dereferences the layout, so a definition without one gets the shared empty layout
    // instead of null.
    slot.layout = definition->layout() ? definition->layout() : &FieldLayout::empty();
    slot.dataSize = uint32_t(definition->definedDataSize());
    slot.number = definition->globalId();
    slot.endian = definition->endian();
    slot.empty = isEmpty(*definition);
    slot.made = !definition->developerFieldDefinitions().empty();
    // Comes last because the lines above still read from the local pointer. Replacing the
    // definition together with its layout keeps the slot consistent when a local type is defined
    // again.
    slot.definition = std::move(definition);
    if (m_firstLocal < 0)
        m_firstLocal = local;
    m_slot = &slot;
    return true;
}

std::unique_ptr<DataMessage> RecordStream::takeMessage()
{
    // Data records without developer fields get their message here, on demand.
    if (!m_message)
        makeMessage();
    return std::move(m_message);
}

bool RecordStream::checkCrc()
{
    if (m_offset + 2 > m_bytes.size())
        return fail(rangeError("file ends before its CRC"));
    // The CRC is stored low byte first: bytes 0x34 0x12 give 0x1234.
    const uint16_t stored = uint16_t(m_bytes[m_offset] | (m_bytes[m_offset + 1] << 8));
    if (stored != m_crc)
        return fail(FitError(ErrorKind::State, "File CRC mismatch: stored " + std::to_string(stored) +
                                                   ", computed " + std::to_string(m_crc)));
    // False on a match too, since next() returns this result and no record is left to give.
    return false;
}

} // namespace fit_codec
