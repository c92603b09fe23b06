#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>

namespace zavoriz {

// The application's hot keys. A hot key acts only while the application has focus (Cmd is Ctrl
// here). Registering an id twice replaces the first registration. UI thread only.
class HotKeyService {
public:
    virtual ~HotKeyService() = default;

    // Throws std::runtime_error when the key cannot be registered.
    virtual void registerHotKey(const QString &id, const QKeySequence &keys, std::function<void()> action) = 0;
    virtual void unregisterHotKey(const QString &id) = 0;
    // Drops every registration (left from an earlier run of the start-up sequence).
    virtual void unregisterAll() = 0;
};

} // namespace zavoriz
