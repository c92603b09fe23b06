// Highlighting of Dart scripts: the kinds of text, spans covering any text, the theme colours
// of the classes and the folding of lines.
#include "settings_pages/custom_scripts/dart_highlighter.h"

#include "settings_pages/custom_scripts/custom_script_editor_controller.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

// "kind:text" of every span that is not plain text.
QStringList coloured(const QString &source)
{
    QStringList out;
    // Spans come out in source order and plain text is dropped, so whatever an expected list
    // leaves out must have been classed as plain.
    for (const DartSpan &s : highlightDart(source))
        if (s.tokenClass != DartTokenClass::Root)
            out.append(dartTokenClassName(s.tokenClass) + QLatin1Char(':') + source.mid(s.start, s.length));
    return out;
}

TEST(DartHighlighter, ColoursTheKindsOfText)
{
    EXPECT_EQ(coloured("dynamic calc(Map<String, dynamic> m) {\n  // note\n  return {'a': m[\"b\"] ?? 1.5e3, 'n': null};\n}"),
              (QStringList{"built_in:dynamic", "title:calc", "built_in:Map", "built_in:String", "built_in:dynamic",
                           "comment:// note", "keyword:return", "string:'a'", "string:\"b\"", "number:1.5e3",
                           "string:'n'", "literal:null"}));
    // Only the declared name bar is a title; the call baz() has the same brackets but must stay
    // plain.
    EXPECT_EQ(coloured("@override\nclass Foo { void bar() { baz(); } }"),
              (QStringList{"meta:@override", "keyword:class", "title:Foo", "keyword:void", "title:bar"}));
    // A raw string ignores the backslash, so it ends at the quote after it; a single quote does
    // not close a triple-quoted string; and Dart block comments nest, so the comment runs to the
    // second closing mark.
    EXPECT_EQ(coloured("var s = r'a\\' + '''x\n'y'''; /* a /* nested */ b */ 0xFF"),
              (QStringList{"keyword:var", "string:r'a\\'", "string:'''x\n'y'''", "comment:/* a /* nested */ b */",
                           "number:0xFF"}));
}

TEST(DartHighlighter, SpansCoverAnyTextWithoutGaps)
{
    for (const QString &source : {QStringLiteral("'unterminated\nnext"), QStringLiteral("/* open"), QStringLiteral("\"\\"),
                                  QStringLiteral("é ü 😀 x"), QString(),
                                  CustomScriptEditorController::boilerplateFunction(ScriptType::Date)}) {
        // The position where the next span must start; an empty source must give no span at all,
        // since one with a length would move it past 0.
        int at = 0;
        for (const DartSpan &s : highlightDart(source)) {
            EXPECT_EQ(s.start, at);
            EXPECT_GT(s.length, 0);
            at += s.length;
        }
        EXPECT_EQ(at, source.size());
    }
    EXPECT_EQ(coloured("'unterminated\nnext"), QStringList{"string:'unterminated"});
}

TEST(DartHighlighter, ClassColoursFollowTheTheme)
{
    // The colours are written as alpha, red, green, blue, and true selects the dark theme.
    EXPECT_EQ(dartTokenStyle("keyword", true).color, QColor::fromRgba(0xFFDCC6E0));
    EXPECT_EQ(dartTokenStyle("keyword", false).color, QColor::fromRgba(0xFF7928A1));
    EXPECT_EQ(dartTokenStyle("comment", false).color, QColor::fromRgba(0xFF696969));
    EXPECT_EQ(dartTokenStyle("built_in", true).color, QColor::fromRgba(0xFFF5AB35));
    EXPECT_EQ(dartTokenStyle("string", false).color, QColor::fromRgba(0xFF008000));
    EXPECT_EQ(dartTokenStyle("title", true).color, QColor::fromRgba(0xFF00E0E0));
    EXPECT_EQ(dartTokenStyle("root", true).background, QColor::fromRgba(0xFF2B2B2B));
    EXPECT_EQ(dartTokenStyle("root", false).color, QColor::fromRgba(0xFF545454));
    EXPECT_TRUE(dartTokenStyle("emphasis", true).italic);
    EXPECT_TRUE(dartTokenStyle("strong", true).bold);
}

TEST(DartHighlighter, FoldsBlocksOutsideStringsAndComments)
{
    // A level is the depth at the start of a line, so a closing brace still counts as inside its
    // block: the inner one is at 2, the last at 1. The braces on the second and third lines stand
    // in a comment and a string and open nothing.
    const QString source = QStringLiteral("f() {\n  // {\n  x = '{';\n  if (a) {\n  }\n}");
    const QList<DartLineFold> folds = dartFoldLevels(source, highlightDart(source));
    EXPECT_EQ(folds, (QList<DartLineFold>{{0, true}, {1, false}, {1, false}, {1, true}, {2, false}, {1, false}}));
}

}  // namespace
}  // namespace zavoriz
