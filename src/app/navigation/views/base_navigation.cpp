/*
 * Builds the main window's shell: a stack of lazily made pages, framed by a sidebar when the
 * window is wide and by an app bar and tab bar when it is compact. Taps on the sidebar and tabs go
 * to the shared navigation controller, and its signals come back here to switch the page and
 * update the bars. The window width decides between the two layouts on each resize. The compact
 * bars are refilled as a whole from the current tab, dashboard state and session, so their widgets
 * hold snapshots and not live data.
 */
#include "app/navigation/views/base_navigation.h"

#include "core/service_registry.h"
#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "authentication/auth_notifier.h"
#include "chat/views/agent_chat_page.h"
#include "app/commands/views/command_dialog.h"
#include "common_components/material_icons.h"
#include "common_components/tabs/views/window_button_scaffold.h"
#include "common_components/top_bar/views/desktop_window_top_bar.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/window/views/zavoriz_window_manager_widget.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "navigation/dashboard_state.h"
#include "navigation/main_navigation_controller.h"
#include "app/navigation/views/desktop_sidebar_navigation.h"
#include "app/navigation/views/ios_tab_bar.h"
#include "app/navigation/views/page_table.h"
#include "app/navigation/views/view_opener.h"
#include "navigation/views/zavoriz_app_bar.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "navigation/zavoriz_destination.h"
#include "platform/hot_key_service.h"
#include "utils/when_done.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zavoriz {

namespace {

// Registers the controller on first use, so the shell also works when nothing registered one
// earlier. An existing registration is kept, and all callers share the same object.
MainNavigationController &navigationController()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    if (!registry.isRegistered<MainNavigationController>())
        registry.registerNow<MainNavigationController>(
            std::make_shared<MainNavigationController>(registry.find<HotKeyService>()));
    return registry.get<MainNavigationController>();
}

ZavorizWindowManagerController &windowManager()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    if (!registry.isRegistered<ZavorizWindowManagerController>())
        registry.registerNow<ZavorizWindowManagerController>(
            std::make_shared<ZavorizWindowManagerController>(registry.find<HotKeyService>()));
    return registry.get<ZavorizWindowManagerController>();
}

// Common look of the compact bar's buttons: borderless, with a tooltip. An empty handler is
// allowed at this point; the chat options button sets its own afterwards.
KitButton *appBarButton(QChar glyph, const QString &tooltip, std::function<void()> onPressed)
{
    auto *button = new ZavorizIconButton(glyph, std::move(onPressed), 16);
    button->setBorderless(true);
    button->setTooltipText(tooltip);
    return button;
}

// The compact app bar's title on the dashboards: the current name and a chevron.
class DashboardTitle final : public QWidget {
public:
    DashboardTitle(const QString &name, std::function<void()> onTap) : m_name(name), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("dashboardTitle"));
    }
    QSize sizeHint() const override
    {
        // Rounded up: the integer advance may round the text's width down, and the painted
        // name would then be cut although the bar has room for it.
        const qreal text = QFontMetricsF(textFont(TextStyle::MediumTitle, 17, 600)).horizontalAdvance(m_name);
        // The extra 4 + 16 are the gap and the chevron. A name 100.2 wide gives 101 + 20 = 121,
        // and paintEvent subtracts the same 20, leaving 101 for the text. Change both together,
        // along with the font used in the two places.
        return QSize(int(std::ceil(text)) + 4 + 16, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ThemeColors &t = currentTheme();
        p.setFont(textFont(TextStyle::MediumTitle, 17, 600));
        p.setPen(t.onSurface);
        const QRect text(0, 0, width() - 20, height());
        const QString shown = QFontMetrics(p.font()).elidedText(m_name, Qt::ElideRight, text.width());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, shown);
        // A long name shortened to fit the bar is whole in the tooltip.
        if (toolTip() != (shown == m_name ? QString() : m_name))
            setToolTip(shown == m_name ? QString() : m_name);
        // The chevron fills the last 16 pixels and is centred vertically, which leaves 4 pixels
        // between it and the text rectangle.
        drawIconGlyph(p, QRectF(width() - 16, height() / 2.0 - 8, 16, 16), outlineIcon(0xE071), t.onSurface,
                      16);
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (m_onTap)
            m_onTap();
    }

