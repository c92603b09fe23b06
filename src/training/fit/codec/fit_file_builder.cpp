#include "training/fit/codec/fit_file_builder.h"

#include "training/fit/codec/crc.h"

namespace fit {

Status FitFileBuilder::add(DataMessage message)
{
    auto candidate = std::make_shared<const DefinitionMessage>(DefinitionMessage::fromDataMessage(message));
    if (!m_definition || !m_definition->supports(*candidate)) {
        m_definition = candidate;
        FitRecord record;
        record.header.isDefinition = true;
        record.header.hasDeveloperFields = candidate->hasDeveloperFields();
        record.definition = candidate;
        m_records.push_back(std::move(record));
    }
    if (!message.definitionMessage()) {
        message.setDefinitionMessage(m_definition);
    } else if (message.sharedDefinition() != m_definition) {
        // A message read with another definition is written with the one in force.
        message.setDefinitionMessage(m_definition);
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    bytes->reserve(size_t(m_definition->definedDataSize()));
    if (Status s = message.appendBytes(*bytes); !s)
        return s;
    const std::vector<DeveloperField> developerFields = message.developerFields();
    std::shared_ptr<const detail::MessageLayout> layout;
    if (developerFields.empty() && m_layout && m_layout->definition == m_definition) {
        layout = m_layout;
    } else {
        auto made = MessageFactory::layoutFor(m_definition, developerFields);
        if (!made)
            return made.error();
        layout = made.value();
        if (developerFields.empty())
            m_layout = layout;
    }
    FitRecord record;
    record.message = DataMessage::decoded(std::move(layout), std::move(bytes), 0);
    m_records.push_back(std::move(record));
    return {};
}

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
    file.header.recordsLength = uint32_t(body.size());
    std::vector<uint8_t> head;
    file.header.appendBytes(head);
    file.crc = crc16(body, crc16(head));
    file.parts.push_back({file.header, file.crc, 0, file.records.size()});
    return file;
}

}  // namespace fit
