#include "app/start_up.h"

#include "agent/api/mcp_service.h"
#include "app/await_future.h"
#include "platform/http_client.h"
#include "core/service_registry.h"
#include "utils/uuid_generator.h"
#include "common_components/notification_controller.h"
#include "utils/logging/zavoriz_logger.h"
#include "data/database.h"
#include "core/shared_enums.h"
#include "fakes/fake_http_server.h"
#include "http_api/http_api_server.h"
#include "http_logs/request_log_provider.h"
#include "platform/cloud_account_client.h"
#include "platform/preferences_store.h"
#include "platform/standard_directories.h"
#include "planning/sessions/abstract_planned_training_session_repository.h"
#include "planning/templates/abstract_training_session_template_repository.h"
#include "settings_pages/settings_advanced_page.h"
#include "settings_pages/settings_page_controller.h"
#include "settings/settings_repository.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

class TempDirectories final : public StandardDirectories {
public:
    explicit TempDirectories(QString root) : m_root(std::move(root)) {}
    QString documentsDirectory() const override { return m_root + QStringLiteral("/Documents"); }
    QString applicationSupportDirectory() const override { return m_root + QStringLiteral("/Support"); }

private:
    QString m_root;
};

class StartUp : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Start-up leaves work running (the assistant core, a settings load) that reads the
        // preferences and folders below: it ends before they go.
        testing::settleBackgroundWork();
        m_registry.clear();
        testing::settleBackgroundWork();
        LogManager::shutdown();
    }

    // The log the start-up opened in the default folder: named for the day it ran, which is
    // `before` or, when the case crossed midnight, the day after.
    QString daysLog(const QDate &before) const
    {
        const QString logs = m_dir.filePath(QStringLiteral("Documents/zavoriz/logs/"));
        const QString next = logs + LogManager::logFileName(before.addDays(1));
        return LogManager::logFilePath() == next ? next : logs + LogManager::logFileName(before);
    }

    StartUpOptions options()
    {
        StartUpOptions result;
        result.storage = StorageEnvironment::system();
        result.storage.preferences = &m_preferences;
        result.storage.directories = &m_directories;
        result.http.consoleTrace = false;
        result.accountSessionFile = m_dir.filePath(QStringLiteral("session.json"));
        return result;
    }

    QTemporaryDir m_dir;
    QSettingsPreferencesStore m_preferences{m_dir.filePath(QStringLiteral("prefs.ini"))};
    TempDirectories m_directories{m_dir.path()};
    ServiceRegistry m_registry;
};

TEST_F(StartUp, LogsToTheDaysFileAndRegistersTheCoreServices)
{
    const QDate day = QDate::currentDate();
    ASSERT_TRUE(testing::awaitFuture(runStartUp(m_registry, options())));

    const QString expected = daysLog(day);
    EXPECT_EQ(LogManager::logFilePath(), expected);
    QFile log(expected);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral(" INFO startup Start-up finished in ")));

    EXPECT_TRUE(m_registry.isRegistered<AbstractSettingsRepository>());
    EXPECT_TRUE(m_registry.isRegistered<RequestLogProvider>());
    EXPECT_TRUE(m_registry.isRegistered<HttpClient>());
    EXPECT_TRUE(m_registry.isRegistered<CloudAccountClient>());
    EXPECT_TRUE(m_registry.isRegistered<UuidGenerator>());
    EXPECT_TRUE(m_registry.isRegistered<ZavorizDatabase>());
    EXPECT_EQ(m_registry.get<IntegrationTypeConverter>().toSql(QStringLiteral("garmin")), 2);
    // The database is registered but not opened: that waits for the first query.
    EXPECT_EQ(m_registry.get<ZavorizDatabase>().state(), ZavorizDatabase::State::NotOpened);
    // The settings were loaded (and, the store being empty, the defaults saved).
    EXPECT_TRUE(m_preferences.contains(QString::fromLatin1(appSettingsKey)));
}

