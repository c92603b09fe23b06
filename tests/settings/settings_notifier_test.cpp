/*
 * Runs the settings notifier, the bookmark service and the custom folder dialogs' logic on real
 * temporary folders. Below the service sits a bookmark platform that does the real work and
 * records each call, so tests can see when access starts and stops. The notifier works out its
 * directories asynchronously, so a test waits for both pending results before it reads them. The
 * notifier is always destroyed before the bookmark objects it uses. The last group starts from a
 * stored custom folder that cannot be used and then picks another folder or returns to the
 * default.
 */
#include "platform/security_scoped_bookmarks.h"
#include "settings/custom_directory_access.h"
#include "settings/macos_bookmark_service.h"
#include "settings/settings_provider.h"

#include "support/log_capture.h"
#include "settings/storage_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThreadPool>

#include <mutex>

using namespace zavoriz;
using zavoriz::testing::LogCapture;
using zavoriz::testing::StorageFixture;

namespace {

// The real path bookmarks, with every call recorded; creation can be made to fail.
class RecordingBookmarks final : public SecurityScopedBookmarks {
public:
    QString createBookmark(const QString &directory) override
    {
        // Recorded before the failure check, so a refused creation shows up in the list too.
        record(QStringLiteral("create ") + directory);
        if (failCreate)
            throw BookmarkError("creation refused");
        return real.createBookmark(directory);
    }
    QString resolveBookmark(const QString &bookmark) override
    {
        record(QStringLiteral("resolve ") + bookmark);
        return real.resolveBookmark(bookmark);
    }
    bool startAccessing(const QString &path) override
    {
        record(QStringLiteral("start ") + path);
        return real.startAccessing(path);
    }
    void stopAccessing(const QString &path) override
    {
        record(QStringLiteral("stop ") + path);
        real.stopAccessing(path);
    }
    // Returns a copy taken under the lock, since other threads may still be adding calls while the
    // test looks at the list.
    QStringList calls() const
    {
        std::lock_guard lock(mutex);
        return recorded;
    }

    // Makes createBookmark throw BookmarkError. Set it before starting the operation that is meant
    // to fail.
    bool failCreate = false;

private:
    void record(const QString &call)
    {
        std::lock_guard lock(mutex);
        recorded << call;
    }

