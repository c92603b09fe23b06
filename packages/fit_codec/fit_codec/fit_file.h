#pragma once

#include "fit_codec/data_message.h"
#include "fit_codec/definition_message.h"
#include "fit_codec/error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fit_codec {

struct ProtocolVersion {
    int major = 0;
    int minor = 0;
    static ProtocolVersion fromBytes(std::span<const uint8_t> bytes); // one byte: high and low nibble
    bool operator==(const ProtocolVersion &) const = default;
};

struct ProfileVersion {
    int major = 0;
    int minor = 0;
    static ProfileVersion fromBytes(std::span<const uint8_t> bytes); // two bytes, little-endian
    std::string text() const;                                        // "21.60" for 2160, "21.5" for 2105
    bool operator==(const ProfileVersion &) const = default;
};

struct FitFileHeader {
    ProtocolVersion protocolVersion;
    ProfileVersion profileVersion;
    uint32_t recordsLength = 0;
    std::optional<uint16_t> crc; // only in a 14-byte header; never compared

    // Reads exactly the header's bytes, its own length byte first.
    static FitFileHeader fromBytes(std::span<const uint8_t> bytes);
};

struct RecordHeader {
    int localId = 0;
    bool isDefinition = false;
    bool hasDeveloperFields = false;
    bool isTimeCompressed = false;

    // Raises an argument error named "localId" for a local type outside 0 to 15.
    RecordHeader(int localId, bool isDefinition, bool hasDeveloperFields, bool isTimeCompressed)
        : localId(localId), isDefinition(isDefinition), hasDeveloperFields(hasDeveloperFields),
          isTimeCompressed(isTimeCompressed)
    {
        if (localId < 0 || localId > 15)
            invalidLocalId(localId);
    }
    static RecordHeader fromBytes(std::span<const uint8_t> bytes);
    // The header a record's first byte holds. Inline: the reader reads one for every record.
    static RecordHeader fromByte(uint8_t b)
    {
        if (b & 0x80)
            return RecordHeader((b >> 5) & 0x03, false, false, true);
        return RecordHeader(b & 0x0F, (b & 0x40) != 0, (b & 0x20) != 0, false);
    }

private:
    [[noreturn]] static void invalidLocalId(int localId);
};

// Local message type -> its current definition, in first-definition order.
class DefinitionMap {
public:
    void put(int localId, std::shared_ptr<const DefinitionMessage> definition);
    // Null when there is none.
    const std::shared_ptr<const DefinitionMessage> &get(int localId) const;
    const std::shared_ptr<const DefinitionMessage> &first() const;
    bool empty() const { return m_entries.empty(); }

private:
    std::vector<std::pair<int, std::shared_ptr<const DefinitionMessage>>> m_entries;
};

struct FitRecord {
    RecordHeader header;
    std::shared_ptr<const DefinitionMessage> definition; // definition records
    std::unique_ptr<DataMessage> message;                // data records
    int length = 0;                                      // bytes of the record, its header included

    const Message &messageObject() const;
    // Reads one record from its header byte on.
    static FitRecord fromBytes(DefinitionMap &definitions, std::span<const uint8_t> bytes,
                               const DeveloperFieldMap &developerFields);
};

// A whole FIT file, decoded: its header and its records in file order. Read-only.
class FitFile {
public:
    static constexpr size_t maxFileSize = size_t(32) << 20;
    // Records kept at most: far beyond what a day's wellness file holds (a sample a second is
    // 86,400), and a bound on what a hostile file of small records can make the reader hold.
    static constexpr size_t maxRecords = 1'000'000;

    // Raises a FitError for a malformed or truncated file, a file CRC mismatch, or more than
    // maxRecords records to keep. A data record without any field says nothing its copies do
    // not: of those, only the first of each message number is kept.
    static FitFile fromBytes(std::span<const uint8_t> bytes);
    // The same reading, but a failure of the record stream's own checks (records past the end,
    // a definition's missing bytes or unknown base type, a data record's missing bytes or
    // definition, too many records, the file CRC) is given in
    // `failure` instead of raised; the file then holds the records read before it. Other
    // failures are raised as by fromBytes.
    static FitFile fromBytes(std::span<const uint8_t> bytes, std::optional<FitError> &failure);

    const FitFileHeader &header() const { return m_header; }
    const std::vector<FitRecord> &records() const { return m_records; }

    // Every data message of the class T, in file order.
    template <typename T> std::vector<const T *> messagesOf() const
    {
        std::vector<const T *> out;
        for (const FitRecord &r : m_records) {
            if constexpr (requires { T::globalNumber; }) {
                // A profile class: only records of its number can be of it.
                if (!r.message || r.message->globalId() != T::globalNumber)
                    continue;
            }
            if (const auto *m = dynamic_cast<const T *>(r.message.get()))
                out.push_back(m);
        }
        return out;
    }

    // Where the line ".FIT not in header" goes; standard output by default. For callers whose
    // standard output carries data (the tool's JSON lines).
    // Set it before decoding starts; it is not guarded against decoding on other threads.
    static void setNoticeSink(std::function<void(const std::string &)> sink);

private:
    // Raises the stream's failures, or keeps them in `*failure` when it is given.
    static FitFile read(std::span<const uint8_t> bytes, std::optional<FitError> *failure);

    FitFileHeader m_header;
    std::vector<FitRecord> m_records;
};

} // namespace fit_codec