private:
    // Fixed at construction. A renamed or switched dashboard is shown by a new title widget, which
    // renderCompactBars makes.
    QString m_name;
    std::function<void()> m_onTap;
};

} // namespace

BaseNavigation::BaseNavigation(QWidget *parent)
    : QWidget(parent), m_navigation(navigationController()), m_windows(windowManager())
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    // Either lookup may find nothing, so both pointers are tested before use throughout.
    m_dashboards = registry.find<DashboardState>();
    m_auth = registry.find<AuthNotifier>();
    connect(&m_navigation, &MainNavigationController::commandPaletteRequested, this,
            &BaseNavigation::openCommandPalette);
    // Back in the application the keys return to the pages, unless a view of the window holds
    // them: the palette, a dialog or a pushed page keeps what the user was typing into.
    connect(&m_navigation, &MainNavigationController::focusRequested, this, [this] {
        const QWidget *focused = window()->focusWidget();
        if (focused && focused != window() && focused->isVisible())
            return;
        setFocus();
    });
    // The one place where a change of selection reaches the view. page(index) makes the page if
    // this is its first visit, and the sidebar is skipped while it does not exist.
    connect(&m_navigation, &MainNavigationController::selectedIndexChanged, this, [this](int index) {
        if (m_pages)
            m_pages->setCurrentWidget(page(index));
        if (m_sidebar)
            m_sidebar->setSelectedIndex(index);
        renderCompactBars();
    });
    // A change that arrives while there is no sidebar is not lost: renderSidebar reads the
    // expanded state again when it makes the next one.
    connect(&m_navigation, &MainNavigationController::sidebarExpandedChanged, this, [this](bool expanded) {
        if (m_sidebar)
            m_sidebar->setCollapsed(!expanded);
    });
    connect(&m_navigation, &MainNavigationController::sidebarVisibleChanged, this,
            &BaseNavigation::renderSidebar);
    if (m_dashboards)
        connect(m_dashboards, &DashboardState::dashboardStateChanged, this,
                &BaseNavigation::renderCompactBars);
    if (m_auth)
        connect(m_auth, &AuthNotifier::changed, this, &BaseNavigation::renderCompactBars);
    setFocusPolicy(Qt::StrongFocus);
    // Pages shown outside the main navigation get the same top bar.
    WindowButtonScaffold::setTopBarFactory([](QWidget *scaffold) {
        // The factory captures nothing of this widget, so it stays usable after the shell is gone.
        // The guarded pointer covers a scaffold destroyed before its top bar's callback runs.
        QPointer<QWidget> context(scaffold);
        return new DesktopWindowTopBar([context] {
            if (context)
                showCommandDialog(context);
        });
    });
    buildLayout();
}

BaseNavigation::~BaseNavigation() = default;

QWidget *BaseNavigation::page(int index)
{
    // An index outside the page range goes to the stack, which answers null for a position it does
    // not have.
    if (!m_pages || index < 0 || index >= int(m_madePages.size()))
        return m_pages ? m_pages->widget(index) : nullptr;
    if (!m_madePages[std::size_t(index)]) {
        // Made on first use; the empty stand-in kept its place in the stack until now.
        QWidget *standIn = m_pages->widget(index);
        QWidget *made = makePage(index);
        m_madePages[std::size_t(index)] = made;
        m_pages->insertWidget(index, made);
        m_pages->removeWidget(standIn);
        delete standIn;
    }
    return m_madePages[std::size_t(index)];
}

QWidget *BaseNavigation::currentPage() const
{
    return m_pages ? m_pages->currentWidget() : nullptr;
}

void BaseNavigation::openCommandPalette()
{
    showCommandDialog(this);
}

