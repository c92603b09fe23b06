/*
 * Holds the shell's navigation state, namely the selected page, the sidebar, the compact layout
 * and the window width, and announces changes by signals. The setters return early on an unchanged
 * value, which keeps repeated calls from signalling again. The first width is applied at once,
 * while later ones wait in m_pendingWidth until the timer fires. onInit connects to qGuiApp, so
 * the application object must exist by then.
 */
#include "navigation/main_navigation_controller.h"

#include "navigation/zavoriz_destination.h"
#include "platform/hot_key_service.h"
#include "utils/logging/zavoriz_logger.h"

#include <QGuiApplication>
#include <QTimer>
#include <QUuid>

#include <exception>

namespace zavoriz {

MainNavigationController::MainNavigationController(HotKeyService *hotKeys, QObject *parent)
    : QObject(parent), m_hotKeys(hotKeys), m_widthTimer(new QTimer(this))
{
    m_widthTimer->setSingleShot(true);
    m_widthTimer->setInterval(kWidthSettleMs);
    connect(m_widthTimer, &QTimer::timeout, this, [this] {
        if (m_windowWidth != m_pendingWidth) {
            m_windowWidth = m_pendingWidth;
            emit windowWidthChanged(m_windowWidth);
        }
        // Checked even when the width is unchanged, so a sidebar opened by hand in a narrow window
        // folds at the next settling. Widening the window does not open it again.
        if (m_windowWidth < kExpandedSidebarWidth && m_sidebarExpanded)
            setSidebarExpanded(false);
    });
}

MainNavigationController::~MainNavigationController() = default;

bool MainNavigationController::isWidthSettling() const
{
    return m_widthTimer->isActive();
}

// In the compact layout the index is a tab's position and must be mapped to a page; otherwise it
// is the page itself. An index without a page is ignored.
void MainNavigationController::handleScreenChanged(int index)
{
    if (m_compactLayout) {
        if (const std::optional<int> page = pageOfTab(index))
            setSelectedIndex(*page);
        return;
    }
    if (index < 0 || index >= kPageCount)
        return;
    setSelectedIndex(index);
}

void MainNavigationController::showPage(int page)
{
    if (page >= 0 && page < kPageCount)
        setSelectedIndex(page);
}

void MainNavigationController::toggleNavigationExpanded()
{
    setSidebarExpanded(!m_sidebarExpanded);
}

void MainNavigationController::setCompactLayout(bool compact)
{
    if (m_compactLayout == compact)
        return;
    m_compactLayout = compact;
    emit compactLayoutChanged(compact);
}

void MainNavigationController::initializeWindowWidth(double width)
{
    if (m_widthInitialized)
        return;
    m_widthInitialized = true;
    m_windowWidth = width;
    m_pendingWidth = width;
    emit windowWidthChanged(width);
    setSidebarExpanded(width >= kExpandedSidebarWidth);
}

void MainNavigationController::updateWindowWidth(double width)
{
    m_pendingWidth = width;
    // Starting a running timer restarts it, so a stream of resizes takes effect once,
    // kWidthSettleMs after the last.
    m_widthTimer->start();
}

void MainNavigationController::onInit()
{
    if (m_initialized)
        return;
    m_initialized = true;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { onApplicationStateChanged(int(state)); });
    if (!m_sidebarVisible) {
        m_sidebarVisible = true;
        emit sidebarVisibleChanged(true);
    }
    if (!m_hotKeys)
        return;
    m_hotKeyId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A failed registration is only logged, so initialization completes without the hot key.
    try {
        m_hotKeys->registerHotKey(m_hotKeyId, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
                                  [this] { emit commandPaletteRequested(); });
    } catch (const std::exception &error) {
        getLogger(QStringLiteral("navigation"))
            .warning(QStringLiteral("The command palette's hot key could not be registered"),
                     QString::fromUtf8(error.what()));
    }
}

void MainNavigationController::setSelectedIndex(int index)
{
    if (m_selectedIndex == index)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged(index);
}

void MainNavigationController::setSidebarExpanded(bool expanded)
{
    if (m_sidebarExpanded == expanded)
        return;
    m_sidebarExpanded = expanded;
    emit sidebarExpandedChanged(expanded);
}

void MainNavigationController::onApplicationStateChanged(int state)
{
    // Only becoming active counts: resumed goes out at once, focusRequested 100 ms later.
    if (state != Qt::ApplicationActive)
        return;
    emit resumed();
    QTimer::singleShot(100, this, [this] { emit focusRequested(); });
}

} // namespace zavoriz

#include "moc_main_navigation_controller.cpp"
