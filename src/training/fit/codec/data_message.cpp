/*
 * Holds one FIT message in one of two forms and answers reads for both. A decoded message is a
 * view: a layout shared by the messages of a definition tells where each field lies in the bytes
 * it was read from, and a read decodes them on the spot. A built message has its own fields, in a
 * block that copies share until one of them is changed. The setters turn a view into a built
 * message first. MessageFactory::layoutFor makes the layouts and picks, for each field, the
 * function that appends its values.
 */
#include "training/fit/codec/data_message.h"

#include "training/fit/codec/slot_reads.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace fit {

// Where the bytes of one field lie in a decoded message and how to read them. It owns nothing, so
// it must not be kept longer than the message's bytes.
struct DataMessage::View {
    const profile::FieldDef *def = nullptr; // null for a generic field
    BaseType type = BaseType::UInt8;
    const uint8_t *bytes = nullptr;
    uint16_t size = 0;
    bool dateTime = false; // def->isDateTime()
    uint64_t invalid = 0;  // invalidRawValue(type)
};

// A copy may outlive its source, so a copy of a view that holds no share takes one of its own. The
// copy of a built message points at the same Owned; mutableOwned separates the two at the first
// change.
DataMessage::DataMessage(const DataMessage &other)
    : m_layout(other.m_layout), m_content(other.m_content), m_share(other.m_share),
      m_impliedTimestamp(other.m_impliedTimestamp)
{
    keepAlive();
}

DataMessage::DataMessage(DataMessage &&other) noexcept
    : m_layout(other.m_layout), m_content(other.m_content), m_share(std::move(other.m_share)),
      m_impliedTimestamp(other.m_impliedTimestamp)
{
    keepAlive();
}

DataMessage &DataMessage::operator=(const DataMessage &other)
{
    if (this != &other) {
        m_layout = other.m_layout;
        m_content = other.m_content;
        m_share = other.m_share;
        m_impliedTimestamp = other.m_impliedTimestamp;
        // Has to follow the assignment of m_share: keepAlive acts only when the share is null, as
        // it is after copying from a view that holds none.
        keepAlive();
    }
    return *this;
}

DataMessage &DataMessage::operator=(DataMessage &&other) noexcept
{
    if (this != &other) {
        m_layout = other.m_layout;
        m_content = other.m_content;
        m_share = std::move(other.m_share);
        m_impliedTimestamp = other.m_impliedTimestamp;
        keepAlive();
    }
    return *this;
}

// Does nothing for a built message or when a share is already held. The layout must itself be
// owned by a shared_ptr, or shared_from_this throws.
void DataMessage::keepAlive()
{
    // A view's layout was made by the decoder with its bytes (MessageLayout::storage), and lives
    // as long as the view does: sharing it keeps both.
    if (m_layout && !m_share)
        m_share = m_layout->shared_from_this();
}

DataMessage DataMessage::forWriting(uint16_t globalNumber)
{
    if (const profile::MessageDef *def = profile::findMessage(globalNumber))
        return forWriting(*def);
    // A number the profile does not know gives a message without fields, so setValue and the other
    // field setters return an error on it; developer fields can still be added.
    DataMessage message;
    message.mutableOwned().globalId = globalNumber;
    return message;
}

DataMessage DataMessage::forWriting(const profile::MessageDef &message)
{
    DataMessage m;
    Owned &owned = m.mutableOwned();
    owned.profile = &message;
    owned.globalId = message.number;
    owned.fields.reserve(message.fields.size());
    // Each field starts with size 0, which stands for "no value" throughout: value() answers
    // nullopt for it, and appendBytes leaves it out when there is no definition.
    for (const profile::FieldDef &def : message.fields)
        owned.fields.push_back(Field::create(def, 0, true).value());
    return m;
}

const DataMessage::Owned &DataMessage::owned() const
{
    static const Owned empty;
    // m_share points at an Owned only in a built message; in a view it holds a layout, or a layout
    // with its bytes, so the cast must not be reached then. The shared empty block lets the
    // getters work on a message nothing has been written to.
    return m_share && !m_layout ? *static_cast<const Owned *>(m_share.get()) : empty;
}

// Gives a block that this message alone holds: made when there is none, copied when a copy of the
// message shares it. Call materialise first on a message that may be a view, since a view's
// m_share is no Owned.
DataMessage::Owned &DataMessage::mutableOwned()
{
    // Only built messages own fields: their m_share is an Owned that this class made (not const).
    if (!m_share)
        m_share = std::make_shared<Owned>();
    else if (m_share.use_count() > 1)
        m_share = std::make_shared<Owned>(owned());
    return *const_cast<Owned *>(static_cast<const Owned *>(m_share.get()));
}

std::optional<int64_t> DataMessage::impliedTimestamp() const
{
    // kNoTimestamp marks "none" inside a plain integer, so a timestamp equal to it reads as
    // absent.
    if (m_impliedTimestamp == kNoTimestamp)
        return std::nullopt;
    return m_impliedTimestamp;
}

void DataMessage::setImpliedTimestamp(std::optional<int64_t> unixMilliseconds)
{
    m_impliedTimestamp = unixMilliseconds.value_or(kNoTimestamp);
}

