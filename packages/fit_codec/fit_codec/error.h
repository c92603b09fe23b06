#pragma once

#include <stdexcept>
#include <string>

namespace fit_codec {

// The kinds of failure the reader raises; the two wellness parsers catch them all.
enum class ErrorKind {
    Argument, // a value the format does not allow (base type code, sizes, header size byte)
    Range,    // bytes too short for what they must hold
    Format,   // bytes that are not valid UTF-8 where text is required
    Type,     // a raw value of the wrong kind for the value rule
    State,    // data that does not fit what came before (missing definition, CRC mismatch)
};

// Every failure of the package is raised as a FitError carrying its message text.
class FitError : public std::runtime_error {
public:
    FitError(ErrorKind kind, const std::string &message) : std::runtime_error(message), m_kind(kind) {}
    ErrorKind kind() const { return m_kind; }

private:
    ErrorKind m_kind;
};

} // namespace fit_codec
