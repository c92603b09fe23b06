#include "journeys/journey_app.h"

#include "core/service_registry.h"
#include "app/start_up.h"
#include "common_components/theme/theme_fonts.h"
#include "app/uncaught_error_handler.h"
#include "app/views/zavoriz_app.h"
#include "app/views/zavoriz_window.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "core/zavoriz_metric_query.h"
#include "fakes/fake_account_service.h"
#include "fakes/fake_backend.h"
#include "fakes/fake_tile_server.h"
#include "navigation/main_navigation_controller.h"
#include "app/navigation/views/base_navigation.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "settings/settings_repository.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/time_utils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>
#include <QThreadPool>

namespace zavoriz::testing {

namespace {

// Ends the shared app at the end of the binary, while the QApplication still lives.
class JourneyAppEnvironment final : public ::testing::Environment {
public:
    void TearDown() override { instance().reset(); }
    static std::unique_ptr<JourneyApp> &instance()
    {
        static std::unique_ptr<JourneyApp> app;
        return app;
    }
};

const ::testing::Environment *const journeyEnvironment = ::testing::AddGlobalTestEnvironment(new JourneyAppEnvironment);

void setVariable(const char *name, const QString &value)
{
    qputenv(name, value.toUtf8());
}

}  // namespace

std::optional<QStringList> ScriptedFileDialogs::pickFiles(const QString &, const QStringList &extensions, bool multiple)
{
    ++m_picks;
    m_lastMultiple = multiple;
    m_lastExtensions = extensions;
    if (m_answers.empty())
        return std::nullopt;
    QStringList answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

JourneyApp &JourneyApp::shared()
{
    std::unique_ptr<JourneyApp> &app = JourneyAppEnvironment::instance();
    if (!app) {
        app.reset(new JourneyApp);
        app->start();
    }
    return *app;
}

JourneyApp::JourneyApp()
{
    // Everything the app keeps goes below the temporary home: settings (the preferences store),
    // the documents folder with the app's folder, caches and the account's session file.
    const QString home = m_home.path();
    setVariable("HOME", home);
    for (const QString &name : QProcessEnvironment::systemEnvironment().keys()) {
        if (name.startsWith(QStringLiteral("XDG_")) || name.startsWith(QStringLiteral("ZAVORIZ_")))
            qunsetenv(name.toUtf8().constData());
    }
    setVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    setVariable("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    setVariable("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    setVariable("XDG_STATE_HOME", home + QStringLiteral("/.local/state"));
    const QString runtime = home + QStringLiteral("/.runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setVariable("XDG_RUNTIME_DIR", runtime);

    // The remote services: the account service, the makers' backend and the map tiles.
    m_accountService = std::make_unique<FakeAccountService>("journey-key");
    FakeAccountService *accounts = m_accountService.get();
    m_backend = std::make_unique<FakeBackend>([accounts](const std::string &token) { return accounts->userForAccessToken(token); });
    m_tiles = std::make_unique<FakeTileServer>();
    setVariable("ZAVORIZ_API_BASE_URL", m_backend->baseUrl());
    setVariable("ZAVORIZ_WEB_BASE_URL", m_backend->baseUrl());
    setVariable("ZAVORIZ_AUTH_URL", m_accountService->baseUrl());
    setVariable("ZAVORIZ_AUTH_KEY", QStringLiteral("journey-key"));
    setVariable("ZAVORIZ_DOWNLOADS_URL", m_backend->baseUrl() + QStringLiteral("/downloads"));
    setVariable("ZAVORIZ_MAP_TILE_URL", m_tiles->urlTemplate());
    setVariable("ZAVORIZ_MAP_LICENCE_URL", m_backend->baseUrl() + QStringLiteral("/copyright"));
}

JourneyApp::~JourneyApp()
{
    stop();
    // The clients are gone with the registry; the fakes stop after them.
}

ServiceRegistry &JourneyApp::registry() const
{
    return ServiceRegistry::instance();
}

BaseNavigation &JourneyApp::navigation() const
{
    return *qobject_cast<BaseNavigation *>(m_root->pageStack()->rootPage());
}

QString JourneyApp::appDirectory() const
{
    return m_home.filePath(QStringLiteral("Documents/zavoriz"));
}

bool JourneyApp::start()
{
    // What main does, in its order: the top-level error handler, the time zone, the main window
    // with the view services, the start-up body, then the root view in the window.
    static const bool handlers = [] {
        installUncaughtErrorHandler();
        pinLocalTimeZone();
        loadApplicationFonts();
        return true;
    }();
    (void)handlers;
    m_error.clear();
    ServiceRegistry &registry = ServiceRegistry::instance();
    registry.clear();
    m_window = std::make_unique<ZavorizWindow>();
    // The first registration of a key wins: the scripted dialogs stand in for the platform's.
    m_dialogs = std::make_shared<ScriptedFileDialogs>();
    registry.registerNow<FileDialogs>(m_dialogs);
    registerViewServices(registry, m_window.get());
    StartUpOptions options;
    options.http.consoleTrace = false;
    QFuture<bool> started = runStartUp(registry, options);
    if (!QTest::qWaitFor([&] { return started.isFinished(); }, 60000)) {
        m_error = QStringLiteral("start-up did not finish within 60 s");
        return false;
    }
    if (!started.result()) {
        m_error = QStringLiteral("start-up failed; see the log in ") + LogManager::logFilePath();
        return false;
    }
    ZavorizApp *root = showRootView(registry, *m_window);
    m_window->resize(m_size);
    if (!QTest::qWaitFor([&] { return root->isReady(); }, 60000)) {
        m_error = QStringLiteral("the root view did not show the pages within 60 s");
        return false;
    }
    m_root = root;
    return true;
}

void JourneyApp::stop()
{
    if (!m_window)
        return;
    tidy();
    // As main ends: the views before the services they watch, work on the pools before the
    // services it reads, then the registry and the log.
    delete m_window->takeCentralWidget();
    m_root = nullptr;
    metricQueryPool().waitForDone(10000);
    QThreadPool::globalInstance()->waitForDone(10000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ServiceRegistry::instance().clear();
    LogManager::shutdown();
    m_window.reset();
    m_dialogs.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool JourneyApp::restart()
{
    stop();
    return start();
}

void JourneyApp::resize(QSize size)
{
    m_size = size;
    if (!m_window)
        return;
    // Below the window's least size as on a small screen, or where the window manager does not
    // keep it: the app must work there too.
    m_window->setMinimumSize(
        size.boundedTo(QSize(ZavorizWindow::minimumWidth, ZavorizWindow::minimumHeight)));
    m_window->resize(size);
    // The journeys check what they see at the size they get; a size the window refuses shows there.
    static_cast<void>(QTest::qWaitFor([&] { return m_window->size() == size; }, 10000));
    QCoreApplication::processEvents();
}

void JourneyApp::tidy()
{
    if (!m_root)
        return;
    for (int guard = 0; guard < 20; ++guard) {
        ZavorizDialog *dialog = ZavorizDialog::topmost(m_window.get());
        if (!dialog)
            break;
        dialog->dismiss();
        // A dialog that stays is dismissed again by the next round of the guard.
        static_cast<void>(QTest::qWaitFor([&] { return ZavorizDialog::topmost(m_window.get()) != dialog; }, 10000));
    }
    if (ZavorizPageStack *stack = m_root->pageStack()) {
        while (stack->canPop())
            stack->pop();
    }
    if (auto *windows = registry().find<ZavorizWindowManagerController>()) {
        while (!windows->windows().isEmpty())
            windows->removeDetailViewWindow(0);
    }
    if (auto *navigation = registry().find<MainNavigationController>())
        navigation->showPage(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace zavoriz::testing
