/*
 * Turns formula text into a tree of nodes and evaluates the tree against variable values. The
 * parser has one method per precedence level, from parseSum down to parsePrimary, and brackets
 * lead back to parseSum. Each distinct variable gets a slot, its index in the list of names, which
 * its nodes carry. evaluate() and evaluateRow() therefore gather the values in slot order first
 * and then run the tree on them. A parse failure is an empty node plus a message kept in the
 * parser.
 */
#include "custom_metrics/custom_metric_formula.h"

#include "core/value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zavoriz {

namespace {

const QString kInvalidExpression = QStringLiteral("Invalid expression: ");
// Deeper trees are refused so that hostile input cannot exhaust the stack while parsing,
// evaluating or freeing the tree. Real formulas stay far below it.
constexpr int kMaxDepth = 256;

// Takes a single UTF-16 unit, which is enough because every character accepted here fits in one.
bool isWhiteSpace(char16_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// ASCII only: digits of other scripts do not start a number, and std::from_chars could not read
// them.
bool isDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}
bool isLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isWord(char16_t c)
{
    return isLetter(c) || isDigit(c) || c == '_';
}

// A subtree with its depth, a leaf counting as 1, so the depth limit is checked without walking
// the tree again. An empty node means failure, with the reason in m_failure.
struct Parsed {
    ExpressionNodePtr node;
    int depth = 0;

    explicit operator bool() const { return node != nullptr; }
};

// Recursive descent with the backtracking of a combinator grammar: an operator whose right
// operand does not parse is left unconsumed, and the expression ends before it. Then only
// the end of input (or a closing bracket) may follow, which gives the usual failure message.
class Parser {
public:
    explicit Parser(const QString &text) : m_text(text) {}

    ExpressionNodePtr parseAll()
    {
        Parsed result = parseSum();
        if (!result)
            return nullptr;
        skipWhiteSpace();
        if (m_pos != m_text.size())
            return fail(QStringLiteral("end of input expected"));
        return std::move(result.node);
    }

    const QString &failure() const { return m_failure; }
    // Moves the list out, so it is called once, after parseAll() has succeeded.
    QStringList takeVariables() { return std::move(m_variables); }

private:
    // A later failure replaces an earlier one, so the message comes from the outermost level that
    // gave up. Once m_fatal is set, the depth message stays.
    ExpressionNodePtr fail(const QString &message)
    {
        if (!m_fatal)
            m_failure = message;
        return nullptr;
    }

    Parsed tooDeep()
    {
        m_failure = QStringLiteral("formula nested too deeply (more than %1 levels)").arg(kMaxDepth);
        m_fatal = true;
        return {};
    }

    void skipWhiteSpace()
    {
        while (m_pos < m_text.size() && isWhiteSpace(m_text[m_pos].unicode()))
            ++m_pos;
    }

    // Skips white space and consumes one of the given operator characters, or consumes nothing.
    char16_t takeOperator(const char *operators)
    {
        // Looks ahead with a local position, so when no operator follows, m_pos still stands
        // before the white space.
        qsizetype pos = m_pos;
        while (pos < m_text.size() && isWhiteSpace(m_text[pos].unicode()))
            ++pos;
        if (pos >= m_text.size())
            return 0;
        const char16_t c = m_text[pos].unicode();
        for (const char *op = operators; *op; ++op) {
            if (c == char16_t(*op)) {
                m_pos = pos + 1;
                return c;
            }
        }
        return 0;
    }

    template <typename Node> Parsed combine(Parsed left, Parsed right)
    {
        // A chain grows the tree by one level per operator: a sum of 256 plain numbers has depth
        // 256 and passes, one more term is refused.
        const int depth = std::max(left.depth, right.depth) + 1;
        if (depth > kMaxDepth)
            return tooDeep();
        return {std::make_unique<Node>(std::move(left.node), std::move(right.node)), depth};
    }

    template <typename Node> Parsed wrap(Parsed operand)
    {
        if (operand.depth + 1 > kMaxDepth)
            return tooDeep();
        return {std::make_unique<Node>(std::move(operand.node)), operand.depth + 1};
    }

    // Tries an operand after an operator; on failure rewinds to before the operator and forgets
    // the variables the attempt met.
    template <typename Next> Parsed tryOperand(qsizetype rewindTo, Next next)
    {
        // New names are only ever appended, so all beyond this count belong to the attempt. They
        // leave m_slots as well, which keeps each slot equal to the name's index in m_variables.
        const qsizetype variableCount = m_variables.size();
        Parsed operand = (this->*next)();
        if (!operand && !m_fatal) {
            m_pos = rewindTo;
            while (m_variables.size() > variableCount)
                m_slots.remove(m_variables.takeLast());
        }
        return operand;
    }

