#pragma once

#include "common_components/window/window_geometry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace zavoriz {

class HotKeyService;

// One in-app window. A value: every change replaces the record in the list by a copy. The
// content (a widget, held as a QObject so the core needs no widget types) is made once by the
// opener and kept under `stateKey` until the window closes, so its state survives moving,
// reordering, hiding and showing.
struct ZavorizDetailViewWindow {
    QString id;               // "window_<n>", never reused in a run
    QPointer<QObject> content;
    QRectF position;          // in the window layer's logical pixels
    bool animate = true;      // whether the layer glides to `position`
    QString title;            // as given by the opener (not unique)
    int creationNumber = 0;
    quint64 stateKey = 0;
    bool visible = true;

    bool operator==(const ZavorizDetailViewWindow &other) const
    {
        return id == other.id && content == other.content && position == other.position &&
               animate == other.animate && title == other.title && creationNumber == other.creationNumber &&
               stateKey == other.stateKey && visible == other.visible;
    }
};

enum class WindowTabType { Active, Hidden };

// One tab of the window tab bar, made fresh by tabs(). Equal when the ids are.
struct WindowTab {
    QString id;
    QString title;            // the unique title ("Sleep 2")
    WindowTabType type = WindowTabType::Active;
    bool topmost = false;     // visible and the last visible window of the stack
    bool operator==(const WindowTab &other) const { return id == other.id; }
};

// Owns the in-app floating windows of a desktop-size main window and every operation on them;
// on a mobile-size window (below 850 wide) openInDetailView pushes a page instead, through the
// page pusher the view side sets. The list runs from bottom to top: the last window is the
// topmost. Ctrl+W closes it, visible or hidden. Nothing is stored. UI thread; one instance in
// the service registry for the life of the process; it deletes the contents of the windows it
// closes and of those still open when it goes.
class ZavorizWindowManagerController final : public QObject {
    Q_OBJECT
public:
    using PagePusher = std::function<void(QObject *view, const QString &title)>;

    explicit ZavorizWindowManagerController(HotKeyService *hotKeys = nullptr, QObject *parent = nullptr);
    ~ZavorizWindowManagerController() override;

    const QList<ZavorizDetailViewWindow> &windows() const { return m_windows; }
    std::optional<QString> activeWindowId() const { return m_activeWindowId; }
    std::optional<QSizeF> mainSize() const { return m_mainSize; }
    bool isMobileSize() const;

    QList<WindowTab> tabs() const;
    bool hasTabs() const { return !m_windows.isEmpty(); }
    // The title shown for the window at `index` ("Detail View" outside the list).
    QString getUniqueWindowTitle(int index) const;
    QRectF getDetailViewPosition(int index) const;
    int indexOf(const QString &id) const;

    // The size W x H of the main window's content; the layer reports it as it changes.
    void setMainSize(const QSizeF &size);
    // How a view is pushed as a page on a mobile-size window (set by the root view).
    void setPagePusher(PagePusher pusher) { m_pagePusher = std::move(pusher); }

    // Opens `view` (a QWidget; the controller takes it over) in a new topmost window, or pushes
    // it as a page on a mobile-size window. Returns the window's id (empty when pushed).
    QString openInDetailView(QObject *view, const QString &title);
    void updateDetailViewPosition(int index, const QRectF &position, bool animate = false);
    void focusWindow(const QString &id);
    void restoreDetailViewWindow(const QString &id);
    void hideDetailViewWindow(int index);
    void removeDetailViewWindow(int index);
    void removeTab(const QString &id);
    void restoreTab(const QString &id);
    void setActiveTab(const QString &id);
    // Ctrl+W: closes the last window of the list, visible or hidden.
    void closeTopDetailView();

    // Registers Ctrl+W (a failure is ignored); onClose unregisters it.
    void onInit();
    void onClose();

signals:
    // The list changed (add, remove, replace, move): the window layer redraws.
    void windowsChanged();
    // Opening, focusing, restoring, hiding, closing: the tab bar redraws.
    void updated();

private:
    void destroyContent(const ZavorizDetailViewWindow &window);

    HotKeyService *m_hotKeys = nullptr;
    QList<ZavorizDetailViewWindow> m_windows;
    int m_windowCounter = 0;
    int m_creationCounter = 0;
    quint64 m_nextStateKey = 1;
    std::optional<QString> m_activeWindowId;
    std::optional<QSizeF> m_mainSize;
    PagePusher m_pagePusher;
    QString m_hotKeyId;
};

} // namespace zavoriz
