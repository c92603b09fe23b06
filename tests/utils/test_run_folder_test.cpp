// The folder of a test run: the run's files and tools write there, it goes at the end, and the
// folders of runs that ended without removing theirs (a crash, a kill) go with the next run.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace zavoriz {
namespace {

class TestRunFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    }
    void TearDown() override
    {
        qputenv("TMPDIR", m_tmpBefore);
        qputenv("HOME", m_homeBefore);
    }
    QStringList runs() const
    {
        return QDir(m_tmp.path()).entryList({QStringLiteral("zavoriz-test-run-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QByteArray m_tmpBefore = qgetenv("TMPDIR");
    QByteArray m_homeBefore = qgetenv("HOME");
    QTemporaryDir m_tmp;
};

TEST_F(TestRunFolders, ARunWritesInItsFolderAndRemovesIt)
{
    QString made;
    {
        testing::TestRunFolder run;
        ASSERT_FALSE(run.path().isEmpty());
        EXPECT_TRUE(run.path().startsWith(m_tmp.path() + QLatin1Char('/')));
        EXPECT_TRUE(QDir::tempPath().startsWith(run.path()));
        EXPECT_TRUE(qEnvironmentVariable("HOME").startsWith(run.path()));
        QTemporaryDir inside;
        made = inside.path();
        inside.setAutoRemove(false);
        EXPECT_TRUE(made.startsWith(run.path()));
    }
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_TRUE(runs().isEmpty());
    EXPECT_EQ(QDir::tempPath(), m_tmp.path());
}

TEST_F(TestRunFolders, TheFolderOfAnEndedRunGoesAndThatOfARunningOneStays)
{
    // An ended run: its lock file is there, but nobody holds it.
    const QString ended = m_tmp.filePath(QStringLiteral("zavoriz-test-run-ended1"));
    ASSERT_TRUE(QDir().mkpath(ended + QStringLiteral("/tmp/Zavoriz-abcdef")));
    QFile lock(ended + QStringLiteral("/.running"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();

    auto running = std::make_unique<testing::TestRunFolder>();
    const QString runningPath = running->path();
    qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    {
        testing::TestRunFolder next;
        EXPECT_FALSE(QFileInfo::exists(ended));
        EXPECT_TRUE(QFileInfo::exists(runningPath));
    }
    running.reset();
    EXPECT_TRUE(runs().isEmpty()) << runs().join(QLatin1Char(' ')).toStdString();
}

}  // namespace
}  // namespace zavoriz
