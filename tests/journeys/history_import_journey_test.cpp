// A year of Garmin Connect history imported through Integrations -> Garmin Connect -> Import
// History, as a person starts it: the window answers all along (a timer of the UI thread keeps
// firing within 100 ms while the archive is unpacked, read and saved), the dialog shows the files
// moving with the kind being read, and the import's end closes the dialog into its summary, each
// kind counted as itself.

#include "journeys/journey.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "app/navigation/views/base_navigation.h"
#include "core/service_registry.h"
#include "integrations/history/archive_fixture.h"
#include "integrations/views/integration_dialogs.h"
#include "integrations/views/integration_view.h"
#include "integrations/views/integrations_page.h"
#include "navigation/zavoriz_destination.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "packages/fit_codec/wellness_files.h"
#include "training/fit_import/fit_activity_writer.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>

#include <time.h>

#include <algorithm>

namespace zavoriz::testing {
namespace {

constexpr int kDays = 365;
constexpr int kActivities = 120;

QByteArray bytesOf(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// A Garmin Connect export of one year as Garmin sends it: the activities and a monitoring file a
// day (a heart rate every minute) in the uploaded files' inner ZIP, the daily summaries and the
// nights of 2023 as JSON. A run a day at 07:30 UTC from `offset` days after the first of January
// 2021, so each window size imports its own sessions, all older than those the other journeys
// import.
void writeYearOfHistory(const QString &path, int offset)
{
    const QDate firstDay(2023, 1, 1);
    const int64_t firstRun =
        QDateTime(QDate(2021, 1, 1).addDays(offset), QTime(7, 30), Qt::UTC).toMSecsSinceEpoch();
    ZipFixture uploaded;
    for (int n = 0; n < kActivities; ++n) {
        const int64_t start = firstRun + int64_t(n) * 86400000;
        fitwrite::FileIdParams id;
        id.timeCreated = start;
        uploaded.file(QStringLiteral("user_%1.fit").arg(offset * 1000 + n),
                      bytesOf(fitwrite::runActivity(1800, 600, true, false, id, start)));
    }
    QByteArray uds = "[";
    QByteArray nights = "[";
    for (int d = 0; d < kDays; ++d) {
        const QDate day = firstDay.addDays(d);
        const int64_t midnight = wellness::localMs(day.year(), day.month(), day.day(), 0, 0);
        std::vector<fit::DataMessage> minutes;
        minutes.reserve(1440);
        for (int m = 0; m < 1440; ++m)
            minutes.push_back(wellness::monitoring(midnight + int64_t(m) * 60000,
                                                   {{5, 6}, {3, double(m * 7)}, {27, double(55 + m % 40)}}));
        uploaded.file(QStringLiteral("%1_monitoring.fit").arg(d), bytesOf(wellness::encode(minutes)));
        const QString date = day.toString(Qt::ISODate);
        const QString before = day.addDays(-1).toString(Qt::ISODate);
        if (d > 0) {
            uds += ',';
            nights += ',';
        }
        uds += QStringLiteral(R"({"calendarDate":"%1","totalSteps":%2,"minHeartRate":48,"maxHeartRate":160})")
                   .arg(date)
                   .arg(5000 + d)
                   .toUtf8();
        nights += QStringLiteral(R"({"calendarDate":"%1","sleepStartTimestampGMT":"%2T22:30:00.0",
            "sleepEndTimestampGMT":"%1T06:30:00.0","deepSleepSeconds":5400,"lightSleepSeconds":14400,
            "remSleepSeconds":7200,"awakeSleepSeconds":1800})")
                      .arg(date, before)
                      .toUtf8();
    }
    uds += ']';
    nights += ']';
    ZipFixture()
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip"),
              uploaded.bytes())
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Aggregator/UDSFile_2023-01-01_2023-12-31.json"), uds)
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/2023-01-01_2023-12-31_1_sleepData.json"), nights)
        .write(path);
}

// Measures, on the UI thread, the times between two ticks of a 10 ms timer: on the clock, and
// in the processor time the UI thread itself spent in between. A busy machine may leave the
// process unscheduled for a moment, which no work of the window causes; work on the UI thread
// shows in both.
class Responsiveness {
public:
    Responsiveness()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.restart());
            const qint64 cpu = threadCpuMs();
            m_longestBusy = std::max(m_longestBusy, cpu - m_cpuAtTick);
            m_cpuAtTick = cpu;
            ++m_ticks;
        });
        m_sinceTick.start();
        m_cpuAtTick = threadCpuMs();
        m_timer.start();
    }
    qint64 longestGapMs() const { return m_longest; }
    qint64 longestBusyGapMs() const { return m_longestBusy; }
    int ticks() const { return m_ticks; }

