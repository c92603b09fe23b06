/*
 * Turns the bytes of a FIT file into a header and a list of records. FitFile::read takes both from
 * a RecordStream, pulling until next() gives no more, and each record then carries either a
 * definition or a data message. FitRecord::fromBytes is a separate route for a single record,
 * where the caller supplies the known definitions and developer fields. A header with another data
 * type only sends a line to a sink shared by the whole program, while a wrong header length raises
 * an error.
 */
#include "fit_codec/fit_file.h"

#include "fit_codec/error.h"
#include "fit_codec/record_stream.h"
#include "fit_codec/utils/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fit_codec {
namespace {

// Made on first use and handed out by reference, so setNoticeSink replaces the very function that
// header decoding calls.
std::function<void(const std::string &)> &noticeSink()
{
    static std::function<void(const std::string &)> sink = [](const std::string &line) {
        std::fputs((line + "\n").c_str(), stdout);
    };
    return sink;
}

// NULs are dropped first, wherever they stand, so white space in front of a trailing NUL is still
// trimmed.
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

} // namespace

ProtocolVersion ProtocolVersion::fromBytes(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        raiseRangeError("no protocol version byte");
    return {bytes[0] >> 4, bytes[0] & 0x0F};
}

ProfileVersion ProfileVersion::fromBytes(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 2)
        raiseRangeError("no profile version bytes");
    // Low byte first: 0x70 0x08 is 2160, which splits into major 21 and minor 60.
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
        raiseRangeError("empty header");
    // The first byte is the header's own length, so the caller must cut the span to exactly that
    // many bytes.
    if (bytes[0] != bytes.size())
        throw FitError(ErrorKind::Argument,
                       "Size " + std::to_string(bytes[0]) +
                           " does not match bytes length: " + std::to_string(bytes.size()));
    // Guards the fixed offsets below, which read up to byte 11 for any header.
    if (bytes.size() < 12)
        raiseRangeError("header of " + std::to_string(bytes.size()) + " bytes is shorter than 12");
    FitFileHeader header;
    header.protocolVersion = ProtocolVersion::fromBytes(bytes.subspan(1, 1));
    header.profileVersion = ProfileVersion::fromBytes(bytes.subspan(2, 2));
    header.recordsLength = uint32_t(bytes[4]) | (uint32_t(bytes[5]) << 8) | (uint32_t(bytes[6]) << 16) |
                           (uint32_t(bytes[7]) << 24);
    std::string dataType = utf8Strict(bytes.subspan(8, 4));
    if (trimmedWithoutNul(dataType) == ".F") {
        if (bytes.size() < 14)
            raiseRangeError("no header bytes 12-13 to complete the data type");
        dataType += utf8Strict(bytes.subspan(12, 2));
    }
    // Another data type is reported but not raised, so decoding goes on.
    if (dataType != ".FIT") {
        // One text for every file (its 18 characters would take a heap block per notice).
        static const std::string notice = ".FIT not in header";
        noticeSink()(notice);
    }
    if (bytes.size() == 14)
        header.crc = uint16_t(bytes[12] | (bytes[13] << 8));
    return header;
}

void RecordHeader::invalidLocalId(int localId)
{
    throw FitError(ErrorKind::Argument, "Invalid argument (localId): " + std::to_string(localId));
}

RecordHeader RecordHeader::fromBytes(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        raiseRangeError("no record header byte");
    return fromByte(bytes[0]);
}

void DefinitionMap::put(int localId, std::shared_ptr<const DefinitionMessage> definition)
{
    // Replacing in place keeps the entry's position, so first() still answers for the local type
    // defined earliest, with its newest definition.
    for (auto &entry : m_entries)
        if (entry.first == localId) {
            entry.second = std::move(definition);
            return;
        }
    m_entries.emplace_back(localId, std::move(definition));
}

namespace {
// A lasting null pointer, so that get and first can return a reference even when they find
// nothing.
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

// One of the two pointers must be set: without a definition, the message is dereferenced
// unchecked.
const Message &FitRecord::messageObject() const
{
    if (definition)
        return *definition;
    return *message;
}

// The map is only read here: the caller must put a returned definition into it before decoding the
// data records that depend on it.
FitRecord FitRecord::fromBytes(DefinitionMap &definitions, std::span<const uint8_t> bytes,
                               const DeveloperFieldMap &developerFields)
{
    // Raises on empty input, so the subspan after it has a byte to skip.
    RecordHeader header = RecordHeader::fromBytes(bytes);
    const std::span<const uint8_t> body = bytes.subspan(1);
    FitRecord record{header, nullptr, nullptr, 0};
    if (header.isDefinition) {
        record.definition = DefinitionMessage::fromBytes(body, header.hasDeveloperFields);
        record.length = 1 + record.definition->size();
        return record;
    }
    const std::shared_ptr<const DefinitionMessage> *found = &definitions.get(header.localId);
    // A local type without a definition borrows the earliest defined one, so the error below is
    // left for when that is missing too.
    if (!*found)
        found = &definitions.first();
    const std::shared_ptr<const DefinitionMessage> &definition = *found;
    if (!definition)
        raiseNoDefinition(header.localId);
    const size_t size = size_t(definition->definedDataSize());
    // Must come before first(size), whose behaviour is undefined when size exceeds the body.
    needDataBytes(size, body.size());
    std::vector<DeveloperField> developer = definition->getDeveloperFields(developerFields);
    record.message = DataMessage::fromBytes(definition, std::move(developer), body.first(size));
    // The header byte counts too: 20 data bytes give a length of 21.
    record.length = int(1 + size);
    return record;
}

FitFile FitFile::fromBytes(std::span<const uint8_t> bytes)
{
    return read(bytes, nullptr);
}

FitFile FitFile::fromBytes(std::span<const uint8_t> bytes, std::optional<FitError> &failure)
{
    return read(bytes, &failure);
}

FitFile FitFile::read(std::span<const uint8_t> bytes, std::optional<FitError> *failure)
{
    // The pointer alone picks the mode: null makes the stream raise its failures, otherwise it
    // keeps them for the caller.
    RecordStream stream(bytes,
                        failure != nullptr ? RecordStream::Failures::Keep : RecordStream::Failures::Raise);
    FitFile file;
    file.m_header = stream.header();
    // Records are at least two bytes; most are ten or more.
    file.m_records.reserve(std::min<size_t>(bytes.size() / 16 + 4, size_t(1) << 16));
    while (stream.next()) {
        // Only one of the two pointers is filled per record; messagesOf passes over definition
        // records by their null message.
        if (stream.isDefinition())
            file.m_records.push_back(
                FitRecord{stream.recordHeader(), stream.definition(), nullptr, stream.length()});
        else
            file.m_records.push_back(
                FitRecord{stream.recordHeader(), nullptr, stream.takeMessage(), stream.length()});
    }
    // Written on every normal return, so a value left from an earlier call does not survive.
    if (failure != nullptr)
        *failure = stream.failure();
    return file;
}

// The sink must hold a callable, since calling an empty std::function throws
// std::bad_function_call.
void FitFile::setNoticeSink(std::function<void(const std::string &)> sink)
{
    noticeSink() = std::move(sink);
}

} // namespace fit_codec