// Makes a view whose field bytes start at `offset` of the storage. With a null `storage` the bytes
// are those the layout was made with, so the layout must then have some.
DataMessage DataMessage::decoded(std::shared_ptr<const detail::MessageLayout> layout,
                                 const std::shared_ptr<const std::vector<uint8_t>> &storage, size_t offset)
{
    DataMessage m;
    m.m_layout = layout.get();
    if (!storage || storage == layout->storage) {
        // The layout already holds this storage, so one share keeps both alive. The address is
        // taken before the layout is moved away on the next line.
        m.m_content = layout->storage->data() + offset;
        m.m_share = std::move(layout);
    } else {
        // Bytes of their own (a message built for writing): the message keeps both.
        struct Both {
            std::shared_ptr<const detail::MessageLayout> layout;
            std::shared_ptr<const std::vector<uint8_t>> storage;
        };
        m.m_content = storage->data() + offset;
        m.m_share = std::make_shared<const Both>(Both{std::move(layout), storage});
    }
    return m;
}

const profile::MessageDef *DataMessage::profile() const
{
    return m_layout ? m_layout->profile : owned().profile;
}

std::string_view DataMessage::name() const
{
    const profile::MessageDef *p = profile();
    return p ? p->name : std::string_view("generic");
}

std::string_view DataMessage::className() const
{
    const profile::MessageDef *p = profile();
    return p ? p->className : std::string_view("GenericMessage");
}

uint16_t DataMessage::globalId() const
{
    return m_layout ? m_layout->globalId : owned().globalId;
}
Endian DataMessage::endian() const
{
    return m_layout ? m_layout->endian : owned().endian;
}

// The pointer is borrowed: it holds while the message lives and is not changed. Null for a built
// message that was given no definition. sharedDefinition gives a share to keep.
const DefinitionMessage *DataMessage::definitionMessage() const
{
    if (m_layout)
        return m_layout->definition.get();
    return owned().definition.get();
}

std::shared_ptr<const DefinitionMessage> DataMessage::sharedDefinition() const
{
    return m_layout ? m_layout->definition : owned().definition;
}

int DataMessage::size() const
{
    // Counts only the entries that layoutFor kept and the developer fields. A field skipped
    // because its size does not fit its type is left out, so this can be less than the bytes the
    // message takes up.
    if (m_layout)
        return m_layout->fieldsSize;
    int size = 0;
    for (const Field &f : owned().fields)
        size += f.size();
    for (const DeveloperField &d : owned().developerFields)
        size += d.field.size();
    return size;
}

// Makes the fields anew at each call for a view. With a profile the list has one field for each
// profile field, in the profile's order, and those the message lacks have size 0; without one it
// has the kept definition entries in their own order, repeated numbers included.
std::vector<Field> DataMessage::fields() const
{
    if (!m_layout)
        return owned().fields;
    std::vector<Field> out;
    const Endian endian = m_layout->endian;
    if (const profile::MessageDef *message = m_layout->profile) {
        out.reserve(message->fields.size());
        for (size_t i = 0; i < message->fields.size(); ++i) {
            const detail::MessageLayout::Slot *slot = m_layout->slot(message->fields[i].number);
            if (slot && slot->profileIndex != i)
                slot = nullptr; // a later profile field of the same number: never given bytes
            Field f = Field::create(message->fields[i], slot ? slot->size : 0, false).value();
            if (slot)
                (void)f.readAllFromBytes({m_content + slot->offset, slot->size}, endian);
            out.push_back(std::move(f));
        }
    } else {
        out.reserve(m_layout->entries.size());
        for (const detail::MessageLayout::Slot &g : m_layout->entries) {
            Field f = Field::fromFieldDefinition({g.number, uint8_t(g.size), g.type}).value();
            (void)f.readAllFromBytes({m_content + g.offset, g.size}, endian);
            out.push_back(std::move(f));
        }
    }
    return out;
}

// Gives a copy, so changing it leaves the message as it was. For a profile message nullopt means
// that the profile has no such field; a field the profile has but the message lacks comes back
// with size 0. A generic message answers nullopt in both cases.
std::optional<Field> DataMessage::getField(uint8_t number) const
{
    if (!m_layout) {
        for (const Field &f : owned().fields) {
            if (f.id() == number)
                return f;
        }
        return std::nullopt;
    }
    const detail::MessageLayout::Slot *slot = m_layout->slot(number);
    if (const profile::MessageDef *message = m_layout->profile) {
        const int index = message->indexOf(number);
        if (index < 0)
            return std::nullopt;
        Field f = Field::create(message->fields[size_t(index)], slot ? slot->size : 0, false).value();
        if (slot)
            (void)f.readAllFromBytes({m_content + slot->offset, slot->size}, m_layout->endian);
        return f;
    }
    if (!slot)
        return std::nullopt;
    Field f = Field::fromFieldDefinition({slot->number, uint8_t(slot->size), slot->type}).value();
    (void)f.readAllFromBytes({m_content + slot->offset, slot->size}, m_layout->endian);
    return f;
}

std::vector<DeveloperField> DataMessage::madeDeveloperFields() const
{
    if (!m_layout)
        return owned().developerFields;
    std::vector<DeveloperField> out;
    out.reserve(m_layout->developer.size());
    for (const auto &d : m_layout->developer) {
        // The prototype carries the name, type, scale and size worked out by layoutFor; only the
        // value bytes are this message's own.
        DeveloperField f = d.prototype;
        (void)f.field.readAllFromBytes({m_content + d.offset, size_t(f.field.size())}, m_layout->endian);
        out.push_back(std::move(f));
    }
    return out;
}

std::optional<DeveloperField> DataMessage::getDeveloperField(uint8_t developerDataIndex, uint8_t number) const
{
    for (DeveloperField &f : developerFields()) {
        // Both numbers have to match, as the field number alone does not tell apart the fields of
        // two developer data indexes.
        if (f.developerDataIndex == developerDataIndex && f.field.id() == number)
            return std::move(f);
    }
    return std::nullopt;
}