private:
    static qint64 threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_cpuAtTick = 0;
    qint64 m_longest = 0;
    qint64 m_longestBusy = 0;
    int m_ticks = 0;
};

class HistoryImportJourney : public Journey {
protected:
    static QWidget *shownDialogContent(QWidget &window)
    {
        ZavorizDialog *dialog = ZavorizDialog::topmost(&window);
        return dialog ? dialog->findChild<HistoryImportDialog *>() : nullptr;
    }

    // Integrations, the Garmin Connect tile, "Import History", the archive and these choices on
    // (the dialog keeps the choices of an earlier import).
    void openImportDialog(const QString &archive, const QStringList &choices)
    {
        ASSERT_NO_FATAL_FAILURE(showPage(IntegrationsPageIndex));
        IntegrationsPage *page = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (page = firstShown<IntegrationsPage>(&window())) != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(page, QStringLiteral("tile_garmin"))));
        KitButton *importHistory = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (importHistory = firstShown<KitButton>(page, QStringLiteral("importHistory"))); }));
        ASSERT_NO_FATAL_FAILURE(click(importHistory));
        ASSERT_TRUE(waitUntil([&] { return shownDialogContent(window()) != nullptr; }));
        app().fileDialogs().answerNextPick({archive});
        ASSERT_NO_FATAL_FAILURE(
            click(firstShown<QWidget>(shownDialogContent(window()), QStringLiteral("selectSource"))));
        for (const QString &name : choices) {
            ZavorizCheckbox *box = nullptr;
            ASSERT_TRUE(waitUntil(
                [&] { return (box = firstShown<ZavorizCheckbox>(shownDialogContent(window()), name)); }));
            if (!box->state())
                ASSERT_NO_FATAL_FAILURE(click(box));
            ASSERT_TRUE(waitUntil([&] {
                auto *now = firstShown<ZavorizCheckbox>(shownDialogContent(window()), name);
                return now && now->state();
            })) << name.toStdString();
        }
    }

    void startImport()
    {
        KitButton *start = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            start = firstShown<KitButton>(shownDialogContent(window()), QStringLiteral("startImport"));
            return start && start->isEnabled();
        }));
        ASSERT_NO_FATAL_FAILURE(click(start));
    }
};

// The zones of an export are written to the athlete settings file as the import reads them; the
// settings the views hold (the session charts' zones, the planning settings that save them
// again) take them when the import ends, not at the next start.
TEST_P(HistoryImportJourney, ImportedZonesReachTheSettingsTheViewsHold)
{
    AthleteSettingsNotifier *athlete = app().registry().find<AthleteSettingsNotifier>();
    ASSERT_NE(athlete, nullptr);
    const qint64 maxHeartRate = 190 + GetParam().width() % 7; // each window size its own
    ASSERT_NE(athlete->settings().maxHeartRate, maxHeartRate);
    QTemporaryDir exports;
    const QString archive = exports.filePath(QStringLiteral("garmin_export.zip"));
    ZipFixture()
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/user_heartRateZones.json"),
              QStringLiteral(R"([{"zone1Floor": 100, "zone2Floor": 120, "zone3Floor": 140, "zone4Floor": 160,
                  "zone5Floor": 175, "maxHeartRateUsed": %1}])")
                  .arg(maxHeartRate)
                  .toUtf8())
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/user_powerZones.json"),
              QByteArray(R"([{"sport": "CYCLING", "functionalThresholdPower": 261.0, "zone1Floor": 0.0,
                  "zone2Floor": 138.0, "zone3Floor": 188.0, "zone4Floor": 225.0, "zone5Floor": 263.0,
                  "zone6Floor": 300.0, "zone7Floor": 375.0}])"))
        .write(archive);
    ASSERT_NO_FATAL_FAILURE(openImportDialog(
        archive, {QStringLiteral("importHeartRateZones"), QStringLiteral("importPowerZones")}));
    QSignalSpy toasts(&toaster(), &ZavorizToaster::toastShown);
    ASSERT_NO_FATAL_FAILURE(startImport());
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(toasts.begin(), toasts.end(), [](const QList<QVariant> &toast) {
            return toast.at(0).toString() == QStringLiteral("Import Complete");
        });
    }));

    EXPECT_TRUE(waitUntil([&] { return athlete->settings().maxHeartRate == maxHeartRate; }))
        << athlete->settings().maxHeartRate;
    EXPECT_EQ(athlete->settings().ftp, 261);
    ASSERT_EQ(athlete->settings().heartRateZones.size(), 5u);
    EXPECT_EQ(athlete->settings().heartRateZones.back().upperBound, maxHeartRate);
    ASSERT_FALSE(athlete->settings().powerZones.empty());
    EXPECT_DOUBLE_EQ(athlete->settings().powerZones.front().upperBound, 137.0);
}

