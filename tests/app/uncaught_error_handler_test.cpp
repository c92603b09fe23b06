#include "app/uncaught_error_handler.h"

#include "utils/logging/zavoriz_logger.h"

#include <gtest/gtest.h>

#include <QException>
#include <QFile>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

QString logText()
{
    QFile file(LogManager::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class UncaughtErrors : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LogManager::initialize(m_dir.path())); }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        LogManager::shutdown();
    }
    QTemporaryDir m_dir;
};

TEST_F(UncaughtErrors, QtMessagesGoToTheLogAtTheirLevel)
{
    installUncaughtErrorHandler();
    qWarning("socket closed early");
    qCritical("cannot open the database");
    const QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral(" WARNING qt socket closed early\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" ERROR qt cannot open the database\n")));
}

TEST_F(UncaughtErrors, ReportsLogTheWrappedErrorText)
{
    const std::exception_ptr wrapped =
        std::make_exception_ptr(QUnhandledException(std::make_exception_ptr(std::runtime_error("disk full"))));
    reportUncaughtError(QStringLiteral("a timer"), wrapped);
    EXPECT_TRUE(logText().contains(QStringLiteral(" ERROR uncaught Uncaught error in a timer | error: disk full")));
    EXPECT_EQ(describeError(std::make_exception_ptr(42)), QStringLiteral("unknown error"));
}

TEST(CrashReporting, DsnKeyNeverReachesTheLog)
{
    EXPECT_EQ(maskDsn(QStringLiteral("https://0123456789abcdef0123456789abcdef@crash.example/42")),
              QStringLiteral("https://***@crash.example/42"));
    EXPECT_EQ(maskDsn(QString()), QString());
}

}  // namespace
}  // namespace zavoriz
