/*
 * Works out what the formula field offers while a name is typed, and how a chosen entry goes back
 * into the text. Both steps cut the text at its last space, so the piece that is matched is also
 * the piece that is replaced.
 */
#include "custom_metrics/formula_input_rules.h"

namespace zavoriz {

QStringList formulaInputCandidates(const QString &piece, const QStringList &catalogue,
                                   const QStringList &customNames)
{
    const QString lowered = piece.toLower();
    QStringList candidates;
    for (const QStringList *source : {&catalogue, &customNames})
        for (const QString &entry : *source)
            if (entry.toLower().startsWith(lowered))
                candidates << entry;
    return candidates;
}

QStringList formulaInputSuggestions(const QString &text, const QStringList &catalogue,
                                    const QStringList &customNames)
{
    if (text.isEmpty())
        return catalogue;
    // Without a space lastIndexOf gives -1, so the piece starts at 0 and is the whole text. For "a
    // + (he" the piece is "(he" and the bare form "he".
    const QString piece = text.mid(text.lastIndexOf(QLatin1Char(' ')) + 1);
    QString bare = piece;
    bare.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    QStringList suggestions = formulaInputCandidates(piece, catalogue, customNames);
    suggestions << formulaInputCandidates(bare, catalogue, customNames);
    suggestions.removeDuplicates();   // keeps the first of each
    return suggestions;
}

QString applyFormulaInputSuggestion(const QString &text, const QString &suggestion)
{
    const qsizetype space = text.lastIndexOf(QLatin1Char(' '));
    if (space < 0)
        return suggestion;
    return text.left(space + 1) + suggestion;
}

} // namespace zavoriz