// The settings page saves through the registered settings store: a view built after the user
// chose another date format (a card, the session details) reads the new one from that store,
// not the format of the start.
TEST_F(StartUp, TheSettingsPageSavesThroughTheRegisteredStore)
{
    ASSERT_TRUE(testing::awaitFuture(runStartUp(m_registry, options())));
    SettingsController &page = m_registry.get<SettingsController>();
    testing::awaitFuture(page.loadAppSettings());
    testing::awaitFuture(page.updateDateFormat(QStringLiteral("dd.MM.yyyy HH:mm")));
    const SettingsModel read =
        testing::awaitFuture(m_registry.get<AbstractSettingsRepository>().loadSettings());
    EXPECT_EQ(read.dateFormat, QStringLiteral("dd.MM.yyyy HH:mm"));
}

TEST_F(StartUp, TheSharedClientRecordsIntoTheRegisteredRequestLog)
{
    testing::FakeHttpServer server;
    server.on("GET", "/downloads", testing::FakeResponse::json(200, "[]"));
    ASSERT_TRUE(testing::awaitFuture(runStartUp(m_registry, options())));
    HttpClient &client = m_registry.get<HttpClient>();
    EXPECT_TRUE(testing::awaitFuture(client.get(QUrl(server.url(QStringLiteral("/downloads"))))).isOk());
    EXPECT_EQ(m_registry.get<RequestLogProvider>().size(), 1);
    m_registry.clear();   // the client goes before the server
}

TEST_F(StartUp, FailsWithoutAnApplicationDirectoryAndRegistersNothing)
{
    // A plain file where the custom folder should be cannot be made a folder.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_preferences.setString(QString::fromLatin1(appSettingsKey),
                            QStringLiteral(R"({"storageLocation":"custom","customDirectoryPath":"%1"})")
                                .arg(blocker.fileName()));
    const QDate day = QDate::currentDate();
    EXPECT_FALSE(testing::awaitFuture(runStartUp(m_registry, options())));
    EXPECT_FALSE(m_registry.isRegistered<HttpClient>());
    // The failure went to the day's log in the default folder.
    const QString expected = daysLog(day);
    EXPECT_EQ(LogManager::logFilePath(), expected);
    QFile log(expected);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(" ERROR startup Start-up failed"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Cannot create directory"))) << text.toStdString();
}

// The folder that ended the start-up is named to the athlete, and the default location taken in
// its place lets the next start run; the file at the folder's path stays as it was.
TEST_F(StartUp, TheCustomFolderThatEndsTheStartUpIsNamedAndTheDefaultLetsTheNextStartRun)
{
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    ASSERT_EQ(blocker.write("kept"), 4);
    blocker.close();
    const StorageEnvironment storage = options().storage;
    const auto store = [&](const QString &json) {
        m_preferences.setString(QString::fromLatin1(appSettingsKey), json);
    };
    // No custom folder, a usable one and a missing one (the default stands in) end nothing.
    store(QStringLiteral(R"({"storageLocation":"defaultLocation"})"));
    EXPECT_EQ(unusableCustomFolder(storage), std::nullopt);
    store(QStringLiteral(R"({"storageLocation":"custom","customDirectoryPath":"%1"})").arg(m_dir.path()));
    EXPECT_EQ(unusableCustomFolder(storage), std::nullopt);
    store(QStringLiteral(R"({"storageLocation":"custom","customDirectoryPath":"%1"})")
              .arg(m_dir.filePath(QStringLiteral("unmounted/zavoriz"))));
    EXPECT_EQ(unusableCustomFolder(storage), std::nullopt);

    store(
        QStringLiteral(R"({"storageLocation":"custom","customDirectoryPath":"%1","dateFormat":"dd.MM.yyyy"})")
            .arg(blocker.fileName()));
    EXPECT_FALSE(testing::awaitFuture(runStartUp(m_registry, options())));
    EXPECT_EQ(unusableCustomFolder(storage), blocker.fileName());
    m_registry.clear();

    ASSERT_TRUE(storeDefaultLocation(storage));
    const SettingsModel stored = readStoredSettings(storage);
    EXPECT_EQ(stored.storageLocation, StorageLocation::DefaultLocation);
    EXPECT_EQ(stored.customDirectoryPath, std::nullopt);
    EXPECT_EQ(stored.dateFormat, QStringLiteral("dd.MM.yyyy")); // the rest of the settings stays
    EXPECT_EQ(unusableCustomFolder(storage), std::nullopt);
    EXPECT_TRUE(testing::awaitFuture(runStartUp(m_registry, options())));
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocker.readAll(), QByteArray("kept"));
}

