#pragma once

// The account of what the FIT decoder gives for one input, folded into a hash: every record,
// definition, field and value (through the field objects and the in-place reads), every error,
// the records a visitor sees and the bytes encoded again. Pure C++, so that a program built on
// an earlier decoder writes the same accounts (tests/fixtures/fit/read_golden*.txt). Header-only:
// only the golden test includes it.
#include "training/fit/codec/crc.h"
#include "training/fit/codec/fit_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace fitgolden {

using Bytes = std::vector<uint8_t>;

// The bytes with their file CRC made right.
inline Bytes withCrc(Bytes bytes)
{
    const uint16_t crc = fit::crc16({bytes.data(), bytes.size() - 2});
    bytes[bytes.size() - 2] = uint8_t(crc);
    bytes[bytes.size() - 1] = uint8_t(crc >> 8);
    return bytes;
}

// A fixed sequence of numbers from `start` (a linear congruential one): each copy below changes
// the same places on every run.
inline auto sequence(uint32_t start)
{
    return [state = start]() mutable {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
}

// Bytes changed at a few places spread by a fixed sequence; with `fixCrc` the file CRC is made
// right again so that the decoder reads past them.
inline Bytes mutated(const Bytes &original, uint32_t seed, bool fixCrc)
{
    Bytes bytes = original;
    if (bytes.size() < 20)
        return bytes;
    auto next = sequence(seed * 2654435761u + 1);
    const int changes = 1 + int(next() % 6);
    for (int i = 0; i < changes; ++i) {
        const size_t at = 14 + next() % (bytes.size() - 16);
        bytes[at] = uint8_t(next());
    }
    return fixCrc ? withCrc(std::move(bytes)) : bytes;
}

// Walks the records of the first part of `bytes` as the format lays them out, up to the end its
// header gives: definition(at, count, end) for the definition record at `at` with `count` fields,
// before the size of its data records is taken from it; data(at, local, end) for the data
// record at `at` of local type `local`.
template <typename Definition, typename Data> void walkRecords(Bytes &bytes, Definition definition, Data data)
{
    if (bytes.size() < 14 || bytes[0] < 12 || bytes[0] > bytes.size())
        return;
    size_t at = bytes[0];
    const size_t end =
        std::min(bytes.size() - 2, at + size_t(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24));
    size_t sizes[16] = {};
    while (at < end) {
        const uint8_t header = bytes[at];
        if ((header & 0xC0) == 0x40) {
            if (at + 6 > end)
                break;
            const size_t count = bytes[at + 5];
            definition(at, count, end);
            size_t size = 0;
            for (size_t i = 0; i < count && at + 6 + 3 * i + 2 < end; ++i)
                size += bytes[at + 6 + 3 * i + 1];
            size_t length = 6 + 3 * count;
            if (header & 0x20) {
                if (at + length >= end)
                    break;
                const size_t developer = bytes[at + length];
                for (size_t i = 0; i < developer && at + length + 1 + 3 * i + 1 < end; ++i)
                    size += bytes[at + length + 1 + 3 * i + 1];
                length += 1 + 3 * developer;
            }
            sizes[header & 0x0F] = size;
            at += length;
        } else {
            const size_t local = header & 0x80 ? (header >> 5) & 0x03 : header & 0x0F;
            data(at, local, end);
            at += 1 + sizes[local];
        }
    }
}

// A copy of `original` whose records (of the first part) define(bytes, at, count, end) and
// data(bytes, at, local, end) change as walkRecords meets them, the file CRC made right; bytes
// too few for records are copied as they are.
template <typename Definition, typename Data>
Bytes changedRecords(const Bytes &original, Definition define, Data data)
{
    Bytes bytes = original;
    if (bytes.size() < 14 || bytes[0] < 12 || bytes[0] > bytes.size())
        return bytes;
    walkRecords(
        bytes, [&](size_t at, size_t count, size_t end) { define(bytes, at, count, end); },
        [&](size_t at, size_t local, size_t end) { data(bytes, at, local, end); });
    return withCrc(std::move(bytes));
}

// A copy whose definitions give their fields other base types (a fixed sequence picks each),
// sizes kept, half of them for global numbers the profile does not know, the file CRC made
// right: fields then read as every type, sign and width, or absent where a size does not fit.
inline Bytes retyped(const Bytes &original, uint32_t seed)
{
    static constexpr uint8_t kTypes[] = {0x00, 0x01, 0x02, 0x83, 0x84, 0x85, 0x86, 0x07, 0x88,
                                         0x89, 0x0A, 0x8B, 0x8C, 0x0D, 0x8E, 0x8F, 0x90};
    auto next = sequence(seed * 2246822519u + 7);
    return changedRecords(
        original,
        [&](Bytes &bytes, size_t at, size_t count, size_t end) {
            // Half the definitions name a message the profile does not know: their fields then
            // read with the definition's types.
            if (next() % 2 == 0) {
                bytes[at + 3] = uint8_t(0xF0 + next() % 8);
                bytes[at + 4] = 0xFF;
            }
            for (size_t i = 0; i < count && at + 6 + 3 * i + 2 < end; ++i)
                if (next() % 3 == 0)
                    bytes[at + 6 + 3 * i + 2] = kTypes[next() % sizeof kTypes];
        },
        [](Bytes &, size_t, size_t, size_t) {});
}

// A copy whose records give their times in other ways (a fixed sequence picks each), the file
// CRC made right: data records of local types 0-3 take compressed-timestamp headers among the
// full timestamps, full timestamps (a field 253 of four bytes) turn invalid or come to lie next
// to a 32-second step, and definitions name global numbers the profile does not know, give
// field 253 the uint32z type or turn big-endian. The time the decoder follows for compressed
// headers then meets every kind of message and timestamp.
inline Bytes timed(const Bytes &original, uint32_t seed)
{
    auto next = sequence(seed * 3266489917u + 3);
    // Of each local type: where field 253's four bytes lie in its records, and their order.
    constexpr size_t kNone = SIZE_MAX;
    size_t timestampAt[16];
    bool big[16] = {};
    std::fill(std::begin(timestampAt), std::end(timestampAt), kNone);
    return changedRecords(
        original,
        [&](Bytes &bytes, size_t at, size_t count, size_t end) {
            const size_t local = bytes[at] & 0x0F;
            switch (next() % 6) {
            case 0:
                bytes[at + 3] = uint8_t(0xF0 + next() % 8);
                bytes[at + 4] = 0xFF;
                break;
            case 1:
                bytes[at + 2] = 1;
                break;
            default:
                break;
            }
            big[local] = bytes[at + 2] == 1;
            timestampAt[local] = kNone;
            size_t offset = 0;
            for (size_t i = 0; i < count && at + 6 + 3 * i + 2 < end; ++i) {
                uint8_t *field = &bytes[at + 6 + 3 * i];
                if (field[0] == 253 && field[1] == 4 && timestampAt[local] == kNone) {
                    timestampAt[local] = offset;
                    if (next() % 4 == 0)
                        field[2] = 0x8C;
                }
                offset += field[1];
            }
        },
        [&](Bytes &bytes, size_t at, size_t local, size_t end) {
            const uint8_t header = bytes[at];
            if (header & 0x80)
                return;
            const uint32_t pick = next() % 8;
            const size_t stamp = timestampAt[local];
            uint8_t *seconds = stamp != kNone && at + 1 + stamp + 4 <= end ? &bytes[at + 1 + stamp] : nullptr;
            if (pick < 3 && local < 4) {
                bytes[at] = uint8_t(0x80 | local << 5 | (next() & 0x1F));
            } else if (pick == 3 && seconds) {
                std::fill(seconds, seconds + 4, uint8_t(0xFF));
            } else if (pick == 4 && seconds) {
                std::fill(seconds, seconds + 4, uint8_t(0));
            } else if (pick == 5 && seconds) {
                seconds[big[local] ? 3 : 0] = uint8_t(next() % 2 ? 0x1F : 0x00);
            }
        });
}

// A copy whose definitions and data records name other local types (a fixed shift of the 16
// numbers, compressed-timestamp headers kept as they are), some data records a local type no
// definition gave, the file CRC made right: records then read through the local types' layouts
// in every order, or through the first type defined where theirs was never defined.
inline Bytes relocated(const Bytes &original, uint32_t seed)
{
    auto next = sequence(seed * 2654435761u + 5);
    const uint8_t shift = uint8_t(1 + seed % 15);
    bool defined[16] = {};
    return changedRecords(
        original,
        [&](Bytes &bytes, size_t at, size_t, size_t) {
            const uint8_t local = uint8_t((bytes[at] + shift) & 0x0F);
            bytes[at] = uint8_t((bytes[at] & 0xF0) | local);
            defined[local] = true;
        },
        [&](Bytes &bytes, size_t at, size_t, size_t) {
            const uint8_t header = bytes[at];
            if (header & 0x80)
                return;
            uint8_t local = uint8_t((header + shift) & 0x0F);
            if (next() % 16 == 0)
                for (uint8_t other = 0; other < 16; ++other)
                    if (!defined[other]) {
                        local = other;
                        break;
                    }
            bytes[at] = uint8_t((header & 0xF0) | local);
        });
}

// The account of one input: everything it gives, folded into a hash as it is read (a word at a
// time: the test's own code is not optimised).
class Account {
public:
    void add(std::string_view text)
    {
        mix(text.size());
        for (const char c : text)
            mix(uint8_t(c));
    }
    void add(const char *text) { add(std::string_view(text)); }
    void add(const std::string &text) { add(std::string_view(text)); }
    void add(int64_t n) { mix(uint64_t(n)); }
    void add(double d) { mix(std::bit_cast<uint64_t>(d)); }
    template <typename T> void add(const std::optional<T> &v)
    {
        if (!v)
            mix(0x9e3779b97f4a7c15ull);
        else if constexpr (std::is_same_v<T, fit::FieldValue>)
            value(*v);
        else
            add(*v);
    }
    void value(const fit::FieldValue &v)
    {
        add(int64_t(v.index()));
        std::visit(
            [this](const auto &x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::string>)
                    add(x);
                else if constexpr (std::is_same_v<T, double>)
                    add(x);
                else
                    add(int64_t(x));
            },
            v);
    }
    void add(const fit::Error &e)
    {
        add("error");
        add(int64_t(e.kind));
        add(e.message);
        add(int64_t(e.offset));
        add(int64_t(e.truncated));
        add(int64_t(e.crcMismatch));
    }
    void line() { mix(0x0a); }

    std::string hash() const
    {
        char text[20];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(m_hash));
        return text;
    }

