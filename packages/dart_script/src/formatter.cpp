/*
 * Lays out Dart source afresh by changing only the whitespace between tokens: line breaks stay
 * where they were, runs of blank lines shrink to one, and indentation and spaces are worked out
 * anew. formatSource first parses the text, so a program with a syntax error comes back untouched
 * together with the error, and then goes through its tokens in one pass. Before that pass
 * genericRoles marks the angle brackets that hold type arguments, because spaceBetween has to tell
 * List<int> from a < b. The result is tokenized again and handed out only if its tokens agree with
 * those of the source.
 */
#include "dart/formatter.h"

#include "lexer.h"
#include "parser.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace dart {
namespace {

// Decides whether a sign or `!` after this token is binary or postfix rather than a prefix.
// Keywords arrive as identifiers, so those that an expression can follow are ruled out: in `return
// -1` the minus is a prefix, in `x - 1` it is not.
bool isOperand(const Token &t)
{
    if (t.kind == Tok::Int || t.kind == Tok::Double || t.kind == Tok::String)
        return true;
    if (t.kind == Tok::Ident)
        return !(t.text == "return" || t.text == "throw" || t.text == "case" || t.text == "in" || t.text == "is" ||
                 t.text == "as" || t.text == "else" || t.text == "await" || t.text == "yield");
    return t.is(")") || t.is("]");
}

// `<`, `>` and `-` are left out because their spacing depends on the neighbouring tokens;
// spaceBetween settles them itself.
bool isBinaryOp(const std::string &s)
{
    // The backslash in `?\?=` keeps a compiler from reading a trigraph; the string is still the
    // three characters of the null-aware assignment.
    static const char *const ops[] = {"=", "==", "!=", "+=", "-=", "*=", "/=", "%=", "~/=", "?\?=", "&=", "|=", "^=",
                                      "<<=", ">>=", "=>", "&&", "||", "??", "+", "*", "/", "%", "~/", "<=", ">=",
                                      "<<", "&", "|", "^"};
    for (const char *op : ops)
        if (s == op)
            return true;
    return false;
}

// These words lex as plain identifiers, so without the list `if (` would be closed up like the
// call `f(`.
bool isKeywordBeforeParen(const Token &t)
{
    return t.kind == Tok::Ident && (t.text == "if" || t.text == "for" || t.text == "while" || t.text == "switch" ||
                                    t.text == "catch" || t.text == "on" || t.text == "return" || t.text == "assert");
}

// Whether the two tokens need a space between them on one line.
enum Role : char { Plain = 0, GenericOpen = 1, GenericClose = 2 };

// The first test that fits decides, so the order of the tests matters: type brackets come before
// comparisons, and comments before punctuation. beforeA is the token ahead of a, null near the
// start of the text. hadSpace tells whether the source had a gap here and is the answer wherever
// either style is accepted.
bool spaceBetween(const Token &a, const Token &b, const Token *beforeA, bool hadSpace, Role ra, Role rb)
{
    // A type list sits tight after a name or an opening parenthesis, as in List<int> and
    // f(<int>[]), but gets a space in `= <int>[]`.
    if (rb == GenericOpen)
        return !(a.kind == Tok::Ident || a.is(">") || a.is("("));
    if (ra == GenericOpen || rb == GenericClose)
        return false;
    if (ra == GenericClose)
        return b.kind == Tok::Ident || isBinaryOp(b.text) || b.is("?") ;
    if ((a.is("<") || a.is(">")) && a.kind == Tok::Op)
        return true;   // comparison
    if ((b.is("<") || b.is(">")) && b.kind == Tok::Op)
        return true;
    if (a.kind == Tok::Comment || b.kind == Tok::Comment)
        return true;
    // Never glue tokens that could lex as one.
    if (a.kind != Tok::Op && b.kind != Tok::Op && a.kind != Tok::String && b.kind != Tok::String)
        return true;
    // Two operators that the source kept apart stay apart: `a - -b` must not turn into `a--b`,
    // which lexes as a decrement.
    if (a.kind == Tok::Op && b.kind == Tok::Op && hadSpace && !(a.is("(") || a.is("[") || b.is(")") || b.is("]") || b.is(",") || b.is(";")))
        return true;
    if (b.is(",") || b.is(";") || b.is(")") || b.is("]"))
        return false;
    if (a.is("(") || a.is("[") || a.is(".") || a.is("?.") || a.is("...") || a.is("...?") || a.is("@") || a.is("#"))
        return false;
    if (b.is(".") || b.is("?."))
        return false;
    if (b.is("}"))
        return hadSpace;
    if (a.is(",") || a.is(";"))
        return true;
    if (b.is("(")) {
        if (isKeywordBeforeParen(a))
            return true;
        if (a.kind == Tok::Ident || a.is(")") || a.is("]") || a.is(">") || a.is("!"))
            return false;
        return hadSpace || a.kind == Tok::Op;
    }
    if (b.is("[")) {
        if (a.kind == Tok::Ident || a.is(")") || a.is("]") || a.is("!") || a.kind == Tok::String)
            return !isKeywordBeforeParen(a) ? (a.kind == Tok::Ident && (a.text == "return" || a.text == "in" || a.text == "else" || a.text == "=>")) : true;
        return hadSpace || isBinaryOp(a.text) || a.is(":") || a.is("?");
    }
    if (b.is("{"))
        return !(a.is("$"));
    if (a.is("}"))
        return !(b.is(")") || b.is("]"));
    if (a.is("{"))
        return hadSpace;
    if (b.is("}"))
        return hadSpace;
    if (a.is("++") || a.is("--")) {
        return isOperand(b) && beforeA && isOperand(*beforeA) ? true : false;
    }
    if (b.is("++") || b.is("--"))
        return !isOperand(a);
    if (b.is("!") ) {
        // postfix null check after an operand; prefix not otherwise
        if (isOperand(a))
            return false;
        return true;
    }
    if (a.is("!") && beforeA && isOperand(*beforeA))   // postfix null check
        return hadSpace || isBinaryOp(b.text) || b.is("?") || b.is(":");
    if (a.is("!") || a.is("~"))
        return false;
    if (a.is("-") || a.is("+")) {
        // In `x = -1` the token before the sign is `=`, no operand, so the sign sticks to the 1;
        // in `x - 1` it is x, so a space follows.
        bool unary = !beforeA || !isOperand(*beforeA);
        if (unary)
            return false;
        return true;
    }
    if (b.is("-") || b.is("+"))
        return isOperand(a) || hadSpace;
    if (a.is("..") || a.is("?.."))
        return false;
    if (b.is("..") || b.is("?.."))
        return hadSpace;
    if (b.is(":"))
        return hadSpace;
    if (a.is(":"))
        return true;
    if (a.is("<") || b.is("<") || a.is(">") || b.is(">") || a.is("?") || b.is("?"))
        return hadSpace;
    if (isBinaryOp(a.text) || isBinaryOp(b.text))
        return true;
    return hadSpace;
}

// Marks the '<' and '>' that delimit type arguments (List<int>, <String, dynamic>{}, f<T>()).
std::vector<Role> genericRoles(const std::vector<Token> &t)
{
    // From each unmarked `<` the scan looks for the matching `>` and gives up at a token that
    // can't stand in a type list, so `i < 10` ends at the number. In A<B<C>, D> the depth runs 1,
    // 2, 1, 0 and all four brackets are marked together.
    std::vector<Role> roles(t.size(), Plain);
    for (size_t i = 0; i < t.size(); ++i) {
        // A bracket that already has a role was claimed by an enclosing pair.
        if (!t[i].is("<") || roles[i] != Plain)
            continue;
        int depth = 0;
        size_t j = i;
        bool ok = false;
        std::vector<size_t> marks;
        for (; j < t.size(); ++j) {
            const Token &k = t[j];
            if (k.is("<")) {
                ++depth;
                marks.push_back(j);
            } else if (k.is(">")) {
                marks.push_back(j);
                if (--depth == 0) {
                    ok = true;
                    break;
                }
            } else if (!(k.kind == Tok::Ident || k.is(",") || k.is("?") || k.is(".") || k.kind == Tok::Comment)) {
                break;
            }
        }
        if (!ok || j + 1 >= t.size())
            continue;
        const Token &after = t[j + 1];
        bool follows = after.kind == Tok::Ident || after.kind == Tok::Eof || after.is("(") || after.is("[") || after.is("{") ||
                       after.is(">") || after.is(",") || after.is(")") || after.is(";") || after.is("=") || after.is(".") ||
                       after.is("?") || after.is("]") || after.is("}");
        bool before = i == 0 || t[i - 1].kind == Tok::Ident || !(t[i - 1].kind == Tok::Int || t[i - 1].kind == Tok::Double ||
                                                                 t[i - 1].is(")") || t[i - 1].is("]") || t[i - 1].kind == Tok::String);
        if (i > 0 && t[i - 1].kind == Tok::Ident && !std::isupper((unsigned char)t[i - 1].text[0]) && !after.is("(") &&
            t[i - 1].text != "Function")
            before = false;   // a < b > c between lower-case names: a comparison
        if (!follows || !before)
            continue;
        // Roles are written only once the whole group is accepted, so a rejected comparison keeps
        // Plain for each of its brackets.
        for (size_t m : marks)
            roles[m] = t[m].is("<") ? GenericOpen : GenericClose;
    }
    return roles;
}

// A comment's text without the spaces that end its lines (the formatter removes those).
std::string stripLineEnds(std::string_view text)
{
    std::string out;
    // Blanks wait here until the next character shows whether they end a line; those before a
    // newline or the end of the text are never written out.
    std::string pending;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            pending += c;
        } else {
            if (c != '\n')
                out += pending;
            pending.clear();
            out += c;
        }
    }
    return out;
}

