/*
 * Keeps the open in-app windows in one list whose order is the stacking order, and announces each
 * change by signal so that the views can redraw from it. Opening appends a record, focusing moves
 * one to the end, hiding only clears a flag, and closing takes the record out, emits the signals
 * and then releases its content. The tabs are built afresh from the same list, sorted by creation
 * instead of by stacking. Operations by index use the current list position, which focusing and
 * closing shift, whereas ids stay valid until the window closes. onInit and onClose bracket the
 * life of the Ctrl+W registration.
 */
#include "common_components/window/zavoriz_window_manager_controller.h"

#include "common_components/theme/color_rules.h"
#include "platform/hot_key_service.h"

#include <QHash>
#include <QUuid>

#include <algorithm>

namespace zavoriz {

ZavorizWindowManagerController::ZavorizWindowManagerController(HotKeyService *hotKeys, QObject *parent)
    : QObject(parent), m_hotKeys(hotKeys)
{
}

ZavorizWindowManagerController::~ZavorizWindowManagerController()
{
    // The hot key's callback captures `this`, so it has to be unregistered before anything else is
    // torn down.
    onClose();
    // The list is emptied first, so code that runs while a content is being destroyed finds no
    // windows here. The QPointer check below skips a content that is already gone, for instance
    // one deleted along with an earlier one.
    const QList<ZavorizDetailViewWindow> windows = std::exchange(m_windows, {});
    for (const ZavorizDetailViewWindow &window : windows)
        if (window.content)
            delete window.content.data();
}

bool ZavorizWindowManagerController::isMobileSize() const
{
    // Until setMainSize() has been called the size is unknown and the answer is false, so views
    // open as windows.
    return m_mainSize && zavoriz::isMobileSize(m_mainSize->width());
}

QList<WindowTab> ZavorizWindowManagerController::tabs() const
{
    QString topmostVisible;
    for (auto it = m_windows.crbegin(); it != m_windows.crend(); ++it) {
        if (it->visible) {
            topmostVisible = it->id;
            break;
        }
    }
    // Sorting a copy leaves the stacking order alone, and a tab keeps its place when its window is
    // focused.
    QList<ZavorizDetailViewWindow> byCreation = m_windows;
    std::stable_sort(byCreation.begin(), byCreation.end(),
                     [](const auto &a, const auto &b) { return a.creationNumber < b.creationNumber; });
    QList<WindowTab> result;
    for (const ZavorizDetailViewWindow &window : byCreation) {
        WindowTab tab;
        tab.id = window.id;
        // The title lookup expects a position in m_windows, not in the sorted copy, hence the
        // detour through indexOf().
        tab.title = getUniqueWindowTitle(indexOf(window.id));
        tab.type = window.visible ? WindowTabType::Active : WindowTabType::Hidden;
        tab.topmost = window.visible && window.id == topmostVisible;
        result.append(tab);
    }
    return result;
}

// The number is worked out on each call and not stored. Three windows titled "Sleep", created as
// 0, 1 and 4, show "Sleep", "Sleep 2" and "Sleep 3"; once the first closes, the other two become
// "Sleep" and "Sleep 2".
QString ZavorizWindowManagerController::getUniqueWindowTitle(int index) const
{
    if (index < 0 || index >= m_windows.size())
        return QStringLiteral("Detail View");
    const ZavorizDetailViewWindow &target = m_windows.at(index);
    // The count of earlier windows (by creation) with the same title, this one included.
    int count = 0;
    for (const ZavorizDetailViewWindow &window : m_windows)
        if (window.title == target.title && window.creationNumber <= target.creationNumber)
            ++count;
    return count <= 1 ? target.title : target.title + QLatin1Char(' ') + QString::number(count);
}

QRectF ZavorizWindowManagerController::getDetailViewPosition(int index) const
{
    if (index < 0 || index >= m_windows.size())
        return {};
    return m_windows.at(index).position;
}

int ZavorizWindowManagerController::indexOf(const QString &id) const
{
    for (int i = 0; i < m_windows.size(); ++i)
        if (m_windows.at(i).id == id)
            return i;
    return -1;
}

void ZavorizWindowManagerController::setMainSize(const QSizeF &size)
{
    // Each report is compared with the one just before it. The first report, or one that follows
    // an empty size, only records the size, as there is no usable old layer to compare with.
    const std::optional<QSizeF> before = m_mainSize;
    m_mainSize = size;
    if (!before || before->isEmpty())
        return;
    // A smaller main window keeps each window's title bar, and its close button, on screen.
    bool moved = false;
    for (ZavorizDetailViewWindow &window : m_windows) {
        if (const std::optional<QRectF> next = rectangleInShrunkLayer(window.position, *before, size)) {
            window.position = *next;
            // The window jumps to its corrected place, keeping step with the main window instead
            // of gliding after it.
            window.animate = false;
            moved = true;
        }
    }
    if (moved)
        emit windowsChanged();
}

QString ZavorizWindowManagerController::openInDetailView(QObject *view, const QString &title)
{
    // Both conditions are needed: with no pusher set, even a narrow main window gets a floating
    // window. A pushed page leaves the list, the counters and the signals untouched.
    if (isMobileSize() && m_pagePusher) {
        m_pagePusher(view, title);
        return {};
    }
    ZavorizDetailViewWindow window;
    window.id = QStringLiteral("window_") + QString::number(m_windowCounter++);
    window.creationNumber = m_creationCounter++;
    window.content = view;
    // Read before the append, so the first window is opened as number 0.
    window.position = openingRectangle(m_mainSize, int(m_windows.size()));
    window.animate = true;
    window.title = title;
    window.stateKey = m_nextStateKey++;
    window.visible = true;
    m_windows.append(window);
    // Set before the signals, so that slots already find the new window both listed and active.
    m_activeWindowId = window.id;
    emit windowsChanged();
    emit updated();
    return window.id;
}

void ZavorizWindowManagerController::updateDetailViewPosition(int index, const QRectF &position, bool animate)
{
    if (index < 0 || index >= m_windows.size())
        return;
    ZavorizDetailViewWindow copy = m_windows.at(index);
    copy.position = position;
    copy.animate = animate;
    // An update that changes nothing emits nothing. QRectF compares approximately, so a negligible
    // move counts as no change.
    if (copy == m_windows.at(index))
        return;
    m_windows[index] = copy;
    emit windowsChanged();
}

void ZavorizWindowManagerController::focusWindow(const QString &id)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    // Moving the record to the end raises the window; one already on top needs no redraw. Other
    // indexes may shift here, so callers should look them up again by id.
    if (index != m_windows.size() - 1) {
        m_windows.append(m_windows.takeAt(index));
        emit windowsChanged();
    }
    m_activeWindowId = id;
    emit updated();
}

