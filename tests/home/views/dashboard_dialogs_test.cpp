// The dashboard dialogs and side panels as real widgets: top actions, rename, the two imports,
// the new-dashboard form, the add-widget and edit-widget panels, the export's save, and the
// widget editors' filter and time-range sections.
#include "home/dashboard/views/dashboard_dialogs.h"
#include "home/dashboard/views/premade_dashboard_picker.h"
#include "home/export/dashboard_export.h"
#include "home/export/views/export_dialogs.h"
#include "home/home_page_controller.h"
#include "home/import/views/import_dashboard_dialog.h"
#include "home/import/views/import_widget_dialog.h"
#include "home/import/views/json_import_pane.h"
#include "home/views/add_dashboard_dialog_content.h"
#include "home/views/home_page.h"
#include "home/views/home_page_top_actions.h"
#include "home/widget_add/views/home_page_add_widget_panel.h"
#include "home/widget_edit/views/edit_widget_panel.h"
#include "home/widgets/calendar/views/basic_calendar_editor.h"

#include "agent/api/chat_qanda.h"
#include "platform/http_client.h"
#include "core/service_registry.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_tabs.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "common_components/widget_editor/views/widget_header_editor.h"
#include "fakes/fake_backend.h"
#include "filter/views/filter_input.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "home/home_test_widgets.h"
#include "platform/file_dialogs.h"
#include "support/layout_audit.h"
#include "support/log_capture.h"
#include "support/test_support.h"
#include "utils/future_chain.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QRadioButton>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPromise>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantAnimation>

#include <optional>
#include <stdexcept>

namespace zavoriz {
namespace {

using testing::dashboardTestWidget;

// Lets the side panel finish sliding in.
void waitForSlide(HomePage &page)
{
    // Does nothing when the page has no slide or the slide is already over, since waiting for a
    // signal that has passed would use up the full timeout.
    if (QVariantAnimation *slide = page.panelSlide();
        slide && slide->state() == QAbstractAnimation::Running) {
        // No events are handled between the check above and this spy, so the end of the slide
        // cannot slip through unseen. The wait gives up after 2000 ms.
        QSignalSpy finished(slide, &QAbstractAnimation::finished);
        finished.wait(2000);
    }
    QCoreApplication::processEvents();
}

// Waits for a future while events keep running, since a step queued to this thread could never run
// if the thread were blocked. It has no time limit, so it should be given only futures that are
// sure to finish.
template <typename T> void settleDialog(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    // The watcher posts an event to this thread when the future ends, and that wakes the loop
    // below from its wait for more events.
    watcher.setFuture(future);
    while (!watcher.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // One more round for events that were posted just as the future finished.
    QCoreApplication::processEvents();
}

// Handling one event often posts another, such as a layout request after a show, so one round is
// not enough. The number of rounds is fixed and no time is waited, so work on other threads needs
// qWaitFor instead.
void pumpEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Types the name into the field's line edit and presses Return there; gives the line edit.
QLineEdit *typeNameAndReturn(QWidget *field, const char *name)
{
    auto *edit = field->findChild<QLineEdit *>();
    // A null result leaves it to the caller to stop the test, because a fatal assertion cannot be
    // used in a function that returns a value.
    if (!edit)
        return nullptr;
    edit->setFocus();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
    pumpEvents();
    return edit;
}

// Sets the theme for one scope. The destructor puts the dark theme back even when a fatal
// assertion leaves the scope early, so one test's light theme cannot leak into the next.
struct DialogTheme {
    explicit DialogTheme(bool dark) { applyApplicationTheme(dark); }
    ~DialogTheme() { applyApplicationTheme(true); }
};

// Answers the open and save dialogs as scripted.
class ScriptedFileDialogs final : public FileDialogs {
public:
    // Empty until a test sets it, which plays the user closing the dialog without a choice. The
    // same goes for savePath.
    std::optional<QStringList> picked;
    std::optional<QString> savePath;
    // Keeps the file name the code proposed, so a test can check it even when the save is then
    // cancelled.
    QString askedName;
    std::optional<QStringList> pickFiles(const QString &, const QStringList &, bool) override
    {
        return picked;
    }
    std::optional<QString> saveFile(const QString &, const QString &suggestedName, const QString &) override
    {
        askedName = suggestedName;
        return savePath;
    }
};

// Runs the dialogs against a real repository in a temporary folder and a real home page
// controller. Tests read results back through the repository, so they see what was stored and not
// only what a widget shows.
class DashboardDialogs : public ::testing::Test {
protected:
    DashboardDialogs()
    {
        // The lambda gets its own copy of the path, so the repository does not depend on the
        // fixture to find its folder.
        const QString dir = m_dir.path();
        m_repository = DashboardRepository([dir] { return QtFuture::makeReadyFuture(dir); });
        m_controller = std::make_unique<HomePageController>(m_repository, [](const QString &id) {
            return ServiceRegistry::instance().find<AbstractZavorizWidgetController>(id);
        });
        // The first callback answers that the user is signed in, and the second, the
        // synchronisation, is left empty. The pull-to-refresh tests set both again with a
        // synchronisation they control.
        m_controller->setAccount([] { return true; }, {});
        m_window.resize(1320, 800);
        m_window.show();
    }
    ~DashboardDialogs() override
    {
        // The registry lives as long as the process. Controllers left there under these widget ids
        // would be found by a later test, still tied to this fixture.
        for (const ZavorizWidget &w : m_controller->widgets())
            ServiceRegistry::instance().unregister<AbstractZavorizWidgetController>(w.id);
        if (m_filesRegistered)
            ServiceRegistry::instance().unregister<FileDialogs>();
        // These registry entries point at the fixture's own controller without owning it, so they
        // have to go before the members are destroyed. The flag limits this to tests that
        // registered them.
        if (m_controllerRegistered) {
            ServiceRegistry::instance().unregister<DashboardState>();
            ServiceRegistry::instance().unregister<HomePageController>();
        }
    }
    // Dashboard "d" holding `widget` alone, loaded by the registry's home-page controller (the
    // editors store through it), shown on a home page with the widget's editor open: `page` and
    // `panel` are set. The controller loads the dashboards when it is registered; a second load
    // here would race with that one (the open that starts first is overtaken and reports done
    // before the widgets are there).
    void openEditorOfOnlyWidget(const ZavorizWidget &widget, HomePage *&page, EditWidgetPanel *&panel)
    {
        // Written and waited for before the controller is registered, because the registration
        // starts the load that has to find this file.
        m_repository.writeSingleDashboard("d", {widget}).waitForFinished();
        // The empty deleter leaves ownership with m_controller. Without it the controller would be
        // deleted twice, by the registry's pointer and by the fixture's.
        ServiceRegistry::instance().registerNow<HomePageController>(
            std::shared_ptr<HomePageController>(m_controller.get(), [](HomePageController *) {}));
        // The same object under a second type, so code that looks up DashboardState and code that
        // looks up HomePageController change one shared state.
        ServiceRegistry::instance().registerNow<DashboardState>(
            std::shared_ptr<DashboardState>(m_controller.get(), [](DashboardState *) {}));
        m_controllerRegistered = true;
        // Both conditions are needed: "not loading" is also true before the load has begun, and
        // the widget count tells the two moments apart.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !m_controller->isLoading() && m_controller->widgets().size() == 1; }, 10000))
            << "the registered controller did not load dashboard d";
        ASSERT_EQ(m_controller->currentDashboard(), "d");
        page = new HomePage(*m_controller, {}, &m_window);
        page->resize(1320, 800);
        page->show();
        // Passes the widget as the controller loaded it, not the argument of this helper, so the
        // editor starts from the stored record.
        page->openWidgetEditor(m_controller->widgets()[0]);
        // The page opens its side panel when the controller tells it of the edit: under load that
        // can take more than a few turns of the event loop.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The cast gives null while there is no side panel or another kind is open, so the
                // wait simply tries again on the next turn. On success it has also filled the
                // caller's `panel`.
                panel = qobject_cast<EditWidgetPanel *>(page->sidePanel());
                return panel && panel->manualEditor();
            },
            10000))
            << "no edit panel; window width " << page->window()->width() << ", widgets "
            << m_controller->widgets().size() << ", mobile layout " << isMobileSize(page);
        pumpEvents(); // the editor takes its widget's state in the turns after it opens
    }
    // Scripted file dialogs, the app's until the test ends.
    ScriptedFileDialogs &registerFileDialogs()
    {
        // m_files is a member of the fixture, so the shared pointer handed to the registry must
        // not delete it. The destructor uses the flag to take the entry out again.
        ServiceRegistry::instance().registerNow<FileDialogs>(
            std::shared_ptr<FileDialogs>(&m_files, [](FileDialogs *) {}));
        m_filesRegistered = true;
        return m_files;
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void openNewDashboardDialogInTheSmallestWindow();
    // The home page shown in `phone`, a phone-size window (420 x 800).
    // The home page in the fixture's window at a desktop size, its dashboards loaded.
    HomePage *showDesktopPage()
    {
        settleDialog(m_controller->loadDashboards());
        // The window owns the page, so tests can keep a plain pointer to it for as long as the
        // fixture lives.
        auto *page = new HomePage(*m_controller, {}, &m_window);
        page->resize(1320, 800);
        page->show();
        return page;
    }
    // `phone` belongs to the caller and owns the page. As a local of the test body it is destroyed
    // before the fixture, and so before the controller the page refers to.
    HomePage *showPhonePage(QWidget &phone)
    {
        phone.resize(420, 800);
        auto *page = new HomePage(*m_controller, {}, &phone);
        page->resize(420, 800);
        phone.show();
        pumpEvents();
        return page;
    }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        // A fatal assertion leaves only this helper, so the calling test goes on after the
        // failure. The file is closed, and with that flushed, when f goes out of scope.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Asks the repository and not the controller, and blocks until the answer is there. A change
    // the controller holds only in memory would therefore not show up here.
    std::vector<ZavorizWidget> stored(const QString &name) const
    {
        return m_repository.getDashboardWidgets(name).result();
    }

    // The order of the members matters, as they are destroyed from the last to the first. m_window
    // takes its child pages down before the controller they refer to, and the temporary folder
    // goes after everything that uses it.
    QTemporaryDir m_dir;
    DashboardRepository m_repository;
    std::unique_ptr<HomePageController> m_controller;
    QWidget m_window;
    ScriptedFileDialogs m_files;
    bool m_filesRegistered = false;
    bool m_controllerRegistered = false;
};

// ---- top actions and rename

TEST_F(DashboardDialogs, TopActionsShowTheEightControlsInEditModeOnly)
{
    settleDialog(m_controller->loadDashboards());
    auto *actions = new HomePageTopActions(*m_controller, {}, &m_window);
    pumpEvents();
    // Outside edit mode the row is hidden and has no buttons at all, so a test or a caller must
    // switch editing on before it looks for one.
    EXPECT_TRUE(actions->controls().isEmpty());
    EXPECT_FALSE(actions->isVisible());
    m_controller->setEditing(true);
    pumpEvents();
    // The row may still be growing to its full height. Waiting only while the animation runs
    // avoids sitting out the timeout when it has already ended.
    if (auto *grow = actions->findChild<QVariantAnimation *>();
        grow && grow->state() == QAbstractAnimation::Running)
        QSignalSpy(grow, &QAbstractAnimation::finished).wait(2000);
    // QWIDGETSIZE_MAX is Qt's value for "no limit", so once open the row is not held at the height
    // its animation ended on.
    EXPECT_EQ(actions->maximumHeight(), QWIDGETSIZE_MAX);
    QStringList shown;
    // Buttons without a text are known by their tooltip, so the expected list names both sorts in
    // the order they appear.
    for (KitButton *button : actions->controls())
        shown << (button->text().isEmpty() ? button->toolTip() : button->text());
    EXPECT_EQ(shown, (QStringList{"Create new dashboard", "Rename dashboard", "Delete current dashboard",
                                  "Add widget", "Tags", "Import dashboard", "Export dashboard",
                                  "Configuration location"}));
    for (bool dark : {false, true}) {
        DialogTheme theme(dark);
        actions->resize(1320, 70);
        EXPECT_FALSE(testing::saveScreenshot(
                         *actions, QStringLiteral("dashboard_top_actions_%1").arg(dark ? "dark" : "light"))
                         .isEmpty());
    }
}

struct RenameCase {
    const char *typed;
    // No value means that there is nothing to rename.
    std::optional<QString> target;
};
class RenameTarget : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RenameTarget, OnlyAUsableNewNameRenames)
{
    EXPECT_EQ(DashboardRenameDialog::renameTarget("Run", GetParam().typed), GetParam().target);
}

