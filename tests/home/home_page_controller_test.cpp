#include "home/home_page_controller.h"

#include "common_components/abstract_zavoriz_widget_controller.h"
#include "home/home_test_widgets.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QRegularExpression>
#include <QSet>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zavoriz {
namespace {

using testing::dashboardTestWidget;

// Waits on the UI thread, letting the controller's continuations run.
template <typename T> void settleOn(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    watcher.setFuture(future);
    // A plain blocking wait would deadlock on any continuation that needs this thread's event
    // loop, so events are processed until the watcher has seen the end.
    while (!watcher.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // One more pass handles what was queued while the future was finishing, so the checks that
    // follow see its effects.
    QCoreApplication::processEvents();
}

// Settling first means result() has nothing left to wait for. A failed future throws its exception
// here, which fails the calling test.
template <typename T> T settledResult(QFuture<T> future)
{
    settleOn(future);
    return future.result();
}

// Settling does not throw, so the outcome is read afterwards: waitForFinished() rethrows the
// exception stored in the future. Any exception counts, so a test that cares about the message has
// to check the log as well.
template <typename T> bool failed(QFuture<T> future)
{
    settleOn(future);
    try {
        future.waitForFinished();
    } catch (...) {
        return true;
    }
    return false;
}

// Replaces the fetch with one the test controls, while the base class keeps its own handling
// around it. The counters tell a refresh, which only fetches, from handing the record back through
// updateWidget.
class CountingWidgetController final : public AbstractZavorizWidgetController {
public:
    using AbstractZavorizWidgetController::AbstractZavorizWidgetController;
    // Raised before the outcome is chosen, so held and failing fetches count too.
    int fetches = 0;
    int recordUpdates = 0; // updateWidget calls: each takes the record's time range up again
    QString failure;   // not empty: the fetch fails with this error
    bool holdFetches = false; // fetches stay open until finishHeldFetches()
    void finishHeldFetches()
    {
        // The list is emptied before the first promise finishes, because finishing can run
        // continuations that start new held fetches. Those land in the fresh m_held and wait for
        // the next call instead of changing the list being walked.
        for (const std::shared_ptr<QPromise<void>> &held : std::exchange(m_held, {}))
            held->finish();
    }

    QFuture<void> updateWidget(const ZavorizWidget &widget) override
    {
        ++recordUpdates;
        // The base implementation still runs, so counting does not change what an update does.
        return AbstractZavorizWidgetController::updateWidget(widget);
    }

protected:
    QFuture<void> fetchData(quint64) override
    {
        ++fetches;
        // Holding is checked before failure, so with both set the fetch stays open and then ends
        // without an error.
        if (holdFetches) {
            // QPromise cannot be copied, so it is shared: m_held keeps it alive after this
            // function returns. A promise destroyed unfinished would cancel its future, and the
            // refresh would no longer look like one under way.
            auto held = std::make_shared<QPromise<void>>();
            held->start();
            m_held.push_back(held);
            return held->future();
        }
        if (!failure.isEmpty())
            return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error(failure.toStdString())));
        return QtFuture::makeReadyFuture();
    }

private:
    std::vector<std::shared_ptr<QPromise<void>>> m_held;
};

