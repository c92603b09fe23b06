/*
 * Checks how the stored settings record is read, cached and saved, and which folders follow from
 * it. The cases run on a StorageFixture, so apart from the /proc rows the preferences file and
 * folders lie in a temporary directory. A case puts raw text or a SettingsModel under
 * appSettingsKey, runs a FileSettingsRepository or the directory functions on the fixture's
 * environment, then compares the result with the log, the folders or the stored text. A repository
 * answers from its cache once it has loaded, while the directory functions go back to the store,
 * so the order of store, load and save matters.
 */
#include "settings/settings_repository.h"

#include "support/log_capture.h"
#include "settings/storage_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace zavoriz;
using zavoriz::testing::LogCapture;
using zavoriz::testing::StorageFixture;

// Loading an empty store is also a write: the defaults are in the store as JSON by the time the
// future gives its result.
TEST(FileSettingsRepository, FirstLoadOfAnEmptyStoreWritesTheDefaults)
{
    StorageFixture f;
    FileSettingsRepository repository(f.environment());
    EXPECT_EQ(repository.loadSettings().result(), SettingsModel::defaults());
    // Ends the case if nothing was stored, because the next line dereferences the optional.
    ASSERT_TRUE(f.stored().has_value());
    EXPECT_EQ(f.stored()->toUtf8(), SettingsModel::defaults().toJson());

    // A second load on the same instance uses its cache: a changed store is not read.
    f.preferences.setString(QString::fromLatin1(appSettingsKey), QStringLiteral("garbage"));
    EXPECT_EQ(repository.loadSettings().result(), SettingsModel::defaults());
}

TEST(FileSettingsRepository, MalformedStoredValueGivesDefaultsAndStaysUntilTheUserSaves)
{
    StorageFixture f;
    f.preferences.setString(QString::fromLatin1(appSettingsKey), QStringLiteral("{not json"));
    // The capture starts before the load, as the message it looks for is logged while the stored
    // text is read.
    LogCapture log;
    FileSettingsRepository repository(f.environment());
    EXPECT_EQ(repository.loadSettings().result(), SettingsModel::defaults());
    // Columns count from 1: the brace is column 1, n is column 2, and reading stops at o in column
    // 3.
    EXPECT_TRUE(log.contains(QStringLiteral("Stored settings: settings are not valid JSON: syntax error at line 1, column 3")));
    EXPECT_EQ(repository.loadProblems().size(), 1);
    // Text that cannot be read is not overwritten by the load, unlike an empty store, which gets
    // the defaults at once.
    EXPECT_EQ(f.stored(), QStringLiteral("{not json"));
    // The directory functions meet the same unreadable text and take it as default settings
    // instead of failing.
    EXPECT_EQ(getZavorizAppDirectory(f.environment()).result(), f.documentsZavoriz());

    SettingsModel chosen;
    chosen.dateFormat = QStringLiteral("dd/MM/yyyy");
    // The save runs as a future, so the case waits for it before it looks at the store. A save
    // that succeeds replaces the unreadable text and empties the list of problems.
    repository.saveSettings(chosen).waitForFinished();
    EXPECT_EQ(SettingsModel::fromJson(f.stored()->toUtf8()), chosen);
    EXPECT_TRUE(repository.loadProblems().isEmpty());
}

// A stored record with some unreadable fields: those take their defaults (each named in the
// log, never with its value), the readable ones keep theirs, and the text stays as stored.
struct DamagedFieldCase {
    // Becomes part of the test name, so it may hold only letters, digits and underscores and must
    // differ from row to row.
    const char *name;
    const char *stored;
    // The complete list, in the order the repository reports it.
    QStringList problems;
    std::function<void(const SettingsModel &)> check;
};

class DamagedStoredSettings : public ::testing::TestWithParam<DamagedFieldCase> {};

