/*
 * Keeps the name and the widget list of the open dashboard in memory, changes them through setters
 * that emit signals, and hands them to the repository to be written. Loading migrates the stored
 * files, lists the names and opens one, with a new default dashboard as the fallback. Reads and
 * writes are asynchronous, so each opening takes the next value of m_openNumber, and a
 * continuation that finds a newer value drops its result. Edits change the list first and save
 * afterwards, so the page does not wait for the disk. Widget data is fetched by controllers that
 * are looked up by widget id.
 */
#include "home/home_page_controller.h"

#include "common_components/abstract_zavoriz_widget_controller.h"
#include "home/use_cases/find_best_position_for_widget.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace zavoriz {

namespace {

Logger homePageLogger() { return getLogger(QStringLiteral("HomePage")); }

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QFuture<void> doneFuture() { return QtFuture::makeReadyFuture(); }

// The error text of a finished future, empty when it succeeded.
template <typename T> QString failureOf(QFuture<T> &done)
{
    // The future has already finished here, so waiting does not block; it only throws the stored
    // exception again, whatever T is.
    try {
        done.waitForFinished();
    } catch (...) {
        return describeException(std::current_exception());
    }
    return {};
}

// Types named here are passed over by refreshWidget. A type added to the enum later falls under
// the default and is refreshed through its controller.
bool refreshesThroughController(ZavorizWidgetType type)
{
    using T = ZavorizWidgetType;
    switch (type) {
    case T::RecentSleep:
    case T::RecentTraining:
    case T::DragTarget:
    case T::Onboarding: return false;
    default: return true;
    }
}

}  // namespace

HomePageController::HomePageController(DashboardRepository repository, WidgetControllerLookup widgetControllers,
                                       QObject *parent)
    : DashboardState(parent), m_repository(std::move(repository)), m_widgetControllers(std::move(widgetControllers))
{
    // widgetsChanged is not in this list, so a change of the widgets alone does not emit
    // dashboardStateChanged from here.
    for (auto signal : {&HomePageController::dashboardsChanged, &HomePageController::currentDashboardChanged,
                        &HomePageController::isLoadingChanged, &HomePageController::isEditingDashboardChanged,
                        &HomePageController::isAddWidgetPanelOpenChanged, &HomePageController::editingWidgetChanged})
        connect(this, signal, this, &DashboardState::dashboardStateChanged);
}

HomePageController::~HomePageController() = default;

void HomePageController::setAccount(std::function<bool()> isSignedIn, std::function<QFuture<void>()> syncIntegrations)
{
    m_isSignedIn = std::move(isSignedIn);
    m_syncIntegrations = std::move(syncIntegrations);
    // The parameter hides the method of the same name, hence this->. The value is the starting
    // point for handleAccountChanged; setting the account loads nothing by itself.
    m_wasSignedIn = this->isSignedIn();
}

void HomePageController::handleAccountChanged()
{
    // A change that goes from signed in to signed in loads nothing: m_wasSignedIn and signedIn are
    // both true, so the condition below is false.
    const bool signedIn = isSignedIn();
    homePageLogger().debug(QStringLiteral("User changed: %1").arg(signedIn ? QStringLiteral("signed in") : QStringLiteral("none")));
    // A sign-in, a sign-out, or any change while signed out loads the dashboards again.
    if (!m_wasSignedIn || !signedIn)
        loadDashboards();
    m_wasSignedIn = signedIn;
}

void HomePageController::onInit()
{
    setDashboards({});
    setCurrentDashboard(QStringLiteral("default"));
    thenIn(loadDashboards(), this, [this] { refreshIntegrations(); });
}

void HomePageController::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    if (!editing) {
        // The save is only started here and its result arrives later. The panels close before
        // isEditingDashboardChanged is emitted, so listeners to that signal find them closed
        // already.
        saveInBackground();
        setAddWidgetPanelOpen(false);
        setEditingWidget(std::nullopt);
    }
    m_editing = editing;
    emit isEditingDashboardChanged();
}

void HomePageController::setAddWidgetPanelShown(bool shown)
{
    setAddWidgetPanelOpen(shown);
    if (!shown)
        setEditingWidget(std::nullopt);
}

void HomePageController::clearSelectedWidget() { setEditingWidget(std::nullopt); }

void HomePageController::openAddWidgetPanel()
{
    setEditingWidget(std::nullopt);
    setAddWidgetPanelOpen(true);
}