// The current name is "Run" in each case. " Run " is trimmed to the name the dashboard already has
// and so gives no target, and the empty and blank names give none either. " Ride " is trimmed to
// "Ride" and becomes the new name.
INSTANTIATE_TEST_SUITE_P(Names, RenameTarget,
                         ::testing::Values(RenameCase{" Run ", std::nullopt}, RenameCase{"", std::nullopt},
                                           RenameCase{"   ", std::nullopt},
                                           RenameCase{" Ride ", QString("Ride")}));

TEST_F(DashboardDialogs, RenameFieldDropsSlashesAndRenames)
{
    QString renamed;
    DashboardRenameForm form("Run", [&](const QString &name) { renamed = name; });
    QLineEdit *edit = form.field()->lineEdit();
    ASSERT_NE(edit, nullptr);
    edit->clear();
    // Both kinds of slash are dropped as the text arrives, so a/b\c leaves abc, and rename() then
    // passes on exactly what the field shows.
    edit->insert("a/b\\c");
    EXPECT_EQ(edit->text(), "abc");
    form.rename();
    EXPECT_EQ(renamed, "abc");
}

// ---- dashboard import

struct DashboardImportCase {
    const char *name;
    QByteArray text;
    QString error;          // empty: imported
    QStringList dashboards; // names imported, in order
};
// Takes the parameter through WithParamInterface because DashboardDialogs already derives from
// ::testing::Test. TestWithParam would bring in that base a second time.
class DashboardImportText : public DashboardDialogs,
                            public ::testing::WithParamInterface<DashboardImportCase> {};

TEST_P(DashboardImportText, ReadsTheExchangeJsonOrShowsTheError)
{
    std::optional<DashboardList> imported;
    ImportDashboardDialog dialog([&](const DashboardList &d) { imported = d; });
    dialog.jsonPane()->setText(QString::fromUtf8(GetParam().text));
    dialog.jsonPane()->tryImport();
    EXPECT_EQ(dialog.jsonPane()->error(), GetParam().error);
    // The callback must run exactly when there is no error. For "{}" that means it runs with an
    // empty list: the optional is set although no dashboard came in.
    EXPECT_EQ(imported.has_value(), GetParam().error.isEmpty());
    QStringList names;
    if (imported)
        for (const NamedDashboard &d : *imported)
            names << d.name;
    EXPECT_EQ(names, GetParam().dashboards);
}

