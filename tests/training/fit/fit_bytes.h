#pragma once

// Small builders of FIT bytes for codec tests: headers, definitions and whole files with a
// correct CRC, so each test states only the bytes it is about.
#include "training/fit/codec/crc.h"
#include "training/fit/codec/fit_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fittest {

using Bytes = std::vector<uint8_t>;

inline void append(Bytes &out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

inline Bytes header(uint32_t recordsLength, int size = 12)
{
    Bytes h{uint8_t(size), 0x23, 0x70, 0x08, uint8_t(recordsLength), uint8_t(recordsLength >> 8),
            uint8_t(recordsLength >> 16), uint8_t(recordsLength >> 24), '.', 'F', 'I', 'T'};
    if (size == 14) {
        const uint16_t crc = fit::crc16(h);
        h.push_back(uint8_t(crc));
        h.push_back(uint8_t(crc >> 8));
    }
    return h;
}

// A whole file: header for `records`, the records, and the CRC of everything before it.
inline Bytes file(const Bytes &records, int headerSize = 12)
{
    Bytes out = header(uint32_t(records.size()), headerSize);
    out.insert(out.end(), records.begin(), records.end());
    const uint16_t crc = fit::crc16(out);
    out.push_back(uint8_t(crc));
    out.push_back(uint8_t(crc >> 8));
    return out;
}

struct Def {
    uint8_t number;
    uint8_t size;
    uint8_t type;
};

// A definition record for `local` with little-endian (or big-endian) layout.
inline Bytes definition(uint8_t local, uint16_t global, std::initializer_list<Def> fields, bool bigEndian = false,
                        std::initializer_list<Def> developerFields = {})
{
    const bool dev = developerFields.size() > 0;
    Bytes out{uint8_t((dev ? 0x60 : 0x40) | local), 0, uint8_t(bigEndian ? 1 : 0)};
    if (bigEndian)
        append(out, {uint8_t(global >> 8), uint8_t(global)});
    else
        append(out, {uint8_t(global), uint8_t(global >> 8)});
    out.push_back(uint8_t(fields.size()));
    for (const Def &d : fields)
        append(out, {d.number, d.size, d.type});
    if (dev) {
        out.push_back(uint8_t(developerFields.size()));
        for (const Def &d : developerFields)
            append(out, {d.number, d.size, d.type});  // type holds the developer data index
    }
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Decodes one data message of `global` whose definition is `fields` and content `content`.
inline fit::DataMessage decodeOne(uint16_t global, std::initializer_list<Def> fields, const Bytes &content)
{
    Bytes data{0x00};
    data.insert(data.end(), content.begin(), content.end());
    auto file = fit::FitFile::fromBytes(fittest::file(concat({definition(0, global, fields), data})));
    EXPECT_TRUE(file) << file.error().message;
    return file ? file->records.at(1).message : fit::DataMessage{};
}

}  // namespace fittest
