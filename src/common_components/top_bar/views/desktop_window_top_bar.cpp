/*
 * Builds the strip at the top of the desktop window, places its controls by hand, and draws the
 * coloured explorer tab. Changes of page or dashboard state lead to renderDashboardControls(),
 * which rebuilds the controls at the left and ends in place(). Resizes go straight to place(),
 * which calls renderDashboardControls() back when the window has crossed the narrow width. The two
 * share m_narrowControls, the form the controls were last built in. The services come from the
 * registry once, at construction, and the bar works without those it does not find.
 */
#include "common_components/top_bar/views/desktop_window_top_bar.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_controller.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/tabs/views/window_tab_bar_widget.h"
#include "common_components/top_bar/views/on_hover_context_menu.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "navigation/dashboard_state.h"
#include "navigation/main_navigation_controller.h"
#include "navigation/sync_progress_source.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace zavoriz {

namespace {

// The read-only field that opens the command palette.
class CommandField final : public QWidget {
public:
    explicit CommandField(std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        // place() centres the field by this size, and the painting relies on it: the icon's 5 + 16
        // + 5 pixels fill the height of 26.
        setFixedSize(320, 26);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Open command dialog (⌘+ shift +p)"));
        setObjectName(QStringLiteral("commandField"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeColors &t = currentTheme();
        // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp and
        // inside the widget.
        paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, withOpacity(t.onSurface, 0.05),
                        withOpacity(t.outline, 0.6), 1);
        drawIconGlyph(p, QRectF(8, 5, 16, 16), outlineIcon(0xE09E), withOpacity(t.onSurface, 0.7), 16);
        p.setFont(textFont(TextStyle::SmallLabel, 12));
        p.setPen(withOpacity(t.onSurface, 0.6));
        // The icon ends at 24, so the text starts 8 pixels after it; at a width of 320 it has 280
        // pixels and stops 8 short of the right edge.
        p.drawText(QRect(32, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Search, ask or type a command"));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is released outside the field does nothing, as with a button.
        if (m_onTap && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// The button is returned without a parent: the caller gives it one, or adds it to a layout that
// does. An empty tooltip text sets none.
KitButton *topBarButton(QChar glyph, const QString &tooltip, std::function<void()> onPressed)
{
    auto *button = new ZavorizIconButton(glyph, std::move(onPressed), 16);
    button->setBorderless(true);
    if (!tooltip.isEmpty())
        button->setTooltipText(tooltip);
    return button;
}

} // namespace

// Each service may be null. Without the dashboards or the navigation the dashboard controls stay
// hidden, and without the theme controller the theme button does nothing.
DesktopWindowTopBar::DesktopWindowTopBar(std::function<void()> commandAction, QWidget *parent)
    : QWidget(parent), m_commandAction(std::move(commandAction))
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    m_navigation = registry.find<MainNavigationController>();
    m_dashboards = registry.find<DashboardState>();
    m_theme = registry.find<ThemeController>();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_strip = new QWidget(this);
    m_strip->setFixedHeight(kStripHeight);
    // The filter serves two ends: a press on the strip moves the window, and a resize of the strip
    // places the controls, as place() measures the strip and not the whole bar.
    m_strip->installEventFilter(this);
    column->addWidget(m_strip);
    // Without a window manager the bar is the strip alone.
    if (auto *windows = registry.find<ZavorizWindowManagerController>()) {
        m_tabBar = new WindowTabBarWidget(*windows, this);
        column->addWidget(m_tabBar);
    }

    // Shared by the command field and the search button, of which place() shows one at a time.
    auto open = [this] {
        if (m_commandAction)
            m_commandAction();
    };
    m_commandField = new CommandField(open);
    m_commandField->setParent(m_strip);
    m_searchButton = topBarButton(outlineIcon(0xE09E), QStringLiteral("Open command palette"), open);
    m_searchButton->setParent(m_strip);
    // This glyph is only a first value; refreshKitStyle() at the end of the constructor sets the
    // one for the current theme.
    m_themeButton = topBarButton(outlineIcon(0xE17C), QString(), [this] {
        if (m_theme)
            m_theme->toggleTheme();
    });
    m_themeButton->setObjectName(QStringLiteral("themeButton"));
    m_themeButton->setParent(m_strip);
    m_sync = new OnHoverContextMenu(registry.find<SyncProgressSource>(), m_strip);
    // The badge has no size until a synchronisation starts: it is placed again when it takes one,
    // else it would grow rightwards over the button beside it.
    m_sync->installEventFilter(this);
    m_dashboardControls = new QWidget(m_strip);
    // renderDashboardControls() casts this layout back to QHBoxLayout to add its spacings, so the
    // type must stay the same.
    new QHBoxLayout(m_dashboardControls);
    m_dashboardControls->layout()->setContentsMargins(0, 0, 0, 0);
    m_dashboardControls->layout()->setSpacing(0); // the gaps are the explicit 8-pixel spacings
    // The strip has no layout: the controls are placed by hand, again whenever their size changes
    // (controls made while the bar is on screen take their size only as they show).
    m_dashboardControls->installEventFilter(this);

    if (m_navigation)
        connect(m_navigation, &MainNavigationController::selectedIndexChanged, this,
                &DesktopWindowTopBar::renderDashboardControls);
    if (m_dashboards)
        connect(m_dashboards, &DashboardState::dashboardStateChanged, this,
                &DesktopWindowTopBar::renderDashboardControls);
    if (m_theme)
        connect(m_theme, &ThemeController::isDarkModeChanged, this, &DesktopWindowTopBar::refreshKitStyle);
    // Last on purpose: this call ends in place(), which uses the field, both buttons and the
    // badge, so all of them must exist.
    renderDashboardControls();
    refreshKitStyle();
}

void DesktopWindowTopBar::refreshKitStyle()
{
    // Without a controller the glyph follows the theme in use.
    const bool dark = m_theme ? m_theme->isDarkMode() : isDarkTheme();
    m_themeButton->setGlyph(dark ? outlineIcon(0xE17C) : outlineIcon(0xE122));
    update();
}

void DesktopWindowTopBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeColors &t = currentTheme();
    // A theme may leave the container colour unset (an invalid QColor); the plain surface colour
    // is used then.
    p.fillRect(rect(), t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface);
}

void DesktopWindowTopBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void DesktopWindowTopBar::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

bool DesktopWindowTopBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_strip && event->type() == QEvent::MouseButtonPress) {
        // The empty parts of the strip are the window's drag area.
        if (QWindow *handle = window()->windowHandle())
            handle->startSystemMove();
        // The press is consumed even when the window has no native handle yet, so it does not
        // travel on to the bar.
        return true;
    }
    // No loop can arise here: place() moves the badge without resizing it and leaves the strip's
    // size alone.
    if ((watched == m_strip || watched == m_sync) && event->type() == QEvent::Resize)
        place();
    if (watched == m_dashboardControls && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &DesktopWindowTopBar::place); // after the layout has taken the request
    return QWidget::eventFilter(watched, event);
}

// Rebuilds the picker, the refresh button and the edit button from the state instead of updating
// them. Every path ends in place(), since the width of the group may have changed.
void DesktopWindowTopBar::renderDashboardControls()
{
    QLayout *layout = m_dashboardControls->layout();
    // The old controls may be inside the event that asked for this: they go later.
    while (QLayoutItem *item = layout->takeAt(0)) {
        // The spacings are layout items without a widget. takeAt() hands the item over, so it is
        // deleted here, which does not delete its widget.
        if (QWidget *widget = item->widget()) {
            // Hidden at once, since deleteLater() leaves the old control alive until the event
            // loop runs and it would show among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The controls belong to the page at index 0; on the others the group is left empty and
    // hidden.
    const bool shown = m_dashboards && m_navigation && m_navigation->selectedIndex() == 0;
    m_dashboardControls->setVisible(shown);
    if (!shown) {
        place();
        return;
    }
    DashboardState *state = m_dashboards;
    ZavorizDropdownButton::Options options;
    for (const QString &name : state->dashboardNames())
        options.items.append(name);
    if (!state->currentDashboardName().isEmpty())
        options.value = state->currentDashboardName();
    options.placeholder = QStringLiteral("Select dashboard");
    // On a phone-sized window the picker takes the room the buttons at the right leave.
    m_narrowControls = isNarrowWindow();
    // With 90 pixels left after the reserve the picker still gets 120, with 200 it gets 200, and
    // with 300 it stops at 240, the width used in wide windows.
    options.width = m_narrowControls ? std::clamp(window()->width() - kNarrowReserved, 120, 240) : 240;
    options.enabled = !state->isLoading();
    // The callbacks below may run after the state is gone; the guard is then null and they do
    // nothing.
    QPointer<DashboardState> guard(state);
    options.onChanged = [guard](const QVariant &value) {
        if (guard)
            logFailures(guard->switchToDashboard(value.toString()), QStringLiteral("Switching dashboards"));
    };
    auto *dropdown = new ZavorizDropdownButton(options);
    dropdown->setObjectName(QStringLiteral("dashboardDropdown"));
    layout->addWidget(dropdown);
    static_cast<QHBoxLayout *>(layout)->addSpacing(8);
    auto *refresh = topBarButton(
        outlineIcon(0xE148), QStringLiteral("Refresh dashboards and current dashboard data"), [guard] {
            if (guard)
                logFailures(guard->loadDashboards(), QStringLiteral("Loading dashboards"));
        });
    refresh->setObjectName(QStringLiteral("refreshDashboardButton"));
    layout->addWidget(refresh);
    static_cast<QHBoxLayout *>(layout)->addSpacing(8);
    // Fixes the look of the button for this build only. The click asks the state again, so it acts
    // on the mode at that moment.
    const bool editing = state->isEditing();
    auto *edit =
        topBarButton(editing ? outlineIcon(0xE151) : outlineIcon(0xE1F9),
                     editing ? QStringLiteral("Save changes") : QStringLiteral("Edit dashboard"), [guard] {
                         if (!guard)
                             return;
                         // The first press only turns editing on; a press while editing saves.
                         if (!guard->isEditing()) {
                             guard->setEditing(true);
                             return;
                         }
                         // Editing ends only once the dashboard is saved. A failed save keeps
                         // it on, with the changes there to save again, and the home page says so.
                         whenSettled(guard->saveDashboard(), guard.data(),
                                     [guard](std::exception_ptr error, const QFuture<void> &) {
                                         // Checked again because the save settles later, when the
                                         // state may have been destroyed.
                                         if (!guard)
                                             return;
                                         if (error) {
                                             guard->reportSaveFailure(describeException(error));
                                             return;
                                         }
                                         // The panel and the selection are cleared first, so that
                                         // whoever hears that editing has ended finds neither
                                         // still set.
                                         guard->setAddWidgetPanelShown(false);
                                         guard->clearSelectedWidget();
                                         guard->setEditing(false);
                                     });
                     });
    edit->setObjectName(QStringLiteral("editDashboardButton"));
    layout->addWidget(edit);
    m_dashboardControls->adjustSize();
    place();
}

// Until the bar is put into a window, window() is the bar itself, so the answer may change
// afterwards; place() compares it with m_narrowControls to catch that.
bool DesktopWindowTopBar::isNarrowWindow() const
{
    return window() && window()->width() < kNarrowWindowWidth;
}

// Positions everything on the strip: the dashboard controls from the left, the command field in
// the middle, the buttons and the badge from the right edge inwards. Needs all the controls to
// exist.
void DesktopWindowTopBar::place()
{
    const int w = m_strip->width();
    const int h = m_strip->height();
    const int inner = h - 8;
    const bool wide = window() && window()->width() > kCommandFieldWidth;
    // Not isVisible(): the bar is placed while its window is still being shown, or hidden.
    if (isNarrowWindow() != m_narrowControls && !m_dashboardControls->isHidden()) {
        // This ends after one more round: the rebuild either stores the new form in
        // m_narrowControls before it calls place(), or hides the controls, and both make the
        // condition false. The return keeps this outer pass from going on with the values it read
        // before.
        renderDashboardControls(); // it places the bar again
        return;
    }
    if (!m_dashboardControls->isHidden()) {
        // The room for the window's own buttons is kept on desktop windows only.
        const QSize s = m_dashboardControls->sizeHint();
        m_dashboardControls->setGeometry(m_narrowControls ? 8 : 80, (h - s.height()) / 2, s.width(),
                                         s.height());
    }
    // Exactly one of the two is shown; at a window width of just kCommandFieldWidth it is still
    // the button.
    m_commandField->setVisible(wide);
    m_searchButton->setVisible(!wide);
    // Centred on the strip, whatever stands at the sides: on a strip of 1200 the field runs from
    // 440 to 760.
    if (wide)
        m_commandField->move((w - m_commandField->width()) / 2, (h - m_commandField->height()) / 2);
    // `right` is the right edge still free and moves left by each control and an 8-pixel gap. On a
    // strip of 1000 with buttons 32 wide, the theme button starts at 960, the search button, when
    // shown, at 920, and the badge ends at 912, or at 952 without the search button.
    int right = w - 8;
    const QSize theme = m_themeButton->sizeHint();
    right -= theme.width();
    m_themeButton->setGeometry(right, (h - theme.height()) / 2, theme.width(), theme.height());
    right -= 8;
    if (!wide) {
        const QSize search = m_searchButton->sizeHint();
        right -= search.width();
        m_searchButton->setGeometry(right, (h - search.height()) / 2, search.width(), search.height());
        right -= 8;
    }
    // The badge's actual size, not its hint: place() does not size it, and the event filter calls
    // place() again whenever that size changes.
    const QSize sync = m_sync->size();
    m_sync->move(right - sync.width(), (h - sync.height()) / 2);
    Q_UNUSED(inner);
}

// The layout takes ownership of the icon, which may be null. `onRemove` goes to the close button;
// the tab itself keeps only the colour and the hover callback.
ZavorizExplorerTab::ZavorizExplorerTab(QWidget *icon, const QString &label, std::function<void()> onRemove,
                                       std::optional<QColor> tabColor, std::function<void(bool)> onHover,
                                       QWidget *parent)
    : QWidget(parent), m_color(tabColor), m_onHover(std::move(onHover))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    // The outer 2 pixels at each side are the gap that paintEvent() leaves unpainted; the other 6
    // and 2 are padding inside the coloured box.
    row->setContentsMargins(2 + 6, 2, 2 + 2, 2);
    row->setSpacing(0);
    if (icon)
        row->addWidget(icon);
    row->addSpacing(4);
    auto *text = new QLabel(label);
    text->setFont(textFont(TextStyle::SmallLabel, 12, 400));
    text->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(text);
    row->addSpacing(8);
    auto *close = new ZavorizIconButton(outlineIcon(0xE1B2), std::move(onRemove), 12);
    close->setBorderless(true);
    row->addWidget(close);
}

// A tab with its own colour always shows it, at 0.3 and at 0.7 under the pointer; one without is
// transparent until hovered.
QColor ZavorizExplorerTab::tabColor() const
{
    const ThemeColors &t = currentTheme();
    if (m_color)
        return withOpacity(*m_color, m_hovered ? 0.7 : 0.3);
    // The themes have no primary container: the primary colour stands for it.
    return m_hovered ? withOpacity(t.primary, 0.7) : QColor(Qt::transparent);
}

void ZavorizExplorerTab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 2 at each side, so tabs set edge to edge show 4 pixels between their boxes.
    paintRoundedBox(p, QRectF(rect()).adjusted(2, 0, -2, 0), 8, tabColor(), Qt::transparent, 0);
}

void ZavorizExplorerTab::enterEvent(QEnterEvent *event)
{
    // Set before the callback, so a repaint that the callback causes already uses the hover
    // colour; leaveEvent() keeps the same order.
    m_hovered = true;
    update();
    if (m_onHover)
        m_onHover(true);
    QWidget::enterEvent(event);
}

void ZavorizExplorerTab::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    if (m_onHover)
        m_onHover(false);
    QWidget::leaveEvent(event);
}

} // namespace zavoriz

#include "moc_desktop_window_top_bar.cpp"
