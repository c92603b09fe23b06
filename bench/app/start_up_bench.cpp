// Start-up of the whole app to the home page shown, and its memory once settled, beside a Qt
// Widgets hello world's first frame (the anchor of the app's own start: bench_hello_world, a
// program of its own linked with Qt Widgets alone, started and timed the same way), with an empty database
// and with ten years of data: 3,000 one-hour sessions with one-second
// samples and ten years of daily Garmin records (activity summary with its heart rate, sleep,
// stress). Each run is a fresh process with a home of its own, pinned to one core, started as
// main starts the app (offscreen). The target: within 1.2x the empty start's time and 1.3x its
// memory; and the empty start within 2.5x the hello world's.
//
//     build/bench/bench_start_up [--runs 5] [--core N] [--sessions 3000] [--days 3653] [--ten-years 0]
//
// (`--ten-years 0` leaves the ten-year side out: the hello world and the empty start only.)
//
// - "shown": from the process's start to the end of the first paint of the home page (of the
//   hello world's label, a window of its own with one line of text);
// - "settled": the resident memory once the app is idle (its CPU time grew by less than 20 ms in
//   the last second and no worker pool runs a task), at most 60 s after the page showed.
// Before the measured runs each home is started once, so every measured run opens the app as
// a person does on any day but the first. The runs of the two sides alternate.
//
// The ten-year database is made once through the app's own save paths (the import's batch
// saver and the Garmin savers) and kept in build/bench-data; delete that folder to make it
// again. ZAVORIZ_BENCH_VERBOSE=1 lets the app's console output through.

#include "process_figures.h"

#include "app/start_up.h"
#include "app/uncaught_error_handler.h"
#include "app/views/zavoriz_app.h"
#include "app/views/zavoriz_window.h"
#include "activity/garmin/garmin_activity_summary_saver.h"
#include "core/service_registry.h"
#include "core/zavoriz_metric_query.h"
#include "data/connection.h"
#include "data/database.h"
#include "app/navigation/views/base_navigation.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "sleep/garmin/garmin_sleep_entity.h"
#include "stress/garmin/garmin_stress_sync.h"
#include "training/data/save_training_session.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/heap_settings.h"
#include "utils/time_utils.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace zavoriz;

namespace {

qint64 monotonicNanoseconds(clockid_t clock = CLOCK_MONOTONIC) { return bench::nanoseconds(clock); }

// ---- The app's side: one start, measured from inside -------------------------------------------

using bench::residentKibibytes;

// Watches the home page for its first paint, then the app for quiet; prints one line of figures
// ("shown_ms settled_ms rss_kib cpu_ms") and ends the event loop.
class StartProbe final : public QObject {
public:
    explicit StartProbe(qint64 since) : m_since(since) {}

    void watch(QWidget *page)
    {
        m_page = page;
        page->installEventFilter(this);
        page->update();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_page && event->type() == QEvent::Paint && m_shownNs == 0) {
            m_page->removeEventFilter(this);
            // After this paint and the rest of the frame.
            QTimer::singleShot(0, this, [this] { onShown(); });
        }
        return false;
    }

private:
    void onShown()
    {
        m_shownNs = monotonicNanoseconds() - m_since;
        m_shownCpuNs = monotonicNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
        m_cpuHistory.assign(1, m_shownCpuNs);
        auto *timer = new QTimer(this);
        timer->setInterval(100);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            m_cpuHistory.push_back(monotonicNanoseconds(CLOCK_PROCESS_CPUTIME_ID));
            const bool poolsIdle = metricQueryPool().activeThreadCount() == 0 &&
                                   QThreadPool::globalInstance()->activeThreadCount() == 0;
            const size_t window = 10; // one second of ticks
            const bool quiet = m_cpuHistory.size() > window &&
                               m_cpuHistory.back() - m_cpuHistory[m_cpuHistory.size() - 1 - window] < 20'000'000;
            const qint64 since = monotonicNanoseconds() - m_since;
            if ((poolsIdle && quiet) || since - m_shownNs > 60'000'000'000) {
                timer->stop();
                std::printf("%.1f %.1f %lld %.1f\n", double(m_shownNs) / 1e6,
                            poolsIdle && quiet ? double(since) / 1e6 : -1.0, static_cast<long long>(residentKibibytes()),
                            double(m_shownCpuNs) / 1e6);
                std::fflush(stdout);
                QCoreApplication::quit();
            }
        });
        timer->start();
    }

    qint64 m_since = 0;
    QPointer<QWidget> m_page;
    qint64 m_shownNs = 0;
    qint64 m_shownCpuNs = 0;
    std::vector<qint64> m_cpuHistory;
};

