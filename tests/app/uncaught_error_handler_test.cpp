/*
 * Checks that Qt messages, reported exceptions and fatal signals reach the log file. The log and
 * Qt's message handler belong to the whole process, so the fixture opens the log in a temporary
 * folder before each of its tests and undoes both afterwards. A fatal signal would end the test
 * run itself, so the binary starts itself again as a child, hands it the signal and log folder
 * through environment variables, and then examines its exit status, log and error output.
 */
#include "app/uncaught_error_handler.h"

#include "utils/logging/zavoriz_logger.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QException>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace zavoriz {
namespace {

// Opens the file afresh on each call, so a line is seen only once it has been written out. A log
// that cannot be opened gives an empty text, which makes the contains() checks fail.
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
        // Qt's default handler comes back before the log closes, so a late Qt message does not go
        // to a handler whose log is gone.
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
    // QUnhandledException only carries the original exception. The log has to show the inner "disk
    // full", not the wrapper's own text.
    const std::exception_ptr wrapped =
        std::make_exception_ptr(QUnhandledException(std::make_exception_ptr(std::runtime_error("disk full"))));
    reportUncaughtError(QStringLiteral("a timer"), wrapped);
    EXPECT_TRUE(logText().contains(QStringLiteral(" ERROR uncaught Uncaught error in a timer | error: disk full")));
    // A thrown int is no std::exception and has no what() to quote.
    EXPECT_EQ(describeError(std::make_exception_ptr(42)), QStringLiteral("unknown error"));
}

// A crash as the app would meet it, in a child process: this test binary again, running only
// FatalSignalChild.Crashes with the signal and the log folder in its environment.
constexpr const char *crashSignalVariable = "ZAVORIZ_TEST_CRASH_SIGNAL";
constexpr const char *crashLogVariable = "ZAVORIZ_TEST_CRASH_LOG";

// Ends the process with the signal the way a real fault does where one can be made.
[[noreturn]] void crashWith(int signal)
{
    // A case that breaks, because its fault did not end the process, goes on to raise() below, so
    // the signal is still sent.
    switch (signal) {
    case SIGSEGV: {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
        break;
    }
    case SIGFPE: {
        // volatile keeps the compiler from working out the division beforehand. Some processors do
        // not trap on it; raise() then stands in.
        volatile int zero = 0;
        volatile int quotient = 1 / zero;
        (void)quotient;
        break;
    }
    case SIGILL:
        // Does not return, so control cannot run on into the SIGBUS case.
        __builtin_trap();
    case SIGBUS: {
        // A mapped page beyond the end of its (empty) file.
        QByteArray path = qgetenv(crashLogVariable) + "/bus_XXXXXX";
        // mkstemp writes the chosen name over the six X characters, so it needs the writable
        // data(). After the unlink the open descriptor alone keeps the file, and nothing is left
        // behind in the folder.
        const int file = ::mkstemp(path.data());
        ::unlink(path.constData());
        // mmap accepts 4096 bytes over a file of length 0; the fault comes only with the read of
        // page[0].
        volatile char *page = static_cast<char *>(::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, file, 0));
        (void)page[0];
        break;
    }
    case SIGABRT:
        std::abort();
    }
    std::raise(signal);
    // Reached only if raise() returned. This is a normal exit, so the parent's check for CrashExit
    // fails.
    std::_Exit(3);
}

TEST(FatalSignalChild, Crashes)
{
    // An ordinary run of the whole suite does not set the variable, and without the skip it would
    // crash here.
    const QByteArray signal = qgetenv(crashSignalVariable);
    if (signal.isEmpty())
        GTEST_SKIP() << "runs only as the child of FatalSignals";
    LogManager::initialize(QString::fromLocal8Bit(qgetenv(crashLogVariable)));
    installUncaughtErrorHandler();
    // The parent expects this line directly before the fatal one, so nothing else may be logged in
    // between.
    getLogger(QStringLiteral("child")).info(QStringLiteral("about to crash"));
    crashWith(signal.toInt());
}

