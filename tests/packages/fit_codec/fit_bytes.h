/*
 * Builds FIT files in memory for tests. Definition and data records are appended to one byte
 * buffer in call order, and file() then wraps that buffer in a header and a closing CRC. Little is
 * checked on the way, so a test can produce malformed input by passing odd sizes, codes or
 * lengths. The free functions make record bodies in little-endian order.
 */
#pragma once

#include "fit_codec/utils/crc.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Assembles small FIT files byte by byte for the reader's edge cases.
namespace fitbytes {

using Bytes = std::vector<uint8_t>;
using Triple = std::array<uint8_t, 3>;

// The appending methods return the builder so calls can be chained; file() is const and can be
// called repeatedly with different header settings.
struct Builder {
    Bytes records;

    // A field triple is number, size in bytes, base type; a developer triple is number, size,
    // developer index. local must stay below 16, or it spills into the flag bits of the header
    // byte. bigEndian affects the definition alone, so the caller must order the data bytes to
    // match.
    Builder &definition(uint8_t local, uint16_t global, std::vector<Triple> fields,
                        bool withDeveloper = false, std::vector<Triple> developer = {},
                        bool bigEndian = false)
    {
        records.push_back(uint8_t(0x40 | (withDeveloper ? 0x20 : 0) | local));
        records.push_back(0);
        records.push_back(bigEndian ? 1 : 0);
        // Global number 275 is 0x0113: written 01 13 here, 13 01 in the other branch.
        if (bigEndian) {
            records.push_back(uint8_t(global >> 8));
            records.push_back(uint8_t(global));
        } else {
            records.push_back(uint8_t(global));
            records.push_back(uint8_t(global >> 8));
        }
        records.push_back(uint8_t(fields.size()));
        for (const Triple &t : fields)
            records.insert(records.end(), t.begin(), t.end());
        // The count byte is written even for an empty list, because the flag in the header byte
        // announces it.
        if (withDeveloper) {
            records.push_back(uint8_t(developer.size()));
            for (const Triple &t : developer)
                records.insert(records.end(), t.begin(), t.end());
        }
        return *this;
    }
    Builder &data(uint8_t header, Bytes body)
    {
        // Header and body go in unchanged, so the body length can disagree with the definition.
        records.push_back(header);
        records.insert(records.end(), body.begin(), body.end());
        return *this;
    }

    // The whole file: header (12 or 14 bytes, or another size), records, CRC.
    Bytes file(int headerSize = 14, Bytes dataType = {'.', 'F', 'I', 'T'}, uint16_t profile = 2160,
               bool corruptCrc = false, int64_t recordsLength = -1) const
    {
        // headerSize must be at least 8, since bytes 0 to 7 are set by index below.
        Bytes out(size_t(headerSize), 0);
        out[0] = uint8_t(headerSize);
        out[1] = 0x20;
        out[2] = uint8_t(profile);
        out[3] = uint8_t(profile >> 8);
        // A negative recordsLength means the true size; another value lets the header claim a
        // wrong one.
        const uint32_t length = recordsLength < 0 ? uint32_t(records.size()) : uint32_t(recordsLength);
        for (int i = 0; i < 4; ++i)
            out[size_t(4 + i)] = uint8_t(length >> (8 * i));
        for (size_t i = 0; i < dataType.size() && 8 + i < out.size(); ++i)
            out[8 + i] = dataType[i];
        // The header CRC covers the 12 bytes before it, so it can be computed only after they are
        // filled.
        if (headerSize == 14) {
            const uint16_t hc = fit_codec::crc16(std::span<const uint8_t>(out.data(), 12));
            out[12] = uint8_t(hc);
            out[13] = uint8_t(hc >> 8);
        }
        if (headerSize > 14)
            out.resize(12); // records start at byte 12 for other header sizes
        out.insert(out.end(), records.begin(), records.end());
        // With a header longer than 14 bytes the records still start at byte 12, so the bytes from 12
        // to the header's end enter the CRC twice: once as header, once as records.
        uint16_t crc = fit_codec::crc16(out);
        if (headerSize > 14 && out.size() >= size_t(headerSize))
            crc = fit_codec::crc16(
                records, fit_codec::crc16(std::span<const uint8_t>(out.data(), size_t(headerSize))));
        // XOR with a nonzero constant changes any CRC, so the stored one cannot match by chance.
        if (corruptCrc)
            crc ^= 0x5555;
        out.push_back(uint8_t(crc));
        out.push_back(uint8_t(crc >> 8));
        return out;
    }
};

inline Bytes le16(uint16_t v)
{
    return {uint8_t(v), uint8_t(v >> 8)};
}
inline Bytes le32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// Joins parts of mixed origin, so cat({le16(321), {1}}) gives 0x41, 0x01, 1.
inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace fitbytes
