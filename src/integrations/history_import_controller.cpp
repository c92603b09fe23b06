/*
 * Runs one history import at a time and carries its reports from the import's thread to the UI
 * thread. A start method calls begin, which resets the state and makes the callbacks, and then
 * hands the import's future to watch. The callbacks write into a mutex-guarded inbox shared by
 * both threads; a queued call leads through scheduleFlush to flush, which copies the inbox into
 * the members and emits the signals. When the future ends, a last flush comes before the outcome
 * is set and finished is emitted. awaitHistoryImport wraps one such run in a future.
 */
#include "integrations/history_import_controller.h"

#include "providers/integrations.h"
#include "integrations/sync_loading_controller.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace zavoriz {

// The references are kept, not owned: the database and the sync state must outlive this object.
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

bool HistoryImportController::startGarminImport(const QString &path,
                                                const QList<GarminHistoryFileType> &kinds,
                                                bool shouldOverride, const std::optional<QDateTime> &start,
                                                const std::optional<QDateTime> &end)
{
    // Checked before begin, which would otherwise wipe the progress, results and inbox of the
    // import under way.
    if (m_running)
        return false;
    const AvailableIntegration garmin = AvailableIntegration::garmin();
    // Must come before the options are filled: begin makes the cancel flag and the callbacks they
    // take.
    Callbacks callbacks = begin(garmin);
    GarminHistoryImportOptions options;
    options.path = path;
    options.kinds = kinds;
    options.shouldOverride = shouldOverride;
    options.start = start;
    options.end = end;
    options.cancelled = m_cancelled.get();
    options.onProgress = std::move(callbacks.onProgress);
    options.onExtraction = std::move(callbacks.onExtraction);
    options.onFile = std::move(callbacks.onFile);
    options.onStep = std::move(callbacks.onStep);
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
    // The same order as for Garmin: begin resets the state and makes what the options need, then
    // watch takes the future.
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
    options.onStep = std::move(callbacks.onStep);
    watch(polar, PolarHistoryDataParseAndSave::parseAndSaveHistoryData(m_database, std::move(options)));
    return true;
}

// What the import's thread reported and the window has not taken yet. The first report after a
// flush posts one call to scheduleFlush; later ones only update the inbox.
struct HistoryImportController::Inbox {
    // Guards every field below; the import's thread writes them and flush empties them.
    std::mutex mutex;
    // The optionals hold only the newest report, so values between two flushes are skipped. The
    // files are a queue instead, because each result must reach fileResults and its own signal.
    std::optional<double> progress;
    std::optional<quint64> extractedBytes;
    std::optional<HistoryImportStep> step;
    std::vector<HistoryImportFileResult> files;
    // True from the first report until flush takes the inbox, including the time the flush timer
    // runs. However many reports arrive meanwhile, one call is posted.
    bool posted = false;
};

HistoryImportController::Callbacks HistoryImportController::begin(const AvailableIntegration &integration)
{
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    // A new inbox for each import also serves as its identity: a queued call left over from an
    // earlier import no longer matches m_inbox and does nothing.
    m_inbox = std::make_shared<Inbox>();
    m_progress = 0;
    m_extractedBytes = 0;
    m_step.reset();
    m_counts.clear();
    m_error.reset();
    m_fileResults.clear();
    m_syncLoading.startSync(integration);
    // Comes after the resets, so a slot on runningChanged sees the new import's empty state and
    // not the last one's results.
    setRunning(true);

    // The callbacks run on the import's thread: they fill the inbox, and the first report since
    // the last flush asks this object, through its queue, to take it.
    QPointer<HistoryImportController> self(this);
    const std::shared_ptr<Inbox> inbox = m_inbox;
    // Captures by value: each callback holds its own share of the inbox, which stays alive for
    // late reports after the controller has let go of it. The put function runs under the lock and
    // should stay short.
    auto deposit = [self, inbox](const std::function<void(Inbox &)> &put) {
        bool post = false;
        {
            const std::lock_guard<std::mutex> lock(inbox->mutex);
            put(*inbox);
            post = !inbox->posted;
            inbox->posted = true;
        }
        // Posted after the lock is released, so the mutex is held only for the update itself.
        if (post)
            QMetaObject::invokeMethod(
                self,
                [self, inbox] {
                    if (self && self->m_inbox == inbox)
                        self->scheduleFlush();
                },
                Qt::QueuedConnection);
    };
    Callbacks callbacks;
    callbacks.onProgress = [deposit](double progress) {
        deposit([progress](Inbox &in) { in.progress = progress; });
    };
    callbacks.onExtraction = [deposit](uint64_t bytes) {
        deposit([bytes](Inbox &in) { in.extractedBytes = bytes; });
    };
    callbacks.onFile = [deposit](const HistoryImportFileResult &result) {
        // Capturing by reference is enough, since deposit runs the function before it returns; the
        // result is copied into the queue.
        deposit([&result](Inbox &in) { in.files.push_back(result); });
    };
    callbacks.onStep = [deposit](const HistoryImportStep &step) {
        deposit([&step](Inbox &in) { in.step = step; });
    };
    return callbacks;
}

