#include "common_components/views/kit_paint.h"

#include "common_components/theme/theme_fonts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

namespace zavoriz {

void drawIconGlyph(QPainter &painter, const QRectF &rect, QChar glyph, const QColor &color, int pixelSize)
{
    if (glyph.isNull())
        return;
    painter.save();
    painter.setFont(iconFont(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, QString(glyph));
    painter.restore();
}

QIcon glyphIcon(QChar glyph, const QColor &color, int pixelSize)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawIconGlyph(painter, QRectF(0, 0, pixelSize, pixelSize), glyph, color, pixelSize);
    painter.end();
    return QIcon(pixmap);
}

void paintRoundedBox(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill,
                     const QColor &border, qreal borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = borderWidth / 2.0;
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    painter.setPen(borderWidth > 0 && border.alpha() > 0 ? QPen(border, borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(fill.alpha() > 0 ? QBrush(fill) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(r, radius, radius);
    painter.restore();
}

QString cssColor(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString radioIndicatorCss(const QColor &ring, const QColor &checked)
{
    return QStringLiteral(
               "QRadioButton::indicator { width: 12px; height: 12px; border-radius: 8px; "
               "border: 2px solid %1; background: transparent; } QRadioButton::indicator:checked { "
               "border: 2px solid %2; background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, "
               "fy:0.5, stop:0 %2, stop:0.55 %2, stop:0.6 transparent); }")
        .arg(cssColor(ring), cssColor(checked));
}

namespace {

// Whether the application's latest input was a key rather than a click or a touch. Focus moved
// on "as by Tab" by a control that turned itself off after a click came from the mouse.
class LastInputWatcher final : public QObject {
public:
    bool keyboard = false;

    static LastInputWatcher &instance()
    {
        // Made with the application (as its child) and again for a new one; UI thread only.
        static QPointer<LastInputWatcher> watcher;
        if (!QCoreApplication::instance()) {
            static LastInputWatcher none(nullptr);
            return none;
        }
        if (!watcher) {
            watcher = new LastInputWatcher(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watcher);
        }
        return *watcher;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            keyboard = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            keyboard = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;
};

} // namespace

FocusRingState::FocusRingState()
{
    // Watching from the first kit control on, so the first Tab of a run already counts.
    LastInputWatcher::instance();
}

void FocusRingState::focusIn(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        m_fromKeyboard = LastInputWatcher::instance().keyboard;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break; // the focus returns as it was
    default:
        m_fromKeyboard = false; // a click, or focus set by the program
        break;
    }
}

bool FocusRingState::shows(const QWidget &control) const
{
    return m_fromKeyboard && control.hasFocus();
}

} // namespace zavoriz
