#include "integrations/history_import_results.h"

#include <QPromise>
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
