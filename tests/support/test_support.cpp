#include "support/test_support.h"

#include <QDir>
#include <QPixmap>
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

}  // namespace zavoriz::testing
