#pragma once

#include "settings/athlete_settings/athlete_settings.h"
#include "settings/settings_repository.h"

#include <QFuture>
#include <QObject>

namespace zavoriz {

// athlete_settings.json in the "settings" folder of the settings directory. These functions do
// not catch: a failure (unreadable file, folder that cannot be created) fails the future. They
// run one at a time in the order they are called, so a read sees every write called before it
// and the file ends with the last write.

// The path of the file (the "settings" folder is created when missing).
QString athleteSettingsFilePath(const StorageEnvironment &environment);

// The settings of the file; the defaults when the file is missing or empty (nothing is written).
QFuture<AthleteSettings> loadAthleteSettings(StorageEnvironment environment = StorageEnvironment::system());
// The provider's load: as above, but any failure gives the defaults.
QFuture<AthleteSettings>
loadAthleteSettingsOrDefaults(StorageEnvironment environment = StorageEnvironment::system());
// Writes the whole file, compact JSON, atomically (the earlier file stays when writing fails).
// A file there that does not read as settings is first kept as athlete_settings.json.bak (or
// the next free backup name); when it cannot be kept, nothing is written and the save fails.
QFuture<void> saveAthleteSettings(const AthleteSettings &settings,
                                  StorageEnvironment environment = StorageEnvironment::system());

// Zones from a Garmin export archive: load, replace, save.
QFuture<void> updateHeartRateZonesFromGarmin(std::vector<HeartRateZone> zones, qint64 maxHeartRate,
                                             StorageEnvironment environment = StorageEnvironment::system());
// powerZones becomes the "cycling" set (or the first set), ftp the given FTP, and the whole map
// becomes sessionSpecificPowerZones. An empty map fails before anything is written.
QFuture<void> updatePowerZonesFromGarmin(ZoneSets<PowerZone> zonesBySport, qint64 ftp,
                                         StorageEnvironment environment = StorageEnvironment::system());

// The athlete settings the views show. UI thread; owned by the root view for the window's life.
class AthleteSettingsNotifier final : public QObject {
    Q_OBJECT
public:
    explicit AthleteSettingsNotifier(AthleteSettings settings,
                                     StorageEnvironment environment = StorageEnvironment::system(),
                                     QObject *parent = nullptr);

    const AthleteSettings &settings() const { return m_settings; }

    // An equal record changes nothing. Otherwise the record is taken, listeners are told, and
    // the file is written; a failed write fails the future (the new settings stand).
    QFuture<void> updateSettings(const AthleteSettings &settings);
    // Takes the file's settings again after a change written past the notifier (the zones of an
    // export archive), so views and later saves start from them: listeners are told when they
    // differ, nothing is written. A failed read keeps the settings held and fails the future.
    QFuture<void> reload();

signals:
    void settingsChanged();

private:
    AthleteSettings m_settings;
    StorageEnvironment m_environment;
};

} // namespace zavoriz
