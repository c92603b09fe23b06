#pragma once

#include "core/formula_variables.h"

#include "custom_metrics/expression_node.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <span>

namespace zavoriz {

class ValueMap;

// The outcome of evaluating a formula: its value, or why it failed ("Invalid expression: ...",
// "Error evaluating expression: ...").
struct FormulaEvaluation {
    double value = 0.0;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The variables a formula uses, or why it could not be parsed.

// One parsed custom-metric formula, e.g. (garmin.training.distance / 1000) ^ 2. Parse it once
// and evaluate it for as many rows as needed. Immutable and cheap to copy (the tree is shared),
// so any thread may use it.
//
// Grammar, tightest first: number (digits with an optional fraction, no sign or exponent),
// variable (a letter, word characters, then ".word" groups) or "(" expression ")"; prefix "-";
// postfix "%" (fractional part); right-associative "^"; "*" "/"; "+" "-". White space around
// every token is skipped and the whole text must be consumed.
class CustomMetricFormula {
public:
    // An invalid formula for the empty text.
    CustomMetricFormula();

    // Never fails: a text that does not parse gives an invalid formula with its error.
    static CustomMetricFormula parse(const QString &expression);

    const QString &expression() const { return m_expression; }
    bool isValid() const { return m_root != nullptr; }
    // "Invalid expression: <what was expected where parsing stopped>"; empty when valid.
    const QString &error() const { return m_error; }
    // The variable names in the order they first appear (left to right), without repeats.
    const QStringList &variables() const { return m_variables; }
    const ExpressionNode *root() const { return m_root.get(); }

    // Every variable must be in the map; the first missing one fails the evaluation with
    // "Error evaluating expression: Variable <name> not provided.".
    FormulaEvaluation evaluate(const QHash<QString, double> &variables) const;
    // Evaluates against one query row: a variable reads the row's number under its name;
    // a missing key or a value that is not a number reads as 0.0.
    FormulaEvaluation evaluateRow(const ValueMap &row) const;
    // The fastest form: values[i] is the value of variables()[i]. The formula must be valid and
    // values must hold one entry per variable.
    double evaluateSlots(std::span<const double> values) const;

private:
    QString m_expression;
    QString m_error;
    QStringList m_variables;
    std::shared_ptr<const ExpressionNode> m_root;
};

} // namespace zavoriz
