#include "core/service_registry.h"
#include "app/start_up.h"
#include "app/uncaught_error_handler.h"
#include "app/views/zavoriz_app.h"
#include "app/views/zavoriz_window.h"
#include "core/zavoriz_metric_query.h"
#include "utils/heap_settings.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/time_utils.h"
#include "utils/then_in.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The application object; it catches what an event handler lets escape, logs it and goes on.
class ZavorizApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            zavoriz::reportUncaughtError(QStringLiteral("an event handler"), std::current_exception());
            return false;
        }
    }
};

// SIGTERM, SIGINT and SIGHUP end the event loop normally, so the process closes cleanly:
// the signal handler only writes a byte; the loop reads it and quits.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

void quitOnTerminationSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[1], &byte, 1);
        zavoriz::getLogger(QStringLiteral("startup")).info(QStringLiteral("Termination signal received; closing"));
        app.quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

int main(int argc, char **argv)
{
    using namespace zavoriz;

    // Before any thread starts, so that all share one heap.
    setUpHeap();
    // Health data, logs and the settings (with the API password's hash) are the user's alone:
    // every folder the app creates is 0700 and every file 0600.
    ::umask(S_IRWXG | S_IRWXO);
    // Crash reporting and the top-level error handler come first; what happens before the log
    // file is set up goes to the console.
    installUncaughtErrorHandler();
    pinLocalTimeZone();
    ZavorizApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zavoriz"));
    // Dates, numbers and the controls' own texts follow one of the app's three locales.
    QLocale::setDefault(appLocaleFor(QLocale::system()));
    quitOnTerminationSignals(app);

    ZavorizWindow window;
    int exitCode = 0;
    ServiceRegistry &registry = ServiceRegistry::instance();
    // The hot keys (held by the window) and the file dialogs, before the registry's rows.
    registerViewServices(registry, &window);
    thenIn(runStartUp(registry), &window, [&](bool started) {
        if (!started) {
            // The failure is logged; say so and end once the message is closed, instead of
            // idling without a window.
            exitCode = 1;
            const QString log = LogManager::logFilePath();
            // A custom data folder that cannot be had ends the start-up before the app knows
            // where its data is: the message names the folder and offers the default location,
            // so the athlete is not left to edit the stored settings by hand.
            const StorageEnvironment storage = StorageEnvironment::system();
            const std::optional<QString> folder = unusableCustomFolder(storage);
            auto *box = new QMessageBox(
                QMessageBox::Critical, QStringLiteral("Zavoriz could not start"),
                QStringLiteral("Zavoriz could not start and will close.\n\n") +
                    (folder ? QStringLiteral("Zavoriz cannot access your custom storage folder:\n%1\n\n")
                                  .arg(*folder)
                            : QString()) +
                    (log.isEmpty() ? QStringLiteral("The details were written to the console.")
                                   : QStringLiteral("The details are in the log file %1.").arg(log)),
                QMessageBox::Close);
            QAbstractButton *useDefault =
                folder ? box->addButton(QStringLiteral("Use Default Location"), QMessageBox::AcceptRole)
                       : nullptr;
            box->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(box, &QMessageBox::finished, &app, [box, useDefault, storage] {
                if (useDefault && box->clickedButton() == useDefault && storeDefaultLocation(storage)) {
                    QMessageBox::information(nullptr, QStringLiteral("Zavoriz"),
                                             QStringLiteral("Switched to default storage location. Please "
                                                            "restart the app."));
                }
                QCoreApplication::exit(1);
            });
            box->show();
            return;
        }
        showRootView(registry, window);
    });

    // What the heap keeps free for the next large lists goes back to the system once a minute
    // (on a worker: the walk over a large heap takes a moment).
    QTimer heapRelease;
    QObject::connect(&heapRelease, &QTimer::timeout, [] { QThreadPool::globalInstance()->start(releaseFreeHeap); });
    heapRelease.start(std::chrono::minutes(1));

    const int loopCode = app.exec();
    // The views go before the services they watch (the database, the controllers).
    delete window.takeCentralWidget();
    // Work still running on the worker pools reads the database and the services: it ends
    // before they go (bounded, so a stuck task cannot keep the app from closing).
    metricQueryPool().waitForDone(10000);
    QThreadPool::globalInstance()->waitForDone(10000);
    registry.clear();
    getLogger(QStringLiteral("startup")).info(QStringLiteral("Zavoriz closed"));
    LogManager::shutdown();
    return exitCode != 0 ? exitCode : loopCode;
}
