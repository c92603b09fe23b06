/*
 * Turns the bytes of a definition record into a shared, read-only DefinitionMessage and works out
 * where each field's bytes lie in the data records that follow it. fromBytes first has bytesError
 * check sizes and base types, then reads the field list and builds a layout from it: against the
 * profile when the global number has a descriptor, generically otherwise. Both layout builders
 * choose which entries are stored and leave offsets and decoding shortcuts to placeFields. Generic
 * layouts take their attributes from GenericField::of, a process-wide cache that threads share.
 */
#include "fit_codec/definition_message.h"

#include "fit_codec/error.h"
#include "fit_codec/profile/message_descriptor.h"

#include <array>
#include <atomic>
#include <iterator>
#include <mutex>
#include <string_view>

namespace fit_codec {
namespace {

// Returns none when the bytes suffice, so callers can test and pass on the result directly. With 3
// bytes and a count of 5 the message says 5 are needed and 3 remain.
std::optional<FitError> missing(std::span<const uint8_t> bytes, size_t count)
{
    if (bytes.size() >= count)
        return std::nullopt;
    return FitError(ErrorKind::Range, "RangeError: definition record needs " + std::to_string(count) +
                                          " bytes, " + std::to_string(bytes.size()) + " remain");
}

// Whether `size` bytes hold a whole number of values of the type.
bool fitsType(BaseType type, int size)
{
    // A size of 0 passes here too, since 0 divides evenly, so the layout builders test for it
    // themselves. A 4-byte type with size 6 fails because 2 bytes are left over.
    return type == BaseType::String || size % BaseTypeExtension::size(type) == 0;
}

// The stored fields' offsets and the byte count of a layout whose storedOfEntry is set. Where
// several entries fill one field, the last one's bytes are the field's.
void placeFields(FieldLayout &layout, std::span<const FieldDefinition> definitions)
{
    // Everything here derives from `info`, so in a profile layout the type is the profile's, not
    // the one the definition record states.
    for (FieldLayout::Stored &stored : layout.stored) {
        stored.type = stored.info->type;
        stored.single = stored.type != BaseType::String && stored.size == fit::baseTypeSize(stored.type);
        stored.hasSubFields = !stored.info->subFields.empty();
        const BaseType t = stored.type;
        // Unsigned 64-bit types are left out because their upper half does not fit int64_t; floats
        // because their bits are not an integer.
        stored.integer = stored.single && !fit::isFloat(t) && t != BaseType::UInt64 && t != BaseType::UInt64z;
        stored.width = uint8_t(fit::baseTypeSize(t));
        stored.valueScale = stored.info->scale.value_or(1.0);
        stored.valueOffset = stored.info->offset.value_or(0.0);
        stored.plain = stored.valueScale == 1 && stored.valueOffset == 0;
        stored.dateTime = std::string_view(stored.info->mainTypeName) == "date_time";
        // The shift is 64 minus the type's width. For SInt16, the bits 0xFFFE moved up 48 and
        // arithmetically back give -2. SInt64 already fills the word and needs none.
        stored.signShift = t == BaseType::SInt8    ? 56
                           : t == BaseType::SInt16 ? 48
                           : t == BaseType::SInt32 ? 32
                                                   : 0;
        stored.invalid = fit::invalidRawValue(t);
    }
    // Skipped entries still occupy bytes in the record, so their sizes must be added as well. With
    // a skipped entry of 4 bytes before a stored one of 2, the stored offset is 4 and fieldBytes
    // ends at 6.
    for (size_t i = 0; i < definitions.size(); ++i) {
        if (layout.storedOfEntry[i] >= 0)
            layout.stored[size_t(layout.storedOfEntry[i])].offset = layout.fieldBytes;
        layout.fieldBytes += definitions[i].size;
    }
}

} // namespace

FieldLayout FieldLayout::forProfile(std::span<const FieldDefinition> definitions,
                                    const MessageDescriptor &descriptor)
{
    FieldLayout layout;
    layout.descriptor = &descriptor;
    layout.storedOfEntry.assign(definitions.size(), -1);
    std::array<int16_t, 256> firstEntry;
    firstEntry.fill(-1);
    for (size_t i = 0; i < definitions.size(); ++i) {
        const FieldDefinition &d = definitions[i];
        // Set before any of the checks below, so even an unusable first entry fixes the size for
        // its number: after an entry of size 0, a later one of size 4 does not match it and is
        // skipped.
        if (firstEntry[d.id] < 0)
            firstEntry[d.id] = int16_t(i);
        const int index = descriptor.indexOf(d.id);
        if (index < 0 || d.size == 0)
            continue;
        if (definitions[size_t(firstEntry[d.id])].size != d.size)
            continue;
        // Tested against the profile's type, because that is the type the bytes will be decoded
        // with.
        if (!fitsType(descriptor.fields[size_t(index)]->type, d.size))
            continue;
        // Zero means the number has no stored field yet. Pushing first and then taking the new
        // length gives index plus one. The length fits a uint8_t because a definition record
        // counts its fields in one byte.
        if (layout.byNumber[d.id] == 0) {
            FieldLayout::Stored stored;
            stored.field = uint16_t(index);
            stored.size = d.size;
            stored.info = descriptor.fields[size_t(index)].get();
            layout.stored.push_back(stored);
            layout.byNumber[d.id] = uint8_t(layout.stored.size());
        }
        layout.storedOfEntry[i] = int16_t(layout.byNumber[d.id] - 1);
    }
    placeFields(layout, definitions);
    return layout;
}

FieldLayout FieldLayout::forGeneric(std::span<const FieldDefinition> definitions)
{
    FieldLayout layout;
    layout.storedOfEntry.assign(definitions.size(), -1);
    for (size_t i = 0; i < definitions.size(); ++i) {
        const FieldDefinition &d = definitions[i];
        // Unlike the profile layout, this holds a position in the definition, not in `stored`, and
        // it is set even when the entry is then skipped. Repeated numbers keep their own stored
        // entries, but lookup by number finds the first.
        if (layout.byNumber[d.id] == 0)
            layout.byNumber[d.id] = uint8_t(i + 1);
        if (d.size == 0 || !fitsType(d.type, d.size))
            continue;
        layout.storedOfEntry[i] = int16_t(layout.stored.size());
        FieldLayout::Stored stored;
        stored.field = uint16_t(i);
        stored.size = d.size;
        // The raw pointer may outlive this call because the cached GenericField is never deleted.
        stored.info = GenericField::of(d.id, d.type).info.get();
        layout.stored.push_back(stored);
    }
    placeFields(layout, definitions);
    return layout;
}

const FieldLayout &FieldLayout::empty()
{
    static const FieldLayout layout;
    return layout;
}

namespace {

// The position of a base type among the 17, for a table of them.
constexpr size_t typeIndex(BaseType type)
{
    // An entry's position selects its cache slot, so entries must stay distinct and their number
    // must equal baseTypeCount.
    constexpr BaseType types[] = {BaseType::Enum,    BaseType::SInt8,   BaseType::UInt8,  BaseType::SInt16,
                                  BaseType::UInt16,  BaseType::SInt32,  BaseType::UInt32, BaseType::String,
                                  BaseType::Float32, BaseType::Float64, BaseType::UInt8z, BaseType::UInt16z,
                                  BaseType::UInt32z, BaseType::Byte,    BaseType::SInt64, BaseType::UInt64,
                                  BaseType::UInt64z};
    for (size_t i = 0; i < std::size(types); ++i)
        if (types[i] == type)
            return i;
    return 0;
}

// Used as the stride between field numbers in the cache. A value below the length of the type list
// would make one number's slots run into the next one's.
constexpr size_t baseTypeCount = 17;

} // namespace

const GenericField &GenericField::of(uint8_t number, BaseType type)
{
    // Made under the lock, published with release, read with acquire; kept for the program.
    static std::array<std::atomic<const GenericField *>, 256 * baseTypeCount> made{};
    static std::mutex making;
    // Each number owns 17 neighbouring slots: number 2 with UInt16, at position 4, uses slot 2 *
    // 17 + 4 = 38.
    std::atomic<const GenericField *> &slot = made[size_t(number) * baseTypeCount + typeIndex(type)];
    if (const GenericField *field = slot.load(std::memory_order_acquire))
        return *field;
    const std::lock_guard<std::mutex> lock(making);
    // Another thread may have filled the slot while this one waited for the lock. Relaxed order is
    // enough here, as the mutex already orders the two.
    if (const GenericField *field = slot.load(std::memory_order_relaxed))
        return *field;
    auto info = std::make_shared<FieldInfo>();
    info->id = number;
    info->name = "field";
    info->type = type;
    // Built completely before the store below, so a reader that sees the pointer without taking
    // the lock also sees finished contents.
    const GenericField *field = new GenericField{info, Field(info, 0)};
    slot.store(field, std::memory_order_release);
    return *field;
}

Message::Message(int globalId, Endian endian, int size) : m_endian(endian), m_size(size)
{
    // Checked while still an int: narrowing first would turn 65536 into 0 and hide the error.
    if (globalId < 0 || globalId > 65535)
        throw FitError(ErrorKind::Range,
                       "RangeError (globalId): Invalid value: Not in inclusive range 0..65535: " +
                           std::to_string(globalId));
    m_globalId = uint16_t(globalId);
}

std::optional<FitError> DefinitionMessage::bytesError(std::span<const uint8_t> bytes, bool hasDeveloperFields)
{
    // In the order fromBytes reads them: the sizes, then each field's base type.
    if (std::optional<FitError> error = missing(bytes, 5))
        return error;
    // Byte 4 counts the fields and each takes 3 bytes after the 5 fixed ones, so two fields need
    // 11 bytes.
    const size_t n = bytes[4];
    size_t size = 5 + 3 * n;
    if (std::optional<FitError> error = missing(bytes, size))
        return error;
    // The developer count sits right after the fields, so its own byte must be known to exist
    // before it is read. With two fields and one developer field the count is at index 11 and the
    // total is 11 + 1 + 3 = 15.
    if (hasDeveloperFields) {
        if (std::optional<FitError> error = missing(bytes, size + 1))
            return error;
        size += 1 + 3 * size_t(bytes[size]);
        if (std::optional<FitError> error = missing(bytes, size))
            return error;
    }
    for (size_t i = 0; i < n; ++i)
        if (!fit::baseTypeFromCode(bytes[5 + 3 * i + 2]))
            return FitError(ErrorKind::Argument, "Not a valid base type");
    return std::nullopt;
}

std::shared_ptr<const DefinitionMessage> DefinitionMessage::fromBytes(std::span<const uint8_t> bytes,
                                                                      bool hasDeveloperFields)
{
    // The reads below have no bounds checks of their own and depend on this one having passed.
    if (std::optional<FitError> error = bytesError(bytes, hasDeveloperFields))
        throw *error;
    // Byte 1 sets the byte order: 0 is little endian and anything else big. The global number is
    // read with it, so 20 is stored as 14 00 or 00 14 in hex.
    const Endian endian = bytes[1] == 0 ? Endian::Little : Endian::Big;
    const int globalId =
        endian == Endian::Little ? (bytes[2] | (bytes[3] << 8)) : ((bytes[2] << 8) | bytes[3]);
    const size_t n = bytes[4];
    size_t size = 5 + 3 * n;
    size_t m = 0;
    if (hasDeveloperFields) {
        m = bytes[size];
        size += 1 + 3 * m;
    }
    auto def = std::make_shared<DefinitionMessage>(globalId, endian, int(size));
    def->m_fields.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t *t = bytes.data() + 5 + 3 * i;
        FieldDefinition fd{t[0], t[1], BaseTypeExtension::fromValue(t[2])};
        def->m_fields.push_back(fd);
        def->m_dataSize += fd.size;
        def->m_sizedFields += fd.size != 0;
    }
    // Must come after the loop above, since the layout is computed from the finished m_fields.
    if (n > 0) {
        const MessageDescriptor *descriptor = findDescriptor(uint16_t(globalId));
        def->m_layout = std::make_unique<const FieldLayout>(
            descriptor ? FieldLayout::forProfile(def->m_fields, *descriptor)
                       : FieldLayout::forGeneric(def->m_fields));
    }
    // The extra 1 steps over the developer count byte. The value is used only when there are
    // developer fields.
    const size_t devStart = 5 + 3 * n + 1;
    for (size_t i = 0; i < m; ++i) {
        const uint8_t *t = bytes.data() + devStart + 3 * i;
        def->m_developerFields.push_back({t[0], t[1], t[2]});
        // Developer bytes count towards the record's data size, but not towards m_sizedFields or
        // the layout's fieldBytes.
        def->m_dataSize += t[1];
    }
    return def;
}

