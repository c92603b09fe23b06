/*
 * Turns Dart source text into a flat vector of tokens that ends with an Eof token. A single cursor
 * moves forward through the text: the main loop skips blanks and comments, then reads one token,
 * and remembers whether a line break came before it. String literals become a list of parts, and
 * each `${...}` part is tokenized by a second lexer that runs over the same text from the current
 * position and hands its position back. Malformed input ends the scan with a LexError carrying the
 * line and column reached.
 */
#include "lexer.h"

#include <cstring>

namespace dart {
namespace {

const char *const operators[] = {
    ">>>=", "...?", "~/=", "?\?=", "<<=", "...", "?..", "==", "!=", "<=", ">=", "&&", "||", "??", "?.",
    "..", "=>", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "~/", "<<",
    "+", "-", "*", "/", "%", "<", ">", "=", "!", "?", ":", ";", ",", ".", "(", ")", "[", "]", "{", "}",
    "&", "|", "^", "~", "@", "#",
};

// Bytes from 0x80 up count as letters, so a UTF-8 sequence stays whole inside an identifier
// without being decoded.
bool identStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || (unsigned char)c >= 0x80; }
bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Picks the sequence length by code point range, then puts six bits into each continuation byte.
// U+20AC takes the three-byte branch: 0xE0|2, 0x80|2 and 0x80|0x2C give E2 82 AC.
void appendUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Holds the cursor for one pass over the text. The source is only viewed, so it must outlive the
// lexer, while the tokens own copies of their text.
class Lexer {
public:
    Lexer(std::string_view s, bool comments) : src(s), keepComments(comments) {}

    // With untilBrace set, reads the expression of a `${...}` and stops after the `}` that closes
    // it; reaching the end of the text first is then an error. Otherwise it runs to the end of the
    // source.
    std::vector<Token> run(bool untilBrace = false)
    {
        std::vector<Token> out;
        int depth = 0;
        bool newline = false;
        while (true) {
            // Accumulates with |= because the flag must last until the next real token; kept
            // comments are pushed by skipSpace and do not clear it.
            newline |= skipSpace(out);
            if (pos >= src.size()) {
                if (untilBrace)
                    fail("Unterminated string interpolation");
                Token t;
                t.kind = Tok::Eof;
                t.line = line;
                t.column = col();
                t.offset = t.end = pos;
                t.newlineBefore = newline;
                out.push_back(t);
                return out;
            }
            // Must be tested before next(), which would take the brace as an ordinary operator.
            // Depth 0 means that no brace opened inside the expression is still open. The brace is
            // consumed but gives no token; an Eof takes its place.
            if (untilBrace && src[pos] == '}' && depth == 0) {
                advance(1);
                Token t;
                t.kind = Tok::Eof;
                t.line = line;
                t.column = col();
                t.offset = t.end = pos;
                out.push_back(t);
                return out;
            }
            Token t = next();
            t.newlineBefore = newline;
            newline = false;
            // Counts braces of map literals and function bodies, so in `${ {1: 2}.length }` the
            // first `}` only brings depth from 1 to 0 and the second ends the expression. Braces
            // inside nested strings do not count, as they are part of a String token.
            if (untilBrace && t.kind == Tok::Op) {
                if (t.text == "{")
                    ++depth;
                else if (t.text == "}")
                    --depth;
            }
            out.push_back(std::move(t));
        }
    }

private:
    // Reports the position where scanning stopped, which can be far past the start of the
    // offending token.
    [[noreturn]] void fail(const std::string &m) { throw LexError(m, line, col()); }
    // Columns start at 1 and count bytes, not characters.
    int col() const { return int(pos - lineStart) + 1; }
    // Keeps line and lineStart in step with pos, so text that may contain a line break has to be
    // passed over through here. It stops at the end of the text, so a count that is too large does
    // no harm.
    void advance(size_t n)
    {
        for (size_t i = 0; i < n && pos < src.size(); ++i) {
            if (src[pos] == '\n') {
                ++line;
                lineStart = pos + 1;
            }
            ++pos;
        }
    }

