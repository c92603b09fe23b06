/*
 * Computes arithmetic expression trees on doubles. evaluate() recurses from the root, passes the
 * same slotValues span down unchanged and combines the operands' results on the way back, the left
 * one first. visit() walks the same tree without computing anything. The arithmetic here does not
 * check its operands: a zero divisor or the root of a negative number yields infinity or NaN,
 * which flows on into the parent nodes.
 */
#include "custom_metrics/expression_node.h"

#include <cmath>
#include <limits>

namespace zavoriz {

// Operands come before the operator, so a visitor has seen both subtrees when it reaches this
// node.
void BinaryNode::visit(const Visitor &visitor) const
{
    m_left->visit(visitor);
    m_right->visit(visitor);
    visitor(*this);
}

double AdditionNode::evaluate(std::span<const double> slotValues) const
{
    const double left = m_left->evaluate(slotValues);
    return left + m_right->evaluate(slotValues);
}

double SubtractionNode::evaluate(std::span<const double> slotValues) const
{
    const double left = m_left->evaluate(slotValues);
    return left - m_right->evaluate(slotValues);
}

double MultiplicationNode::evaluate(std::span<const double> slotValues) const
{
    const double left = m_left->evaluate(slotValues);
    return left * m_right->evaluate(slotValues);
}

double DivisionNode::evaluate(std::span<const double> slotValues) const
{
    const double left = m_left->evaluate(slotValues);
    return left / m_right->evaluate(slotValues);
}

double PowerNode::evaluate(std::span<const double> slotValues) const
{
    const double left = m_left->evaluate(slotValues);
    return power(left, m_right->evaluate(slotValues));
}

double PowerNode::power(double base, double exponent)
{
    // The order of these checks matters: x^0 is 1 before NaN is looked at, and so is 1^y.
    if (exponent == 0.0)
        return 1.0;
    if (exponent == 1.0)
        return base;
    if (exponent == 2.0)
        return base * base;
    if (exponent == 3.0)
        return base * base * base;
    if (base == 1.0)
        return 1.0;
    if (std::isnan(base) || std::isnan(exponent))
        return std::numeric_limits<double>::quiet_NaN();
    // Minus infinity is left to std::pow, which gives plus infinity where sqrt would give NaN. A
    // base of -0.0 returns plain 0.0.
    if (exponent == 0.5 && base != -std::numeric_limits<double>::infinity())
        return base == 0.0 ? 0.0 : std::sqrt(base);
    return std::pow(base, exponent);
}

void UnaryNode::visit(const Visitor &visitor) const
{
    m_operand->visit(visitor);
    visitor(*this);
}

double NegationNode::evaluate(std::span<const double> slotValues) const
{
    // Unary minus on an IEEE double flips the sign bit only: -0.0 and -NaN come out as expected.
    return -m_operand->evaluate(slotValues);
}

double ModuloNode::evaluate(std::span<const double> slotValues) const
{
    return fractionalPart(m_operand->evaluate(slotValues));
}

double ModuloNode::fractionalPart(double value)
{
    const double remainder = std::fmod(value, 1.0); // NaN for infinities and NaN
    // Also turns the -0.0 that fmod gives for -2.0 into 0.0.
    if (remainder == 0.0)
        return 0.0;
    // Negative values are shifted up by one: -1.25 leaves -0.25 and returns 0.75.
    return remainder < 0.0 ? remainder + 1.0 : remainder;
}

} // namespace zavoriz
