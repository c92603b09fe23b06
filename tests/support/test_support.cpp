#include "support/test_support.h"

#include "utils/future_chain.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QPixmap>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

namespace zavoriz::testing {

QString saveScreenshot(QWidget &widget, const QString &name)
{
    QString dir = qEnvironmentVariable("ZAVORIZ_SCREENSHOTS");
    if (dir.isEmpty())
        dir = QStringLiteral(ZAVORIZ_SCREENSHOTS_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return widget.grab().save(path) ? path : QString();
}

QString fixturePath(const QString &relative)
{
    return QStringLiteral(ZAVORIZ_FIXTURES_DIR "/") + relative;
}

void settleBackgroundWork()
{
    // A continuation may start more work, and the database's threads post their answers later:
    // drain until the pool is idle and a few spaced turns of the event loop find nothing to do.
    QElapsedTimer elapsed;
    elapsed.start();
    int quietTurns = 0;
    while (quietTurns < 3 && elapsed.elapsed() < 5000) {
        QThreadPool::globalInstance()->waitForDone();
        waitingPool().waitForDone();
        QCoreApplication::sendPostedEvents();
        const bool busy = QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)
                       || QThreadPool::globalInstance()->activeThreadCount() > 0
                       || waitingPool().activeThreadCount() > 0;
        quietTurns = busy ? 0 : quietTurns + 1;
        if (!busy)
            QThread::msleep(2);
    }
}

}  // namespace zavoriz::testing