    PathBookmarks real;
    // Mutable so that the const calls() can lock it.
    mutable std::mutex mutex;
    QStringList recorded;
};

// Waits while running the event loop, because work that posts back to this thread would never
// finish if the thread just blocked. After 20 seconds it gives up and returns the future
// unfinished, so the caller must not take its return as proof of completion.
template <typename T> QFuture<T> waitFor(QFuture<T> future)
{
    QElapsedTimer guard;
    guard.start();
    while (!future.isFinished() && guard.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // One more pass delivers events that were posted just as the future finished.
    QCoreApplication::processEvents();
    return future;
}

// The futures are fetched when this is called, so call it after the last update whose result
// matters; an earlier call waits only for the earlier computation.
void waitForDirectories(SettingsNotifier &notifier)
{
    waitFor(notifier.pendingAppDirectory());
    waitFor(notifier.pendingSettingsDirectory());
}

// A record with a custom folder. With the path bookmarks used here a bookmark is simply the
// folder's path, so custom(folder, folder) has a matching bookmark and custom(folder) has none.
SettingsModel custom(const QString &path, std::optional<QString> bookmark = std::nullopt)
{
    SettingsModel s;
    s.storageLocation = StorageLocation::Custom;
    s.customDirectoryPath = path;
    s.customDirectoryBookmark = std::move(bookmark);
    return s;
}

} // namespace

class SettingsNotifierTest : public ::testing::Test {
protected:
    // The order of these members matters: the service is built on the platform, and members are
    // destroyed in reverse, so the platform outlives it. A notifier local to a test goes before
    // all three.
    StorageFixture f;
    RecordingBookmarks platform;
    MacOSBookmarkService bookmarks{platform};
};

TEST_F(SettingsNotifierTest, DefaultLocationTouchesNoBookmark)
{
    SettingsNotifier notifier(SettingsModel::defaults(), f.environment(), bookmarks);
    waitForDirectories(notifier);
    EXPECT_EQ(notifier.appDirectory(), f.documentsZavoriz());
    EXPECT_FALSE(notifier.customDirectoryAccessFailed());
    EXPECT_TRUE(platform.calls().isEmpty());
}

TEST_F(SettingsNotifierTest, ValidBookmarkStartsAccessAndKeepsTheFlagClear)
{
    const QString folder = f.path(QStringLiteral("data"));
    QDir().mkpath(folder);
    {
        // The inner block ends the notifier's life before the checks after it, which look at the
        // state it leaves behind.
        SettingsNotifier notifier(custom(folder, folder), f.environment(), bookmarks);
        waitForDirectories(notifier);
        EXPECT_EQ(notifier.appDirectory(), folder);
        EXPECT_FALSE(notifier.customDirectoryAccessFailed());
        EXPECT_EQ(bookmarks.currentResource(), folder);
        EXPECT_TRUE(platform.calls().contains(QStringLiteral("start ") + folder));
    }
    // Disposing the notifier stops the access.
    ASSERT_TRUE(waitFor(bookmarks.stopAccessingCurrentResource()).isFinished());
    EXPECT_FALSE(bookmarks.currentResource().has_value());
    EXPECT_TRUE(platform.calls().contains(QStringLiteral("stop ") + folder));
}

// Custom-folder situations: the flag and whether access stays started.
struct AccessCase {
    const char *name;
    bool usableFolder;    // a writable temporary folder, or /proc
    const char *bookmark; // "same": the folder's path; "moved": another path; nullptr: none
    bool accessFailed;
    const char *logged; // a log text expected, or nullptr
};

// The base fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CustomFolderAccess : public SettingsNotifierTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(CustomFolderAccess, SetsTheFlagOnlyForUnusableFolders)
{
    const AccessCase &c = GetParam();
    // /proc is a directory that exists but cannot be used for storage, which gives the unusable
    // case without changing any permissions.
    const QString folder = c.usableFolder ? f.path(QStringLiteral("data")) : QStringLiteral("/proc");
    QDir().mkpath(folder);
    std::optional<QString> bookmark;
    if (c.bookmark)
        bookmark = QString::fromLatin1(c.bookmark) == QLatin1String("same") ? folder
                                                                            : f.path(QStringLiteral("moved"));
    // The other folder has to exist too. Resolving a path bookmark to a missing folder throws,
    // which would test a failed resolve instead of a mismatch.
    if (bookmark)
        QDir().mkpath(*bookmark);
    // Capturing starts before the notifier exists, so messages from its first computation are not
    // missed.
    LogCapture log;
    SettingsNotifier notifier(custom(folder, bookmark), f.environment(), bookmarks);
    waitForDirectories(notifier);
    // An existing folder stays the app directory even when access to it fails; only the flag tells
    // the two apart.
    EXPECT_EQ(notifier.appDirectory(), folder);
    EXPECT_EQ(notifier.customDirectoryAccessFailed(), c.accessFailed);
    if (c.logged) {
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << c.logged;
    }
    if (c.accessFailed) {
        EXPECT_FALSE(bookmarks.currentResource().has_value());
    }
}

// A bookmark that leads elsewhere is logged but is no failure by itself: the chosen folder is then
// tried directly, so the flag depends on whether that folder can be used. This is why the two
// moved cases log the same text but end with different flags.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomFolderAccess,
    ::testing::Values(
        AccessCase{"moved_bookmark_usable_folder", true, "moved", false, "does not match expected path"},
        AccessCase{"moved_bookmark_unusable_folder", false, "moved", true, "does not match expected path"},
        AccessCase{"bookmark_unusable_folder", false, "same", true, "Error validating directory: "},
        AccessCase{"no_bookmark_usable_folder", true, nullptr, false, nullptr},
        AccessCase{"no_bookmark_unusable_folder", false, nullptr, true, "Error validating directory: "}),
    [](const auto &info) { return std::string(info.param.name); });

// A chosen folder that is gone (a deleted folder, a drive not mounted) is not made again, empty:
// the default folder stands in and the user is asked, with or without a bookmark.
TEST_F(SettingsNotifierTest, MissingCustomFolderIsNotCreatedAndTheAccessFails)
{
    // The parent folder is missing as well, so the check on "unmounted" also catches a path that
    // was created only in part.
    const QString gone = f.path(QStringLiteral("unmounted/zavoriz"));
    // Runs once without and once with a bookmark. Each notifier is gone before the next one
    // starts.
    for (const std::optional<QString> &bookmark : {std::optional<QString>(), std::optional<QString>(gone)}) {
        SettingsNotifier notifier(custom(gone, bookmark), f.environment(), bookmarks);
        waitForDirectories(notifier);
        EXPECT_EQ(notifier.appDirectory(), f.documentsZavoriz());
        EXPECT_TRUE(notifier.customDirectoryAccessFailed());
        EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("unmounted"))));
        EXPECT_FALSE(bookmarks.currentResource().has_value());
    }
}