// Shows the window where it lies in the stack without raising it, so the active window need not be
// the topmost one.
void ZavorizWindowManagerController::restoreDetailViewWindow(const QString &id)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    if (!m_windows.at(index).visible) {
        m_windows[index].visible = true;
        emit windowsChanged();
    }
    m_activeWindowId = id;
    emit updated();
}

void ZavorizWindowManagerController::hideDetailViewWindow(int index)
{
    if (index < 0 || index >= m_windows.size())
        return;
    if (m_windows.at(index).visible) {
        // The record and its content stay in the list, which is what lets
        // restoreDetailViewWindow() bring the window back unchanged.
        m_windows[index].visible = false;
        emit windowsChanged();
    }
    m_activeWindowId = m_windows.at(index).id;
    emit updated();
}

void ZavorizWindowManagerController::removeDetailViewWindow(int index)
{
    if (index < 0 || index >= m_windows.size())
        return;
    // The copy keeps hold of the content after the record has left the list, so it can be released
    // once the slots have seen the shorter list.
    const ZavorizDetailViewWindow removed = m_windows.takeAt(index);
    emit windowsChanged();
    emit updated();
    destroyContent(removed);
}

void ZavorizWindowManagerController::removeTab(const QString &id)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    const ZavorizDetailViewWindow removed = m_windows.takeAt(index);
    if (m_activeWindowId == id) {
        // The successor is the topmost visible window, else the topmost hidden one, else none.
        // With A visible, B hidden and C visible from bottom to top, closing an active C makes A
        // active.
        std::optional<QString> next;
        for (auto it = m_windows.crbegin(); it != m_windows.crend(); ++it) {
            if (it->visible) {
                next = it->id;
                break;
            }
        }
        if (!next && !m_windows.isEmpty())
            next = m_windows.last().id;
        m_activeWindowId = next;
    }
    emit windowsChanged();
    emit updated();
    destroyContent(removed);
}

void ZavorizWindowManagerController::restoreTab(const QString &id)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    // A hidden window reappears at its old depth, while one that is already visible is brought to
    // the top.
    if (!m_windows.at(index).visible) {
        restoreDetailViewWindow(id);
        return;
    }
    focusWindow(id);
    setActiveTab(id);
}

void ZavorizWindowManagerController::setActiveTab(const QString &id)
{
    if (indexOf(id) < 0)
        return;
    m_activeWindowId = id;
    emit updated();
}

void ZavorizWindowManagerController::closeTopDetailView()
{
    if (m_windows.isEmpty())
        return;
    removeDetailViewWindow(int(m_windows.size()) - 1);
}

void ZavorizWindowManagerController::onInit()
{
    // A non-empty m_hotKeyId means registered, so a repeated call does not register a second time.
    if (!m_hotKeys || !m_hotKeyId.isEmpty())
        return;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        m_hotKeys->registerHotKey(id, QKeySequence(Qt::CTRL | Qt::Key_W), [this] { closeTopDetailView(); });
        // Stored only after registration succeeded. If it throws, the id stays empty, onClose()
        // has nothing to undo and a later onInit() can try again.
        m_hotKeyId = id;
    } catch (...) {
        // Without the hot key the windows still close from their buttons and tabs.
    }
}

void ZavorizWindowManagerController::onClose()
{
    if (!m_hotKeys || m_hotKeyId.isEmpty())
        return;
    // The destructor calls this too, and an exception escaping from there would end the process.
    try {
        m_hotKeys->unregisterHotKey(m_hotKeyId);
    } catch (...) {
    }
    // Cleared even when unregistering threw, so a second onClose() does nothing and onInit() may
    // register again.
    m_hotKeyId.clear();
}

void ZavorizWindowManagerController::destroyContent(const ZavorizDetailViewWindow &window)
{
    // Later: the layer may still hold the widget in its frame during this event.
    if (window.content)
        window.content->deleteLater();
}

} // namespace zavoriz

#include "moc_zavoriz_window_manager_controller.cpp"
