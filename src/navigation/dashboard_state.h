#pragma once

#include "core/zavoriz_widget.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

namespace zavoriz {

// What the shell and the kit read and change of the dashboards: the top bar's picker and edit
// toggle, the compact app bar, the palette's dashboard commands and the widget editors' saves. The
// dashboards' controller derives from it and registers itself under this type as well; while nothing is
// registered the controls that need it are absent. UI thread only; the implementer lives in the service
// registry.
//
//   class HomePageController final : public DashboardState { ... emit dashboardStateChanged(); };
//   registry.registerLazy<HomePageController>(...);
//   registry.registerLazy<DashboardState>([&registry] {
//       return std::shared_ptr<DashboardState>(std::shared_ptr<void>(), &registry.get<HomePageController>());
//   });
class DashboardState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isEditing() const = 0;
    virtual bool isLoading() const = 0;
    virtual QStringList dashboardNames() const = 0;
    virtual QString currentDashboardName() const = 0;

    virtual void setEditing(bool editing) = 0;
    // The add-widget side panel; hiding it also ends the editing of a widget.
    virtual void setAddWidgetPanelShown(bool shown) = 0;
    virtual void clearSelectedWidget() = 0;

    virtual QFuture<void> switchToDashboard(const QString &name) = 0;
    virtual QFuture<void> loadDashboards() = 0;
    virtual QFuture<void> saveDashboard() = 0;

    // The widgets of the open dashboard, and storing one changed (every widget of its id is
    // replaced by it): how the widget editors save their edits. None and nothing by default.
    virtual const std::vector<ZavorizWidget> &widgets() const
    {
        static const std::vector<ZavorizWidget> none;
        return none;
    }
    virtual QFuture<void> modifyWidget(const ZavorizWidget &widget)
    {
        Q_UNUSED(widget);
        return QtFuture::makeReadyFuture();
    }

    // Stores a changed widget without waiting, as the widget editors do: a failed write is
    // reported with reportSaveFailure.
    void modifyWidgetInBackground(const ZavorizWidget &widget);
    // A save that nobody awaits failed with `error` (an editor's, the grid's, the edit-mode
    // toggle's): logs it and tells the page that shows the dashboards, as saveFailed.
    void reportSaveFailure(const QString &error);
    // The same for a change whose dialog has closed before it settles (a new, renamed, deleted
    // or imported dashboard): its failure is reported as above, where a log line alone would
    // leave the user wondering where the change went. A change cancelled at shutdown is none.
    template <typename T> void reportFailureOf(const QFuture<T> &change)
    {
        onFailedIn(change, this, [this](const std::exception &failure) {
            if (!dynamic_cast<const WorkCancelled *>(&failure))
                reportSaveFailure(QString::fromUtf8(failure.what()));
            if constexpr (!std::is_void_v<T>)
                return T{};
        });
    }

signals:
    // Any of the values above changed.
    void dashboardStateChanged();
    // A save that nobody awaited failed: "Error saving dashboard: <error>". The home page shows
    // it as an error notice.
    void saveFailed(const QString &message);
};

} // namespace zavoriz