private:
    void mix(uint64_t word)
    {
        m_hash = (m_hash ^ word) * 0x100000001b3ull;
        m_hash ^= m_hash >> 29;
    }

    uint64_t m_hash = 0xcbf29ce484222325ull;
};

inline void addField(Account &a, const fit::Field &f)
{
    a.add(int64_t(f.id()));
    a.add(f.name());
    a.add(int64_t(f.type()));
    a.add(int64_t(f.size()));
    a.add(f.scale());
    a.add(f.offset());
    a.add(f.units());
    for (const fit::FieldValue &v : f.getValues())
        a.value(v);
    a.add(f.getValue());
}

inline void addMessage(Account &a, const fit::DataMessage &m)
{
    a.add(m.name());
    a.add(m.className());
    a.add(int64_t(m.globalId()));
    a.add(int64_t(m.endian()));
    a.add(int64_t(m.size()));
    a.add(int64_t(m.isDecoded()));
    a.add(m.impliedTimestamp());
    a.add(m.timestampSeconds() ? std::optional<int64_t>(*m.timestampSeconds()) : std::nullopt);
    a.line();
    std::vector<uint8_t> numbers;
    for (const fit::Field &f : m.fields()) {
        addField(a, f);
        if (f.size() != 0)
            numbers.push_back(f.id());
        a.line();
    }
    m.forEachFieldNumber([&](uint8_t number) { a.add(int64_t(number)); });
    a.line();
    // The in-place reads, of every field and of a few numbers no message has.
    for (const uint8_t n : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(4), uint8_t(5),
                            uint8_t(6), uint8_t(7), uint8_t(200), uint8_t(253), uint8_t(254)})
        numbers.push_back(n);
    for (const uint8_t n : numbers) {
        a.add(int64_t(n));
        a.add(m.value(n));
        a.add(m.getInteger(n));
        a.add(m.getReal(n));
        a.add(m.getText(n));
        a.add(m.getTimestamp(n));
        for (const fit::FieldValue &v : m.getValues(n))
            a.value(v);
        const auto field = m.getField(n);
        a.add(field ? int64_t(field->size()) : int64_t(-1));
        a.line();
    }
    for (const fit::DeveloperField &d : m.developerFields()) {
        a.add(int64_t(d.developerDataIndex));
        addField(a, d.field);
        const auto again = m.getDeveloperField(d.developerDataIndex, d.field.id());
        a.add(again ? int64_t(again->field.size()) : int64_t(-1));
        a.line();
    }
    if (const fit::DefinitionMessage *d = m.definitionMessage())
        a.add(int64_t(d->globalId()));
    Bytes content;
    if (fit::Status s = m.appendBytes(content); !s)
        a.add(s.error());
    a.add(int64_t(content.size()));
    a.line();
}