    // Left-associative: in 8 - 3 - 2 the left side becomes 8 - 3 before the second operator is
    // read, giving 3 and not 7.
    Parsed parseSum()
    {
        Parsed left = parseProduct();
        while (left) {
            const qsizetype before = m_pos;
            const char16_t op = takeOperator("+-");
            if (!op)
                break;
            Parsed right = tryOperand(before, &Parser::parseProduct);
            if (!right) {
                // A depth failure goes straight up. After any other failure the left side stands
                // and the operator stays unread, so "2 +" yields the 2 and parseAll() then reports
                // "end of input expected".
                if (m_fatal)
                    return {};
                break;
            }
            left = op == '+' ? combine<AdditionNode>(std::move(left), std::move(right))
                             : combine<SubtractionNode>(std::move(left), std::move(right));
        }
        return left;
    }

    // Works like parseSum one level tighter: in 2 + 3 * 4 it takes 3 * 4 whole before parseSum
    // adds the 2.
    Parsed parseProduct()
    {
        Parsed left = parsePower();
        while (left) {
            const qsizetype before = m_pos;
            const char16_t op = takeOperator("*/");
            if (!op)
                break;
            Parsed right = tryOperand(before, &Parser::parsePower);
            if (!right) {
                if (m_fatal)
                    return {};
                break;
            }
            left = op == '*' ? combine<MultiplicationNode>(std::move(left), std::move(right))
                             : combine<DivisionNode>(std::move(left), std::move(right));
        }
        return left;
    }

    // Right-associative: the operands are collected, then folded from the right.
    Parsed parsePower()
    {
        std::vector<Parsed> operands;
        Parsed first = parsePostfix();
        if (!first)
            return {};
        operands.push_back(std::move(first));
        for (;;) {
            const qsizetype before = m_pos;
            if (!takeOperator("^"))
                break;
            Parsed next = tryOperand(before, &Parser::parsePostfix);
            if (!next) {
                if (m_fatal)
                    return {};
                break;
            }
            operands.push_back(std::move(next));
            // Folding n operands gives a tree at least n levels deep, so collecting more would be
            // pointless.
            if (int(operands.size()) > kMaxDepth)
                return tooDeep();
        }
        // For 2 ^ 3 ^ 2 the fold starts with the last 2, makes 3 ^ 2 and then 2 ^ (3 ^ 2), which
        // is 512 rather than 64.
        Parsed result = std::move(operands.back());
        for (size_t i = operands.size() - 1; i-- > 0;) {
            result = combine<PowerNode>(std::move(operands[i]), std::move(result));
            if (!result)
                return {};
        }
        return result;
    }

    // Sits between prefix and power, so -5% wraps the negation of 5, and a repeated % wraps the
    // previous result again.
    Parsed parsePostfix()
    {
        Parsed operand = parsePrefix();
        while (operand && takeOperator("%"))
            operand = wrap<ModuloNode>(std::move(operand));
        return operand;
    }

    // Any number of "-" before a primary, applied from the innermost outwards.
    Parsed parsePrefix()
    {
        // Counted in a loop, not by recursion, so a long run of signs costs no stack. The sign
        // binds tighter than "^": -2 ^ 2 raises -2 to the power, not 2.
        int negations = 0;
        while (takeOperator("-")) {
            if (++negations > kMaxDepth)
                return tooDeep();
        }
        Parsed operand = parsePrimary();
        while (operand && negations-- > 0)
            operand = wrap<NegationNode>(std::move(operand));
        return operand;
    }

    Parsed parsePrimary()
    {
        skipWhiteSpace();
        if (m_pos >= m_text.size())
            return {fail(QStringLiteral("number, variable or \"(\" expected")), 0};
        // The first character alone settles which form follows, so no backtracking is needed here.
        // A leading point fits none of them: .5 must be written 0.5.
        const char16_t c = m_text[m_pos].unicode();
        if (isDigit(c))
            return parseNumber();
        if (isLetter(c))
            return parseVariable();
        if (c == '(')
            return parseBracketed();
        return {fail(QStringLiteral("number, variable or \"(\" expected")), 0};
    }

