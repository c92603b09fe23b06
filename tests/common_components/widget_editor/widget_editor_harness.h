#pragma once

// A dashboard for editor tests: its own service registry holding a HomePageController whose
// files live in a temporary folder, with one dashboard "Main" open.

#include "core/service_registry.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "home/dashboard/dashboard_repository.h"
#include "home/home_page_controller.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace zavoriz::testing {

template <typename T> void settleFuture(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    watcher.setFuture(future);
    while (!watcher.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QCoreApplication::processEvents();
}

inline void spinEvents(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

class EditorHarness {
public:
    explicit EditorHarness(const std::vector<ZavorizWidget> &widgets)
    {
        const QString dir = m_dir.path();
        m_repository = DashboardRepository([dir] { return QtFuture::makeReadyFuture(dir); });
        m_repository.writeSingleDashboard(QStringLiteral("Main"), widgets).waitForFinished();
        // Registering starts the controller, which loads the dashboards; a second load or a
        // switch started beside it could be overtaken by it and report done too early.
        home = &registry.registerNow<HomePageController>(std::make_shared<HomePageController>(m_repository));
        // The editors save through the dashboards' state, as in the app.
        registry.registerNow<DashboardState>(std::shared_ptr<DashboardState>(std::shared_ptr<void>(), home));
        const QDeadlineTimer deadline(10000);
        while ((home->isLoading() || home->currentDashboard() != QStringLiteral("Main")) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::processEvents();
    }
    ~EditorHarness() { registry.clear(); }

    // The widget as the dashboard file holds it now (after the pending saves).
    std::optional<ZavorizWidget> stored(const QString &id)
    {
        spinEvents();
        for (const ZavorizWidget &w : m_repository.getDashboardWidgets(QStringLiteral("Main")).result())
            if (w.id == id)
                return w;
        return std::nullopt;
    }

    // From now on no dashboard file can be written: a plain file stands where the dashboards
    // folder was (a read-only folder would not stop a test run by root). The open dashboard
    // keeps its widgets in memory.
    void makeDashboardsUnwritable()
    {
        const QString folder = m_dir.filePath(QStringLiteral("dashboards"));
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        blocker.open(QIODevice::WriteOnly);
    }

    template <typename T> T &addController(std::shared_ptr<T> controller, const QString &id)
    {
        return dynamic_cast<T &>(
            registry.registerNow<AbstractZavorizWidgetController>(std::static_pointer_cast<AbstractZavorizWidgetController>(controller), id));
    }

    ServiceRegistry registry;
    HomePageController *home = nullptr;

private:
    QTemporaryDir m_dir;
    DashboardRepository m_repository;
};

}  // namespace zavoriz::testing
