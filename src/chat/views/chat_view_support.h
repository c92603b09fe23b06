#pragma once

#include "common_components/theme/theme_fonts.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;

namespace zavoriz {

// Small pieces the chat's views share. UI thread.

// A plain-text label (never rich text: chat texts come from the model) in a theme text style.
QLabel *chatLabel(const QString &text, TextStyle style, int weight, const QColor &color, bool italic = false,
                  QWidget *parent = nullptr);
// A chatLabel of at most `maxLines` lines (an ElidedLinesLabel).
QLabel *chatLinesLabel(const QString &text, int maxLines, TextStyle style, int weight, const QColor &color,
                       QWidget *parent = nullptr);
// The on-surface colour of the current theme at an opacity.
QColor chatOnSurface(double opacity = 1.0);
// The colour of the assistant's label and icon.
QColor assistantColor();

// A rounded box around a child: fill, border, corner radius and padding, drawn by itself.
class ChatBox final : public QWidget {
    Q_OBJECT
public:
    ChatBox(QWidget *content, QColor fill, QColor border, int radius, int padding, QWidget *parent = nullptr,
            int borderWidth = 1);

    QWidget *content() const { return m_content; }
    void setColors(QColor fill, QColor border);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
    QColor m_fill;
    QColor m_border;
    int m_radius;
    int m_borderWidth;
};

// Shows one content widget over its whole area and remembers the content's height for the last
// few widths. A long column of word-wrapped views asks each of them its height for a width again
// whenever one changes, and twice (for its preferred width and for the width it has); with this
// box only a view whose content changed measures its text again. What is remembered goes when the
// content's layout has to be redone, when the content asks for new geometry and when the box is
// shown. UI thread.
class ChatMeasuredBox : public QWidget {
    Q_OBJECT
public:
    explicit ChatMeasuredBox(QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Shows the widget, a child of this box, as the content (the old content stays the caller's).
    void setContent(QWidget *content);
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void forgetMeasures();

    struct Measure {
        int width = -1;
        int height = 0;
    };
    QPointer<QWidget> m_content;
    mutable std::array<Measure, 4> m_heights;
    mutable std::size_t m_nextHeight = 0;
    mutable std::optional<QSize> m_sizeHint;
    mutable std::optional<QSize> m_minimumSizeHint;
};

// Selectable monospace text (size 12) in a full-width rounded box (surface colour, outline at 20%,
// padding 12) at most maxHeight high, scrolling inside; the text label gets the object name.
QWidget *chatMonoTextBox(const QString &text, const QString &objectName, int maxHeight);

}  // namespace zavoriz
