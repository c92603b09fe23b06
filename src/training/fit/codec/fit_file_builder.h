#pragma once

#include "training/fit/codec/fit_file.h"

#include <memory>
#include <vector>

namespace fit {

// Collects data messages for writing and builds a FitFile from them. Writes a definition record
// (always local id 0) whenever the definition in force cannot carry the next message. Each added
// message is kept as its encoded bytes, so a long activity costs little memory.
class FitFileBuilder {
public:
    // Appends the message, preceded by a definition record when needed. Fails, adding nothing,
    // when the message does not fit its own definition or a field needs more than the 255 bytes a
    // definition can give it.
    Status add(DataMessage message);
    FitFile build() const;

private:
    std::vector<FitRecord> m_records;
    std::shared_ptr<const DefinitionMessage> m_definition; // the one under local id 0
    // The layout of m_definition, for messages without developer fields.
    std::shared_ptr<const detail::MessageLayout> m_layout;
};

} // namespace fit