TEST_P(HistoryImportJourney, TheWindowAnswersWhileAYearOfHistoryIsImported)
{
    QTemporaryDir exports;
    const QString archive = exports.filePath(QStringLiteral("garmin_export.zip"));
    ASSERT_NO_FATAL_FAILURE(writeYearOfHistory(archive, GetParam().width() / 2));

    // The export, the daily activity and the nights besides the sessions, all dates.
    ASSERT_NO_FATAL_FAILURE(openImportDialog(
        archive, {QStringLiteral("importTrainingSessions"), QStringLiteral("importDailyActivity"),
                  QStringLiteral("importSleepData"), QStringLiteral("importAllDates")}));
    KitButton *start = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        start = firstShown<KitButton>(shownDialogContent(window()), QStringLiteral("startImport"));
        return start && start->isEnabled();
    }));

    QSignalSpy toasts(&toaster(), &ZavorizToaster::toastShown);
    Responsiveness ui;
    ASSERT_NO_FATAL_FAILURE(click(start));
    QStringList lines;
    QList<int> bars;
    const auto sawTheEnd = [&] {
        if (QWidget *content = shownDialogContent(window())) {
            if (auto *line = content->findChild<QLabel *>(QStringLiteral("importStatus"));
                line && !lines.contains(line->text()))
                lines << line->text();
            if (auto *bar = content->findChild<QProgressBar *>(QStringLiteral("importProgress"));
                bar && !bars.contains(bar->value()))
                bars << bar->value();
        }
        for (const QList<QVariant> &toast : toasts)
            if (toast.at(0).toString() == QStringLiteral("Import Complete"))
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(sawTheEnd, 300000)) << lines.join(QLatin1Char('\n')).toStdString();

    // The window answers within 100 ms all along: the UI thread never works longer than that
    // between two ticks, and never stops answering for as long as an import on it would take.
    EXPECT_LT(ui.longestBusyGapMs(), 100) << "the window worked " << ui.longestBusyGapMs()
                                          << " ms without answering (" << ui.ticks() << " ticks)";
    EXPECT_LT(ui.longestGapMs(), 1000)
        << "the window did not answer for " << ui.longestGapMs() << " ms (" << ui.ticks() << " ticks)";
    // The dialog showed the files moving, with their kind, and closed at the end.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &l) {
        return l.startsWith(QLatin1String("Reading files: ")) && l.contains(" of ");
    })) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(std::count_if(bars.begin(), bars.end(), [](int v) { return v > 0 && v < 1000; }), 3)
        << bars.size();
    EXPECT_TRUE(waitUntil([&] { return shownDialogContent(window()) == nullptr; }));
    QString summary;
    for (const QList<QVariant> &toast : toasts)
        if (toast.at(0).toString() == QStringLiteral("Import Complete"))
            summary = toast.at(1).toString();
    EXPECT_EQ(
        summary.toStdString(),
        QStringLiteral(
            "Imported %1 training sessions, Imported %2 daily activity records, Imported %2 sleep records")
            .arg(kActivities)
            .arg(kDays)
            .toStdString());
    screenshot(QStringLiteral("history_import_done"));
}

JOURNEY_AT_BOTH_SIZES(HistoryImportJourney);

} // namespace
} // namespace zavoriz::testing
