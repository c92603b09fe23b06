#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace zavoriz {

// The variables of a custom metric's formula, in the order they first appear, or why the
// formula does not parse ("Invalid expression: ...").
struct FormulaVariables {
    QStringList variables;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Reads the variables of a formula. Any thread.
using FormulaVariablesReader = std::function<FormulaVariables(const QString &expression)>;

// The reader of the custom metrics' formula language, which they register at start-up; until
// then, and for an empty reader, a formula names no variables.
void registerFormulaVariablesReader(FormulaVariablesReader reader);
const FormulaVariablesReader &formulaVariablesReader();

} // namespace zavoriz