// For views only: m_layout is used without a check, here and in viewNumber and validSubField, so
// callers test it first. nullopt means that the message lacks the field or that its size did not
// fit its type.
std::optional<DataMessage::View> DataMessage::view(uint8_t number) const
{
    const detail::MessageLayout::Slot *slot = m_layout->slot(number);
    if (!slot)
        return std::nullopt;
    return View{slot->def, slot->type, m_content + slot->offset, slot->size, slot->dateTime, slot->invalid};
}

// Decodes the first value of the field; further values of an array are not looked at. nullopt when
// that value is the type's "invalid" pattern. The type must not be String.
std::optional<DataMessage::Number> DataMessage::viewNumber(const View &v, const SubField *subField) const
{
    if (v.size == 0)
        return std::nullopt;
    // What readRaw, isInvalid and decodeRaw give, without making a raw value: for every type other
    // than String the invalid test compares the bits read with the invalid pattern.
    const uint64_t bits = readRawBits(v.bytes, v.type, m_layout->endian);
    if (bits == v.invalid)
        return std::nullopt;
    const Number raw = detail::numberFromBits(bits, v.type);
    double scale = 1;
    double offset = 0;
    if (v.def) {
        // A sub-field replaces both the scale and the offset of its field; they are not combined.
        scale = subField ? subField->scale : v.def->scale;
        offset = subField ? subField->offset : v.def->offset;
    }
    // Without scaling the number keeps its integer type, so a 64-bit value is not squeezed through
    // a double, which is exact only up to 2^53.
    if (scale == 1 && offset == 0)
        return raw;
    const double number = std::visit([](auto n) { return double(n); }, raw);
    // The division comes before the offset: with scale 5 and offset 500, raw 3000 gives 3000 / 5 -
    // 500 = 100.
    const double value = number / scale - offset;
    // A date-time comes out as whole milliseconds. With scale 0.001 and offset -631065600000, raw
    // 1 gives 1000 + 631065600000 = 631065601000; the rounding removes what the inexact 0.001
    // leaves behind.
    if (v.dateTime)
        return Number(int64_t(std::round(value)));
    return Number(value);
}

std::optional<DataMessage::Number> DataMessage::decodedNumber(uint8_t number) const
{
    const auto v = view(number);
    if (!v || v->size == 0 || v->type == BaseType::String)
        return std::nullopt;
    // Finding the sub-field means reading other fields, so it is tried only for a definition that
    // has sub-fields.
    const SubField *sub = v->def && !v->def->subFields.empty() ? validSubField(*v->def) : nullptr;
    return viewNumber(*v, sub);
}

// Gives the first sub-field, in the profile's order, with a reference field holding one of its
// listed values. One matching reference is enough; they need not all match. Null means that the
// field's own scale and offset apply.
const SubField *DataMessage::validSubField(const profile::FieldDef &def) const
{
    for (const SubField &sub : def.subFields) {
        for (const profile::SubFieldRef &ref : sub.refs) {
            const auto reference = view(ref.field);
            if (!reference || reference->type == BaseType::String)
                continue; // a text is no reference value
            // The reference is read with its own scale and no sub-field, which also keeps this
            // from calling itself in a circle.
            const auto value = viewNumber(*reference, nullptr);
            if (!value)
                continue;
            // The listed values are integers, so a real counts only when it is whole: 2.0 is
            // compared as 2, while 2.5 matches nothing. A reference that is absent or invalid is
            // passed over and the next one tried.
            std::optional<int64_t> number;
            if (const auto *i = std::get_if<int64_t>(&*value))
                number = *i;
            else if (const auto *d = std::get_if<double>(&*value); d && std::floor(*d) == *d)
                number = int64_t(*d);
            if (!number)
                continue;
            for (const int64_t candidate : ref.values) {
                if (candidate == *number)
                    return &sub;
            }
        }
    }
    return nullptr;
}

std::optional<FieldValue> DataMessage::value(uint8_t number) const
{
    if (!m_layout) {
        const std::vector<Field> &fields = owned().fields;
        for (const Field &f : fields) {
            if (f.id() == number) {
                // Size 0 is how a built message says that the field is there by definition but has
                // no value.
                if (f.size() == 0)
                    return std::nullopt;
                return f.getValue(f.getValidSubField(fields));
            }
        }
        return std::nullopt;
    }
    const auto v = view(number);
    if (!v || v->size == 0)
        return std::nullopt;
    // A text field gives its first string here; getValues gives them all. Texts skip the invalid
    // test, which compares number patterns.
    if (v->type == BaseType::String)
        return FieldValue(detail::readFirstString({v->bytes, v->size}));
    const SubField *sub = v->def && !v->def->subFields.empty() ? validSubField(*v->def) : nullptr;
    const auto decoded = viewNumber(*v, sub);
    if (!decoded)
        return std::nullopt;
    return std::visit([](auto n) { return FieldValue(n); }, *decoded);
}

namespace {

// The integer of a decoded value (a FieldValue, or one without text): a real is rounded, a text
// has none.
template <typename V> std::optional<int64_t> integerOf(const V &value)
{
    if (const auto *i = std::get_if<int64_t>(&value))
        return *i;
    if (const auto *u = std::get_if<uint64_t>(&value))
        return int64_t(*u);
    if (const auto *d = std::get_if<double>(&value))
        return detail::roundedInteger(*d);
    return std::nullopt;
}

} // namespace