// A message's filled fields, their values read in place, and its developer fields.
inline void addMessageBriefly(Account &a, const fit::DataMessage &m)
{
    a.add(int64_t(m.globalId()));
    a.add(int64_t(m.size()));
    a.add(m.impliedTimestamp());
    a.add(m.getTimestamp(253));
    m.forEachFieldNumber([&](uint8_t number) {
        a.add(int64_t(number));
        a.add(m.getReal(number));
        for (const fit::FieldValue &v : m.getValues(number))
            a.value(v);
    });
    for (const fit::DeveloperField &d : m.developerFields()) {
        a.add(int64_t(d.developerDataIndex));
        a.add(int64_t(d.field.id()));
        for (const fit::FieldValue &v : d.field.getValues())
            a.value(v);
    }
    a.line();
}

inline void addRecord(Account &a, const fit::FitRecord &r, bool briefly = false)
{
    a.add(int64_t(r.header.toByte()));
    a.add(int64_t(r.header.localId));
    a.add(int64_t(r.header.isDefinition));
    a.add(int64_t(r.header.hasDeveloperFields));
    a.add(int64_t(r.header.isTimeCompressed));
    a.add(int64_t(r.header.timeOffsetSeconds));
    if (r.isDefinition()) {
        a.add("definition");
        if (r.definition) {
            const fit::DefinitionMessage &d = *r.definition;
            a.add(int64_t(d.globalId()));
            a.add(int64_t(d.endian()));
            a.add(int64_t(d.size()));
            a.add(int64_t(d.definedDataSize()));
            a.add(int64_t(d.unknownTypeCount()));
            a.add(int64_t(d.hasDeveloperFields()));
            for (const fit::FieldDefinition &f : d.fieldDefinitions()) {
                a.add(int64_t(f.number));
                a.add(int64_t(f.size));
                a.add(int64_t(f.type));
            }
            for (const fit::DeveloperFieldDefinition &f : d.developerFieldDefinitions()) {
                a.add(int64_t(f.number));
                a.add(int64_t(f.size));
                a.add(int64_t(f.developerDataIndex));
            }
        }
        a.line();
        return;
    }
    if (briefly)
        addMessageBriefly(a, r.message);
    else
        addMessage(a, r.message);
}

