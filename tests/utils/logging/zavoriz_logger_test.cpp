/*
 * Checks the log from set-up to the written line. Set-up picks the day's file in a logs folder,
 * each event adds one line of time, level, tag and message, and shutdown ends the use of that
 * file. The log manager is shared by the whole process, so the tests shut it down after themselves
 * and read the file back to see what was written. Line breaks and control characters are escaped
 * to keep one event on one line, and a size limit stops the file from growing.
 */
#include "utils/logging/zavoriz_logger.h"

#include "utils/logging/log_file_limit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

// Gives an empty list when the file cannot be opened, so callers that check the line count fail
// there.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Each line ends with a line feed, so splitting leaves an empty piece after the last one:
    // "a\n" would otherwise count as two lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The four fields of a line as the log viewer reads them back.
struct ParsedLine {
    QString timestamp, level, tag, message;
};

std::optional<ParsedLine> parse(const QString &line)
{
    // The tag may hold no white space, since the first space after it starts the message; the
    // message takes the rest of the line, spaces included. The expression is static and so built
    // once.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}) (DEBUG|INFO|WARNING|ERROR|FATAL) (\S+) (.*)$)"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return ParsedLine{match.captured(1), match.captured(2), match.captured(3), match.captured(4)};
}

class LoggerTest : public ::testing::Test {
protected:
    // Runs before m_dir is destroyed, so the log is shut down before its folder is removed.
    void TearDown() override { LogManager::shutdown(); }
    QTemporaryDir m_dir;
};

TEST_F(LoggerTest, EventBeforeSetUpGoesToNoFile)
{
    // Makes the starting state certain, whatever ran earlier in the same process.
    LogManager::shutdown();
    getLogger().info(QStringLiteral("before set-up"));
    EXPECT_FALSE(LogManager::isInitialized());
    EXPECT_FALSE(QDir(m_dir.filePath(QStringLiteral("logs"))).exists());
}

TEST_F(LoggerTest, CreatesTheDaysFileUnderLogs)
{
    // The time is passed in, which makes the file name predictable whatever day the test runs.
    const QDateTime now(QDate(2024, 5, 1), QTime(7, 30));
    ASSERT_TRUE(LogManager::initialize(m_dir.path(), now));
    EXPECT_EQ(LogManager::logFilePath(), m_dir.filePath(QStringLiteral("logs/zavoriz_logs_2024-05-01.txt")));
    EXPECT_TRUE(QFile::exists(LogManager::logFilePath()));
}

struct LevelCase {
    LogLevel level;
    const char *name;
};

// Joins the shared fixture with a parameter, so each level gets its own folder and the same
// shutdown.
class LoggerLevels : public LoggerTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LoggerLevels, OneLinePerEventParsesBackToLevelAndMessage)
{
    ASSERT_TRUE(LogManager::initialize(m_dir.path()));
    getLogger(QStringLiteral("Sync")).log(GetParam().level, QStringLiteral("Garmin sync took 12 ms"));
    const QStringList lines = readLines(LogManager::logFilePath());
    ASSERT_EQ(lines.size(), 1);
    const auto parsed = parse(lines.first());
    ASSERT_TRUE(parsed) << lines.first().toStdString();
    EXPECT_EQ(parsed->level, QString::fromLatin1(GetParam().name));
    EXPECT_EQ(parsed->tag, QStringLiteral("Sync"));
    EXPECT_EQ(parsed->message, QStringLiteral("Garmin sync took 12 ms"));
    // A time down to milliseconds, such as 2024-05-01T07:30:15.123, has 23 characters.
    EXPECT_GE(parsed->timestamp.size(), 23);
}

INSTANTIATE_TEST_SUITE_P(Levels, LoggerLevels,
                         ::testing::Values(LevelCase{LogLevel::Debug, "DEBUG"}, LevelCase{LogLevel::Info, "INFO"},
                                           LevelCase{LogLevel::Warning, "WARNING"},
                                           LevelCase{LogLevel::Error, "ERROR"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LoggerTest, SecondRunOfTheDayAppends)
{
    const QDateTime now(QDate(2024, 5, 1), QTime(9, 0));
    ASSERT_TRUE(LogManager::initialize(m_dir.path(), now));
    getLogger().info(QStringLiteral("first run"));
    LogManager::shutdown();
    ASSERT_TRUE(LogManager::initialize(m_dir.path(), now));
    getLogger().info(QStringLiteral("second run"));
    // The log is still set up here, so an event has to be in the file by the time the logging call
    // returns.
    const QStringList lines = readLines(LogManager::logFilePath());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("first run")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("second run")));
}

TEST_F(LoggerTest, DayIsFixedAtSetUp)
{
    // Set up at 23:59; the events after are written to that day's file whatever the clock says.
    ASSERT_TRUE(LogManager::initialize(m_dir.path(), QDateTime(QDate(2024, 5, 1), QTime(23, 59))));
    getLogger().info(QStringLiteral("after midnight"));
    EXPECT_TRUE(LogManager::logFilePath().endsWith(QStringLiteral("zavoriz_logs_2024-05-01.txt")));
    EXPECT_EQ(readLines(LogManager::logFilePath()).size(), 1);
}

