#pragma once

#include "ast.h"
#include "lexer.h"

#include <stdexcept>

namespace dart {

struct ParseError : std::runtime_error {
    ParseError(const std::string &m, int l, int c) : std::runtime_error(m), line(l), column(c) {}
    int line, column;
};

// Builds the syntax tree of one source file; throws ParseError or LexError.
CompilationUnit parseUnit(std::string_view source);

// Maps a built-in type name (int, List, DateTime, ...) to its base; Unknown for other names.
TypeRef::Base builtinTypeBase(const std::string &name);

}  // namespace dart