    // Returns whether a line break was passed, and appends comments to `out` when they are kept,
    // so they land in source order ahead of the next token.
    bool skipSpace(std::vector<Token> &out)
    {
        bool newline = false;
        while (pos < src.size()) {
            char c = src[pos];
            if (c == '\n') {
                newline = true;
                advance(1);
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
                advance(1);
            } else if (c == '/' && pos + 1 < src.size() && src[pos + 1] == '/') {
                Token t = startToken(Tok::Comment);
                t.newlineBefore = newline;
                // Leaves the line break itself unread, so the next turn of the outer loop sees it
                // and sets the newline flag.
                while (pos < src.size() && src[pos] != '\n')
                    advance(1);
                finish(t);
                if (keepComments)
                    out.push_back(t);
            } else if (c == '/' && pos + 1 < src.size() && src[pos + 1] == '*') {
                Token t = startToken(Tok::Comment);
                t.newlineBefore = newline;
                int depth = 0;
                do {
                    if (pos + 1 < src.size() && src[pos] == '/' && src[pos + 1] == '*') {
                        ++depth;
                        advance(2);
                    } else if (pos + 1 < src.size() && src[pos] == '*' && src[pos + 1] == '/') {
                        --depth;
                        advance(2);
                    } else if (pos >= src.size()) {
                        fail("Unterminated comment");
                    } else {
                        advance(1);
                    }
                } while (depth > 0);
                finish(t);
                if (keepComments)
                    out.push_back(t);
            } else {
                break;
            }
        }
        return newline;
    }

    // Records the position before anything is consumed; call it ahead of the first advance() of
    // the token.
    Token startToken(Tok k)
    {
        Token t;
        t.kind = k;
        t.line = line;
        t.column = col();
        t.offset = pos;
        return t;
    }
    // Copies the literal's source text, quotes and prefix included. Identifiers and operators set
    // their text themselves.
    void finish(Token &t)
    {
        t.end = pos;
        if (t.kind != Tok::Op && t.kind != Tok::Ident)
            t.text = std::string(src.substr(t.offset, pos - t.offset));
    }

    // Reads one token; the caller has skipped blanks and checked that pos is inside the text.
    Token next()
    {
        char c = src[pos];
        // Has to come before the identifier test, which would otherwise read the `r` of `r'...'`
        // as a name. The token's range includes the `r`.
        if (c == 'r' && pos + 1 < src.size() && (src[pos + 1] == '\'' || src[pos + 1] == '"')) {
            Token t = startToken(Tok::String);
            advance(1);
            lexString(t, true);
            return t;
        }
        if (identStart(c)) {
            Token t = startToken(Tok::Ident);
            while (pos < src.size() && identChar(src[pos]))
                advance(1);
            t.text = std::string(src.substr(t.offset, pos - t.offset));
            t.end = pos;
            return t;
        }
        if (digit(c) || (c == '.' && pos + 1 < src.size() && digit(src[pos + 1])))
            return lexNumber();
        if (c == '\'' || c == '"') {
            Token t = startToken(Tok::String);
            lexString(t, false);
            return t;
        }
        for (const char *op : operators) {
            size_t n = std::strlen(op);
            // substr shortens its result near the end of the text, so an operator that does not
            // fit simply fails to match.
            if (src.substr(pos, n) == op) {
                Token t = startToken(Tok::Op);
                t.text = op;
                advance(n);
                t.end = pos;
                return t;
            }
        }
        fail(std::string("Unexpected character '") + c + "'");
    }