std::optional<int64_t> DataMessage::getInteger(uint8_t number) const
{
    // A decoded message reads the number without making a FieldValue; a profile field without
    // sub-fields straight from its bits, as decodedNumber and integerOf would give it.
    if (m_layout) {
        // layoutFor marks only profile fields as plain, so the fields of a generic message take
        // the longer way below.
        if (const detail::MessageLayout::Slot *slot = m_layout->slot(number); slot && slot->plain)
            return detail::plainInteger(*slot, m_content, m_layout->endian);
        const auto n = decodedNumber(number);
        return n ? integerOf(*n) : std::nullopt;
    }
    const auto v = value(number);
    return v ? integerOf(*v) : std::nullopt;
}

std::optional<double> DataMessage::getReal(uint8_t number) const
{
    if (m_layout) {
        if (const detail::MessageLayout::Slot *slot = m_layout->slot(number); slot && slot->plain)
            return detail::plainReal(*slot, m_content, m_layout->endian);
        const auto n = decodedNumber(number);
        if (!n)
            return std::nullopt;
        // Integers are widened to double, which is exact only up to 2^53.
        return std::visit([](auto x) { return double(x); }, *n);
    }
    const auto v = value(number);
    return v ? toDouble(*v) : std::nullopt;
}

// nullopt when the field holds a number: nothing is turned into text. The string is moved out of
// the local value, not copied again.
std::optional<std::string> DataMessage::getText(uint8_t number) const
{
    auto v = value(number);
    if (!v)
        return std::nullopt;
    if (auto *s = std::get_if<std::string>(&*v))
        return std::move(*s);
    return std::nullopt;
}

std::vector<FieldValue> DataMessage::getValues(uint8_t number) const
{
    std::vector<FieldValue> values;
    appendValues(number, values);
    return values;
}

// Tells "no values" apart for callers that want an optional. Invalid values count as values here,
// so a field holding only those still gives a list.
std::optional<std::vector<FieldValue>> DataMessage::getValuesIfAny(uint8_t number) const
{
    std::vector<FieldValue> values = getValues(number);
    if (values.empty())
        return std::nullopt;
    return values;
}

namespace {

using detail::Bits;
using detail::loadBits;
using Slot = detail::MessageLayout::Slot;

// How the values of a number field read, one appender each (Slot::append picks it once per
// definition, so a read of a record's field dispatches once and its appender has no choice left
// to make: the width, the kind of bits and the byte order are its template's).
enum class Values { RawSeconds, ScaledDateTime, Scaled, Plain };

// One raw value of a number field, as a field made for it decodes it: without sub-field.
template <int Width, Values Kind, Bits B> inline auto numberOf(const Slot &slot, uint64_t bits)
{
    if constexpr (Kind == Values::RawSeconds) {
        // Raw seconds r decode to round(r / 0.001 + 631065600000) ms, which is exactly
        // (r + kFitEpochSeconds) * 1000 for every uint32 r (see Slot::rawSeconds).
        return (int64_t(bits) + kFitEpochSeconds) * 1000;
    } else if constexpr (Kind == Values::ScaledDateTime || Kind == Values::Scaled) {
        // The same formula as in viewNumber, with the field's own scale and offset: raw 1234 with
        // scale 100 and offset 0 gives 12.34.
        const double value = detail::realOfBits<Width>(bits, B) / slot.scale - slot.valueOffset;
        if constexpr (Kind == Values::ScaledDateTime)
            return int64_t(std::round(value));
        else
            return value;
    } else if constexpr (B == Bits::Float) {
        return detail::realOfBits<Width>(bits, Bits::Float);
    } else if constexpr (B == Bits::UInt64) {
        // Stays unsigned, so values above the int64 range keep their size.
        return bits;
    } else if constexpr (B == Bits::Signed) {
        // Sign-extended from the type's width, as numberFromBits does.
        constexpr int shift = 64 - Width * 8;
        // The left shift brings the sign bit to the top and the right shift copies it down. For
        // one byte, 0xFE is shifted by 56 each way and gives -2.
        return int64_t(bits << shift) >> shift;
    } else {
        // Unsigned integers of up to 32 bits, SINT64 and bytes: their bits.
        return int64_t(bits);
    }
}

// Doubles the capacity unless more is needed: with 4 values in a capacity of 4, room for one more
// reserves 8, and room for ten more reserves 14. Reserving just size + count could move all the
// values again at each append.
[[gnu::noinline]] void makeRoom(std::vector<FieldValue> &out, size_t count)
{
    // Grown as push_back grows it, so appends stay linear.
    out.reserve(std::max(out.size() + count, 2 * out.capacity()));
}

template <typename Number> [[gnu::noinline]] void appendGrowing(std::vector<FieldValue> &out, Number value)
{
    makeRoom(out, 1);
    out.emplace_back(value);
}

// The value of a field that holds one (most do): no loop, and the vector grows out of line, so
// the common call saves no registers.
template <int Width, Values Kind, Bits B, bool Big>
void appendOne(const Slot &slot, const uint8_t *content, std::vector<FieldValue> &out)
{
    // There is no invalid test here, unlike in viewNumber: a uint16 of 0xFFFF is appended as the
    // number 65535 when the field has no scale. Code that must drop such values has to check for
    // them itself.
    const auto value = numberOf<Width, Kind, B>(slot, loadBits<Width>(content + slot.offset, Big));
    if (out.size() == out.capacity()) [[unlikely]]
        return appendGrowing(out, value);
    out.emplace_back(value);
}

// Every raw value of a number field, the invalid ones included (the layout keeps only sizes that
// hold whole values).
template <int Width, Values Kind, Bits B, bool Big>
void appendMany(const Slot &slot, const uint8_t *content, std::vector<FieldValue> &out)
{
    const size_t count = slot.count;
    if (out.capacity() - out.size() < count)
        makeRoom(out, count);
    const uint8_t *bytes = content + slot.offset;
    for (size_t i = 0; i < count; ++i)
        out.emplace_back(numberOf<Width, Kind, B>(slot, loadBits<Width>(bytes + i * Width, Big)));
}

// Appends each string found in the field's bytes. The byte order plays no part, so there is a
// single version.
void appendTexts(const Slot &slot, const uint8_t *content, std::vector<FieldValue> &out)
{
    for (std::string &text : detail::readStrings({content + slot.offset, slot.size}))
        out.emplace_back(std::move(text));
}

template <int Width, Values Kind, Bits B> Slot::Append appenderFor(const Slot &slot, bool big)
{
    // The count comes from the definition and is the same for each message read with it, so the
    // choice between one value and a loop is made here once. A single byte has no byte order, so
    // width 1 uses the little-endian version for both.
    if (slot.count == 1)
        return big && Width > 1 ? &appendOne<Width, Kind, B, true> : &appendOne<Width, Kind, B, false>;
    return big && Width > 1 ? &appendMany<Width, Kind, B, true> : &appendMany<Width, Kind, B, false>;
}

// The widths each kind of bits comes in (see setBits): floats of 4 and 8 bytes, UINT64 of 8,
// signed types of 1, 2 and 4, the rest of 1, 2, 4 and 8 (SINT64).
template <Values Kind> Slot::Append appenderOfBits(const Slot &slot, bool big)
{
    switch (slot.bits) {
    case Bits::Float:
        return slot.width == 8 ? appenderFor<8, Kind, Bits::Float>(slot, big)
                               : appenderFor<4, Kind, Bits::Float>(slot, big);
    case Bits::UInt64:
        return appenderFor<8, Kind, Bits::UInt64>(slot, big);
    case Bits::Signed:
        return slot.width == 4   ? appenderFor<4, Kind, Bits::Signed>(slot, big)
               : slot.width == 2 ? appenderFor<2, Kind, Bits::Signed>(slot, big)
                                 : appenderFor<1, Kind, Bits::Signed>(slot, big);
    // This kind has the most widths and is sorted out below. SINT64 is among them: it already
    // fills 64 bits, so the cast in numberOf gives its sign without any shifting.
    case Bits::Unsigned:
        break;
    }
    switch (slot.width) {
    case 2:
        return appenderFor<2, Kind, Bits::Unsigned>(slot, big);
    case 4:
        return appenderFor<4, Kind, Bits::Unsigned>(slot, big);
    case 8:
        return appenderFor<8, Kind, Bits::Unsigned>(slot, big);
    default:
        return appenderFor<1, Kind, Bits::Unsigned>(slot, big);
    }
}

} // namespace

