/*
 * Converts FIT headers and whole files between structs and bytes. Reading a header checks its
 * length before any fixed offset is touched. Writing goes part by part: the records are encoded
 * into a body first, because the header in front stores the body's length, and a CRC over header
 * and body closes the part. Multi-byte numbers are put together and taken apart by shifts, low
 * byte first, so the host's byte order plays no role.
 */
#include "training/fit/codec/fit_file.h"

#include "training/fit/codec/crc.h"

#include <algorithm>

namespace fit {
namespace {

bool isValidUtf8(std::span<const uint8_t> bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t c = bytes[i];
        int extra = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : -1;
        // Rejects a stray continuation byte, the overlong leads 0xC0 and 0xC1, and a sequence cut
        // off by the end: in 4 bytes, a three-byte lead at index 2 gives 2 + 2 >= 4. The added 1
        // keeps a plain character in the last position valid.
        if (extra < 0 || (extra == 1 && c < 0xC2) || i + size_t(extra) >= bytes.size() + (extra == 0 ? 1 : 0))
            return false;
        for (int k = 1; k <= extra; ++k) {
            if (i + size_t(k) >= bytes.size() || (bytes[i + size_t(k)] & 0xC0) != 0x80)
                return false;
        }
        i += size_t(extra) + 1;
    }
    return true;
}

std::string trimmedWithoutNul(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        if (c != '\0')
            out.push_back(c);
    }
    const auto notSpace = [](unsigned char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; };
    const auto begin = std::find_if(out.begin(), out.end(), notSpace);
    // base() points one past the last kept character. For blank or empty text, begin is not before
    // end, so the result is empty.
    const auto end = std::find_if(out.rbegin(), out.rend(), notSpace).base();
    return begin < end ? std::string(begin, end) : std::string();
}

} // namespace

Result<FitFileHeader> FitFileHeader::fromBytes(std::span<const uint8_t> bytes, std::string *warning)
{
    if (bytes.empty())
        return rangeError("Truncated header: the file is empty");
    if (bytes[0] != bytes.size())
        return invalidArgument("Size " + std::to_string(bytes[0]) +
                               " does not match bytes length: " + std::to_string(bytes.size()));
    // Bytes 0 to 11 are read by fixed index below, so a shorter header must stop here.
    if (bytes.size() < 12)
        return rangeError("Header size " + std::to_string(bytes.size()) + " is below 12");
    FitFileHeader h;
    h.size = bytes[0];
    h.protocolVersion = ProtocolVersion::fromByte(bytes[1]);
    // Bytes 0x74 0x08 make 2164, which splits into profile 21.64.
    h.profileVersion = ProfileVersion::fromValue(uint16_t(bytes[2] | (bytes[3] << 8)));
    h.recordsLength = uint32_t(bytes[4]) | (uint32_t(bytes[5]) << 8) | (uint32_t(bytes[6]) << 16) |
                      (uint32_t(bytes[7]) << 24);
    if (!isValidUtf8(bytes.subspan(8, 4)))
        return Error{ErrorKind::Format, "Header data type is not valid UTF-8", 8};
    h.dataType.assign(reinterpret_cast<const char *>(bytes.data() + 8), 4);
    // Padding counts as absent here, so ".F" followed by two NULs matches. The text then grows to
    // at least six characters and still ends in the warning.
    if (trimmedWithoutNul(h.dataType) == ".F") {
        if (bytes.size() < 14)
            return rangeError("Truncated header: data type \".F\" continues past a 12-byte header");
        // These are the header CRC bytes of a 14-byte header: anything but text only leads to the warning.
        for (const uint8_t c : bytes.subspan(12, 2))
            h.dataType.append(c < 0x80 ? std::string(1, char(c)) : std::string("\xEF\xBF\xBD"));
    }
    if (h.dataType != ".FIT" && warning)
        *warning = "FIT header data type is not \".FIT\"; decoding goes on";
    if (bytes.size() == 14)
        h.crc = uint16_t(bytes[12] | (bytes[13] << 8));
    return h;
}

// The size byte follows from whether a CRC is set, not from `size`, and the type is written as
// ".FIT" whatever `dataType` holds. A header read with 16 bytes therefore goes out with 12.
void FitFileHeader::appendBytes(std::vector<uint8_t> &out) const
{
    out.push_back(crc ? 14 : 12);
    out.push_back(protocolVersion.toByte());
    const uint16_t profile = profileVersion.value();
    out.push_back(uint8_t(profile));
    out.push_back(uint8_t(profile >> 8));
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(recordsLength >> (8 * i)));
    out.insert(out.end(), {'.', 'F', 'I', 'T'});
    if (crc) {
        out.push_back(uint8_t(*crc));
        out.push_back(uint8_t(*crc >> 8));
    }
}

uint8_t RecordHeader::toByte() const
{
    // Two bits of local id and five of time offset fit here: id 2 with offset 5 gives 0x80 + 0x40
    // + 0x05 = 0xC5. The definition flags are ignored in this form.
    if (isTimeCompressed)
        return uint8_t(0x80 + ((localId * 32) & 0x60) + (timeOffsetSeconds & 0x1F));
    uint8_t byte = isDefinition ? (hasDeveloperFields ? 0x60 : 0x40) : 0x00;
    return uint8_t(byte + (localId & 0x0F));
}

Result<std::vector<uint8_t>> FitFile::toBytes() const
{
    std::vector<FitFilePart> written = parts;
    // A file without parts is written as one part spanning all records.
    if (written.empty())
        written.push_back({header, crc, 0, records.size()});
    std::vector<uint8_t> out;
    for (const FitFilePart &part : written) {
        const size_t start = out.size();
        std::vector<uint8_t> body;
        const size_t end = std::min(records.size(), part.firstRecord + part.recordCount);
        for (size_t i = part.firstRecord; i < end; ++i) {
            const FitRecord &r = records[i];
            body.push_back(r.header.toByte());
            if (r.isDefinition()) {
                if (!r.definition)
                    return stateError("Definition record " + std::to_string(i) + " has no definition");
                r.definition->appendBytes(body);
            } else if (Status s = r.message.appendBytes(body); !s) {
                return s.error();
            }
        }
        FitFileHeader h = part.header;
        h.recordsLength = uint32_t(body.size());
        h.appendBytes(out);
        out.insert(out.end(), body.begin(), body.end());
        // The CRC starts at this part's own header, so chained parts do not affect each other's.
        const uint16_t computed = crc16({out.data() + start, out.size() - start});
        // A header rewritten at another length changes the bytes under the CRC, so the stored
        // value is compared only when the length is kept. A stored 0 means there is nothing to
        // compare.
        const bool sameHeader = h.size == (h.crc ? 14 : 12);
        if (part.crc != 0 && part.crc != computed && sameHeader)
            return stateError("Calculated crc (" + std::to_string(computed) + ") != defined crc (" +
                              std::to_string(part.crc) + ")");
        out.push_back(uint8_t(computed));
        out.push_back(uint8_t(computed >> 8));
    }
    return out;
}

// The pointers lead into `records`, so they are valid only while the file lives and that vector is
// not changed.
std::vector<const DataMessage *> FitFile::dataMessages() const
{
    std::vector<const DataMessage *> out;
    out.reserve(records.size());
    for (const FitRecord &r : records) {
        if (!r.isDefinition())
            out.push_back(&r.message);
    }
    return out;
}

} // namespace fit
