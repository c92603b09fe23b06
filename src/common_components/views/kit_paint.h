#pragma once

#include <QChar>
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace zavoriz {

// Drawing helpers shared by the kit's controls. UI thread.

// Draws one Material icon glyph centred in rect at pixelSize.
void drawIconGlyph(QPainter &painter, const QRectF &rect, QChar glyph, const QColor &color, int pixelSize);

// A QIcon made from a glyph (for menus and other Qt widgets that take icons).
QIcon glyphIcon(QChar glyph, const QColor &color, int pixelSize);

// A rounded box: fill (may be transparent) and a border of borderWidth (0 for none).
void paintRoundedBox(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill,
                     const QColor &border, qreal borderWidth);

// Whether a kit control draws its focus ring: only while it has the focus and that focus came
// from the keyboard (Tab, Shift+Tab, a shortcut) or a key was pressed on it since; a control
// clicked with the mouse takes the focus without a ring. A window switch or a closing pop-up
// hands the focus back as it was. UI thread.
class FocusRingState {
public:
    FocusRingState();
    void focusIn(Qt::FocusReason reason);
    void keyPressed() { m_fromKeyboard = true; }
    bool shows(const QWidget &control) const;

private:
    bool m_fromKeyboard = false;
};

// "rgba(r,g,b,a)" for style sheets.
QString cssColor(const QColor &color);

// Style-sheet rules for a radio button's circle: a ring of `ring` when off, a dot of `checked`
// inside a ring of it when on. The platform's own circle is dark on dark in the dark theme.
QString radioIndicatorCss(const QColor &ring, const QColor &checked);

} // namespace zavoriz
