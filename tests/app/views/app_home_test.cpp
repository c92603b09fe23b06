// The whole application in this process, as main puts it together: the start-up rows, the root
// view in the main window and the home page with the sidebar. Offline, the update check is the
// only thing that logs an ERROR. Screenshots shell_app_home_<light|dark>.png.

#include "core/service_registry.h"
#include "app/start_up.h"
#include "common_components/theme/theme_controller.h"
#include "common_components/theme/theme_fonts.h"
#include "app/views/zavoriz_app.h"
#include "app/views/zavoriz_window.h"
#include "common_components/sidebar/views/sidebar.h"
#include "authentication/auth_notifier.h"
#include "core/queryable_metrics_provider.h"
#include "home/views/data_access_banner.h"
#include "settings/data_access_notice.h"
#include "home/views/home_page.h"
#include "navigation/main_navigation_controller.h"
#include "app/navigation/views/base_navigation.h"
#include "app/navigation/views/desktop_sidebar_navigation.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "navigation/zavoriz_destination.h"
#include "platform/preferences_store.h"
#include "platform/standard_directories.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/macos_bookmark_service.h"
#include "settings/settings_provider.h"
#include "common_components/views/zavoriz_dialog.h"
#include "support/test_support.h"
#include "utils/logging/zavoriz_logger.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDate>
#include <QLabel>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>
#include <utility>
#include <vector>

namespace zavoriz {
namespace {

class HomeDirectories final : public StandardDirectories {
public:
    explicit HomeDirectories(QString root) : m_root(std::move(root)) {}
    QString documentsDirectory() const override { return m_root + QStringLiteral("/Documents"); }
    QString applicationSupportDirectory() const override { return m_root + QStringLiteral("/Support"); }

private:
    QString m_root;
};

// Points every remote service at port 9 of the loopback address, where nothing listens, while
// it lives; the variables get their earlier values back after, for the next tests of the process.
class UnreachableServices {
public:
    UnreachableServices()
    {
        for (const char *name : kNames) {
            m_before.push_back({qEnvironmentVariableIsSet(name), qgetenv(name)});
            qputenv(name, "http://127.0.0.1:9");
        }
    }
    ~UnreachableServices()
    {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (m_before[i].first)
                qputenv(kNames[i], m_before[i].second);
            else
                qunsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char *kNames[] = {"ZAVORIZ_API_BASE_URL", "ZAVORIZ_AUTH_URL", "ZAVORIZ_WEB_BASE_URL"};
    std::vector<std::pair<bool, QByteArray>> m_before;
};

QStringList logLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The start-up and the root view as main runs them, in `window`, over the home folder's store and
// folders; the root view reads its settings from that store when `settingsFromTheStore`, else from
// the process's own. Nullptr when the start-up failed.
ZavorizApp *startInWindow(ServiceRegistry &registry, ZavorizWindow &window, const QTemporaryDir &home,
                          QSettingsPreferencesStore &preferences, HomeDirectories &directories,
                          bool settingsFromTheStore)
{
    window.setAttribute(Qt::WA_DontShowOnScreen);
    registerViewServices(registry, &window);
    StartUpOptions options;
    options.storage.preferences = &preferences;
    options.storage.directories = &directories;
    options.http.consoleTrace = false;
    options.accountSessionFile = home.filePath(QStringLiteral("session.json"));
    options.updateCheckDelayMs = 0;
    QFuture<bool> started = runStartUp(registry, options);
    if (!QTest::qWaitFor([&] { return started.isFinished(); }, 20000) || !started.result())
        return nullptr;
    connectCommandHooks(registry);
    ZavorizAppOptions appOptions;
    appOptions.storage = options.storage;
    if (settingsFromTheStore) {
        const StorageEnvironment storage = options.storage;
        appOptions.loadSettings = [storage] {
            return loadSettingsNotifier(storage, MacOSBookmarkService::instance());
        };
    }
    auto *app = new ZavorizApp(registry, appOptions);
    window.setRootView(app);
    return app;
}

// Nothing listens on port 9 of the loopback address: every remote service is unreachable.
TEST(ApplicationHome, OfflineShowsHomeWithTheSidebarAndOnlyTheUpdateCheckFails)
{
    loadApplicationFonts();
    const UnreachableServices offline;
    QTemporaryDir home;
    QSettingsPreferencesStore preferences(home.filePath(QStringLiteral("prefs.ini")));
    HomeDirectories directories(home.path());
    ServiceRegistry &registry = ServiceRegistry::instance();
    registry.clear();

    {
        ZavorizWindow window;
        ZavorizApp *app = startInWindow(registry, window, home, preferences, directories, false);
        ASSERT_NE(app, nullptr);
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->isReady(); }, 20000));

