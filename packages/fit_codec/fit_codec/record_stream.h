#pragma once

#include "fit_codec/data_message.h"
#include "fit_codec/definition_message.h"
#include "fit_codec/error.h"
#include "fit_codec/fit_file.h"
#include "fit_codec/record_values.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fit_codec {

// Reads the records of one whole FIT file in file order, one at a time, as FitFile::fromBytes
// reads them: the same definitions, developer field descriptions, kept records and CRC, and the
// same errors for the same bytes, each raised where that reading raises it (FitFile keeps what
// this gives). A data record is given as its definition and its bytes in the file, its values
// read in place; its message object is made only when asked for, so that a parser reading a few
// values of each record makes none. One thread; the bytes outlive it.
class RecordStream {
public:
    // What the stream does when its own checks of the file fail (records that run past the file,
    // a definition's missing bytes or unknown base type, a data record's missing bytes or
    // definition, too many records, the file CRC): raise the
    // error, or keep it in failure() and end the records. A caller that only needs to know that
    // the file cannot be read keeps it: a raised error costs an unwinding of the stack (and under
    // the address sanitizer a sweep of its fake stack). The header's errors and those of a
    // record's contents are raised either way.
    enum class Failures { Raise, Keep };

    // Reads the file header: raises the header's errors and prints its notice.
    explicit RecordStream(std::span<const uint8_t> bytes, Failures failures = Failures::Raise);

    const FitFileHeader &header() const { return m_header; }

    // Reads up to the next record the file keeps; false once the records end and the file CRC
    // holds (then again on every call). Keeping failures, also false once one is kept.
    bool next();
    // The failure kept, the same error the stream raises otherwise.
    const std::optional<FitError> &failure() const { return m_failure; }

    // Of the record read last.
    const RecordHeader &recordHeader() const { return m_record; }
    bool isDefinition() const { return m_record.isDefinition; }
    int length() const { return m_length; }
    // A definition record's definition, or the definition a data record is read with.
    const std::shared_ptr<const DefinitionMessage> &definition() const { return m_slot->definition; }
    // A data record's values, read from the file's bytes.
    RecordValues values() const { return RecordValues(*m_slot->layout, m_body, m_slot->endian); }
    // A data record's message: made now, or the one made as it was read (a record with developer
    // fields, whose reading needs it).
    std::unique_ptr<DataMessage> takeMessage();
    // Bytes of the records after the one read last.
    size_t bytesLeft() const { return m_remaining > 0 ? size_t(m_remaining) : 0; }

private:
    // Makes the data record's message.
    void makeMessage();
    // Raises `error`, or keeps it and ends the records; false.
    bool fail(FitError error);
    bool checkCrc();

    std::span<const uint8_t> m_bytes;
    FitFileHeader m_header;
    size_t m_recordsStart = 0;
    size_t m_offset = 0;
    int64_t m_remaining = 0;
    uint16_t m_crc = 0; // over the header and the records read
    bool m_done = false;
    Failures m_failures = Failures::Raise;
    std::optional<FitError> m_failure;

    // A local message type's current definition, with what reading each of its records needs.
    struct Slot {
        std::shared_ptr<const DefinitionMessage> definition;
        const FieldLayout *layout = &FieldLayout::empty();
        uint32_t dataSize = 0; // bytes of a data record's body
        uint16_t number = 0;
        Endian endian = Endian::Little;
        bool empty = false; // no field or developer field: a record says nothing its copies do not
        // Its records' messages are made as they are read: a record with developer fields, whose
        // reading checks that they are described.
        bool made = false;
    };
    // Reads the definition record at `at` (its header byte) into its local type's slot; false
    // when its bytes do not read (the failure kept).
    bool readDefinition(const uint8_t *at, size_t left);

    // Local message type -> its slot; the type defined first stands in for an undefined one.
    std::array<Slot, 16> m_slots;
    int m_firstLocal = -1;
    DeveloperFieldMap m_developerFields;
    std::vector<uint16_t> m_emptyKept; // message numbers of which an empty record is kept
    size_t m_kept = 0;

    RecordHeader m_record{0, false, false, false};
    const Slot *m_slot = nullptr;    // the record's, or the data record's definition's
    const uint8_t *m_body = nullptr; // a data record's fields
    int m_length = 0;
    std::unique_ptr<DataMessage> m_message;
};

// The reader's errors, shared with FitFile's own reading of headers and single records:
// "RangeError: <what>", and a data record's missing definition.
[[noreturn]] void raiseRangeError(const std::string &what);
[[noreturn]] void raiseNoDefinition(int localId);
// Raises the range error when fewer than `size` bytes remain for a data record's body.
void needDataBytes(size_t size, size_t remaining);
// The errors those raise.
FitError rangeError(const std::string &what);
FitError noDefinitionError(int localId);
FitError dataBytesError(size_t size, size_t remaining);

} // namespace fit_codec