TEST_F(StartUp, AMissingCustomFolderIsNotMadeAgainAndTheDefaultStandsIn)
{
    const QString gone = m_dir.filePath(QStringLiteral("unmounted/zavoriz"));
    m_preferences.setString(QString::fromLatin1(appSettingsKey),
                            QStringLiteral(R"({"storageLocation":"custom","customDirectoryPath":"%1"})").arg(gone));
    const QDate day = QDate::currentDate();
    ASSERT_TRUE(testing::awaitFuture(runStartUp(m_registry, options())));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("unmounted"))));
    EXPECT_EQ(LogManager::logFilePath(), daysLog(day));
    m_registry.clear();
}

// Each damaged form of the stored settings: the app starts on defaults for what cannot be read,
// logs each part, shows a notice, and leaves the stored text as it was.
struct DamagedSettingsCase {
    const char *name;
    QByteArray stored;
    const char *logged;   // in the log's warning
};

class StartUpWithDamagedSettings : public StartUp, public ::testing::WithParamInterface<DamagedSettingsCase> {};

TEST_P(StartUpWithDamagedSettings, StartsWithANoticeAndKeepsTheStoredText)
{
    const DamagedSettingsCase &c = GetParam();
    const QString stored = QString::fromUtf8(c.stored);
    m_preferences.setString(QString::fromLatin1(appSettingsKey), stored);
    ASSERT_TRUE(testing::awaitFuture(runStartUp(m_registry, options())));

    const QList<NotificationItem> &notices = m_registry.get<NotificationController>().items();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().type, NotificationType::Notice);
    EXPECT_EQ(notices.first().title, QStringLiteral("Settings could not be read"));
    QFile log(LogManager::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(" WARNING ")) && text.contains(QString::fromUtf8(c.logged))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Start-up finished in ")));
    EXPECT_EQ(m_preferences.string(QString::fromLatin1(appSettingsKey)), stored);
}

QByteArray deeplyNested()
{
    return QByteArray(100000, '[') + QByteArray(100000, ']');
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StartUpWithDamagedSettings,
    ::testing::Values(
        DamagedSettingsCase{"not_json", "garbage", "settings are not valid JSON: syntax error at line 1, column 1"},
        DamagedSettingsCase{"cut_short", R"({"storageLocation":"StorageLocation.defaultLocation","dateFo)",
                            "settings are not valid JSON: unexpected end of JSON"},
        DamagedSettingsCase{"not_an_object", "[1,2,3]", "settings must be a JSON object, got a list"},
        DamagedSettingsCase{"unknown_enum", R"({"storageLocation":"5"})", "\"storageLocation\" holds no known StorageLocation"},
        DamagedSettingsCase{"wrong_type", R"({"httpServer":{"enabled":true,"port":"8080"}})", "\"port\" must be an integer, got a text"},
        DamagedSettingsCase{"nested_too_deeply", deeplyNested(), "settings are not valid JSON: JSON nested too deeply"}),
    [](const auto &info) { return std::string(info.param.name); });

