#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

namespace zavoriz {

// `text` broken as a paragraph into at most `maxLines` lines of `width` pixels in `font`; the
// last line carries the rest of the text, cut with "…" where it does not fit. Each line is
// trimmed. A width of 0 or less gives the whole text as one line.
QStringList elidedLines(const QString &text, const QFont &font, int width, int maxLines);

// A one-line label that shortens its text with "…" where it has less room than the text needs,
// instead of cutting it or pushing its layout wider; the whole text is then its tooltip. It
// asks for the text's width and needs only a few characters. Plain text only. UI thread.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    // Before shortening its text the label draws it smaller, down to this share of its font's
    // size (1, the default: never smaller). Its least width is then the text's at that size, up
    // to `keepCharacters` characters of it.
    void setShrinkToFit(double smallestScale, int keepCharacters = 8);
    const QString &fullText() const { return m_text; }
    // The text as shown now (shortened or whole), and the font it is drawn in.
    QString shownText() const;
    QFont shownFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateTooltip();

    QFont scaledFont(double scale) const;

    QString m_text;
    double m_smallestScale = 1.0;
    int m_keepCharacters = 8;
};

// Plain text wrapped at the label's width into at most `maxLines` lines; where the text needs
// more, the last line shown ends in "…". Line breaks in the text start new lines. It takes the
// width its layout gives it and asks for the height of the lines it shows there. UI thread.
class ElidedLinesLabel final : public QLabel {
    Q_OBJECT
public:
    ElidedLinesLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    const QString &fullText() const { return m_full; }
    // The lines shown at a width.
    QStringList linesAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();

    QString m_full;
    int m_maxLines;
};

} // namespace zavoriz
