#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QsciScintilla;

namespace zavoriz {

class DartScintillaLexer;

// The code editor of user scripts: QScintilla with our Dart highlighting in the theme's
// colours, a gutter of line numbers, an error marker and folding toggles, monospace text at
// line height 1.5. The only place that uses QScintilla. UI thread.
class ScriptCodeEditor final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit ScriptCodeEditor(QWidget *parent = nullptr);
    ~ScriptCodeEditor() override;

    QString text() const;
    // Replaces the whole text (not undoable as typing); does nothing when it is the same.
    void setText(const QString &text);
    // Marks the 1-based line of a syntax error in the gutter; none clears it.
    void setErrorLine(std::optional<int> line, const QString &message = {});
    // Lines (0-based) that carry the error marker.
    QList<int> markedLines() const;
    // The highlighting class name drawn at a character (UTF-16 offset) of the text.
    QString classAt(int position) const;
    // Whether the 0-based line opens a foldable block.
    bool isFoldHeader(int line) const;
    int gutterWidth() const;

    void refreshKitStyle() override;

signals:
    void textEdited(const QString &text);

private:
    QsciScintilla *m_editor = nullptr;
    DartScintillaLexer *m_lexer = nullptr;
    bool m_settingText = false;
};

}  // namespace zavoriz