// Everything the day's log holds by now.
QString dayLogText()
{
    QFile log(LogManager::logFilePath());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

TEST_F(StartUp, WithoutAHotKeyFacilityLogsOneWarningAndGoesOn)
{
    // The registry of this case has no hot-key service, as on a system without one.
    ASSERT_TRUE(testing::awaitFuture(runStartUp(m_registry, options())));
    const QString text = dayLogText();
    EXPECT_EQ(text.count(QStringLiteral(" WARNING startup Hotkey manager not available: ")), 1)
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Start-up finished in ")));
    EXPECT_TRUE(m_registry.isRegistered<CloudAccountClient>());
}

TEST_F(StartUp, AnEnabledHttpApiOnATakenPortIsLoggedAndStartUpGoesOn)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost));
    m_preferences.setString(
        QString::fromLatin1(appSettingsKey),
        QStringLiteral(R"({"httpServer":{"enabled":true,"port":%1}})").arg(holder.serverPort()));
    ASSERT_TRUE(testing::awaitFuture(runStartUp(m_registry, options())));
    // The API starts after the start-up's future, with the assistant core.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return dayLogText().contains(QStringLiteral("The local HTTP API did not start")); }, 30000))
        << qPrintable(dayLogText());
    const QString text = dayLogText();
    EXPECT_TRUE(text.contains(QStringLiteral(" ERROR ")) &&
                text.contains(QStringLiteral("cannot bind 127.0.0.1:%1").arg(holder.serverPort())))
        << qPrintable(text);
    EXPECT_FALSE(isHttpApiServerRunning());
    // The assistant core is set up all the same.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_registry.isRegistered<MCPService>(); }, 30000));
}

// The advanced settings follow the running state that the local API's server publishes: a server
// that runs shows its switch on, though the stored settings turned it off since.
TEST_F(StartUp, TheAdvancedSettingsFollowTheLocalApisRunningState)
{
    ASSERT_TRUE(testing::awaitFuture(runStartUp(m_registry, options())));
    HttpApiServerStatus &published = httpApiServerRunningStream();
    EXPECT_EQ(m_registry.find<HttpApiServerStatus>(), &published);
    AdvancedSettingsController &advanced = m_registry.get<AdvancedSettingsController>();
    EXPECT_FALSE(advanced.serverRunning());
    EXPECT_FALSE(advanced.serverEnabled());
    published.setRunning(true);
    EXPECT_TRUE(advanced.serverRunning());
    EXPECT_TRUE(advanced.serverEnabled());
    published.setRunning(false); // the process-wide state as the other cases find it
}

// The device's locale and the one the app runs in.
struct LocaleCase {
    const char *device;
    const char *expected;
};

class AppLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(AppLocale, IsTheSupportedOneOfTheSameLanguageAndCountryOrEnUs)
{
    EXPECT_EQ(appLocaleFor(QLocale(QString::fromLatin1(GetParam().device))).name(),
              QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Devices, AppLocale,
                         ::testing::Values(LocaleCase{"en_US", "en_US"}, LocaleCase{"en_GB", "en_GB"},
                                           LocaleCase{"de_DE", "de_DE"}, LocaleCase{"de_AT", "en_US"},
                                           LocaleCase{"en_AU", "en_US"}, LocaleCase{"fr_FR", "en_US"},
                                           LocaleCase{"C", "en_US"}),
                         [](const auto &info) { return std::string(info.param.device); });

TEST_F(StartUp, RegistersThePlannerStoresOverTheApplicationDirectory)
{
    ASSERT_TRUE(testing::awaitFuture(runStartUp(m_registry, options())));
    TrainingSessionTemplate t;
    t.title = QStringLiteral("Tempo");
    t.createdDate = QDateTime::currentDateTime();
    auto &templates = m_registry.get<AbstractTrainingSessionTemplateRepository>();
    EXPECT_TRUE(templates.saveTemplate(t).result().ok());
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Documents/zavoriz/training_session_templates.json"))));
    EXPECT_TRUE(m_registry.get<AbstractPlannedTrainingSessionRepository>().getPlannedSessions().result().isEmpty());
}

}  // namespace
}  // namespace zavoriz