// A top-level member that is not a list, such as "B":3, is passed over and its neighbours are
// still imported. An empty list counts as a dashboard without widgets, so the names are A and C.
INSTANTIATE_TEST_SUITE_P(
    Texts, DashboardImportText,
    ::testing::Values(
        DashboardImportCase{"empty", "", "Invalid JSON format: Please enter JSON data", {}},
        DashboardImportCase{"blank", "  \n ", "Invalid JSON format: Please enter JSON data", {}},
        DashboardImportCase{
            "byte_order_mark", "\xEF\xBB\xBF", "Invalid JSON format: Please enter JSON data", {}},
        DashboardImportCase{"array", "[]", "Invalid JSON format: Invalid dashboard format", {}},
        DashboardImportCase{"skips_a_number_member",
                            R"({"A":[{"type":"queryValue","id":"x"}],"B":3,"C":[]})",
                            "",
                            {"A", "C"}},
        DashboardImportCase{"empty_object", "{}", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A bad element inside a dashboard's list is treated more strictly than a bad member beside it:
// the whole import is refused and the callback does not run, although the first element is an
// object.
TEST_F(DashboardDialogs, DashboardImportRefusesAnElementThatIsNoObject)
{
    bool called = false;
    ImportDashboardDialog dialog([&](const DashboardList &) { called = true; });
    dialog.jsonPane()->setText(R"({"A":[{"type":"queryValue"}, "text"]})");
    dialog.jsonPane()->tryImport();
    EXPECT_FALSE(called);
    EXPECT_TRUE(dialog.jsonPane()->error().startsWith("Invalid JSON format: "))
        << dialog.jsonPane()->error().toStdString();
}

TEST_F(DashboardDialogs, DashboardImportPicksFiles)
{
    ScriptedFileDialogs &files = registerFileDialogs();
    ImportDashboardDialog dialog([](const DashboardList &) {});
    JsonImportPane *pane = dialog.jsonPane();
    pane->setText("typed before");
    // Nothing has been scripted as picked yet, so this plays a cancelled file dialog.
    pane->pickFile();
    EXPECT_EQ(pane->error(), "No file received");
    // The bytes are not valid UTF-8: C3 opens a two-byte character, and 28 cannot be its second
    // byte. The reading itself has to fail, and the text in the field must survive it.
    write("bad.json", QByteArray("{\"A\": \"\xC3\x28\"}"));
    files.picked = QStringList{path("bad.json")};
    pane->pickFile();
    EXPECT_TRUE(pane->error().startsWith("Error reading file: ")) << pane->error().toStdString();
    EXPECT_EQ(pane->text(), "typed before");
    write("good.json", "\xEF\xBB\xBF{\"Run\": []}");
    files.picked = QStringList{path("good.json")};
    // A pick that succeeds clears the earlier error and replaces the typed text.
    pane->pickFile();
    EXPECT_TRUE(pane->error().isEmpty());
    EXPECT_EQ(pane->text(), QString::fromUtf8("\xEF\xBB\xBF{\"Run\": []}"));
}

// A picked file past the import's 10 MB is refused by its size, before a byte of it is read (a
// 500 MB one was read whole first); the text typed before stays.
TEST_F(DashboardDialogs, DashboardImportRefusesAFileLargerThanTheBoundBeforeReadingIt)
{
    ScriptedFileDialogs &files = registerFileDialogs();
    ImportDashboardDialog dialog([](const DashboardList &) {});
    JsonImportPane *pane = dialog.jsonPane();
    pane->setText("typed before");
    write("huge.json", "{");
    // 500 shifted left by 20 bits is 524,288,000 bytes, far past the limit. Resizing the file
    // gives it that length without writing the content.
    ASSERT_TRUE(QFile::resize(path("huge.json"), qint64(500) << 20)); // sparse: takes no disk
    files.picked = QStringList{path("huge.json")};
    pane->pickFile();
    EXPECT_EQ(pane->error(), "Error reading file: The text is larger than 10 MB");
    EXPECT_EQ(pane->text(), "typed before");
    // readUtf8File gives the same message by itself, so the pane only puts "Error reading file: "
    // in front of it.
    EXPECT_EQ(readUtf8File(path("huge.json")).error, "The text is larger than 10 MB");
}

TEST_F(DashboardDialogs, PremadeImportGivesTheSelectedDashboardForTheIntegrations)
{
    std::optional<DashboardList> imported;
    ImportDashboardDialog dialog([&](const DashboardList &d) { imported = d; });
    dialog.tabs()->setCurrentIndex(1);
    // An import without a selection reports the error in the picker and leaves `imported` unset.
    dialog.importPremadeDashboard();
    EXPECT_EQ(dialog.premade()->error(), "Please select a dashboard");
    EXPECT_EQ(dialog.premade()->rowTexts(),
              (QStringList{"Running Dashboard\n7 widgets", "Cycling Dashboard\n9 widgets",
                           "Sleep Dashboard\n4 widgets"}));
    dialog.premade()->setTrainingIntegration("garmin");
    dialog.premade()->select(0);
    // Choosing a row also clears the error left by the attempt above.
    EXPECT_TRUE(dialog.premade()->error().isEmpty());
    dialog.importPremadeDashboard();
    ASSERT_TRUE(imported && imported->size() == 1);
    EXPECT_EQ((*imported)[0].name, "Running Dashboard");
    ASSERT_TRUE((*imported)[0].widgets[1].columns.size() > 0);
    // The prefix shows that the integration chosen in the picker reached the widgets, not only the
    // title of the dashboard.
    EXPECT_EQ((*imported)[0].widgets[1].columns[0], "garmin.training.distance");
}

// The dashboards of an import are written before they show: a write that fails is told, not
// only logged, whether they come from the top actions or from the command palette's page.
TEST_F(DashboardDialogs, AnImportThatCannotBeWrittenIsReported)
{
    settleDialog(m_controller->loadDashboards());
    m_window.resize(1320, 800);
    m_window.show();
    auto *actions = new HomePageTopActions(*m_controller, {}, &m_window);
    m_controller->setEditing(true);
    pumpEvents();
    KitButton *open = nullptr;
    // Goes through the real button, so the dialog opens with the callback the top actions give it
    // and not with one made up by the test.
    for (KitButton *button : actions->controls())
        if (button->text() == "Import dashboard")
            open = button;
    ASSERT_NE(open, nullptr);
    open->click();
    pumpEvents();
    ZavorizDialog *dialog = ZavorizDialog::topmost(&m_window);
    ASSERT_NE(dialog, nullptr);
    auto *content = dialog->panel()->findChild<ImportDashboardDialog *>();
    ASSERT_NE(content, nullptr);
    // A plain file where the dashboards folder was: no dashboard file can be written.
    QDir(path("dashboards")).removeRecursively();
    write("dashboards", "a file, not a folder");
    // Set up before the import starts, so a failure that comes back immediately is recorded too.
    QSignalSpy failures(m_controller.get(), &HomePageController::saveFailed);
    content->tabs()->setCurrentIndex(1);
    content->premade()->select(0);
    content->importPremadeDashboard();
    // QSignalSpy::wait sees only signals that arrive after it is called, so a failure already
    // recorded has to be accepted first.
    ASSERT_TRUE(!failures.isEmpty() || failures.wait(5000)) << "no report of the failed import";
    EXPECT_TRUE(failures.last().at(0).toString().startsWith("Error saving dashboard: "))
        << failures.last().at(0).toString().toStdString();
    // A dashboard that was not written must not be listed either, or the page would offer
    // something that has no file.
    EXPECT_FALSE(m_controller->dashboards().contains("Running Dashboard"));
}

// The JSON view takes its text's height up to its bound (400 for a dashboard, 200 for one
// widget) and scrolls beyond it; a short text keeps a short view.
TEST_F(DashboardDialogs, ExportViewsShowTheirJsonUpToTheirBound)
{
    // Six widgets make a JSON text taller than the 400 limit. The first of them alone is already
    // enough to reach the 200 limit of the widget view.
    std::vector<ZavorizWidget> widgets;
    for (int i = 0; i < 6; ++i)
        widgets.push_back(dashboardTestWidget(QStringLiteral("w%1").arg(i)));
    ExportDashboardDialog dashboard(QStringLiteral("Run"), widgets);
    auto *json = dashboard.findChild<JsonHighlightedWidget *>();
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->sizeHint().height(), 400);
    ExportWidgetDialog widget(widgets.front());
    json = widget.findChild<JsonHighlightedWidget *>();
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->sizeHint().height(), 200);

    JsonHighlightedWidget shortJson(QStringLiteral("{\"a\": 1}"), 400);
    // The two bounds together say that the view shrinks to its short text but does not collapse.
    EXPECT_LT(shortJson.sizeHint().height(), 120);
    EXPECT_GT(shortJson.sizeHint().height(), 24);
}

TEST_F(DashboardDialogs, ImportedDashboardsAreAddedUnlessTheNameExists)
{
    settleDialog(m_controller->loadDashboards());
    const QByteArray exported = dashboardExportJson("default", {dashboardTestWidget("w1")});
    // The callback waits for the dashboards to be added, so the controller's list can be checked
    // as soon as tryImport() returns.
    ImportDashboardDialog dialog(
        [&](const DashboardList &d) { settleDialog(m_controller->addDashboards(d)); });
    QByteArray text = exported;
    // The quotes are part of the search, so only a complete string "default" is replaced and not a
    // longer word that contains it.
    text.replace("\"default\"", "\"Imported\"");
    dialog.jsonPane()->setText(QString::fromUtf8(text));
    dialog.jsonPane()->tryImport();
    EXPECT_EQ(m_controller->dashboards(), (QStringList{"default", "Imported"}));
    EXPECT_EQ(stored("Imported").size(), 1u);
}

// ---- widget import

TEST_F(DashboardDialogs, WidgetImportReadsTheExportedWidget)
{
    // The position and size are four chosen values, so a swapped or defaulted field shows in the
    // comparison at the end.
    ZavorizWidget widget = dashboardTestWidget("exported-id", ZavorizWidgetType::ProgressBar, 2, 3, 4, 2);
    widget.name = "Weekly goal";
    std::optional<ZavorizWidget> imported;
    bool closed = false;
    ImportWidgetDialog dialog([&](const ZavorizWidget &w) { imported = w; }, [&] { closed = true; });
    JsonImportPane *pane = dialog.jsonPane();
    for (const char *blank : {"", "   ", "\xEF\xBB\xBF"}) {
        pane->setText(QString::fromUtf8(blank));
        pane->tryImport();
        EXPECT_EQ(pane->error(), "Please enter JSON data");
    }
    // The first three are valid JSON of the wrong kind, and the last is an object cut short. They
    // share one error prefix, which differs from the message for a blank field.
    for (const char *notObject : {"[1]", "3", "\"text\"", "{"}) {
        pane->setText(QString::fromLatin1(notObject));
        pane->tryImport();
        EXPECT_TRUE(pane->error().startsWith("Invalid JSON format: ")) << notObject;
    }
    EXPECT_FALSE(imported);
    QByteArray json = widgetExportJson(widget);
    // Puts spaces around the name in the text, so the check below shows that the import trims it.
    json.replace("\"Weekly goal\"", "\"  Weekly goal  \"");
    pane->setText(QString::fromUtf8(json));
    // Importing must work while the preview is shown too, not only from the editing view.
    pane->setPreview(true);
    pane->tryImport();
    ASSERT_TRUE(imported);
    EXPECT_TRUE(closed);
    // The dialog passes the exported id on unchanged. Widgets generated from a prompt are
    // different: those do not keep the id of the answer.
    EXPECT_EQ(imported->id, "exported-id");
    EXPECT_EQ(imported->name, "Weekly goal");
    EXPECT_EQ(imported->type, ZavorizWidgetType::ProgressBar);
    EXPECT_EQ((QList<qint64>{imported->x, imported->y, imported->width, imported->height}),
              (QList<qint64>{2, 3, 4, 2}));
}

// ---- new dashboard

TEST_F(DashboardDialogs, NewDashboardFormCreatesByNameOrFromAPremadeDashboard)
{
    // Records whether a widget list came with the name. No list stands for an empty dashboard, and
    // a list for a ready-made one.
    std::vector<std::pair<QString, std::optional<std::vector<ZavorizWidget>>>> created;
    int closes = 0;
    AddDashboardDialogContent form(
        [&](const QString &name, const std::optional<std::vector<ZavorizWidget>> &widgets) {
            created.emplace_back(name, widgets);
        },
        [] { return true; }, [&] { ++closes; });
    // With an empty name nothing is created and the form stays open, so the user can go on typing.
    form.createDashboard();
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(closes, 0);
    // The form holds back only an empty name. Two spaces go through as typed, and the form closes.
    form.nameField()->setText("  ");
    form.createDashboard();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].first, "  ");
    EXPECT_FALSE(created[0].second);
    EXPECT_EQ(closes, 1);

    form.tabs()->setCurrentIndex(1);
    form.createDashboard();
    EXPECT_EQ(form.premade()->error(), "Please select a dashboard");
    // Leaving the tab and coming back clears the selection error.
    form.tabs()->setCurrentIndex(0);
    form.tabs()->setCurrentIndex(1);
    EXPECT_TRUE(form.premade()->error().isEmpty());
    form.premade()->setTrainingIntegration("garmin");
    form.premade()->select(1);
    form.createDashboard();
    ASSERT_EQ(created.size(), 2u);
    // On this tab the name comes from the chosen dashboard and not from the name field.
    EXPECT_EQ(created[1].first, "Cycling Dashboard");
    ASSERT_TRUE(created[1].second);
    QStringList names;
    for (const ZavorizWidget &w : *created[1].second)
        if (w.graphConfiguration)
            for (const ZavorizVariable &v : w.graphConfiguration->variables)
                names << v.name;
    // Among the tested integrations, only Garmin puts a load into the cycling distance graph, so
    // this name shows that the choice made in the picker was used.
    EXPECT_TRUE(names.contains("Load"));
    EXPECT_EQ(created[1].second->size(), 9u);
}

