#pragma once

#include "core/value.h"

#include <QString>

#include <functional>
#include <string_view>

namespace zavoriz {

// The items of a JSON text whose top level is a list, one at a time in their order, without the
// whole list ever held: the text is read through once to check that it parses as
// Value::parseJson reads it, and only then is each item made and given to `each`, so `each` gets
// every item or none. False, with *error set as parseJson sets it, when the text does not parse;
// false with *topLevelIsList false (and no error) when it parses but its top level is no list.
// What `each` throws ends the reading and is thrown on to the caller.
bool forEachJsonListItem(std::string_view text, const std::function<void(Value)> &each,
                         QString *error = nullptr, bool *topLevelIsList = nullptr);

} // namespace zavoriz
