#include "utils/logging/zavoriz_logger.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

namespace zavoriz {
namespace {

// How long the program may take to start, log or close: on a machine running other builds and
// test binaries beside it, its first log line once took more than 20 s.
constexpr int processWaitMs = 90000;

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QProcessEnvironment freshHome(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QStringLiteral("XDG_")) || name.startsWith(QStringLiteral("ZAVORIZ_")))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZAVORIZ_AUTH_URL"), QStringLiteral("http://127.0.0.1:9"));
    environment.insert(QStringLiteral("ZAVORIZ_API_BASE_URL"), QStringLiteral("http://127.0.0.1:9"));
    return environment;
}

// The log the program opened when it started: named for its day, the day after `before` when
// the run crossed midnight.
QString startLogOf(const QTemporaryDir &home, const QDate &before)
{
    const QString logs = home.filePath(QStringLiteral("Documents/zavoriz/logs/"));
    const QString next = logs + LogManager::logFileName(before.addDays(1));
    return QFileInfo::exists(next) ? next : logs + LogManager::logFileName(before);
}

// Every folder and file below `root` that group or others may use.
QStringList sharedEntriesBelow(const QString &root)
{
    QStringList shared;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink())
            continue;
        struct stat status = {};
        if (::stat(QFile::encodeName(path).constData(), &status) == 0 && (status.st_mode & 077) != 0)
            shared << QStringLiteral("%1 %2").arg(path).arg(status.st_mode & 0777, 0, 8);
    }
    return shared;
}

// The real program in a fresh home: it starts, logs to the day's file under
// <home>/Documents/zavoriz/logs, shows the root view, keeps running, and closes cleanly on
// SIGTERM.
TEST(ZavorizProcess, StartsLogsAndClosesCleanlyOnSigterm)
{
    QTemporaryDir home;
    QProcess app;
    app.setProcessEnvironment(freshHome(home));
    app.setProgram(QStringLiteral(ZAVORIZ_APP_BINARY));
    const QDate day = QDate::currentDate();
    app.start();
    ASSERT_TRUE(app.waitForStarted(processWaitMs));

    const auto logFile = [&] { return startLogOf(home, day); };
    const bool started =
        QTest::qWaitFor([&] { return readAll(logFile()).contains(QStringLiteral("Start-up finished")); }, processWaitMs);
    ASSERT_TRUE(started) << readAll(logFile()).toStdString() << app.readAllStandardError().toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
    // The window holds the root view: its settings provider loads the settings.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return readAll(logFile()).contains(QStringLiteral("Time taken to load settings")); }, processWaitMs))
        << readAll(logFile()).toStdString();

    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(processWaitMs));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);

    static const QRegularExpression line(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3} (DEBUG|INFO|WARNING|ERROR|FATAL) \S+ .*$)"));
    const QStringList lines = readAll(logFile()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &entry : lines)
        EXPECT_TRUE(line.match(entry).hasMatch()) << entry.toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("INFO startup Zavoriz closed"))) << lines.last().toStdString();

    // The database, the logs and the settings it wrote are the user's alone.
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("Documents/zavoriz"))));
    EXPECT_EQ(sharedEntriesBelow(home.path()), QStringList());
}

// A start-up that fails before the application folder is known (a plain file where the custom folder
// should be) still writes the failure to the day's log in the default folder and shows a message
// until it is closed; the exit code is 1.
TEST(ZavorizProcess, AFailedStartUpIsLoggedAndShown)
{
    QTemporaryDir home;
    QFile blocker(home.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        QSettings preferences(home.filePath(QStringLiteral(".config/zavoriz/zavoriz.ini")), QSettings::IniFormat);
        preferences.setValue(QStringLiteral("app_settings"),
                             QStringLiteral(R"({"storageLocation":"custom","customDirectoryPath":"%1"})")
                                 .arg(blocker.fileName()));
    }

    QProcess app;
    app.setProcessEnvironment(freshHome(home));
    app.setProgram(QStringLiteral(ZAVORIZ_APP_BINARY));
    const QDate day = QDate::currentDate();
    app.start();
    ASSERT_TRUE(app.waitForStarted(processWaitMs));

    const auto logFile = [&] { return startLogOf(home, day); };
    const bool logged =
        QTest::qWaitFor([&] { return readAll(logFile()).contains(QStringLiteral("ERROR startup Start-up failed")); }, processWaitMs);
    ASSERT_TRUE(logged) << readAll(logFile()).toStdString() << app.readAllStandardError().toStdString();
    // The message waits for the user.
    QTest::qWait(200);
    EXPECT_EQ(app.state(), QProcess::Running);

    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(processWaitMs));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 1);
}

}  // namespace
}  // namespace zavoriz
