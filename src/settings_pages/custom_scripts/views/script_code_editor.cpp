/*
 * Wraps a QsciScintilla in a bordered widget and feeds it Dart highlighting and folding.
 * QScintilla asks the lexer for styles through styleText(), which writes a style number per byte
 * and a fold level per line; the numbers are the DartTokenClass values, and applyTheme() gives
 * each its font and colours. classAt() and isFoldHeader() read those results back from the editor,
 * after forcing a fresh styling. The text crosses between Qt's UTF-16 and Scintilla's UTF-8, so
 * offsets and lengths have to be converted on the way.
 */
#include "settings_pages/custom_scripts/views/script_code_editor.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "settings_pages/custom_scripts/dart_highlighter.h"

#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>

#include <QFontMetrics>
#include <QVBoxLayout>

#include <cmath>

namespace zavoriz {

namespace {

// Marker number 0; in the masks used below it is the bit 1 << 0.
constexpr int errorMarker = 0;
constexpr int numberMargin = 0;
constexpr int markerMargin = 1;
constexpr int foldMargin = 2;
constexpr int textPixelSize = 12;   // the theme's small body size
// Takes Meta as the last token class. A class placed after it would get no font or colour and an
// empty description.
constexpr int styleCount = int(DartTokenClass::Meta) + 1;

// The code font: the system's "monospace" family, in points (QScintilla's unit). Not the app's
// JetBrains Mono, whose ligatures would draw "!=" as one glyph; QScintilla passes only family,
// size, weight and slant on, so ligatures cannot be turned off in the font.
QFont editorFont(int pixelSize)
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    // Pixels to points at 96 dpi: 12 pixels become 9 points.
    font.setPointSizeF(pixelSize * 0.75);
    return font;
}

}  // namespace

// Styles the whole text with highlightDart on every request (scripts are small), and sets the
// fold level of every line from the depth of open brackets.
class DartScintillaLexer final : public QsciLexerCustom {
public:
    explicit DartScintillaLexer(QObject *parent) : QsciLexerCustom(parent) {}

    const char *language() const override { return "Dart"; }
    QString description(int style) const override
    {
        if (style < 0 || style >= styleCount)
            return {};
        return dartTokenClassName(DartTokenClass(style));
    }

    // The requested range is ignored: a bracket or quote typed in one place can change the styling
    // and fold depth of the lines after it.
    void styleText(int, int) override
    {
        QsciScintilla *scintilla = editor();
        if (!scintilla)
            return;
        const QString text = scintilla->text();
        const QList<DartSpan> spans = highlightDart(text);
        startStyling(0);
        // Each call styles on from where the previous one stopped, so the spans must follow each
        // other without gaps. The length is in bytes: "é" is one QString unit but two bytes, and
        // counting units would shift the colours of the text after it.
        for (const DartSpan &span : spans)
            setStyling(int(text.mid(span.start, span.length).toUtf8().size()), int(span.tokenClass));
        const QList<DartLineFold> folds = dartFoldLevels(text, spans);
        for (int line = 0; line < folds.size(); ++line) {
            // Scintilla counts depth from its own base, so a line at depth 2 gets base + 2. The
            // header flag is a separate bit that gives the line its folding toggle.
            int level = QsciScintilla::SC_FOLDLEVELBASE + folds[line].depth;
            if (folds[line].header)
                level |= QsciScintilla::SC_FOLDLEVELHEADERFLAG;
            scintilla->SendScintilla(QsciScintilla::SCI_SETFOLDLEVEL, line, level);
        }
    }

    // The token classes share the root background, so only their text colour, weight and slant
    // differ. The defaults are set as well, for what is drawn outside the numbered styles.
    void applyTheme(bool dark)
    {
        const QFont font = editorFont(textPixelSize);
        const DartTokenStyle root = dartTokenStyle(QStringLiteral("root"), dark);
        setDefaultFont(font);
        setDefaultColor(root.color);
        setDefaultPaper(root.background);
        for (int style = 0; style < styleCount; ++style) {
            const DartTokenStyle s = dartTokenStyle(dartTokenClassName(DartTokenClass(style)), dark);
            QFont styled = font;
            styled.setItalic(s.italic);
            if (s.bold)
                styled.setWeight(QFont::Bold);
            setFont(styled, style);
            setColor(s.color, style);
            setPaper(root.background, style);
        }
    }
};