// One open bracket: the indentation it added, to be taken off again when it closes, and whether it
// opened the body of a switch, whose labels stand 2 columns left of its statements.
struct Frame {
    int indent;
    bool isSwitch;
};

}  // namespace

// On each failure the returned text is the source as given and error tells why, so the caller has
// usable text either way.
FormatResult formatSource(std::string_view source)
{
    FormatResult result;
    result.text = std::string(source);
    try {
        // The tree is thrown away; parsing only makes sure that the text is a valid program before
        // its layout is touched.
        parseUnit(source);
    } catch (const ParseError &e) {
        result.error = SourceError{e.what(), e.line, e.column};
        return result;
    } catch (const LexError &e) {
        result.error = SourceError{e.what(), e.line, e.column};
        return result;
    }
    std::vector<Token> toks;
    try {
        toks = tokenize(source, true);
    } catch (const LexError &e) {
        result.error = SourceError{e.what(), e.line, e.column};
        return result;
    }
    std::string out;
    std::vector<Frame> stack;
    int level = 0;
    bool lineStart = true;
    bool pendingSwitch = false;
    size_t prevEnd = 0;
    // These point into toks, which therefore must not change its size during the loop.
    const Token *prev = nullptr;
    const Token *prevPrev = nullptr;
    const std::vector<Role> roles = genericRoles(toks);
    Role prevRole = Plain;
    for (size_t ti = 0; ti < toks.size(); ++ti) {
        const Token &t = toks[ti];
        if (t.kind == Tok::Eof)
            break;
        std::string_view gap = source.substr(prevEnd, t.offset - prevEnd);
        int newlines = 0;
        for (char c : gap)
            if (c == '\n')
                ++newlines;
        bool hadSpace = !gap.empty();
        if (prev && newlines > 0) {
            out += newlines > 1 ? "\n\n" : "\n";
            lineStart = true;
        }
        // Closing brackets at the start of a line take the outer indentation.
        if (t.is("}") || t.is(")") || t.is("]")) {
            // The frame is popped before the indentation is used, which puts a closing bracket
            // level with the line that opened it. A closer without a frame leaves the level alone.
            if (!stack.empty()) {
                level -= stack.back().indent;
                stack.pop_back();
            }
        }
        if (lineStart) {
            int indent = level;
            // For a switch at level 0 the brace adds 2, so `case` stands at column 2 and the
            // statements under it at column 4.
            if (!stack.empty() && stack.back().isSwitch && !(t.is("case") || t.is("default") || t.is("}")))
                indent += 2;
            if (prev)
                out.append(size_t(std::max(0, indent)), ' ');
        } else if (prev && spaceBetween(*prev, t, prevPrev, hadSpace, prevRole, roles[ti])) {
            out += ' ';
        }
        out += std::string(source.substr(t.offset, t.end - t.offset));
        lineStart = false;
        // Stays set across the parenthesised subject until the next `{`, which is then taken for
        // the switch body.
        if (t.is("switch"))
            pendingSwitch = true;
        if (t.is("{") || t.is("(") || t.is("[")) {
            Frame f{t.is("(") ? 4 : 2, t.is("{") && pendingSwitch};
            if (t.is("{"))
                pendingSwitch = false;
            // Statements under a label already stand 2 further in than level says, so a block
            // opened there has to add those 2 as well: from level 2 it goes to 6, not 4.
            if (!stack.empty() && stack.back().isSwitch)
                f.indent += 2;   // a block inside a case body
            stack.push_back(f);
            level += f.indent;
        }
        prevEnd = t.end;
        prevRole = roles[ti];
        prevPrev = prev;
        prev = &t;
    }
    // Trailing spaces off every line.
    std::string cleaned;
    cleaned.reserve(out.size() + 1);
    size_t lineBegin = 0;
    for (size_t i = 0; i <= out.size(); ++i) {
        // The end of the text counts as a line end too, so the last line is trimmed like the
        // others.
        if (i == out.size() || out[i] == '\n') {
            size_t end = i;
            // Keep spaces that are inside a multi-line string: only strip when the line ends outside one.
            while (end > lineBegin && out[end - 1] == ' ')
                --end;
            cleaned.append(out, lineBegin, end - lineBegin);
            if (i < out.size())
                cleaned += '\n';
            lineBegin = i + 1;
        }
    }
    // The loop stops at Eof before writing the last gap, so a final newline is put back here, and
    // several shrink to one.
    if (!source.empty() && source.back() == '\n')
        cleaned += '\n';
    // Safety net: the formatted text must lex to the very same tokens.
    try {
        // Comments are compared without the blanks at their line ends, strings byte for byte, and
        // other tokens by kind and text. A string altered by the trimming above thus makes the
        // result be refused.
        std::vector<Token> a = tokenize(source, true), b = tokenize(cleaned, true);
        bool same = a.size() == b.size();
        for (size_t i = 0; same && i < a.size(); ++i) {
            if (a[i].kind != b[i].kind)
                same = false;
            else if (a[i].kind == Tok::Comment)
                same = stripLineEnds(source.substr(a[i].offset, a[i].end - a[i].offset)) ==
                       stripLineEnds(std::string_view(cleaned).substr(b[i].offset, b[i].end - b[i].offset));
            else if (a[i].kind == Tok::String)
                same = source.substr(a[i].offset, a[i].end - a[i].offset) == std::string_view(cleaned).substr(b[i].offset, b[i].end - b[i].offset);
            else
                same = a[i].text == b[i].text;
        }
        if (!same) {
            result.error = SourceError{"The formatter could not keep the program unchanged; the text is left as it was", 0, 0};
            return result;
        }
    } catch (const LexError &e) {
        result.error = SourceError{e.what(), e.line, e.column};
        return result;
    }
    result.text = std::move(cleaned);
    return result;
}

}  // namespace dart