TEST_P(DamagedStoredSettings, ReadWhatTheyCanAndKeepTheText)
{
    const DamagedFieldCase &c = GetParam();
    StorageFixture f;
    const QString stored = QString::fromUtf8(c.stored);
    f.preferences.setString(QString::fromLatin1(appSettingsKey), stored);
    LogCapture log;
    FileSettingsRepository repository(f.environment());
    const SettingsModel settings = repository.loadSettings().result();
    // Compares the whole list, so an extra problem or a different order fails the row as much as a
    // missing one.
    EXPECT_EQ(repository.loadProblems(), c.problems);
    for (const QString &problem : c.problems)
        EXPECT_TRUE(log.contains(problem)) << qPrintable(problem);
    // The password values of the numeric_password and cut_after_the_password rows. A message may
    // give the field, the type found or a position, but not the value, even when the whole text
    // fails to parse.
    for (const char *secret : {"987654321", "hunter2"})
        EXPECT_FALSE(log.contains(QLatin1String(secret)));
    c.check(settings);
    EXPECT_EQ(f.stored(), stored);
}

// Damage inside a field costs only that field, while text that is no JSON object costs the whole
// record. In cut_after_the_password the text has 50 characters, so the end is met at column 51,
// and even the intact username is given up for the defaults.
INSTANTIATE_TEST_SUITE_P(
    Forms, DamagedStoredSettings,
    ::testing::Values(
        DamagedFieldCase{"port_as_text", R"({"dateFormat":"dd.MM.yyyy","httpServer":{"enabled":true,"port":"8080"}})",
                         {QStringLiteral("\"port\" must be an integer, got a text")},
                         [](const SettingsModel &s) {
                             EXPECT_EQ(s.dateFormat, QStringLiteral("dd.MM.yyyy"));
                             EXPECT_TRUE(s.httpServer.enabled);
                             // A text is not converted, even one that spells a number: "8080" is
                             // dropped and the port is that of a fresh HttpServerSettings. The
                             // enabled flag beside it survives.
                             EXPECT_EQ(s.httpServer.port, HttpServerSettings().port);
                         }},
        DamagedFieldCase{"numeric_password", R"({"httpServer":{"username":"me","password":987654321}})",
                         {QStringLiteral("\"password\" must be a text, got a number")},
                         [](const SettingsModel &s) {
                             EXPECT_EQ(s.httpServer.username, QStringLiteral("me"));
                             // An unreadable password is left unset rather than stored as the text
                             // of the number.
                             EXPECT_FALSE(s.httpServer.password.has_value());
                         }},
        DamagedFieldCase{"unknown_enum_and_wrong_bool", R"({"storageLocation":"5","iCloudBackupEnabled":"yes","backupFrequency":"daily"})",
                         {QStringLiteral("\"storageLocation\" holds no known StorageLocation"),
                          QStringLiteral("\"iCloudBackupEnabled\" must be a boolean, got a text")},
                         [](const SettingsModel &s) {
                             EXPECT_EQ(s.storageLocation, StorageLocation::DefaultLocation);
                             EXPECT_EQ(s.backupFrequency, ICloudBackupFrequency::Daily);
                         }},
        DamagedFieldCase{"cut_after_the_password", R"({"httpServer":{"username":"me","password":"hunter2)",
                         {QStringLiteral("settings are not valid JSON: unexpected end of JSON at line 1, column 51")},
                         [](const SettingsModel &s) { EXPECT_EQ(s, SettingsModel::defaults()); }},
        DamagedFieldCase{"not_an_object", R"("just text")",
                         {QStringLiteral("settings must be a JSON object, got a text")},
                         [](const SettingsModel &s) { EXPECT_EQ(s, SettingsModel::defaults()); }}),
    [](const auto &info) { return std::string(info.param.name); });