// Returns the first entry when a number is repeated, or null when it is absent. The pointer refers
// into m_fields, so it lives no longer than this definition.
const FieldDefinition *DefinitionMessage::getFieldDefinition(uint8_t number) const
{
    for (const FieldDefinition &fd : m_fields)
        if (fd.id == number)
            return &fd;
    return nullptr;
}

// Entries of size 0 or without a description are left out, so a position in the result need not
// match the position in developerFieldDefinitions.
std::vector<DeveloperField> DefinitionMessage::getDeveloperFields(const DeveloperFieldMap &map) const
{
    std::vector<DeveloperField> out;
    out.reserve(m_developerFields.size());
    for (const DeveloperFieldDefinition &d : m_developerFields) {
        if (d.size == 0)
            continue; // given no bytes: reads absent, and costs no copy per record
        const auto byIndex = map.find(d.developerDataIndex);
        if (byIndex == map.end())
            continue;
        const auto described = byIndex->second.find(d.id);
        if (described == byIndex->second.end())
            continue;
        // A size that does not fit the described type: the field stays empty and reads absent.
        const bool fits = Field::holdsWholeValues(described->second.type(), int(d.size));
        out.emplace_back(described->second, fits ? int(d.size) : 0);
    }
    return out;
}

} // namespace fit_codec
