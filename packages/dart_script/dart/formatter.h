#pragma once

#include "dart/script.h"

#include <optional>
#include <string>
#include <string_view>

namespace dart {

struct FormatResult {
    std::string text;                   // the formatted text; the input unchanged on error
    std::optional<SourceError> error;   // the syntax error that stopped formatting
    bool ok() const { return !error; }
};

// Re-indents (two spaces per block, four for open parentheses) and re-spaces a script while
// keeping its line breaks (blank lines collapse to one) and comments. The result always lexes
// to the same tokens as the input, so the program means the same; formatting twice gives the
// same text.
FormatResult formatSource(std::string_view source);

}  // namespace dart