// A preferences file that cannot be written: the save is logged as failed, the caller gets no
// error, the cache keeps the record it had and nothing else is stored.
TEST(FileSettingsRepository, ASaveThatCannotBeWrittenIsLoggedAndKeepsTheCachedRecord)
{
    StorageFixture f;
    FileSettingsRepository repository(f.environment());
    // This first load does two jobs: it fills the cache, and it writes the defaults, which creates
    // prefs.ini. Without it there would be no file to remove below.
    const SettingsModel before = repository.loadSettings().result();
    const QString ini = f.path(QStringLiteral("prefs.ini"));
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkpath(ini));   // a folder stands where the file goes
    LogCapture log;
    SettingsModel chosen = before;
    chosen.dateFormat = QStringLiteral("dd/MM/yyyy");
    // waitForFinished rethrows an exception held by the future, so this line also shows that the
    // failed write does not reach the caller that way.
    EXPECT_NO_THROW(repository.saveSettings(chosen).waitForFinished());
    EXPECT_TRUE(log.contains(QStringLiteral("Error saving settings: Could not write the preferences file ") + ini))
        << log.messages().join(QLatin1Char('\n')).toStdString();
    // The cache changes only with a successful write: a load after the failed save still gives the
    // old date format, not dd/MM/yyyy.
    EXPECT_EQ(repository.loadSettings().result(), before);
    EXPECT_TRUE(QFileInfo(ini).isDir());
}

TEST(FileSettingsRepository, EachInstanceKeepsItsOwnCache)
{
    StorageFixture f;
    FileSettingsRepository first(f.environment());
    FileSettingsRepository second(f.environment());
    // Both caches are filled with the defaults before the save. If the second instance loaded only
    // afterwards, it would read the custom record from the store.
    first.loadSettings().waitForFinished();
    second.loadSettings().waitForFinished();

    SettingsModel custom;
    custom.storageLocation = StorageLocation::Custom;
    custom.customDirectoryPath = f.path(QStringLiteral("custom"));
    // The folder has to exist, because a custom folder that is missing makes the directory
    // functions fall back to Documents/zavoriz.
    QDir().mkpath(*custom.customDirectoryPath);
    first.saveSettings(custom).waitForFinished();

    EXPECT_EQ(first.loadSettings().result(), custom);
    // The second instance is not told of the save and goes on answering from its own cache.
    EXPECT_EQ(second.loadSettings().result(), SettingsModel::defaults());
    // The directory function depends on neither instance: it reads the store, as does the fresh
    // repository in the next line.
    EXPECT_EQ(getZavorizAppDirectory(f.environment()).result(), f.path(QStringLiteral("custom")));
    EXPECT_EQ(FileSettingsRepository(f.environment()).loadSettings().result(), custom);
}

// The directory rules, one row per storage situation.
struct DirectoryCase {
    const char *name;
    StorageLocation location;
    const char *customPath; // relative to the temporary directory or absolute; nullptr: none; "": empty
    bool iCloudAvailable;
    const char *appDirectory; // "documents" for <Documents>/zavoriz, else a path as above
    const char *settingsDirectory;
    bool usable = true; // what validateDirectory says of the application directory
};

class DirectoryRules : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryRules, GiveTheFoldersOfTheStoredSettings)
{
    const DirectoryCase &c = GetParam();
    StorageFixture f;
    // Must come before the first call of environment(): enableICloud replaces the iCloud object,
    // and an environment holds a bare pointer to the one that was there when it was made.
    if (c.iCloudAvailable)
        f.enableICloud();
    SettingsModel s;
    s.storageLocation = c.location;
    // Relative paths lie in the temporary directory; absolute ones are taken as they are.
    const auto expected = [&](const char *path) {
        // For example, "a/b/custom" becomes <tmp>/a/b/custom, "/proc" stays as it is, and
        // "documents" becomes <tmp>/Documents/zavoriz.
        const QString text = QString::fromLatin1(path);
        if (text == QLatin1String("documents"))
            return f.documentsZavoriz();
        return text.startsWith(QLatin1Char('/')) ? text : f.path(text);
    };
    // Keeps two situations apart: nullptr leaves the path as the model starts out, while "" sets
    // an empty path. Both rows must end in the default folder.
    if (c.customPath)
        s.customDirectoryPath = *c.customPath ? expected(c.customPath) : QString();
    f.store(s);

