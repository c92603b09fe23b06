#pragma once

#include "common_components/graph/chart/graph_trackball_sync.h"
#include "core/value.h"
#include "core/zavoriz_widget.h"
#include "home/dashboard/dashboard_repository.h"
#include "navigation/dashboard_state.h"

#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

class AbstractZavorizWidgetController;

// The dashboards of the home page: the names of all dashboards, the open one and its widgets,
// the edit mode and the two side panels, and the trackball synchronisation of the graphs on the
// page. Every change of a dashboard or of its widgets is written at once to the dashboard files.
//
// A new dashboard name is checked and written before it shows; a rename writes the new file
// before it changes anything; a switch that fails returns to the dashboard that was open. Write
// errors fail the returned future; the edit-mode toggle, the grid and the widget editors, which do
// not wait, get them as saveFailed("Error saving dashboard: <error>"). Widgets from outside (imports, a
// widget added to a closed dashboard) keep their id unless it is empty or already used on a
// stored dashboard; then they get a fresh short id.
//
// UI thread only; lives in the service registry for the process (its continuations use it as
// their context), registered also as the shell's DashboardState.
class HomePageController final : public DashboardState {
    Q_OBJECT
public:
    // The controller registered for a widget id, or nullptr.
    using WidgetControllerLookup = std::function<AbstractZavorizWidgetController *(const QString &widgetId)>;

    explicit HomePageController(DashboardRepository repository = DashboardRepository(),
                                WidgetControllerLookup widgetControllers = {}, QObject *parent = nullptr);
    ~HomePageController() override;

    // Observable values.
    const QStringList &dashboards() const { return m_dashboards; }
    const QString &currentDashboard() const { return m_currentDashboard; }
    const std::vector<ZavorizWidget> &widgets() const override { return m_widgets; }
    bool isEditingDashboard() const { return m_editing; }
    bool isAddWidgetPanelOpen() const { return m_addWidgetPanelOpen; }
    const std::optional<ZavorizWidget> &editingWidget() const { return m_editingWidget; }
    GraphTrackballSync &trackballs() { return m_trackballs; }
    const DashboardRepository &repository() const { return m_repository; }

    // The account: whether somebody is signed in, and the synchronisation of the signed-in
    // user's integrations over the last 28 days. Without them nobody is signed in.
    void setAccount(std::function<bool()> isSignedIn, std::function<QFuture<void>()> syncIntegrations);
    // The account changed between signed in and signed out: loads the dashboards again.
    void handleAccountChanged();
    bool isSignedIn() const { return m_isSignedIn && m_isSignedIn(); }

    // DashboardState.
    bool isEditing() const override { return m_editing; }
    bool isLoading() const override { return m_loading; }
    QStringList dashboardNames() const override { return m_dashboards; }
    QString currentDashboardName() const override { return m_currentDashboard; }
    // Leaving edit mode saves the dashboard and closes both side panels.
    void setEditing(bool editing) override;
    void setAddWidgetPanelShown(bool shown) override;
    void clearSelectedWidget() override;
    QFuture<void> switchToDashboard(const QString &name) override;
    QFuture<void> loadDashboards() override;
    QFuture<void> saveDashboard() override;

    // Saves the open dashboard without waiting; a failure is reported as saveFailed.
    void saveInBackground();

    // Run once when registered: loads the dashboards, then synchronises the integrations.
    void onInit();

    // Side panels.
    void openAddWidgetPanel();          // clears the widget editor, opens the add panel
    void setEditingWidget(const std::optional<ZavorizWidget> &widget);

    // Dashboards. Names that exist are passed over; an unusable name fails with
    // DashboardFileError and changes nothing.
    QFuture<void> addDashboard(const QString &name, const std::vector<ZavorizWidget> &widgets = {});
    QFuture<void> addDashboards(const DashboardList &dashboards);
    // addDashboards for a dialog that does not wait: a dashboard that cannot be written (its name,
    // the disk) is reported with reportSaveFailure.
    void addDashboardsInBackground(const DashboardList &dashboards);
    // The last dashboard cannot be removed.
    QFuture<void> removeDashboard(const QString &name);
    QFuture<void> renameDashboard(const QString &oldName, const QString &newName);

