#include "settings/data_access_notice.h"

#include "platform/security_scoped_bookmarks.h"
#include "settings/macos_bookmark_service.h"
#include "settings/settings_provider.h"
#include "settings/storage_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPromise>
#include <QSignalSpy>

#include <stdexcept>

using namespace zavoriz;
using zavoriz::testing::StorageFixture;

namespace {

constexpr char kNoticeDatabaseMessage[] =
    "Cannot access database file at /proc/dev-zavoriz.sqlite. Please check app "
    "permissions or choose a different location in settings.";

void waitForNoticeDirectories(SettingsNotifier &notifier)
{
    QElapsedTimer guard;
    guard.start();
    while (
        (!notifier.pendingAppDirectory().isFinished() || !notifier.pendingSettingsDirectory().isFinished()) &&
        guard.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

SettingsModel noticeSettings(StorageLocation location, std::optional<QString> folder)
{
    SettingsModel s;
    s.storageLocation = location;
    s.customDirectoryPath = std::move(folder);
    return s;
}

// The database's opening as the notice sees it: open, or failed with the access message.
DataAccessNotice::OpenDatabase databaseOpening(bool fails)
{
    return [fails] {
        QPromise<void> promise;
        promise.start();
        if (fails)
            promise.setException(std::make_exception_ptr(std::runtime_error(kNoticeDatabaseMessage)));
        promise.finish();
        return promise.future();
    };
}

// What the home page's notice says in each situation of one run.
struct NoticeCase {
    const char *name;
    const char *
        folder; // "file": a plain file at the custom path; "proc": /proc; "usable"; nullptr: default location
    bool databaseFails;
    bool shown;
    const char *title; // when shown
    bool namesFolder;  // the line about the custom folder and the folder itself
    bool offersFolderChoice;
};

class NoticeOfARun : public ::testing::TestWithParam<NoticeCase> {
protected:
    StorageFixture f;
    PathBookmarks platform;
    MacOSBookmarkService bookmarks{platform};
};

TEST_P(NoticeOfARun, SaysWhyTheDataCannotBeReachedAndWhatCanBeDone)
{
    const NoticeCase &c = GetParam();
    QString folder;
    if (c.folder && QByteArray(c.folder) == "missing") {
        folder = f.path(QStringLiteral("unmounted/zavoriz"));
    } else if (c.folder && QByteArray(c.folder) == "proc") {
        folder = QStringLiteral("/proc");
    } else if (c.folder) {
        folder = f.path(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    const SettingsModel settings = c.folder ? noticeSettings(StorageLocation::Custom, folder)
                                            : noticeSettings(StorageLocation::DefaultLocation, std::nullopt);
    SettingsNotifier notifier(settings, f.environment(), bookmarks);
    waitForNoticeDirectories(notifier);
    DataAccessNotice notice(&notifier, databaseOpening(c.databaseFails));
    QSignalSpy changed(&notice, &DataAccessNotice::changed);
    if (c.databaseFails)
        ASSERT_TRUE(changed.wait(10000)) << "the opening's failure is heard";
    QCoreApplication::processEvents();

    EXPECT_EQ(notice.isShown(), c.shown);
    if (!c.shown) {
        EXPECT_FALSE(notice.offersFolderChoice());
        return;
    }
    EXPECT_EQ(notice.title(), QString::fromLatin1(c.title));
    QStringList expected;
    if (c.namesFolder)
        expected << QStringLiteral("Zavoriz cannot access your custom storage folder:");
    if (c.databaseFails)
        expected << QString::fromLatin1(kNoticeDatabaseMessage);
    EXPECT_EQ(notice.paragraphs(), expected);
    EXPECT_EQ(notice.folder(), c.namesFolder ? std::optional<QString>(folder) : std::nullopt);
    EXPECT_EQ(notice.offersFolderChoice(), c.offersFolderChoice);
    EXPECT_TRUE(notice.restartText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoticeOfARun,
    ::testing::Values(NoticeCase{"all_well", "usable", false, false, nullptr, false, false},
                      NoticeCase{"default_location_all_well", nullptr, false, false, nullptr, false, false},
                      NoticeCase{"missing_folder_the_default_stands_in_for", "missing", false, true,
                                 "Folder Access Required", true, true},
                      NoticeCase{"folder_that_cannot_be_written", "proc", true, true,
                                 "Folder Access Required", true, true},
                      NoticeCase{"default_folder_whose_database_fails", nullptr, true, true,
                                 "Database Unavailable", false, false},
                      NoticeCase{"usable_folder_whose_database_fails", "usable", true, true,
                                 "Database Unavailable", false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Once the athlete has chosen another storage, the notice asks for the restart that opens it,
// and offers the folder actions no more.
TEST(DataAccessNotice, AfterTheStorageChangedItAsksForARestart)
{
    StorageFixture f;
    PathBookmarks platform;
    MacOSBookmarkService bookmarks{platform};
    SettingsNotifier notifier(noticeSettings(StorageLocation::Custom, QStringLiteral("/proc")),
                              f.environment(), bookmarks);
    waitForNoticeDirectories(notifier);
    DataAccessNotice notice(&notifier, databaseOpening(true));
    QSignalSpy changed(&notice, &DataAccessNotice::changed);
    ASSERT_TRUE(changed.wait(10000));
    int actions = 0;
    notice.setFolderActions({[&] { ++actions; }, [&] { ++actions; }});
    notice.useDefaultLocation();
    EXPECT_EQ(actions, 1);

    const int before = int(changed.count());
    notifier.updateSettings(noticeSettings(StorageLocation::DefaultLocation, std::nullopt));
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_TRUE(notice.isShown());
    EXPECT_EQ(notice.restartText(),
              QStringLiteral("Switched to default storage location. Please restart the app."));
    EXPECT_FALSE(notice.offersFolderChoice());
    // The folder that failed is still the one named.
    EXPECT_EQ(notice.folder(), QStringLiteral("/proc"));
    notice.useDefaultLocation();
    notice.reselectFolder();
    EXPECT_EQ(actions, 1);

    notifier.updateSettings(noticeSettings(StorageLocation::Custom, f.path(QStringLiteral("chosen"))));
    EXPECT_EQ(notice.restartText(), QStringLiteral("Please restart the app."));
}

} // namespace