// Flushes at once when the last flush is at least 40 ms old or there was none, and otherwise waits
// for the rest of the interval: 15 ms after a flush the timer is set to 25 ms.
void HistoryImportController::scheduleFlush()
{
    if (!m_flushTimer) {
        m_flushTimer = new QTimer(this);
        m_flushTimer->setSingleShot(true);
        connect(m_flushTimer, &QTimer::timeout, this, &HistoryImportController::flush);
    }
    if (m_flushTimer->isActive())
        return;
    const qint64 since = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : flushIntervalMs;
    if (since >= flushIntervalMs)
        flush();
    else
        m_flushTimer->start(int(flushIntervalMs - since));
}

void HistoryImportController::flush()
{
    // No inbox before the first import and after one has ended.
    if (!m_inbox)
        return;
    Inbox taken;
    {
        const std::lock_guard<std::mutex> lock(m_inbox->mutex);
        // Exchange and not a plain move: a moved-from optional still counts as holding a value,
        // and the next flush would take it for a new report.
        taken.progress = std::exchange(m_inbox->progress, std::nullopt);
        taken.extractedBytes = std::exchange(m_inbox->extractedBytes, std::nullopt);
        taken.step = std::exchange(m_inbox->step, std::nullopt);
        taken.files = std::exchange(m_inbox->files, {});
        // Cleared under the same lock that empties the inbox. A report that comes just after finds
        // it false and posts a new call; cleared later, that report could wait with nothing to
        // fetch it.
        m_inbox->posted = false;
    }
    // From here on the lock is released, so slots on the signals below do not hold up the import's
    // thread.
    m_sinceFlush.start();
    const bool changed = taken.progress || taken.extractedBytes || taken.step || !taken.files.empty();
    if (taken.progress)
        m_progress = *taken.progress;
    if (taken.extractedBytes)
        m_extractedBytes = *taken.extractedBytes;
    if (taken.step)
        m_step = taken.step;
    for (HistoryImportFileResult &result : taken.files) {
        // Stored before the signal, so fileResults already contains the file when a slot asks for
        // it.
        m_fileResults.push_back(std::move(result));
        emit fileImported(m_fileResults.back());
    }
    // Once per flush however many reports were taken, and not at all for an empty inbox.
    if (changed)
        emit progressChanged();
}

void HistoryImportController::watch(const AvailableIntegration &integration, QFuture<HistoryImportCounts> future)
{
    auto *watcher = new QFutureWatcher<HistoryImportCounts>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, integration] {
        // Deferred deletion, because this code runs inside a signal of the watcher itself.
        watcher->deleteLater();
        // What the import reported before it ended comes first.
        if (m_flushTimer)
            m_flushTimer->stop();
        flush();
        // Calls still waiting in the event queue now fail the inbox comparison and are ignored.
        m_inbox.reset();
        try {
            // QFuture rethrows here the exception the import ended with. In that case m_counts
            // stays as begin cleared it and m_error holds the text.
            m_counts = watcher->future().result();
        } catch (const std::exception &e) {
            m_error = QString::fromUtf8(e.what());
        }
        m_syncLoading.finishSync(integration, !m_error.has_value());
        // Before finished is emitted, so a slot on that signal can already start the next import.
        setRunning(false);
        emit finished();
    });
    // Set after the connection, so that a future which is already done cannot finish unheard.
    watcher->setFuture(std::move(future));
}

// Only raises the flag and returns. The controller counts as running until the future ends and the
// handler in watch has run. Before the first import there is no flag and the call does nothing.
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

QFuture<HistoryImportCounts>
awaitHistoryImport(HistoryImportController *controller,
                   const std::function<bool(HistoryImportController &)> &start,
                   std::function<void(const HistoryImportController &)> onProgress)
{
    // Shared because QPromise can only be moved, while the slot that completes it must keep it
    // after this function returns.
    auto promise = std::make_shared<QPromise<HistoryImportCounts>>();
    promise->start();
    // With a null controller, start is not called. Either refusal gives a future that is already
    // finished and throws when its result is read.
    if (!controller || !start(*controller)) {
        promise->setException(std::make_exception_ptr(
            std::runtime_error(controller ? "An import is already running" : "The history import is not available")));
        promise->finish();
        return promise->future();
    }
    // The connection handles live on the heap so that the finished slot can reach both, its own
    // included. Connecting after start loses nothing: progress and finish arrive through the event
    // loop, which cannot run them before this function returns.
    auto progress = std::make_shared<QMetaObject::Connection>();
    auto finished = std::make_shared<QMetaObject::Connection>();
    *progress = QObject::connect(controller, &HistoryImportController::progressChanged, controller,
                                 [controller, onProgress] {
                                     if (onProgress)
                                         onProgress(*controller);
                                 });
    *finished = QObject::connect(controller, &HistoryImportController::finished, controller,
                                 [controller, promise, progress, finished] {
                                     // Both connections serve one import only. Left in place, they
                                     // would pass the next import's progress to this caller and
                                     // complete the promise a second time.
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
