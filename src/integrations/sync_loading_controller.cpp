/*
 * Holds what the user interface shows about synchronisations: the running integrations, a progress
 * entry per domain, a status number and the last sync time. A run calls startSync, then
 * setSyncStatus and updateSyncProgress as it advances, and finally finishSync, which settles open
 * entries and stores the time if the run succeeded. onInit loads the stored times. Changes are
 * announced by signals, and errors from the preferences are logged instead of passed on.
 */
#include "integrations/sync_loading_controller.h"

#include "providers/apple_health/apple_health_last_sync.h"
#include "platform/preferences_store.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"

#include <exception>

namespace zavoriz {

namespace {

Logger syncProgressLog()
{
    return getLogger(QStringLiteral("sync"));
}

// Rethrows to reach the message. An exception not derived from std::exception has no what(), hence
// the fixed text. The error must not be null.
QString describeProgressError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString thingsOf(DomainType type)
{
    switch (type) {
    case DomainType::Training:
        return QStringLiteral("training sessions");
    case DomainType::Sleep:
        return QStringLiteral("sleep records");
    case DomainType::Activity:
        return QStringLiteral("activity summaries");
    case DomainType::Sensing:
        return QStringLiteral("sensing records");
    case DomainType::Stress:
        // Stress leaves the switch and takes the return below, which also gives the function a
        // value for anything outside the listed cases.
        break;
    }
    return QStringLiteral("stress records");
}

}  // namespace

QString memberName(SyncDataTypeStatus status)
{
    switch (status) {
    case SyncDataTypeStatus::InProgress:
        return QStringLiteral("inProgress");
    case SyncDataTypeStatus::Completed:
        return QStringLiteral("completed");
    case SyncDataTypeStatus::Failed:
        break;
    }
    return QStringLiteral("failed");
}

QString toString(SyncDataTypeStatus status)
{
    return QStringLiteral("SyncDataTypeStatus.") + memberName(status);
}

QString SyncDataTypeProgress::getDisplayText() const
{
    // With count 1 and total 3 this is "1/3", giving "Syncing sleep records (1/3)". Without a
    // total it is just "1". The failure text leaves the number out.
    const QString n = totalCount ? QStringLiteral("%1/%2").arg(count).arg(*totalCount) : QString::number(count);
    const QString things = thingsOf(type);
    switch (status) {
    case SyncDataTypeStatus::InProgress:
        return QStringLiteral("Syncing %1 (%2)").arg(things, n);
    case SyncDataTypeStatus::Completed:
        return QStringLiteral("%1 %2 synced").arg(n, things);
    case SyncDataTypeStatus::Failed:
        break;
    }
    return things + QStringLiteral(" sync failed");
}

// Saving and loading both build their key here. A changed suffix would leave times that are
// already stored unread.
QString lastSyncKey(const QString &integrationName)
{
    return integrationName + QStringLiteral("_last_sync");
}

SyncLoadingController::SyncLoadingController(PreferencesStore &preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences)
{
}

bool SyncLoadingController::isSyncingIntegration(const QString &name) const
{
    for (const AvailableIntegration &entry : m_syncingIntegrations) {
        if (entry.name == name)
            return true;
    }
    return false;
}

std::optional<QDateTime> SyncLoadingController::lastSyncTime(const QString &name) const
{
    // A name that was not loaded and a name loaded without a stored time both give nullopt.
    const auto it = m_lastSyncTimes.find(name);
    return it == m_lastSyncTimes.end() ? std::nullopt : it->second;
}

// Returns a copy, with the domains in the order of their first report.
QList<SyncDataTypeProgress> SyncLoadingController::progress(const QString &name) const
{
    for (const auto &[key, entries] : m_syncProgress) {
        if (key == name)
            return QList<SyncDataTypeProgress>(entries.begin(), entries.end());
    }
    return {};
}

std::optional<SyncDataTypeProgress> SyncLoadingController::progress(const QString &name, DomainType domain) const
{
    for (const SyncDataTypeProgress &entry : progress(name)) {
        if (entry.type == domain)
            return entry;
    }
    return std::nullopt;
}

QList<QPair<QString, QList<SyncDataTypeProgress>>> SyncLoadingController::getAllSyncProgress() const
{
    QList<QPair<QString, QList<SyncDataTypeProgress>>> all;
    for (const auto &[name, entries] : m_syncProgress) {
        // A list is empty between startSync and the first report. Such integrations are left out.
        if (!entries.empty())
            all.append({name, QList<SyncDataTypeProgress>(entries.begin(), entries.end())});
    }
    return all;
}

void SyncLoadingController::onInit()
{
    // refreshLastSyncTimestamp absorbs its own read errors, so one unreadable time does not stop
    // the others from loading. This catch takes what is thrown outside that.
    try {
        for (const AvailableIntegration &entry : availableIntegrations())
            refreshLastSyncTimestamp(entry);
    } catch (...) {
        syncProgressLog().warning(QStringLiteral("Failed to load last sync timestamps: ") +
                                  describeProgressError(std::current_exception()));
    }
}

// Each start appends one entry and each finish removes one, so the calls must come in pairs. The
// old progress list is emptied but kept, which preserves the integration's place in the order.
void SyncLoadingController::startSync(const AvailableIntegration &entry)
{
    setSyncing(true);
    m_syncingIntegrations.append(entry);
    emit syncingIntegrationsChanged();
    if (DomainProgress *entries = progressOf(entry.name))
        entries->clear();
    else
        m_syncProgress.emplace_back(entry.name, DomainProgress{});
    emit syncProgressChanged(entry.name);
    setSyncStatus(entry.name);
}

void SyncLoadingController::setSyncStatus(const QString &name)
{
    // The counter is shared by all integrations and goes up with each call, so setting the status
    // again for the same name still stores a new number.
    m_syncStatuses.insert(name, ++m_nextStatus);
    emit syncStatusChanged(name);
}

void SyncLoadingController::updateSyncProgress(const QString &name, DomainType domain, int count,
                                               SyncDataTypeStatus status, std::optional<QString> statusMessage,
                                               std::optional<int> totalCount)
{
    // Also works without a preceding startSync, in which case the list is created here.
    DomainProgress *entries = progressOf(name);
    if (!entries) {
        m_syncProgress.emplace_back(name, DomainProgress{});
        entries = &m_syncProgress.back().second;
    }
    const SyncDataTypeProgress report{domain, count, totalCount, status, std::move(statusMessage)};
    bool replaced = false;
    for (SyncDataTypeProgress &entry : *entries) {
        if (entry.type == domain) {
            // The entry is replaced as a whole and in place: there is one per domain, its position
            // stays, and an earlier message or total does not survive.
            entry = report;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        entries->push_back(report);
    emit syncProgressChanged(name);
    emit progressUpdated(name, report);
}

// Ends one integration's run. An entry that is not running removes nothing, but the remaining
// steps still apply.
void SyncLoadingController::finishSync(const AvailableIntegration &entry, bool endedWithoutError)
{
    const qsizetype index = m_syncingIntegrations.indexOf(entry);
    if (index >= 0) {
        m_syncingIntegrations.removeAt(index);
        emit syncingIntegrationsChanged();
    }
    // With two integrations running, the first to finish leaves the syncing flag on.
    if (m_syncingIntegrations.isEmpty())
        setSyncing(false);
    if (m_syncStatuses.remove(entry.name) > 0)
        emit syncStatusChanged(entry.name);
    if (DomainProgress *entries = progressOf(entry.name)) {
        for (SyncDataTypeProgress &progress : *entries) {
            // Failed entries keep their status, so a failure stays visible until the next
            // startSync clears the list.
            if (progress.status == SyncDataTypeStatus::InProgress)
                progress.status = SyncDataTypeStatus::Completed;
        }
        emit syncProgressChanged(entry.name);
    }
    // After a failed run the earlier sync time stays as it was, in memory and in the preferences.
    if (endedWithoutError)
        saveLastSyncTimestamp(entry, QDateTime::currentDateTime());
}

void SyncLoadingController::refreshLastSyncTimestamp(const AvailableIntegration &entry)
{
    std::optional<QDateTime> time;
    try {
        // Three kinds read the key that saveLastSyncTimestamp writes. Apple Health has a reader of
        // its own, and the Zavoriz kind gets no time.
        switch (entry.kind) {
        case IntegrationKind::Polar:
        case IntegrationKind::Garmin:
        case IntegrationKind::Oura:
            if (const std::optional<QString> text = m_preferences.string(lastSyncKey(entry.name)))
                time = parseIsoDateTime(*text);
            break;
        case IntegrationKind::AppleHealth:
            time = readAppleHealthLastSync(m_preferences);
            break;
        case IntegrationKind::Zavoriz:
            break;
        }
    } catch (...) {
        syncProgressLog().warning(QStringLiteral("Failed to get last sync timestamp for %1: %2")
                                      .arg(entry.name, describeProgressError(std::current_exception())));
        // After an error the time is stored as absent, which replaces any value loaded earlier.
        time.reset();
    }
    m_lastSyncTimes[entry.name] = time;
    emit lastSyncTimesChanged();
}

void SyncLoadingController::setSyncing(bool syncing)
{
    // The signal is sent only on a real change, so starting a second integration while one is
    // running does not repeat it.
    if (m_isSyncing == syncing)
        return;
    m_isSyncing = syncing;
    emit isSyncingChanged();
}

// Returns a pointer into m_syncProgress, or null for an unknown name. Use it before the list is
// extended, as that may move the elements.
SyncLoadingController::DomainProgress *SyncLoadingController::progressOf(const QString &name)
{
    for (auto &[key, entries] : m_syncProgress) {
        if (key == name)
            return &entries;
    }
    return nullptr;
}

void SyncLoadingController::saveLastSyncTimestamp(const AvailableIntegration &entry, const QDateTime &time)
{
    try {
        const QString text = formatIsoDateTime(time.toLocalTime());
        // The preferences are written first. If that throws, the time in memory stays unchanged
        // and no signal is sent.
        m_preferences.setString(lastSyncKey(entry.name), text);
        m_lastSyncTimes[entry.name] = time;
        emit lastSyncTimesChanged();
        syncProgressLog().debug(QStringLiteral("Saved last sync timestamp for %1: %2").arg(entry.name, text));
    } catch (...) {
        syncProgressLog().warning(QStringLiteral("Failed to save last sync timestamp for %1: %2")
                                      .arg(entry.name, describeProgressError(std::current_exception())));
    }
}

}  // namespace zavoriz

#include "moc_sync_loading_controller.cpp"