// Each test gets its own temporary folder, repository and controller, so no dashboard file carries
// over from one test to the next.
class HomePage : public ::testing::Test {
protected:
    HomePage()
    {
        const QString dir = m_dir.path();
        // The flag is read each time the repository asks for its folder, not once at construction.
        // A test can therefore load normally and make the folder unavailable afterwards.
        m_repository = DashboardRepository([this, dir] {
            if (m_settingsUnavailable)
                return QtFuture::makeExceptionalFuture<QString>(
                    std::make_exception_ptr(std::runtime_error("settings folder unavailable")));
            return QtFuture::makeReadyFuture(dir);
        });
        // The lookup runs at call time, so controllers put in the map after construction are
        // found. It hands out a plain pointer that the map still owns, and nullptr for an id
        // nobody registered.
        m_controller = std::make_unique<HomePageController>(m_repository, [this](const QString &id) -> AbstractZavorizWidgetController * {
            auto found = m_widgetControllers.find(id);
            return found == m_widgetControllers.end() ? nullptr : found->second.get();
        });
    }
    // For "run" this gives dashboards/run.json inside the temporary folder.
    QString file(const QString &name) const { return QDir(m_dir.path()).filePath("dashboards/" + name + ".json"); }
    // Reads through the repository rather than the controller, so a change that was only made in
    // memory does not show up here.
    std::vector<ZavorizWidget> stored(const QString &name) const { return m_repository.getDashboardWidgets(name).result(); }
    // Blocks until the write is done, so the file is there before the test loads the dashboards.
    void store(const QString &name, std::vector<ZavorizWidget> widgets) const
    {
        m_repository.writeSingleDashboard(name, widgets).waitForFinished();
    }
    // Writes the bytes as they are, for content the repository would not produce itself.
    void writeRaw(const QString &name, const QByteArray &text) const
    {
        // QFile::open does not create folders, and no dashboard may have been stored yet.
        QDir().mkpath(QFileInfo(file(name)).absolutePath());
        QFile f(file(name));
        // ASSERT_TRUE returns from this helper only, not from the test that called it, which is
        // also why the helper returns void.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Keeps the widgets' order, so comparing two lists also checks the order.
    static QStringList ids(const std::vector<ZavorizWidget> &widgets)
    {
        QStringList out;
        for (const ZavorizWidget &w : widgets)
            out << w.id;
        return out;
    }
    static QStringList sorted(QStringList names)
    {
        names.sort();
        return names;
    }

    QTemporaryDir m_dir;
    bool m_settingsUnavailable = false;   // the settings folder cannot be found
    DashboardRepository m_repository;
    std::map<QString, std::unique_ptr<CountingWidgetController>> m_widgetControllers;
    // Declared last and so destroyed first, while the widget controllers its lookup points to and
    // the temporary folder still exist.
    std::unique_ptr<HomePageController> m_controller;
};

TEST_F(HomePage, FirstStartMakesTheDefaultDashboardWithTheWelcomeWidget)
{
    // The controller counts as loading from construction on, before the first load is asked for.
    EXPECT_TRUE(m_controller->isLoading());
    settleOn(m_controller->loadDashboards());
    EXPECT_FALSE(m_controller->isLoading());
    EXPECT_EQ(m_controller->dashboards(), QStringList{"default"});
    EXPECT_EQ(m_controller->currentDashboard(), "default");
    ASSERT_EQ(m_controller->widgets().size(), 1u);
    const ZavorizWidget &welcome = m_controller->widgets()[0];
    EXPECT_EQ(welcome.name, "Welcome");
    EXPECT_EQ(welcome.type, ZavorizWidgetType::Onboarding);
    EXPECT_EQ((std::tuple{welcome.x, welcome.y, welcome.width, welcome.height}), (std::tuple{0, 0, 4, 4}));
    // The welcome widget is saved as well as shown, under the same id.
    EXPECT_EQ(ids(stored("default")), ids(m_controller->widgets()));
}

TEST_F(HomePage, AnUnreadableDashboardOpensEmptyAndIsKeptAtTheNextSave)
{
    // Valid JSON, but an object where a list of widgets belongs.
    writeRaw("run", "{}");
    // The second dashboard keeps the welcome widget out of this test, since that is put on a lone
    // empty dashboard when signed out.
    store("ride", {dashboardTestWidget("r")});
    settleOn(m_controller->loadDashboards());
    settleOn(m_controller->switchToDashboard("run"));
    EXPECT_EQ(m_controller->currentDashboard(), "run");
    EXPECT_TRUE(m_controller->widgets().empty());
    // Adding a widget is the first save after the unreadable file was opened. It has to move the
    // old text to run.json.bak before writing the new list.
    settleOn(m_controller->addWidget(dashboardTestWidget("a")));
    QFile backup(file("run") + ".bak");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), "{}");
    EXPECT_EQ(ids(stored("run")), QStringList{"a"});
}

TEST_F(HomePage, SignedOutLoneEmptyDashboardShowsTheWelcomeWidget)
{
    // No account is set on the controller, which counts as signed out.
    store("solo", {});
    settleOn(m_controller->loadDashboards());
    ASSERT_EQ(m_controller->widgets().size(), 1u);
    EXPECT_EQ(m_controller->widgets()[0].type, ZavorizWidgetType::Onboarding);
    EXPECT_EQ(stored("solo").size(), 1u);
}

