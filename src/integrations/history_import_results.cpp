#include "integrations/history_import_results.h"

#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace zavoriz {

QString memberName(HistoryImportFileResult::Result result)
{
    using Result = HistoryImportFileResult::Result;
    switch (result) {
    case Result::Saved:
        return QStringLiteral("saved");
    case Result::Skipped:
        return QStringLiteral("skipped");
    case Result::Failed:
        return QStringLiteral("failed");
    case Result::Rejected:
        break;
    }
    return QStringLiteral("rejected");
}

namespace {

// What the athlete reads for the kind of file at hand.
QString readableKind(const QString &kind)
{
    static const std::pair<const char *, const char *> names[] = {
        {"trainingSession", "training sessions"},
        {"dailyActivity", "wellness files"},
        {"dailyWellness", "daily summaries"},
        {"sleepData", "sleep data"},
        {"heartRateZones", "heart rate zones"},
        {"powerZones", "power zones"},
        {"activity", "daily activity"},
        {"hr247", "24/7 heart rate"},
        {"sleepResult", "sleep data"},
        {"sleepScore", "sleep scores"},
        {"ppiSamples", "heart rate variability"},
        {"nightlyRecovery", "nightly recovery"},
    };
    for (const auto &[name, readable] : names)
        if (kind == QLatin1String(name))
            return QString::fromLatin1(readable);
    return kind;
}

QString ofAll(qint64 done, qint64 total)
{
    return total > 0 ? QStringLiteral("%1 of %2").arg(std::min(done, total)).arg(total)
                     : QString::number(done);
}

} // namespace

QString historyImportStatusLine(const std::optional<HistoryImportStep> &step, quint64 extractedBytes)
{
    using Stage = HistoryImportStep::Stage;
    if (!step) {
        if (extractedBytes == 0)
            return QStringLiteral("Importing...");
        return QStringLiteral("Unpacking the archive: %1 MB").arg(double(extractedBytes) / 1e6, 0, 'f', 1);
    }
    switch (step->stage) {
    case Stage::Reading:
        return QStringLiteral("Reading files: %1").arg(ofAll(step->done, step->total)) +
               (step->kind.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(readableKind(step->kind)));
    case Stage::SavingSessions:
        return QStringLiteral("Saving training sessions");
    case Stage::SavingSleep:
        return QStringLiteral("Saving sleep records: %1").arg(ofAll(step->done, step->total));
    case Stage::SavingDays:
        break;
    }
    return QStringLiteral("Saving daily activity records: %1").arg(ofAll(step->done, step->total));
}

QFuture<HistoryImportCounts> runHistoryImport(std::function<HistoryImportCounts()> import)
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    // Through a promise, so the future holds the import's own exception.
    return QtConcurrent::run(pool, [import = std::move(import)](QPromise<HistoryImportCounts> &promise) {
        try {
            promise.addResult(import());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace zavoriz