ScriptCodeEditor::ScriptCodeEditor(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // Leaves one pixel free for the border drawn by the style sheet in refreshKitStyle().
    layout->setContentsMargins(1, 1, 1, 1);
    m_editor = new QsciScintilla(this);
    m_editor->setObjectName(QStringLiteral("scriptCodeEditor"));
    m_lexer = new DartScintillaLexer(m_editor);
    m_editor->setLexer(m_lexer);
    // The byte counts in styleText() and classAt() rely on this encoding.
    m_editor->setUtf8(true);
    m_editor->setIndentationsUseTabs(false);
    m_editor->setTabWidth(2);
    m_editor->setAutoIndent(true);
    m_editor->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setMarginType(numberMargin, QsciScintilla::NumberMargin);
    m_editor->setMarginType(markerMargin, QsciScintilla::SymbolMargin);
    // Each margin shows just the markers in its mask: the error bit here, none beside the line
    // numbers.
    m_editor->setMarginMarkerMask(markerMargin, 1 << errorMarker);
    m_editor->setMarginMarkerMask(numberMargin, 0);
    m_editor->markerDefine(QsciScintilla::Circle, errorMarker);
    m_editor->setFolding(QsciScintilla::BoxedTreeFoldStyle, foldMargin);
    // A gutter 80 wide: numbers, the error marker and the folding toggles.
    m_editor->setMarginWidth(markerMargin, 16);
    m_editor->setMarginWidth(foldMargin, 16);
    m_editor->setMarginWidth(numberMargin, 48);
    layout->addWidget(m_editor);
    // QScintilla emits textChanged for setText() as well. The flag keeps such changes silent, so
    // textEdited reports edits made in the editor itself.
    connect(m_editor, &QsciScintilla::textChanged, this, [this] {
        if (!m_settingText)
            emit textEdited(m_editor->text());
    });
    // Comes last because it uses both the editor and the lexer.
    refreshKitStyle();
}

ScriptCodeEditor::~ScriptCodeEditor() = default;

QString ScriptCodeEditor::text() const
{
    return m_editor->text();
}

// The early return lets an owner hand back the text it got from textEdited without the document
// being replaced under the cursor.
void ScriptCodeEditor::setText(const QString &text)
{
    if (text == m_editor->text())
        return;
    m_settingText = true;
    m_editor->setText(text);
    m_settingText = false;
}

void ScriptCodeEditor::setErrorLine(std::optional<int> line, const QString &message)
{
    m_editor->markerDeleteAll(errorMarker);
    if (line && *line >= 1)
        m_editor->markerAdd(*line - 1, errorMarker);
    m_editor->setToolTip(line ? message : QString());
}

QList<int> ScriptCodeEditor::markedLines() const
{
    QList<int> lines;
    // markerFindNext() finds a marker on the starting line too, hence line + 1 to move on; it
    // returns -1 when there are no more.
    for (int line = m_editor->markerFindNext(0, 1 << errorMarker); line >= 0;
         line = m_editor->markerFindNext(line + 1, 1 << errorMarker))
        lines.append(line);
    return lines;
}

QString ScriptCodeEditor::classAt(int position) const
{
    m_editor->recolor();
    // For the text "é=1" position 2 is the "1", which starts at byte 3.
    const long byte = long(m_editor->text().left(position).toUtf8().size());
    const long style = m_editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, byte);
    return m_lexer->description(int(style));
}

bool ScriptCodeEditor::isFoldHeader(int line) const
{
    m_editor->recolor();
    const long level = m_editor->SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, line);
    return (level & QsciScintilla::SC_FOLDLEVELHEADERFLAG) != 0;
}

int ScriptCodeEditor::gutterWidth() const
{
    return m_editor->marginWidth(numberMargin) + m_editor->marginWidth(markerMargin) + m_editor->marginWidth(foldMargin);
}

void ScriptCodeEditor::refreshKitStyle()
{
    const ThemeColors &theme = currentTheme();
    const bool dark = theme.dark;
    m_lexer->applyTheme(dark);
    const DartTokenStyle root = dartTokenStyle(QStringLiteral("root"), dark);
    m_editor->setCaretForegroundColor(root.color);
    m_editor->setMarginsBackgroundColor(root.background);
    m_editor->setMarginsForegroundColor(withOpacity(root.color, 0.55));
    m_editor->setMarginsFont(editorFont(textPixelSize - 1));
    m_editor->setFoldMarginColors(root.background, root.background);
    m_editor->setSelectionBackgroundColor(theme.textSelection);
    m_editor->setMarkerBackgroundColor(theme.error, errorMarker);
    m_editor->setMarkerForegroundColor(theme.error, errorMarker);
    m_editor->setMatchedBraceBackgroundColor(withOpacity(theme.primary, 0.25));
    m_editor->setMatchedBraceForegroundColor(root.color);
    // Line height 1.5: the extra space split above and below the text.
    const int extra = std::max(0, int(std::lround(1.5 * textPixelSize)) - QFontMetrics(editorFont(textPixelSize)).height());
    // 1.5 × 12 is 18 pixels. With a font 15 high, 3 are left over: 1 goes above and 2 below, so an
    // odd pixel is not lost. A font taller than 18 gets no extra space.
    m_editor->SendScintilla(QsciScintilla::SCI_SETEXTRAASCENT, extra / 2);
    m_editor->SendScintilla(QsciScintilla::SCI_SETEXTRADESCENT, extra - extra / 2);
    // Qt style sheets write the "::" of a namespaced class as "--". A QWidget subclass paints such
    // a border only with the attribute set below.
    setStyleSheet(QStringLiteral("zavoriz--ScriptCodeEditor { border: 1px solid %1; border-radius: 6px; }")
                      .arg(theme.kitBorder.name()));
    setAttribute(Qt::WA_StyledBackground, true);
    m_editor->recolor();
}

}  // namespace zavoriz

#include "moc_script_code_editor.cpp"