// The order of the tests matters. Texts leave before the number kinds, and raw seconds are caught
// before `scaled`, since such a slot also counts as scaled and would go through doubles for the
// same result.
Slot::Append detail::appenderOf(const Slot &slot, Endian endian)
{
    const bool big = endian == Endian::Big;
    if (slot.type == BaseType::String)
        return &appendTexts;
    if (slot.rawSeconds) // a UINT32 (see setBits)
        return appenderFor<4, Values::RawSeconds, Bits::Unsigned>(slot, big);
    if (slot.scaled)
        return slot.dateTime ? appenderOfBits<Values::ScaledDateTime>(slot, big)
                             : appenderOfBits<Values::Scaled>(slot, big);
    return appenderOfBits<Values::Plain>(slot, big);
}

// Appends through the Field's own decoding and leaves what `out` already holds. A field that is
// missing or has size 0 adds nothing.
void DataMessage::appendBuiltValues(uint8_t number, std::vector<FieldValue> &out) const
{
    const auto f = getField(number);
    if (f && f->size() != 0) {
        for (FieldValue &v : f->getValues())
            out.push_back(std::move(v));
    }
}

// A timestamp in Unix milliseconds. A built message answers from its field alone; a view that
// lacks the field answers with the implied timestamp. A field that is present but invalid gives
// nullopt and does not fall back to the implied one.
std::optional<int64_t> DataMessage::getTimestamp(uint8_t number) const
{
    if (!m_layout) {
        return getInteger(number);
    }
    const auto v = view(number);
    if (!v || v->size == 0)
        return impliedTimestamp();
    if (!m_layout->profile && number == 253 && m_layout->timestampIsDateTime) {
        // A message the profile does not know keeps its raw seconds since the FIT epoch.
        const auto seconds = getInteger(number);
        // Raw 1000 gives (1000 + 631065600) * 1000 = 631066600000.
        return seconds ? std::optional<int64_t>((*seconds + kFitEpochSeconds) * 1000) : std::nullopt;
    }
    return getInteger(number);
}

// The timestamp as whole seconds since the FIT epoch. When the layout says the field holds just
// that, its bits are returned without going through milliseconds and back.
std::optional<uint32_t> DataMessage::timestampSeconds() const
{
    if (m_layout && m_layout->timestampIsRawSeconds) {
        const auto v = view(253);
        if (v && v->size != 0) {
            const uint64_t bits = readRawBits(v->bytes, v->type, m_layout->endian);
            // An invalid timestamp ends here with nullopt; only a message without the field goes
            // on to getTimestamp and its implied time.
            if (bits == invalidRawValue(v->type))
                return std::nullopt;
            return uint32_t(bits);
        }
    }
    const auto ms = getTimestamp(253);
    // Undoes the conversion of getTimestamp: 631066600000 / 1000 - 631065600 = 1000. A part of a
    // second is cut off by the integer division.
    return ms ? std::optional<uint32_t>(uint32_t(*ms / 1000 - kFitEpochSeconds)) : std::nullopt;
}

