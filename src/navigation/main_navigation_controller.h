#pragma once

#include <QObject>
#include <QString>

class QTimer;

namespace zavoriz {

class HotKeyService;

// Which of the thirteen pages the main window shows, whether the desktop sidebar is expanded,
// whether the compact layout (app bar and four tabs, below 600 wide) is in force, and the last
// settled window width. Registers Ctrl+Shift+P, which asks for the command palette. UI thread;
// registered by the root view for the life of the process.
class MainNavigationController final : public QObject {
    Q_OBJECT
public:
    static constexpr int kCompactLayoutWidth = 600;
    static constexpr int kExpandedSidebarWidth = 1200;
    static constexpr int kWidthSettleMs = 150;

    explicit MainNavigationController(HotKeyService *hotKeys = nullptr, QObject *parent = nullptr);
    ~MainNavigationController() override;

    int selectedIndex() const { return m_selectedIndex; }
    bool isSidebarVisible() const { return m_sidebarVisible; }
    bool isSidebarExpanded() const { return m_sidebarExpanded; }
    bool isCompactLayout() const { return m_compactLayout; }
    double windowWidth() const { return m_windowWidth; }
    bool isWindowWidthInitialized() const { return m_widthInitialized; }
    bool isWidthSettling() const;
    const QString &hotKeyId() const { return m_hotKeyId; }

    // In the compact layout `index` is a tab (0 Home, 1 assistant, 2 Integrations, 3 Settings;
    // others ignored); otherwise a page index 0..12 that becomes the selected index.
    void handleScreenChanged(int index);
    // Shows a page whatever the layout (the command palette's required pages).
    void showPage(int page);
    void toggleNavigationExpanded();
    void setCompactLayout(bool compact);
    // First call only: stores the width and expands the sidebar from 1200 on.
    void initializeWindowWidth(double width);
    // Stores the width 150 ms after the last call; below 1200 it collapses the sidebar.
    void updateWindowWidth(double width);

    // Joins the application's life cycle and registers the palette's hot key.
    void onInit();

signals:
    void selectedIndexChanged(int index);
    void sidebarVisibleChanged(bool visible);
    void sidebarExpandedChanged(bool expanded);
    void compactLayoutChanged(bool compact);
    void windowWidthChanged(double width);
    // The palette's hot key was pressed.
    void commandPaletteRequested();
    // The application came back to the foreground: listeners redraw; 100 ms later the main
    // view should take the keyboard focus again.
    void resumed();
    void focusRequested();

private:
    void setSelectedIndex(int index);
    void setSidebarExpanded(bool expanded);
    void onApplicationStateChanged(int state);

    HotKeyService *m_hotKeys = nullptr;
    int m_selectedIndex = 0;
    bool m_sidebarVisible = true;
    bool m_sidebarExpanded = false;
    bool m_compactLayout = false;
    double m_windowWidth = 0;
    double m_pendingWidth = 0;
    bool m_widthInitialized = false;
    bool m_initialized = false;
    QTimer *m_widthTimer = nullptr;
    QString m_hotKeyId;
};

} // namespace zavoriz
