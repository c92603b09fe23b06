/*
 * Finds messages and fields in the constant profile tables by binary search. Global numbers are
 * searched in the message table itself, names and field numbers through lists of indices, so the
 * tables can keep another order. A miss gives a null pointer or -1.
 */
#include "training/fit/profile/profile.h"

#include <algorithm>

namespace fit::profile {

// Defined in generated/profile_tables.cpp.
std::span<const uint16_t> messageIndicesByName();

int MessageDef::indexOf(uint8_t fieldNumber) const
{
    const auto it = std::lower_bound(byNumber.begin(), byNumber.end(), fieldNumber,
                                     [this](uint8_t index, uint8_t number) { return fields[index].number < number; });
    // lower_bound stops at the first number not below the wanted one, so a gap must be caught
    // here: with fields 1 and 3, a search for 2 lands on 3 and gives -1.
    if (it == byNumber.end() || fields[*it].number != fieldNumber)
        return -1;
    return *it;
}

const FieldDef *MessageDef::field(uint8_t fieldNumber) const
{
    const int index = indexOf(fieldNumber);
    return index < 0 ? nullptr : &fields[index];
}

const MessageDef *findMessage(uint16_t globalNumber)
{
    const auto all = messages();
    const auto it = std::lower_bound(all.begin(), all.end(), globalNumber,
                                     [](const MessageDef &m, uint16_t number) { return m.number < number; });
    if (it == all.end() || it->number != globalNumber)
        return nullptr;
    return &*it;
}

const MessageDef *findMessage(std::string_view name)
{
    const auto all = messages();
    const auto order = messageIndicesByName();
    // Compares names through the index list, which must be sorted by name and hold valid positions
    // in the message table.
    const auto it = std::lower_bound(order.begin(), order.end(), name,
                                     [&all](uint16_t index, std::string_view n) { return all[index].name < n; });
    if (it == order.end() || all[*it].name != name)
        return nullptr;
    return &all[*it];
}

}  // namespace fit::profile
