/*
 * Checks how log lines become entries and how the provider loads, filters and lists them by day.
 * The parser tests feed single lines or a short text and compare the resulting fields and counts.
 * The provider tests write day files into the logs folder of a temporary directory, select a date
 * and run the event loop until the load has ended. Files have to be written before the date is
 * selected, because selecting it already starts a load.
 */
#include "application_logs/application_log.h"
#include "application_logs/application_log_provider.h"

#include "app/await_future.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

using testing::awaitFuture;

// Passed in as the time of loading. It has to differ from the time in the sample lines, because
// ParseOrFallBack recognises a fallback by wallClockMs being equal to it.
constexpr qint64 kLoadTime = 1'000'000;

struct LineCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits and underscores only.
    const char *name;
    const char *line;
    LogLevel level;
    std::optional<QString> tag;
    QString message;
    bool parsed;   // false: the fallback (time of loading, the whole line)
};
class LogLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLines, ParseOrFallBack)
{
    const LineCase &c = GetParam();
    const ApplicationLog log = ApplicationLog::fromLogLine(QString::fromUtf8(c.line), kLoadTime);
    EXPECT_EQ(log.level, c.level);
    EXPECT_EQ(log.tag, c.tag);
    EXPECT_EQ(log.message, c.message);
    EXPECT_EQ(log.wallClockMs == kLoadTime, !c.parsed);
}

