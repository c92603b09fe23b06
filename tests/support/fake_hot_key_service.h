/*
 * Stands in for the platform's hot keys in tests: callbacks are kept in memory by id, and a
 * simulated key press finds one and calls it directly, before returning to the test.
 */
#pragma once

#include "platform/hot_key_service.h"

#include <QMap>

#include <stdexcept>

namespace zavoriz::testing {

// Records hot-key registrations; press() runs one. Fails every registration when `broken`.
class FakeHotKeyService final : public HotKeyService {
public:
    struct Registration {
        QKeySequence keys;
        std::function<void()> action;
    };

    void registerHotKey(const QString &id, const QKeySequence &keys, std::function<void()> action) override
    {
        // Thrown before the insert, so an earlier registration under the same id stays as it was.
        if (broken)
            throw std::runtime_error("no hot keys here");
        registrations.insert(id, Registration{keys, std::move(action)});
    }
    void unregisterHotKey(const QString &id) override { registrations.remove(id); }
    void unregisterAll() override { registrations.clear(); }

    bool press(const QKeySequence &keys)
    {
        // The map iterates in id order: with the same keys under "a" and "b", only "a" runs.
        for (const Registration &registration : std::as_const(registrations)) {
            if (registration.keys == keys) {
                registration.action();
                return true;
            }
        }
        return false;
    }

    bool broken = false;
    QMap<QString, Registration> registrations;
};

} // namespace zavoriz::testing
