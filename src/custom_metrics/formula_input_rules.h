#pragma once

#include <QString>
#include <QStringList>

namespace zavoriz {

// The rules of the formula field's suggestion list, kept apart from the field so they can be
// checked without a window. `catalogue` is the metric catalogue's variable strings (each once,
// in catalogue order); `customNames` the names of the stored custom metrics.

// The catalogue strings, then the names, that begin with `piece` (case-insensitive); an empty
// piece keeps all of them.
QStringList formulaInputCandidates(const QString &piece, const QStringList &catalogue,
                                   const QStringList &customNames);

// The suggestions for the field's whole text: every catalogue string for an empty text; else
// the candidates for the text after its last space, followed by those for the same piece
// without parentheses that are not offered yet. Only spaces end a piece.
QStringList formulaInputSuggestions(const QString &text, const QStringList &catalogue,
                                    const QStringList &customNames);

// The text after choosing `suggestion`: everything up to and including the last space,
// followed by the suggestion (the suggestion alone when the text has no space). The whole
// last piece is replaced, an opening parenthesis typed before the name included.
QString applyFormulaInputSuggestion(const QString &text, const QString &suggestion);

} // namespace zavoriz
