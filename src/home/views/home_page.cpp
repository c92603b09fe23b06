#include "home/views/home_page.h"

#include "common_components/views/flow_layout.h"

#include "core/service_registry.h"
#include "common_components/material_icons.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_progress_spinner.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "home/dashboard_grid_v2/views/dashboard_grid.h"
#include "home/export/views/export_dialogs.h"
#include "home/home_page_controller.h"
#include "home/views/add_dashboard_dialog_content.h"
#include "home/views/data_access_banner.h"
#include "home/views/home_page_top_actions.h"
#include "home/widget_add/views/home_page_add_widget_panel.h"
#include "home/widget_edit/views/edit_widget_panel.h"
#include "home/widgets/views/zavoriz_widget_kinds.h"
#include "home/widgets/views/zavoriz_widget_widget.h"
#include "settings/data_access_notice.h"
#include "utils/future_chain.h"
#include "utils/future_outcome.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zavoriz {

namespace {

// Kinds that the edit panel offers nothing for.
bool hasNoEditor(ZavorizWidgetType type)
{
    using T = ZavorizWidgetType;
    return type == T::RecentSleep || type == T::RecentTraining || type == T::DragTarget ||
           type == T::Onboarding;
}

} // namespace

HomePage::HomePage(HomePageController &controller, Shell shell, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_shell(std::move(shell))
{
    setObjectName(QStringLiteral("HomePage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_mobile = isMobileSize(this);
    connect(&controller, &HomePageController::saveFailed, this, [this](const QString &message) {
        showZavorizErrorSnackbar(this, QStringLiteral("Error"), message);
    });
    connect(&controller, &HomePageController::editingWidgetChanged, this, &HomePage::renderPanels);
    connect(&controller, &HomePageController::isAddWidgetPanelOpenChanged, this, &HomePage::renderPanels);
    connect(&controller, &HomePageController::currentDashboardChanged, this, &HomePage::renderPanels);
    rebuild();
}

void HomePage::rebuild()
{
    // The old grid area goes with its grid inside it: this page's filter must not see the area's
    // last events after the grid is gone.
    if (m_gridArea)
        m_gridArea->removeEventFilter(this);
    if (m_grid && m_grid->scrollArea())
        m_grid->scrollArea()->viewport()->removeEventFilter(this);
    m_grid = nullptr;
    m_gridArea = nullptr;
    QLayout *column = layout();
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_topActions = nullptr;
    m_dataAccessBanner = nullptr;
    m_panel = nullptr;
    m_slide = nullptr;
    m_panelContent = nullptr;
    m_panelShown = false;
    if (m_shell.dataAccess) {
        // Its own margins keep it off the page's edges; hidden, it takes no room.
        auto *holder = new QWidget;
        auto *around = new QVBoxLayout(holder);
        around->setContentsMargins(8, 12, 8, 0);
        m_dataAccessBanner = new DataAccessBanner(m_shell.dataAccess);
        around->addWidget(m_dataAccessBanner);
        column->addWidget(holder);
        holder->setVisible(m_shell.dataAccess->isShown());
        connect(m_shell.dataAccess, &DataAccessNotice::changed, holder,
                [holder, notice = m_shell.dataAccess] {
                    if (notice)
                        holder->setVisible(notice->isShown());
                });
    }
    if (!m_mobile) {
        HomePageTopActions::Actions actions;
        actions.createDashboard = [this] { openDashboardDialog(); };
        actions.showTags = [this] {
            if (m_shell.openView)
                m_shell.openView(ViewRequest{ViewSlot::TagList, {}, {}, {}, {}});
        };
        m_topActions = new HomePageTopActions(m_controller, std::move(actions));
        m_topActions->setContentsMargins(8, 16, 8, 16);
        column->addWidget(m_topActions);
    }
    auto *gap = new QWidget;
    gap->setFixedHeight(12);
    column->addWidget(gap);

    DashboardWidgetCallbacks callbacks;
    callbacks.edit = [this](const ZavorizWidget &widget) { openWidgetEditor(widget); };
    callbacks.fullScreen = [this](const ZavorizWidget &widget) { showFullScreenWidget(widget); };
    callbacks.exportWidget = [this](const ZavorizWidget &widget) { showExportWidget(widget); };
    m_gridArea = new QWidget;
    m_gridArea->installEventFilter(this);
    auto *area = new QVBoxLayout(m_gridArea);
    area->setContentsMargins(0, 0, 0, 0);
    m_grid = new DashboardGrid(m_controller, callbacks, m_mobile);
    area->addWidget(m_grid);
    if (m_mobile && m_grid->scrollArea())
        m_grid->scrollArea()->viewport()->installEventFilter(this);
    m_refreshIndicator = nullptr;
    if (m_mobile) {
        // Turns over the top of the grid while a pull-to-refresh runs.
        m_refreshIndicator = new ZavorizProgressSpinner(28, 2.5, {}, m_gridArea);
        m_refreshIndicator->setObjectName(QStringLiteral("refreshIndicator"));
        m_refreshIndicator->setVisible(m_refreshesRunning > 0);
    }
    column->addWidget(m_gridArea);
    static_cast<QVBoxLayout *>(column)->setStretchFactor(m_gridArea, 1);

    if (!m_mobile) {
        m_panel = new QFrame(m_gridArea);
        m_panel->setObjectName(QStringLiteral("HomePageSidePanel"));
        m_panel->setFrameShape(QFrame::NoFrame);
        auto *panelColumn = new QVBoxLayout(m_panel);
        panelColumn->setContentsMargins(1, 1, 1, 1);
        m_panel->hide();
        refreshKitStyle();
        m_slide = new QVariantAnimation(m_panel);
        m_slide->setDuration(panelSlideMs);
        connect(m_slide, &QVariantAnimation::valueChanged, m_panel,
                [this](const QVariant &x) { m_panel->move(x.toInt(), 0); });
        // Slid out beyond the edge, the panel leaves the screen in the same step, its content
        // with it (a timer of the slide's length could fire after the slide had ended on a busy
        // machine, leaving the panel shown outside the page).
        connect(m_slide, &QAbstractAnimation::finished, m_panel, [this] { dropPanel(); });
        renderPanels();
    }
}

// The edit panel while a widget is being edited, else the add panel while it is open; each
// shown panel is built anew, so it starts afresh from the record.
void HomePage::renderPanels()
{
    if (!m_panel) {
        // A mobile-size window has no side panel: the add panel opens as a page of its own.
        if (m_mobile && m_controller.isAddWidgetPanelOpen())
            pushAddWidgetPage();
        return;
    }
    QLayout *panelColumn = m_panel->layout();
    const std::optional<ZavorizWidget> &editing = m_controller.editingWidget();
    // A save publishes the changed record by clearing the widget under edit and setting it
    // again at once: the panel built anew keeps the tab and scroll of the one it replaces.
    if (auto *leaving = qobject_cast<EditWidgetPanel *>(m_panelContent.data())) {
        m_leftEditPanel = {leaving->widget().id, leaving->viewState()};
        QTimer::singleShot(0, this, [this] { m_leftEditPanel.reset(); });
    }
    QWidget *content = nullptr;
    if (editing) {
        HomePageController *controller = &m_controller;
        // Closing clears the widget under edit at once (the panel then slides out); a clearing
        // put off until the slide ended also closed an editor opened again meanwhile.
        content = new EditWidgetPanel(m_controller, *editing, m_controller.currentDashboard(),
                                      [controller] { controller->setAddWidgetPanelShown(false); });
        if (m_leftEditPanel && m_leftEditPanel->first == editing->id)
            static_cast<EditWidgetPanel *>(content)->restoreViewState(m_leftEditPanel->second);
        m_leftEditPanel.reset();
    } else if (m_controller.isAddWidgetPanelOpen()) {
        AddWidgetPanel::Options options;
        options.onClose = [this] { m_controller.setAddWidgetPanelShown(false); };
        options.onSave = [this](const ZavorizWidget &widget) { addWidgetFromPanel(widget); };
        options.askForWidgets = m_shell.askForWidgets;
        content = new AddWidgetPanel(std::move(options));
    }
    if (!content) {
        if (m_panelShown) {
            m_panelShown = false;
            placePanel(true);   // hidden once it has slid out
            returnFocusFromPanel();
        }
        m_panelContent = nullptr;
        return;
    }
    clearLayoutLater(panelColumn);   // its own button may be what closed it
    panelColumn->addWidget(content);
    m_panelContent = content;
    const bool wasShown = m_panelShown;
    m_panelShown = true;
    if (!wasShown && !m_panel->isVisible())
        m_panel->move(m_gridArea->width() + 8, 0); // slides in from beyond the edge
    m_panel->show();
    m_panel->raise();
    placePanel(!wasShown);
    focusPanel(content);
}

void HomePage::focusPanel(QWidget *content)
{
    QWidget *focused = QApplication::focusWidget();
    const bool focusInPanel = focused && m_panel->isAncestorOf(focused);
    if (!focusInPanel)
        m_focusBeforePanel = focused;
    else if (focused != content && content->isAncestorOf(focused))
        return; // the panel built anew over a save keeps its focused control
    // The first control Tab would reach in the panel; the panel itself when it has none yet, so
    // Tab and Escape still start from inside it.
    QWidget *first = nullptr;
    for (QWidget *w = content->nextInFocusChain(); w && w != content; w = w->nextInFocusChain()) {
        if (!content->isAncestorOf(w))
            break;
        if (w->isVisibleTo(m_panel) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
            !w->focusProxy()) {
            first = w;
            break;
        }
    }
    if (first) {
        first->setFocus(Qt::TabFocusReason);
    } else {
        m_panel->setFocusPolicy(Qt::StrongFocus);
        m_panel->setFocus(Qt::OtherFocusReason);
    }
}

void HomePage::returnFocusFromPanel()
{
    QWidget *focused = QApplication::focusWidget();
    if (focused && !m_panel->isAncestorOf(focused) && focused != m_panel)
        return; // the focus has moved on by itself
    QWidget *back = m_focusBeforePanel.data();
    m_focusBeforePanel.clear();
    if (back && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void HomePage::keyPressEvent(QKeyEvent *event)
{
    // Escape anywhere on the page closes the open side panel, as its close button does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_panelShown) {
        m_controller.setAddWidgetPanelShown(false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HomePage::placePanel(bool animated)
{
    if (!m_panel)
        return;
    const int width = m_gridArea->width();
    m_panel->resize(panelWidth, std::max(0, m_gridArea->height() - 8));
    const int shownX = width - panelWidth - 8;
    const int hiddenX = width + 8;
    const int target = m_panelShown ? shownX : hiddenX;
    if (!animated) {
        m_slide->stop();
        m_panel->move(target, 0);
        dropPanel();
        return;
    }
    m_slide->stop();
    m_slide->setStartValue(m_panel->x());
    m_slide->setEndValue(target);
    m_slide->start();
}

void HomePage::dropPanel()
{
    if (m_panelShown || m_panel->isHidden())
        return;
    clearLayoutLater(m_panel->layout());
    m_panel->hide();
}

void HomePage::pushAddWidgetPage()
{
    m_controller.setAddWidgetPanelShown(false); // the page stands in for the panel
    if (!m_shell.pushPage)
        return;
    auto closePage = std::make_shared<std::function<void()>>();
    AddWidgetPanel::Options options;
    options.showHeader = false;
    options.askForWidgets = m_shell.askForWidgets;
    options.onClose = [closePage] {
        if (*closePage)
            (*closePage)();
    };
    HomePageController *controller = &m_controller;
    options.onSave = [controller, closePage](const ZavorizWidget &widget) {
        whenSettled(controller->addWidget(widget), controller,
                    [controller](std::exception_ptr error, const QFuture<ZavorizWidget> &) {
                        if (error)
                            controller->reportSaveFailure(describeException(error));
                    });
        if (*closePage)
            (*closePage)();
    };
    m_shell.pushPage(new AddWidgetPanel(std::move(options)), QStringLiteral("Add Widget"), {}, *closePage);
}

void HomePage::addWidgetFromPanel(const ZavorizWidget &widget)
{
    // A widget that could not be written is told; the panel stays open to try again.
    whenSettled(m_controller.addWidget(widget), this,
                [this](std::exception_ptr error, const QFuture<ZavorizWidget> &done) {
                    if (error) {
                        m_controller.reportSaveFailure(describeException(error));
                        return;
                    }
                    const ZavorizWidget added = done.result();
                    m_controller.setAddWidgetPanelShown(false);
                    QTimer::singleShot(panelSlideMs, this, [this, added] { openWidgetEditor(added); });
                });
}

void HomePage::refreshKitStyle()
{
    if (m_panel) {
        const ThemeColors &theme = currentTheme();
        m_panel->setStyleSheet(
            QStringLiteral("#HomePageSidePanel { background: %1; border: 1px solid %2; border-radius: 8px; }")
                .arg(cssColor(theme.card), cssColor(theme.kitBorder)));
    }
}

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isMobileSize(this) != m_mobile) {
        m_mobile = !m_mobile;
        rebuild();
        return;
    }
    placePanel(false);
}

// The panel keeps to the right edge of the grid area as that is laid out.
bool HomePage::eventFilter(QObject *watched, QEvent *event)
{
    // A drag down by more than 80 pixels that starts with the mobile grid at its top refreshes.
    if (m_mobile && m_grid && m_grid->scrollArea() && watched == m_grid->scrollArea()->viewport()) {
        const auto *bar = m_grid->scrollArea()->verticalScrollBar();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_pullStart.reset();
            m_pulled = false;
            if (bar->value() == bar->minimum())
                m_pullStart = int(static_cast<QMouseEvent *>(event)->position().y());
            break;
        case QEvent::MouseMove:
            if (m_pullStart && static_cast<QMouseEvent *>(event)->position().y() - *m_pullStart > 80)
                m_pulled = true;
            break;
        case QEvent::MouseButtonRelease:
            if (m_pulled)
                logFailures(refreshFromPull(), QStringLiteral("Refreshing the dashboard"));
            m_pullStart.reset();
            m_pulled = false;
            break;
        default:
            break;
        }
    }
    if (watched == m_gridArea && event->type() == QEvent::Resize && m_refreshIndicator)
        m_refreshIndicator->move((m_gridArea->width() - m_refreshIndicator->width()) / 2, 16);
    if (watched == m_gridArea && event->type() == QEvent::Resize && m_slide &&
        m_slide->state() != QAbstractAnimation::Running)
        placePanel(false);
    return QWidget::eventFilter(watched, event);
}

void HomePage::openWidgetEditor(const ZavorizWidget &widget)
{
    const auto &widgets = m_controller.widgets();
    const auto found = std::find_if(widgets.begin(), widgets.end(),
                                    [&](const ZavorizWidget &w) { return w.id == widget.id; });
    if (found == widgets.end())
        return; // not on the open dashboard
    const ZavorizWidget record = *found;
    if (record.type == ZavorizWidgetType::Graph) {
        if (m_shell.editGraphWidget)
            m_shell.editGraphWidget(record);
        return;
    }
    // The editors look for the widget's controller in the registry.
    ensureWidgetController(record, ServiceRegistry::instance());
    if (m_mobile) {
        if (!m_shell.pushPage)
            return;
        auto closePage = std::make_shared<std::function<void()>>();
        auto *panel = new EditWidgetPanel(
            m_controller, record, m_controller.currentDashboard(),
            [closePage] {
                if (*closePage)
                    (*closePage)();
            },
            false);
        m_shell.pushPage(panel, QStringLiteral("Edit Widget"), {}, *closePage);
        return;
    }
    if (hasNoEditor(record.type))
        return;
    m_controller.setEditingWidget(record);
}

void HomePage::showFullScreenWidget(const ZavorizWidget &widget)
{
    // On a mobile-size window the widget is pushed as a page of its own.
    if (m_mobile) {
        if (!m_shell.pushPage)
            return;
        // While the dashboard is edited, the page's bar has an edit button: back, then the
        // widget's edit page.
        auto closePage = std::make_shared<std::function<void()>>();
        QList<QWidget *> actions;
        if (m_controller.isEditingDashboard()) {
            auto *edit = new ZavorizIconButton(materialIcon(u"edit"), [this, widget, closePage] {
                if (*closePage)
                    (*closePage)();
                openWidgetEditor(widget);
            }, 16);
            edit->setObjectName(QStringLiteral("fullScreenEditButton"));
            edit->setTooltipText(QStringLiteral("Edit widget"));
            actions << edit;
        }
        m_shell.pushPage(new ZavorizWidgetWidget(widget, true), widget.name, actions, *closePage);
        return;
    }
    ZavorizDialog::showFullScreen(new ZavorizWidgetWidget(widget, true), this,
                                  QStringLiteral("fullScreenWidget"));
}

void HomePage::showExportWidget(const ZavorizWidget &widget)
{
    ExportWidgetDialog::show(this, widget);
}

void HomePage::openDashboardDialog()
{
    HomePageController *controller = &m_controller;
    auto *content = new AddDashboardDialogContent(
        [controller](const QString &name, const std::optional<std::vector<ZavorizWidget>> &widgets) {
            // The dialog has closed by now: a name the files cannot take, or a failed write, is
            // told as the other dashboard saves are.
            controller->reportFailureOf(
                controller->addDashboard(name, widgets.value_or(std::vector<ZavorizWidget>{})));
        },
        [controller] { return controller->isSignedIn(); }, {}, this);
    ZavorizDialogOptions options;
    options.title = QStringLiteral("New Dashboard");
    options.maxWidth = 680;
    ZavorizDialog::show(content, this, options);
}

QFuture<void> HomePage::refreshFromPull()
{
    HomePageController *controller = &m_controller;
    QPointer<HomePage> self = this;
    ++m_refreshesRunning;
    if (m_refreshIndicator) {
        m_refreshIndicator->move((m_gridArea->width() - m_refreshIndicator->width()) / 2, 16);
        m_refreshIndicator->show();
        m_refreshIndicator->raise();
    }
    QFuture<void> refreshed = thenIn(controller->refreshIntegrations(), controller, [controller] {
        const std::vector<ZavorizWidget> widgets = controller->widgets();
        return forEachInTurn(int(widgets.size()), [controller, widgets](int i) {
            return controller->refreshWidget(widgets[size_t(i)]);
        });
    });
    onFailedIn(refreshed, controller, [self](const std::exception &failure) {
        if (self)
            showZavorizSnackbar(self, QString(),
                                QStringLiteral("Failed to refresh: ") + QString::fromUtf8(failure.what()),
                                SnackbarType::Error);
    });
    // The indicator goes once the last refresh running has ended, however it ended.
    whenDone(settle(refreshed), this, [this](const Outcome<void> &) {
        if (--m_refreshesRunning == 0 && m_refreshIndicator)
            m_refreshIndicator->hide();
    });
    return refreshed;
}

} // namespace zavoriz

#include "moc_home_page.cpp"