// What main does, with the probe on the home page.
int runApp(int argc, char **argv, qint64 since)
{
    ::umask(S_IRWXG | S_IRWXO);
    installUncaughtErrorHandler();
    pinLocalTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zavoriz"));

    StartProbe probe(since);
    ZavorizWindow window;
    int exitCode = 0;
    ServiceRegistry &registry = ServiceRegistry::instance();
    registerViewServices(registry, &window);
    runStartUp(registry).then(&window, [&](bool started) {
        if (!started) {
            std::fprintf(stderr, "start-up failed; see %s\n", qPrintable(LogManager::logFilePath()));
            exitCode = 1;
            QCoreApplication::exit(1);
            return;
        }
        ZavorizApp *root = showRootView(registry, window);
        QObject::connect(root, &ZavorizApp::ready, &probe, [root, &probe] {
            auto *navigation = qobject_cast<BaseNavigation *>(root->pageStack()->rootPage());
            QWidget *home = navigation ? navigation->currentPage() : nullptr;
            if (!home) {
                std::fprintf(stderr, "no home page\n");
                QCoreApplication::exit(1);
                return;
            }
            probe.watch(home);
        });
    });
    const int loopCode = app.exec();
    delete window.takeCentralWidget();
    metricQueryPool().waitForDone(10000);
    QThreadPool::globalInstance()->waitForDone(10000);
    registry.clear();
    LogManager::shutdown();
    return exitCode != 0 ? exitCode : loopCode;
}

// ---- The ten-year database -----------------------------------------------------------------

const QDate kFirstDay(2015, 1, 1);

// A one-hour run with one-second samples of heart rate, speed, distance, cadence, altitude,
// power and position, in three laps of 20 minutes.
std::shared_ptr<const TrainingSession> makeSession(int n, const QDateTime &start)
{
    const QString id = QStringLiteral("bench-run-%1").arg(n);
    constexpr int lapSeconds = 1200;
    TrainingSubSession sub{.id = id + QStringLiteral("-sub"),
                           .sessionId = id,
                           .type = QStringLiteral("running"),
                           .startTime = start,
                           .endTime = start.addSecs(3 * lapSeconds),
                           .duration = std::chrono::seconds(3 * lapSeconds)};
    const qint64 t0 = start.toMSecsSinceEpoch();
    double distance = 0;
    for (int l = 0; l < 3; ++l) {
        Lap lap{.id = QStringLiteral("%1-lap%2").arg(id).arg(l),
                .subSessionId = sub.id,
                .sessionId = id,
                .startTime = start.addSecs(l * lapSeconds),
                .endTime = start.addSecs((l + 1) * lapSeconds),
                .type = QStringLiteral("running"),
                .duration = std::chrono::seconds(lapSeconds)};
        for (SampleSeries<double> *series : {&lap.altitudeSamples, &lap.distanceSamples, &lap.speedSamples,
                                             &lap.cadenceSamples, &lap.powerSamples})
            series->reserve(lapSeconds);
        lap.hrSamples.reserve(lapSeconds);
        lap.positionSamples.reserve(lapSeconds);
        for (int i = l * lapSeconds; i < (l + 1) * lapSeconds; ++i) {
            const qint64 t = t0 + qint64(i) * 1000;
            const double speed = 9.5 + ((i + n) % 7) * 0.35; // km/h
            distance += speed / 3.6;
            lap.hrSamples.set(t, 110 + (i / 30 + n) % 60);
            lap.speedSamples.set(t, speed);
            lap.distanceSamples.set(t, distance);
            lap.cadenceSamples.set(t, 80.0 + (i + n) % 12);
            lap.altitudeSamples.set(t, 100.0 + (i % 300) * 0.1);
            lap.powerSamples.set(t, 200.0 + (i * 7 + n) % 40);
            lap.positionSamples.set(t, GeoPosition{47.3 + i * 1e-5, 8.5 + (n % 50) * 1e-3 + i * 1.3e-5});
        }
        lap.totalDistance = distance;
        sub.laps.push_back(std::move(lap));
    }
    sub.totalDistance = distance;
    TrainingSession s{.id = id,
                      .type = QStringLiteral("running"),
                      .integration = QStringLiteral("garmin"),
                      .date = QDateTime(start.date(), QTime(0, 0)),
                      .startTime = start,
                      .endTime = start.addSecs(3 * lapSeconds),
                      .totalDistance = distance,
                      .duration = std::chrono::seconds(3 * lapSeconds),
                      .caloriesTotal = 600 + n % 300,
                      .hrAverage = 140,
                      .hrMax = 170,
                      .exerciseLoad = 40.0 + n % 120};
    s.sessions.push_back(std::move(sub));
    s.device = Device{std::nullopt, QStringLiteral("3991234567"), QStringLiteral("garmin"), QStringLiteral("fr965"),
                      QStringLiteral("watch")};
    return std::make_shared<const TrainingSession>(std::move(s));
}