// `name` is also put into the pattern for the log's fatal line, so it must be spelled as the
// handler writes the signal.
struct FatalSignalCase {
    const char *name;
    int signal;
};
// GoogleTest finds this overload by argument type and prints the name instead of the struct's raw
// bytes.
void PrintTo(const FatalSignalCase &c, std::ostream *out)
{
    *out << c.name;
}
class FatalSignals : public ::testing::TestWithParam<FatalSignalCase> {};

TEST_P(FatalSignals, AreLoggedWithTheBacktraceAndStillEndTheProcess)
{
    const FatalSignalCase &c = GetParam();
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(crashSignalVariable), QString::number(c.signal));
    environment.insert(QString::fromLatin1(crashLogVariable), dir.path());
    child.setProcessEnvironment(environment);
    // Read before the child starts, so the child's log cannot carry an earlier date.
    const QDate day = QDate::currentDate();
    // The filter names the child test by its text; renaming that test means changing it here too.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FatalSignalChild.Crashes")});
    ASSERT_TRUE(child.waitForStarted(20000));
    ASSERT_TRUE(child.waitForFinished(60000));
    // The signal still ends the process, as without the handler.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
    // After a crash exit on Unix, QProcess gives the signal's number as the exit code, such as 11
    // for SIGSEGV on Linux. A handler that ended the process with another signal would fail here.
    EXPECT_EQ(child.exitCode(), c.signal);

    // The child's log is named for the day it ran: `day`, or the day after when the case crossed midnight.
    const QString logs = dir.filePath(QStringLiteral("logs/"));
    const QString nextDay = logs + LogManager::logFileName(day.addDays(1));
    QFile log(QFileInfo::exists(nextDay) ? nextDay : logs + LogManager::logFileName(day));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qsizetype head = lines.indexOf(QRegularExpression(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3} FATAL crash Fatal signal %1 .*Backtrace.*)").arg(c.name)));
    // indexOf gives -1 when no line matches. Asking for at least 1 rules that out and also ensures
    // that lines[head - 1] exists.
    ASSERT_GE(head, 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[head - 1].endsWith(QStringLiteral("INFO child about to crash")));
    // Then one log line per frame: "#<n> <object>(<symbol>+<offset>)[<address>]", the signal's
    // return into the C library among them.
    static const QRegularExpression frame(QStringLiteral(R"(^\S{23} FATAL crash #\d\d \S.*\[0x[0-9a-f]+\]$)"));
    QStringList frames;
    // Stops at the first line that is not a frame, so only the unbroken run after the head line
    // counts. The 23 characters in the pattern are the timestamp: 10 for the date, the T, and 12
    // for the time.
    for (qsizetype i = head + 1; i < lines.size() && frame.match(lines[i]).hasMatch(); ++i)
        frames << lines[i];
    EXPECT_GE(frames.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(frames.join(QLatin1Char('\n')).contains(QStringLiteral("libc.so"))) << frames.join(QLatin1Char('\n')).toStdString();
    // The console has it too.
    EXPECT_TRUE(QString::fromUtf8(child.readAllStandardError()).contains(QStringLiteral("FATAL crash Fatal signal ")));
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignals,
                         ::testing::Values(FatalSignalCase{"SIGSEGV", SIGSEGV}, FatalSignalCase{"SIGABRT", SIGABRT},
                                           FatalSignalCase{"SIGBUS", SIGBUS}, FatalSignalCase{"SIGFPE", SIGFPE},
                                           FatalSignalCase{"SIGILL", SIGILL}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CrashReporting, DsnKeyNeverReachesTheLog)
{
    EXPECT_EQ(maskDsn(QStringLiteral("https://0123456789abcdef0123456789abcdef@crash.example/42")),
              QStringLiteral("https://***@crash.example/42"));
    EXPECT_EQ(maskDsn(QString()), QString());
}

}  // namespace
}  // namespace zavoriz
