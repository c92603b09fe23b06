/*
 * Cuts Dart source into coloured runs and answers what is needed to draw them: class names, styles
 * per theme and fold depths. highlightDart() runs a Lexer that walks the text once with a single
 * cursor; a branch moves the cursor past one token and add() records what lies between the old and
 * the new position, which keeps the spans gapless. Names are classed by looking back at the spans
 * already recorded, so the order of recording matters. dartFoldLevels() then works on those same
 * spans and must get the very source they were cut from.
 */
#include "settings_pages/custom_scripts/dart_highlighter.h"

#include <QStringView>

#include <algorithm>
#include <array>

namespace zavoriz {
namespace {

// The element type is deduced as const char *, which isIn() relies on to take lists of different
// lengths. The three word lists share no entry, so the order in which identifierClass() asks them
// does not change its answer.
constexpr std::array keywords{
    "abstract", "as",       "assert",   "async",    "await",     "break",      "case",     "catch",
    "class",    "const",    "continue", "covariant", "default",  "deferred",   "do",       "else",
    "enum",     "export",   "extends",  "extension", "external", "factory",    "final",    "finally",
    "for",      "get",      "hide",     "if",       "implements", "import",    "in",       "interface",
    "is",       "late",     "library",  "mixin",    "new",       "on",         "operator", "part",
    "required", "rethrow",  "return",   "set",      "show",      "static",     "super",    "switch",
    "sync",     "this",     "throw",    "try",      "typedef",   "var",        "void",     "while",
    "with",     "yield"};

constexpr std::array builtIns{"Comparable", "DateTime", "Duration", "Function", "Future",    "Iterable",
                              "Iterator",   "List",     "Map",      "Match",    "Null",      "Object",
                              "Pattern",    "RegExp",   "Set",      "Stopwatch", "Stream",   "String",
                              "StringBuffer", "StringSink", "Symbol", "Type",   "Uri",       "bool",
                              "double",     "dynamic",  "int",      "num",      "print"};

constexpr std::array literals{"true", "false", "null"};

template <size_t N>
bool isIn(const std::array<const char *, N> &words, QStringView word)
{
    return std::any_of(words.begin(), words.end(), [word](const char *w) { return word == QLatin1String(w); });
}

bool isIdentifierStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'$';
}

bool isIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// One pass over one source. It keeps a reference to the text and not a copy, so the string must
// outlive the object, and the cursor is not reset for a second run().
class Lexer {
public:
    explicit Lexer(const QString &source) : m_s(source) {}

    // Each branch moves m_i forward by at least one character, so the loop ends. The raw string
    // test has to come before the name test, or the r of r'a' would be taken as a name.
    QList<DartSpan> run()
    {
        while (m_i < m_s.size()) {
            const int start = m_i;
            const QChar c = m_s[m_i];
            if (c == u'/' && peek(1) == u'/') {
                while (m_i < m_s.size() && m_s[m_i] != u'\n')
                    ++m_i;
                add(start, DartTokenClass::Comment);
            } else if (c == u'/' && peek(1) == u'*') {
                blockComment();
                add(start, DartTokenClass::Comment);
            } else if (c == u'\'' || c == u'"' || ((c == u'r' || c == u'R') && (peek(1) == u'\'' || peek(1) == u'"'))) {
                string();
                add(start, DartTokenClass::String);
            } else if (c.isDigit() || (c == u'.' && peek(1).isDigit())) {
                number();
                add(start, DartTokenClass::Number);
            } else if (c == u'@' && isIdentifierStart(peek(1))) {
                ++m_i;
                while (m_i < m_s.size() && (isIdentifierPart(m_s[m_i]) || m_s[m_i] == u'.'))
                    ++m_i;
                add(start, DartTokenClass::Meta);
            } else if (isIdentifierStart(c)) {
                while (m_i < m_s.size() && isIdentifierPart(m_s[m_i]))
                    ++m_i;
                // m_i already stands behind the word while its own span is not yet recorded;
                // identifierClass() needs both to look ahead and back.
                add(start, identifierClass(QStringView(m_s).mid(start, m_i - start)));
            } else {
                ++m_i;
                add(start, DartTokenClass::Root);
            }
        }
        return m_spans;
    }

private:
    // Past the end this gives a null character, which equals none of the characters tested for, so
    // callers can look ahead without a bounds check.
    QChar peek(int ahead) const { return m_i + ahead < m_s.size() ? m_s[m_i + ahead] : QChar(); }