// Turns a view into a built message and does nothing to one that is built already. Afterwards the
// fields are independent of the decoded bytes.
void DataMessage::materialise()
{
    if (!m_layout)
        return;
    auto made = std::make_shared<Owned>();
    made->profile = m_layout->profile;
    made->globalId = m_layout->globalId;
    made->endian = m_layout->endian;
    // fields() and developerFields() read through m_layout and m_content, so they must run before
    // those are cleared. m_share is replaced last because it may be what keeps the layout and the
    // bytes alive.
    made->fields = fields();
    made->developerFields = developerFields();
    made->definition = m_layout->definition;
    m_layout = nullptr;
    m_content = nullptr;
    m_share = std::move(made);
}

// Gives a field that can be changed without touching copies of this message, or null for an
// unknown number. Even then a view has already become a built message. The pointer leads into the
// field list, so use it before anything else changes the message.
Field *DataMessage::ownedField(uint8_t number)
{
    materialise();
    for (Field &f : mutableOwned().fields) {
        if (f.id() == number)
            return &f;
    }
    return nullptr;
}

Status DataMessage::setValue(uint8_t number, const FieldValue &value)
{
    Field *f = ownedField(number);
    if (!f)
        return stateError("Field " + std::to_string(number) + " is not a field of message " +
                          std::string(name()));
    // The sub-field follows from the other fields as they stand now, so set a field that decides a
    // sub-field before the field that depends on it.
    const SubField *sub = f->getValidSubField(owned().fields);
    return f->setValue(value, sub);
}

Status DataMessage::setValueAt(uint8_t number, int index, const FieldValue &value)
{
    Field *f = ownedField(number);
    if (!f)
        return stateError("Field " + std::to_string(number) + " is not a field of message " +
                          std::string(name()));
    const SubField *sub = f->getValidSubField(owned().fields);
    // Encodes the value with the sub-field in force and stores it at one place of an array field.
    // Whether the index is acceptable is decided by setEncodedValue, whose status is passed on.
    return f->setEncodedValue(index, f->encodeValue(value, sub));
}

// nullopt clears the field, while an empty string is set like any other text.
Status DataMessage::setText(uint8_t number, std::optional<std::string_view> value)
{
    if (!value)
        return clearField(number);
    return setValue(number, FieldValue(std::string(*value)));
}

Status DataMessage::clearField(uint8_t number)
{
    Field *f = ownedField(number);
    if (!f)
        return stateError("Field " + std::to_string(number) + " is not a field of message " +
                          std::string(name()));
    f->clear();
    return {};
}

// Appends without looking for an equal field. Where two have the same index and number,
// appendBytes writes the first one.
void DataMessage::addDeveloperField(DeveloperField field)
{
    materialise();
    mutableOwned().developerFields.push_back(std::move(field));
}

// Fits the message to a definition: the fields take the sizes it gives, and one it does not list
// gets size 0, so it no longer has a value. The definition must not be null. From then on
// appendBytes follows its order and byte order.
void DataMessage::setDefinitionMessage(std::shared_ptr<const DefinitionMessage> definition)
{
    materialise();
    Owned &owned = mutableOwned();
    for (Field &f : owned.fields) {
        const FieldDefinition *d = definition->getFieldDefinition(f.id());
        f.setSizeForDefinition(d ? d->size : 0);
    }
    for (DeveloperField &dev : owned.developerFields) {
        int size = 0;
        for (const DeveloperFieldDefinition &d : definition->developerFieldDefinitions()) {
            if (d.number == dev.field.id()) {
                size = d.size;
                break;
            }
        }
        dev.field.setSizeForDefinition(size);
    }
    owned.endian = definition->endian();
    // Moved last, as the loops above and endian() still read the definition.
    owned.definition = std::move(definition);
}

// Appends the message's content after what `out` holds. When a field fails, the bytes appended
// before it stay in `out`, so the caller has to discard them.
Status DataMessage::appendBytes(std::vector<uint8_t> &out) const
{
    if (m_layout) {
        // A view is copied out byte for byte in its definition's byte order, with no decoding.
        out.insert(out.end(), m_content, m_content + m_layout->definition->definedDataSize());
        return {};
    }
    const Owned &own = owned();
    // Without a definition the fields with a value go out in the order they are held, then the
    // developer fields. The reader needs a definition with that same order to make sense of them.
    if (!own.definition) {
        for (const Field &f : own.fields) {
            if (f.size() != 0) {
                if (Status s = f.appendBytes(out, own.endian); !s)
                    return s;
            }
        }
        for (const DeveloperField &d : own.developerFields) {
            if (d.field.size() != 0) {
                if (Status s = d.field.appendBytes(out, own.endian); !s)
                    return s;
            }
        }
        return {};
    }
    for (const FieldDefinition &def : own.definition->fieldDefinitions()) {
        const Field *field = nullptr;
        for (const Field &f : own.fields) {
            if (f.id() == def.number) {
                field = &f;
                break;
            }
        }
        if (!field) {
            // A definition entry the message has no field for: its bytes say "no value".
            const int width = baseTypeSize(def.type);
            const uint64_t invalid = invalidRawValue(def.type);
            for (int i = 0; i < def.size; ++i)
                out.push_back(def.type == BaseType::String ? 0 : uint8_t(invalid >> (8 * (i % width))));
            continue;
        }
        // A listed field that exists but has size 0 is an error, because leaving it out would
        // shift the bytes of each field after it.
        if (field->size() == 0)
            return stateError("Field for id: " + std::to_string(def.number) + " is not valid.");
        if (Status s = field->appendBytes(out, own.endian); !s)
            return s;
    }
    // Unlike an ordinary field, a developer field that the definition lists must be in the
    // message; nothing is filled in for it.
    for (const DeveloperFieldDefinition &def : own.definition->developerFieldDefinitions()) {
        const DeveloperField *field = nullptr;
        for (const DeveloperField &d : own.developerFields) {
            if (d.developerDataIndex == def.developerDataIndex && d.field.id() == def.number) {
                field = &d;
                break;
            }
        }
        const std::string id = std::to_string(def.developerDataIndex) + ":" + std::to_string(def.number);
        if (!field)
            return stateError("Developer field for id: " + id + " not found.");
        if (field->field.size() == 0)
            return stateError("Developer field for id: " + id + " is not valid.");
        if (Status s = field->field.appendBytes(out, own.endian); !s)
            return s;
    }
    return {};
}

