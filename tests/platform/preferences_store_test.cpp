#include "platform/preferences_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace zavoriz {
namespace {

int modeOf(const QString &path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return int(info.st_mode & 0777);
}

// The settings an older installation left readable for everyone (0644 in a 0755 folder) are the
// user's alone as soon as the store opens, before any value is written.
TEST(PreferencesStore, AnOlderInstallationsSettingsBecomePrivateAtStartUp)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // This binary's only test: no QSettings has read the configuration folder before.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    const QString folder = home.filePath(QStringLiteral("config/zavoriz"));
    const QString ini = folder + QStringLiteral("/zavoriz.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\ntheme=dark\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

    QSettingsPreferencesStore store;
    EXPECT_EQ(store.string(QStringLiteral("theme")), QStringLiteral("dark"));
    EXPECT_EQ(modeOf(ini), 0600);
    EXPECT_EQ(modeOf(folder), 0700);

    // A store in a file of its own tightens that file, not the folder around it.
    const QString own = home.filePath(QStringLiteral("own.ini"));
    {
        QFile file(own);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0644), 0);
    QSettingsPreferencesStore ownStore(own);
    EXPECT_EQ(modeOf(own), 0600);
    EXPECT_EQ(modeOf(home.path()), 0700);   // QTemporaryDir's own
}

// A file that cannot be written (a folder stands where it goes) refuses the change with an
// error instead of taking it silently; once the file can be written again, so is the next change.
TEST(PreferencesStore, AChangeThatCannotBeWrittenIsRefusedAndTheNextOneIsStored)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("prefs.ini"));
    ASSERT_TRUE(QDir().mkpath(ini));
    {
        QSettingsPreferencesStore store(ini);
        EXPECT_THROW(store.setString(QStringLiteral("settings"), QStringLiteral("{}")), std::runtime_error);
        EXPECT_THROW(store.remove(QStringLiteral("settings")), std::runtime_error);
        EXPECT_FALSE(store.contains(QStringLiteral("settings")));
        ASSERT_TRUE(QDir(ini).removeRecursively());
        store.setString(QStringLiteral("settings"), QStringLiteral("{\"theme\":\"dark\"}"));
        EXPECT_EQ(store.string(QStringLiteral("settings")), QStringLiteral("{\"theme\":\"dark\"}"));
    }
    EXPECT_EQ(QSettingsPreferencesStore(ini).string(QStringLiteral("settings")), QStringLiteral("{\"theme\":\"dark\"}"));
}

// QSettings reads its file whole: one far larger than the store writes is neither read nor
// changed, and says so, instead of being taken into memory.
TEST(PreferencesStore, AFileLargerThanTheBoundIsNeitherReadNorChanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("prefs.ini"));
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\ntheme=dark\n");
    }
    const qint64 size = qint64(17) << 20;
    ASSERT_TRUE(QFile::resize(ini, size)); // sparse: zeros after the first line
    QSettingsPreferencesStore store(ini);
    EXPECT_EQ(store.string(QStringLiteral("theme")), std::nullopt);
    EXPECT_FALSE(store.contains(QStringLiteral("theme")));
    try {
        store.setString(QStringLiteral("theme"), QStringLiteral("light"));
        ADD_FAILURE() << "the change was taken";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("is larger than 16 MiB"), std::string::npos) << e.what();
    }
    EXPECT_THROW(store.remove(QStringLiteral("theme")), std::runtime_error);
    EXPECT_EQ(QFileInfo(ini).size(), size);
}

} // namespace
} // namespace zavoriz