    Parsed parseNumber()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isDigit(m_text[m_pos].unicode()))
            ++m_pos;
        // The point is taken only when a digit follows it. "1." therefore reads as 1 and leaves
        // the point behind, which parseAll() or parseBracketed() then rejects.
        if (m_pos + 1 < m_text.size() && m_text[m_pos] == u'.' && isDigit(m_text[m_pos + 1].unicode())) {
            ++m_pos;
            while (m_pos < m_text.size() && isDigit(m_text[m_pos].unicode()))
                ++m_pos;
        }
        const std::string digits = m_text.mid(start, m_pos - start).toStdString();
        double value = 0.0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec == std::errc::result_out_of_range) {
            // Only digits and a point: too large gives infinity, too small rounds to zero.
            const bool large = digits.find_first_of("123456789") < digits.find('.');
            // A number without a point has find('.') at npos, so any non-zero digit comes before
            // it and 1 followed by 400 zeros is infinite. In 0.000...1 the first non-zero digit
            // comes after the point, giving zero.
            value = large ? std::numeric_limits<double>::infinity() : 0.0;
        }
        return {std::make_unique<NumberNode>(value), 1};
    }

    Parsed parseVariable()
    {
        const qsizetype start = m_pos;
        ++m_pos;
        while (m_pos < m_text.size() && isWord(m_text[m_pos].unicode()))
            ++m_pos;
        // As with numbers, a point belongs to the name only when a word character follows: "a.b"
        // is one name, while "a." stops after the a.
        while (m_pos + 1 < m_text.size() && m_text[m_pos] == u'.' && isWord(m_text[m_pos + 1].unicode())) {
            m_pos += 2;
            while (m_pos < m_text.size() && isWord(m_text[m_pos].unicode()))
                ++m_pos;
        }
        QString name = m_text.mid(start, m_pos - start);
        auto found = m_slots.constFind(name);
        size_t slot = 0;
        // A repeated name reuses its slot: b + a * b gives b slot 0 and a slot 1, and the second b
        // points to slot 0 again.
        if (found != m_slots.constEnd()) {
            slot = *found;
        } else {
            slot = size_t(m_variables.size());
            m_slots.insert(name, slot);
            m_variables.append(name);
        }
        return {std::make_unique<VariableNode>(std::move(name), slot), 1};
    }

    Parsed parseBracketed()
    {
        // Brackets add no node, so the depth carried in Parsed cannot see them: ((1)) still has
        // depth 1. This separate count bounds the recursion back into parseSum.
        if (++m_brackets > kMaxDepth)
            return tooDeep();
        ++m_pos; // "("
        Parsed inner = parseSum();
        // Lowered before the result is checked, so a bracket that failed and was rewound does not
        // stay counted.
        --m_brackets;
        if (!inner)
            return {};
        skipWhiteSpace();
        // parseSum stops before an operator that lacks its operand, so "(2 +" fails here at the
        // "+" with the bracket message.
        if (m_pos >= m_text.size() || m_text[m_pos] != u')')
            return {fail(QStringLiteral("\")\" expected")), 0};
        ++m_pos;
        return inner;
    }

    // A reference only: the text must outlive the parser, as the argument of
    // CustomMetricFormula::parse() does.
    const QString &m_text;
    qsizetype m_pos = 0;
    int m_brackets = 0;
    bool m_fatal = false; // a failure no backtracking may hide
    QString m_failure;
    QStringList m_variables;
    QHash<QString, size_t> m_slots;
};

// Small formulas evaluate from a buffer on the stack.
constexpr size_t kStackSlots = 16;

} // namespace

// The same message that parse() gives for an empty text.
CustomMetricFormula::CustomMetricFormula()
    : m_error(kInvalidExpression + QStringLiteral("number, variable or \"(\" expected"))
{
}

CustomMetricFormula CustomMetricFormula::parse(const QString &expression)
{
    CustomMetricFormula formula;
    formula.m_expression = expression;
    Parser parser(expression);
    ExpressionNodePtr root = parser.parseAll();
    if (!root) {
        formula.m_error = kInvalidExpression + parser.failure();
        return formula;
    }
    // The formula starts out with the default constructor's error, which must go before it counts
    // as valid.
    formula.m_error.clear();
    formula.m_variables = parser.takeVariables();
    formula.m_root = std::move(root);
    return formula;
}

FormulaEvaluation CustomMetricFormula::evaluate(const QHash<QString, double> &variables) const
{
    if (!m_root)
        return {0.0, m_error};
    std::vector<double> slotValues(size_t(m_variables.size()));
    // Slot i belongs to m_variables[i]. All names are checked before the tree runs, so when both
    // are missing in b + a, the error names b.
    for (qsizetype i = 0; i < m_variables.size(); ++i) {
        const auto found = variables.constFind(m_variables[i]);
        if (found == variables.constEnd())
            return {
                0.0,
                QStringLiteral("Error evaluating expression: Variable %1 not provided.").arg(m_variables[i])};
        slotValues[size_t(i)] = *found;
    }
    return {m_root->evaluate(slotValues), {}};
}

FormulaEvaluation CustomMetricFormula::evaluateRow(const ValueMap &row) const
{
    if (!m_root)
        return {0.0, m_error};
    const size_t count = size_t(m_variables.size());
    // Left uninitialised: only the first count entries are filled, and the span passed on ends
    // there.
    double stackValues[kStackSlots];
    // Declared outside the branch because slotValues may point into it until the evaluation is
    // done. It allocates only from 17 variables on.
    std::vector<double> heapValues;
    double *slotValues = stackValues;
    if (count > kStackSlots) {
        heapValues.resize(count);
        slotValues = heapValues.data();
    }
    for (size_t i = 0; i < count; ++i) {
        const Value *value = row.find(m_variables[qsizetype(i)]);
        slotValues[i] = value ? value->number().value_or(0.0) : 0.0;
    }
    return {m_root->evaluate(std::span<const double>(slotValues, count)), {}};
}

// Skips the lookup by name that the other two forms repeat per call; the caller resolves the order
// of variables() once.
double CustomMetricFormula::evaluateSlots(std::span<const double> values) const
{
    return m_root->evaluate(values);
}

} // namespace zavoriz
