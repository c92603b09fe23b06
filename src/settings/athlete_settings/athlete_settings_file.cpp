/*
 * Reads and writes athlete_settings.json through tasks on one serial queue. Each task works on the
 * file with loadNow() and saveNow(), which throw on failure, and the exception then fails the
 * future unless the task turns it into defaults. The two zone updates read and save inside a
 * single task, so no other queued write can come between. AthleteSettingsNotifier sits on top: it
 * holds a record in memory and signals when updateSettings() or reload() brings a different one.
 */
#include "settings/athlete_settings/athlete_settings_file.h"

#include "settings/background_task.h"
#include "settings/settings_log.h"
#include "utils/atomic_file.h"
#include "utils/bounded_file_read.h"
#include "utils/then_in.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zavoriz {

namespace {

// Every read and write of the file runs here, one at a time in the order asked: a write asked
// later never lands under an earlier one (the editor and the notifier both write the file), and
// a read sees every write asked before it.
SerialTaskQueue &fileQueue()
{
    // Created on the first call and shared by every caller, so tasks for different storage
    // environments also wait for each other.
    static SerialTaskQueue queue;
    return queue;
}

QString settingsFolder(const StorageEnvironment &environment)
{
    // The stored settings are read again on each call, so the folder follows the settings
    // directory they currently give. Loading comes through here too and therefore also creates the
    // folder.
    const QString folder =
        settingsDirectoryFor(readStoredSettings(environment), environment) + QStringLiteral("/settings");
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw DirectoryError(QStringLiteral("Cannot create the folder %1").arg(folder).toStdString());
    return folder;
}

AthleteSettings loadNow(const StorageEnvironment &environment)
{
    const QString path = athleteSettingsFilePath(environment);
    // Zones and a few switches: a few KB.
    constexpr qint64 kMaxAthleteSettingsBytes = qint64(1) << 20;
    const BoundedFileRead read = readFileUpTo(path, kMaxAthleteSettingsBytes);
    // Tested before the general failure check, because a file that was never written means
    // defaults, not an error.
    if (read.status == BoundedFileRead::Status::Missing)
        return AthleteSettings::defaultSettings();
    if (!read.ok())
        throw std::runtime_error(read.error.toStdString());
    const QByteArray &text = read.bytes;
    // Empty text is not valid JSON and would fail in the parser, so it is answered first.
    if (text.isEmpty())
        return AthleteSettings::defaultSettings();
    QString error;
    const std::optional<Value> json = Value::parseJson(text, &error);
    // Both places are filled by one arg() call, so a "%2" that happens to be in the path is not
    // replaced by the error text.
    if (!json)
        throw AthleteSettingsFormatError(
            QStringLiteral("%1 is not valid JSON: %2").arg(path, error).toStdString());
    // Text such as [] or 5 is valid JSON but has no keys to read, so it is refused here.
    if (!json->isMap())
        throw AthleteSettingsFormatError(
            QStringLiteral("%1 does not hold a JSON object").arg(path).toStdString());
    return AthleteSettings::fromMap(*json);
}

// A file there that does not read as settings (the provider then holds the defaults) is kept
// beside it before a save replaces it, so what the athlete had is never lost; when it cannot be
// kept, nothing is written.
void keepUnreadableFile(const StorageEnvironment &environment, const QString &path)
{
    if (!QFileInfo(path).isFile())
        return;
    // The test is a full load, so whatever loadNow() accepts needs no backup. That includes an
    // empty file, which reads as the defaults.
    try {
        (void)loadNow(environment);
        return;
    } catch (const std::exception &unreadable) {
        const QString backup = freeBackupPath(path);
        // QFile::copy() does not overwrite an existing file, so an earlier backup survives. The
        // exception thrown on failure leaves this handler and stops saveNow() before it writes.
        if (!QFile::copy(path, backup))
            throw std::runtime_error(
                QStringLiteral("Could not keep the unreadable file %1 as %2; not writing over it")
                    .arg(path, backup)
                    .toStdString());
        settingslog::warning("Settings", QStringLiteral("%1 did not read (%2); kept it as %3 before saving")
                                             .arg(path, QString::fromUtf8(unreadable.what()), backup));
    }
}

void saveNow(const AthleteSettings &settings, const StorageEnvironment &environment)
{
    const QByteArray text = settings.toMap().toJsonText(); // encoded before the file is touched
    const QString path = settingsFolder(environment) + QStringLiteral("/athlete_settings.json");
    // Must come before the write, which replaces the only copy of the old content.
    keepUnreadableFile(environment, path);
    // Failure comes back as a text, empty on success; it is turned into an exception so that the
    // future fails.
    const QString error = writeFileAtomically(path, text);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

} // namespace

QString athleteSettingsFilePath(const StorageEnvironment &environment)
{
    return settingsFolder(environment) + QStringLiteral("/athlete_settings.json");
}

QFuture<AthleteSettings> loadAthleteSettings(StorageEnvironment environment)
{
    return runInQueue(fileQueue(), [environment] { return loadNow(environment); });
}

QFuture<AthleteSettings> loadAthleteSettingsOrDefaults(StorageEnvironment environment)
{
    return runInQueue(fileQueue(), [environment] {
        try {
            return loadNow(environment);
        } catch (const std::exception &) {
            // The file itself is left as it is; if it cannot be read, the next save still finds it
            // and keeps a backup.
            return AthleteSettings::defaultSettings();
        }
    });
}

QFuture<void> saveAthleteSettings(const AthleteSettings &settings, StorageEnvironment environment)
{
    return runInQueue(fileQueue(), [settings, environment] { saveNow(settings, environment); });
}

QFuture<void> updateHeartRateZonesFromGarmin(std::vector<HeartRateZone> zones, qint64 maxHeartRate,
                                             StorageEnvironment environment)
{
    // Calls loadNow() and saveNow() directly: the queue runs one task at a time, so waiting here
    // for another task of the same queue would never end. If the load throws, nothing is saved and
    // the file stays as it was.
    return runInQueue(fileQueue(), [zones = std::move(zones), maxHeartRate, environment] {
        AthleteSettings::Changes changes;
        changes.heartRateZones = zones;
        changes.maxHeartRate = maxHeartRate;
        saveNow(loadNow(environment).copyWith(changes), environment);
    });
}

QFuture<void> updatePowerZonesFromGarmin(ZoneSets<PowerZone> zonesBySport, qint64 ftp,
                                         StorageEnvironment environment)
{
    return runInQueue(fileQueue(), [zonesBySport = std::move(zonesBySport), ftp, environment] {
        // Checked first because chosen would otherwise be the end iterator, which must not be
        // dereferenced below.
        if (zonesBySport.empty())
            throw AthleteSettingsFormatError("No power zones to update from");
        const AthleteSettings current = loadNow(environment);
        // Starts at the first set and moves only on an exact, case-sensitive match: running,
        // cycling gives cycling, while running, swimming gives running.
        auto chosen = zonesBySport.begin();
        for (auto it = zonesBySport.begin(); it != zonesBySport.end(); ++it) {
            if (it->first == QLatin1String("cycling")) {
                chosen = it;
                break;
            }
        }
        AthleteSettings::Changes changes;
        changes.powerZones = chosen->second;
        changes.ftp = ftp;
        changes.sessionSpecificPowerZones = zonesBySport;
        saveNow(current.copyWith(changes), environment);
    });
}

AthleteSettingsNotifier::AthleteSettingsNotifier(AthleteSettings settings, StorageEnvironment environment,
                                                 QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_environment(environment)
{
}

QFuture<void> AthleteSettingsNotifier::updateSettings(const AthleteSettings &settings)
{
    // An equal record gets a finished future without going through the queue, so it does not wait
    // for pending file work.
    if (settings == m_settings) {
        QPromise<void> done;
        done.start();
        done.finish();
        return done.future();
    }
    // Set before the signal, so a listener that calls settings() already gets the new record.
    m_settings = settings;
    emit settingsChanged();
    return saveAthleteSettings(settings, m_environment);
}

QFuture<void> AthleteSettingsNotifier::reload()
{
    return thenIn(loadAthleteSettings(m_environment), this, [this](const AthleteSettings &loaded) {
        // Compared when the read answers, with the record held at that moment, not the one held
        // when reload() was called.
        if (loaded == m_settings)
            return;
        m_settings = loaded;
        emit settingsChanged();
    });
}

} // namespace zavoriz

#include "moc_athlete_settings_file.cpp"