void HomePageController::setEditingWidget(const std::optional<ZavorizWidget> &widget)
{
    // Only clearing an empty selection is silent. Setting a widget emits even when the same one is
    // selected, because the records are not compared.
    if (!widget && !m_editingWidget)
        return;
    m_editingWidget = widget;
    emit editingWidgetChanged();
}

QFuture<void> HomePageController::loadDashboards()
{
    setLoading(true);
    // Read the nested calls from the inside out: migrate, list the names, open one, recover from a
    // failure, clear the loading flag.
    return thenIn(
        thenIn(thenIn(thenIn(m_repository.migrateDashboardsNative(), this,
                             [this] { return m_repository.listDashboards(); }),
                      this,
                      [this](const QStringList &names) {
                          setDashboards(names);
                          if (names.isEmpty())
                              return createDefaultDashboard();
                          // The dashboard that was open stays open if it is still listed. With
                          // "Home" and "Work" stored, "Work" is opened again, while a name that
                          // has vanished gives "Home". The empty list is handled above, so first()
                          // has an element.
                          return openDashboard(names.contains(m_currentDashboard) ? m_currentDashboard
                                                                                  : names.first());
                      }),
               this,
               [this](QFuture<void> done) {
                   // openDashboard handles its own read errors, so a failure seen here comes from
                   // an earlier step or from writing the default dashboard.
                   const QString error = failureOf(done);
                   if (error.isEmpty())
                       return doneFuture();
                   homePageLogger().error(QStringLiteral("Error loading dashboards: %1").arg(error));
                   return createDefaultDashboard();
               }),
        this, [this](QFuture<void> done) {
            // openDashboard clears the flag itself but createDefaultDashboard does not, so it is
            // cleared here, before the next line can throw.
            setLoading(false);
            done.waitForFinished();   // passes a failure on
        });
}

QFuture<void> HomePageController::createDefaultDashboard()
{
    const QString name = QStringLiteral("default");
    // The onboarding widget gets a random id on every call, so one list is made and used for both
    // the file and the page; two calls would give them different ids.
    const std::vector<ZavorizWidget> widgets{onboardingWidget()};
    if (!m_dashboards.contains(name))
        setDashboards(m_dashboards + QStringList{name});
    setCurrentDashboard(name);
    // Makes any opening still under way out of date, so its answer can neither replace the welcome
    // widget nor put the former name back.
    ++m_openNumber;
    return thenIn(m_repository.writeSingleDashboard(name, widgets), this,
                  [this, widgets] { setWidgets(widgets); });
}

QFuture<void> HomePageController::switchToDashboard(const QString &name) { return openDashboard(name); }

QFuture<void> HomePageController::openDashboard(const QString &name)
{
    const QString previous = m_currentDashboard;
    // If this opening is number 5 and another one starts before the read ends, m_openNumber is 6
    // and the answer to number 5 is dropped.
    const quint64 opening = ++m_openNumber;
    setLoading(true);
    setCurrentDashboard(name);
    return thenIn(thenIn(m_repository.getDashboardWidgets(name), this,
                         [this, name, opening](std::vector<ZavorizWidget> widgets) {
                             if (opening != m_openNumber)
                                 return doneFuture();
                             // The welcome widget is for a signed-out user whose only dashboard is
                             // empty. A signed-in user, or one with a second dashboard, sees the
                             // empty dashboard as it is.
                             if (!isSignedIn() && m_dashboards.size() == 1 && widgets.empty()) {
                                 const std::vector<ZavorizWidget> welcome{onboardingWidget()};
                                 return thenIn(m_repository.writeSingleDashboard(name, welcome), this,
                                               [this, welcome, opening] {
                                                   // Checked a second time because another opening may
                                                   // have started during the write.
                                                   if (opening == m_openNumber)
                                                       setWidgets(welcome);
                                               });
                             }
                             // A hand-edited file may leave ids out or repeat one, and the page acts
                             // on widgets by id (a removal drops every widget of that id): each such
                             // widget gets a fresh id here, which the file takes at the next save.
                             QSet<QString> used;
                             // The set starts empty, so only ids within this dashboard count: "a",
                             // "a" and an empty id become "a" and two new ids.
                             assignImportedWidgetIds(widgets, used);
                             setWidgets(std::move(widgets));
                             // The returned future is not waited for, so the switch ends without
                             // waiting for the widgets' data.
                             reloadWidgetQueries();
                             homePageLogger().debug(QStringLiteral("Switched to dashboard: %1").arg(name));
                             return doneFuture();
                         }),
                  this, [this, name, previous, opening](QFuture<void> done) {
                      // Runs after success and failure alike. The error is logged and goes no
                      // further, so the future returned to the caller finishes normally.
                      const QString error = failureOf(done);
                      if (!error.isEmpty()) {
                          homePageLogger().error(
                              QStringLiteral("Error switching to dashboard %1: %2").arg(name, error));
                          // Back to the dashboard whose widgets are still shown, so a save cannot write
                          // them under the other name.
                          if (opening == m_openNumber)
                              setCurrentDashboard(previous);
                      }
                      // The newest opening owns the loading flag; an older one that ends first
                      // must leave it set while the newer read is running.
                      if (opening == m_openNumber)
                          setLoading(false);
                  });
}

