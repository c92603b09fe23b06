/*
 * Draws pictures of widgets, loads fixture files, waits for background work, and changes the
 * process environment for the life of an object. The shared main makes the TestRunFolder first, so
 * temporary folders made later, such as the one in TemporaryHome, lie inside it. Each environment
 * object keeps only the value it found when it was made, so nested ones have to go in the reverse
 * order of their making.
 */
#include "support/test_support.h"

#include "utils/future_chain.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QThread>
#include <QThreadPool>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zavoriz::testing {

namespace {

QString screenshotPath(const QString &name)
{
    QString dir = qEnvironmentVariable("ZAVORIZ_SCREENSHOTS");
    if (dir.isEmpty())
        dir = QStringLiteral(ZAVORIZ_SCREENSHOTS_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

}  // namespace

QString saveScreenshot(QWidget &widget, const QString &name)
{
    const QString path = screenshotPath(name);
    return widget.grab().save(path) ? path : QString();
}

QString saveScreenshotImage(const QImage &image, const QString &name)
{
    const QString path = screenshotPath(name);
    return image.save(path) ? path : QString();
}

QString fixturePath(const QString &relative)
{
    return QStringLiteral(ZAVORIZ_FIXTURES_DIR "/") + relative;
}

std::vector<FixtureFile> fitFixtureFiles()
{
    std::vector<FixtureFile> files;
    for (const QString &folder :
         {fixturePath(QStringLiteral("fit")), fixturePath(QStringLiteral("../training/fit/fixtures"))}) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.fit")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray content = file.readAll();
            files.push_back({name.toStdString(), std::vector<uint8_t>(content.begin(), content.end())});
        }
    }
    return files;
}

void settleBackgroundWork()
{
    // A continuation may start more work, and the database's threads post their answers later:
    // drain until the pool is idle and a few spaced turns of the event loop find nothing to do.
    QElapsedTimer elapsed;
    elapsed.start();
    // Three quiet turns in a row are needed: after quiet, quiet, busy the count runs 1, 2, 0 and
    // starts over. The five seconds are checked only between turns, and waitForDone() here has no
    // time limit of its own.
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

namespace {

constexpr const char *runFolderPrefix = "zavoriz-test-run-";
constexpr const char *lockName = ".running";

// The folders of earlier runs whose process has ended: nobody holds their lock any more (a lock
// goes with its process, however it ended).
void removeFoldersOfEndedRuns(const QString &tmp, const QString &own)
{
    const QFileInfoList runs =
        QDir(tmp).entryInfoList({QLatin1String(runFolderPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &run : runs) {
        if (run.filePath() == own)
            continue;
        const int fd = ::open(QFile::encodeName(run.filePath() + QLatin1Char('/') + QLatin1String(lockName)).constData(),
                              O_RDWR | O_CLOEXEC);
        // A folder whose lock file cannot be opened counts as ended. With the file open, a lock
        // refused at once means its run still lives.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // The lock taken above is held until the folder is gone, so another run that opens the
        // lock file meanwhile leaves the folder alone.
        QDir(run.filePath()).removeRecursively();
        if (fd >= 0)
            ::close(fd);
    }
}

}  // namespace

TestRunFolder::TestRunFolder() : m_tmpBefore(qgetenv("TMPDIR")), m_homeBefore(qgetenv("HOME"))
{
    // Read before TMPDIR changes, because tempPath() follows it; the search for old folders below
    // needs this outer folder.
    const QString tmp = QDir::tempPath();
    // Made under another name and renamed once its lock is held, so a run never sees the folder
    // of a run that is starting without its lock.
    QTemporaryDir starting(tmp + QStringLiteral("/zavoriz-test-starting-XXXXXX"));
    // On an early return m_path stays empty, so the destructor leaves the environment alone, and
    // `starting` removes its own folder.
    if (!starting.isValid()) {
        qWarning("Cannot make the test run's folder in %s: %s", qPrintable(tmp), qPrintable(starting.errorString()));
        return;
    }
    // O_CLOEXEC keeps the lock out of the tools the cases start; a tool that outlived the run
    // would otherwise go on holding it.
    m_lock = ::open(QFile::encodeName(starting.filePath(QLatin1String(lockName))).constData(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        qWarning("Cannot lock the test run's folder %s", qPrintable(starting.path()));
        return;
    }
    // The last six characters are the ones that replaced XXXXXX: zavoriz-test-starting-aB3xYz
    // becomes zavoriz-test-run-aB3xYz.
    const QString path = tmp + QLatin1Char('/') + QLatin1String(runFolderPrefix) + starting.path().right(6);
    if (!QDir().rename(starting.path(), path)) {
        qWarning("Cannot name the test run's folder %s", qPrintable(path));
        return;
    }
    starting.setAutoRemove(false);
    m_path = path;
    QDir().mkpath(m_path + QStringLiteral("/tmp"));
    QDir().mkpath(m_path + QStringLiteral("/home"));
    qputenv("TMPDIR", QFile::encodeName(m_path + QStringLiteral("/tmp")));
    qputenv("HOME", QFile::encodeName(m_path + QStringLiteral("/home")));
    removeFoldersOfEndedRuns(tmp, m_path);
}

TestRunFolder::~TestRunFolder()
{
    if (!m_path.isEmpty()) {
        qputenv("TMPDIR", m_tmpBefore);
        qputenv("HOME", m_homeBefore);
        if (m_tmpBefore.isEmpty())
            qunsetenv("TMPDIR");
        QDir(m_path).removeRecursively();
    }
    // The lock goes after the folder, so no other run takes the folder for an ended one while it
    // is being removed.
    if (m_lock >= 0)
        ::close(m_lock);
}

TemporaryHome::TemporaryHome() : m_before(qgetenv("HOME"))
{
    qputenv("HOME", QFile::encodeName(m_dir.path()));
}

TemporaryHome::~TemporaryHome()
{
    qputenv("HOME", m_before);
}

bool wheelTaken(QWidget *widget, int steps)
{
    const QPointF local = QPointF(widget->rect().center());
    bool taken = false;
    for (int i = 0; i < std::abs(steps); ++i) {
        QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, steps < 0 ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget, &wheel);
        taken = taken || wheel.isAccepted();
    }
    return taken;
}

int lineContrast(QWidget &widget, const QString &name)
{
    const auto *line = widget.findChild<QWidget *>(name);
    if (!line)
        return -1;
    const QImage image = widget.grab().toImage();
    // The second sample lies inside the picture only when the line's centre is at least 4 pixels
    // below the widget's top. Lightness 200 on the line and 230 above it gives 30.
    const QPoint at = line->mapTo(&widget, line->rect().center());
    return std::abs(image.pixelColor(at).lightness() - image.pixelColor(at - QPoint(0, 4)).lightness());
}

LocalZoneForTest::LocalZoneForTest(const char *zone) : m_before(qgetenv("TZ"))
{
    qputenv("TZ", zone);
    // The C library keeps the zone it has read, so it must be told to read TZ again.
    tzset();
}

LocalZoneForTest::~LocalZoneForTest()
{
    // A null value means TZ was unset, while an empty one was set and is put back as empty.
    if (m_before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", m_before);
    tzset();
}

}  // namespace zavoriz::testing