// A name the dashboard files cannot take is refused with a notice the user sees: the dialog has
// closed, so a line in the log alone would leave the user wondering where the dashboard went.
TEST_F(DashboardDialogs, ANewDashboardThatCannotBeStoredIsTold)
{
    auto *page = showDesktopPage();
    // Opened through the page itself, so the form is wired to the page's own handling of a failed
    // store.
    page->openDashboardDialog();
    pumpEvents();
    auto *form = m_window.findChild<AddDashboardDialogContent *>();
    ASSERT_NE(form, nullptr);
    form->nameField()->setText("Runs/Rides");
    form->createDashboard();
    // The notice comes only after the store has been refused, which may take some turns of the
    // event loop after createDashboard() has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ZavorizToaster::of(page)->isShowingToast(); }, 10000));
    EXPECT_TRUE(ZavorizToaster::of(page)->description().contains("slash"))
        << ZavorizToaster::of(page)->description().toStdString();
    EXPECT_FALSE(m_controller->dashboards().contains("Runs/Rides"));
}

// The same for a rename the files cannot take, from the page's own rename dialog: it has closed
// when the rename fails, so the user is told, and the dashboard keeps its name.
TEST_F(DashboardDialogs, ARenameThatCannotBeStoredIsTold)
{
    auto *page = showDesktopPage();
    const QString before = m_controller->currentDashboard();
    // The top actions have controls only in edit mode, and the rename dialog is opened from them.
    if (!m_controller->isEditingDashboard())
        m_controller->setEditing(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->topActions() != nullptr; }, 10000));
    page->topActions()->showRenameDashboardDialog();
    pumpEvents();
    auto *form = m_window.findChild<DashboardRenameForm *>();
    ASSERT_NE(form, nullptr);
    // Two dots contain no slash for the field to drop, so the name passes the form and is refused
    // only when it is stored.
    form->field()->lineEdit()->setText("..");
    form->rename();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ZavorizToaster::of(page)->isShowingToast(); }, 10000));
    EXPECT_TRUE(ZavorizToaster::of(page)->description().startsWith("Error saving dashboard: "))
        << ZavorizToaster::of(page)->description().toStdString();
    // The rename must not take effect in memory when the file could not be renamed, so both the
    // current name and the list are checked.
    EXPECT_EQ(m_controller->currentDashboard(), before);
    EXPECT_FALSE(m_controller->dashboards().contains(".."));
}

// Enter creates the dashboard once, whether it is pressed in the name field or elsewhere in the
// form: the field's own submit and the form's key handler do not both run. Enter elsewhere on
// the "Pre-made" tab without a choice only shows the selection error.
TEST_F(DashboardDialogs, EnterInTheNewDashboardFormCreatesOnce)
{
    m_window.resize(1000, 800);
    m_window.show();
    QStringList created;
    auto *form = new AddDashboardDialogContent(
        [&](const QString &name, const std::optional<std::vector<ZavorizWidget>> &) { created << name; },
        [] { return true; }, {});
    ZavorizDialogOptions options;
    options.title = QStringLiteral("New Dashboard");
    ZavorizDialog::show(form, &m_window, options);
    pumpEvents();
    // Return is pressed in the field here. Two entries in `created` would mean that both the field
    // and the form had handled the same key.
    ASSERT_NE(typeNameAndReturn(form->nameField(), "Run"), nullptr);
    EXPECT_EQ(created, QStringList{"Run"});

    // A second form that shares the `created` list, so the count at the end covers both ways of
    // pressing Enter.
    auto *second = new AddDashboardDialogContent(
        [&](const QString &name, const std::optional<std::vector<ZavorizWidget>> &) { created << name; },
        [] { return true; }, {});
    ZavorizDialog::show(second, &m_window, options);
    pumpEvents();
    second->tabs()->setCurrentIndex(1);
    pumpEvents();
    // The key goes to the form itself, not to a text field, so only the form's own key handling
    // can answer it.
    QTest::keyClick(second, Qt::Key_Enter);
    EXPECT_EQ(second->premade()->error(), "Please select a dashboard");
    second->premade()->select(0);
    QTest::keyClick(second, Qt::Key_Enter);
    pumpEvents();
    ASSERT_EQ(created.size(), 2);
    EXPECT_EQ(created[1], "Running Dashboard");
}

// Each pre-made row shows its radio circle in both themes, also while it is not chosen: the
// circle differs from the row's background in the indicator's corner of the row.
TEST_F(DashboardDialogs, PremadeRowsShowTheirRadioCircleInBothThemes)
{
    for (const bool dark : {false, true}) {
        DialogTheme theme(dark);
        PremadeDashboardPicker picker(200, false);
        picker.resize(600, 360);
        // Choosing the middle row leaves the first and third unchosen, so both states are measured
        // in one picture.
        picker.select(1);
        picker.show();
        pumpEvents();
        const QList<QRadioButton *> rows = picker.findChildren<QRadioButton *>();
        ASSERT_EQ(rows.size(), 3);
        for (QRadioButton *row : rows) {
            const QImage image = row->grab().toImage();
            // Makes sure that the 22 columns scanned below lie inside the picture and that the
            // background sample stays clear of them.
            ASSERT_GT(image.width(), 30);
            // Sampled at the far right edge, halfway down, away from the circle on the left.
            const QColor background = image.pixelColor(image.width() - 2, image.height() / 2);
            int ring = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < 22; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Lightness runs from 0 to 255. Against a background of 250, a pixel of 180
                    // differs by 70 and counts, while one of 200 differs by 50 and does not. This
                    // leaves out faint shading.
                    if (std::abs(c.lightness() - background.lightness()) > 60)
                        ++ring;
                }
            // A few stray pixels are not enough: at least nine must stand out for the circle to
            // count as visible.
            EXPECT_GT(ring, 8) << (dark ? "dark " : "light ") << row->text().toStdString();
        }
    }
}

// The two integration drop-downs share the row equally and each fills its half.
TEST_F(DashboardDialogs, PremadeIntegrationDropDownsFillTheirHalves)
{
    PremadeDashboardPicker picker(200, false);
    picker.resize(600, 360);
    picker.show();
    pumpEvents();
    const QList<ZavorizDropdownButton *> dropdowns = picker.findChildren<ZavorizDropdownButton *>();
    ASSERT_EQ(dropdowns.size(), 2);
    // Of the 600 pixels, 12 are left for the space between the two, which gives 294 for each.
    // Another 4 are allowed as slack, so 290 is the least width accepted.
    for (const ZavorizDropdownButton *dropdown : dropdowns)
        EXPECT_GE(dropdown->width(), (600 - 12) / 2 - 4);
}

TEST_F(DashboardDialogs, NewDashboardFormIsOffWhileSignedOut)
{
    bool created = false;
    AddDashboardDialogContent form([&](const QString &, const auto &) { created = true; },
                                   [] { return false; }, [] {});
    // Showing the form makes it take up the sign-in state, which the hint's test relies on as
    // well.
    form.show();
    form.nameField()->setText("Run");
    // Called directly, past the button, so createDashboard() has to refuse by itself and cannot
    // rely on the controls being off.
    form.createDashboard();
    EXPECT_FALSE(created);
    EXPECT_FALSE(form.nameField()->isEnabled());
}

// Signed out, the form says why "Add" is off, on both tabs, in the dialog the home page opens;
// once signed in the reason goes when the form shows again.
TEST_F(DashboardDialogs, NewDashboardFormSaysWhyAddIsOffWhileSignedOut)
{
    // Captured by reference in the form's callback, so changing it later plays a sign-in while the
    // form is alive.
    bool signedIn = false;
    m_window.resize(1000, 800);
    m_window.show();
    auto *form =
        new AddDashboardDialogContent([](const QString &, const auto &) {}, [&] { return signedIn; }, {});
    ZavorizDialogOptions options;
    options.title = QStringLiteral("New Dashboard");
    options.maxWidth = 680;
    ZavorizDialog::show(form, &m_window, options);
    QCoreApplication::processEvents();
    ASSERT_NE(form->signInHint(), nullptr);
    EXPECT_TRUE(form->signInHint()->isVisible());
    EXPECT_EQ(form->signInHint()->text(), "Sign in to create a dashboard");
    EXPECT_FALSE(form->addButton()->isEnabled());
    form->tabs()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->signInHint()->isVisible());
    for (bool dark : {false, true}) {
        DialogTheme theme(dark);
        QCoreApplication::processEvents();
        EXPECT_FALSE(testing::saveScreenshot(
                         m_window,
                         QStringLiteral("dashboard_new_dashboard_signed_out_%1").arg(dark ? "dark" : "light"))
                         .isEmpty());
    }
    signedIn = true;
    // The form is told nothing when the user signs in. It asks its callback again when it is
    // shown, so hiding and showing it is what brings the new state in.
    form->hide();
    form->show();
    EXPECT_FALSE(form->signInHint()->isVisible());
    EXPECT_TRUE(form->addButton()->isEnabled());
    ZavorizDialog::topmost(&m_window)->dismiss();
}

// In the app's first window size the dialog the home page opens keeps "Cancel" and "Add" in view
// on both tabs, with the selection error shown too, and nothing of it is cut.
TEST_F(DashboardDialogs, NewDashboardDialogKeepsItsButtonsInViewInTheSmallestWindow)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        DialogTheme theme(dark);
        // The steps sit in a member function that returns void, which allows fatal assertions.
        // Such a failure ends that theme's round but not this loop.
        openNewDashboardDialogInTheSmallestWindow();
    }
}