QFuture<void> HomePageController::saveDashboard()
{
    return m_repository.writeSingleDashboard(m_currentDashboard, m_widgets);
}

void HomePageController::saveInBackground()
{
    // No caller receives this future, so the continuation is the one place where a failed write
    // can be noticed.
    thenIn(saveDashboard(), this, [this](QFuture<void> done) {
        const QString error = failureOf(done);
        if (!error.isEmpty())
            reportSaveFailure(error);
    });
}

QFuture<ZavorizWidget> HomePageController::addWidget(const ZavorizWidget &widget)
{
    // A widget whose id the open dashboard holds already (the export of one of its own widgets,
    // imported again), or one without an id, gets an id of its own: widgets of one id are edited
    // and removed as one.
    QSet<QString> used;
    for (const ZavorizWidget &w : m_widgets)
        used.insert(w.id);
    std::vector<ZavorizWidget> incoming{widget};
    assignImportedWidgetIds(incoming, used);
    // The id may differ from the one passed in, so the future yields this record and the caller
    // learns the id in use.
    const ZavorizWidget added = incoming.front();
    std::vector<ZavorizWidget> widgets = m_widgets;
    widgets.push_back(added);
    setWidgets(std::move(widgets));
    return andThen(saveDashboard(), [added] { return added; });
}

void HomePageController::replaceWidget(const ZavorizWidget &widget)
{
    // The widget moves to the end: replacing b in a, b, c gives a, c, b. An id that is not in the
    // list is simply added, which is why one more place is reserved.
    std::vector<ZavorizWidget> widgets;
    widgets.reserve(m_widgets.size() + 1);
    for (const ZavorizWidget &w : m_widgets)
        if (w.id != widget.id)
            widgets.push_back(w);
    widgets.push_back(widget);
    setWidgets(std::move(widgets));
}

QFuture<void> HomePageController::modifyWidget(const ZavorizWidget &widget)
{
    // The dashboard holds the new record before the edit panel is built again over it: the
    // editors read their settings from the dashboard, and a panel built over the old record
    // showed rows already removed, whose buttons then acted on other rows.
    replaceWidget(widget);
    if (m_editingWidget && m_editingWidget->id == widget.id) {
        setEditingWidget(std::nullopt);
        setEditingWidget(widget);
    }
    return saveDashboard();
}

// Changes memory only; the new record reaches the file with the next save of this dashboard.
void HomePageController::updateWidget(const ZavorizWidget &widget) { replaceWidget(widget); }

QFuture<void> HomePageController::removeWidget(const ZavorizWidget &widget)
{
    if (widget.type == ZavorizWidgetType::Graph)
        m_trackballs.removeGraph(widget.id);
    // Closes the editor first, so that it does not stay open over a widget that is no longer in
    // the list.
    if (m_editingWidget && m_editingWidget->id == widget.id)
        setEditingWidget(std::nullopt);
    std::vector<ZavorizWidget> widgets = m_widgets;
    std::erase_if(widgets, [&](const ZavorizWidget &w) { return w.id == widget.id; });
    setWidgets(std::move(widgets));
    return saveDashboard();
}

QFuture<void> HomePageController::copyWidget(const ZavorizWidget &widget)
{
    // Only y is taken from the computed position; x is fixed at the left edge. A widget named
    // "Steps" gives "Copy of Steps".
    ZavorizWidget copy = widget.copyWith({.id = newUuid(), .name = QStringLiteral("Copy of ") + widget.name,
                                          .x = 0, .y = findBestPositionForWidget(m_widgets).y});
    std::vector<ZavorizWidget> widgets = m_widgets;
    widgets.push_back(copy);
    setWidgets(std::move(widgets));
    // The refresh looks for a controller under the new id and does nothing if none is registered
    // by then.
    return thenIn(saveDashboard(), this, [this, copy] { return refreshWidget(copy); });
}

