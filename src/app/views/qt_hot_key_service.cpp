/*
 * Maps each id to a shortcut parented to the host widget. Either side may delete a shortcut first,
 * so the map holds guarded pointers that become null when the host takes its children with it.
 */
#include "app/views/qt_hot_key_service.h"

#include <QShortcut>
#include <QWidget>

#include <stdexcept>

namespace zavoriz {

QtHotKeyService::QtHotKeyService(QWidget *host) : m_host(host) {}

QtHotKeyService::~QtHotKeyService()
{
    unregisterAll();
}

void QtHotKeyService::registerHotKey(const QString &id, const QKeySequence &keys, std::function<void()> action)
{
    if (!m_host)
        throw std::runtime_error("no window to hold the hot key");
    // Registering an id again replaces its shortcut; otherwise the old one would stay active, no
    // longer reachable through the map.
    unregisterHotKey(id);
    auto *shortcut = new QShortcut(keys, m_host, nullptr, nullptr, Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, shortcut, [action = std::move(action)] {
        if (action)
            action();
    });
    m_shortcuts.insert(id, shortcut);
}

void QtHotKeyService::unregisterHotKey(const QString &id)
{
    // An unknown id yields a null pointer, and deleting that does nothing.
    const QPointer<QShortcut> shortcut = m_shortcuts.take(id);
    delete shortcut.data();
}

void QtHotKeyService::unregisterAll()
{
    const auto shortcuts = std::exchange(m_shortcuts, {});
    for (const QPointer<QShortcut> &shortcut : shortcuts)
        delete shortcut.data();
}

} // namespace zavoriz
