#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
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
    // A continuation may start more work: drain until a round finds nothing left.
    for (int round = 0; round < 50; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (QThreadPool::globalInstance()->activeThreadCount() == 0)
            return;
    }
}

}  // namespace zavoriz::testing
