#pragma once

#include "training/fit/codec/data_message.h"
#include "training/fit/codec/definition_message.h"
#include "training/fit/codec/error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fit {

struct ProtocolVersion {
    uint8_t major = 2;
    uint8_t minor = 3;
    uint8_t toByte() const { return uint8_t((major << 4) | (minor & 0x0F)); }
    static ProtocolVersion fromByte(uint8_t byte) { return {uint8_t(byte >> 4), uint8_t(byte & 0x0F)}; }
    bool operator==(const ProtocolVersion &) const = default;
};

struct ProfileVersion {
    uint16_t major = 21;
    uint16_t minor = 60;
    uint16_t value() const { return uint16_t(major * 100 + minor); }
    static ProfileVersion fromValue(uint16_t value) { return {uint16_t(value / 100), uint16_t(value % 100)}; }
    bool operator==(const ProfileVersion &) const = default;
};

// The defaults the encoder writes into headers.
struct Fit {
    static constexpr ProtocolVersion protocolVersion{2, 3};
    static constexpr ProfileVersion profileVersion{21, 60};
};

struct FitFileHeader {
    ProtocolVersion protocolVersion = Fit::protocolVersion;
    ProfileVersion profileVersion = Fit::profileVersion;
    uint32_t recordsLength = 0;
    std::optional<uint16_t> crc; // present in a 14-byte header
    std::string dataType = ".FIT";
    uint8_t size = 12; // bytes of the header as read (12, 14, or more)

    // Reads exactly the header's bytes (their count must equal byte 0). `warning` receives a text
    // when the data type is not ".FIT".
    static Result<FitFileHeader> fromBytes(std::span<const uint8_t> bytes, std::string *warning = nullptr);
    void appendBytes(std::vector<uint8_t> &out) const;
};

// The one-byte header of a record.
struct RecordHeader {
    uint8_t localId = 0;
    bool isDefinition = false;
    bool hasDeveloperFields = false;
    bool isTimeCompressed = false;
    uint8_t timeOffsetSeconds = 0;

    static constexpr RecordHeader fromByte(uint8_t byte)
    {
        RecordHeader h;
        if (byte & 0x80) {
            h.isTimeCompressed = true;
            h.localId = (byte >> 5) & 0x03;
            h.timeOffsetSeconds = byte & 0x1F;
        } else {
            h.isDefinition = (byte & 0x40) != 0;
            h.hasDeveloperFields = h.isDefinition && (byte & 0x20) != 0;
            h.localId = byte & 0x0F;
        }
        return h;
    }
    uint8_t toByte() const;
    bool operator==(const RecordHeader &) const = default;
};

// One record: a definition or a data message with its header.
struct FitRecord {
    RecordHeader header;
    std::shared_ptr<const DefinitionMessage> definition; // set for definition records
    DataMessage message;                                 // data records

    bool isDefinition() const { return header.isDefinition; }
};

// One FIT file of a chain: its header, CRC and records in FitFile::records.
struct FitFilePart {
    FitFileHeader header;
    uint16_t crc = 0;
    size_t firstRecord = 0;
    size_t recordCount = 0;
};

struct DecodeOptions {
    // Fields whose base type code the format does not know are read as plain bytes (with a
    // warning) instead of failing the file.
    bool unknownTypesAsBytes = false;
    // The texts of FitFile::warnings are written. A reader that never shows them turns this off;
    // the records and errors are the same.
    bool warningTexts = true;
};

// A decoded or built FIT file: the header, the records in file order and the file CRC. Several
// FIT files chained back to back are one FitFile with one part each; `records` holds them all.
// A decoded file is an immutable snapshot. Its messages are views of the decoded bytes that the
// file keeps alive (`views`): a copy of a record or message keeps them alive on its own, a
// reference into `records` lives as long as the file.
struct FitFile {
    FitFileHeader header;
    std::shared_ptr<const void> views; // what the decoded messages of `records` view
    std::vector<FitRecord> records;
    uint16_t crc = 0;
    std::vector<FitFilePart> parts;
    std::vector<std::string> warnings; // e.g. a data type other than ".FIT"

    // Decodes a whole file, every chained part included. Fails on the first fault found.
    static Result<FitFile> fromBytes(std::span<const uint8_t> bytes);
    static Result<FitFile> fromBytes(std::vector<uint8_t> &&bytes);

    // Decodes the same way but hands each record to `visit`, in file order, instead of keeping
    // it: the result holds the headers, parts and warnings and no records. A reader that keeps
    // only what it needs holds memory bounded by the input, however many small records the file
    // has. A record's message keeps the decoded bytes alive while the visitor holds a copy.
    using RecordVisitor = std::function<void(const FitRecord &)>;
    static Result<FitFile> decode(std::vector<uint8_t> &&bytes, const RecordVisitor &visit,
                                  DecodeOptions options = {});
    // The same over bytes shared with the caller, who may decode them again without a copy.
    static Result<FitFile> decode(const std::shared_ptr<const std::vector<uint8_t>> &bytes,
                                  const RecordVisitor &visit, DecodeOptions options = {});

    // The bytes of the file (each part with its header and CRC). Fails when a stored CRC other than
    // 0 disagrees with the content, or a record does not fit its definition.
    Result<std::vector<uint8_t>> toBytes() const;

    // The data messages, in file order.
    std::vector<const DataMessage *> dataMessages() const;
};

} // namespace fit
