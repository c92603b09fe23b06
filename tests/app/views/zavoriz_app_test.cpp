/*
 * Runs the application's root view off the screen, with its settings, folders and folder chooser
 * under the tests' control. The fixture fills the options with a preferences file and directories
 * in a temporary folder; a test then sets how the settings load, stores or registers what it needs
 * and calls open(). From there the tests follow the view from placeholder to pages to dialogs,
 * waiting with time limits because the steps end in the event loop. The service registry is shared
 * by the whole process, so it is emptied before and after a test.
 */
#include "core/service_registry.h"
#include "common_components/theme/theme_controller.h"
#include "common_components/theme/theme_fonts.h"
#include "app/views/zavoriz_app.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "application_logs/application_log_provider.h"
#include "core/custom_metrics_notifier.h"
#include "navigation/main_navigation_controller.h"
#include "app/navigation/views/base_navigation.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "navigation/zavoriz_destination.h"
#include "platform/file_dialogs.h"
#include "platform/preferences_store.h"
#include "platform/standard_directories.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/macos_bookmark_service.h"
#include "settings/settings_provider.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace zavoriz {
namespace {

// Puts both folders under one root, so a root of /tmp/x gives /tmp/x/Documents and /tmp/x/Support
// and the tests stay out of the user's own folders.
class RootDirectories final : public StandardDirectories {
public:
    explicit RootDirectories(QString root) : m_root(std::move(root)) {}
    QString documentsDirectory() const override { return m_root + QStringLiteral("/Documents"); }
    QString applicationSupportDirectory() const override { return m_root + QStringLiteral("/Support"); }

private:
    QString m_root;
};

// Custom metrics whose list arrives when the test says so.
class PendingCustomMetrics final : public AbstractCustomMetricRepository {
public:
    // Null until loadCustomMetrics() is first called, which makes it a sign that the list has been
    // asked for; a later call replaces it with a new promise.
    std::shared_ptr<QPromise<CustomMetricsLoad>> pending;

    QFuture<QList<CustomMetric>> getCustomMetrics() override { return QtFuture::makeReadyFuture(QList<CustomMetric>{}); }
    QFuture<CustomMetricsLoad> loadCustomMetrics() override
    {
        // The promise is started before its future is handed out, so the caller sees a load that
        // is running; it stays so until the test adds a result and finishes it.
        pending = std::make_shared<QPromise<CustomMetricsLoad>>();
        pending->start();
        return pending->future();
    }
    QFuture<CustomMetricStoreResult> saveCustomMetric(const CustomMetric &) override { return done(); }
    QFuture<CustomMetricStoreResult> updateCustomMetric(const CustomMetric &, const CustomMetric &) override
    {
        return done();
    }
    QFuture<CustomMetricStoreResult> deleteCustomMetric(const CustomMetric &) override { return done(); }

private:
    static QFuture<CustomMetricStoreResult> done() { return QtFuture::makeReadyFuture(CustomMetricStoreResult{}); }
};

// A folder chooser that answers one folder and remembers where it was asked to start.
class RecordingFolderDialogs final : public FileDialogs {
public:
    std::optional<QStringList> pickFiles(const QString &, const QStringList &, bool) override { return std::nullopt; }
    std::optional<QString> chooseDirectory(const QString &, const QString &startIn) override
    {
        startedIn = startIn;
        return answer;
    }
    std::optional<QString> answer;
    QString startedIn;
};

class RootView : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadApplicationFonts();
        ServiceRegistry::instance().clear();
        // The options keep plain pointers to these members of the fixture, which therefore have to
        // outlive the root view.
        options.storage.preferences = &preferences;
        options.storage.directories = &directories;
    }
    void TearDown() override
    {
        // The view goes before the registry is emptied, because it was built over the services in
        // it.
        app.reset();
        ServiceRegistry::instance().clear();
    }
    // Hands the options to the view as they are now, so a test has to fill them, store its
    // preferences and register its services before the call. WA_DontShowOnScreen is set before
    // show(), so the widgets count as visible without a window appearing.
    void open()
    {
        app = std::make_unique<ZavorizApp>(ServiceRegistry::instance(), options);
        app->setAttribute(Qt::WA_DontShowOnScreen);
        app->resize(1400, 900);
        app->show();
    }
    // An empty string stands for any other current view, so a comparison with a loading text also
    // fails once the pages have replaced the placeholder.
    QString placeholderText() const
    {
        auto *placeholder = qobject_cast<LoadingPlaceholder *>(app->currentView());
        return placeholder ? placeholder->text() : QString();
    }

    // The order matters: the preferences and directories take their paths from `dir`, which is
    // built first, and members are destroyed in reverse, so the view goes before the options,
    // stores and folder it uses.
    QTemporaryDir dir;
    QSettingsPreferencesStore preferences{dir.filePath(QStringLiteral("prefs.ini"))};
    RootDirectories directories{dir.path()};
    ZavorizApp::Options options;
    std::unique_ptr<ZavorizApp> app;
};