void DashboardDialogs::openNewDashboardDialogInTheSmallestWindow()
{
    m_window.resize(1000, 800);
    m_window.show();
    auto *form = new AddDashboardDialogContent([](const QString &, const auto &) {}, [] { return true; }, {});
    ZavorizDialogOptions options;
    options.title = QStringLiteral("New Dashboard");
    options.maxWidth = 680;
    ZavorizDialog::show(form, &m_window, options);
    pumpEvents();
    ZavorizDialog *dialog = ZavorizDialog::topmost(&m_window);
    ASSERT_NE(dialog, nullptr);
    // Run after each change to the form, since another tab, an error line or a selection can
    // change the height. A fatal assertion in here leaves only the lambda, and `step` tells which
    // state went wrong.
    const auto check = [&](const char *step) {
        pumpEvents();
        QWidget *panel = dialog->panel();
        // Both rectangles are in the window's coordinates, and the panel has to lie completely
        // inside the window.
        EXPECT_TRUE(QRect(QPoint(), m_window.size())
                        .contains(QRect(panel->mapTo(&m_window, QPoint()), panel->size())))
            << step;
        const auto *body = panel->findChild<QAbstractScrollArea *>(QStringLiteral("dialogBody"));
        ASSERT_NE(body, nullptr) << step;
        QList<QAbstractButton *> buttons;
        // Collected by their labels, and the count of two below guards against a renamed button
        // quietly dropping out of the check.
        for (QAbstractButton *button : form->findChildren<QAbstractButton *>())
            if (button->text() == "Cancel" || button->text() == "Add")
                buttons << button;
        ASSERT_EQ(buttons.size(), 2) << step;
        for (QAbstractButton *button : buttons) {
            // Measured against the viewport of the dialog's scroll area. A button that can be
            // reached only by scrolling would lie outside that rectangle, although it still counts
            // as a visible widget.
            const QRect at(button->mapTo(body->viewport(), QPoint()), button->size());
            EXPECT_TRUE(body->viewport()->rect().contains(at))
                << step << ": " << button->text().toStdString() << " at " << at.y() << ", the body "
                << body->viewport()->height() << " high";
        }
        testing::LayoutAuditOptions audit;
        // Directs the audit at the dialog's panel, the part this test is about.
        audit.focus = panel;
        const QList<testing::LayoutFinding> findings = testing::auditLayout(m_window, audit);
        EXPECT_TRUE(findings.isEmpty()) << step << "\n"
                                        << testing::describeLayoutFindings(findings).toStdString();
    };
    check("manual");
    form->tabs()->setCurrentIndex(1);
    check("pre-made");
    // Creating without a choice brings up the error line, the state with the most to fit in.
    form->createDashboard();
    ASSERT_EQ(form->premade()->error(), "Please select a dashboard");
    check("pre-made with the error");
    form->premade()->select(2);
    check("pre-made, one selected");
    dialog->dismiss();
}

// In the app's first window size the import dialog shows its 600-wide content without a
// sideways scroll bar, "Select File" and "Import" whole, and the JSON field filling its box.
TEST_F(DashboardDialogs, DashboardImportDialogFitsItsContentInTheSmallestWindow)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        DialogTheme theme(dark);
        m_window.resize(1000, 800);
        m_window.show();
        // Uses the dialog's own show function, so the width and options tested are those the
        // dialog sets for itself.
        ImportDashboardDialog::show(&m_window, [](const DashboardList &) {});
        pumpEvents();
        ZavorizDialog *dialog = ZavorizDialog::topmost(&m_window);
        ASSERT_NE(dialog, nullptr);
        const auto *body = dialog->panel()->findChild<QAbstractScrollArea *>(QStringLiteral("dialogBody"));
        ASSERT_NE(body, nullptr);
        auto *content = dialog->panel()->findChild<ImportDashboardDialog *>();
        ASSERT_NE(content, nullptr);
        EXPECT_FALSE(body->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(body->verticalScrollBar()->isVisible());
        JsonImportPane *pane = content->jsonPane();
        // The casts give both buttons one pointer type, which the braced list needs for the loop.
        for (QWidget *button : {static_cast<QWidget *>(pane->selectFileButton()),
                                static_cast<QWidget *>(pane->importButton())}) {
            const QRect at(button->mapTo(body->viewport(), QPoint()), button->size());
            EXPECT_TRUE(body->viewport()->rect().contains(at)) << at.x() << "+" << at.width();
        }
        // The box is 400 high; the text area takes it but for the border, label and error line.
        const auto *text = pane->field()->findChild<QPlainTextEdit *>();
        ASSERT_NE(text, nullptr);
        // The lower limit of 300 leaves up to 100 of the box's 400 for what surrounds the text
        // area.
        EXPECT_GE(text->height(), 300);
        // Dismissed and given time to go before the next theme, so that topmost() finds the new
        // dialog in the next round and not this one.
        dialog->dismiss();
        pumpEvents();
    }
}

TEST_F(DashboardDialogs, NewDashboardFormLooks)
{
    for (bool dark : {false, true}) {
        DialogTheme theme(dark);
        // Lives on the stack although it has the window as parent. It is destroyed at the end of
        // the round and leaves the window's children by itself, so it is not deleted twice.
        AddDashboardDialogContent form([](const QString &, const auto &) {}, [] { return true; }, [] {},
                                       &m_window);
        form.tabs()->setCurrentIndex(1);
        form.premade()->select(2);
        form.resize(640, 440);
        EXPECT_FALSE(testing::saveScreenshot(
                         form, QStringLiteral("dashboard_new_dashboard_%1").arg(dark ? "dark" : "light"))
                         .isEmpty());
    }
}

// ---- add-widget panel

TEST_F(DashboardDialogs, ClassicSaveMakesADefaultWidgetOfTheChosenKind)
{
    std::vector<ZavorizWidget> saved;
    AddWidgetPanel panel({{}, [&](const ZavorizWidget &w) { saved.push_back(w); }, {}, true}, &m_window);
    panel.resize(420, 600);
    panel.show();
    panel.tabs()->setCurrentIndex(1);
    pumpEvents();
    ASSERT_NE(panel.typeDropdown()->comboBox(), nullptr);
    EXPECT_EQ(panel.typeDropdown()->comboBox()->count(), 12);
    EXPECT_EQ(panel.typeDropdown()->comboBox()->itemText(11), "Clockgraph");
    // Saving twice without touching the form shows that the panel stays usable and makes a
    // separate widget each time.
    panel.saveNewWidget();
    panel.saveNewWidget();
    ASSERT_EQ(saved.size(), 2u);
    // Matches ids such as [#0a3f9]: a bracket, a hash sign, five lower-case hexadecimal digits and
    // the closing bracket.
    const QRegularExpression shortId(QStringLiteral("^\\[#[0-9a-f]{5}\\]$"));
    for (const ZavorizWidget &w : saved) {
        EXPECT_TRUE(shortId.match(w.id).hasMatch()) << w.id.toStdString();
        EXPECT_EQ(w.type, ZavorizWidgetType::QueryValue);
        EXPECT_EQ((QList<qint64>{w.x, w.y, w.width, w.height}), (QList<qint64>{0, 0, 1, 1}));
        EXPECT_TRUE(w.name.isEmpty());
        EXPECT_EQ(w.timeRange.quickSelection,
                  ZavorizWidgetTimeRangeQuickSelection::CustomDynamicFromCurrentDate);
    }
    // A graph starts larger than a single value: 4 by 4, and 2 by 2 on a small screen, against the
    // 1 by 1 checked above.
    panel.setSelectedType(ZavorizWidgetType::Graph);
    panel.nameField()->setText("Distance");
    panel.saveNewWidget();
    EXPECT_EQ(saved[2].name, "Distance");
    EXPECT_EQ((QList<qint64>{saved[2].width, saved[2].height, *saved[2].smallScreenWidth,
                             *saved[2].smallScreenHeight}),
              (QList<qint64>{4, 4, 2, 2}));
    // The name is cleared after a save, so the next widget does not take it over by accident.
    EXPECT_TRUE(panel.nameField()->text().isEmpty());
}

// Enter in the "Name" field saves one widget: the field's own submit and the panel's key handler
// do not both run.
TEST_F(DashboardDialogs, EnterInTheNameFieldSavesOneWidget)
{
    m_window.resize(1000, 800);
    m_window.show();
    std::vector<ZavorizWidget> saved;
    auto *panel = new AddWidgetPanel({{}, [&](const ZavorizWidget &w) { saved.push_back(w); }, {}, true});
    panel->setParent(&m_window);
    panel->resize(620, 500);
    panel->show();
    panel->tabs()->setCurrentIndex(1);
    pumpEvents();
    QLineEdit *edit = typeNameAndReturn(panel->nameField(), "Pace");
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "Pace");
    EXPECT_TRUE(panel->nameField()->text().isEmpty());
    // The field is empty by now, so this also shows that Enter saves a widget without a name.
    QTest::keyClick(edit, Qt::Key_Enter);
    pumpEvents();
    EXPECT_EQ(saved.size(), 2u);
    // Deleted by hand while `saved` still exists. Left to the window, the panel would outlive the
    // list its callback refers to.
    delete panel;
}

// On a mobile-size window "Import widget" pushes a page of its own over the add-widget page; an
// import hands the widget on and leaves both pages (the panel's save closes its page).
TEST_F(DashboardDialogs, MobileImportWidgetIsAPageOfItsOwn)
{
    ZavorizPageStack stack;
    stack.setRootPage(new QWidget);
    stack.resize(500, 800);
    stack.show();
    std::vector<ZavorizWidget> saved;
    AddWidgetPanel::Options options;
    options.showHeader = false;
    options.onSave = [&](const ZavorizWidget &w) {
        saved.push_back(w);
        // The save leaves the panel's page, and the import page has to leave by itself. Together
        // they bring the depth from 2 back to 0.
        stack.pop();
    };
    auto *panel = new AddWidgetPanel(std::move(options));
    stack.push(panel, QStringLiteral("Add Widget"));
    pumpEvents();
    ASSERT_TRUE(isMobileSize(panel));
    panel->showImportWidgetDialog();
    pumpEvents();
    // On a narrow window the import must not open as a dialog; it goes onto the page stack
    // instead.
    EXPECT_EQ(ZavorizDialog::topmost(&stack), nullptr);
    ASSERT_EQ(stack.depth(), 2);
    EXPECT_EQ(stack.topTitle(), "Import Widget");
    auto *import = stack.topPage()->findChild<ImportWidgetDialog *>();
    ASSERT_NE(import, nullptr);
    ZavorizWidget widget = dashboardTestWidget("imported-id", ZavorizWidgetType::ProgressBar, 0, 0, 2, 2);
    import->jsonPane()->setText(QString::fromUtf8(widgetExportJson(widget)));
    import->jsonPane()->tryImport();
    pumpEvents();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, "imported-id");
    // The depth counts the pushed pages without the root page, so 0 means that the stack is back
    // at its start.
    EXPECT_EQ(stack.depth(), 0);
}

