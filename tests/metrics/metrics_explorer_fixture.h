/*
 * ExplorerWorld opens and fills the database in its constructor, then builds the stores and the
 * home controller on one settings path. A test takes services() from it, hands them to a
 * controller and waits with settled() for the answers. The services hold plain pointers and a
 * captured this, so the world must outlive each controller made from them. The free functions
 * build dates, ranges, metrics and filters that match the rows the world inserts.
 */
#pragma once

// A real database made through the migrations with daily training sessions of two
// integrations, the real metric query behind a counting wrapper, saved views in a temporary
// settings folder and preferences in a temporary ini: what the explorer's tests share.

#include "common_components/toast_service.h"
#include "core/zavoriz_metric_query.h"
#include "data/database.h"
#include "home/home_page_controller.h"
#include "metrics/file_saved_views_repository.h"
#include "metrics/metrics_page_controller.h"
#include "platform/preferences_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace zavoriz::testing {

// Waits on the UI thread, letting the controllers' continuations run.
template <typename T> QFuture<T> settled(QFuture<T> future)
{
    // Blocking on the future would stop the event loop that the continuations need, so the loop is
    // run until the watcher reports the end. A failed future ends the wait as well; its exception
    // appears only when the caller asks for the result.
    QFutureWatcher<T> watcher;
    watcher.setFuture(future);
    while (!watcher.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // One more round, for work queued by the finishing itself.
    QCoreApplication::processEvents();
    return future;
}

// Day 0 is 1 March 2024, in local time.
inline QDateTime exploreDay(int day, int hour = 0)
{
    return QDateTime(QDate(2024, 3, 1).addDays(day), QTime(hour, 0), Qt::LocalTime);
}

// The first 20 days of March 2024 as a custom range.
inline ZavorizWidgetTimeRange exploreRange(int firstDay = 0, int days = 20)
{
    // The end is the last millisecond of the last day: exploreRange(3, 4) runs from 4 March 00:00
    // to 7 March 23:59:59.999.
    return ZavorizWidgetTimeRange{exploreDay(firstDay), exploreDay(firstDay + days).addMSecs(-1),
                                  ZavorizWidgetTimeRangeQuickSelection::Custom};
}

class ExplorerWorld {
public:
    static constexpr int garminDays = 20;   // one garmin session a day
    static constexpr int polarDays = 10;    // one polar session every other day

    ExplorerWorld()
    {
        database = std::make_unique<ZavorizDatabase>(dataDir.path());
        database->open().waitForFinished();
        // Sessions are inserted with device_id 1, so this row comes first.
        database->execute("INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES (1, 's', "
                          "'garmin', 'fr', 'watch')")
            .waitForFinished();
        // Calories tell the rows apart: garmin has 300 to 319, polar 500 to 518 on the even days.
        for (int day = 0; day < garminDays; ++day) {
            addSession(QStringLiteral("g%1").arg(day), "garmin", exploreDay(day, 7), 300 + day);
            if (day % 2 == 0)
                addSession(QStringLiteral("p%1").arg(day), "polar", exploreDay(day, 18), 500 + day);
        }
        context.database = database.get();
        context.trainingZones = TrainingZones::defaults();
        const QString settings = settingsPath();
        savedViews = std::make_unique<FileSavedViewsRepository>([settings] { return QtFuture::makeReadyFuture(settings); });
        preferences = std::make_unique<QSettingsPreferencesStore>(QDir(dataDir.path()).filePath("prefs.ini"));
        dashboards = DashboardRepository([settings] { return QtFuture::makeReadyFuture(settings); });
        home = std::make_unique<HomePageController>(dashboards);
    }

    // Queries a test did not wait for must end before the database goes.
    ~ExplorerWorld()
    {
        // waitForFinished() rethrows a query's exception, and one that left a destructor would end
        // the process. The members, the database among them, are destroyed only after this body.
        for (QFuture<ValueList> &rows : running) {
            try {
                rows.waitForFinished();
            } catch (...) {
            }
        }
    }

    void addSession(const QString &id, const char *integration, const QDateTime &start, qint64 calories)
    {
        database
            ->execute("INSERT INTO training_sessions (id, type, integration, start_time, end_time, device_id, "
                      "calories_total) VALUES (?, 'running', ?, ?, ?, 1, ?)",
                      {id, QString::fromLatin1(integration), start, start.addSecs(3600), calories})
            .waitForFinished();
    }

    // This subfolder is not created here; whoever writes first has to make it.
    QString settingsPath() const { return QDir(settingsDir.path()).filePath("settings"); }
    QString savedViewsFile() const { return QDir(settingsPath()).filePath("saved_views.json"); }

    // The real query, counted.
    MetricsPageServices services()
    {
        MetricsPageServices s;
        s.query = [this](const QStringList &variables, const DateTimeRange &range, const std::optional<ZavorizFilters> &filters) {
            ++queries;
            MetricQueryOptions options;
            options.filters = filters;
            // Rows stay as the query gives them, so tests can count one per session.
            options.performDateCombining = false;
            QFuture<ValueList> rows = zavorizMetricQuery(context, variables, range, options);
            running.push_back(rows);
            return rows;
        };
        s.savedViews = savedViews.get();
        s.preferences = preferences.get();
        s.toasts = &toasts;
        s.homePage = [this] { return home.get(); };
        return s;
    }

    // The folders are declared first and so removed last, after the database and the stores that
    // use them.
    QTemporaryDir dataDir;
    QTemporaryDir settingsDir;
    std::unique_ptr<ZavorizDatabase> database;
    MetricQueryContext context;
    std::atomic<int> queries{0};
    std::vector<QFuture<ValueList>> running;   // UI thread
    std::unique_ptr<FileSavedViewsRepository> savedViews;
    std::unique_ptr<QSettingsPreferencesStore> preferences;
    ToastService toasts;
    DashboardRepository dashboards;
    std::unique_ptr<HomePageController> home;
};

inline ZavorizVariable exploreVariable(const QString &key, const QString &variable)
{
    ZavorizVariable v = MetricsPageController::newVariable(key);
    v.variable = variable;
    return v;
}

inline ZavorizFilter caloriesAbove(int calories)
{
    // The threshold is part of the id, so filters with different limits never compare equal.
    return ZavorizFilter(QStringLiteral("garmin.training.calories"), QuerableItemFilterComparison::MoreThan,
                         {Value(QString::number(calories))}, QStringLiteral("f%1").arg(calories));
}

}  // namespace zavoriz::testing
