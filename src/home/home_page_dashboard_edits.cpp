/*
 * Adds, removes and renames whole dashboards, and brings in widgets from outside without letting
 * their ids clash with stored ones. New content is written to its file before the name list
 * changes, and the list is read again after each wait because it may have changed meanwhile.
 * Several dashboards are added one after another, since each addition also opens the new
 * dashboard. A request with nothing to do, such as adding a name that exists, finishes
 * successfully.
 */
#include "home/home_page_controller.h"

#include "core/short_id.h"
#include "home/use_cases/find_best_position_for_widget.h"
#include "utils/future_chain.h"
#include "utils/then_in.h"

#include <algorithm>

namespace zavoriz {

QFuture<void> HomePageController::addDashboard(const QString &name, const std::vector<ZavorizWidget> &widgets)
{
    if (m_dashboards.contains(name))
        return QtFuture::makeReadyFuture();
    // Checked before the write, so an unusable name leaves both the files and the list untouched.
    const QString problem = dashboardNameProblem(name);
    if (!problem.isEmpty())
        return failedFuture(std::make_exception_ptr(DashboardFileError(problem.toStdString())));
    return thenIn(m_repository.writeSingleDashboard(name, widgets), this, [this, name] {
        // Tested again because the same name may have been added while the file was being written.
        if (!m_dashboards.contains(name))
            setDashboards(m_dashboards + QStringList{name});
        return openDashboard(name);
    });
}

QFuture<void> HomePageController::addDashboards(const DashboardList &dashboards)
{
    return thenIn(m_repository.loadDashboardPlatformSpecific(), this,
                  [this, dashboards](const DashboardList &stored) {
                      // Ids are collected from every stored dashboard, not just the open one, so
                      // an imported widget cannot share an id with a closed dashboard.
                      QSet<QString> used;
                      for (const NamedDashboard &dashboard : stored)
                          for (const ZavorizWidget &widget : dashboard.widgets)
                              used.insert(widget.id);
                      // The steps of the chain share this one copy, which lives until the last of
                      // them is done.
                      auto incoming = std::make_shared<DashboardList>(dashboards);
                      for (NamedDashboard &dashboard : *incoming) {
                          // addDashboard passes over a name that exists, so its widgets need no
                          // ids and must not take any from the others.
                          if (!m_dashboards.contains(dashboard.name))
                              assignImportedWidgetIds(dashboard.widgets, used);
                      }
                      return addDashboardsFrom(incoming, 0);
                  });
}

void HomePageController::addDashboardsInBackground(const DashboardList &dashboards)
{
    onFailedIn(addDashboards(dashboards), this, [this](const std::exception &failure) {
        reportSaveFailure(QString::fromUtf8(failure.what()));
    });
}

QFuture<void> HomePageController::addDashboardsFrom(std::shared_ptr<DashboardList> dashboards, size_t index)
{
    // Ends the recursion, and also covers an empty list.
    if (index >= dashboards->size())
        return QtFuture::makeReadyFuture();
    // This reference points into the shared list, which the continuation below keeps alive by
    // capturing the pointer.
    const NamedDashboard &next = (*dashboards)[index];
    return thenIn(addDashboard(next.name, next.widgets), this,
                  [this, dashboards, index] { return addDashboardsFrom(dashboards, index + 1); });
}

QFuture<void> HomePageController::removeDashboard(const QString &name)
{
    if (m_dashboards.size() <= 1 || !m_dashboards.contains(name))
        return QtFuture::makeReadyFuture();
    QFuture<void> before = QtFuture::makeReadyFuture();
    // The open dashboard is left before its file goes. Removing "A" from A, B, C while it is open
    // opens B first; removing "C" then opens nothing. The size check above ensures there is
    // another name to find.
    if (name == m_currentDashboard) {
        const auto other = std::find_if(m_dashboards.begin(), m_dashboards.end(), [&](const QString &n) { return n != name; });
        before = openDashboard(*other);
    }
    return andThen(thenIn(before, this,
                          [this, name] {
                              QStringList names = m_dashboards;
                              names.removeAll(name);
                              setDashboards(names);
                              return m_repository.deleteDashboard(name);
                          }),
                   [](bool) {});
}

QFuture<void> HomePageController::renameDashboard(const QString &oldName, const QString &newName)
{
    if (oldName == newName || m_dashboards.contains(newName) || !m_dashboards.contains(oldName))
        return QtFuture::makeReadyFuture();
    const QString problem = dashboardNameProblem(newName);
    if (!problem.isEmpty())
        return failedFuture(std::make_exception_ptr(DashboardFileError(problem.toStdString())));
    // The open dashboard is taken from memory, which may hold changes from updateWidget that are
    // not in its file yet. Any other dashboard is read from its file.
    QFuture<std::vector<ZavorizWidget>> widgets =
        oldName == m_currentDashboard ? readyFuture(m_widgets) : m_repository.getDashboardWidgets(oldName);
    // The order protects the content: the new file is written first, then the names change, and
    // the old file is retired last.
    return andThen(thenIn(thenIn(widgets, this,
                                 [this, newName](const std::vector<ZavorizWidget> &list) {
                                     return m_repository.writeSingleDashboard(newName, list);
                                 }),
                          this,
                          [this, oldName, newName] {
                              QStringList names = m_dashboards;
                              const qsizetype at = names.indexOf(oldName);
                              // The new name takes the old one's place: renaming B to D in A, B, C
                              // gives A, D, C. If the old name vanished during the write, the new
                              // one is appended, as its file now exists.
                              if (at >= 0)
                                  names[at] = newName;
                              else
                                  names.append(newName);
                              // Only the name changes; the widgets in memory stay, so no opening
                              // is needed.
                              if (m_currentDashboard == oldName)
                                  setCurrentDashboard(newName);
                              setDashboards(names);
                              return m_repository.retireDashboard(oldName);
                          }),
                   [](bool) {});
}

void assignImportedWidgetIds(std::vector<ZavorizWidget> &widgets, QSet<QString> &usedIds)
{
    for (ZavorizWidget &widget : widgets) {
        // With "a" in use, the ids "a", "b", "b" and an empty one become a new id, "b" and two
        // more new ids.
        if (widget.id.isEmpty() || usedIds.contains(widget.id)) {
            QString id = newShortId();
            while (usedIds.contains(id))
                id = newShortId();
            widget = widget.copyWith({.id = id});
        }
        // Adding each id inside the loop is what catches a repeat later in the same list.
        usedIds.insert(widget.id);
    }
}

QFuture<void> addWidgetToDashboardFile(HomePageController &controller, const Value &widgetMap, const QString &dashboard)
{
    const Value &answer = widgetMap["answer"];
    // A map with a non-null "answer" is unwrapped, otherwise the map itself is the widget. The
    // test below then also rejects an "answer" that is plain text.
    const Value &map = widgetMap.isMap() && !answer.isNull() ? answer : widgetMap;
    if (!map.isMap())
        return failedFuture(std::make_exception_ptr(std::invalid_argument("The widget is not a JSON object")));
    const ZavorizWidget widget = ZavorizWidget::fromMap(map);
    const DashboardRepository repository = controller.repository();
    HomePageController *target = &controller;
    return thenIn(repository.loadDashboardPlatformSpecific(), &controller,
                  [target, repository, widget, dashboard](const DashboardList &stored) {
                      QSet<QString> used;
                      std::vector<ZavorizWidget> existing;
                      // One pass gathers the ids of all dashboards and the widgets of the target.
                      // existing stays empty if the target is not stored, and the write below then
                      // creates it with this one widget.
                      for (const NamedDashboard &d : stored) {
                          for (const ZavorizWidget &w : d.widgets)
                              used.insert(w.id);
                          if (d.name == dashboard)
                              existing = d.widgets;
                      }
                      std::vector<ZavorizWidget> incoming{widget};
                      assignImportedWidgetIds(incoming, used);
                      // Compared only now, so a dashboard opened while the files were read counts
                      // as open. It must go through the controller, whose next save would
                      // otherwise overwrite the file without this widget.
                      if (dashboard == target->currentDashboard())
                          return andThen(target->addWidget(incoming.front()), [](const ZavorizWidget &) {});
                      const WidgetPosition at = findBestPositionForWidget(existing);
                      existing.push_back(incoming.front().copyWith({.x = at.x, .y = at.y}));
                      return repository.writeSingleDashboard(dashboard, existing);
                  });
}

}  // namespace zavoriz
