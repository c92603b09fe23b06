#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <span>

namespace zavoriz {

// The parsed tree of a custom-metric formula. Nodes are immutable once built and may be
// shared between threads. A variable is evaluated by its slot: the position of its name in
// the formula's variable list (CustomMetricFormula::variables), so evaluating a tree needs
// no name lookups and cannot fail; resolving names to values happens before, once per call.
class ExpressionNode {
public:
    using Visitor = std::function<void(const ExpressionNode &)>;

    virtual ~ExpressionNode() = default;

    // Binary nodes evaluate left before right. Arithmetic follows IEEE 754: division by zero
    // and invalid powers give infinities or NaN, never an error.
    virtual double evaluate(std::span<const double> slotValues) const = 0;
    // Walks the subtree in post-order: children first, left to right, the node itself last.
    virtual void visit(const Visitor &visitor) const = 0;
};

using ExpressionNodePtr = std::unique_ptr<const ExpressionNode>;

class NumberNode final : public ExpressionNode {
public:
    explicit NumberNode(double value) : m_value(value) {}

    double value() const { return m_value; }
    double evaluate(std::span<const double>) const override { return m_value; }
    void visit(const Visitor &visitor) const override { visitor(*this); }

private:
    double m_value = 0.0;
};

class VariableNode final : public ExpressionNode {
public:
    VariableNode(QString variableName, size_t slot) : m_variableName(std::move(variableName)), m_slot(slot) {}

    // The variable as written in the formula, e.g. garmin.sleep.sleep_score.
    const QString &variableName() const { return m_variableName; }
    size_t slot() const { return m_slot; }
    double evaluate(std::span<const double> slotValues) const override { return slotValues[m_slot]; }
    void visit(const Visitor &visitor) const override { visitor(*this); }

private:
    QString m_variableName;
    size_t m_slot = 0;
};

class BinaryNode : public ExpressionNode {
public:
    BinaryNode(ExpressionNodePtr left, ExpressionNodePtr right)
        : m_left(std::move(left)), m_right(std::move(right))
    {
    }

    const ExpressionNode &left() const { return *m_left; }
    const ExpressionNode &right() const { return *m_right; }
    void visit(const Visitor &visitor) const override;

protected:
    ExpressionNodePtr m_left;
    ExpressionNodePtr m_right;
};

class AdditionNode final : public BinaryNode {
public:
    using BinaryNode::BinaryNode;
    double evaluate(std::span<const double> slotValues) const override;
};

class SubtractionNode final : public BinaryNode {
public:
    using BinaryNode::BinaryNode;
    double evaluate(std::span<const double> slotValues) const override;
};

class MultiplicationNode final : public BinaryNode {
public:
    using BinaryNode::BinaryNode;
    double evaluate(std::span<const double> slotValues) const override;
};

class DivisionNode final : public BinaryNode {
public:
    using BinaryNode::BinaryNode;
    double evaluate(std::span<const double> slotValues) const override;
};

class PowerNode final : public BinaryNode {
public:
    using BinaryNode::BinaryNode;
    double evaluate(std::span<const double> slotValues) const override;

    // left ^ right with the special cases formulas rely on (x^0 is 1 even for NaN, 1^y is 1,
    // x^0.5 is the square root), otherwise the C library's pow.
    static double power(double base, double exponent);
};

class UnaryNode : public ExpressionNode {
public:
    explicit UnaryNode(ExpressionNodePtr operand) : m_operand(std::move(operand)) {}

    const ExpressionNode &operand() const { return *m_operand; }
    void visit(const Visitor &visitor) const override;

protected:
    ExpressionNodePtr m_operand;
};

// Prefix "-": flips the sign bit, also of 0 and NaN.
class NegationNode final : public UnaryNode {
public:
    using UnaryNode::UnaryNode;
    double evaluate(std::span<const double> slotValues) const override;
};

// Postfix "%": the fractional part, the Euclidean remainder by 1.0, in [0, 1); NaN for infinities.
class ModuloNode final : public UnaryNode {
public:
    using UnaryNode::UnaryNode;
    double evaluate(std::span<const double> slotValues) const override;

    static double fractionalPart(double value);
};

} // namespace zavoriz