// On a desktop-size window the "Generate" button has the desktop height, and its slot keeps
// that size while the loading dots stand in its place.
TEST_F(DashboardDialogs, GenerateButtonHasTheDesktopHeight)
{
    AddWidgetPanel panel({{}, [](const ZavorizWidget &) {}, {}, true});
    panel.setParent(&m_window);
    panel.resize(420, 600);
    panel.show();
    pumpEvents();
    EXPECT_EQ(panel.generateButton()->height(), 30);
    EXPECT_EQ(panel.generateButton()->parentWidget()->height(), 30);
}

struct PromptCase {
    const char *name;
    const char *widgets; // the answer's "widgets" list
    // How many widgets reach the save callback: the whole answer or nothing.
    int saved;
    bool failed;
};
class PromptAnswers : public DashboardDialogs, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptAnswers, HandOnEveryWidgetOrNone)
{
    const PromptCase &c = GetParam();
    std::vector<ZavorizWidget> saved;
    AddWidgetPanel::Options options;
    options.onSave = [&](const ZavorizWidget &w) { saved.push_back(w); };
    options.askForWidgets = [&](const QString &) {
        // The answer is ready at once and its text is parsed on the spot, so the "widgets" of a
        // case must be valid JSON holding a list.
        return QtFuture::makeReadyFuture(
            std::vector<QuestionResponse>{QuestionResponse{"why", Value::parseJson(c.widgets)->asList()}});
    };
    AddWidgetPanel panel(std::move(options));
    panel.promptField()->setText("Weekly distance");
    panel.promptForNewWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.isGenerating(); }, 10000));
    pumpEvents();
    EXPECT_FALSE(panel.isGenerating());
    EXPECT_EQ(int(saved.size()), c.saved);
    EXPECT_EQ(panel.error(), c.failed ? QString("Failed to generate widget") : QString());
    // After a failure the question stays in the field so it can be sent again. After a success the
    // field is emptied, also when the answer held no widgets.
    EXPECT_EQ(panel.promptField()->text(), c.failed ? QString("Weekly distance") : QString());
    // Several widgets of one answer can carry the same id, as in the first case, so the panel must
    // not use the ids that came with it.
    for (const ZavorizWidget &w : saved)
        EXPECT_NE(w.id, "kept");
}

// One bad element refuses the whole answer: in "not_an_object" the graph in front of the 3 is not
// saved either. In "placeholder" the element is an object, but its maxItems is a text where a
// number belongs, and that is refused too.
INSTANTIATE_TEST_SUITE_P(
    Answers, PromptAnswers,
    ::testing::Values(
        PromptCase{"three", R"([{"type":"graph","id":"kept","name":"a"},{"type":"queryValue","id":"kept"},
                                             {"type":"progressBar","id":"kept"}])",
                   3, false},
        PromptCase{"none", "[]", 0, false},
        PromptCase{"not_an_object", R"([{"type":"graph","id":"kept"}, 3])", 0, true},
        PromptCase{"placeholder", R"([{"type":"trainingList","maxItems":"7"}])", 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DashboardDialogs, RateLimitedPromptTellsTheUserAndFails)
{
    testing::FakeBackend backend([](const std::string &) {
        return testing::FakeAccountUser{"u", "a@example.com"};
    });
    backend.setChatAnswer(429, R"({"error":"slow down"})");
    HttpClient client{HttpClientOptions{.consoleTrace = false}};
    QStringList notices;
    ChatQandAService::Config config;
    config.backend.token = [] { return std::optional<QString>("token"); };
    config.backend.backendBaseAddress = [&] { return backend.baseUrl(); };
    config.backend.notifyError = [&](const QString &title, const QString &) { notices << title; };
    // The service uses the client and asks the backend for its address, and the panel made below
    // calls the service. Locals are destroyed in reverse order, so the panel goes first.
    ChatQandAService service(client, config);
    std::vector<ZavorizWidget> saved;
    AddWidgetPanel::Options options;
    options.onSave = [&](const ZavorizWidget &w) { saved.push_back(w); };
    options.askForWidgets = [&](const QString &question) {
        // Turns the service's answers into the type the panel expects. If the request fails, this
        // step is skipped and the failure travels on to the panel.
        return service.getChatQandA(question, {}).then([](const std::vector<ChatQandA> &answers) {
            std::vector<QuestionResponse> out;
            for (const ChatQandA &a : answers)
                out.push_back({a.explanation, a.widgets});
            return out;
        });
    };
    AddWidgetPanel panel(std::move(options));
    const zavoriz::testing::LogCapture log;
    panel.promptField()->setText("More widgets");
    panel.promptForNewWidget();
    panel.promptForNewWidget(); // ignored while the first runs
    QElapsedTimer guard;
    guard.start();
    // Turns the event loop until the prompt is over, with a limit of ten seconds so that an answer
    // that never comes fails the test and does not hang it.
    while (panel.isGenerating() && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // The user gets a single notice from the service, while the panel shows its own general error.
    EXPECT_EQ(notices, QStringList{"Too many messages"});
    EXPECT_EQ(panel.error(), "Failed to generate widget");
    EXPECT_TRUE(log.contains("Error creating widget: ")) << log.messages().join('\n').toStdString();
    EXPECT_EQ(panel.promptField()->text(), "More widgets");
    EXPECT_TRUE(saved.empty());
    // Exactly one request shows two things: the second prompt was ignored, and the refused one was
    // not sent again.
    EXPECT_EQ(backend.callsTo("POST", "/api/chat").size(), 1u);
}

// ---- the home page's side panels

TEST_F(DashboardDialogs, AddingAWidgetSavesItAndOpensItsEditor)
{
    auto *page = showDesktopPage();
    m_controller->setEditing(true);
    m_controller->openAddWidgetPanel();
    pumpEvents();
    auto *panel = qobject_cast<AddWidgetPanel *>(page->sidePanel());
    ASSERT_NE(panel, nullptr);
    // Watches from before the save, so the change to the new widget's editor is waited for and not
    // guessed at.
    QSignalSpy editing(m_controller.get(), &HomePageController::editingWidgetChanged);
    panel->tabs()->setCurrentIndex(1);
    panel->nameField()->setText("Distance");
    panel->saveNewWidget();
    ASSERT_TRUE(editing.wait(10000));
    pumpEvents();
    ASSERT_TRUE(m_controller->editingWidget());
    EXPECT_EQ(m_controller->editingWidget()->name, "Distance");
    // The side panel has one place, so the add panel has to close when the editor of the new
    // widget opens.
    EXPECT_FALSE(m_controller->isAddWidgetPanelOpen());
    ASSERT_NE(qobject_cast<EditWidgetPanel *>(page->sidePanel()), nullptr);
    // New widgets go to the end of the stored list, so the last one is the one just added.
    EXPECT_EQ(stored("default").back().name, "Distance");
    page->grid()->rebuildNow();
    // The screenshots should show the panel in its final place, not halfway through its slide.
    waitForSlide(*page);
    for (bool dark : {false, true}) {
        DialogTheme theme(dark);
        pumpEvents();
        EXPECT_FALSE(testing::saveScreenshot(
                         *page, QStringLiteral("dashboard_edit_panel_%1").arg(dark ? "dark" : "light"))
                         .isEmpty());
    }
}

// A widget that cannot be written to the dashboard file is told, and its panel stays open to try
// again: the widget would otherwise be gone at the next start without a word.
TEST_F(DashboardDialogs, AWidgetThatCannotBeSavedIsTold)
{
    auto *page = showDesktopPage();
    m_controller->setEditing(true);
    m_controller->openAddWidgetPanel();
    pumpEvents();
    auto *panel = qobject_cast<AddWidgetPanel *>(page->sidePanel());
    ASSERT_NE(panel, nullptr);
    // The dashboards folder turns into a file: no dashboard can be written any more.
    const QString folder = QDir(m_dir.path()).filePath("dashboards");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    write("dashboards", "not a folder");
    panel->tabs()->setCurrentIndex(1);
    panel->nameField()->setText("Distance");
    panel->saveNewWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ZavorizToaster::of(page)->isShowingToast(); }, 10000));
    EXPECT_TRUE(ZavorizToaster::of(page)->description().startsWith("Error saving dashboard: "))
        << ZavorizToaster::of(page)->description().toStdString();
    // The add panel closes only after a successful save. An editor opened here would be working on
    // a widget that has no stored record.
    EXPECT_TRUE(m_controller->isAddWidgetPanelOpen());
    EXPECT_FALSE(m_controller->editingWidget());
}