    void blockComment()
    {
        int depth = 0;
        while (m_i < m_s.size()) {
            if (m_s[m_i] == u'/' && peek(1) == u'*') {
                ++depth;
                m_i += 2;
            } else if (m_s[m_i] == u'*' && peek(1) == u'/') {
                m_i += 2;
                if (--depth == 0)
                    return;
            } else {
                ++m_i;
            }
        }
    }

    // Starts on the quote or on the r before it. Two more quotes behind the first make it triple;
    // '' has only one more, so it opens as a one-line string and closes at once with length 2.
    void string()
    {
        const bool raw = m_s[m_i] == u'r' || m_s[m_i] == u'R';
        if (raw)
            ++m_i;
        const QChar quote = m_s[m_i];
        const bool triple = peek(1) == quote && peek(2) == quote;
        m_i += triple ? 3 : 1;
        while (m_i < m_s.size()) {
            const QChar c = m_s[m_i];
            // Skipping the escaped character keeps \' from closing the string; in a raw string the
            // backslash is ordinary text.
            if (c == u'\\' && !raw) {
                m_i += 2;
            } else if (c == quote && (!triple || (peek(1) == quote && peek(2) == quote))) {
                m_i += triple ? 3 : 1;
                return;
            } else if (c == u'\n' && !triple) {
                return;   // an unterminated one-line string ends with its line
            } else {
                ++m_i;
            }
        }
        // A backslash as the last character moves the cursor one past the end; without the clamp
        // the last span would be longer than the source.
        m_i = std::min(m_i, int(m_s.size()));
    }

