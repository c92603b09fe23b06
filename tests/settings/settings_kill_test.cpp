#include "settings/settings_repository.h"

#include "settings/storage_fixture.h"
#include "support/kill_trial.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdio>
#include <random>

namespace zavoriz {
namespace {

using testing::StorageFixture;

// The settings whose HTTP API port is `port`: each save of the child writes another.
SettingsModel settingsWithPort(int port)
{
    SettingsModel s = SettingsModel::defaults();
    s.httpServer.port = port;
    return s;
}

// The child's part: saves settings again and again, each with the next port, until killed.
TEST(SettingsKillChild, SavesUntilKilled)
{
    const QString folder = qEnvironmentVariable("ZAVORIZ_KILL_SETTINGS");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of a SettingsKill trial";
    QSettingsPreferencesStore preferences(QDir(folder).filePath(QStringLiteral("prefs.ini")));
    testing::TempStandardDirectories directories(folder);
    FolderICloudDocuments iCloud{QString()};
    FileSettingsRepository repository(StorageEnvironment{&preferences, &directories, &iCloud});
    std::printf("started\n");
    std::fflush(stdout);
    for (int port = 20000;; port = port == 60000 ? 20000 : port + 1)
        repository.saveSettings(settingsWithPort(port)).waitForFinished();
}

// A settings save killed at any moment leaves a store that reads back whole: the settings of one
// save, every part readable, and a save after it reads back as saved.
TEST(SettingsKill, ASaveKilledAtAnyMomentLeavesWholeSettings)
{
    StorageFixture f;
    std::mt19937 random(20240305);
    int afterSaves = 0; // trials killed once the child had saved
    for (int trial = 0; trial < killtrial::killTrialCount(); ++trial) {
        SCOPED_TRACE(trial);
        ASSERT_TRUE(killtrial::runChildAndKill(QStringLiteral("SettingsKillChild.*"),
                                               {{QStringLiteral("ZAVORIZ_KILL_SETTINGS"), f.dir.path()}}, 300,
                                               random));
        QSettingsPreferencesStore preferences(f.path(QStringLiteral("prefs.ini")));
        testing::TempStandardDirectories directories(f.dir.path());
        FolderICloudDocuments iCloud{QString()};
        FileSettingsRepository repository(StorageEnvironment{&preferences, &directories, &iCloud});
        const SettingsModel loaded = repository.loadSettings().result();
        EXPECT_TRUE(repository.loadProblems().isEmpty())
            << repository.loadProblems().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(loaded, settingsWithPort(int(loaded.httpServer.port)));
        // The child's last whole save, or what was there before it saved (the defaults, then the
        // resumed save of the previous trial).
        const qint64 before = trial == 0 ? SettingsModel::defaults().httpServer.port : 1234;
        EXPECT_TRUE(loaded.httpServer.port >= 20000 || loaded.httpServer.port == before)
            << loaded.httpServer.port;
        afterSaves += loaded.httpServer.port >= 20000 ? 1 : 0;
        // Resumed: the next save is what is read.
        repository.saveSettings(settingsWithPort(1234)).waitForFinished();
        FileSettingsRepository again(StorageEnvironment{&preferences, &directories, &iCloud});
        EXPECT_EQ(again.loadSettings().result(), settingsWithPort(1234));
    }
    std::printf("settings save killed %d times, %d of them after saves had begun\n",
                killtrial::killTrialCount(), afterSaves);
}

} // namespace
} // namespace zavoriz
