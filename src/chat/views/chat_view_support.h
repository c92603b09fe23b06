#pragma once

#include "app/theme/theme_fonts.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace zavoriz {

// Small pieces the chat's views share. UI thread.

// A plain-text label (never rich text: chat texts come from the model) in a theme text style.
QLabel *chatLabel(const QString &text, TextStyle style, int weight, const QColor &color, bool italic = false,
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

// Selectable monospace text (size 12) in a full-width rounded box (surface colour, outline at 20%,
// padding 12) at most maxHeight high, scrolling inside; the text label gets the object name.
QWidget *chatMonoTextBox(const QString &text, const QString &objectName, int maxHeight);

// A small circular progress indicator (an arc that turns) in the theme's primary colour.
class ChatSpinner final : public QWidget {
    Q_OBJECT
public:
    ChatSpinner(int size, int strokeWidth, QColor color = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_size;
    int m_stroke;
    QColor m_color;
    int m_angle = 0;
};

}  // namespace zavoriz