// Four fields are needed: time, level, tag and the rest as message, which keeps its spaces. With
// three, as in "2024-05-01T07:30:15.123 ERROR word", even the readable ERROR is dropped and the
// whole line becomes an Info message. An unknown level such as TRACE costs only the level, while a
// month 13 costs the whole split.
INSTANTIATE_TEST_SUITE_P(
    Lines, LogLines,
    ::testing::Values(
        LineCase{"four_fields", "2024-05-01T07:30:15.123 WARNING sync Garmin answered 429", LogLevel::Warning,
                 QStringLiteral("sync"), QStringLiteral("Garmin answered 429"), true},
        LineCase{"lower_case_level", "2024-05-01T07:30:15.123 warning T one two", LogLevel::Warning, QStringLiteral("T"),
                 QStringLiteral("one two"), true},
        LineCase{"unknown_level", "2024-05-01T07:30:15.123 TRACE T m", LogLevel::Info, QStringLiteral("T"), QStringLiteral("m"), true},
        LineCase{"three_fields", "2024-05-01T07:30:15.123 ERROR word", LogLevel::Info, std::nullopt,
                 QStringLiteral("2024-05-01T07:30:15.123 ERROR word"), false},
        LineCase{"not_a_time", "Traceback (most recent call last): File x", LogLevel::Info, std::nullopt,
                 QStringLiteral("Traceback (most recent call last): File x"), false},
        LineCase{"short", "hello", LogLevel::Info, std::nullopt, QStringLiteral("hello"), false},
        LineCase{"fatal", "2024-05-01T07:30:15.123 FATAL qt it broke", LogLevel::Fatal, QStringLiteral("qt"), QStringLiteral("it broke"), true},
        LineCase{"more_digits", "2024-05-01T07:30:15.123456 DEBUG db x", LogLevel::Debug, QStringLiteral("db"), QStringLiteral("x"), true},
        LineCase{"bad_date", "2024-13-01T07:30:15.123 INFO T m", LogLevel::Info, std::nullopt,
                 QStringLiteral("2024-13-01T07:30:15.123 INFO T m"), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LogLines, KeepTheWallClockTime)
{
    const ApplicationLog log = ApplicationLog::fromLogLine(u"2024-05-01T07:30:15.123 INFO T m", kLoadTime);
    EXPECT_EQ(log.timestampText(), QStringLiteral("2024-05-01T07:30:15.123"));
    EXPECT_EQ(log.timeText(), QStringLiteral("07:30:15.123"));
    // A QDateTime built without a zone is local time, so the hour in the line must come back
    // unshifted wherever the test runs.
    EXPECT_EQ(log.timestamp(), QDateTime(QDate(2024, 5, 1), QTime(7, 30, 15, 123)));
}

TEST(LogText, DropsBlankLinesAndCountsOverAllEntries)
{
    const QString text = QStringLiteral("2024-05-01T07:30:15.123 DEBUG a x\n\n   \n"
                                        "2024-05-01T07:30:16.000 ERROR a y\n"
                                        "2024-05-01T07:30:17.000 FATAL a z\n"
                                        "2024-05-01T07:30:18.000 WARNING a w\n"
                                        "stray line\n");
    const QList<ApplicationLog> logs = parseLogText(text, kLoadTime);
    ASSERT_EQ(logs.size(), 5);
    // The empty line and the one of three spaces give no entry, which leaves five. ERROR and FATAL
    // count together as 2 errors, the stray line falls back to Info, and DEBUG adds to the total
    // alone.
    EXPECT_EQ(countLogs(logs), (LogCounts{5, 2, 1, 1}));
    EXPECT_EQ(countLogs(parseLogText(u"2024-05-01T07:30:15.123 DEBUG a x\n2024-05-01T07:30:15.123 DEBUG a x", 0)),
              (LogCounts{2, 0, 0, 0}));
}

class LogProvider : public ::testing::Test {
protected:
    LogProvider()
    {
        QDir(dir.path()).mkpath(QStringLiteral("logs"));
    }
    void write(const QString &name, const QByteArray &content)
    {
        // WriteOnly empties an existing file, and the QFile closes at the end of the call, so the
        // content is written out before a test loads it.
        QFile file(QDir(dir.path()).filePath(QStringLiteral("logs/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Answers with a finished future. Without finish the promise would cancel its future when it
    // goes out of scope.
    ApplicationLogProvider provider{[this] {
        QPromise<QString> promise;
        promise.start();
        promise.addResult(dir.path());
        promise.finish();
        return promise.future();
    }};
    QTemporaryDir dir;
};

TEST_F(LogProvider, LoadsTheSelectedDayNewestFirstAndFilters)
{
    write(QStringLiteral("zavoriz_logs_2024-05-01.txt"),
          "2024-05-01T07:00:00.000 INFO app Started\n"
          "2024-05-01T07:01:00.000 ERROR sync Polar FAILED\n"
          "2024-05-01T07:02:00.000 FATAL qt failed hard\n"
          "2024-05-01T07:03:00.000 INFO failed-tag not this\n");
    provider.setSelectedDate(QDate(2024, 5, 1));
    // Not loading could also hold before the load begins, so the 4 entries are awaited too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !provider.isLoading() && provider.logs().size() == 4; }, 10000));
    EXPECT_EQ(provider.filteredLogs().first().message, QStringLiteral("not this"));
    // Matches both FAILED and failed, so case does not count.
    provider.setMessageFilter(QStringLiteral("Failed"));
    ASSERT_EQ(provider.filteredLogs().size(), 2);   // the tag is never searched
    EXPECT_EQ(provider.filteredLogs().at(0).message, QStringLiteral("failed hard"));
    provider.setLevelFilter(LogLevel::Fatal);
    EXPECT_EQ(provider.filteredLogs().size(), 1);
    // The counts ignore the filters: one entry is left in view, but ERROR and FATAL still make 2.
    EXPECT_EQ(provider.counts().errors, 2);
    provider.clearFilters();
    EXPECT_EQ(provider.filteredLogs().size(), 4);
}

TEST_F(LogProvider, AMissingFileIsNoError)
{
    provider.setSelectedDate(QDate(2020, 1, 1));
    awaitFuture(provider.refreshLogs());
    EXPECT_TRUE(provider.logs().isEmpty());
    EXPECT_EQ(provider.error(), std::nullopt);
}

TEST_F(LogProvider, AnUnreadableFileShowsTheFailure)
{
    QDir(dir.path()).mkpath(QStringLiteral("logs/zavoriz_logs_2024-05-03.txt"));   // a folder, not a file
    provider.setSelectedDate(QDate(2024, 5, 3));
    awaitFuture(provider.refreshLogs());
    ASSERT_TRUE(provider.error().has_value());
    EXPECT_TRUE(provider.error()->startsWith(QStringLiteral("Failed to load logs: ")));
    EXPECT_TRUE(provider.logs().isEmpty());
}

TEST_F(LogProvider, OffersOnlyDaysWithMatchingFilesNewestFirst)
{
    write(QStringLiteral("zavoriz_logs_2024-05-01.txt"), "x\n");
    write(QStringLiteral("zavoriz_logs_2024-05-03.txt"), "x\n");
    // Fits the name pattern, but 30 February is no date, so it is left out; the folder made below
    // has a valid date and is left out for not being a file.
    write(QStringLiteral("zavoriz_logs_2024-02-30.txt"), "x\n");
    write(QStringLiteral("zavoriz_logs_notes.txt"), "x\n");
    write(QStringLiteral("other.txt"), "x\n");
    QDir(dir.path()).mkpath(QStringLiteral("logs/zavoriz_logs_2024-05-04.txt"));
    EXPECT_EQ(awaitFuture(provider.getAvailableLogDates()), (QList<QDate>{QDate(2024, 5, 3), QDate(2024, 5, 1)}));
    EXPECT_TRUE(availableLogDates(QDir(dir.path()).filePath(QStringLiteral("missing"))).isEmpty());
}

TEST_F(LogProvider, TheNewestLoadWins)
{
    write(QStringLiteral("zavoriz_logs_2024-05-01.txt"), "2024-05-01T07:00:00.000 INFO a first\n");
    write(QStringLiteral("zavoriz_logs_2024-05-02.txt"), "2024-05-02T07:00:00.000 INFO a second\n");
    provider.setSelectedDate(QDate(2024, 5, 1));
    provider.setSelectedDate(QDate(2024, 5, 2));
    // The loads for 1 and 2 May may overlap; whichever ends last, only the entry of 2 May may
    // remain.
    awaitFuture(provider.refreshLogs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !provider.isLoading(); }, 10000));
    ASSERT_EQ(provider.logs().size(), 1);
    EXPECT_EQ(provider.logs().at(0).message, QStringLiteral("second"));
}

} // namespace
} // namespace zavoriz