namespace {

// Whether `size` bytes hold a whole number of values of `type`.
// The width, count and kind of bits of a slot whose type, size, scale and offset are set.
void setBits(detail::MessageLayout::Slot &slot, Endian endian)
{
    using Bits = detail::MessageLayout::Slot::Bits;
    slot.width = uint8_t(baseTypeSize(slot.type));
    // How many values an array field holds: 12 bytes of a uint32 are 3 values.
    slot.count = uint16_t(slot.size / slot.width);
    slot.scaled = slot.scale != 1 || slot.valueOffset != 0;
    // The comparison with the exact scale and offset is deliberately strict: a date-time that
    // fails it still decodes correctly through the rounded double, only more slowly.
    slot.rawSeconds = slot.dateTime && slot.type == BaseType::UInt32 && slot.scale == 0.001 &&
                      slot.valueOffset == -double(kFitEpochSeconds) * 1000;
    switch (slot.type) {
    case BaseType::Float32:
    case BaseType::Float64:
        slot.bits = Bits::Float;
        break;
    case BaseType::UInt64:
    case BaseType::UInt64z:
        slot.bits = Bits::UInt64;
        break;
    case BaseType::SInt8:
    case BaseType::SInt16:
    case BaseType::SInt32:
        slot.bits = Bits::Signed;
        break;
    default:
        // Takes the unsigned types of up to 32 bits, SINT64, bytes and texts. For a text the kind
        // is never used, as appenderOf deals with strings first.
        slot.bits = Bits::Unsigned;
        break;
    }
    // Has to come last: appenderOf chooses by the width, count, flags and kind of bits set above.
    slot.append = detail::appenderOf(slot, endian);
}

// A uint32 fits 4 or 8 bytes but not 6, and a text fits any size. Size 0 passes too, so layoutFor
// turns empty fields away before asking.
bool fitsType(BaseType type, int size)
{
    return type == BaseType::String || size % baseTypeSize(type) == 0; // as Field::getLengthFromSize
}

} // namespace

