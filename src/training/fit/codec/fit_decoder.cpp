// Decoding of FIT files: FitFile::fromBytes. Every size read from the file is checked against the
// bytes that really remain before it is used; nothing is allocated from a size in the file.
#include "training/fit/codec/fit_file.h"

#include "training/fit/codec/crc.h"
#include "training/fit/codec/slot_reads.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <algorithm>

namespace fit {

namespace detail {

// How the decoder makes the messages of its records: views of the decoded bytes that the file
// (or the visit) keeps alive, made and moved without touching a reference count.
struct DecoderAccess {
    static void view(DataMessage &message, const MessageLayout *layout, const uint8_t *content)
    {
        message.m_layout = layout;
        message.m_content = content;
        message.m_impliedTimestamp = DataMessage::kNoTimestamp;
    }
    static void clear(DataMessage &message) { view(message, nullptr, nullptr); }
    static const uint8_t *content(const DataMessage &message) { return message.m_content; }
    static void setImpliedTimestamp(DataMessage &message, int64_t unixMilliseconds)
    {
        message.m_impliedTimestamp = unixMilliseconds;
    }
    // Moves a view without making it keep its bytes (as a move would): the file it lies in keeps them.
    static void relocate(DataMessage &to, DataMessage &from)
    {
        to.m_layout = from.m_layout;
        to.m_content = from.m_content;
        to.m_share = std::move(from.m_share);
        to.m_impliedTimestamp = from.m_impliedTimestamp;
    }
};

} // namespace detail

namespace {

using detail::DecoderAccess;

constexpr uint16_t kFieldDescription = 206;

// What the views of a decoded file need: every layout its records were read with (each holds
// the decoded bytes).
struct DecodedViews {
    std::vector<std::shared_ptr<const detail::MessageLayout>> layouts;
};

Error at(Error error, size_t offset)
{
    error.offset = offset;
    return error;
}

// Decoding stopped at `offset`, inside the record that starts there (or before the CRC). The
// file is cut short when it is shorter than its header says, or when that record runs past the
// records the header declares (`cutRecord`: a device that stopped writing inside its last record
// and then wrote the CRC): every record before it is whole. A whole file whose records claim
// more bytes than it has is damaged inside.
Error truncatedAt(Error error, size_t offset, uint64_t declaredEnd, size_t fileSize, bool cutRecord = false)
{
    error.offset = offset;
    error.truncated = declaredEnd > fileSize || cutRecord;
    return error;
}

std::string hex16(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// The header of each header byte, looked up once per record.
constexpr std::array<RecordHeader, 256> kHeaders = [] {
    std::array<RecordHeader, 256> headers{};
    for (size_t byte = 0; byte < headers.size(); ++byte)
        headers[byte] = RecordHeader::fromByte(uint8_t(byte));
    return headers;
}();

// The state of decoding one part of a (possibly chained) file.
class PartDecoder {
public:
    PartDecoder(const std::shared_ptr<const std::vector<uint8_t>> &storage, FitFile &file,
                const FitFile::RecordVisitor *visit, size_t &recordCount, DecodeOptions options,
                DecodedViews *views)
        : m_storage(storage), m_bytes(*storage), m_file(file), m_visit(visit), m_recordCount(recordCount),
          m_options(options), m_views(views)
    {
    }

    // Decodes the part starting at `pos`; on success `pos` is just past its CRC.
    Status run(size_t &pos);

private:
    // Where the records of the part lie: from the part's header at `start`, `declaredEnd` past
    // its CRC as the header gives it.
    struct Span {
        size_t start = 0;
        uint64_t declaredEnd = 0;
    };
    // Where the records' loop stands: the next record, the bytes of records that remain, and the
    // file's CRC so far, over [the part's start, crcEnd).
    struct Cursor {
        size_t offset = 0;
        uint64_t remaining = 0;
        uint16_t crc = 0;
        size_t crcEnd = 0;
    };
    // The part's records from `cursor` to their end, each handed to the visitor (Visiting) or kept
    // in the file. Data records are most of a file: this loop keeps to local state and calls out
    // only for what is rare (definitions, layouts, failures, developer fields), so that its few
    // instructions lie together and its state stays in registers.
    template <bool Visiting> [[gnu::always_inline]] Status readRecords(const Span &span, Cursor &cursor);
    // What the records' loop meets rarely is out of line, so that the loop stays small.
    // Reads the definition record at `offset`; `length` receives its size.
    [[gnu::noinline]] Status readDefinition(const Span &span, size_t offset, uint64_t remaining,
                                            size_t &length);
    // A record that runs past the declared records is read as the format reads it (the CRC then
    // follows it) only when that CRC holds; otherwise the device stopped inside that record.
    [[gnu::noinline]] bool crcFollows(const Span &span, size_t end) const;
    // The failure of a record at `offset` that needs `length` bytes.
    [[gnu::noinline, gnu::cold]] Error cutInside(const Span &span, size_t offset, uint64_t remaining,
                                                 size_t length) const;
    // The failure of a part whose records end at `offset` with `remaining` bytes of them missing.
    [[gnu::noinline, gnu::cold]] Error recordsMissing(const Span &span, size_t offset,
                                                      uint64_t remaining) const;
    [[gnu::noinline]] Status registerDeveloperField(const DataMessage &description, size_t offset);
    // What a data record of local type `used` at `offset` needs when its layout is not at hand
    // (m_current): a local type with no definition reads as the first one defined, or fails; then
    // the record must fit, and the layout is made. `current` receives the layout.
    [[gnu::noinline]] Status prepareLocal(const Span &span, size_t offset, uint64_t remaining, size_t &used,
                                          const detail::MessageLayout *&current);
    // Makes m_layouts[local] the layout of the local type's data records, unless it is already.
    Status makeLayout(int local);
    bool layoutIsCurrent(int local) const
    {
        return m_layouts[size_t(local)] &&
               (m_definitions[size_t(local)]->developerFieldDefinitions().empty() ||
                m_layoutGeneration[size_t(local)] == m_generation);
    }
    // Follows the time of the records for compressed timestamps, where a full timestamp of a
    // message whose field 253 is a date_time sets it; `headerByte` is the record's header.
    void noteTimestamp(DataMessage &message, uint8_t headerByte, const detail::MessageLayout &layout);
    // The record to fill next: a new one at the end of the file's records, or the one handed to
    // the visitor. Growing the file's records moves their views as views.
    FitRecord &nextRecord() { return m_visit ? m_visited : keptRecord(); }
    FitRecord &keptRecord()
    {
        if (m_file.records.size() == m_file.records.capacity()) [[unlikely]]
            return grownRecord();
        return m_file.records.emplace_back();
    }
    // Grows the file's records, then adds one: out of line, so that the common step stays small.
    [[gnu::noinline]] FitRecord &grownRecord();
    // An earlier definition of the part with the same bytes as the one at `offset` (devices
    // define the same layout again and again), or null.
    struct Known;
    Known *knownDefinition(size_t offset, bool developerFlag);

    const std::shared_ptr<const std::vector<uint8_t>> &m_storage;
    const std::vector<uint8_t> &m_bytes;
    FitFile &m_file;
    const FitFile::RecordVisitor *m_visit; // null: records are kept in m_file
    size_t &m_recordCount;                 // records decoded so far, of every part
    DecodeOptions m_options;
    DecodedViews *m_views; // null: records go to the visitor, not kept
    FitRecord m_visited;   // the record handed to the visitor
    std::array<std::shared_ptr<const DefinitionMessage>, 16> m_definitions{};
    std::array<size_t, 16> m_recordLength{}; // of a data record of each local type
    std::array<std::shared_ptr<const detail::MessageLayout>, 16> m_layouts{};
    std::array<uint64_t, 16> m_layoutGeneration{};
    // The layout of each local type while it is current (layoutIsCurrent), so that a data record
    // finds it in one load; null: look again (a new definition, a new developer field).
    std::array<const detail::MessageLayout *, 16> m_current{};
    // The definitions read last, by their bytes, each with its layout once one was made for it
    // without developer fields: a definition read again takes both.
    struct Known {
        size_t offset = 0; // of its bytes (after the record header) in the file
        size_t size = 0;
        bool developerFlag = false;
        std::shared_ptr<const DefinitionMessage> definition;
        std::shared_ptr<const detail::MessageLayout> layout;
    };
    std::array<Known, 8> m_known{};
    size_t m_nextKnown = 0;
    std::array<Known *, 16> m_knownOfLocal{}; // the entry of each local type's definition
    int m_firstLocal = -1;
    // Registered developer fields by (developer data index << 8 | field number).
    // Sorted by key; a file describes few, so a sorted list serves where a hash map would allocate
    // for each.
    struct Registered {
        uint16_t key = 0;
        DeveloperField field;
    };
    std::vector<Registered> m_developerFields;
    const Registered *registered(uint16_t key) const
    {
        const auto it = std::lower_bound(m_developerFields.begin(), m_developerFields.end(), key,
                                         [](const Registered &r, uint16_t k) { return r.key < k; });
        return it != m_developerFields.end() && it->key == key ? &*it : nullptr;
    }
    uint64_t m_generation = 1;
    std::optional<uint32_t> m_lastTimestamp;
};

bool PartDecoder::crcFollows(const Span &span, size_t end) const
{
    return end + 2 <= m_bytes.size() && crc16({m_bytes.data() + span.start, end - span.start}) ==
                                            uint16_t(m_bytes[end] | (m_bytes[end + 1] << 8));
}

Error PartDecoder::cutInside(const Span &span, size_t offset, uint64_t remaining, size_t length) const
{
    const size_t n = m_bytes.size();
    return truncatedAt(rangeError("Truncated file: record at byte " + std::to_string(offset) + " needs " +
                                  std::to_string(length) + " bytes, " + std::to_string(n - offset) +
                                  " remain"),
                       offset, span.declaredEnd, n, length > remaining);
}

Error PartDecoder::recordsMissing(const Span &span, size_t offset, uint64_t remaining) const
{
    return truncatedAt(rangeError("Truncated file: " + std::to_string(remaining) +
                                  " bytes of records missing at byte " + std::to_string(offset)),
                       offset, span.declaredEnd, m_bytes.size());
}

Status PartDecoder::prepareLocal(const Span &span, size_t offset, uint64_t remaining, size_t &used,
                                 const detail::MessageLayout *&current)
{
    if (!m_definitions[used]) {
        if (m_firstLocal < 0)
            return at(stateError("DefinitionMessage not defined for localId: " + std::to_string(used)),
                      offset);
        used = size_t(m_firstLocal);
    }
    const size_t length = m_recordLength[used];
    if (length > m_bytes.size() - offset || (length > remaining && !crcFollows(span, offset + length)))
        return cutInside(span, offset, remaining, length);
    current = m_current[used];
    if (!current) {
        if (!layoutIsCurrent(int(used)))
            if (Status s = makeLayout(int(used)); !s)
                return at(s.error(), offset);
        current = m_current[used] = m_layouts[used].get();
    }
    return {};
}

template <bool Visiting> Status PartDecoder::readRecords(const Span &span, Cursor &cursor)
{
    const size_t n = m_bytes.size();
    const uint8_t *bytes = m_bytes.data();
    size_t offset = cursor.offset;
    // The records end here as the header declares them; the last may run past it (crcFollows).
    const uint64_t recordsEnd = offset + cursor.remaining;
    uint16_t crc = cursor.crc;
    size_t crcEnd = cursor.crcEnd;
    size_t dataRecords = 0;
    while (offset < recordsEnd) {
        if (offset >= n) [[unlikely]]
            return recordsMissing(span, offset, recordsEnd - offset);
        const uint8_t byte = bytes[offset];
        // The out-parameters of the rare calls are their own variables, so that the loop's own
        // stay in registers.
        size_t length = 0;
        if ((byte & 0xC0) == 0x40) [[unlikely]] {
            size_t read = 0;
            if (Status s = readDefinition(span, offset, recordsEnd - offset, read); !s)
                return s;
            length = read;
        } else {
            size_t used = kHeaders[byte].localId;
            const detail::MessageLayout *current = m_current[used];
            if (!current) [[unlikely]] {
                size_t local = used;
                const detail::MessageLayout *made = nullptr;
                if (Status s = prepareLocal(span, offset, recordsEnd - offset, local, made); !s)
                    return s;
                used = local;
                current = made;
            }
            length = m_recordLength[used];
            if (length > n - offset || (offset + length > recordsEnd && !crcFollows(span, offset + length)))
                [[unlikely]]
                return cutInside(span, offset, recordsEnd - offset, length);
            const detail::MessageLayout &layout = *current;
            FitRecord &record = Visiting ? m_visited : keptRecord();
            record.header = kHeaders[byte];
            if constexpr (Visiting) {
                if (record.definition)
                    record.definition.reset();
            }
            DecoderAccess::view(record.message, &layout, bytes + offset + 1);
            noteTimestamp(record.message, byte, layout);
            if (layout.globalId == kFieldDescription) [[unlikely]] {
                if (Status s = registerDeveloperField(record.message, offset); !s)
                    return s;
            }
            ++dataRecords;
            if constexpr (Visiting)
                (*m_visit)(record);
        }
        offset += length;
        for (; offset - crcEnd >= 8; crcEnd += 8)
            crc = detail::crc16Step(crc, bytes + crcEnd);
    }
    m_recordCount += dataRecords;
    cursor = {offset, 0, crc, crcEnd};
    return {};
}

Status PartDecoder::run(size_t &pos)
{
    const size_t n = m_bytes.size();
    if (pos >= n)
        return at(rangeError("Truncated header: no bytes at offset " + std::to_string(pos)), pos);
    const size_t headerSize = m_bytes[pos];
    const size_t available = n - pos;
    if (headerSize > available)
        return at(invalidArgument("Size " + std::to_string(headerSize) +
                                  " does not match bytes length: " + std::to_string(available)),
                  pos);
    std::string warning;
    auto header = FitFileHeader::fromBytes({m_bytes.data() + pos, headerSize},
                                           m_options.warningTexts ? &warning : nullptr);
    if (!header)
        return at(header.error(), pos + header.error().offset);
    if (!warning.empty())
        m_file.warnings.push_back(warning);
    FitFilePart part;
    part.header = header.value();
    part.firstRecord = m_recordCount;
    size_t offset = pos + headerSize;
    uint64_t remaining = part.header.recordsLength;
    const Span span{pos, offset + remaining + 2}; // the records and the CRC
    // The file's CRC runs along with the records, each record's whole eight-byte steps as it is
    // read: its chain of table lookups then overlaps the records' own work instead of following
    // it. It covers [pos, crcEnd).
    Cursor cursor{offset, remaining, 0, pos};
    if (Status s = m_visit ? readRecords<true>(span, cursor) : readRecords<false>(span, cursor); !s)
        return s;
    offset = cursor.offset;
    const uint8_t *bytes = m_bytes.data();
    uint16_t crc = cursor.crc;
    const size_t crcEnd = cursor.crcEnd;

    if (n - offset < 2)
        return truncatedAt(
            rangeError("Truncated file: the file CRC at byte " + std::to_string(offset) + " is missing"),
            offset, span.declaredEnd, n);
    // The header and the records lie back to back: the pass over them gives the file's CRC.
    crc = crc16({bytes + crcEnd, offset - crcEnd}, crc);
    const uint16_t stored = uint16_t(m_bytes[offset] | (m_bytes[offset + 1] << 8));
    if (stored != crc) {
        Error mismatch =
            at(stateError("CRC mismatch: calculated " + hex16(crc) + ", stored " + hex16(stored)), offset);
        mismatch.crcMismatch = true;
        return mismatch;
    }
    part.crc = stored;
    part.recordCount = m_recordCount - part.firstRecord;
    m_file.parts.push_back(part);
    pos = offset + 2;
    return {};
}

Status PartDecoder::readDefinition(const Span &span, size_t offset, uint64_t remaining, size_t &length)
{
    const size_t n = m_bytes.size();
    const RecordHeader header = kHeaders[m_bytes[offset]];
    const int local = header.localId;
    Known *known = knownDefinition(offset, header.hasDeveloperFields);
    std::shared_ptr<const DefinitionMessage> definition = known ? known->definition : nullptr;
    if (!definition) {
        auto read = DefinitionMessage::fromBytes({m_bytes.data() + offset + 1, n - offset - 1},
                                                 header.hasDeveloperFields, m_options.unknownTypesAsBytes);
        if (!read) {
            // The definition is read from the rest of the file: too few bytes means the file ends in it.
            if (read.error().kind == ErrorKind::Range)
                return truncatedAt(read.error(), offset, span.declaredEnd, n, true);
            return at(read.error(), offset);
        }
        definition = std::make_shared<const DefinitionMessage>(std::move(read).value());
    }
    length = 1 + size_t(definition->size());
    if (length > remaining && !crcFollows(span, offset + length))
        return cutInside(span, offset, remaining, length);
    if (known && !known->definition)
        known->definition = definition;
    if (const int unknown = definition->unknownTypeCount(); unknown > 0 && m_options.warningTexts)
        m_file.warnings.push_back("A definition of message " + std::to_string(definition->globalId()) +
                                  " at byte " + std::to_string(offset) + " gives " + std::to_string(unknown) +
                                  " field(s) a base type the format does not know; read as bytes");
    m_recordLength[size_t(local)] = 1 + size_t(definition->definedDataSize());
    m_definitions[size_t(local)] = std::move(definition);
    m_knownOfLocal[size_t(local)] = known;
    m_layouts[size_t(local)] = known ? known->layout : nullptr;
    m_current[size_t(local)] = nullptr;
    if (m_firstLocal < 0)
        m_firstLocal = local;
    FitRecord &record = nextRecord();
    record.header = header;
    record.definition = m_definitions[size_t(local)];
    DecoderAccess::clear(record.message);
    ++m_recordCount;
    if (m_visit)
        (*m_visit)(record);
    return {};
}

Status PartDecoder::makeLayout(int local)
{
    const auto &definition = m_definitions[size_t(local)];
    auto &cached = m_layouts[size_t(local)];
    const bool usesDeveloperFields = !definition->developerFieldDefinitions().empty();
    if (layoutIsCurrent(local))
        return {};
    // The registered fields this definition names, in its order (so the factory finds each at once).
    std::vector<DeveloperField> named;
    named.reserve(definition->developerFieldDefinitions().size());
    for (const DeveloperFieldDefinition &d : definition->developerFieldDefinitions()) {
        if (const Registered *r = registered(uint16_t(d.developerDataIndex << 8 | d.number)))
            named.push_back(r->field);
    }
    auto made = MessageFactory::layoutFor(definition, named, m_storage);
    if (!made)
        return made.error();
    cached = std::move(made).value();
    if (m_views)
        m_views->layouts.push_back(cached);
    if (Known *known = m_knownOfLocal[size_t(local)]; known && !usesDeveloperFields)
        known->layout = cached;
    m_layoutGeneration[size_t(local)] = m_generation;
    return {};
}

void PartDecoder::noteTimestamp(DataMessage &message, uint8_t headerByte, const detail::MessageLayout &layout)
{
    if (headerByte & 0x80) { // a compressed-timestamp header (RecordHeader::fromByte)
        if (m_lastTimestamp) {
            const uint32_t last = *m_lastTimestamp;
            const uint32_t offset = headerByte & 0x1F;
            uint32_t ts = (last & ~uint32_t(0x1F)) + offset;
            if (offset < (last & 0x1F))
                ts += 0x20;
            m_lastTimestamp = ts;
            DecoderAccess::setImpliedTimestamp(message, (int64_t(ts) + kFitEpochSeconds) * 1000);
        }
        return;
    }
    if (layout.rawTimestampOffset != detail::MessageLayout::kNoRawTimestamp) {
        // What timestampSeconds() gives, read here from the raw bits.
        const uint32_t seconds = uint32_t(detail::loadBits<4>(
            DecoderAccess::content(message) + layout.rawTimestampOffset, layout.endian == Endian::Big));
        if (seconds != layout.rawTimestampInvalid)
            m_lastTimestamp = seconds;
        return;
    }
    // Raw seconds without the field give nothing.
    if (!layout.timestampIsDateTime || layout.timestampIsRawSeconds)
        return;
    if (const auto seconds = message.timestampSeconds())
        m_lastTimestamp = *seconds;
}

FitRecord &PartDecoder::grownRecord()
{
    std::vector<FitRecord> &records = m_file.records;
    std::vector<FitRecord> bigger;
    bigger.reserve(std::max<size_t>(64, 2 * records.capacity()));
    for (FitRecord &r : records) {
        FitRecord &to = bigger.emplace_back();
        to.header = r.header;
        to.definition = std::move(r.definition);
        DecoderAccess::relocate(to.message, r.message);
    }
    records.swap(bigger);
    return records.emplace_back();
}

PartDecoder::Known *PartDecoder::knownDefinition(size_t offset, bool developerFlag)
{
    // The size of the definition's bytes, where they are all in the file (else the definition is
    // read as new, and fails as a new one would).
    const size_t n = m_bytes.size();
    const size_t start = offset + 1;
    if (n - start < 5)
        return nullptr;
    size_t size = 5 + 3 * size_t(m_bytes[start + 4]);
    if (developerFlag) {
        if (n - start < size + 1)
            return nullptr;
        size += 1 + 3 * size_t(m_bytes[start + size]);
    }
    if (n - start < size)
        return nullptr;
    for (Known &known : m_known) {
        if (known.definition && known.size == size && known.developerFlag == developerFlag &&
            std::memcmp(m_bytes.data() + known.offset, m_bytes.data() + start, size) == 0)
            return &known;
    }
    Known &made = m_known[m_nextKnown];
    m_nextKnown = (m_nextKnown + 1) % m_known.size();
    for (Known *&of : m_knownOfLocal)
        if (of == &made)
            of = nullptr;
    made = Known{start, size, developerFlag, nullptr, nullptr};
    return &made;
}

Status PartDecoder::registerDeveloperField(const DataMessage &description, size_t offset)
{
    const auto index = description.getInteger(0).value_or(0);
    const auto number = description.getInteger(1).value_or(0);
    const auto code = description.getInteger(2).value_or(0);
    const auto type = baseTypeFromCode(uint8_t(code));
    if (!type || code < 0 || code > 255)
        return at(invalidArgument("Not a valid base type: value: " + std::to_string(code)), offset);
    // A scale of 0 cannot be meant (every value would divide by it): read as no scale, that is 1.
    std::optional<double> scale = description.getReal(6);
    if (scale == 0.0)
        scale.reset();
    auto field = Field::create(uint8_t(number), "field_description", *type, scale, description.getReal(7), "",
                               0, true);
    if (!field)
        return at(field.error(), offset);
    const uint16_t key = uint16_t(uint8_t(index) << 8 | uint8_t(number));
    const auto at = std::lower_bound(m_developerFields.begin(), m_developerFields.end(), key,
                                     [](const Registered &r, uint16_t k) { return r.key < k; });
    if (at != m_developerFields.end() && at->key == key)
        at->field = DeveloperField{uint8_t(index), std::move(field).value()};
    else
        m_developerFields.insert(at,
                                 Registered{key, DeveloperField{uint8_t(index), std::move(field).value()}});
    ++m_generation;
    m_current.fill(nullptr);
    return {};
}

// Whether a further FIT file follows at `pos`: a header size of 12 or more and ".FIT" in place.
bool chainedFileAt(const std::vector<uint8_t> &bytes, size_t pos)
{
    if (bytes.size() - pos < 12 || bytes[pos] < 12)
        return false;
    return bytes[pos + 8] == '.' && bytes[pos + 9] == 'F' && bytes[pos + 10] == 'I' && bytes[pos + 11] == 'T';
}

Result<FitFile> decodeParts(const std::shared_ptr<const std::vector<uint8_t>> &storage,
                            const FitFile::RecordVisitor *visit, DecodeOptions options)
{
    FitFile file;
    auto views = visit ? nullptr : std::make_shared<DecodedViews>();
    // Records are at least two bytes; most are ten or more.
    if (!visit)
        file.records.reserve(std::min<size_t>(storage->size() / 16 + 4, size_t(1) << 16));
    size_t pos = 0;
    size_t recordCount = 0;
    do {
        PartDecoder part(storage, file, visit, recordCount, options, views.get());
        if (Status s = part.run(pos); !s)
            return s.error();
    } while (pos < storage->size() && chainedFileAt(*storage, pos));
    file.header = file.parts.front().header;
    file.crc = file.parts.front().crc;
    file.views = std::move(views);
    return file;
}

} // namespace

Result<FitFile> FitFile::fromBytes(std::span<const uint8_t> bytes)
{
    return fromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

Result<FitFile> FitFile::fromBytes(std::vector<uint8_t> &&bytes)
{
    return decodeParts(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), nullptr, {});
}

Result<FitFile> FitFile::decode(std::vector<uint8_t> &&bytes, const RecordVisitor &visit,
                                DecodeOptions options)
{
    return decodeParts(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), &visit, options);
}

Result<FitFile> FitFile::decode(const std::shared_ptr<const std::vector<uint8_t>> &bytes,
                                const RecordVisitor &visit, DecodeOptions options)
{
    return decodeParts(bytes, &visit, options);
}

} // namespace fit