    EXPECT_EQ(getZavorizAppDirectory(f.environment()).result(), expected(c.appDirectory));
    EXPECT_EQ(getZavorizSettingsDirectory(f.environment()).result(), expected(c.settingsDirectory));
    // Neither function creates <Documents>/zavoriz; the folders they name otherwise exist.
    EXPECT_FALSE(QFileInfo::exists(f.documentsZavoriz()));
    if (QString::fromLatin1(c.settingsDirectory) != QLatin1String("documents")) {
        // In the icloud_available row the fixture makes only <tmp>/iCloud, so the Zavoriz folder
        // inside it must come from getZavorizSettingsDirectory.
        EXPECT_TRUE(QFileInfo(expected(c.settingsDirectory)).isDir());
    }
    // The topmost folder of "a/b/custom"; if it is absent, no part of that path was created.
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("a"))));
    // Comes last because validating creates a missing folder: earlier, it would make
    // Documents/zavoriz and break the check that the directory functions leave it alone.
    EXPECT_EQ(FileSettingsRepository::validateDirectorySync(expected(c.appDirectory)), c.usable);
}

// With iCloud chosen and available only the settings folder moves to iCloud; the application
// folder stays in Documents. Without iCloud both fall back to Documents.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectoryRules,
    ::testing::Values(DirectoryCase{"default_location", StorageLocation::DefaultLocation, nullptr, false,
                                    "documents", "documents"},
                      DirectoryCase{"default_location_ignores_path", StorageLocation::DefaultLocation,
                                    "custom", true, "documents", "documents"},
                      // A chosen folder that is gone is not made again: the default stands in.
                      DirectoryCase{"custom_gone_is_not_created", StorageLocation::Custom, "a/b/custom",
                                    false, "documents", "documents"},
                      // The folder is still named by the rules; the notifier and the permission check act on
                      // its being unusable.
                      DirectoryCase{"custom_not_writable", StorageLocation::Custom, "/proc", false, "/proc",
                                    "/proc", false},
                      DirectoryCase{"custom_without_path", StorageLocation::Custom, nullptr, false,
                                    "documents", "documents"},
                      DirectoryCase{"custom_with_empty_path", StorageLocation::Custom, "", false, "documents",
                                    "documents"},
                      DirectoryCase{"icloud_available", StorageLocation::ICloudDrive, nullptr, true,
                                    "documents", "iCloud/Zavoriz"},
                      DirectoryCase{"icloud_chosen_but_unavailable", StorageLocation::ICloudDrive, nullptr,
                                    false, "documents", "documents"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DirectoryRules, NothingStoredMeansTheDefaultDirectory)
{
    StorageFixture f;
    EXPECT_EQ(getZavorizAppDirectory(f.environment()).result(), f.documentsZavoriz());
    EXPECT_EQ(getZavorizSettingsDirectory(f.environment()).result(), f.documentsZavoriz());
    // Asking for a folder does not write the defaults, unlike the first load of a repository.
    EXPECT_FALSE(f.stored().has_value());
}

// A custom path taken by a plain file is an error, whereas a path where nothing exists falls back
// to the default folder.
TEST(DirectoryRules, CustomFolderThatCannotBeCreatedFailsTheCall)
{
    StorageFixture f;
    QFile file(f.path(QStringLiteral("plain_file")));
    // Opening for writing creates the empty file that then stands where the folder should be.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SettingsModel s;
    s.storageLocation = StorageLocation::Custom;
    s.customDirectoryPath = f.path(QStringLiteral("plain_file"));
    f.store(s);
    // The call itself returns a future; result() rethrows the error it holds.
    EXPECT_THROW(getZavorizAppDirectory(f.environment()).result(), DirectoryError);
    EXPECT_THROW(getZavorizSettingsDirectory(f.environment()).result(), DirectoryError);
}

TEST(DirectoryRules, FollowTheStoreOnEveryCall)
{
    StorageFixture f;
    EXPECT_EQ(getZavorizAppDirectory(f.environment()).result(), f.documentsZavoriz());
    SettingsModel s;
    s.storageLocation = StorageLocation::Custom;
    s.customDirectoryPath = f.path(QStringLiteral("moved"));
    // Made before the record is stored, so that the second call finds the folder and does not fall
    // back to the default.
    QDir().mkpath(*s.customDirectoryPath);
    f.store(s);
    EXPECT_EQ(getZavorizAppDirectory(f.environment()).result(), f.path(QStringLiteral("moved")));
}

// validateDirectory: usable folders, folders it creates, and folders it must refuse.
struct ValidateCase {
    const char *name;
    // A function rather than a text, because the temporary directory is known only once the
    // fixture exists. It may also prepare files there.
    std::function<QString(StorageFixture &)> path;
    bool valid;
};

class ValidateDirectory : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateDirectory, AnswersWhetherTheFolderCanBeUsed)
{
    StorageFixture f;
    const QString path = GetParam().path(f);
    LogCapture log;
    FileSettingsRepository repository(f.environment());
    EXPECT_EQ(repository.validateDirectory(path).result(), GetParam().valid);
    // The log entry and the answer go together: a refused folder logs this message, and a usable
    // one must not.
    EXPECT_EQ(log.contains(QStringLiteral("Error validating directory: ")), !GetParam().valid);
    if (GetParam().valid) { // the probe file is gone again
        // The leading dot makes the file hidden, so without QDir::Hidden a leftover would not be
        // listed and the check would pass wrongly.
        EXPECT_TRUE(QDir(path)
                        .entryList({QStringLiteral(".zavoriz_write_check*")}, QDir::Files | QDir::Hidden)
                        .isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateDirectory,
    ::testing::Values(
        ValidateCase{"existing_writable", [](StorageFixture &f) { return f.dir.path(); }, true},
        ValidateCase{"missing_is_created",
                     [](StorageFixture &f) { return f.path(QStringLiteral("new/nested")); }, true},
        ValidateCase{"under_a_plain_file",
                     [](StorageFixture &f) {
                         // The file is closed when the QFile goes out of scope, and it stays on
                         // disk. A folder "sub" cannot be made beneath it, since its parent is no
                         // folder.
                         QFile file(f.path(QStringLiteral("file")));
                         file.open(QIODevice::WriteOnly);
                         return f.path(QStringLiteral("file/sub"));
                     },
                     false},
        // Exists but cannot be written (read-only even for root).
        ValidateCase{"exists_not_writable", [](StorageFixture &) { return QStringLiteral("/proc"); }, false},
        ValidateCase{"empty_path", [](StorageFixture &) { return QString(); }, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FileSettingsRepository, ClearTextApiPasswordIsReplacedByItsHashOnLoad)
{
    StorageFixture f;
    f.preferences.setString(
        QString::fromLatin1(appSettingsKey),
        QStringLiteral(R"({"httpServer":{"enabled":true,"username":"me","password":"legacy"}})"));
    FileSettingsRepository repository(f.environment());
    const SettingsModel loaded = repository.loadSettings().result();
    // The hash must still accept the old clear text, so the user can go on signing in with the
    // same password.
    EXPECT_TRUE(loaded.httpServer.checkCredentials(QStringLiteral("me"), QStringLiteral("legacy")));
    ASSERT_TRUE(f.stored().has_value());
    EXPECT_FALSE(f.stored()->contains(QStringLiteral("legacy")));
    // The rewritten record is in the store as soon as the load has its result, and it equals what
    // the caller received.
    EXPECT_EQ(SettingsModel::fromJson(f.stored()->toUtf8()), loaded);
}