QFuture<void> HomePageController::refreshWidget(const ZavorizWidget &widget)
{
    // Calling an empty std::function would throw, so a missing lookup counts as nothing to
    // refresh.
    if (!refreshesThroughController(widget.type) || !m_widgetControllers)
        return doneFuture();
    AbstractZavorizWidgetController *controller = m_widgetControllers(widget.id);
    if (!controller)
        return doneFuture();
    if (widget.type == ZavorizWidgetType::BasicCalendar)
        homePageLogger().debug(QStringLiteral("syncWithWidgetData: %1").arg(widget.toString()));
    // Copied because the widget is a reference that may no longer be valid when the refresh ends.
    const QString name = widget.name;
    // The failure is turned into text before the last step, so the returned future succeeds and
    // one failing widget does not disturb reloadWidgetQueries.
    return thenIn(andThen(controller->refreshData(), [](QFuture<void> done) { return failureOf(done); }),
                  this, [name](const QString &error) {
                      if (!error.isEmpty())
                          homePageLogger().error(
                              QStringLiteral("Error refreshing data for widget %1: %2").arg(name, error));
                  });
}

QFuture<void> HomePageController::reloadWidgetQueries()
{
    QList<QFuture<void>> refreshes;
    for (const ZavorizWidget &widget : m_widgets)
        refreshes.append(refreshWidget(widget));
    if (refreshes.isEmpty())
        return doneFuture();
    // Finishes when the slowest refresh has finished; the empty continuation turns the list of
    // futures into a plain QFuture<void>.
    return andThen(QtFuture::whenAll(refreshes.begin(), refreshes.end()),
                   [](const QList<QFuture<void>> &) {});
}

void HomePageController::handleStoreChanged()
{
    // Three changes during one refresh set the same flag three times and lead to a single further
    // refresh.
    if (m_storeRefreshRunning) {
        m_storeRefreshPending = true;
        return;
    }
    m_storeRefreshRunning = true;
    whenSettled(reloadWidgetQueries(), this, [this](std::exception_ptr, const QFuture<void> &) {
        // Must be cleared before the call below, which would otherwise only set the pending flag
        // again and return. The exchange resets that flag, so the extra refresh runs once.
        m_storeRefreshRunning = false;
        if (std::exchange(m_storeRefreshPending, false))
            handleStoreChanged();
    });
}

QFuture<void> HomePageController::refreshIntegrations()
{
    if (!isSignedIn() || !m_syncIntegrations)
        return doneFuture();
    return m_syncIntegrations();
}

std::pair<qint64, qint64> HomePageController::getResponsiveDimensions(const ZavorizWidget &widget, int columns)
{
    // std::clamp needs a lower bound no greater than the upper one, so 0 columns count as 1. With
    // 4 columns a width of 6 becomes 4 and a width of 0 becomes 1.
    return {std::clamp<qint64>(widget.width, 1, std::max(1, columns)), widget.height};
}

ZavorizWidget HomePageController::onboardingWidget()
{
    ZavorizWidget widget;
    widget.name = QStringLiteral("Welcome");
    widget.type = ZavorizWidgetType::Onboarding;
    widget.id = newUuid();
    widget.timeRange = ZavorizWidgetTimeRange::defaultTimeRange();
    widget.hideHeader = false;
    widget.x = 0;
    widget.y = 0;
    widget.width = 4;
    widget.height = 4;
    return widget;
}

void HomePageController::setDashboards(const QStringList &names)
{
    if (names == m_dashboards)
        return;
    m_dashboards = names;
    emit dashboardsChanged();
}

void HomePageController::setCurrentDashboard(const QString &name)
{
    if (name == m_currentDashboard)
        return;
    m_currentDashboard = name;
    emit currentDashboardChanged();
}

void HomePageController::setWidgets(std::vector<ZavorizWidget> widgets)
{
    // Unlike the other setters this one does not compare, so widgetsChanged is emitted even for an
    // equal list.
    m_widgets = std::move(widgets);
    emit widgetsChanged();
}

void HomePageController::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit isLoadingChanged();
}

void HomePageController::setAddWidgetPanelOpen(bool open)
{
    if (open == m_addWidgetPanelOpen)
        return;
    m_addWidgetPanelOpen = open;
    emit isAddWidgetPanelOpenChanged();
}

}  // namespace zavoriz

#include "moc_home_page_controller.cpp"