// Something that is not a folder at the custom path is no folder that went away: the directory
// cannot be made, and the default stands in.
TEST_F(SettingsNotifierTest, CustomFolderThatCannotBeCreatedFallsBackToTheDefault)
{
    QFile file(f.path(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SettingsNotifier notifier(custom(f.path(QStringLiteral("plain"))), f.environment(), bookmarks);
    waitForDirectories(notifier);
    EXPECT_EQ(notifier.appDirectory(), f.documentsZavoriz());
    // The default folder is in use here although the flag is clear, unlike for a missing folder,
    // so the flag alone does not tell which directory is in use.
    EXPECT_FALSE(notifier.customDirectoryAccessFailed()); // the validation did not run
}

TEST_F(SettingsNotifierTest, UpdateNotifiesOnlyOnARealChangeAndRecomputes)
{
    SettingsNotifier notifier(SettingsModel::defaults(), f.environment(), bookmarks);
    waitForDirectories(notifier);
    // The spy is attached after the first computation, so it counts only what the updates below
    // cause.
    QSignalSpy changed(&notifier, &SettingsNotifier::settingsChanged);
    // Records are compared by value, so an equal one emits nothing even though it is a different
    // object.
    notifier.updateSettings(SettingsModel::defaults());
    EXPECT_EQ(changed.count(), 0);

    const QString folder = f.path(QStringLiteral("elsewhere"));
    QDir().mkpath(folder);
    notifier.updateSettings(custom(folder));
    // The signal is emitted within updateSettings itself, as no event loop has run since. The new
    // directory comes later, hence the wait before it is read.
    EXPECT_EQ(changed.count(), 1);
    waitForDirectories(notifier);
    EXPECT_EQ(notifier.appDirectory(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(SettingsNotifierTest, UpdatesInARowEndOnTheLastAndNothingRunsOnceTheNotifierIsGone)
{
    const QString a = f.path(QStringLiteral("a"));
    const QString b = f.path(QStringLiteral("b"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    qsizetype callsWhenGone = 0;
    {
        SettingsNotifier notifier(custom(a, a), f.environment(), bookmarks);
        // Even steps choose b and odd ones a. Starting from a and ending on a at step 39, every
        // update, including the last one to b, is a real change and starts a new computation.
        for (int i = 0; i < 40; ++i)
            notifier.updateSettings(i % 2 == 0 ? custom(b, b) : custom(a, a));
        notifier.updateSettings(custom(b, b));
        waitForDirectories(notifier);
        EXPECT_EQ(notifier.appDirectory(), b); // no earlier computation answers after the last
        EXPECT_FALSE(notifier.customDirectoryAccessFailed());
        notifier.updateSettings(custom(a, a)); // left running when the notifier goes
        notifier.updateSettings(custom(b, b));
    }
    callsWhenGone = platform.calls().size();
    // Lets work left in the pool run out, so that a late bookmark call would show up as a higher
    // count.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(platform.calls().size(), callsWhenGone); // the bookmarks are not used any more
    // The last recorded call must be the stop for b, so access does not stay open after the
    // notifier is gone.
    EXPECT_EQ(platform.calls().back().toStdString(), ("stop " + b).toStdString());
}

TEST_F(SettingsNotifierTest, ICloudSettingsFolderIsCreated)
{
    const QString iCloud = f.enableICloud();
    SettingsModel s;
    s.storageLocation = StorageLocation::ICloudDrive;
    SettingsNotifier notifier(s, f.environment(), bookmarks);
    waitForDirectories(notifier);
    // Choosing iCloud leaves the app directory in the documents folder. What appears in iCloud is
    // the Zavoriz folder checked below.
    EXPECT_EQ(notifier.appDirectory(), f.documentsZavoriz());
    EXPECT_TRUE(QFileInfo(iCloud + QStringLiteral("/Zavoriz")).isDir());
}

TEST_F(SettingsNotifierTest, LoadSettingsNotifierIsReadyWithItsDirectories)
{
    const QString folder = f.path(QStringLiteral("data"));
    QDir().mkpath(folder);
    f.store(custom(folder));
    LogCapture log;
    const std::shared_ptr<SettingsNotifier> notifier =
        waitFor(loadSettingsNotifier(f.environment(), bookmarks)).result();
    ASSERT_TRUE(notifier);
    // There is no waitForDirectories here on purpose: the loader's future may finish only once the
    // notifier has its directory.
    EXPECT_EQ(notifier->appDirectory(), folder);
    EXPECT_EQ(notifier->settings(), custom(folder));
    EXPECT_TRUE(log.contains(QStringLiteral("Time taken to load settings: ")));
}

TEST_F(SettingsNotifierTest, LoadSettingsNotifierFallsBackToDefaultsForAMalformedValue)
{
    // This text is not valid JSON, so it cannot be read as a record.
    f.preferences.setString(QString::fromLatin1(appSettingsKey), QStringLiteral("[broken"));
    const std::shared_ptr<SettingsNotifier> notifier =
        waitFor(loadSettingsNotifier(f.environment(), bookmarks)).result();
    EXPECT_EQ(notifier->settings(), SettingsModel::defaults());
    EXPECT_EQ(notifier->appDirectory(), f.documentsZavoriz());
    // Falling back must not overwrite the stored text; the defaults exist only in memory.
    EXPECT_EQ(f.stored(), QStringLiteral("[broken"));
}

TEST_F(SettingsNotifierTest, BookmarkCreationFailureGivesNone)
{
    // The successful case comes first, so the empty result below can only stem from the refusal.
    // The service turns the platform's exception into an empty value and a log message.
    EXPECT_EQ(waitFor(bookmarks.createBookmarkForDirectory(f.dir.path())).result(), f.dir.path());
    platform.failCreate = true;
    LogCapture log;
    EXPECT_FALSE(waitFor(bookmarks.createBookmarkForDirectory(f.dir.path())).result().has_value());
    EXPECT_TRUE(log.contains(QStringLiteral("Error creating security-scoped bookmark")));
}

TEST(PathBookmarks, StartAccessChecksTheFolderCanBeReadAndWritten)
{
    QTemporaryDir dir;
    PathBookmarks bookmarks;
    // Starting access reports an unusable or missing folder by returning false, while creating or
    // resolving a bookmark for a missing folder throws. Callers have to handle both ways.
    EXPECT_TRUE(bookmarks.startAccessing(dir.path()));
    EXPECT_FALSE(bookmarks.startAccessing(QStringLiteral("/proc")));
    EXPECT_FALSE(bookmarks.startAccessing(dir.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(bookmarks.resolveBookmark(bookmarks.createBookmark(dir.path())), dir.path());
    EXPECT_THROW(bookmarks.createBookmark(dir.filePath(QStringLiteral("missing"))), BookmarkError);
    EXPECT_THROW(bookmarks.resolveBookmark(dir.filePath(QStringLiteral("missing"))), BookmarkError);
}

// Re-selecting the custom folder and going back to the default location.
class CustomDirectoryAccessTest : public SettingsNotifierTest {
protected:
    QString broken = QStringLiteral("/proc");
    // Uses broken in its initialiser, so it must stay declared after it.
    SettingsModel stored = custom(broken, broken);
    std::unique_ptr<SettingsNotifier> notifier;

    void SetUp() override
    {
        // The same record goes into the preferences and the notifier, so a test can tell whether
        // either of them changed.
        f.store(stored);
        notifier = std::make_unique<SettingsNotifier>(stored, f.environment(), bookmarks);
        waitForDirectories(*notifier);
    }
    void TearDown() override
    {
        // Lets running computations finish before the notifier and the temporary folders go away.
        waitForDirectories(*notifier);
        notifier.reset();
    }
    // Passes the notifier's current settings as the base for the change. An empty folder stands
    // for a cancelled choice.
    ReGrantOutcome reGrant(const std::optional<QString> &folder)
    {
        return waitFor(reGrantCustomDirectoryAccess(folder, notifier->settings(), notifier.get(),
                                                    f.environment(), bookmarks))
            .result();
    }
};

TEST_F(CustomDirectoryAccessTest, UnusableFolderAsksOnceWithTheBookmarkText)
{
    // SetUp has left the access flag set. The second argument tells that the question was already
    // asked, which suppresses it, and without a notifier there is nothing to ask about.
    EXPECT_TRUE(shouldShowPermissionDialog(notifier.get(), false));
    EXPECT_FALSE(shouldShowPermissionDialog(notifier.get(), true));
    EXPECT_FALSE(shouldShowPermissionDialog(nullptr, false));
    const FolderAccessDialogText text = permissionDialogText(notifier->settings());
    EXPECT_EQ(text.title, QStringLiteral("Folder Access Required"));
    EXPECT_EQ(text.paragraphs[0], QStringLiteral("Zavoriz cannot access your custom storage folder:"));
    EXPECT_EQ(text.paragraphs[1], broken);
    // The third paragraph depends on whether the record holds a bookmark: one text for a bookmark
    // that no longer works, another for a folder chosen without one.
    EXPECT_TRUE(text.paragraphs[2].startsWith(QStringLiteral("The security-scoped bookmark")));
    EXPECT_TRUE(permissionDialogText(custom(broken))
                    .paragraphs[2]
                    .startsWith(QStringLiteral("This folder was selected")));
}

TEST_F(CustomDirectoryAccessTest, CancelledOrUnusableChoiceChangesNothing)
{
    QSignalSpy changed(notifier.get(), &SettingsNotifier::settingsChanged);
    EXPECT_EQ(reGrant(std::nullopt), ReGrantOutcome::Cancelled);
    // A folder that cannot be used is rejected before anything is saved, so neither the stored
    // record nor the notifier changes.
    EXPECT_EQ(reGrant(QStringLiteral("/proc/sys")), ReGrantOutcome::AccessError);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(SettingsModel::fromJson(f.stored()->toUtf8()), stored);
    EXPECT_TRUE(reGrantMessage(ReGrantOutcome::Cancelled).isEmpty());
}

TEST_F(CustomDirectoryAccessTest, ReSelectedFolderIsSavedWithItsBookmarkAndAccessedAtOnce)
{
    // The test does not create this folder, and the re-grant still succeeds: a folder the user has
    // just picked is made if needed, unlike a stored one that has gone missing.
    const QString folder = f.path(QStringLiteral("new_place"));
    EXPECT_EQ(reGrant(folder), ReGrantOutcome::RestoredWithBookmark);
    const SettingsModel saved = SettingsModel::fromJson(f.stored()->toUtf8());
    EXPECT_EQ(saved.customDirectoryPath, folder);
    EXPECT_EQ(saved.customDirectoryBookmark, folder);
    // The preferences and the notifier must end up with the same record, or the next start would
    // use another folder than this session.
    EXPECT_EQ(notifier->settings(), saved);
    waitForDirectories(*notifier);
    EXPECT_EQ(bookmarks.currentResource(), folder);
    EXPECT_EQ(notifier->appDirectory(), folder);
    EXPECT_EQ(reGrantMessage(ReGrantOutcome::RestoredWithBookmark),
              QStringLiteral(
                  "Folder access restored successfully. Folder access will persist across app restarts."));
}

TEST_F(CustomDirectoryAccessTest, FolderWithoutBookmarkIsSavedWithoutOne)
{
    platform.failCreate = true;
    const QString folder = f.path(QStringLiteral("new_place"));
    EXPECT_EQ(reGrant(folder), ReGrantOutcome::RestoredWithoutBookmark);
    const SettingsModel saved = SettingsModel::fromJson(f.stored()->toUtf8());
    EXPECT_EQ(saved.customDirectoryPath, folder);
    // The earlier record had a bookmark for the old folder. It must be cleared here, since keeping
    // it would pair the new path with a bookmark that leads elsewhere.
    EXPECT_FALSE(saved.customDirectoryBookmark.has_value());
    EXPECT_TRUE(reGrantMessage(ReGrantOutcome::RestoredWithoutBookmark)
                    .endsWith(QStringLiteral("Folder access may not persist after restart.")));
}

TEST_F(CustomDirectoryAccessTest, SwitchToDefaultDropsTheCustomFolder)
{
    EXPECT_TRUE(waitFor(switchToDefaultLocation(notifier.get(), f.environment())).result());
    const SettingsModel saved = SettingsModel::fromJson(f.stored()->toUtf8());
    EXPECT_EQ(saved.storageLocation, StorageLocation::DefaultLocation);
    // The path and bookmark are removed along with the location, so no trace of the unusable
    // folder stays in the stored record.
    EXPECT_FALSE(saved.customDirectoryPath.has_value());
    EXPECT_FALSE(saved.customDirectoryBookmark.has_value());
    EXPECT_EQ(notifier->settings(), saved);
    // Without a notifier the switch reports false.
    EXPECT_FALSE(waitFor(switchToDefaultLocation(nullptr, f.environment())).result());
    EXPECT_EQ(accessErrorDialogText().title, QStringLiteral("Access Error"));
    // value(0) gives an empty string for an empty list, so a missing paragraph fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(accessErrorDialogText().paragraphs.value(0),
              QStringLiteral("Cannot access the selected folder. This may be due to macOS permissions."));
}