    Token lexNumber()
    {
        Token t = startToken(Tok::Int);
        if (src[pos] == '0' && pos + 1 < src.size() && (src[pos + 1] == 'x' || src[pos + 1] == 'X')) {
            advance(2);
            uint64_t v = 0;
            size_t start = pos;
            while (pos < src.size() && std::isxdigit((unsigned char)src[pos])) {
                int d = std::isdigit((unsigned char)src[pos]) ? src[pos] - '0' : (std::tolower(src[pos]) - 'a' + 10);
                // Checked before the shift: if any of the top four bits is already set, another
                // digit would push it out. Sixteen digits fit, so 0xFFFFFFFFFFFFFFFF raises no
                // flag and is stored as -1.
                if (v > (UINT64_MAX >> 4))
                    t.intOverflow = true;
                v = v * 16 + d;
                advance(1);
            }
            if (pos == start)
                fail("A hexadecimal digit is expected");
            t.intValue = int64_t(v);
            finish(t);
            return t;
        }
        bool isDouble = false;
        while (pos < src.size() && digit(src[pos]))
            advance(1);
        // A dot belongs to the number only when a digit follows, so `1.isEven` and `1..x` keep the
        // integer 1 and leave the dots for the operator table.
        if (pos + 1 < src.size() && src[pos] == '.' && digit(src[pos + 1])) {
            isDouble = true;
            advance(1);
            while (pos < src.size() && digit(src[pos]))
                advance(1);
        }
        // Looks ahead with p before consuming anything: without a digit after the `e` and its
        // optional sign, the number ends here and the `e` starts the next token.
        if (pos < src.size() && (src[pos] == 'e' || src[pos] == 'E')) {
            size_t save = pos;
            size_t p = pos + 1;
            if (p < src.size() && (src[p] == '+' || src[p] == '-'))
                ++p;
            if (p < src.size() && digit(src[p])) {
                isDouble = true;
                advance(p - pos);
                while (pos < src.size() && digit(src[pos]))
                    advance(1);
            } else {
                pos = save;
            }
        }
        finish(t);
        if (isDouble) {
            t.kind = Tok::Double;
            t.doubleValue = std::strtod(t.text.c_str(), nullptr);
        } else {
            uint64_t v = 0;
            for (char ch : t.text) {
                uint64_t next = v * 10 + uint64_t(ch - '0');
                // The first test catches overflow in the multiplication, the second in the added
                // digit. For 18446744073709551616, v is 1844674407370955161 before the last digit
                // and passes the first test, but adding 6 wraps to 0, which is below v * 10.
                if (v > UINT64_MAX / 10 || next < v * 10)
                    t.intOverflow = true;
                v = next;
            }
            // 9223372036854775808 is let through without the flag and stored as INT64_MIN, so that
            // the magnitude of the smallest integer can still be written after a minus sign.
            if (v > uint64_t(INT64_MAX) + 1)
                t.intOverflow = true;
            t.intValue = int64_t(v);
        }
        return t;
    }

