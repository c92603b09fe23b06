#pragma once

#include "training/fit/codec/definition_message.h"
#include "training/fit/codec/error.h"
#include "training/fit/codec/field.h"
#include "training/fit/profile/profile.h"

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fit {

// 1989-12-31T00:00:00Z, the FIT time 0, in Unix seconds.
constexpr int64_t kFitEpochSeconds = 631065600;

namespace detail {
struct MessageLayout;
struct DecoderAccess;
} // namespace detail

// One data message: a profile message (its profile table in profile()) or a generic one for a
// global number the profile lacks. A decoded message is a view of its record's bytes in the
// decoded file and decodes values on demand; a message built for writing owns growable fields.
// Value type. A decoded message that a FitFile holds, or that a decode hands to its visitor, is a
// view that the file (or the decode) keeps alive; every copy or move of it keeps the decoded
// bytes alive on its own, so a message taken out of a file outlives the file.
class DataMessage {
public:
    DataMessage() = default;
    DataMessage(const DataMessage &other);
    DataMessage(DataMessage &&other) noexcept;
    DataMessage &operator=(const DataMessage &other);
    DataMessage &operator=(DataMessage &&other) noexcept;
    ~DataMessage() = default;

    // An empty message for writing: little-endian, every profile field growable with size 0.
    static DataMessage forWriting(uint16_t globalNumber);
    static DataMessage forWriting(const profile::MessageDef &message);

    std::string_view name() const;      // the profile name, "generic" for unknown numbers
    std::string_view className() const; // "LapMessage", ..., "GenericMessage"
    uint16_t globalId() const;
    Endian endian() const;
    const profile::MessageDef *profile() const;
    const DefinitionMessage *definitionMessage() const;
    bool isDecoded() const { return m_layout != nullptr; }
    // Bytes of the profile fields and developer fields.
    int size() const;
    // The profile fields (all of them, size 0 where the definition lacks one) or, for a generic
    // message, one plain field per definition entry. Decoded messages build these on each call.
    std::vector<Field> fields() const;
    std::optional<Field> getField(uint8_t number) const;
    std::vector<DeveloperField> developerFields() const; // inline where a decoded message has none
    std::optional<DeveloperField> getDeveloperField(uint8_t developerDataIndex, uint8_t number) const;

    // The getter rule: the first value of the first field with that number, decoded through the
    // sub-field that applies; nothing when the field is missing, of size 0 or invalid.
    std::optional<FieldValue> value(uint8_t number) const;
    std::optional<int64_t> getInteger(uint8_t number) const; // a fractional value is rounded
    std::optional<double> getReal(uint8_t number) const;
    std::optional<std::string> getText(uint8_t number) const;
    // Every value of the field with that number, as getField(number)->getValues() gives them.
    // A decoded message reads them in place from the record's bytes; appendValues adds them to
    // `out`, so a reader of many fields reuses one vector.
    std::vector<FieldValue> getValues(uint8_t number) const;
    // The same, or nothing when the message has no such field or the record gives it no bytes.
    std::optional<std::vector<FieldValue>> getValuesIfAny(uint8_t number) const;
    void appendValues(uint8_t number, std::vector<FieldValue> &out) const;
    // Calls visit(number) for each field that holds bytes, in fields() order (a number the
    // definition gives twice, twice), without making the fields.
    template <typename Visit> void forEachFieldNumber(Visit &&visit) const;
    // A date_time field in Unix milliseconds; when the definition lacks it, the time of the
    // record's compressed-timestamp header, if it had one. Field 253 of a message the profile
    // does not know is its timestamp too (a uint32 of seconds since the FIT epoch).
    std::optional<int64_t> getTimestamp(uint8_t number) const;
    std::optional<int64_t> impliedTimestamp() const;
    // Field 253 of a message whose field 253 is a date_time (MessageLayout::timestampIsDateTime),
    // in seconds since the FIT epoch: what getTimestamp(253) gives, read from its raw bits where
    // they are those seconds. The decoder follows compressed timestamps with it.
    std::optional<uint32_t> timestampSeconds() const;
    void setImpliedTimestamp(std::optional<int64_t> unixMilliseconds);

    // The setter rule: stores the value as raw value 0 with the sub-field that applies now.
    Status setValue(uint8_t number, const FieldValue &value);
    Status setInteger(uint8_t number, int64_t value) { return setValue(number, FieldValue(value)); }
    Status setReal(uint8_t number, double value) { return setValue(number, FieldValue(value)); }
    // Stores value `index` of a field that holds several (an array field such as hr's
    // filtered_bpm); the field grows to hold it.
    Status setValueAt(uint8_t number, int index, const FieldValue &value);
    // Nothing clears the field.
    Status setText(uint8_t number, std::optional<std::string_view> value);
    Status clearField(uint8_t number);
    void addDeveloperField(DeveloperField field);

    // Attaches the definition to write with and sizes the fields to it.
    void setDefinitionMessage(std::shared_ptr<const DefinitionMessage> definition);
    std::shared_ptr<const DefinitionMessage> sharedDefinition() const;
    // The record content: the bytes of each field, then of each developer field.
    Status appendBytes(std::vector<uint8_t> &out) const;

    // This message as its typed class, when it is of that class's global number.
    template <typename T> std::optional<T> as() const
    {
        if (globalId() != T::globalNumber || profile() == nullptr)
            return std::nullopt;
        return T(*this);
    }

    // A message of `layout` whose fields lie at `offset` in `storage` (the layout's own bytes when
    // null): it keeps both alive.
    static DataMessage decoded(std::shared_ptr<const detail::MessageLayout> layout,
                               const std::shared_ptr<const std::vector<uint8_t>> &storage, size_t offset);

private:
    friend struct detail::DecoderAccess;
    friend class FieldPlan;
    struct View;
    // A value that is not a text: the other alternatives of FieldValue.
    using Number = std::variant<int64_t, uint64_t, double>;
    std::optional<View> view(uint8_t number) const;
    // The value of a view of a type other than String, as a decoded field gives it.
    std::optional<Number> viewNumber(const View &v, const SubField *subField) const;
    // The number a getter reads from a decoded message: its field of that number, through the
    // sub-field that applies; nothing for a text field, as for a missing or invalid one.
    std::optional<Number> decodedNumber(uint8_t number) const;
    const SubField *validSubField(const profile::FieldDef &def) const;
    [[gnu::noinline]] void appendBuiltValues(uint8_t number, std::vector<FieldValue> &out) const;
    std::vector<DeveloperField> madeDeveloperFields() const;
    void materialise();
    Field *ownedField(uint8_t number);
    // A view of the decoder's (see the class comment) becomes a message that keeps its bytes.
    void keepAlive();

    // The fields of a built (or materialised) message; shared between copies until one changes.
    struct Owned {
        const profile::MessageDef *profile = nullptr;
        uint16_t globalId = 0;
        Endian endian = Endian::Little;
        std::vector<Field> fields;
        std::vector<DeveloperField> developerFields;
        std::shared_ptr<const DefinitionMessage> definition;
    };
    const Owned &owned() const;
    Owned &mutableOwned();

    // decoded: the layout of its record and the first byte of its fields
    const detail::MessageLayout *m_layout = nullptr;
    const uint8_t *m_content = nullptr;
    // decoded: what keeps m_layout and m_content alive (null for a view of the decoder's);
    // built: its Owned, or null while it has none.
    std::shared_ptr<const void> m_share;
    static constexpr int64_t kNoTimestamp = INT64_MIN;
    int64_t m_impliedTimestamp = kNoTimestamp;
};

// Picks the profile class of a definition's global number (or the generic one).
struct MessageFactory {
    // The layout of the data records of `definition`, with the registered developer fields it
    // names. Fails as building the message would: a size that is no multiple of its profile
    // type, an empty field, an undescribed developer field.
    // `storage`: the bytes the records lie in, for a layout made while decoding them (its messages
    // then keep no share of their own).
    static Result<std::shared_ptr<const detail::MessageLayout>>
    layoutFor(std::shared_ptr<const DefinitionMessage> definition,
              std::span<const DeveloperField> developerFields,
              std::shared_ptr<const std::vector<uint8_t>> storage = nullptr);
};

namespace detail {

// Where each field of one definition's data records lies; shared by all of them. Made once per
// definition (and set of developer fields), so every read of a record finds its fields in one
// flat table.
struct MessageLayout : std::enable_shared_from_this<MessageLayout> {
    // One field the definition gives bytes to, with what every read of it needs.
    struct Slot {
        const profile::FieldDef *def = nullptr; // null for a field of a generic message
        uint32_t offset = 0;
        uint16_t size = 0;
        uint8_t number = 0;
        BaseType type = BaseType::UInt8;
        uint8_t profileIndex = 0; // its index in the profile's fields
        bool dateTime = false;    // the profile field is a date_time
        // A profile number without sub-fields that is not a text: getInteger and getReal read it
        // straight from its bits with `scale` and `valueOffset`.
        bool plain = false;
        // How its raw values read (not for String): their width in bytes, how many it holds,
        // how the bits make a number, and whether scale or offset apply.
        enum class Bits : uint8_t { Unsigned, Signed, UInt64, Float };
        uint8_t width = 1;
        uint16_t count = 0;
        Bits bits = Bits::Unsigned;
        bool scaled = false;
        // A date_time of uint32 seconds since the FIT epoch (the profile's scale and offset): its
        // value is (seconds + kFitEpochSeconds) * 1000 exactly, with no division.
        bool rawSeconds = false;
        uint64_t invalid = 0; // the invalid raw bits of its type
        // Appends every value of the field in the record whose fields start at `content`, as
        // appendValues gives them (made for the layout's byte order).
        using Append = void (*)(const Slot &slot, const uint8_t *content, std::vector<FieldValue> &out);
        Append append = nullptr;
        double scale = 1;
        double valueOffset = 0;
    };
    struct DeveloperSlot {
        DeveloperField prototype; // size from the definition, no values
        uint32_t offset = 0;
    };
    std::shared_ptr<const DefinitionMessage> definition;
    std::shared_ptr<const std::vector<uint8_t>> storage; // the decoded bytes, when given
    const profile::MessageDef *profile = nullptr;
    uint16_t globalId = 0;
    Endian endian = Endian::Little;
    // The fields given bytes: of a profile message in the profile's order, of a generic one in
    // the definition's (every entry).
    std::vector<Slot> entries;
    // Field number -> index into entries of the first field of that number; kNone where absent.
    static constexpr uint8_t kNone = 0xFF;
    std::array<uint8_t, 256> indexByNumber{};
    std::vector<DeveloperSlot> developer;
    int fieldsSize = 0; // bytes of the profile (or generic) fields and developer fields
    // Field 253 is a timestamp that a full timestamp sets: the profile's date_time, or the
    // uint32 field 253 of a message the profile does not know.
    bool timestampIsDateTime = false;
    // Its raw value is a uint32 of whole seconds since the FIT epoch (the profile's date_time
    // scale and offset, or the plain field of a message the profile does not know).
    bool timestampIsRawSeconds = false;
    // Where the decoder reads the seconds of a full timestamp: the offset of field 253's first
    // raw uint32 where timestampIsRawSeconds and the definition gives the field bytes (else
    // kNoRawTimestamp), and the invalid pattern of its type.
    static constexpr uint32_t kNoRawTimestamp = UINT32_MAX;
    uint32_t rawTimestampOffset = kNoRawTimestamp;
    uint32_t rawTimestampInvalid = 0;

    const Slot *slot(uint8_t number) const
    {
        const uint8_t index = indexByNumber[number];
        return index == kNone ? nullptr : &entries[index];
    }
};

// The appender of a slot whose other members are set, for records of that byte order.
MessageLayout::Slot::Append appenderOf(const MessageLayout::Slot &slot, Endian endian);

} // namespace detail

// Inline: a reader of every field calls it once per field.
inline void DataMessage::appendValues(uint8_t number, std::vector<FieldValue> &out) const
{
    if (!m_layout) [[unlikely]]
        return appendBuiltValues(number, out);
    const uint8_t index = m_layout->indexByNumber[number];
    if (index == detail::MessageLayout::kNone)
        return;
    const detail::MessageLayout::Slot &slot = m_layout->entries[index];
    slot.append(slot, m_content, out);
}

// Inline: most messages have no developer fields, and a reader of every message asks each.
inline std::vector<DeveloperField> DataMessage::developerFields() const
{
    if (m_layout && m_layout->developer.empty())
        return {};
    return madeDeveloperFields();
}

template <typename Visit> void DataMessage::forEachFieldNumber(Visit &&visit) const
{
    if (m_layout) {
        for (const detail::MessageLayout::Slot &slot : m_layout->entries)
            visit(slot.number);
        return;
    }
    for (const Field &f : owned().fields) {
        if (f.size() != 0)
            visit(f.id());
    }
}

} // namespace fit