        auto *navigation = qobject_cast<BaseNavigation *>(app->pageStack()->rootPage());
        ASSERT_NE(navigation, nullptr);
        EXPECT_EQ(registry.get<MainNavigationController>().selectedIndex(), HomePageIndex);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return navigation->sidebar() && navigation->sidebar()->width() == DesktopSidebarNavigation::kExpandedWidth; },
            10000));
        EXPECT_TRUE(navigation->sidebar()->isVisible());
        EXPECT_FALSE(navigation->isCompactLayout());
        EXPECT_NE(qobject_cast<HomePage *>(navigation->currentPage()), nullptr);
        // The providers ran: athlete settings, then the account (signed out, offline).
        EXPECT_TRUE(registry.isRegistered<AthleteSettingsNotifier>());
        ASSERT_TRUE(registry.isRegistered<AuthNotifier>());
        EXPECT_FALSE(registry.get<AuthNotifier>().sessionUser().has_value());
        // The root view starts probing the metric catalogue without waiting for it.
        QueryableMetricsProvider &catalogue = registry.get<QueryableMetricsProvider>();
        EXPECT_TRUE(catalogue.isLoading() || catalogue.isInitialized());
        EXPECT_TRUE(QTest::qWaitFor([&] { return catalogue.isInitialized(); }, 20000));

        const QString logFile = LogManager::logFilePath();
        ASSERT_FALSE(logFile.isEmpty());
        static const QRegularExpression errorLine(QStringLiteral(R"(^\S+ (ERROR|FATAL) (\S+) )"));
        auto errors = [&] {
            QStringList found;
            for (const QString &line : logLines(logFile)) {
                if (errorLine.match(line).hasMatch())
                    found << line;
            }
            return found;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return !errors().isEmpty(); }, 20000));
        // Whatever else starts late (the pages' first loads) has had its turn too.
        testing::settleBackgroundWork();
        const QStringList found = errors();
        ASSERT_EQ(found.size(), 1) << found.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(errorLine.match(found.first()).captured(2), QStringLiteral("update")) << found.first().toStdString();

        for (const bool dark : {false, true}) {
            registry.get<ThemeController>().setDarkMode(dark);
            // A theme change rebuilds the sidebar; the old one goes with the next deferred deletes.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return navigation->sidebar()->findChildren<FSidebar *>().size() == 1; }, 10000));
            QCoreApplication::processEvents();
            testing::saveScreenshot(window, QStringLiteral("shell_app_home_") + (dark ? "dark" : "light"));
        }
        delete window.takeCentralWidget();
    }
    registry.clear();
    LogManager::shutdown();
}