// The account button takes its colour from the theme while it is being built, so a restyle has to
// rebuild the bars.
void BaseNavigation::refreshKitStyle()
{
    renderCompactBars();
}

void BaseNavigation::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth(width());
}

// Reports the width to the controller and changes the layout when the compact limit is crossed. A
// width equal to the limit counts as wide.
void BaseNavigation::applyWidth(int width)
{
    const bool compact = width < MainNavigationController::kCompactLayoutWidth;
    m_navigation.setCompactLayout(compact);
    if (!compact) {
        // Must come before renderSidebar, which makes no sidebar until the controller has had a
        // first width. While compact, no width is passed on, just the compact flag.
        m_navigation.initializeWindowWidth(width);
        // Differences of one pixel are ignored: with 1200 stored, 1201 is not reported but 1202
        // is.
        if (std::abs(m_navigation.windowWidth() - width) > 1)
            m_navigation.updateWindowWidth(width);
        // Needed when the first real width is wide and m_compact was already false, because the
        // block below then does not run.
        if (!m_sidebar)
            renderSidebar();
    }
    if (compact != m_compact) {
        // Stored before the two calls because both read it. Coming from compact, the renderSidebar
        // call above still saw the old value and made nothing; this one makes the sidebar.
        m_compact = compact;
        renderSidebar();
        renderCompactBars();
    }
}

void BaseNavigation::buildLayout()
{
    m_scaffold = new QWidget;
    m_column = new QVBoxLayout(m_scaffold);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_appBar = new ZavorizAppBar;
    m_column->addWidget(m_appBar);
    m_topBar = new DesktopWindowTopBar([this] { openCommandPalette(); });
    m_column->addWidget(m_topBar);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The host keeps its place in the row, so the sidebar inside can be deleted and made anew
    // without touching the rest of the layout.
    m_sidebarHost = new QWidget;
    auto *sidebarLayout = new QVBoxLayout(m_sidebarHost);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_sidebarHost);
    m_pages = new QStackedWidget;
    // One empty widget per page keeps stack positions equal to page indexes from the start, while
    // the null entries mark pages that are not made yet.
    m_madePages.assign(std::size_t(kPageCount), nullptr);
    for (int index = 0; index < kPageCount; ++index)
        m_pages->addWidget(new QWidget);
    // Just the selected page is made here; the others wait for their first visit.
    m_pages->setCurrentWidget(page(m_navigation.selectedIndex()));
    row->addWidget(new IOSSwipeBackDetector(m_pages), 1);
    m_column->addLayout(row, 1);

    // A tap does not switch the stack itself. It asks the controller, and the selectedIndexChanged
    // handler does the switching.
    m_tabBar = new IOSTabBar(compactTabs(), tabOfPage(m_navigation.selectedIndex()),
                             [this](int tab) { m_navigation.handleScreenChanged(tab); });
    m_column->addWidget(m_tabBar);

    m_layer = new ZavorizWindowManagerWidget(m_windows, m_scaffold, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_layer);
    m_built = true;
    // Provisional, since the widget may not have its final size yet. The next resize event
    // corrects it through applyWidth.
    m_compact = width() < MainNavigationController::kCompactLayoutWidth;
    renderSidebar();
    renderCompactBars();
}

