#include "utils/logging/zavoriz_logger.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace zavoriz {
namespace {

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The real program in a fresh home: it starts, logs to the day's file under
// <home>/Documents/zavoriz/logs, shows the root view, keeps running, and closes cleanly on
// SIGTERM.
TEST(ZavorizProcess, StartsLogsAndClosesCleanlyOnSigterm)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QStringLiteral("XDG_")) || name.startsWith(QStringLiteral("ZAVORIZ_")))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZAVORIZ_AUTH_URL"), QStringLiteral("http://127.0.0.1:9"));
    environment.insert(QStringLiteral("ZAVORIZ_API_BASE_URL"), QStringLiteral("http://127.0.0.1:9"));

    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProgram(QStringLiteral(ZAVORIZ_APP_BINARY));
    app.start();
    ASSERT_TRUE(app.waitForStarted(10000));

    const QString logFile = home.filePath(QStringLiteral("Documents/zavoriz/logs/"))
                          + LogManager::logFileName(QDate::currentDate());
    const bool started =
        QTest::qWaitFor([&] { return readAll(logFile).contains(QStringLiteral("Start-up finished")); }, 20000);
    ASSERT_TRUE(started) << readAll(logFile).toStdString() << app.readAllStandardError().toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
    // The window holds the root view: its settings provider loads the settings.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return readAll(logFile).contains(QStringLiteral("Time taken to load settings")); }, 20000))
        << readAll(logFile).toStdString();

    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);

    static const QRegularExpression line(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3} (DEBUG|INFO|WARNING|ERROR|FATAL) \S+ .*$)"));
    const QStringList lines = readAll(logFile).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &entry : lines)
        EXPECT_TRUE(line.match(entry).hasMatch()) << entry.toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("INFO startup Zavoriz closed")));
}

}  // namespace
}  // namespace zavoriz
