// Export-archive imports on a generated three-year Garmin Connect export: 500 one-hour runs,
// 1,095 monitoring days (a heart rate every minute), the daily summaries and the nights as JSON.
// Targets: the whole import under 30 s; unpacking at 150 MB/s or more.

#include "data/database.h"
#include "integrations/garmin/history_file_parsing/garmin_archive_utils.h"
#include "integrations/garmin/history_file_parsing/garmin_history_data_parse_and_save.h"
#include "packages/fit_codec/wellness_files.h"
#include "training/fit_import/fit_activity_writer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstring>

namespace zavoriz {
namespace {

const QDate kArchiveBenchFirstDay(2021, 1, 1);
constexpr int kArchiveBenchDays = 1095;
constexpr int kArchiveBenchActivities = 500;

class BenchZipWriter {
public:
    explicit BenchZipWriter(const QString &path)
    {
        int error = 0;
        m_archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    }
    void add(const QString &name, const QByteArray &content)
    {
        void *copy = std::malloc(size_t(std::max<qsizetype>(content.size(), 1)));
        std::memcpy(copy, content.constData(), size_t(content.size()));
        zip_source_t *source = zip_source_buffer(m_archive, copy, zip_uint64_t(content.size()), 1);
        zip_file_add(m_archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    }
    void close() { zip_close(m_archive); }

private:
    zip_t *m_archive = nullptr;
};

QByteArray benchBytes(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

QByteArray readBenchFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Writes the export once per process and gives its path.
const QString &benchExport()
{
    static QTemporaryDir *directory = new QTemporaryDir;
    static const QString path = [] {
        const QString uploaded = directory->filePath(QStringLiteral("uploaded.zip"));
        {
            BenchZipWriter inner(uploaded);
            const QByteArray run = benchBytes(fitwrite::runActivity(3600, 900));
            for (int i = 0; i < kArchiveBenchActivities; ++i)
                inner.add(QStringLiteral("user_%1.fit").arg(100000 + i), run);
            for (int d = 0; d < kArchiveBenchDays; ++d) {
                const QDate day = kArchiveBenchFirstDay.addDays(d);
                const int64_t midnight = wellness::localMs(day.year(), day.month(), day.day(), 0, 0);
                std::vector<fit::DataMessage> messages;
                messages.reserve(1440);
                for (int m = 0; m < 1440; ++m)
                    messages.push_back(wellness::monitoring(midnight + int64_t(m) * 60000,
                                                            {{5, 6}, {3, double(m * 7)}, {27, double(55 + m % 40)}}));
                inner.add(QStringLiteral("%1_monitoring.fit").arg(d), benchBytes(wellness::encode(messages)));
            }
            inner.close();
        }
        QByteArray uds = "[";
        QByteArray sleep = "[";
        for (int d = 0; d < kArchiveBenchDays; ++d) {
            const QString date = kArchiveBenchFirstDay.addDays(d).toString(Qt::ISODate);
            const QString before = kArchiveBenchFirstDay.addDays(d - 1).toString(Qt::ISODate);
            if (d > 0) {
                uds += ',';
                sleep += ',';
            }
            uds += QStringLiteral(R"({"calendarDate":"%1","totalSteps":%2,"minHeartRate":48,"maxHeartRate":160,
                "wellnessStartTimeLocal":"%1T00:00:00.0","allDayStress":{"aggregatorList":[{"type":"TOTAL","averageStressLevel":30}]}})")
                       .arg(date).arg(5000 + d).toUtf8();
            sleep += QStringLiteral(R"({"calendarDate":"%1","sleepStartTimestampGMT":"%2T22:30:00.0",
                "sleepEndTimestampGMT":"%1T06:30:00.0","deepSleepSeconds":5400,"lightSleepSeconds":14400,
                "remSleepSeconds":7200,"awakeSleepSeconds":1800,"sleepScores":{"overallScore":77,"deepScore":80}})")
                         .arg(date, before).toUtf8();
        }
        uds += ']';
        sleep += ']';
        const QString outer = directory->filePath(QStringLiteral("export.zip"));
        BenchZipWriter archive(outer);
        archive.add(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip"), readBenchFile(uploaded));
        archive.add(QStringLiteral("DI_CONNECT/DI-Connect-Aggregator/UDSFile_2021-01-01_2023-12-31.json"), uds);
        archive.add(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/2021-01-01_2023-12-31_1_sleepData.json"), sleep);
        archive.close();
        return outer;
    }();
    return path;
}

void BM_GarminExportImport(benchmark::State &state)
{
    const QString path = benchExport();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir databaseDirectory;
        QTemporaryDir settingsDirectory;
        auto database = std::make_unique<ZavorizDatabase>(databaseDirectory.path());
        database->open().waitForFinished();
        GarminHistoryImportOptions options;
        options.path = path;
        options.kinds = {GarminHistoryFileType::TrainingSession, GarminHistoryFileType::DailyActivity,
                         GarminHistoryFileType::DailyWellness, GarminHistoryFileType::SleepData};
        state.ResumeTiming();
        const HistoryImportCounts counts = GarminHistoryDataParseAndSave::run(*database, options);
        benchmark::DoNotOptimize(counts);
        state.PauseTiming();
        state.counters["sessions"] = double(counts.count(QStringLiteral("trainingSession")) ? counts.at(QStringLiteral("trainingSession")) : 0);
        state.counters["days"] = double(counts.count(QStringLiteral("dailyActivity")) ? counts.at(QStringLiteral("dailyActivity")) : 0);
        database.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GarminExportImport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_GarminExportExtraction(benchmark::State &state)
{
    const QString path = benchExport();
    int64_t bytes = 0;
    for (auto _ : state) {
        ArchiveExtractionContext context;
        const QString outer = GarminArchiveUtils::extractZipToTemp(path, 1, context);
        GarminArchiveUtils::extractAllZipsInDirectory(outer + QStringLiteral("/DI_CONNECT/DI-Connect-Uploaded-Files"), 2, context);
        bytes += int64_t(context.writtenBytes);
        state.PauseTiming();
        GarminArchiveUtils::cleanupTempDirectories(context.createdDirectories);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_GarminExportExtraction)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace zavoriz

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
