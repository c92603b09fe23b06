/*
 * Draws a strip of tabs that mirrors the window manager controller's list. Each updated signal,
 * kit style refresh or crossing of the mobile width runs render(), which discards the old tab
 * widgets and builds new ones from the controller's tabs. Clicks change nothing here directly:
 * they go to the controller, and the strip follows when it signals an update. The strip keeps a
 * reference to the controller, which must outlive it.
 */
#include "common_components/tabs/views/window_tab_bar_widget.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/window/zavoriz_window_manager_controller.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace zavoriz {

namespace {

// One window's tab: title (cut with an ellipsis) and a close button.
class WindowTabButton final : public QWidget {
public:
    // Keeps its own copy of the tab, so title, tooltip and border are a snapshot; a changed state
    // shows up when the bar replaces this widget.
    WindowTabButton(ZavorizWindowManagerController &controller, const WindowTab &tab, bool activeHidden)
        : m_controller(controller), m_tab(tab), m_activeHidden(activeHidden)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setObjectName(tab.id);
        setMinimumWidth(120);
        setMaximumWidth(220);
        setFixedHeight(28);
        setToolTip(tooltipText());
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 0, 4, 0);
        layout->addStretch(1);
        // The callback captures the id and the controller's address by value rather than this
        // widget, so it does not depend on the tab button still being there while the removal
        // runs.
        const QString id = tab.id;
        ZavorizWindowManagerController *c = &controller;
        auto *close = new ZavorizIconButton(materialIcon("close"), [c, id] { c->removeTab(id); }, 16);
        close->setBorderless(true);
        close->setTooltipText(QStringLiteral("Close tab"));
        layout->addWidget(close);
        m_close = close;
    }

    QString tooltipText() const
    {
        if (m_tab.type == WindowTabType::Active)
            return m_tab.topmost ? QStringLiteral("Visible (active)") : QStringLiteral("Visible");
        return QStringLiteral("Hidden");
    }
    QString title() const { return m_tab.title; }

    QSize sizeHint() const override
    {
        const int text = QFontMetrics(labelFont()).horizontalAdvance(m_tab.title);
        // Left margin, text, gap, close button and right margin, held to the same limits as the
        // minimum and maximum width. A 100 pixel title gives 148; one of 60 gives 108, raised to
        // 120; one of 200 gives 248, cut to 220, and the title is then elided when painted.
        return QSize(std::clamp(10 + text + 8 + 26 + 4, 120, 220), 28);
    }

protected:
    QFont labelFont() const
    {
        // Must stay the font used for both measuring and painting, or the width hint would not fit
        // the drawn title. The topmost window gets 600, other visible ones and the active hidden
        // one 500, the rest 400.
        int weight = 400;
        if (m_tab.type == WindowTabType::Active)
            weight = m_tab.topmost ? 600 : 500;
        else if (m_activeHidden)
            weight = 500;
        return textFont(TextStyle::MediumLabel, 12, weight);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeColors &t = currentTheme();
        QColor border = Qt::transparent;
        QColor text = t.kitForeground;
        if (m_tab.type == WindowTabType::Active)
            border = m_tab.topmost ? t.kitPrimary : withOpacity(t.kitPrimary, 0.5);
        else if (m_activeHidden)
            border = withOpacity(t.kitMutedForeground, 0.3);
        else
            text = t.kitMutedForeground;
        const QColor fill = m_hovered ? withOpacity(t.primary, 0.05) : QColor(Qt::transparent);
        // The half pixel inset centres the one pixel outline on whole pixels and keeps it inside
        // the widget. A transparent border also gets width 0.
        paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, fill, border, border.alpha() ? 1 : 0);
        p.setFont(labelFont());
        p.setPen(text);
        // The title ends 4 pixels before the close button: with the button at x = 90 it gets 86 -
        // 10 = 76 pixels. The max keeps the width from going negative when there is no room.
        const int right = m_close->geometry().left() - 4;
        const QRect area(10, 0, std::max(0, right - 10), height());
        p.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(p.font()).elidedText(m_tab.title, Qt::ElideRight, area.width()));
    }
    void enterEvent(QEnterEvent *event) override
    {
        m_hovered = true;
        update();
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_hovered = false;
        update();
        QWidget::leaveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release, and only inside the tab, so dragging off before letting go cancels the
        // click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_controller.restoreTab(m_tab.id);
    }

private:
    ZavorizWindowManagerController &m_controller;
    WindowTab m_tab;
    bool m_activeHidden;
    bool m_hovered = false;
    QWidget *m_close = nullptr;
};

} // namespace

WindowTabBarWidget::WindowTabBarWidget(ZavorizWindowManagerController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    auto *layout = new QHBoxLayout(this);
    // The bottom margin of 1 leaves free the pixel row in which paintEvent draws the divider.
    layout->setContentsMargins(8, 0, 8, 1);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the row grow to the viewport's width; once the tabs' minimum widths no longer fit, the
    // row stays wider and scrolls sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_row = new QWidget;
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 4, 0, 4);
    m_rowLayout->setSpacing(6);
    // This stretch stays last in the row and pushes the tabs to the left; render() inserts in
    // front of it.
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_row);
    layout->addWidget(m_scroll);
    connect(&controller, &ZavorizWindowManagerController::updated, this, &WindowTabBarWidget::render);
    // The signal reports only later changes, so tabs that already exist need this first pass.
    render();
}

void WindowTabBarWidget::paintEvent(QPaintEvent *)
{
    if (m_tabs.isEmpty())
        return;
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), withOpacity(currentTheme().outline, 0.3));
}

void WindowTabBarWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the mobile limit is crossed, not on each resize step.
    if (isMobileSize(this) != m_wasMobile)
        render();
}

void WindowTabBarWidget::render()
{
    // A tab may be inside its own click that asked for this: the old tabs go later.
    for (QWidget *tab : std::as_const(m_tabs)) {
        tab->hide();
        m_rowLayout->removeWidget(tab);
        tab->deleteLater();
    }
    m_tabs.clear();
    // Stored before the height changes below, so a resize event caused by setFixedHeight finds the
    // value current and does not start another render.
    m_wasMobile = isMobileSize(this);
    const bool shown = !m_wasMobile && m_controller.hasTabs();
    setFixedHeight(shown ? kHeight : 0);
    setVisible(shown);
    if (!shown)
        return;
    const std::optional<QString> active = m_controller.activeWindowId();
    int position = 0;
    for (const WindowTab &tab : m_controller.tabs()) {
        // Marks the window that is active by id yet hidden; with no active id the comparison is
        // false for every tab.
        auto *button = new WindowTabButton(m_controller, tab, tab.type == WindowTabType::Hidden && active == tab.id);
        m_rowLayout->insertWidget(position++, button);
        button->show();
        m_tabs.append(button);
    }
    update();
}

} // namespace zavoriz

#include "moc_window_tab_bar_widget.cpp"