TEST_F(RootView, WhileTheSettingsLoadOnlyThePlaceholderShowsAndTheNavigationIsRegistered)
{
    auto pending = std::make_shared<QPromise<std::shared_ptr<SettingsNotifier>>>();
    pending->start();
    options.loadSettings = [pending] { return pending->future(); };
    open();
    QCoreApplication::processEvents();
    EXPECT_EQ(placeholderText(), QStringLiteral("Loading settings..."));
    EXPECT_TRUE(ServiceRegistry::instance().isRegistered<MainNavigationController>());
    EXPECT_TRUE(ServiceRegistry::instance().isRegistered<ThemeController>());
    EXPECT_FALSE(app->isReady());
    pending->finish();
}

TEST_F(RootView, SettingsThatCannotLoadEvenWithDefaultsShowTheError)
{
    // The future shares its state with the promise, so it still carries the exception after the
    // local promise is gone. The text is searched for rather than compared whole, which leaves the
    // words around the exception's message open.
    options.loadSettings = [] {
        QPromise<std::shared_ptr<SettingsNotifier>> failed;
        failed.start();
        failed.setException(std::make_exception_ptr(std::runtime_error("no documents folder")));
        failed.finish();
        return failed.future();
    };
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return placeholderText().contains(QStringLiteral("no documents folder")); }, 10000));
    EXPECT_FALSE(app->isReady());
}

TEST_F(RootView, ProvidesTheNotifiersInOrderThenShowsTheMainNavigation)
{
    const StorageEnvironment storage = options.storage;
    options.loadSettings = [storage] { return loadSettingsNotifier(storage, MacOSBookmarkService::instance()); };
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->isReady(); }, 10000));
    ServiceRegistry &registry = ServiceRegistry::instance();
    EXPECT_TRUE(registry.isRegistered<SettingsNotifier>());
    EXPECT_TRUE(registry.isRegistered<ApplicationLogProvider>());
    EXPECT_TRUE(registry.isRegistered<AthleteSettingsNotifier>());
    ASSERT_NE(app->pageStack(), nullptr);
    EXPECT_NE(qobject_cast<BaseNavigation *>(app->pageStack()->rootPage()), nullptr);
    EXPECT_EQ(registry.get<MainNavigationController>().selectedIndex(), HomePageIndex);
}

TEST_F(RootView, ThePagesWaitForTheCustomMetrics)
{
    PendingCustomMetrics repository;
    ServiceRegistry &registry = ServiceRegistry::instance();
    // Registered before open(), so the view finds this notifier, built over the pending repository
    // when it is first asked for.
    registry.registerLazy<CustomMetricsNotifier>([&repository] { return std::make_shared<CustomMetricsNotifier>(repository); });
    const StorageEnvironment storage = options.storage;
    options.loadSettings = [storage] { return loadSettingsNotifier(storage, MacOSBookmarkService::instance()); };
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return placeholderText() == QStringLiteral("Loading custom metrics..."); }, 10000));
    ASSERT_NE(repository.pending, nullptr);
    EXPECT_FALSE(app->isReady());

    CustomMetric stored;
    stored.name = QStringLiteral("custom.load");
    stored.expression = QStringLiteral("a * 2");
    repository.pending->addResult(CustomMetricsLoad{{stored}, {}});
    repository.pending->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->isReady(); }, 10000));
    ASSERT_EQ(registry.get<CustomMetricsNotifier>().customMetrics().size(), 1);
    EXPECT_EQ(registry.get<CustomMetricsNotifier>().customMetrics()[0].name, QStringLiteral("custom.load"));
    // The repository is local to this test and would be gone by TearDown, so the view and the
    // notifier that use it are let go here.
    app.reset();
    registry.clear();
}

// A custom data folder that is gone: once the pages show, the access dialog asks, and "Use
// Default Location" moves the settings back to the default folder.
TEST_F(RootView, AMissingCustomFolderAsksForAccessAndCanFallBackToTheDefault)
{
    // The folder is named inside the temporary directory but never created, and the setting is
    // stored before open() so that the first load reads it.
    preferences.setString(QStringLiteral("app_settings"),
                          QStringLiteral(R"({"storageLocation":"custom","customDirectoryPath":"%1"})")
                              .arg(dir.filePath(QStringLiteral("gone"))));
    const StorageEnvironment storage = options.storage;
    options.loadSettings = [storage] { return loadSettingsNotifier(storage, MacOSBookmarkService::instance()); };
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->isReady(); }, 10000));
    ZavorizDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = ZavorizDialog::topmost(app.get())) != nullptr; }, 10000));
    QStringList labels;
    for (QAbstractButton *button : dialog->actionButtons())
        labels << button->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Use Default Location"))) << labels.join(',').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Re-Select Folder"))) << labels.join(',').toStdString();
    SettingsNotifier &settings = ServiceRegistry::instance().get<SettingsNotifier>();
    ASSERT_EQ(settings.settings().storageLocation, StorageLocation::Custom);
    dialog->finish(QVariant(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings.settings().storageLocation == StorageLocation::DefaultLocation; }, 10000));
}

