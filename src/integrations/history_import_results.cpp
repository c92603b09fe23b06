/*
 * Words the counts and steps of an archive import for the user, and runs the import function
 * itself on a pool with a single thread. Counts travel in a map keyed by name, where an absent key
 * means zero. countUnimported writes the keys that unimportedCount and unimportedText read back,
 * so their spelling has to match. ImportedSessionTally stands apart from the map and only answers
 * whether a session should be counted.
 */
#include "integrations/history_import_results.h"

#include <QPromise>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace zavoriz {

QString memberName(HistoryImportFileResult::Result result)
{
    using Result = HistoryImportFileResult::Result;
    // There is no default label, so a compiler can warn when an enumerator is added. Rejected
    // leaves the switch for the last return, which gives the function a value on every path.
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

// For the ids a, a, b the answers are true, false, true: the second save of a is not counted
// again.
bool ImportedSessionTally::saved(const QString &storedId)
{
    if (m_saved.contains(storedId))
        return false;
    m_saved.insert(storedId);
    return true;
}

// Looks in both sets: once a was saved by this import, finding it stored again returns false, and
// an id found stored twice returns true the first time only.
bool ImportedSessionTally::kept(const QString &storedId)
{
    if (m_saved.contains(storedId) || m_kept.contains(storedId))
        return false;
    m_kept.insert(storedId);
    return true;
}

void countUnimported(HistoryImportCounts &counts, HistoryImportFileResult::Result result)
{
    using Result = HistoryImportFileResult::Result;
    // Saved and Skipped leave the map untouched. The index operator creates a missing key at 0
    // before the increment, so a key appears only with its first count.
    if (result == Result::Failed)
        ++counts[QStringLiteral("failed")];
    else if (result == Result::Rejected)
        ++counts[QStringLiteral("rejected")];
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
    // A kind without an entry in the table is shown under its own name, so a new kind still gives
    // a usable status line.
    return kind;
}

QString ofAll(qint64 done, qint64 total)
{
    // The count is capped at the total: 130 done of 120 reads "120 of 120". With a total of 0,
    // meaning not known, 30 done reads just "30".
    return total > 0 ? QStringLiteral("%1 of %2").arg(std::min(done, total)).arg(total)
                     : QString::number(done);
}

qint64 countOf(const HistoryImportCounts &counts, const QString &key)
{
    // Uses find because the map is const and because reading a count must not add an empty key.
    const auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
}

} // namespace

QString historyImportStatusLine(const std::optional<HistoryImportStep> &step, quint64 extractedBytes)
{
    using Stage = HistoryImportStep::Stage;
    // Without a step no file is being read yet, so the bytes unpacked so far serve as progress.
    // Megabytes are decimal: 35,200,000 bytes read "35.2 MB".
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

qint64 unimportedCount(const HistoryImportCounts &counts)
{
    return countOf(counts, QStringLiteral("failed")) + countOf(counts, QStringLiteral("rejected"));
}

QString unimportedText(const HistoryImportCounts &counts)
{
    // Each part is left out at zero and has its own singular: 1 failed and 3 rejected give "1 file
    // could not be imported, 3 entries of the archive refused".
    const qint64 failed = countOf(counts, QStringLiteral("failed"));
    const qint64 rejected = countOf(counts, QStringLiteral("rejected"));
    QStringList parts;
    if (failed > 0)
        parts << QStringLiteral("%1 could not be imported")
                     .arg(failed == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(failed));
    if (rejected > 0)
        parts << QStringLiteral("%1 of the archive refused")
                     .arg(rejected == 1 ? QStringLiteral("1 entry")
                                        : QStringLiteral("%1 entries").arg(rejected));
    return parts.join(QStringLiteral(", "));
}

QString alreadyStoredText(const HistoryImportCounts &counts)
{
    // These keys are separate from the plain kind names, so records left as they were do not raise
    // the number of imported ones.
    const qint64 sessions = countOf(counts, QStringLiteral("trainingSessionAlreadyStored"));
    const qint64 nights = countOf(counts, QStringLiteral("sleepResultAlreadyStored"));
    const qint64 days = countOf(counts, QStringLiteral("activityAlreadyStored"));
    QStringList parts;
    if (sessions > 0)
        parts << (sessions == 1 ? QStringLiteral("1 training session was already stored")
                                : QStringLiteral("%1 training sessions were already stored").arg(sessions));
    if (nights > 0)
        parts << (nights == 1 ? QStringLiteral("1 sleep record was already stored")
                              : QStringLiteral("%1 sleep records were already stored").arg(nights));
    if (days > 0)
        parts << (days == 1 ? QStringLiteral("1 activity record was already stored")
                            : QStringLiteral("%1 activity records were already stored").arg(days));
    return parts.join(QStringLiteral(", "));
}

QFuture<HistoryImportCounts> runHistoryImport(std::function<HistoryImportCounts()> import)
{
    // The pool is static, so every call shares it, and its limit of one thread makes a second
    // import wait in the queue until the first has ended. It is never deleted, so no destructor
    // waits for a running import at exit.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    // Through a promise, so the future holds the import's own exception.
    return QtConcurrent::run(pool, [import = std::move(import)](QPromise<HistoryImportCounts> &promise) {
        try {
            // Nothing here checks the promise for cancellation, so cancelling the future does not
            // interrupt import() once it runs; a stop has to reach the import function by its own
            // way.
            promise.addResult(import());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace zavoriz
