#pragma once

#include "fit_codec/field.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace fit_codec {

// One profile message as this package reads it: the app profile's entry (fit::profile) with the
// package's overrides applied. Built once, on first use, and only read afterwards.
struct MessageDescriptor {
    uint16_t number = 0;
    std::string_view name;
    std::string_view className;
    std::vector<std::shared_ptr<const FieldInfo>> fields; // in field-list order
    std::vector<Field> emptyFields;                       // one of size 0 per entry of `fields`
    std::array<int16_t, 256> byNumber{};                  // field number -> first index in `fields`, or -1

    int indexOf(uint8_t fieldNumber) const { return byNumber[fieldNumber]; }
};

// The package's profile: every message, ordered by global number (each built on first use, then
// kept for the program's life); null for a number it does not know. Any thread.
std::vector<const MessageDescriptor *> profileDescriptors();
const MessageDescriptor *findDescriptor(uint16_t globalNumber);
// The attributes of one profile field; raises an argument error for an unknown pair.
const std::shared_ptr<const FieldInfo> &profileFieldInfo(uint16_t message, uint8_t field);

} // namespace fit_codec