// The same on a phone, where the add panel is a page of its own.
TEST_F(DashboardDialogs, AWidgetThatCannotBeSavedIsToldOnAPhone)
{
    settleDialog(m_controller->loadDashboards());
    // Turns null if the pushed view is deleted elsewhere, so the delete at the end of the test can
    // do no harm.
    QPointer<QWidget> pushed;
    HomePage::Shell shell;
    // Stands in for the app's page stack: it only remembers the view that would be pushed. The
    // page is handed a close function that does nothing, so the view stays there to be checked.
    shell.pushPage = [&](QWidget *view, const QString &, const QList<QWidget *> &,
                         std::function<void()> &close) {
        pushed = view;
        close = [] {};
    };
    QWidget phone;
    phone.resize(420, 800);
    auto *page = new HomePage(*m_controller, shell, &phone);
    page->resize(420, 800);
    phone.show();
    pumpEvents();
    ASSERT_TRUE(page->isMobileLayout());
    m_controller->openAddWidgetPanel();
    pumpEvents();
    // On a phone there is no side panel, so the add panel has to arrive through the shell's
    // pushPage.
    auto *panel = qobject_cast<AddWidgetPanel *>(pushed.data());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QDir(QDir(m_dir.path()).filePath("dashboards")).removeRecursively());
    write("dashboards", "not a folder");
    panel->tabs()->setCurrentIndex(1);
    panel->nameField()->setText("Distance");
    panel->saveNewWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ZavorizToaster::of(page)->isShowingToast(); }, 10000));
    EXPECT_TRUE(ZavorizToaster::of(page)->description().startsWith("Error saving dashboard: "))
        << ZavorizToaster::of(page)->description().toStdString();
    // The view was never placed on a real page stack, so the test deletes it itself.
    delete pushed.data();
}

TEST_F(DashboardDialogs, AddPanelLooks)
{
    settleDialog(m_controller->loadDashboards());
    for (bool dark : {false, true}) {
        DialogTheme theme(dark);
        HomePage page(*m_controller, {});
        page.resize(1320, 800);
        page.show();
        m_controller->openAddWidgetPanel();
        pumpEvents();
        EXPECT_NE(qobject_cast<AddWidgetPanel *>(page.sidePanel()), nullptr);
        page.grid()->rebuildNow();
        waitForSlide(page);
        EXPECT_FALSE(testing::saveScreenshot(
                         page, QStringLiteral("dashboard_add_panel_%1").arg(dark ? "dark" : "light"))
                         .isEmpty());
        // The open state is kept in the controller, which outlives this round's page. Without the
        // reset the next page would start with the panel already open.
        m_controller->setAddWidgetPanelShown(false);
    }
}

// The closed panel slides out beyond the page's edge and is off the screen the moment its slide
// ends, never shown outside the page however late the machine gets there.
TEST_F(DashboardDialogs, TheClosedPanelIsHiddenWhenItsSlideEnds)
{
    settleDialog(m_controller->loadDashboards());
    HomePage page(*m_controller, {});
    page.resize(1320, 800);
    page.show();
    m_controller->openAddWidgetPanel();
    pumpEvents();
    waitForSlide(page);
    auto *frame = page.findChild<QFrame *>(QStringLiteral("HomePageSidePanel"));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->isVisible());

    QVariantAnimation *slide = page.panelSlide();
    ASSERT_NE(slide, nullptr);
    // Stays unset until the slide ends, so the wait can tell "not finished yet" from "finished but
    // still shown".
    std::optional<bool> hiddenAtTheEnd;
    // Looks at the frame inside the finished signal itself. A check after the wait would also
    // accept a frame that is hidden only some moments later.
    QObject::connect(slide, &QAbstractAnimation::finished, &page,
                     [&] { hiddenAtTheEnd = frame->isHidden(); });
    m_controller->setAddWidgetPanelShown(false);
    QCoreApplication::processEvents(); // the slide starts
    // A busy machine: the page gets no turn of the event loop for longer than the whole slide.
    QThread::msleep(3 * HomePage::panelSlideMs);
    // Qt's animations follow the clock, so after the sleep the next step goes straight to the end
    // of the slide. That is the moment in which a late hide would be seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hiddenAtTheEnd.has_value(); }, 10000))
        << "the slide did not end";
    EXPECT_TRUE(*hiddenAtTheEnd) << "shown at " << frame->x() << " beyond the page's width " << page.width();
    EXPECT_TRUE(frame->isHidden());
}

TEST_F(DashboardDialogs, PullToRefreshSynchronisesFirstAndReportsAFailure)
{
    int syncs = 0;
    // Captured by reference, so one account callback can succeed on the first pull and fail on the
    // second.
    bool fail = false;
    m_controller->setAccount([] { return true; },
                             [&] {
                                 ++syncs;
                                 return fail ? failedFuture<void>(
                                                   std::make_exception_ptr(std::runtime_error("offline")))
                                             : QtFuture::makeReadyFuture();
                             });
    settleDialog(m_controller->loadDashboards());
    QWidget phone;
    HomePage *page = showPhonePage(phone);
    EXPECT_TRUE(page->isMobileLayout());
    // The phone layout has neither the row of top actions nor a side panel frame, so both
    // accessors give null there and callers must be ready for that.
    EXPECT_EQ(page->topActions(), nullptr);
    EXPECT_EQ(page->sidePanelFrame(), nullptr);
    QFuture<void> ok = page->refreshFromPull();
    settleDialog(ok);
    EXPECT_FALSE(ok.isCanceled());
    EXPECT_EQ(syncs, 1);
    fail = true;
    QFuture<void> failed = page->refreshFromPull();
    settleDialog(failed);
    // The failure is handed to whoever waits for the refresh as well as being shown as a notice.
    EXPECT_THROW(failed.waitForFinished(), std::exception);
    EXPECT_EQ(syncs, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ZavorizToaster::of(page)->isShowingToast(); }, 10000));
    // The notice carries the text of the exception behind its own prefix.
    EXPECT_EQ(ZavorizToaster::of(page)->description(), "Failed to refresh: offline");
}

// While a pull-to-refresh runs, a circular indicator turns over the top of the mobile grid; it
// goes when the refresh ends, whether it succeeded or failed.
TEST_F(DashboardDialogs, PullToRefreshShowsItsIndicatorUntilTheRefreshEnds)
{
    // Holds the synchronisation open until the test finishes it, which keeps the refresh running
    // long enough to look at the indicator.
    std::optional<QPromise<void>> sync;
    m_controller->setAccount([] { return true; },
                             [&] {
                                 // A promise can be finished only once, so each pull gets a new
                                 // one.
                                 sync.emplace();
                                 sync->start();
                                 return sync->future();
                             });
    settleDialog(m_controller->loadDashboards());
    QWidget phone;
    HomePage *page = showPhonePage(phone);
    ASSERT_TRUE(page->isMobileLayout());
    QWidget *indicator = page->refreshIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->isVisible());
    for (bool fails : {false, true}) {
        QFuture<void> refreshed = page->refreshFromPull();
        pumpEvents();
        // Checks that the pull did reach the synchronisation before the promise is used below.
        ASSERT_TRUE(sync.has_value());
        EXPECT_TRUE(indicator->isVisible()) << "fails: " << fails;
        if (fails)
            sync->setException(std::make_exception_ptr(std::runtime_error("offline")));
        // Finishing is needed in both rounds: setting the exception stores the failure, and
        // finish() is what ends the synchronisation.
        sync->finish();
        settleDialog(refreshed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !indicator->isVisible(); }, 10000)) << "fails: " << fails;
        // Emptied so that the check in the next round proves a new synchronisation and not the one
        // left from this round.
        sync.reset();
    }
}

TEST_F(DashboardDialogs, DeleteFormWarnsAndDeletesOnlyOnDelete)
{
    int confirmed = 0;
    DashboardDeleteForm form([&] { ++confirmed; });
    QStringList texts;
    for (const QLabel *label : form.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(
        texts.contains("Are you sure you want to delete this dashboard? This action cannot be undone."));
    // Finds a button by its label and gives null when there is none, so the tests below stop
    // before clicking on nothing.
    auto button = [&](const QString &text) -> KitButton * {
        for (KitButton *b : form.findChildren<KitButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    };
    ASSERT_NE(button("Cancel"), nullptr);
    ASSERT_NE(button("Delete"), nullptr);
    button("Cancel")->click();
    EXPECT_EQ(confirmed, 0);
    button("Delete")->click();
    EXPECT_EQ(confirmed, 1);
}

// The delete dialog as the top actions open it: only its Delete button deletes, on the UI thread,
// and its future finishes once the dialog has closed either way.
TEST_F(DashboardDialogs, DeleteDialogDeletesOnlyThroughItsDeleteButton)
{
    for (const QString &choice : {QStringLiteral("Cancel"), QStringLiteral("Delete")}) {
        int confirmed = 0;
        // Filled in by the callback, so it stays null when Cancel was pressed and is compared only
        // after a deletion.
        QThread *ranOn = nullptr;
        QFuture<void> closed = DashboardDeleteDialog::show(&m_window, [&] {
            ++confirmed;
            ranOn = QThread::currentThread();
        });
        pumpEvents();
        ZavorizDialog *dialog = ZavorizDialog::topmost(&m_window);
        ASSERT_NE(dialog, nullptr) << qPrintable(choice);
        KitButton *pressed = nullptr;
        for (KitButton *b : dialog->findChildren<KitButton *>())
            if (b->text() == choice)
                pressed = b;
        ASSERT_NE(pressed, nullptr) << qPrintable(choice);
        pressed->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isFinished(); }, 10000)) << qPrintable(choice);
        // The future ends normally for Cancel too. A caller cannot learn the choice from it; only
        // the callback tells that Delete was pressed.
        EXPECT_FALSE(closed.isCanceled()) << qPrintable(choice);
        EXPECT_EQ(confirmed, choice == QLatin1String("Delete") ? 1 : 0) << qPrintable(choice);
        if (confirmed)
            EXPECT_EQ(ranOn, QThread::currentThread());
        // The closed dialog has to be gone before the next round, which looks for its own with
        // topmost().
        ASSERT_TRUE(QTest::qWaitFor([&] { return ZavorizDialog::topmost(&m_window) == nullptr; }, 10000));
    }
}

// ---- edit-widget panel