// Works out once, for a definition, where each field lies and how it is read, so that decoding a
// message needs no search through the definition. Fails on an empty field, and on a developer
// field that is empty or not among `developerFields`.
Result<std::shared_ptr<const detail::MessageLayout>>
MessageFactory::layoutFor(std::shared_ptr<const DefinitionMessage> definition,
                          std::span<const DeveloperField> developerFields,
                          std::shared_ptr<const std::vector<uint8_t>> storage)
{
    using Slot = detail::MessageLayout::Slot;
    auto layout = std::make_shared<detail::MessageLayout>();
    layout->storage = std::move(storage);
    layout->indexByNumber.fill(detail::MessageLayout::kNone);
    layout->profile = profile::findMessage(definition->globalId());
    layout->globalId = definition->globalId();
    layout->endian = definition->endian();
    const auto messageName = [&] {
        return std::string(layout->profile ? layout->profile->name : std::string_view("generic"));
    };
    const std::vector<FieldDefinition> &entries = definition->fieldDefinitions();
    layout->entries.reserve(entries.size());
    // Counted from the start of the message's content. It grows for skipped entries too, or the
    // fields after them would read the wrong bytes: sizes 4, 1 and 2 give offsets 0, 4 and 5 even
    // when the middle one is skipped.
    uint32_t offset = 0;
    if (const profile::MessageDef *message = layout->profile) {
        // The first definition entry of each profile field gives it its bytes; a number the
        // profile gives twice reads its first field.
        std::array<uint64_t, 4> seen{};
        for (const FieldDefinition &fd : entries) {
            const int index = message->indexOf(fd.number);
            // One bit for each profile index, 64 to a word: index 70 is bit 6 of word 1. An entry
            // whose number the profile lacks, or a repeated one, gets no slot and only moves the
            // offset on.
            if (index >= 0 && !(seen[size_t(index) / 64] >> (size_t(index) % 64) & 1)) {
                const profile::FieldDef &def = message->fields[size_t(index)];
                // Marked before the size is checked, so a first entry that does not fit still uses
                // up the field and a later entry of the same number is not read in its place.
                seen[size_t(index) / 64] |= uint64_t(1) << (size_t(index) % 64);
                if (fd.size == 0)
                    return stateError("Field " + std::string(def.name) + " is empty");
                // Devices write fields whose size does not fit the profile's type (a uint32 given
                // one byte); such a field reads absent and its bytes are skipped, so the rest of
                // the message and of the file still decode.
                if (fitsType(def.type, fd.size)) {
                    Slot slot;
                    slot.def = &def;
                    slot.offset = offset;
                    slot.size = fd.size;
                    slot.number = fd.number;
                    // The profile's type is used, not the one the definition declares, which is
                    // why the size was checked against it.
                    slot.type = def.type;
                    slot.profileIndex = uint8_t(index);
                    slot.dateTime = def.isDateTime();
                    // Opens the shortcut in getInteger and getReal. A field with sub-fields cannot
                    // take it, since its scale depends on other fields, and a text has no number.
                    slot.plain = def.subFields.empty() && def.type != BaseType::String;
                    slot.invalid = invalidRawValue(def.type);
                    slot.scale = def.scale;
                    slot.valueOffset = def.offset;
                    setBits(slot, layout->endian);
                    layout->entries.push_back(slot);
                    layout->fieldsSize += fd.size;
                }
            }
            offset += fd.size;
        }
        // In the profile's order, as fields() lists them.
        std::sort(layout->entries.begin(), layout->entries.end(),
                  [](const Slot &a, const Slot &b) { return a.profileIndex < b.profileIndex; });
        // The positions are valid only after the sort, which moves the slots.
        for (size_t i = 0; i < layout->entries.size(); ++i)
            layout->indexByNumber[layout->entries[i].number] = uint8_t(i);
    } else {
        for (const FieldDefinition &fd : entries) {
            if (fd.size == 0)
                return stateError("Field field is empty");
            if (!fitsType(fd.type, fd.size)) { // absent, as for profile fields
                offset += fd.size;
                continue;
            }
            // A repeated number keeps its first entry for lookups by number, though each entry
            // gets a slot and is listed by fields().
            if (layout->indexByNumber[fd.number] == detail::MessageLayout::kNone)
                layout->indexByNumber[fd.number] = uint8_t(layout->entries.size());
            Slot slot;
            slot.offset = offset;
            slot.size = fd.size;
            slot.number = fd.number;
            slot.type = fd.type;
            slot.invalid = invalidRawValue(fd.type);
            setBits(slot, layout->endian);
            layout->entries.push_back(slot);
            layout->fieldsSize += fd.size;
            offset += fd.size;
        }
    }
    layout->developer.reserve(definition->developerFieldDefinitions().size());
    for (const DeveloperFieldDefinition &dd : definition->developerFieldDefinitions()) {
        // Callers usually pass the fields in definition order: try the next one first.
        const DeveloperField *registered = nullptr;
        // The number of developer fields laid out so far is also the position of this one in the
        // definition. When the field there does not match, the whole list is searched.
        const size_t next = layout->developer.size();
        if (next < developerFields.size() &&
            developerFields[next].developerDataIndex == dd.developerDataIndex &&
            developerFields[next].field.id() == dd.number) {
            registered = &developerFields[next];
        } else {
            for (const DeveloperField &d : developerFields) {
                if (d.developerDataIndex == dd.developerDataIndex && d.field.id() == dd.number) {
                    registered = &d;
                    break;
                }
            }
        }
        // Without a registered field the type of these bytes is unknown, so the definition as a
        // whole is refused.
        if (!registered)
            return stateError("Developer Field id: " + std::to_string(dd.developerDataIndex) + ":" +
                              std::to_string(dd.number) + " is not defined for message " + messageName() +
                              ":" + std::to_string(definition->globalId()));
        if (dd.size == 0)
            return stateError("Developer Field " + std::string(registered->field.name()) + " is empty");
        const Field &proto = registered->field;
        // Type, scale, offset and units come from the registered field, but the size comes from
        // this definition, which may differ from it.
        auto field = Field::create(proto.id(), proto.name(), proto.type(), proto.scale(), proto.offset(),
                                   proto.units(), dd.size, proto.isGrowable());
        if (!field)
            return field.error();
        layout->developer.push_back(
            {DeveloperField{dd.developerDataIndex, std::move(field).value()}, offset});
        layout->fieldsSize += dd.size;
        offset += dd.size;
    }
    if (layout->profile) {
        // This describes the profile's timestamp field even when the definition does not include
        // it; the readers check separately that the message has one.
        const profile::FieldDef *timestamp = layout->profile->field(253);
        layout->timestampIsDateTime = timestamp && timestamp->isDateTime();
        // Raw seconds r decode to round(r / 0.001 + 631065600000) ms, which is exactly
        // (r + kFitEpochSeconds) * 1000 for every uint32 r: the error of the division is far
        // below a millisecond's half.
        layout->timestampIsRawSeconds =
            layout->timestampIsDateTime && timestamp->type == BaseType::UInt32 && timestamp->scale == 0.001 &&
            timestamp->offset == -double(kFitEpochSeconds) * 1000 && timestamp->subFields.empty();
    } else if (const Slot *timestamp = layout->slot(253)) {
        // Field 253 is the timestamp of every message, those the profile does not know included
        // (devices write some of their own): whole seconds since the FIT epoch, a uint32.
        layout->timestampIsDateTime = timestamp->size == 4 && (timestamp->type == BaseType::UInt32 ||
                                                               timestamp->type == BaseType::UInt32z);
        layout->timestampIsRawSeconds = layout->timestampIsDateTime;
    }
    // Both kinds of raw seconds are a uint32 (or uint32z) of four bytes a value.
    if (const Slot *timestamp = layout->slot(253); timestamp && layout->timestampIsRawSeconds) {
        // Set only when the definition really has the field, so the raw-seconds flag alone does
        // not make this offset usable.
        layout->rawTimestampOffset = timestamp->offset;
        layout->rawTimestampInvalid = uint32_t(timestamp->invalid);
    }
    // Moved last, since the definition is read up to here. The layout then keeps it alive for the
    // messages that share it.
    layout->definition = std::move(definition);
    // Handed out as const because many messages may read through the same layout.
    return std::shared_ptr<const detail::MessageLayout>(std::move(layout));
}

} // namespace fit