// A custom data folder that cannot be written (/proc), in the whole app: the home page says why
// the data cannot be reached, with the folder and the database's error, and offers to leave the
// folder; the access dialog asks too. The stored setting keeps the folder until the athlete
// chooses. (A file at the folder's path ends the start-up before: start_up_test.) Screenshots
// shell_app_home_unusable_proc_<light|dark>.png.
TEST(UnusableCustomFolder, IsToldOnTheHomePageAndCanBeLeft)
{
    loadApplicationFonts();
    const UnreachableServices offline;
    QTemporaryDir home;
    QSettingsPreferencesStore preferences(home.filePath(QStringLiteral("prefs.ini")));
    HomeDirectories directories(home.path());
    const QString folder = QStringLiteral("/proc");
    const QString storedSettings =
        QStringLiteral(R"({"storageLocation":"custom","customDirectoryPath":"%1"})").arg(folder);
    preferences.setString(QStringLiteral("app_settings"), storedSettings);
    ServiceRegistry &registry = ServiceRegistry::instance();
    registry.clear();

    {
        ZavorizWindow window;
        ZavorizApp *app = startInWindow(registry, window, home, preferences, directories, true);
        ASSERT_NE(app, nullptr) << "the app must start to let the athlete fix the setting";
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->isReady(); }, 20000));

        // The access dialog asks over the pages.
        ZavorizDialog *dialog = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (dialog = ZavorizDialog::topmost(app)) != nullptr; }, 10000));
        EXPECT_EQ(dialog->title(), QStringLiteral("Folder Access Required"));

        auto *navigation = qobject_cast<BaseNavigation *>(app->pageStack()->rootPage());
        ASSERT_NE(navigation, nullptr);
        // The home page shown now (the layout may build it again as the window settles).
        auto banner = [&]() -> DataAccessBanner * {
            auto *page = qobject_cast<HomePage *>(navigation->currentPage());
            return page && page->isVisible() ? page->dataAccessBanner() : nullptr;
        };
        auto texts = [&](const char *name) {
            QStringList found;
            if (DataAccessBanner *shown = banner())
                for (QLabel *label : shown->findChildren<QLabel *>(QString::fromLatin1(name)))
                    found << label->text();
            return found;
        };
        const QString databaseError =
            QStringLiteral("Cannot access database file at /proc/dev-zavoriz.sqlite. "
                           "Please check app permissions or choose a different location "
                           "in settings.");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return banner() && banner()->isVisible() && texts("dataAccessParagraph").size() == 2; },
            20000))
            << texts("dataAccessParagraph").join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(texts("dataAccessTitle"), QStringList{QStringLiteral("Folder Access Required")});
        EXPECT_EQ(texts("dataAccessParagraph"),
                  (QStringList{QStringLiteral("Zavoriz cannot access your custom storage folder:"),
                               databaseError}));
        EXPECT_EQ(texts("dataAccessFolder"), QStringList{folder});
        dialog->dismiss();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ZavorizDialog::topmost(app) == nullptr; }, 10000));
        QCoreApplication::processEvents();
        for (const bool dark : {false, true}) {
            registry.get<ThemeController>().setDarkMode(dark);
            QCoreApplication::processEvents();
            testing::saveScreenshot(window, QStringLiteral("shell_app_home_unusable_proc") +
                                                QLatin1String(dark ? "_dark" : "_light"));
        }
        // Nothing was written over: the setting still names the folder.
        EXPECT_EQ(preferences.string(QStringLiteral("app_settings")), storedSettings);

        // "Use Default Location" on the page: the setting goes back to the default folder, and the
        // page asks for the restart that opens it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return banner() != nullptr; }, 10000));
        auto *useDefault = banner()->findChild<QAbstractButton *>(QStringLiteral("dataAccessUseDefault"));
        ASSERT_NE(useDefault, nullptr);
        useDefault->click();
        SettingsNotifier &settings = registry.get<SettingsNotifier>();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return settings.settings().storageLocation == StorageLocation::DefaultLocation; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return texts("dataAccessRestart").size() == 1; }, 10000));
        EXPECT_EQ(texts("dataAccessRestart").first(),
                  QStringLiteral("Switched to default storage location. Please restart the app."));
        EXPECT_EQ(banner()->findChild<QAbstractButton *>(QStringLiteral("dataAccessUseDefault")), nullptr);
        testing::settleBackgroundWork();
        delete window.takeCentralWidget();
    }
    registry.clear();
    LogManager::shutdown();
}

}  // namespace
}  // namespace zavoriz