// Brings the sidebar in line with the current state and may be called at any time: it removes,
// makes or keeps the widget as needed.
void BaseNavigation::renderSidebar()
{
    if (!m_sidebarHost)
        return;
    // The sidebar is made once the first width decided whether it starts expanded.
    const bool shown =
        !m_compact && m_navigation.isSidebarVisible() && m_navigation.isWindowWidthInitialized();
    if (!shown) {
        if (m_sidebar) {
            // Hidden at once but deleted later, because the call can stem from a click handler of
            // the sidebar itself. Clearing the pointer keeps the signal handlers off the dying
            // widget.
            m_sidebar->hide();
            m_sidebar->deleteLater();
            m_sidebar = nullptr;
        }
        m_sidebarHost->hide();
        return;
    }
    m_sidebarHost->show();
    // An existing sidebar is kept; the signal handlers already keep its selection and collapsed
    // state current.
    if (m_sidebar)
        return;
    MainNavigationController *navigation = &m_navigation;
    // The constructor takes "collapsed" where the controller stores "expanded", hence the
    // negation.
    m_sidebar = new DesktopSidebarNavigation(
        destinations(), m_navigation.selectedIndex(),
        [navigation](int page) { navigation->handleScreenChanged(page); }, !m_navigation.isSidebarExpanded(),
        [navigation] { navigation->toggleNavigationExpanded(); });
    m_sidebarHost->layout()->addWidget(m_sidebar);
}

void BaseNavigation::renderCompactBars()
{
    if (!m_appBar)
        return;
    m_appBar->setVisible(m_compact);
    m_tabBar->setVisible(m_compact);
    // In the wide layout the bars stay hidden with old content. That does no harm, as applyWidth
    // calls this again on the way back to compact.
    if (!m_compact)
        return;
    const int tab = tabOfPage(m_navigation.selectedIndex());
    m_tabBar->setSelectedTab(tab);
    m_appBar->setLeading(buildAccountButton());
    QList<QWidget *> actions;
    // Made before the switch but appended after it, so it is the last action on each tab.
    auto palette = appBarButton(outlineIcon(0xE09E), QStringLiteral("Open command palette"),
                                [this] { openCommandPalette(); });
    switch (tab) {
    case 0: {
        if (m_dashboards) {
            m_appBar->setTitleView(
                new DashboardTitle(m_dashboards->currentDashboardName(), [this] { showDashboardPicker(); }));
            const bool editing = m_dashboards->isEditing();
            QPointer<DashboardState> state = m_dashboards;
            actions << appBarButton(
                editing ? outlineIcon(0xE151) : outlineIcon(0xE158),
                editing ? QStringLiteral("Save changes") : QStringLiteral("Edit dashboard"), [state] {
                    if (!state)
                        return;
                    // The state is read at the moment of the tap, not taken from the "editing"
                    // captured for the icon. On leaving edit mode the panel is closed and the
                    // selection cleared first, so neither remains once editing is off.
                    if (state->isEditing()) {
                        state->setAddWidgetPanelShown(false);
                        state->clearSelectedWidget();
                    }
                    state->setEditing(!state->isEditing());
                });
        } else {
            // Without this the title widget of a previously shown dashboard tab could stay in
            // place of the plain text.
            m_appBar->setTitleView(nullptr);
            m_appBar->setTitle(QStringLiteral("Home"));
        }
        break;
    }
    case 1: {
        m_appBar->setTitleView(nullptr);
        m_appBar->setTitle(assistantDisplayName());
        KitButton *options = appBarButton(outlineIcon(0xE0BB), QStringLiteral("Chat Options"), {});
        // The handler needs the button as its menu anchor, so it is set after construction. The
        // pointer is guarded because the bar's contents are replaced on each render.
        QPointer<KitButton> anchor(options);
        options->setPressHandler([anchor] {
            if (!anchor)
                return;
            const QList<ZavorizMenuItem> items = AgentChatPage::getMenuActions(anchor);
            QWidget *host = anchor->window();
            // The menu opens at the button's lower left corner in window coordinates: a button at
            // (300, 8) that is 32 high gives (300, 40).
            logFailures(
                showZavorizContextMenu(anchor, items, anchor->mapTo(host, QPoint(0, anchor->height()))),
                QStringLiteral("The chat menu"));
        });
        actions << options;
        break;
    }
    case 2:
        m_appBar->setTitleView(nullptr);
        m_appBar->setTitle(QStringLiteral("Integrations"));
        break;
    default:
        m_appBar->setTitleView(nullptr);
        m_appBar->setTitle(QStringLiteral("Settings"));
        break;
    }
    actions << palette;
    m_appBar->setActions(actions);
}