    // Starts at the opening quote, with any `r` already consumed, and fills t.parts with text and
    // expression parts in source order.
    void lexString(Token &t, bool raw)
    {
        char q = src[pos];
        bool triple = pos + 2 < src.size() && src[pos + 1] == q && src[pos + 2] == q;
        advance(triple ? 3 : 1);
        if (triple) {
            // A line break right after the opening quotes is not part of the text.
            size_t p = pos;
            // Blanks after the opening quotes are dropped only together with a line break; in `'''
            // a` the two spaces stay in the text.
            while (p < src.size() && (src[p] == ' ' || src[p] == '\t'))
                ++p;
            if (p < src.size() && src[p] == '\n')
                advance(p - pos + 1);
            else if (p + 1 < src.size() && src[p] == '\r' && src[p + 1] == '\n')
                advance(p - pos + 2);
        }
        StringPart cur;
        // Closes the current run of text. Empty runs are not stored, so `''` has no parts and
        // `'$a$b'` has exactly two, both expressions.
        auto flush = [&] {
            if (!cur.text.empty()) {
                t.parts.push_back(std::move(cur));
                cur = StringPart{};
            }
        };
        while (true) {
            if (pos >= src.size())
                fail("Unterminated string literal");
            char c = src[pos];
            if (!triple && c == '\n')
                fail("Unterminated string literal");
            if (c == q && (!triple || (pos + 2 < src.size() && src[pos + 1] == q && src[pos + 2] == q))) {
                advance(triple ? 3 : 1);
                break;
            }
            if (c == '\\' && !raw) {
                advance(1);
                if (pos >= src.size())
                    fail("Unterminated string literal");
                char e = src[pos];
                advance(1);
                switch (e) {
                case 'n': cur.text += '\n'; break;
                case 't': cur.text += '\t'; break;
                case 'r': cur.text += '\r'; break;
                case 'b': cur.text += '\b'; break;
                case 'f': cur.text += '\f'; break;
                case 'v': cur.text += '\v'; break;
                case 'x': {
                    uint32_t v = 0;
                    for (int i = 0; i < 2; ++i) {
                        if (pos >= src.size() || !std::isxdigit((unsigned char)src[pos]))
                            fail("An escape sequence starting with '\\x' must be followed by 2 hexadecimal digits");
                        v = v * 16 + (std::isdigit((unsigned char)src[pos]) ? src[pos] - '0' : std::tolower(src[pos]) - 'a' + 10);
                        advance(1);
                    }
                    // The value is a code point, not a raw byte: `\xE9` adds the two bytes C3 A9.
                    appendUtf8(cur.text, v);
                    break;
                }
                case 'u': {
                    uint32_t v = 0;
                    if (pos < src.size() && src[pos] == '{') {
                        advance(1);
                        while (pos < src.size() && src[pos] != '}') {
                            if (!std::isxdigit((unsigned char)src[pos]))
                                fail("Invalid Unicode escape");
                            v = v * 16 + (std::isdigit((unsigned char)src[pos]) ? src[pos] - '0' : std::tolower(src[pos]) - 'a' + 10);
                            advance(1);
                        }
                        advance(1);
                    } else {
                        for (int i = 0; i < 4; ++i) {
                            if (pos >= src.size() || !std::isxdigit((unsigned char)src[pos]))
                                fail("An escape sequence starting with '\\u' must be followed by 4 hexadecimal digits");
                            v = v * 16 + (std::isdigit((unsigned char)src[pos]) ? src[pos] - '0' : std::tolower(src[pos]) - 'a' + 10);
                            advance(1);
                        }
                    }
                    appendUtf8(cur.text, v);
                    break;
                }
                case '\n': break;
                // An escape without a special meaning stands for the character itself, which also
                // covers `\\`, `\$` and both quotes.
                default: cur.text += e; break;
                }
                continue;
            }
            if (c == '$' && !raw) {
                if (pos + 1 < src.size() && src[pos + 1] == '{') {
                    flush();
                    advance(2);
                    StringPart p;
                    p.isExpr = true;
                    // Each nested `${` recurses through run, next and lexString, so the limit
                    // bounds the native stack. It allows 32 levels and rejects the next one.
                    if (interpolationDepth >= 32)
                        fail("String interpolations are nested too deeply");
                    // The inner lexer views the whole source rather than a slice, so its tokens
                    // carry offsets, lines and columns of the full text. All three cursor fields
                    // must be copied back, or scanning would resume inside the expression or
                    // report wrong positions.
                    Lexer inner(src, keepComments);
                    inner.interpolationDepth = interpolationDepth + 1;
                    inner.pos = pos;
                    inner.line = line;
                    inner.lineStart = lineStart;
                    p.tokens = inner.run(true);
                    pos = inner.pos;
                    line = inner.line;
                    lineStart = inner.lineStart;
                    t.parts.push_back(std::move(p));
                    continue;
                }
                // The short form takes a bare name only: `$a.b` interpolates `a` and leaves `.b`
                // as text. `$` is refused inside the name, so `$a$b` gives two expressions.
                if (pos + 1 < src.size() && identStart(src[pos + 1]) && src[pos + 1] != '$') {
                    flush();
                    advance(1);
                    Token id = startToken(Tok::Ident);
                    while (pos < src.size() && identChar(src[pos]) && src[pos] != '$')
                        advance(1);
                    id.text = std::string(src.substr(id.offset, pos - id.offset));
                    id.end = pos;
                    StringPart p;
                    p.isExpr = true;
                    p.tokens.push_back(id);
                    // Ends the list with Eof as run() does, so both forms of interpolation give
                    // token lists of the same shape.
                    Token eof;
                    eof.kind = Tok::Eof;
                    eof.line = line;
                    eof.column = col();
                    eof.offset = eof.end = pos;
                    p.tokens.push_back(eof);
                    t.parts.push_back(std::move(p));
                    continue;
                }
                fail("A '$' has special meaning inside a string, and must be followed by an identifier or an expression in curly braces ({})");
            }
            cur.text += c;
            advance(1);
        }
        flush();
        finish(t);
    }

    std::string_view src;
    bool keepComments;
    size_t pos = 0;
    int line = 1;
    // Offset of the first byte of the current line, from which col() is computed.
    size_t lineStart = 0;
    // Number of `${...}` expressions around this lexer; 0 for the outermost one.
    int interpolationDepth = 0;
};

}  // namespace

// The result does not refer to `source`, which only has to live through the call. Throws LexError
// instead of returning a partial list.
std::vector<Token> tokenize(std::string_view source, bool keepComments)
{
    return Lexer(source, keepComments).run();
}

}  // namespace dart
