#pragma once

#include "settings/settings_repository.h"

#include <QObject>

#include <functional>

namespace zavoriz {

class ServiceRegistry;

// Provides the athlete settings to every page: loads the stored ones (the defaults when there are
// none or they cannot be read) and registers the AthleteSettingsNotifier. UI thread; owned by the
// root view.
class AthleteSettingsProvider final : public QObject {
    Q_OBJECT
public:
    AthleteSettingsProvider(ServiceRegistry &registry, StorageEnvironment storage, QObject *parent = nullptr);

    // `ready` runs once the notifier is registered.
    void provide(std::function<void()> ready);

private:
    ServiceRegistry &m_registry;
    StorageEnvironment m_storage;
};

} // namespace zavoriz
