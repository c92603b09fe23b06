#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dart {

enum class Tok : uint8_t { Ident, Int, Double, String, Op, Comment, Eof };

struct Token;

// A piece of a string literal: plain text, or the tokens of an interpolated expression.
struct StringPart {
    bool isExpr = false;
    std::string text;
    std::vector<Token> tokens;
};

struct Token {
    Tok kind = Tok::Eof;
    std::string text;       // identifier, operator, or the literal's source text
    int line = 1;
    int column = 1;
    size_t offset = 0;      // source range [offset, end)
    size_t end = 0;
    bool newlineBefore = false;
    int64_t intValue = 0;
    double doubleValue = 0;
    bool intOverflow = false;
    std::vector<StringPart> parts;   // Tok::String
    bool is(const char *s) const { return (kind == Tok::Op || kind == Tok::Ident) && text == s; }
};

struct LexError : std::runtime_error {
    LexError(const std::string &m, int l, int c) : std::runtime_error(m), line(l), column(c) {}
    int line, column;
};

// Splits source text into tokens; comments are kept only when asked (for the formatter).
std::vector<Token> tokenize(std::string_view source, bool keepComments = false);

}  // namespace dart
