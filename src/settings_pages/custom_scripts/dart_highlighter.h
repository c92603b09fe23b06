#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace zavoriz {

// Kinds of text in a Dart script, as the script editor colours them.
enum class DartTokenClass { Root, Comment, Keyword, BuiltIn, Literal, Number, String, Title, Meta };

// One run of text of one kind; offsets in UTF-16 code units of the source.
struct DartSpan {
    int start = 0;
    int length = 0;
    DartTokenClass tokenClass = DartTokenClass::Root;
    bool operator==(const DartSpan &) const = default;
};

// Splits any text (also text that does not parse: unterminated strings and comments run to
// their end) into spans that cover it without gaps, in order. Any thread.
QList<DartSpan> highlightDart(const QString &source);

// The name of the highlighting class a kind is drawn with ("comment", "keyword", "built_in", ...).
QString dartTokenClassName(DartTokenClass tokenClass);

// How a highlighting class is drawn: text colour, and for "root" the background too.
struct DartTokenStyle {
    QColor color;
    QColor background;   // invalid except for "root"
    bool italic = false;
    bool bold = false;
};
// The style of a highlighting class in the dark or light theme; unknown classes draw as "root".
DartTokenStyle dartTokenStyle(const QString &className, bool dark);

// The folding of each line: the depth of braces, brackets and parentheses open at the line's
// start (outside strings and comments), and whether the line opens a deeper level.
struct DartLineFold {
    int depth = 0;
    bool header = false;
    bool operator==(const DartLineFold &) const = default;
};
QList<DartLineFold> dartFoldLevels(const QString &source, const QList<DartSpan> &spans);

}  // namespace zavoriz
