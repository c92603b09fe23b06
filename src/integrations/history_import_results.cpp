#include "integrations/history_import_results.h"

#include <QPromise>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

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

void countUnimported(HistoryImportCounts &counts, HistoryImportFileResult::Result result)
{
    using Result = HistoryImportFileResult::Result;
    if (result == Result::Failed)
        ++counts[QStringLiteral("failed")];
    else if (result == Result::Rejected)
        ++counts[QStringLiteral("rejected")];
}

namespace {

qint64 countOf(const HistoryImportCounts &counts, const QString &key)
{
    const auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
}

} // namespace

qint64 unimportedCount(const HistoryImportCounts &counts)
{
    return countOf(counts, QStringLiteral("failed")) + countOf(counts, QStringLiteral("rejected"));
}

QString unimportedText(const HistoryImportCounts &counts)
{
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
