/*
 * Picks the class for a data record by a binary search of the generated table, which therefore has
 * to stay sorted by number.
 */
#include "fit_codec/profile/messages/message_factory.h"

#include "fit_codec/generic_message.h"

#include <algorithm>

namespace fit_codec {

std::unique_ptr<DataMessage>
MessageFactory::fromDefinition(std::shared_ptr<const DefinitionMessage> definition,
                               std::vector<DeveloperField> developerFields)
{
    const std::span<const detail::FactoryEntry> entries = detail::factoryEntries();
    // Read before the calls below move the definition away.
    const uint16_t number = definition->globalId();
    const auto it = std::lower_bound(entries.begin(), entries.end(), number,
                                     [](const detail::FactoryEntry &e, uint16_t n) { return e.number < n; });
    // A number not in the table can land on a larger neighbour.
    if (it != entries.end() && it->number == number)
        return it->make(std::move(definition), std::move(developerFields));
    return std::make_unique<GenericMessage>(std::move(definition), std::move(developerFields));
}

} // namespace fit_codec
