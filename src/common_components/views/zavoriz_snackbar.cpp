/*
 * Shows one message box at a time in the bottom right corner of a window. Each window has a single
 * toaster, which of() finds again by its object name, so a new message replaces the current one.
 * The free functions turn a message type into a border colour and end in showToast(), which
 * restarts the timer, places the box and shows it. An event filter on the window moves the box
 * when the window is resized.
 */
#include "common_components/views/zavoriz_snackbar.h"

#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/toast_service.h"
#include "common_components/views/kit_paint.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <QFuture>

namespace zavoriz {

namespace {

constexpr int kToastMs = 5000;
constexpr int kToastWidth = 356;

}  // namespace

ZavorizToaster::ZavorizToaster(QWidget *window) : QWidget(window), m_window(window), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("zavorizToaster"));
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        delete m_action;
        hide();
    });
    window->installEventFilter(this);
    hide();
}

ZavorizToaster *ZavorizToaster::of(QWidget *context)
{
    QWidget *window = context->window();
    // Only direct children are searched, so the toaster of a dialog that is a child of this window
    // is not taken for the window's own.
    if (auto *existing = window->findChild<ZavorizToaster *>(QStringLiteral("zavorizToaster"), Qt::FindDirectChildrenOnly))
        return existing;
    return new ZavorizToaster(window);
}

void ZavorizToaster::showToast(const QString &title, const QString &description, const QColor &border, QWidget *action,
                               int durationMs)
{
    // The previous toast's action goes before the new one is adopted, so the caller must not pass
    // the same widget twice. The toaster owns the action from here on.
    delete m_action;
    m_title = title;
    m_description = description;
    m_border = border;
    m_action = action;
    if (action) {
        action->setParent(this);
        // setParent() hides a widget, so it has to be shown again.
        action->show();
    }
    // Starting a running timer restarts it, which gives the new message its full time. A duration
    // of 0 or less means the default of 5000 ms.
    m_timer->start(durationMs > 0 ? durationMs : kToastMs);
    // Placed before it is shown, so the box appears at its final position and size.
    place();
    QWidget::show();
    raise();
    update();
    emit toastShown(title, description);
}

bool ZavorizToaster::isShowingToast() const
{
    return m_timer->isActive();
}

int ZavorizToaster::remainingMs() const
{
    return m_timer->isActive() ? m_timer->remainingTime() : -1;
}

void ZavorizToaster::place()
{
    // Leaves 16 pixels on each side in a narrow window: 320 wide gives a box of 288, and from 388
    // on it stays at 356.
    const int width = std::min(kToastWidth, m_window->width() - 32);
    const int actionWidth = m_action ? m_action->sizeHint().width() + 12 : 0;
    const QFontMetrics body(textFont(TextStyle::SmallBody));
    const int textWidth = width - 32 - actionWidth;
    // Measures the wrapped text at the width paintEvent() will draw it in; the two widths and
    // fonts must stay equal or lines may be cut off.
    const int descHeight = m_description.isEmpty() ? 0
                                                   : body.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, m_description).height() + 4;
    // Padding, an 18-pixel title line, the description and padding again: 50 without a
    // description, 86 when the text wraps to 32 pixels.
    const int height = 16 + 18 + descHeight + 16;
    setGeometry(m_window->width() - width - 16, m_window->height() - height - 16, width, height);
    if (m_action) {
        const QSize hint = m_action->sizeHint();
        m_action->setGeometry(width - 16 - hint.width(), (height - hint.height()) / 2, hint.width(), hint.height());
    }
}

void ZavorizToaster::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(p, rect(), 8, t.kitBackground, m_border, 1.0);
    const int actionWidth = m_action ? m_action->width() + 12 : 0;
    p.setPen(t.kitForeground);
    p.setFont(textFont(TextStyle::SmallTitle, 13, 600));
    // The title has one line only, so a long one ends in an ellipsis, while the description wraps.
    p.drawText(QRect(16, 16, width() - 32 - actionWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(m_title, Qt::ElideRight, width() - 32 - actionWidth));
    p.setFont(textFont(TextStyle::SmallBody));
    p.setPen(t.kitMutedForeground);
    p.drawText(QRect(16, 36, width() - 32 - actionWidth, height() - 44), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
               m_description);
}

bool ZavorizToaster::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden box needs no move, since showToast() places it anew. The event is passed on, so the
    // window still handles its own resize.
    if (watched == m_window && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

QColor snackbarColor(SnackbarType type)
{
    const ThemeColors &t = currentTheme();
    switch (type) {
    case SnackbarType::Error: return t.error;
    case SnackbarType::Success: return getGreen(t.dark);
    case SnackbarType::Info: return t.primary;
    }
    // Reached only by a value outside the enum; the switch has no default, so the compiler can
    // warn about an unhandled type.
    return t.primary;
}

QFuture<void> showZavorizSnackbar(QWidget *context, const QString &title, const QString &description, SnackbarType type,
                                  QWidget *action)
{
    ZavorizToaster::of(context)->showToast(title, description, snackbarColor(type), action);
    // The future is already finished on return; waiting for it does not wait for the toast to
    // disappear.
    return QtFuture::makeReadyFuture();
}

QFuture<void> showZavorizSuccessSnackbar(QWidget *context, const QString &title, const QString &description)
{
    return showZavorizSnackbar(context, title, description, SnackbarType::Success);
}

QFuture<void> showZavorizErrorSnackbar(QWidget *context, const QString &title, const QString &description)
{
    return showZavorizSnackbar(context, title, description, SnackbarType::Error);
}

void showToastsOf(ToastService &toasts, QWidget *window)
{
    // The window is the connection's context object, so the connection ends when the window is
    // destroyed and the captured pointer is not used after that.
    QObject::connect(&toasts, &ToastService::toastRequested, window, [window](const Toast &toast) {
        ZavorizToaster::of(window)->showToast(toast.title, toast.message, snackbarColor(toast.type), nullptr,
                                              toast.durationMs);
    });
}

}  // namespace zavoriz

#include "moc_zavoriz_snackbar.cpp"
