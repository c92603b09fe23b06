/*
 * Loads the athlete settings asynchronously and, when they arrive, registers a notifier built from
 * them. The notifier gets the same storage the settings were read from.
 */
#include "app/views/athlete_settings_provider.h"

#include "core/service_registry.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "utils/when_done.h"

namespace zavoriz {

AthleteSettingsProvider::AthleteSettingsProvider(ServiceRegistry &registry, StorageEnvironment storage, QObject *parent)
    : QObject(parent), m_registry(registry), m_storage(std::move(storage))
{
}

void AthleteSettingsProvider::provide(std::function<void()> ready)
{
    const StorageEnvironment storage = m_storage;
    whenDone(loadAthleteSettingsOrDefaults(storage), this, [this, storage, ready](const AthleteSettings &settings) {
        // Registered before ready runs, so code started by ready can already find the notifier.
        m_registry.registerNow<AthleteSettingsNotifier>(std::make_shared<AthleteSettingsNotifier>(settings, storage));
        if (ready)
            ready();
    });
}

} // namespace zavoriz

#include "moc_athlete_settings_provider.cpp"
