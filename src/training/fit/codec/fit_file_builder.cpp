/*
 * Encodes messages as they are added and later wraps them into a one-part file. Each add picks the
 * definition in force or a new one, encodes the message under it, and only then stores records, so
 * the order of m_records is the order in the file. The build step encodes those records again to
 * get the body length and the CRC.
 */
#include "training/fit/codec/fit_file_builder.h"

#include "training/fit/codec/crc.h"

#include <string>

namespace fit {
namespace {

// A definition gives each field its size in one byte.
constexpr int kLargestFieldSize = 255;

Status checkFieldSize(const Field &field)
{
    if (field.size() <= kLargestFieldSize)
        return {};
    return invalidArgument("Field " + std::string(field.name()) + " (" + std::to_string(field.id()) +
                           ") needs " + std::to_string(field.size()) + " bytes; a FIT field holds at most " +
                           std::to_string(kLargestFieldSize) + ".");
}

} // namespace

Status FitFileBuilder::add(DataMessage message)
{
    // Checked before anything is appended, so a refused message leaves the file as it was.
    if (!message.isDecoded()) {
        for (const Field &f : message.fields()) {
            if (Status s = checkFieldSize(f); !s)
                return s;
        }
        for (const DeveloperField &d : message.developerFields()) {
            if (Status s = checkFieldSize(d.field); !s)
                return s;
        }
    }
    auto candidate = std::make_shared<const DefinitionMessage>(DefinitionMessage::fromDataMessage(message));
    // The old definition is replaced only when it cannot carry this message, so a run of similar
    // messages shares one definition record.
    const bool redefine = !m_definition || !m_definition->supports(*candidate);
    const std::shared_ptr<const DefinitionMessage> definition = redefine ? candidate : m_definition;
    // A message read with another definition is written with the one in force too.
    if (message.sharedDefinition() != definition)
        message.setDefinitionMessage(definition);
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    bytes->reserve(size_t(definition->definedDataSize()));
    if (Status s = message.appendBytes(*bytes); !s)
        return s;
    const std::vector<DeveloperField> developerFields = message.developerFields();
    std::shared_ptr<const detail::MessageLayout> layout;
    // Comparing pointers is enough: a redefinition creates a new object, so a layout cached for
    // the previous one no longer matches.
    if (developerFields.empty() && m_layout && m_layout->definition == definition) {
        layout = m_layout;
    } else {
        auto made = MessageFactory::layoutFor(definition, developerFields);
        if (!made)
            return made.error();
        layout = made.value();
    }
    // Members change only from here on, after the last failing exit. The definition record must
    // precede the message that relies on it.
    if (redefine) {
        m_definition = definition;
        FitRecord record;
        record.header.isDefinition = true;
        record.header.hasDeveloperFields = definition->hasDeveloperFields();
        record.definition = definition;
        m_records.push_back(std::move(record));
    }
    // Copied before `layout` is moved into the record below. Messages with developer fields leave
    // the cached layout alone, since theirs is made for their own fields.
    if (developerFields.empty())
        m_layout = layout;
    FitRecord record;
    record.message = DataMessage::decoded(std::move(layout), std::move(bytes), 0);
    m_records.push_back(std::move(record));
    return {};
}

// Leaves the builder unchanged, so more messages can be added and a longer file built afterwards.
FitFile FitFileBuilder::build() const
{
    FitFile file;
    file.records = m_records;
    std::vector<uint8_t> body;
    for (const FitRecord &r : m_records) {
        body.push_back(r.header.toByte());
        if (r.isDefinition())
            r.definition->appendBytes(body);
        else
            (void)r.message.appendBytes(body);
    }
    // The length has to be set before the header is encoded, because the CRC covers those bytes
    // too.
    file.header.recordsLength = uint32_t(body.size());
    std::vector<uint8_t> head;
    file.header.appendBytes(head);
    // The header's CRC seeds the body's, which equals one pass over both, as toBytes computes it.
    file.crc = crc16(body, crc16(head));
    file.parts.push_back({file.header, file.crc, 0, file.records.size()});
    return file;
}

} // namespace fit