// Gives the app bar's leading button: null without an auth service, a sign-in button when there is
// no session, otherwise one that opens the profile sheet.
QWidget *BaseNavigation::buildAccountButton()
{
    if (!m_auth)
        return nullptr;
    const bool dark = isDarkTheme();
    if (!m_auth->sessionUser()) {
        KitButton *button = appBarButton(materialIcon("account_circle"), QStringLiteral("Sign in"), [] {
            MobileNavigationHelper::push(
                makeView(ViewRequest{ViewSlot::Login, {}, {}, {}, QStringLiteral("Sign in")}));
        });
        button->setCustomIconColor(getRed(dark));
        return button;
    }
    const QString email = m_auth->sessionUser()->email;
    KitButton *button =
        appBarButton(outlineIcon(0xE19F),
                     QStringLiteral("Signed in as ") + (email.isEmpty() ? QStringLiteral("user") : email),
                     [this] { showUserProfileSheet(); });
    button->setCustomIconColor(getGreen(dark));
    return button;
}

// Offers the dashboard names plus one extra row for creating a new one. The picker returns the
// chosen text, so the result is told apart by its label.
void BaseNavigation::showDashboardPicker()
{
    if (!m_dashboards)
        return;
    QList<QVariant> items;
    for (const QString &name : m_dashboards->dashboardNames())
        items << name;
    const QString add = QStringLiteral("Add Dashboard");
    items << QVariant(add);
    QPointer<DashboardState> state = m_dashboards;
    whenDone(ZavorizDialog::showPickerWithLabel(
                 this, [](const QVariant &v) { return v.toString(); }, QStringLiteral("Select Dashboard"),
                 QVariant(m_dashboards->currentDashboardName()), items),
             this, [state, add](const ZavorizDialog::Result &picked) {
                 // Nothing is done when the picker closes without a choice or the dashboard state
                 // is gone by then.
                 if (!picked || !state)
                     return;
                 // The label means "create" just as long as no dashboard bears that name; an
                 // existing one is switched to instead.
                 if (picked->toString() == add && !state->dashboardNames().contains(add)) {
                     MobileNavigationHelper::to(
                         makeView(ViewRequest{ViewSlot::CreateDashboard, {}, {}, {}, add}), add);
                     return;
                 }
                 logFailures(state->switchToDashboard(picked->toString()),
                             QStringLiteral("Switching dashboards"));
             });
}

void BaseNavigation::showUserProfileSheet()
{
    if (!m_auth)
        return;
    // The session may have ended since the button was built, so the user is checked again and an
    // empty address becomes "Unknown user".
    const QString email = m_auth->sessionUser() ? m_auth->sessionUser()->email : QString();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *caption = new QLabel(QStringLiteral("Signed in as"));
    caption->setStyleSheet(QStringLiteral("color: #757575;"));
    auto *address = new QLabel(email.isEmpty() ? QStringLiteral("Unknown user") : email);
    address->setFont(textFont(TextStyle::MediumBody, 16, 500));
    column->addWidget(caption);
    column->addWidget(address);
    column->addSpacing(24);
    QPointer<AuthNotifier> auth = m_auth;
    QPointer<QWidget> self(this);
    // Both objects are guarded because the sheet can outlast them. The sheet is dismissed before
    // signing out, so it does not stay open with the address of a session that is ending.
    auto *signOut = new ZavorizButton(QStringLiteral("Sign out"), [self, auth] {
        if (self)
            if (ZavorizDialog *dialog = ZavorizDialog::topmost(self))
                dialog->dismiss();
        if (auth)
            logFailures(auth->signOut(), QStringLiteral("Signing out"));
    });
    column->addWidget(signOut);
    ZavorizDialogOptions options;
    options.useBottomSheet = true;
    logFailures(ZavorizDialog::show(content, this, options), QStringLiteral("The profile sheet"));
}

} // namespace zavoriz

#include "moc_base_navigation.cpp"
