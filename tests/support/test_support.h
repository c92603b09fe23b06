#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdint>
#include <string>
#include <vector>

class QImage;
class QWidget;

namespace zavoriz::testing {

// Writes the widget's picture to <build>/screenshots/<name>.png and returns the path
// (empty when it could not be written).
QString saveScreenshot(QWidget &widget, const QString &name);
// The same for a picture made by the test.
QString saveScreenshotImage(const QImage &image, const QString &name);

// Turns the mouse wheel over the widget, a notch (120) a step, down for negative steps; whether
// the widget took any step itself rather than leaving it to what holds it (a scrolling column).
bool wheelTaken(QWidget *widget, int steps);

// How far the 1-pixel line named `name` inside `widget` stands out from what lies 4 pixels above
// it, in lightness (0 to 255): a divider drawn in its card's own colour gives 0. -1 without one.
int lineContrast(QWidget &widget, const QString &name);

// The folder with the files in tests/fixtures.
QString fixturePath(const QString &relative);

// The real FIT files among the fixtures (fit/ and the training tests' fit/fixtures/), in name
// order within each folder, each with its file name.
struct FixtureFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<FixtureFile> fitFixtureFiles();

// Sets the process's local zone (TZ) for as long as it lives, then puts back what was there
// (unset again when TZ was unset). For tests whose stored rows or drawn points carry local times.
class LocalZoneForTest {
public:
    explicit LocalZoneForTest(const char *zone);
    ~LocalZoneForTest();
    LocalZoneForTest(const LocalZoneForTest &) = delete;
    LocalZoneForTest &operator=(const LocalZoneForTest &) = delete;

private:
    QByteArray m_before;
};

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

// The folder of one run of a test binary (made by the shared main): while it lives, TMPDIR and
// HOME point into it, so every QTemporaryDir, every standard folder (settings, documents, caches)
// and every tool process a case starts writes there. It goes with everything in it when the run
// ends, also when cases failed. A run that crashed or was killed leaves its folder behind; the
// next run removes the folders whose run has ended (each run holds a lock in its folder).
class TestRunFolder {
public:
    TestRunFolder();
    ~TestRunFolder();
    TestRunFolder(const TestRunFolder &) = delete;
    TestRunFolder &operator=(const TestRunFolder &) = delete;

    const QString &path() const { return m_path; }

private:
    QString m_path;
    int m_lock = -1;
    QByteArray m_tmpBefore;
    QByteArray m_homeBefore;
};

// While it lives, HOME is a fresh temporary folder, so the standard folders (settings,
// documents, caches) start empty; the home before it comes back when it goes, with the folder.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_before;
};

} // namespace zavoriz::testing
