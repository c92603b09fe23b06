/*
 * Combines two start-up failures in one notice: a custom folder found unusable and a database that
 * could not be opened. The constructor records the storage setting of this start and begins the
 * opening. Texts and offers are not stored but worked out when asked, from that record, the
 * current settings and the database error. changed() tells a view to read them again.
 */
#include "settings/data_access_notice.h"

#include "settings/settings_provider.h"
#include "utils/when_done.h"

namespace zavoriz {

DataAccessNotice::DataAccessNotice(SettingsNotifier *settings, OpenDatabase openDatabase, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    if (settings) {
        // The folder this run was started with: the one that failed, whatever is chosen later.
        m_startLocation = settings->settings().storageLocation;
        m_startFolder = settings->settings().customDirectoryPath;
        connect(settings, &SettingsNotifier::settingsChanged, this, &DataAccessNotice::changed);
    }
    // Without an opener the notice covers the folder failure alone.
    if (!openDatabase)
        return;
    QFuture<void> opening;
    try {
        opening = openDatabase();
    } catch (...) {
        // The opener can throw instead of returning a failed future; both end up in
        // m_databaseError. No signal is needed here, as nobody can be connected during
        // construction.
        m_databaseError = describeException(std::current_exception());
        return;
    }
    whenSettled(opening, this, [this](std::exception_ptr error, const QFuture<void> &) {
        if (!error)
            return;
        m_databaseError = describeException(error);
        emit changed();
    });
}

QString DataAccessNotice::title() const
{
    // The folder takes precedence when both failures are present; paragraphs() then still adds the
    // database error.
    return folderFailed() ? QStringLiteral("Folder Access Required") : QStringLiteral("Database Unavailable");
}

QStringList DataAccessNotice::paragraphs() const
{
    QStringList lines;
    if (folderFailed())
        lines << QStringLiteral("Zavoriz cannot access your custom storage folder:");
    if (m_databaseError)
        lines << *m_databaseError;
    return lines;
}

std::optional<QString> DataAccessNotice::folder() const
{
    if (!folderFailed())
        return std::nullopt;
    // This is the folder of the start, so it still names the one that failed after another is
    // chosen. A failure without a stored path gives an empty string, not nullopt.
    return m_startFolder.value_or(QString());
}

QString DataAccessNotice::restartText() const
{
    // storageChanged() is false without a notifier, so m_settings is not null past this point.
    if (!isShown() || !storageChanged())
        return {};
    if (m_settings->settings().storageLocation == StorageLocation::DefaultLocation)
        return QStringLiteral("Switched to default storage location. Please restart the app.");
    return QStringLiteral("Please restart the app.");
}

bool DataAccessNotice::offersFolderChoice() const
{
    // isShown() also covers the database error, so with a custom folder in use a failed opening
    // alone is enough for the offer.
    return isShown() && !storageChanged() && m_startLocation == StorageLocation::Custom && m_startFolder &&
           !m_startFolder->isEmpty();
}

void DataAccessNotice::useDefaultLocation()
{
    // The offer is tested again at the time of the call, so a click that arrives after the setting
    // changed runs nothing.
    if (offersFolderChoice() && m_actions.useDefaultLocation)
        m_actions.useDefaultLocation();
}

void DataAccessNotice::reselectFolder()
{
    if (offersFolderChoice() && m_actions.reselectFolder)
        m_actions.reselectFolder();
}

bool DataAccessNotice::folderFailed() const
{
    return m_settings && m_settings->customDirectoryAccessFailed();
}

bool DataAccessNotice::storageChanged() const
{
    if (!m_settings)
        return false;
    const SettingsModel &now = m_settings->settings();
    // Compared with the start, not with the last change: going back to the original location and
    // folder makes this false again, and the restart text disappears.
    return now.storageLocation != m_startLocation || now.customDirectoryPath != m_startFolder;
}

} // namespace zavoriz

#include "moc_data_access_notice.cpp"