// Re-selecting a folder that cannot be used either: the chooser starts in the stored folder, which
// the access dialog shows apart in the monospaced face; the "Access Error" that follows keeps the
// folder setting on a habitual Enter (Cancel is its primary, focused action), and "Use Default
// Location" ends in the blue notice that asks for a restart.
TEST_F(RootView, AFolderThatCannotBeUsedKeepsTheSettingOnEnterAndTheDefaultAsksForARestart)
{
    const QString gone = dir.filePath(QStringLiteral("gone"));
    preferences.setString(QStringLiteral("app_settings"),
                          QStringLiteral(R"({"storageLocation":"custom","customDirectoryPath":"%1"})").arg(gone));
    // A plain empty file takes the place of the chosen folder: its path exists, yet it cannot be
    // used as a directory.
    QFile plainFile(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    auto dialogs = std::make_shared<RecordingFolderDialogs>();
    dialogs->answer = plainFile.fileName();
    ServiceRegistry::instance().registerNow<FileDialogs>(dialogs);
    const StorageEnvironment storage = options.storage;
    options.loadSettings = [storage] { return loadSettingsNotifier(storage, MacOSBookmarkService::instance()); };
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->isReady(); }, 10000));
    SettingsNotifier &settings = ServiceRegistry::instance().get<SettingsNotifier>();
    // Waits up to ten seconds for a dialog with this title to be on top. The wait's own result is
    // dropped because the condition is tested again on return; null means another dialog or none
    // was there, and the caller's assertion reports it.
    auto topmost = [&](const QString &title) {
        ZavorizDialog *found = nullptr;
        (void)QTest::qWaitFor([&] {
            found = ZavorizDialog::topmost(app.get());
            return found && found->title() == title;
        }, 10000);
        return found && found->title() == title ? found : nullptr;
    };

    // Pass 0 answers the access dialog, cancels the error with Enter and starts the app again,
    // ending with the folder re-selected a second time. Pass 1 then begins at the new "Access
    // Error" and takes the default, so `access` is null and unused in it.
    for (int pass = 0; pass < 2; ++pass) {
        ZavorizDialog *access = pass == 0 ? topmost(QStringLiteral("Folder Access Required")) : nullptr;
        if (pass == 0) {
            ASSERT_NE(access, nullptr);
            auto *path = access->findChild<QLabel *>(QStringLiteral("customFolderPath"));
            ASSERT_NE(path, nullptr);
            EXPECT_EQ(path->text(), gone);
            EXPECT_EQ(path->font().family(), monoFont(13).family());
            access->finish(QVariant(1)); // "Re-Select Folder"
        }
        ZavorizDialog *error = topmost(QStringLiteral("Access Error"));
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(dialogs->startedIn, gone);
        ASSERT_EQ(error->actionButtons().size(), 2);
        QAbstractButton *cancel = error->actionButtons().last();
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        EXPECT_NE(qobject_cast<ZavorizButton *>(cancel), nullptr) << "Cancel is the primary button";
        if (pass == 0) {
            // The window is offscreen and never active: the focus the dialog gives is its window's focus widget.
            ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->window()->focusWidget() == cancel; }, 10000));
            QTest::keyClick(cancel, Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return ZavorizDialog::topmost(app.get()) == nullptr; }, 10000));
            EXPECT_EQ(settings.settings().storageLocation, StorageLocation::Custom);
            EXPECT_EQ(settings.settings().customDirectoryPath, gone);
            // Once more from the start: the check runs once per start, so the re-grant is asked
            // again the way the dialog asks it.
            app.reset();
            // Clearing the registry also drops the chooser, so it is registered again; `dialogs`
            // keeps the same object alive in between. The preferences are not touched, so the new
            // view reads the folder setting once more.
            ServiceRegistry::instance().clear();
            ServiceRegistry::instance().registerNow<FileDialogs>(dialogs);
            open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return app->isReady(); }, 10000));
            ZavorizDialog *again = topmost(QStringLiteral("Folder Access Required"));
            ASSERT_NE(again, nullptr);
            again->finish(QVariant(1));
            continue;
        }
        error->actionButtons().first()->click(); // "Use Default Location"
    }
    // Fetched anew, because the registry was cleared in pass 0 and `settings` refers to the
    // notifier of the first start.
    SettingsNotifier &reloaded = ServiceRegistry::instance().get<SettingsNotifier>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded.settings().storageLocation == StorageLocation::DefaultLocation; }, 10000));
    ZavorizToaster *toaster = ZavorizToaster::of(app.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return toaster->isShowingToast(); }, 10000));
    EXPECT_EQ(toaster->description(), QStringLiteral("Switched to default storage location. Please restart the app."));
    EXPECT_EQ(toaster->borderColor(), snackbarColor(SnackbarType::Info));
    // The time left is running down, so the check is an upper bound and not an exact value.
    EXPECT_EQ(toaster->remainingMs() <= 5000, true);
}

} // namespace
} // namespace zavoriz