TEST_F(DashboardDialogs, KindsWithoutAnEditorSayItCannotBeEdited)
{
    EditWidgetPanel panel(*m_controller, dashboardTestWidget("rs", ZavorizWidgetType::RecentSleep), "default",
                          {});
    // There is no editor for this kind, so callers of manualEditor() must expect null. The first
    // tab holds the message in its place, and the chat tab is still there.
    EXPECT_EQ(panel.manualEditor(), nullptr);
    auto *label = qobject_cast<QLabel *>(panel.tabs()->page(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Can't edit this widget");
    EXPECT_EQ(panel.tabs()->tabBar()->tabText(1), "AI Chat");
}

TEST_F(DashboardDialogs, AcceptedProposalKeepsTheEditedId)
{
    m_repository
        .writeSingleDashboard("d",
                              {dashboardTestWidget("edit-me", ZavorizWidgetType::QueryValue, 0, 0, 2, 2)})
        .waitForFinished();
    settleDialog(m_controller->loadDashboards());
    EditWidgetPanel panel(*m_controller, m_controller->widgets()[0], "d", {}, true, &m_window);
    // The proposal has its own id, size and name. The size and the name may replace those of the
    // edited widget, but the id has to stay, because it is what ties the stored record to the one
    // being edited.
    ZavorizWidget proposed = dashboardTestWidget("other-id", ZavorizWidgetType::QueryValue, 0, 0, 3, 1);
    proposed.name = "Proposed";
    panel.acceptChange(proposed.toMap());
    // The write started by acceptChange() gives the test nothing to wait for. The test counts on a
    // later request to the repository coming back after that write, and then reads the file.
    settleDialog(m_repository.listDashboards());
    pumpEvents();
    const std::vector<ZavorizWidget> after = stored("d");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].id, "edit-me");
    EXPECT_EQ(after[0].name, "Proposed");
    panel.acceptChange(Value::map({{"type", "trainingList"}, {"maxItems", "7"}})); // the placeholder: refused
    settleDialog(m_repository.listDashboards());
    EXPECT_EQ(stored("d")[0].name, "Proposed");
}

// The editors' filter and time-range sections store what they edit.
struct EditorSectionsCase {
    const char *name;
    ZavorizWidgetType type;
    // Whether the editor of this kind has a time-range section.
    bool timeRange;
};
class EditorSections : public DashboardDialogs, public ::testing::WithParamInterface<EditorSectionsCase> {};

TEST_P(EditorSections, StoreFiltersAndTimeRange)
{
    const EditorSectionsCase &c = GetParam();
    // A separate id for each case, as widget controllers are registered under the widget's id for
    // the whole process.
    const QString id = QStringLiteral("sections-%1").arg(c.name);
    ZavorizWidget widget = dashboardTestWidget(id, c.type, 0, 0, 4, 3);
    if (c.type == ZavorizWidgetType::ProgressBar) { // a bar is stored once its target is complete
        ProgressTarget target;
        target.variable = QStringLiteral("garmin.training.distance");
        target.target = 30;
        target.granularity = ProgressTargetGranularity::Weekly;
        widget.progressTarget = target;
    }
    HomePage *page = nullptr;
    EditWidgetPanel *panel = nullptr;
    // A fatal assertion inside the helper ends only the helper. This wrapper ends the test as
    // well, before the null page or panel would be used.
    ASSERT_NO_FATAL_FAILURE(openEditorOfOnlyWidget(widget, page, panel));
    auto *filters = panel->findChild<FilterInput *>();
    ASSERT_NE(filters, nullptr);
    // Setting the text alone does not finish the entry, so selectText() follows to take it. "type
    // = run" has to arrive in the file as one filter on the field "type".
    filters->setText("type = run");
    filters->selectText();
    settleDialog(m_repository.listDashboards());
    pumpEvents();
    ASSERT_EQ(stored("d").size(), 1u);
    ASSERT_EQ(stored("d")[0].filters.size(), 1u);
    EXPECT_EQ(stored("d")[0].filters[0].dataField(), "type");

    auto *picker = page->findChild<ZavorizWidgetTimeRangePicker *>();
    // Checked in both directions: a picker that is missing and a picker that should not be there
    // each fail.
    EXPECT_EQ(picker != nullptr, c.timeRange);
    if (picker) {
        picker->chooseQuickMenuEntry(ZavorizWidgetTimeRangeQuickSelection::PreviousCalendarMonth);
        settleDialog(m_repository.listDashboards());
        pumpEvents();
        EXPECT_EQ(stored("d")[0].timeRange.quickSelection,
                  ZavorizWidgetTimeRangeQuickSelection::PreviousCalendarMonth);
        EXPECT_EQ(stored("d")[0].filters.size(), 1u); // the saves add up
    }
}

// The value, clock and training-list editors offer a time range, while the progress bar and the
// two calendars do not. The filter part is the same for all six.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EditorSections,
    ::testing::Values(EditorSectionsCase{"value", ZavorizWidgetType::QueryValue, true},
                      EditorSectionsCase{"clock", ZavorizWidgetType::ClockGraph, true},
                      EditorSectionsCase{"training_list", ZavorizWidgetType::TrainingList, true},
                      EditorSectionsCase{"progress_bar", ZavorizWidgetType::ProgressBar, false},
                      EditorSectionsCase{"progress_calendar", ZavorizWidgetType::ProgressCalendar, false},
                      EditorSectionsCase{"basic_calendar", ZavorizWidgetType::BasicCalendar, false}),
    [](const auto &info) { return std::string(info.param.name); });

// An editor's change that cannot be written to the dashboard's file does not pass in silence:
// the home page shows an error notice, whichever way the editor saves (the header editor through
// the dashboards' state, the calendar editor through the home page's controller).
struct UnwritableEditCase {
    const char *name;
    ZavorizWidgetType type;
    // The user's action in the editor. It runs after the folder has been made unwritable, so the
    // save it sets off is the one that fails.
    std::function<void(EditWidgetPanel &)> edit;
};
class UnwritableEdits : public DashboardDialogs, public ::testing::WithParamInterface<UnwritableEditCase> {};

TEST_P(UnwritableEdits, ShowAnErrorNotice)
{
    const UnwritableEditCase &c = GetParam();
    ZavorizWidget widget =
        dashboardTestWidget(QStringLiteral("unwritable-%1").arg(c.name), c.type, 0, 0, 4, 3);
    if (c.type == ZavorizWidgetType::BasicCalendar)
        widget.calendarConfiguration = CalendarConfiguration{};
    HomePage *page = nullptr;
    EditWidgetPanel *panel = nullptr;
    ASSERT_NO_FATAL_FAILURE(openEditorOfOnlyWidget(widget, page, panel));
    // A plain file where the dashboards folder was: no dashboard file can be written (a
    // read-only folder would not stop a test run by root).
    QDir(path("dashboards")).removeRecursively();
    write("dashboards", "a file, not a folder");
    // Watches from before the edit, so a notice given while the edit is still running is caught as
    // well.
    QSignalSpy notices(ZavorizToaster::of(&m_window), &ZavorizToaster::toastShown);

    c.edit(*panel);
    // The failed write can come back before the edit returns (a folder that cannot be made
    // fails at once), so a notice already shown counts.
    ASSERT_TRUE(!notices.isEmpty() || notices.wait(5000)) << "no notice of the failed save";
    // The signal carries the title first and the description second.
    EXPECT_EQ(notices.last().at(0).toString(), "Error");
    EXPECT_TRUE(notices.last().at(1).toString().startsWith("Error saving dashboard: "))
        << notices.last().at(1).toString().toStdString();
    EXPECT_EQ(ZavorizToaster::of(&m_window)->borderColor(), snackbarColor(SnackbarType::Error));
}

INSTANTIATE_TEST_SUITE_P(
    Editors, UnwritableEdits,
    ::testing::Values(UnwritableEditCase{"title", ZavorizWidgetType::QueryValue,
                                         [](EditWidgetPanel &panel) {
                                             auto *header = panel.findChild<WidgetHeaderEditor *>();
                                             // A fatal assertion in here leaves only the lambda.
                                             // The test then goes on and fails again at the wait
                                             // for the notice.
                                             ASSERT_NE(header, nullptr);
                                             header->titleField()->findChild<QLineEdit *>()->setText(
                                                 "Renamed");
                                             header->titleField()->save();
                                         }},
                      UnwritableEditCase{"calendar", ZavorizWidgetType::BasicCalendar,
                                         [](EditWidgetPanel &panel) {
                                             auto *editor = panel.findChild<BasicCalendarEditor *>();
                                             ASSERT_NE(editor, nullptr);
                                             editor->plannedBox()->click();
                                         }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- export

TEST_F(DashboardDialogs, ExportSavesTheJsonOrShowsTheError)
{
    ScriptedFileDialogs files;
    // The file dialogs are passed in directly here, so this test needs no entry in the registry.
    ExportDashboardDialog dialog("My Run: Week 1", {dashboardTestWidget("e1")}, &files);
    dialog.saveToFile(); // cancelled
    // The name is made lower case, and the colon and each space become an underscore, so "My Run:
    // Week 1" turns into my_run__week_1. The colon and the space after it make the double
    // underscore.
    EXPECT_EQ(files.askedName, "my_run__week_1_dashboard.json");
    // Cancelling the save dialog is no error, so no message may appear.
    EXPECT_TRUE(dialog.error().isEmpty());
    // The folder "out" does not exist yet, so the save has to create it before it can write the
    // file.
    files.savePath = path("out/export.json");
    dialog.saveToFile();
    QFile saved(path("out/export.json"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), dialog.json());
    // A plain file stands where the next path needs a folder, so neither the folder nor the file
    // in it can be made and the dialog has to show the error.
    write("blocker", "a file, not a folder");
    files.savePath = path("blocker/export.json");
    dialog.saveToFile();
    EXPECT_TRUE(dialog.error().startsWith("Error saving file: ")) << dialog.error().toStdString();
}

} // namespace
} // namespace zavoriz