    // Also entered on the dot of .5, where the first digit loop takes nothing and the fraction
    // part does the work. A dot counts only with a digit behind it, so 1.toString() gives the
    // number 1 and leaves the dot as punctuation.
    void number()
    {
        if (m_s[m_i] == u'0' && (peek(1) == u'x' || peek(1) == u'X')) {
            m_i += 2;
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || QStringLiteral("abcdefABCDEF").contains(m_s[m_i])))
                ++m_i;
            return;
        }
        while (m_i < m_s.size() && m_s[m_i].isDigit())
            ++m_i;
        if (m_i < m_s.size() && m_s[m_i] == u'.' && peek(1).isDigit()) {
            ++m_i;
            while (m_i < m_s.size() && m_s[m_i].isDigit())
                ++m_i;
        }
        if (m_i < m_s.size() && (m_s[m_i] == u'e' || m_s[m_i] == u'E')) {
            // The exponent is taken only if a digit follows the optional sign: 1e-5 is one number,
            // while 1em is the number 1 and the name em.
            const int sign = (peek(1) == u'+' || peek(1) == u'-') ? 1 : 0;
            if (peek(1 + sign).isDigit()) {
                m_i += 1 + sign;
                while (m_i < m_s.size() && m_s[m_i].isDigit())
                    ++m_i;
            }
        }
    }

    // Word lists first, then the surroundings. In int foo( a built-in stands before and a
    // parenthesis follows, so foo becomes a title; in x = foo( the equals sign stands before and
    // foo stays root.
    DartTokenClass identifierClass(QStringView word) const
    {
        if (isIn(literals, word))
            return DartTokenClass::Literal;
        if (isIn(keywords, word))
            return DartTokenClass::Keyword;
        if (isIn(builtIns, word))
            return DartTokenClass::BuiltIn;
        // A name declared as a function or class: after a type (or "class") and before "(".
        int next = m_i;
        while (next < m_s.size() && (m_s[next] == u' ' || m_s[next] == u'\t'))
            ++next;
        const bool call = next < m_s.size() && m_s[next] == u'(';
        const std::optional<DartSpan> before = previousSignificant();
        if (!before)
            return call ? DartTokenClass::Title : DartTokenClass::Root;
        const QStringView previous = QStringView(m_s).mid(before->start, before->length);
        if (before->tokenClass == DartTokenClass::Keyword && (previous == u"class" || previous == u"enum" ||
                                                               previous == u"mixin" || previous == u"extends"))
            return DartTokenClass::Title;
        if (!call)
            return DartTokenClass::Root;
        // previous.front() is valid because add() records no empty span. A name before the name
        // counts as a type, as in Foo bar(, and so do the ends of List<int> and int?; the keyword
        // return does not, which keeps return foo( plain.
        const bool afterType = (before->tokenClass == DartTokenClass::Root &&
                                (previous == u">" || previous == u"?" || isIdentifierStart(previous.front()))) ||
                               before->tokenClass == DartTokenClass::BuiltIn ||
                               (before->tokenClass == DartTokenClass::Keyword && previous == u"void");
        return afterType ? DartTokenClass::Title : DartTokenClass::Root;
    }

    std::optional<DartSpan> previousSignificant() const
    {
        for (auto it = m_spans.rbegin(); it != m_spans.rend(); ++it) {
            if (it->tokenClass == DartTokenClass::Comment)
                continue;
            if (it->tokenClass == DartTokenClass::Root) {
                // Root spans are one character or one identifier; skip white space.
                const QStringView text = QStringView(m_s).mid(it->start, it->length);
                if (text.trimmed().isEmpty())
                    continue;
            }
            return *it;
        }
        return std::nullopt;
    }

    // White space grows the span before it only if that span is white space too: a, two blanks and
    // b give three spans. A punctuation character keeps a span of its own, which the comparisons
    // with > and ? in identifierClass() depend on.
    void add(int start, DartTokenClass tokenClass)
    {
        const int length = m_i - start;
        if (length <= 0)
            return;
        // Adjacent punctuation and white space merge into one root span, except characters
        // that the name rules look back at.
        if (tokenClass == DartTokenClass::Root && !m_spans.isEmpty() &&
            m_spans.back().tokenClass == DartTokenClass::Root && m_s[start].isSpace() &&
            QStringView(m_s).mid(m_spans.back().start, m_spans.back().length).trimmed().isEmpty()) {
            m_spans.back().length += length;
            return;
        }
        m_spans.append(DartSpan{start, length, tokenClass});
    }

    const QString &m_s;
    int m_i = 0;
    QList<DartSpan> m_spans;
};

struct ClassColours {
    const char *name;
    unsigned dark;
    unsigned light;
};

// The highlighting classes and their colours (ARGB), dark and light.
constexpr std::array classColours{
    ClassColours{"comment", 0xFFD4D0AB, 0xFF696969},      ClassColours{"quote", 0xFFD4D0AB, 0xFF696969},
    ClassColours{"variable", 0xFFFFA07A, 0xFFD91E18},     ClassColours{"template-variable", 0xFFFFA07A, 0xFFD91E18},
    ClassColours{"tag", 0xFFFFA07A, 0xFFD91E18},          ClassColours{"name", 0xFFFFA07A, 0xFFD91E18},
    ClassColours{"selector-id", 0xFFFFA07A, 0xFFD91E18},  ClassColours{"selector-class", 0xFFFFA07A, 0xFFD91E18},
    ClassColours{"regexp", 0xFFFFA07A, 0xFFD91E18},       ClassColours{"deletion", 0xFFFFA07A, 0xFFD91E18},
    ClassColours{"number", 0xFFF5AB35, 0xFFAA5D00},       ClassColours{"built_in", 0xFFF5AB35, 0xFFAA5D00},
    ClassColours{"builtin-name", 0xFFF5AB35, 0xFFAA5D00}, ClassColours{"literal", 0xFFF5AB35, 0xFFAA5D00},
    ClassColours{"type", 0xFFF5AB35, 0xFFAA5D00},         ClassColours{"params", 0xFFF5AB35, 0xFFAA5D00},
    ClassColours{"meta", 0xFFF5AB35, 0xFFAA5D00},         ClassColours{"link", 0xFFF5AB35, 0xFFAA5D00},
    ClassColours{"attribute", 0xFFFFD700, 0xFFAA5D00},    ClassColours{"string", 0xFFABE338, 0xFF008000},
    ClassColours{"symbol", 0xFFABE338, 0xFF008000},       ClassColours{"bullet", 0xFFABE338, 0xFF008000},
    ClassColours{"addition", 0xFFABE338, 0xFF008000},     ClassColours{"title", 0xFF00E0E0, 0xFF007FAA},
    ClassColours{"section", 0xFF00E0E0, 0xFF007FAA},      ClassColours{"keyword", 0xFFDCC6E0, 0xFF7928A1},
    ClassColours{"selector-tag", 0xFFDCC6E0, 0xFF7928A1},
};