TEST_F(LoggerTest, MultiLineMessageAndErrorStayOneLine)
{
    ASSERT_TRUE(LogManager::initialize(m_dir.path()));
    getLogger().error(QStringLiteral("Import failed\nsecond line"), QStringLiteral("bad header\nat 12"));
    const QStringList lines = readLines(LogManager::logFilePath());
    ASSERT_EQ(lines.size(), 1);
    const auto parsed = parse(lines.first());
    ASSERT_TRUE(parsed);
    // In the raw string \n is a backslash and an n, as it stands in the file. The error text is
    // joined to the message after a separator and escaped in the same way.
    EXPECT_EQ(parsed->message, QStringLiteral(R"(Import failed\nsecond line | error: bad header\nat 12)"));
}

struct EscapeCase {
    const char *name;
    QString message;
    // The message part of the line only; the test puts the fixed time, level and tag in front.
    QString written;
};

class LogEscapes : public ::testing::TestWithParam<EscapeCase> {};

// Control characters from outside text (a URI, a file name) are written escaped: the line stays
// one line and holds no byte a terminal would act on.
TEST_P(LogEscapes, ControlCharactersAreWrittenEscaped)
{
    const QDateTime time(QDate(2024, 5, 1), QTime(7, 30, 15, 123));
    const QString line = LogManager::formatLine(time, LogLevel::Info, QStringLiteral("t"), GetParam().message);
    EXPECT_EQ(line, QStringLiteral("2024-05-01T07:30:15.123 INFO t ") + GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, LogEscapes,
    ::testing::Values(EscapeCase{"nul", QString(QChar(u'\0')) + QStringLiteral("x"), QStringLiteral(R"(\x00x)")},
                    EscapeCase{"escape", QStringLiteral("\x1b[2Jred"), QStringLiteral(R"(\x1b[2Jred)")},
                    EscapeCase{"bell_and_backspace", QStringLiteral("a\x07\x08"), QStringLiteral(R"(a\x07\x08)")},
                    EscapeCase{"delete_and_c1", QStringLiteral("a") + QChar(0x7f) + QChar(0x9b), QStringLiteral(R"(a\x7f\x9b)")},
                    EscapeCase{"tab", QStringLiteral("a\tb"), QStringLiteral(R"(a\tb)")},
                    EscapeCase{"crlf_is_one_break", QStringLiteral("a\r\nb\rc"), QStringLiteral(R"(a\nb\nc)")},
                    EscapeCase{"line_separator", QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b"), QStringLiteral(R"(a\u2028b)")},
                    EscapeCase{"plain_text_unchanged", QStringLiteral("Läufe über 5 km"), QStringLiteral("Läufe über 5 km")}),
    [](const auto &info) { return std::string(info.param.name); });

// A flood of events does not grow the day's file past its limit: one notice, then the events are
// counted and dropped.
TEST_F(LoggerTest, TheDaysFileStopsAtItsSizeLimit)
{
    constexpr qint64 limit = 8 * 1024;
    setLogFileSizeLimit(limit);
    ASSERT_TRUE(LogManager::initialize(m_dir.path()));
    // A line takes at least 137 characters, 100 of them the padding, so fewer than 60 fit into
    // 8192 bytes and well over 900 of the 1000 events must be dropped.
    for (int i = 0; i < 1000; ++i)
        getLogger().info(QStringLiteral("flood %1 ").arg(i) + QString(100, QLatin1Char('x')));
    const qint64 size = QFileInfo(LogManager::logFilePath()).size();
    // Put back before the checks, since a failed ASSERT below leaves the test early and later
    // tests would keep the small limit.
    setLogFileSizeLimit(defaultLogFileSizeLimit);
    // The 300 bytes leave room for the notice, which may go past the limit.
    EXPECT_LE(size, limit + 300);
    EXPECT_GT(size, limit / 2);
    EXPECT_GT(droppedLogEvents(), 900);
    const QStringList lines = readLines(LogManager::logFilePath());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(QStringLiteral("reached its limit"))) << lines.last().toStdString();
}

// The space in the tag becomes an underscore; otherwise a reader would take "words" for the start
// of the message.
TEST(LogFormat, TimestampIsLocalIsoWithMilliseconds)
{
    const QDateTime time(QDate(2024, 5, 1), QTime(7, 30, 15, 123));
    EXPECT_EQ(LogManager::formatLine(time, LogLevel::Warning, QStringLiteral("two words"), QStringLiteral("m")),
              QStringLiteral("2024-05-01T07:30:15.123 WARNING two_words m"));
}

TEST_F(LoggerTest, UnwritableDirectoryKeepsConsoleLogging)
{
    QFile blocker(m_dir.filePath(QStringLiteral("logs")));   // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(LogManager::initialize(m_dir.path()));
    EXPECT_FALSE(LogManager::isInitialized());
    // No file is open now, so this only shows that logging after a failed set-up still returns
    // normally.
    getLogger().info(QStringLiteral("still logged to the console"));
}

}  // namespace
}  // namespace zavoriz