inline void addFile(Account &a, const fit::FitFile &file)
{
    a.add(int64_t(file.header.size));
    a.add(int64_t(file.header.protocolVersion.toByte()));
    a.add(int64_t(file.header.profileVersion.value()));
    a.add(int64_t(file.header.recordsLength));
    a.add(file.header.crc ? std::optional<int64_t>(*file.header.crc) : std::nullopt);
    a.add(file.header.dataType);
    a.add(int64_t(file.crc));
    for (const fit::FitFilePart &p : file.parts) {
        a.add(int64_t(p.header.size));
        a.add(int64_t(p.header.recordsLength));
        a.add(int64_t(p.crc));
        a.add(int64_t(p.firstRecord));
        a.add(int64_t(p.recordCount));
    }
    for (const std::string &w : file.warnings)
        a.add(w);
    a.add(int64_t(file.records.size()));
    a.line();
}

inline std::string decodeAccount(const Bytes &bytes)
{
    Account a;
    auto decoded = fit::FitFile::fromBytes(std::span<const uint8_t>(bytes));
    if (!decoded) {
        a.add(decoded.error());
        return a.hash();
    }
    addFile(a, decoded.value());
    for (const fit::FitRecord &r : decoded->records)
        addRecord(a, r);
    a.add(int64_t(decoded->dataMessages().size()));
    const auto again = decoded->toBytes();
    if (again) {
        a.add(int64_t(again.value().size()));
        a.add(int64_t(fit::crc16(again.value())));
    } else {
        a.add(again.error());
    }
    return a.hash();
}

// The visiting decoder, lenient on unknown base types as the import reads: the records it hands
// out before a failure count too. A copy of the first data message outlives the decode.
inline std::string visitAccount(const Bytes &bytes)
{
    Account a;
    std::optional<fit::DataMessage> kept;
    const auto decoded = fit::FitFile::decode(Bytes(bytes),
                                              [&](const fit::FitRecord &r) {
                                                  addRecord(a, r, true);
                                                  if (!kept && !r.isDefinition())
                                                      kept = r.message;
                                              },
                                              {.unknownTypesAsBytes = true});
    if (decoded)
        addFile(a, decoded.value());
    else
        a.add(decoded.error());
    if (kept)
        addMessage(a, *kept);
    return a.hash();
}

} // namespace fitgolden