TEST_F(HomePage, SignedInOrWithTwoDashboardsAnEmptyDashboardStaysEmpty)
{
    store("solo", {});
    // The same lone empty dashboard as in the signed-out test, with only the sign-in answer
    // changed. It is set before the load because the load decides about the welcome widget.
    m_controller->setAccount([] { return true; }, {});
    settleOn(m_controller->loadDashboards());
    EXPECT_TRUE(m_controller->widgets().empty());
    EXPECT_TRUE(stored("solo").empty());
}

TEST_F(HomePage, OpensTheFirstDashboardWhenTheCurrentOneIsGone)
{
    // This is the only dashboard file, so there is no "default" to open.
    store("only", {dashboardTestWidget("o")});
    settleOn(m_controller->loadDashboards());
    EXPECT_EQ(m_controller->currentDashboard(), "only");
    EXPECT_EQ(ids(m_controller->widgets()), QStringList{"o"});
}

TEST_F(HomePage, ModifyMovesTheWidgetToTheEnd)
{
    store("d", {dashboardTestWidget("a"), dashboardTestWidget("b")});
    settleOn(m_controller->loadDashboards());
    settleOn(m_controller->addWidget(dashboardTestWidget("c")));
    ASSERT_EQ(ids(m_controller->widgets()), (QStringList{"a", "b", "c"}));
    // Shares its id with the stored widget but not its name, so the match has to be made by id.
    ZavorizWidget changed = dashboardTestWidget("a");
    changed.name = "Changed";
    settleOn(m_controller->modifyWidget(changed));
    // The changed widget leaves its place and is appended: a, b, c becomes b, c, a, on screen and
    // in the file alike.
    EXPECT_EQ(ids(m_controller->widgets()), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(ids(stored("d")), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(stored("d").back().name, "Changed");
    settleOn(m_controller->removeWidget(changed));
    EXPECT_EQ(ids(stored("d")), (QStringList{"b", "c"}));
}

// A widget exported from the open dashboard and imported into it again (or added without an id)
// gets an id of its own: two widgets of one id were edited and removed as one, so removing the
// imported copy removed the original too.
TEST_F(HomePage, AnAddedWidgetWhoseIdTheDashboardHoldsGetsItsOwn)
{
    store("d", {dashboardTestWidget("a"), dashboardTestWidget("b")});
    settleOn(m_controller->loadDashboards());
    ZavorizWidget imported = dashboardTestWidget("a");
    imported.name = "Imported";
    // The future carries the widget as it was added, and the new id can only be learned from
    // there. The caller's own copy still says "a".
    const ZavorizWidget added = settledResult(m_controller->addWidget(imported));
    EXPECT_NE(added.id, "a");
    EXPECT_FALSE(added.id.isEmpty());
    EXPECT_EQ(added.name, "Imported");
    EXPECT_EQ(ids(stored("d")), (QStringList{"a", "b", added.id}));
    // With its own id the copy can be removed while the original "a" stays.
    settleOn(m_controller->removeWidget(added));
    EXPECT_EQ(ids(stored("d")), (QStringList{"a", "b"}));
    ZavorizWidget unnamed = dashboardTestWidget("");
    EXPECT_FALSE(settledResult(m_controller->addWidget(unnamed)).id.isEmpty());
    // A widget of a new id keeps it, as the exported widget imported into another dashboard does.
    EXPECT_EQ(settledResult(m_controller->addWidget(dashboardTestWidget("c"))).id, "c");
}

// A hand-edited file whose widgets have no id, or share one, opens with one id per widget:
// removing one of them leaves the others, and a widget that did not read keeps its stored form.
TEST_F(HomePage, OpenedWidgetsWithoutOrSharingAnIdEachGetTheirOwn)
{
    // Five widgets: two without an id, two sharing "x", and one whose maxItems is text instead of
    // a number and so does not read.
    writeRaw("hand",
             R"([{"type": "queryValue", "name": "Calories"}, {"type": "queryValue", "name": "Distance"},
        {"type": "queryValue", "name": "Pace", "id": "x"}, {"type": "queryValue", "name": "Power", "id": "x"},
        {"type": "trainingList", "name": "Broken", "maxItems": "7"}])");
    settleOn(m_controller->loadDashboards());
    const QStringList opened = ids(m_controller->widgets());
    ASSERT_EQ(opened.size(), 5);
    EXPECT_EQ(QSet<QString>(opened.begin(), opened.end()).size(), 5);
    EXPECT_FALSE(opened.contains(QString()));
    // The first holder of a shared id keeps it, and the later one is given a new id.
    EXPECT_EQ(opened[2], "x");
    // Copied rather than referenced, because the removal changes the list it comes from.
    const ZavorizWidget first = m_controller->widgets()[0];
    settleOn(m_controller->removeWidget(first));
    QStringList names;
    for (const ZavorizWidget &w : stored("hand"))
        names << w.name;
    // The broken widget reads back under the fallback name, while the raw file checked below still
    // holds its own name and its maxItems text.
    EXPECT_EQ(names, (QStringList{"Distance", "Pace", "Power", ZavorizWidget::fallbackName}));
    QFile saved(file("hand"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains(R"("name":"Broken","maxItems":"7")"));
}

TEST_F(HomePage, CopyGoesBelowEveryWidgetWithANewId)
{
    store("d", {dashboardTestWidget("a", ZavorizWidgetType::Graph, 2, 5, 3, 4), dashboardTestWidget("b", ZavorizWidgetType::Graph, 0, 0, 2, 2)});
    settleOn(m_controller->loadDashboards());
    // This widget is not on the dashboard: copying takes the record it is given, wherever that
    // comes from.
    ZavorizWidget run = dashboardTestWidget("r", ZavorizWidgetType::QueryValue, 3, 1, 2, 3);
    run.name = "Run";
    settleOn(m_controller->copyWidget(run));
    const ZavorizWidget &copy = m_controller->widgets().back();
    EXPECT_EQ(copy.name, "Copy of Run");
    EXPECT_NE(copy.id, "r");
    // The lowest edge is that of "a", 5 + 4 = 9, against 0 + 2 = 2 for "b". The copy therefore
    // starts at column 0, row 9, and keeps its size of 2 by 3 but not its old place at 3, 1.
    EXPECT_EQ((std::tuple{copy.x, copy.y, copy.width, copy.height}), (std::tuple{0, 9, 2, 3}));
    EXPECT_EQ(stored("d").size(), 3u);
}

TEST_F(HomePage, RemovingTheOpenDashboardOpensTheNextFirst)
{
    store("A", {dashboardTestWidget("a")});
    store("B", {dashboardTestWidget("b")});
    store("C", {});
    settleOn(m_controller->loadDashboards());
    // The listing order is taken from the controller instead of being assumed, and the expected
    // next dashboard is worked out from it.
    const QStringList order = m_controller->dashboards();
    settleOn(m_controller->switchToDashboard("A"));
    settleOn(m_controller->removeDashboard("A"));
    QStringList rest = order;
    rest.removeAll("A");
    EXPECT_EQ(m_controller->dashboards(), rest);
    EXPECT_EQ(m_controller->currentDashboard(), rest.first());
    EXPECT_FALSE(QFileInfo::exists(file("A")));
    // The last one stays.
    settleOn(m_controller->removeDashboard(rest.first()));
    // One dashboard is left by now, so this request must change nothing.
    settleOn(m_controller->removeDashboard(m_controller->dashboards().first()));
    EXPECT_EQ(m_controller->dashboards().size(), 1u);
}

TEST_F(HomePage, RenameKeepsThePlaceAndFollowsTheOpenDashboard)
{
    store("A", {dashboardTestWidget("a")});
    store("B", {dashboardTestWidget("b")});
    settleOn(m_controller->loadDashboards());
    settleOn(m_controller->switchToDashboard("A"));
    // Remembered before the renames, since the new name has to appear at this same index and not
    // at the end of the list.
    const qsizetype place = m_controller->dashboards().indexOf("A");
    settleOn(m_controller->renameDashboard("A", "B"));   // taken: nothing
    // Renaming to the same name must not end in deleting the file, which the next check would
    // show.
    settleOn(m_controller->renameDashboard("A", "A"));
    EXPECT_TRUE(QFileInfo::exists(file("A")));
    settleOn(m_controller->renameDashboard("A", "Z"));
    EXPECT_EQ(m_controller->dashboards().indexOf("Z"), place);
    EXPECT_EQ(m_controller->currentDashboard(), "Z");
    EXPECT_FALSE(QFileInfo::exists(file("A")));
    // The widgets move to the new file along with the name.
    EXPECT_EQ(ids(stored("Z")), QStringList{"a"});
}

TEST_F(HomePage, UnusableNamesChangeNothing)
{
    settleOn(m_controller->loadDashboards());
    // Names with path separators could point outside the dashboards folder, and "bell\a" holds a
    // control character. Each is refused through a failed future.
    EXPECT_TRUE(failed(m_controller->addDashboard("../x")));
    EXPECT_TRUE(failed(m_controller->renameDashboard("default", "a/b")));
    EXPECT_TRUE(failed(m_controller->addDashboard(QString("bell\a"))));
    EXPECT_EQ(m_controller->dashboards(), QStringList{"default"});
    EXPECT_EQ(m_controller->currentDashboard(), "default");
    // Asks the repository too, so a stray file would be noticed even if the controller's own list
    // had not changed.
    EXPECT_EQ(sorted(m_repository.listDashboards().result()), QStringList{"default"});
}

TEST_F(HomePage, ImportedDashboardsKeepFreeIdsAndRenewTakenOnes)
{
    store("home", {dashboardTestWidget("taken")});
    settleOn(m_controller->loadDashboards());
    // "taken" is already used on another dashboard, the empty id has to be filled in, and "own" is
    // free. The second entry reuses the name of a stored dashboard.
    DashboardList imported{{"Run", {dashboardTestWidget("taken"), dashboardTestWidget(""), dashboardTestWidget("own")}},
                           {"home", {dashboardTestWidget("x")}}};
    settleOn(m_controller->addDashboards(imported));
    // The import also opens the dashboard it added.
    EXPECT_EQ(m_controller->currentDashboard(), "Run");
    const QStringList runIds = ids(stored("Run"));
    ASSERT_EQ(runIds.size(), 3);
    // A new id is "[#", five lowercase hex digits and "]", such as [#0a1f3].
    const QRegularExpression shortId("^\\[#[0-9a-f]{5}\\]$");
    EXPECT_TRUE(shortId.match(runIds[0]).hasMatch()) << runIds[0].toStdString();
    EXPECT_TRUE(shortId.match(runIds[1]).hasMatch()) << runIds[1].toStdString();
    EXPECT_EQ(runIds[2], "own");
    EXPECT_EQ(ids(stored("home")), QStringList{"taken"});   // an existing name is passed over
}

TEST_F(HomePage, AddsAWidgetToAClosedDashboardBelowItsWidgets)
{
    store("home", {dashboardTestWidget("h")});
    store("other", {dashboardTestWidget("o", ZavorizWidgetType::Graph, 0, 2, 4, 3)});
    settleOn(m_controller->loadDashboards());
    // Opening "home" makes sure "other" is closed, since a closed dashboard is changed in its file
    // only.
    settleOn(m_controller->switchToDashboard("home"));
    // The widget's map may come wrapped under "answer", as here, or bare, as in the call for
    // "home" below.
    const Value answer = Value::map({{"answer", dashboardTestWidget("new", ZavorizWidgetType::Graph, 5, 5, 2, 2).toMap()}});
    settleOn(addWidgetToDashboardFile(*m_controller, answer, "other"));
    const std::vector<ZavorizWidget> other = stored("other");
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[1].id, "new");
    // The row is the bottom edge of "o", 2 + 3 = 5. The widget asked for column 5, row 5, so it is
    // column 0 that shows its own place was given up.
    EXPECT_EQ((std::pair{other[1].x, other[1].y}), (std::pair<qint64, qint64>{0, 5}));
    // The open dashboard keeps the widget's own place.
    settleOn(addWidgetToDashboardFile(*m_controller, dashboardTestWidget("mine", ZavorizWidgetType::Graph, 5, 5).toMap(), "home"));
    EXPECT_EQ(m_controller->widgets().back().x, 5);
    EXPECT_EQ(ids(stored("home")), (QStringList{"h", "mine"}));
    // A number is neither form of widget map, so the future fails.
    EXPECT_TRUE(failed(addWidgetToDashboardFile(*m_controller, Value(3), "home")));
}

TEST_F(HomePage, LeavingEditModeSavesAndClosesThePanels)
{
    store("d", {dashboardTestWidget("a")});
    settleOn(m_controller->loadDashboards());
    m_controller->setEditing(true);
    m_controller->openAddWidgetPanel();
    // While editing, a move changes the widget in memory only, and the file still has column 0 on
    // the next line.
    m_controller->updateWidget(dashboardTestWidget("a", ZavorizWidgetType::QueryValue, 3, 4));
    EXPECT_EQ(stored("d")[0].x, 0);
    // Starts the save, but the test gets no future to wait on. It settles a later repository
    // request instead.
    m_controller->setEditing(false);
    EXPECT_FALSE(m_controller->isAddWidgetPanelOpen());
    settleOn(m_repository.listDashboards());   // the save was asked first
    EXPECT_EQ(stored("d")[0].x, 3);
}

TEST_F(HomePage, RefreshAsksEveryRegisteredControllerToFetch)
{
    const ZavorizWidget graph = dashboardTestWidget("g", ZavorizWidgetType::Graph);
    const ZavorizWidget welcome = dashboardTestWidget("w", ZavorizWidgetType::Onboarding);
    // Registered before the load, so the fetch made on opening is counted as well.
    m_widgetControllers["g"] = std::make_unique<CountingWidgetController>(graph);
    m_widgetControllers["w"] = std::make_unique<CountingWidgetController>(welcome);
    // The third widget has no controller. The lookup gives nullptr for it, and the refresh must
    // pass over it and still finish.
    store("d", {graph, welcome, dashboardTestWidget("unregistered")});
    settleOn(m_controller->loadDashboards());
    settleOn(m_controller->reloadWidgetQueries());
    EXPECT_EQ(m_widgetControllers["g"]->fetches, 2);   // on opening, and now
    // A welcome widget has no data to load, so its fetch is never reached, neither on opening nor
    // on refresh.
    EXPECT_EQ(m_widgetControllers["w"]->fetches, 0);
}

// A refresh (a changed store, say a tag added from a calendar's day menu) fetches again what each
// widget shows: it does not hand the record back, which would move a calendar the athlete had
// paged to another month back to the record's own.
TEST_F(HomePage, ARefreshFetchesWithoutTakingTheRecordUpAgain)
{
    const ZavorizWidget calendar = dashboardTestWidget("c", ZavorizWidgetType::BasicCalendar);
    m_widgetControllers["c"] = std::make_unique<CountingWidgetController>(calendar);
    store("d", {calendar});
    settleOn(m_controller->loadDashboards());
    CountingWidgetController &widget = *m_widgetControllers["c"];
    // Counts are taken after the load, so the checks below measure the refreshes alone.
    const int fetches = widget.fetches;
    const int updates = widget.recordUpdates;
    settleOn(m_controller->reloadWidgetQueries());
    EXPECT_EQ(widget.fetches, fetches + 1);
    EXPECT_EQ(widget.recordUpdates, updates);
    const quint64 before = widget.fetchNumber();
    m_controller->handleStoreChanged();
    // Checked without settling: the fetch has already started when handleStoreChanged returns.
    EXPECT_EQ(widget.fetches, fetches + 2);
    EXPECT_EQ(widget.recordUpdates, updates);
    EXPECT_GT(widget.fetchNumber(), before); // an answer of an older fetch is dropped
}

TEST_F(HomePage, StoreChangesDuringARefreshMakeOneMoreRefreshAfterIt)
{
    const ZavorizWidget graph = dashboardTestWidget("g", ZavorizWidgetType::Graph);
    m_widgetControllers["g"] = std::make_unique<CountingWidgetController>(graph);
    store("d", {graph});
    settleOn(m_controller->loadDashboards());
    CountingWidgetController &widget = *m_widgetControllers["g"];
    const int opened = widget.fetches;
    // Set after the load, so the opening fetch has ended and only the refreshes below stay open.
    widget.holdFetches = true;

    m_controller->handleStoreChanged();
    EXPECT_EQ(widget.fetches, opened + 1);
    // Two changes arrive while the first refresh is open, and together they must lead to one
    // further refresh, not two.
    m_controller->handleStoreChanged();
    m_controller->handleStoreChanged();
    EXPECT_EQ(widget.fetches, opened + 1); // waits for the refresh under way

    widget.finishHeldFetches();
    // The follow-up starts from a continuation, so the event loop has to run before it is seen;
    // the wait gives up after 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget.fetches == opened + 2; }, 5000));
    widget.finishHeldFetches();
    // Gives a wrongly queued third refresh the chance to start before the count is checked again.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.fetches, opened + 2);

    // With nothing under way, a change starts its refresh at once again.
    m_controller->handleStoreChanged();
    EXPECT_EQ(widget.fetches, opened + 3);
    // Ends the last open fetch, so the test does not leave a refresh waiting.
    widget.finishHeldFetches();
}

TEST_F(HomePage, DashboardsThatCannotBeListedAreLoggedAndTheLoadEnds)
{
    m_settingsUnavailable = true;
    const zavoriz::testing::LogCapture log;
    // The error reaches the caller as well as the log, and the loading state must still end.
    EXPECT_TRUE(failed(m_controller->loadDashboards()));
    EXPECT_FALSE(m_controller->isLoading());
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading dashboards: settings folder unavailable")))
        << log.messages().join('\n').toStdString();
}

TEST_F(HomePage, ADashboardThatCannotBeOpenedKeepsTheShownOne)
{
    store("ride", {dashboardTestWidget("r")});
    store("run", {dashboardTestWidget("a")});
    settleOn(m_controller->loadDashboards());
    const QString shown = m_controller->currentDashboard();
    // Which dashboard opens first depends on the listing order, so the test switches to whichever
    // one is not shown.
    const QString other = shown == "ride" ? QStringLiteral("run") : QStringLiteral("ride");
    const QStringList shownIds = ids(m_controller->widgets());
    // Set after a successful load, so it is the switch that fails.
    m_settingsUnavailable = true;
    const zavoriz::testing::LogCapture log;
    settleOn(m_controller->switchToDashboard(other));
    EXPECT_TRUE(log.contains(QStringLiteral("Error switching to dashboard %1: settings folder unavailable").arg(other)))
        << log.messages().join('\n').toStdString();
    // Name, widgets and loading state are all checked, because a switch that stopped halfway could
    // leave them disagreeing.
    EXPECT_EQ(m_controller->currentDashboard(), shown);
    EXPECT_EQ(ids(m_controller->widgets()), shownIds);
    EXPECT_FALSE(m_controller->isLoading());
}

TEST_F(HomePage, AWidgetWhoseRefreshFailsIsLoggedByName)
{
    ZavorizWidget graph = dashboardTestWidget("g", ZavorizWidgetType::Graph);
    graph.name = QStringLiteral("Weekly load");
    m_widgetControllers["g"] = std::make_unique<CountingWidgetController>(graph);
    // The fetch on opening fails too, and the load must still get through. The log capture is made
    // after it, for the refresh.
    m_widgetControllers["g"]->failure = QStringLiteral("query failed");
    store("d", {graph});
    settleOn(m_controller->loadDashboards());
    const zavoriz::testing::LogCapture log;
    settleOn(m_controller->reloadWidgetQueries());
    EXPECT_TRUE(log.contains(QStringLiteral("Error refreshing data for widget Weekly load: query failed")))
        << log.messages().join('\n').toStdString();
    // A failed fetch leaves the stored dashboard as it was.
    EXPECT_EQ(ids(stored("d")), QStringList{"g"});
}

TEST(HomePageDimensions, FitsTheWidthIntoTheColumns)
{
    // The width is kept between 1 and the number of columns: 6 in 4 columns becomes 4, and 0
    // becomes 1. The height of 3 passes through unchanged.
    EXPECT_EQ(HomePageController::getResponsiveDimensions(dashboardTestWidget("a", ZavorizWidgetType::Graph, 0, 0, 6, 3), 4),
              (std::pair<qint64, qint64>{4, 3}));
    EXPECT_EQ(HomePageController::getResponsiveDimensions(dashboardTestWidget("a", ZavorizWidgetType::Graph, 0, 0, 0, 3), 4),
              (std::pair<qint64, qint64>{1, 3}));
}

}  // namespace
}  // namespace zavoriz
