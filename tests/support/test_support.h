#pragma once

#include <QString>
#include <QThreadPool>

class QWidget;

namespace zavoriz::testing {

// Writes the widget's picture to <build>/screenshots/<name>.png and returns the path
// (empty when it could not be written).
QString saveScreenshot(QWidget &widget, const QString &name);

// The folder with the files in tests/fixtures.
QString fixturePath(const QString &relative);

// Waits until the global thread pool has finished its tasks and the continuations they posted
// have run. A fixture calls it before its members (a store, a registry) go, so no work that a
// test set off still runs against them in the next test of the same process.
void settleBackgroundWork();

// While it lives, the global thread pool has one worker, as on a one-core machine: work that
// holds that worker while it waits for more work queued there never finishes.
class OneWorkerGlobalPool {
public:
    OneWorkerGlobalPool() { QThreadPool::globalInstance()->setMaxThreadCount(1); }
    ~OneWorkerGlobalPool() { QThreadPool::globalInstance()->setMaxThreadCount(m_before); }
    OneWorkerGlobalPool(const OneWorkerGlobalPool &) = delete;
    OneWorkerGlobalPool &operator=(const OneWorkerGlobalPool &) = delete;

private:
    int m_before = QThreadPool::globalInstance()->maxThreadCount();
};

}  // namespace zavoriz::testing