// A day's Garmin records as the provider gives them: the activity summary (with a heart rate
// every 15 minutes), the night before it and the day's stress.
struct DayRecords {
    Value activity;
    Value sleep;
    Value stress;
};

DayRecords makeDay(int day)
{
    const QDate date = kFirstDay.addDays(day);
    const QString calendarDate = date.toString(Qt::ISODate);
    const qint64 midnight = QDateTime(date, QTime(0, 0)).toSecsSinceEpoch();
    Value heartRates = Value::map();
    Value stressLevels = Value::map();
    for (int offset = 0; offset < 86'400; offset += 900) {
        heartRates[QString::number(offset)] = int64_t(55 + (offset / 900 + day) % 50);
        stressLevels[QString::number(offset)] = int64_t(20 + (offset / 900 * 3 + day) % 60);
    }
    Value sleepHeartRates = Value::map();
    Value levels = Value::map({{"deep", Value::list({Value::map({{"startTimeInSeconds", midnight - 3600},
                                                                 {"endTimeInSeconds", midnight}})})},
                               {"light", Value::list({Value::map({{"startTimeInSeconds", midnight},
                                                                  {"endTimeInSeconds", midnight + 18'000}})})}});
    for (int offset = 0; offset < 25'200; offset += 300)
        sleepHeartRates[QString::number(offset)] = int64_t(48 + (offset / 300 + day) % 12);
    const qint64 activeKilocalories = 400 + day % 500;
    DayRecords records;
    records.activity = Value::map({{"summaryId", QStringLiteral("bench-daily-%1").arg(day)},
                                   {"calendarDate", calendarDate},
                                   {"activityType", QStringLiteral("WALKING")},
                                   {"activeKilocalories", int64_t(activeKilocalories)},
                                   {"bmrKilocalories", int64_t(1700)},
                                   {"steps", int64_t(6000 + (day * 37) % 9000)},
                                   {"stepsGoal", int64_t(10000)},
                                   {"distanceInMeters", 5200.0 + day % 3000},
                                   {"durationInSeconds", int64_t(86'400)},
                                   {"activeTimeInSeconds", int64_t(5400 + day % 3600)},
                                   {"startTimeInSeconds", midnight},
                                   {"startTimeOffsetInSeconds", int64_t(3600)},
                                   {"floorsClimbed", int64_t(day % 20)},
                                   {"minHeartRateInBeatsPerMinute", int64_t(48)},
                                   {"maxHeartRateInBeatsPerMinute", int64_t(165)},
                                   {"averageHeartRateInBeatsPerMinute", int64_t(68)},
                                   {"restingHeartRateInBeatsPerMinute", int64_t(50 + day % 8)},
                                   {"timeOffsetHeartRateSamples", heartRates},
                                   {"averageStressLevel", int64_t(32)},
                                   {"maxStressLevel", int64_t(90)},
                                   {"stressQualifier", QStringLiteral("balanced")}});
    records.sleep = Value::map({{"summaryId", QStringLiteral("bench-sleep-%1").arg(day)},
                                {"calendarDate", calendarDate},
                                {"startTimeInSeconds", midnight - 3600},
                                {"durationInSeconds", int64_t(25'200)},
                                {"totalNapDurationInSeconds", int64_t(0)},
                                {"startTimeOffsetInSeconds", int64_t(3600)},
                                {"unmeasurableSleepInSeconds", int64_t(0)},
                                {"deepSleepDurationInSeconds", int64_t(3600)},
                                {"lightSleepDurationInSeconds", int64_t(18'000)},
                                {"remSleepInSeconds", int64_t(3600)},
                                {"awakeDurationInSeconds", int64_t(600)},
                                {"validation", QStringLiteral("ENHANCED_FINAL")},
                                {"sleepLevelsMap", levels},
                                {"heartRateSamples", sleepHeartRates},
                                {"overallSleepScore", Value::map({{"value", int64_t(60 + day % 35)},
                                                                  {"qualifierKey", QStringLiteral("GOOD")}})}});
    records.stress = Value::map({{"summaryId", QStringLiteral("bench-stress-%1").arg(day)},
                                 {"calendarDate", calendarDate},
                                 {"startTimeInSeconds", midnight},
                                 {"startTimeOffsetInSeconds", int64_t(3600)},
                                 {"timeOffsetStressLevelValues", stressLevels}});
    return records;
}

bool makeTenYearDatabase(const QString &folder, int sessions, int days)
{
    QElapsedTimer timer;
    timer.start();
    {
        ZavorizDatabase database(folder);
        // The sessions: one every days/sessions days, at 06:30, through the import's batch saver.
        {
            TrainingSessionBatchSaver saver(database);
            int failed = 0;
            for (int n = 0; n < sessions; ++n) {
                const qint64 day = qint64(n) * days / sessions;
                const QDateTime start(kFirstDay.addDays(day), QTime(6, 30));
                saver.add(makeSession(n, start), false, [&failed](const SessionSaveResult &result) {
                    if (!result.outcome)
                        ++failed;
                });
            }
            saver.flush();
            if (failed > 0) {
                std::fprintf(stderr, "%d sessions could not be saved\n", failed);
                return false;
            }
        }
        std::fprintf(stderr, "  %d sessions saved in %.1f s\n", sessions, double(timer.elapsed()) / 1000);
        // The daily records, each through its saver; a writer's queue in flight at most.
        QFuture<void> last;
        for (int day = 0; day < days; ++day) {
            const DayRecords records = makeDay(day);
            saveGarminActivitySummaryJson(database, records.activity);
            saveGarminSleepEntityFromJsonSimple(database, records.sleep);
            QFuture<GarminStressEntity> stress = saveGarminStressEntityFromJson(database, records.stress);
            if (day % 256 == 255 || day == days - 1)
                stress.waitForFinished();
        }
        std::fprintf(stderr, "  %d days saved in %.1f s\n", days, double(timer.elapsed()) / 1000);
    }
    // The runs copy the database file alone: the log goes into it.
    sqlite3 *db = nullptr;
    const QByteArray path = QDir(folder).filePath(getDatabaseFileName()).toUtf8();
    bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE", nullptr, nullptr,
                           nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The cached ten-year folder, made when missing (into a folder of its own, renamed when whole).
QString tenYearDatabase(int sessions, int days)
{
    const QString folder =
        QStringLiteral(ZAVORIZ_BENCH_DATA_DIR "/start-up-v1-%1-sessions-%2-days").arg(sessions).arg(days);
    if (QFile::exists(QDir(folder).filePath(getDatabaseFileName())))
        return folder;
    const QString partial = folder + QStringLiteral(".partial");
    QDir(partial).removeRecursively();
    QDir().mkpath(partial);
    std::fprintf(stderr, "Making the ten-year database in %s\n", qPrintable(folder));
    if (!makeTenYearDatabase(partial, sessions, days) || !QDir().rename(partial, folder)) {
        std::fprintf(stderr, "could not make the database\n");
        return {};
    }
    return folder;
}

// ---- The bench's side: runs, pinned, side by side ----------------------------------------------

struct RunFigures {
    double shownMs = -1;
    double settledMs = -1;
    double rssMib = -1;
    double cpuAtShownMs = -1;
};

// One start of `self` (the app, or the hello world) over `home`, pinned to `core`.
std::optional<RunFigures> runOnce(const QString &self, const QString &home, int core)
{
    int output[2];
    if (::pipe(output) != 0)
        return std::nullopt;
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("ZAVORIZ_", 0) == 0 || entry.rfind("XDG_", 0) == 0 || entry.rfind("HOME=", 0) == 0 ||
            entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    const std::string h = home.toStdString();
    environment.push_back("HOME=" + h);
    environment.push_back("XDG_CONFIG_HOME=" + h + "/.config");
    environment.push_back("XDG_DATA_HOME=" + h + "/.local/share");
    environment.push_back("XDG_CACHE_HOME=" + h + "/.cache");
    environment.push_back("XDG_STATE_HOME=" + h + "/.local/state");
    environment.push_back("XDG_RUNTIME_DIR=" + h + "/.runtime");
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    // No remote service is reached: every address is a closed local port.
    for (const char *name : {"ZAVORIZ_API_BASE_URL", "ZAVORIZ_WEB_BASE_URL", "ZAVORIZ_AUTH_URL", "ZAVORIZ_DOWNLOADS_URL",
                             "ZAVORIZ_MAP_TILE_URL", "ZAVORIZ_MAP_LICENCE_URL"})
        environment.push_back(std::string(name) + "=http://127.0.0.1:9");
    std::vector<char *> envp;
    for (std::string &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string program = self.toStdString();
    const bool verbose = qEnvironmentVariableIntValue("ZAVORIZ_BENCH_VERBOSE") != 0;

    const qint64 since = monotonicNanoseconds();
    const std::string sinceText = std::to_string(since);
    const pid_t child = ::fork();
    if (child == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(core, &set);
        sched_setaffinity(0, sizeof(set), &set);
        ::dup2(output[1], STDOUT_FILENO);
        if (!verbose) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
        }
        ::close(output[0]);
        ::close(output[1]);
        char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>("--app"),
                        const_cast<char *>(sinceText.c_str()), nullptr};
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(output[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    RunFigures figures;
    long long rssKib = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lf %lf %lld %lf", &figures.shownMs, &figures.settledMs, &rssKib,
                    &figures.cpuAtShownMs) != 4) {
        std::fprintf(stderr, "a run failed (status %d): %s\n", status, text.c_str());
        return std::nullopt;
    }
    figures.rssMib = double(rssKib) / 1024;
    return figures;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Side {
    const char *name;
    QString home;
    std::vector<RunFigures> runs;
    QString program; // empty: this program, the app's side

    std::vector<double> column(double RunFigures::*member) const
    {
        std::vector<double> values;
        for (const RunFigures &r : runs)
            values.push_back(r.*member);
        return values;
    }
};

void printSide(const Side &side)
{
    std::printf("%-10s", side.name);
    for (const RunFigures &r : side.runs)
        std::printf("  %7.0f ms %6.1f MiB", r.shownMs, r.rssMib);
    std::printf("\n");
}

int lastAllowedCore()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 0;
    int last = 0;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &set))
            last = c;
    }
    return last;
}

int runBench(int argc, char **argv)
{
    int runs = 5;
    int core = lastAllowedCore();
    int sessions = 3000;
    int days = 3653;
    bool withTenYears = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (option == "--runs")
            runs = std::max(1, value);
        else if (option == "--core")
            core = value;
        else if (option == "--sessions")
            sessions = std::max(0, value);
        else if (option == "--days")
            days = std::max(1, value);
        else if (option == "--ten-years")
            withTenYears = value != 0;
    }
    QString self;
    {
        char path[4096];
        const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0)
            return 2;
        self = QString::fromLocal8Bit(path, int(n));
    }
    QString source;
    if (withTenYears) {
        QCoreApplication app(argc, argv);
        pinLocalTimeZone();
        source = tenYearDatabase(sessions, days);
        if (source.isEmpty())
            return 1;
    }
    QTemporaryDir homes;
    // The hello world is a program of its own, linked with Qt Widgets alone.
    Side hello{"hello", homes.filePath(QStringLiteral("hello")), {},
               QFileInfo(self).dir().filePath(QStringLiteral("bench_hello_world"))};
    Side empty{"empty", homes.filePath(QStringLiteral("empty")), {}};
    Side tenYears{"ten years", homes.filePath(QStringLiteral("ten-years")), {}};
    std::vector<Side *> sides{&hello, &empty};
    if (withTenYears)
        sides.push_back(&tenYears);
    for (const Side *side : sides) {
        QDir().mkpath(side->home + QStringLiteral("/.runtime"));
        QFile::setPermissions(side->home + QStringLiteral("/.runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(side->home + QStringLiteral("/Documents/zavoriz"));
    }
    if (withTenYears && !QFile::copy(QDir(source).filePath(getDatabaseFileName()),
                                     tenYears.home + QStringLiteral("/Documents/zavoriz/") + getDatabaseFileName())) {
        std::fprintf(stderr, "could not copy the database\n");
        return 1;
    }
    std::printf("start-up to the home page shown and settled memory; %d runs each, pinned to core %d\n", runs, core);
    if (withTenYears)
        std::printf("ten years: %d sessions, %d days (%s)\n", sessions, days, qPrintable(source));
    for (Side *side : sides) {
        // The first start of a home (its settings, its dashboards) is not measured.
        const std::optional<RunFigures> first = runOnce(side->program.isEmpty() ? self : side->program, side->home, core);
        if (!first)
            return 1;
        std::printf("%-10s first start %7.0f ms %6.1f MiB\n", side->name, first->shownMs, first->rssMib);
    }
    for (int run = 0; run < runs; ++run) {
        for (Side *side : sides) {
            const std::optional<RunFigures> figures = runOnce(side->program.isEmpty() ? self : side->program, side->home, core);
            if (!figures)
                return 1;
            side->runs.push_back(*figures);
        }
    }
    for (const Side *side : sides)
        printSide(*side);
    std::printf("\n%-10s %12s %12s %12s %14s\n", "", "shown (ms)", "CPU (ms)", "settled (s)", "memory (MiB)");
    for (const Side *side : sides)
        std::printf("%-10s %12.0f %12.0f %12.1f %14.1f\n", side->name, median(side->column(&RunFigures::shownMs)),
                    median(side->column(&RunFigures::cpuAtShownMs)),
                    median(side->column(&RunFigures::settledMs)) / 1000, median(side->column(&RunFigures::rssMib)));
    const auto ratio = [](const Side &of, const Side &to, double RunFigures::*member) {
        return median(of.column(member)) / median(to.column(member));
    };
    std::printf("empty/hello %11.2fx %12.2fx %12s %13.2fx   (target: 2.5x time)\n",
                ratio(empty, hello, &RunFigures::shownMs), ratio(empty, hello, &RunFigures::cpuAtShownMs), "",
                ratio(empty, hello, &RunFigures::rssMib));
    if (withTenYears)
        std::printf("ten/empty  %12.2fx %12.2fx %12s %13.2fx   (target: 1.2x time, 1.3x memory)\n",
                    ratio(tenYears, empty, &RunFigures::shownMs), ratio(tenYears, empty, &RunFigures::cpuAtShownMs),
                    "", ratio(tenYears, empty, &RunFigures::rssMib));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    if (argc >= 3 && std::strcmp(argv[1], "--app") == 0)
        return runApp(argc, argv, std::strtoll(argv[2], nullptr, 10));
    return runBench(argc, argv);
}
