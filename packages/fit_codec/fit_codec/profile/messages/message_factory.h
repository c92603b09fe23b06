#pragma once

#include "fit_codec/data_message.h"

#include <memory>
#include <span>
#include <vector>

namespace fit_codec {

// Builds the message object for a data record: the profile class of the definition's global
// number, or a GenericMessage for any other number.
class MessageFactory {
public:
    static std::unique_ptr<DataMessage> fromDefinition(std::shared_ptr<const DefinitionMessage> definition,
                                                       std::vector<DeveloperField> developerFields);
};

namespace detail {
using MessageMaker = std::unique_ptr<DataMessage> (*)(std::shared_ptr<const DefinitionMessage>,
                                                      std::vector<DeveloperField>);
struct FactoryEntry {
    uint16_t number;
    MessageMaker make;
};
// Ordered by global number (generated).
std::span<const FactoryEntry> factoryEntries();
} // namespace detail

} // namespace fit_codec
