/*
 * Draws a fixed-height bar and positions its children by hand: leading view at the left, row of
 * actions at the right, title text or title view in the middle. The setters swap children, delete
 * those they replace and then call place(), which computes the geometry from size hints. Resizes
 * and layout requests of the action box lead to place() as well, so the title stays centred
 * whichever part changes.
 */
#include "navigation/views/zavoriz_app_bar.h"

#include "common_components/views/eliding_label.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/kit_paint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zavoriz {

ZavorizAppBar::ZavorizAppBar(const QString &title, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    // A title longer than the bar has room for is shortened (its tooltip whole).
    m_title = new ElidingLabel(title, this);
    m_title->setAlignment(Qt::AlignCenter);
    m_actionsBox = new QWidget(this);
    m_actionsLayout = new QHBoxLayout(m_actionsBox);
    m_actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_actionsLayout->setSpacing(4);
    // An action that changes its size (a title of its own, a late icon) places the bar again.
    m_actionsBox->installEventFilter(this);
    refreshKitStyle();
}

QString ZavorizAppBar::title() const
{
    return m_title->fullText();
}

void ZavorizAppBar::setTitle(const QString &title)
{
    m_title->setFullText(title);
    place();
}

void ZavorizAppBar::setTitleView(QWidget *view)
{
    // Passing the current view again must not delete it, so only a different one is discarded.
    // deleteLater lets a view be replaced from within its own signal handler.
    if (m_titleView && m_titleView != view) {
        m_titleView->hide();
        m_titleView->deleteLater();
    }
    m_titleView = view;
    if (view)
        view->setParent(this);
    m_title->setVisible(!view);
    // Changing a widget's parent hides it, so it has to be shown again afterwards.
    if (view)
        view->show();
    place();
}

void ZavorizAppBar::setLeading(QWidget *view)
{
    if (m_leading && m_leading != view) {
        m_leading->hide();
        m_leading->deleteLater();
    }
    m_leading = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    place();
}

void ZavorizAppBar::setActions(const QList<QWidget *> &actions)
{
    for (QWidget *old : std::as_const(m_actions)) {
        // An action in both lists survives; the rest are hidden at once, because their deletion
        // waits for the event loop.
        if (actions.contains(old))
            continue;
        old->hide();
        m_actionsLayout->removeWidget(old);
        old->deleteLater();
    }
    m_actions = actions;
    for (QWidget *action : actions) {
        m_actionsLayout->addWidget(action);
        action->show();   // shown now, so the box's size hint counts it
    }
    place();
}

void ZavorizAppBar::refreshKitStyle()
{
    m_title->setFont(textFont(TextStyle::MediumTitle, 17, 600));
    m_title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(currentTheme().onSurface)));
    update();
}

void ZavorizAppBar::setBackgroundColor(std::optional<QColor> color)
{
    m_background = color;
    update();
}

void ZavorizAppBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background.value_or(currentTheme().surface));
}

bool ZavorizAppBar::eventFilter(QObject *watched, QEvent *event)
{
    // The box's layout posts this request when a child's size hint changes. The event is passed
    // on, so the box still handles it itself.
    if (watched == m_actionsBox && event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::eventFilter(watched, event);
}

void ZavorizAppBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ZavorizAppBar::place()
{
    const int h = height();
    int left = 8;
    if (m_leading) {
        const QSize s = m_leading->sizeHint();
        m_leading->setGeometry(left, (h - s.height()) / 2, s.width(), s.height());
        left += s.width() + 8;
    }
    const QSize actions = m_actionsBox->sizeHint();
    m_actionsBox->setGeometry(width() - 8 - actions.width(), (h - actions.height()) / 2, actions.width(), actions.height());
    // The wider side sets the margin on both sides, which keeps the title centred on the bar and
    // clear of both ends. With a leading view 32 wide, left is 48; with actions 100 wide, side is
    // 116, so a bar of 400 leaves 168 for the title.
    const int side = std::max(left, actions.width() + 16);
    const QRect middle(side, 0, std::max(0, width() - 2 * side), h);
    if (m_titleView) {
        const QSize s = m_titleView->sizeHint();
        // A title view is narrowed to the free width but never stretched beyond its size hint.
        const int w = std::min(s.width(), middle.width());
        m_titleView->setGeometry(middle.center().x() - w / 2, (h - s.height()) / 2, w, s.height());
    } else {
        m_title->setGeometry(middle);
    }
}

} // namespace zavoriz

#include "moc_zavoriz_app_bar.cpp"
