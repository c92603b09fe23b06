#include "core/service_registry.h"
#include "common_components/theme/theme_controller.h"
#include "common_components/theme/theme_fonts.h"
#include "app/views/zavoriz_app.h"
#include "common_components/views/zavoriz_dialog.h"
#include "application_logs/application_log_provider.h"
#include "core/custom_metrics_notifier.h"
#include "navigation/main_navigation_controller.h"
#include "app/navigation/views/base_navigation.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "navigation/zavoriz_destination.h"
#include "platform/preferences_store.h"
#include "platform/standard_directories.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/macos_bookmark_service.h"
#include "settings/settings_provider.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace zavoriz {
namespace {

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
    std::shared_ptr<QPromise<CustomMetricsLoad>> pending;

    QFuture<QList<CustomMetric>> getCustomMetrics() override { return QtFuture::makeReadyFuture(QList<CustomMetric>{}); }
    QFuture<CustomMetricsLoad> loadCustomMetrics() override
    {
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

class RootView : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadApplicationFonts();
        ServiceRegistry::instance().clear();
        options.storage.preferences = &preferences;
        options.storage.directories = &directories;
    }
    void TearDown() override
    {
        app.reset();
        ServiceRegistry::instance().clear();
    }
    void open()
    {
        app = std::make_unique<ZavorizApp>(ServiceRegistry::instance(), options);
        app->setAttribute(Qt::WA_DontShowOnScreen);
        app->resize(1400, 900);
        app->show();
    }
    QString placeholderText() const
    {
        auto *placeholder = qobject_cast<LoadingPlaceholder *>(app->currentView());
        return placeholder ? placeholder->text() : QString();
    }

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
    app.reset();
    registry.clear();
}

// A custom data folder that is gone: once the pages show, the access dialog asks, and "Use
// Default Location" moves the settings back to the default folder.
TEST_F(RootView, AMissingCustomFolderAsksForAccessAndCanFallBackToTheDefault)
{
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

} // namespace
} // namespace zavoriz
