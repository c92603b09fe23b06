#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/zavoriz_widget.h"
#include "home/widget_add/question_response.h"
#include "home/widget_edit/views/edit_widget_panel.h"
#include "navigation/view_request.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QFrame;
class QVariantAnimation;

namespace zavoriz {

class DashboardGrid;
class DataAccessBanner;
class DataAccessNotice;
class HomePageController;
class HomePageTopActions;

// The dashboard page: above everything, the notice that the data cannot be reached (while it
// cannot); on a desktop-size window the top actions (edit mode only) above the
// dashboard grid, with the add-widget and edit-widget side panels sliding in at the right edge;
// on a mobile-size window the grid alone, in its mobile layout, where widgets are edited on a
// page of their own. Opens a widget full screen in a dialog, and the new-dashboard dialog. Keeps
// no state of its own: everything follows the home-page controller. UI thread.
class HomePage final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Shell {
        std::function<void(const ViewRequest &request)> openView;
        // The assistant's widget prompt of the add-widget panel; none: prompts fail.
        WidgetQuestion askForWidgets;
        // Edits a graph widget (the metrics explorer's editor); none: graphs are not edited here.
        std::function<void(const ZavorizWidget &widget)> editGraphWidget;
        // Pushes a page with a title (mobile edit page); none: nothing opens.
        // Pushes a page with its title and the actions of its bar; sets closePage to what goes back.
        std::function<void(QWidget *page, const QString &title, const QList<QWidget *> &actions,
                           std::function<void()> &closePage)>
            pushPage;
        // What to tell while the data folder or the database cannot be used; none: nothing.
        QPointer<DataAccessNotice> dataAccess;
    };

    static constexpr int panelWidth = 400;
    static constexpr int panelSlideMs = 140;

    HomePage(HomePageController &controller, Shell shell, QWidget *parent = nullptr);

    DashboardGrid *grid() const { return m_grid; }
    HomePageTopActions *topActions() const { return m_topActions; }
    // The notice above everything else, nullptr without a data-access notice.
    DataAccessBanner *dataAccessBanner() const { return m_dataAccessBanner; }
    bool isMobileLayout() const { return m_mobile; }
    // The side panel's content (the add or edit panel), nullptr while hidden.
    QWidget *sidePanel() const { return m_panelContent; }
    QFrame *sidePanelFrame() const { return m_panel; }
    // The panel's slide (tests wait for it to end).
    QVariantAnimation *panelSlide() const { return m_slide; }

    // The widget's editor: graphs through the shell, kinds with an editor in the edit panel
    // (desktop) or an "Edit Widget" page (mobile); the others open nothing.
    void openWidgetEditor(const ZavorizWidget &widget);
    void showFullScreenWidget(const ZavorizWidget &widget);
    void showExportWidget(const ZavorizWidget &widget);
    void openDashboardDialog();
    // Pull-to-refresh of the mobile grid: the integrations, then each widget in list order; a
    // failure shows "Failed to refresh: <error>".
    QFuture<void> refreshFromPull();
    // The circular indicator at the top of the mobile grid while a pull-to-refresh runs
    // (nullptr on a desktop-size window).
    QWidget *refreshIndicator() const { return m_refreshIndicator; }

    void refreshKitStyle() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void renderPanels();
    void pushAddWidgetPage();
    void placePanel(bool animated);
    // The panel slid out leaves the screen, its content with it.
    void dropPanel();
    void addWidgetFromPanel(const ZavorizWidget &widget);
    // The keyboard focus goes into the panel just shown, and back where it was once it closes.
    void focusPanel(QWidget *content);
    void returnFocusFromPanel();

    HomePageController &m_controller;
    Shell m_shell;
    bool m_mobile = false;
    HomePageTopActions *m_topActions = nullptr;
    DataAccessBanner *m_dataAccessBanner = nullptr;
    QWidget *m_gridArea = nullptr;
    DashboardGrid *m_grid = nullptr;
    QFrame *m_panel = nullptr;
    QPointer<QWidget> m_panelContent;
    // The view of the edit panel that just left, for the one built again over its widget.
    std::optional<std::pair<QString, EditWidgetPanel::ViewState>> m_leftEditPanel;
    bool m_panelShown = false;
    QPointer<QWidget> m_focusBeforePanel; // what had the focus when the panel opened
    std::optional<int> m_pullStart; // where a pull from the top of the mobile grid began
    bool m_pulled = false;
    QWidget *m_refreshIndicator = nullptr; // in the grid area; goes with it
    int m_refreshesRunning = 0;
    QVariantAnimation *m_slide = nullptr;
};

} // namespace zavoriz
