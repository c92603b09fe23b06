#pragma once

#include "platform/hot_key_service.h"

#include <QMap>
#include <QPointer>

class QShortcut;
class QWidget;

namespace zavoriz {

// Hot keys as application-wide QShortcuts on a host widget (the main window): they act while
// any window of the application is active. UI thread; lives in the service registry.
class QtHotKeyService final : public HotKeyService {
public:
    explicit QtHotKeyService(QWidget *host);
    ~QtHotKeyService() override;

    void registerHotKey(const QString &id, const QKeySequence &keys, std::function<void()> action) override;
    void unregisterHotKey(const QString &id) override;
    void unregisterAll() override;

    bool isRegistered(const QString &id) const { return m_shortcuts.contains(id); }

private:
    QPointer<QWidget> m_host;
    QMap<QString, QPointer<QShortcut>> m_shortcuts;
};

} // namespace zavoriz