    // Widgets of the open dashboard; each saves the dashboard (updateWidget does not).
    QFuture<ZavorizWidget> addWidget(const ZavorizWidget &widget);
    // Replaces every widget of the id with this one, at the end of the list.
    QFuture<void> modifyWidget(const ZavorizWidget &widget) override;
    void updateWidget(const ZavorizWidget &widget);
    QFuture<void> removeWidget(const ZavorizWidget &widget);
    // A copy named "Copy of <name>" with a new id, at x 0 below every widget.
    QFuture<void> copyWidget(const ZavorizWidget &widget);
    // Asks the widget's registered controller to fetch again; never fails.
    QFuture<void> refreshWidget(const ZavorizWidget &widget);
    QFuture<void> reloadWidgetQueries();
    // Synchronises the signed-in user's integrations; nothing when signed out.
    QFuture<void> refreshIntegrations();
    // Stored data changed (an import, a sync): every widget fetches again. Changes that come
    // while such a refresh runs make one more refresh after it, not one each.
    void handleStoreChanged();

    // The widget's width limited to 1..columns, and its height.
    static std::pair<qint64, qint64> getResponsiveDimensions(const ZavorizWidget &widget, int columns);
    // The "Welcome" onboarding widget, 4 x 4 at 0, 0, with a new id.
    static ZavorizWidget onboardingWidget();

signals:
    void dashboardsChanged();
    void currentDashboardChanged();
    void widgetsChanged();
    void isLoadingChanged();
    void isEditingDashboardChanged();
    void isAddWidgetPanelOpenChanged();
    void editingWidgetChanged();

private:
    QFuture<void> createDefaultDashboard();
    QFuture<void> openDashboard(const QString &name);
    QFuture<void> addDashboardsFrom(std::shared_ptr<DashboardList> dashboards, size_t index);

    void setDashboards(const QStringList &names);
    void setCurrentDashboard(const QString &name);
    void setWidgets(std::vector<ZavorizWidget> widgets);
    void setLoading(bool loading);
    void setAddWidgetPanelOpen(bool open);
    void replaceWidget(const ZavorizWidget &widget);

    DashboardRepository m_repository;
    WidgetControllerLookup m_widgetControllers;
    std::function<bool()> m_isSignedIn;
    std::function<QFuture<void>()> m_syncIntegrations;
    GraphTrackballSync m_trackballs;

    QStringList m_dashboards;
    QString m_currentDashboard = QStringLiteral("default");
    std::vector<ZavorizWidget> m_widgets;
    bool m_loading = true;
    bool m_editing = false;
    bool m_addWidgetPanelOpen = false;
    std::optional<ZavorizWidget> m_editingWidget;
    bool m_wasSignedIn = false;
    quint64 m_openNumber = 0;   // answers of older openings are dropped
    bool m_storeRefreshRunning = false;
    bool m_storeRefreshPending = false; // the store changed again during that refresh
};

// Gives widgets that come from outside ids of their own: an empty id, or one in `usedIds`, is
// replaced by a new short id that is not in use; every id given out is added to `usedIds`.
void assignImportedWidgetIds(std::vector<ZavorizWidget> &widgets, QSet<QString> &usedIds);

// Adds one widget, given in map form (or as the "answer" member of a map), to a dashboard:
// the open one through the controller (keeping its position), any other through its file, below
// its widgets (a dashboard without a file is made with it). Fails when the map is no widget map
// or the write fails.
QFuture<void> addWidgetToDashboardFile(HomePageController &controller, const Value &widgetMap, const QString &dashboard);

}  // namespace zavoriz
