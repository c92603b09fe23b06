#include "integrations/history_import_controller.h"

#include "providers/integrations.h"
#include "integrations/sync_loading_controller.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>

#include <memory>
#include <stdexcept>

namespace zavoriz {

HistoryImportController::HistoryImportController(ZavorizDatabase &database, SyncLoadingController &syncLoading,
                                                 QObject *parent)
    : QObject(parent), m_database(database), m_syncLoading(syncLoading)
{
}

HistoryImportController::~HistoryImportController()
{
    if (m_cancelled)
        m_cancelled->store(true);
}

bool HistoryImportController::startGarminImport(const QString &path, const QList<GarminHistoryFileType> &kinds,
                                                bool shouldOverride)
{
    if (m_running)
        return false;
    const AvailableIntegration garmin = AvailableIntegration::garmin();
    Callbacks callbacks = begin(garmin);
    GarminHistoryImportOptions options;
    options.path = path;
    options.kinds = kinds;
    options.shouldOverride = shouldOverride;
    options.cancelled = m_cancelled.get();
    options.onProgress = std::move(callbacks.onProgress);
    options.onExtraction = std::move(callbacks.onExtraction);
    options.onFile = std::move(callbacks.onFile);
    watch(garmin, GarminHistoryDataParseAndSave::parseAndSaveHistoryData(m_database, std::move(options)));
    return true;
}

bool HistoryImportController::startPolarImport(const QString &path, const QList<PolarHistoryFileType> &kinds,
                                               const std::optional<QDateTime> &start,
                                               const std::optional<QDateTime> &end, bool shouldOverride)
{
    if (m_running)
        return false;
    const AvailableIntegration polar = AvailableIntegration::polar();
    Callbacks callbacks = begin(polar);
    PolarHistoryImportOptions options;
    options.path = path;
    options.kinds = kinds;
    options.start = start;
    options.end = end;
    options.shouldOverride = shouldOverride;
    options.cancelled = m_cancelled.get();
    options.onProgress = std::move(callbacks.onProgress);
    options.onExtraction = std::move(callbacks.onExtraction);
    options.onFile = std::move(callbacks.onFile);
    watch(polar, PolarHistoryDataParseAndSave::parseAndSaveHistoryData(m_database, std::move(options)));
    return true;
}

HistoryImportController::Callbacks HistoryImportController::begin(const AvailableIntegration &integration)
{
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_progress = 0;
    m_extractedBytes = 0;
    m_counts.clear();
    m_error.reset();
    m_fileResults.clear();
    m_syncLoading.startSync(integration);
    setRunning(true);

    // The callbacks come from the import's thread; they reach this object through its queue.
    QPointer<HistoryImportController> self(this);
    Callbacks callbacks;
    callbacks.onProgress = [self](double progress) {
        QMetaObject::invokeMethod(self, [self, progress] {
            if (!self)
                return;
            self->m_progress = progress;
            emit self->progressChanged();
        }, Qt::QueuedConnection);
    };
    callbacks.onExtraction = [self](uint64_t bytes) {
        QMetaObject::invokeMethod(self, [self, bytes] {
            if (!self)
                return;
            self->m_extractedBytes = bytes;
            emit self->progressChanged();
        }, Qt::QueuedConnection);
    };
    callbacks.onFile = [self](const HistoryImportFileResult &result) {
        QMetaObject::invokeMethod(self, [self, result] {
            if (!self)
                return;
            self->m_fileResults.push_back(result);
            emit self->fileImported(result);
        }, Qt::QueuedConnection);
    };
    return callbacks;
}

void HistoryImportController::watch(const AvailableIntegration &integration, QFuture<HistoryImportCounts> future)
{
    auto *watcher = new QFutureWatcher<HistoryImportCounts>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, integration] {
        watcher->deleteLater();
        try {
            m_counts = watcher->future().result();
        } catch (const std::exception &e) {
            m_error = QString::fromUtf8(e.what());
        }
        m_syncLoading.finishSync(integration, !m_error.has_value());
        setRunning(false);
        emit finished();
    });
    watcher->setFuture(std::move(future));
}

void HistoryImportController::cancel()
{
    if (m_cancelled)
        m_cancelled->store(true);
}

void HistoryImportController::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
}

QFuture<HistoryImportCounts> awaitHistoryImport(HistoryImportController *controller,
                                                const std::function<bool(HistoryImportController &)> &start,
                                                std::function<void(double progress)> onProgress)
{
    auto promise = std::make_shared<QPromise<HistoryImportCounts>>();
    promise->start();
    if (!controller || !start(*controller)) {
        promise->setException(std::make_exception_ptr(
            std::runtime_error(controller ? "An import is already running" : "The history import is not available")));
        promise->finish();
        return promise->future();
    }
    auto progress = std::make_shared<QMetaObject::Connection>();
    auto finished = std::make_shared<QMetaObject::Connection>();
    *progress = QObject::connect(controller, &HistoryImportController::progressChanged, controller,
                                 [controller, onProgress] {
                                     if (onProgress)
                                         onProgress(controller->progress());
                                 });
    *finished = QObject::connect(controller, &HistoryImportController::finished, controller,
                                 [controller, promise, progress, finished] {
                                     QObject::disconnect(*progress);
                                     QObject::disconnect(*finished);
                                     if (controller->error())
                                         promise->setException(std::make_exception_ptr(
                                             std::runtime_error(controller->error()->toStdString())));
                                     else
                                         promise->addResult(controller->counts());
                                     promise->finish();
                                 });
    return promise->future();
}

} // namespace zavoriz

#include "moc_history_import_controller.cpp"