constexpr unsigned rootTextDark = 0xFFF8F8F2;
constexpr unsigned rootBackgroundDark = 0xFF2B2B2B;
constexpr unsigned rootTextLight = 0xFF545454;
constexpr unsigned rootBackgroundLight = 0xFFFEFEFE;

}  // namespace

QList<DartSpan> highlightDart(const QString &source)
{
    return Lexer(source).run();
}

// Apart from root, the names returned here must appear in classColours; one missing there would
// draw in the root text colour without any error. The last return serves values outside the enum.
QString dartTokenClassName(DartTokenClass tokenClass)
{
    switch (tokenClass) {
    case DartTokenClass::Root: return QStringLiteral("root");
    case DartTokenClass::Comment: return QStringLiteral("comment");
    case DartTokenClass::Keyword: return QStringLiteral("keyword");
    case DartTokenClass::BuiltIn: return QStringLiteral("built_in");
    case DartTokenClass::Literal: return QStringLiteral("literal");
    case DartTokenClass::Number: return QStringLiteral("number");
    case DartTokenClass::String: return QStringLiteral("string");
    case DartTokenClass::Title: return QStringLiteral("title");
    case DartTokenClass::Meta: return QStringLiteral("meta");
    }
    return QStringLiteral("root");
}

// Starts from the root text colour, which emphasis and strong keep while changing only the font,
// and which also remains when the table has no entry.
DartTokenStyle dartTokenStyle(const QString &className, bool dark)
{
    DartTokenStyle style;
    style.color = QColor::fromRgba(dark ? rootTextDark : rootTextLight);
    if (className == QLatin1String("root")) {
        style.background = QColor::fromRgba(dark ? rootBackgroundDark : rootBackgroundLight);
        return style;
    }
    if (className == QLatin1String("emphasis")) {
        style.italic = true;
        return style;
    }
    if (className == QLatin1String("strong")) {
        style.bold = true;
        return style;
    }
    for (const ClassColours &entry : classColours)
        if (className == QLatin1String(entry.name))
            style.color = QColor::fromRgba(dark ? entry.dark : entry.light);
    return style;
}

// For f() {, a; and } on three lines the depths are 0, 1 and 1: a depth is taken at the start of a
// line, so a closing brace still belongs to the block it ends. The span offsets index source
// directly and must lie within it.
QList<DartLineFold> dartFoldLevels(const QString &source, const QList<DartSpan> &spans)
{
    QList<DartLineFold> lines{DartLineFold{}};
    int depth = 0;
    for (const DartSpan &span : spans) {
        const bool code = span.tokenClass == DartTokenClass::Root;
        for (int i = span.start; i < span.start + span.length; ++i) {
            const QChar c = source[i];
            // Tested before the kind of span, because line breaks inside block comments and
            // triple-quoted strings also start lines.
            if (c == u'\n') {
                lines.append(DartLineFold{depth, false});
                continue;
            }
            if (!code)
                continue;
            // The three kinds of bracket share one count. A closing mark too many leaves the depth
            // at 0 instead of making it negative.
            if (c == u'{' || c == u'[' || c == u'(')
                ++depth;
            else if ((c == u'}' || c == u']' || c == u')') && depth > 0)
                --depth;
        }
    }
    // Needs the finished list, as a line is a header only if the next one starts deeper; the last
    // line therefore stays without the mark.
    for (int i = 0; i + 1 < lines.size(); ++i)
        lines[i].header = lines[i + 1].depth > lines[i].depth;
    return lines;
}

}  // namespace zavoriz
