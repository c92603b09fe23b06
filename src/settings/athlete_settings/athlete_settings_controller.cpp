/*
 * Holds the athlete settings as editable texts and moves them between the card, the file and the
 * notifier. A load fills the texts from m_settings; adding, removing and calculating zones change
 * only the texts; a save parses them back into a record, writes it and then keeps it as
 * m_settings. A speed unit switch writes too, but from m_settings rather than from the texts.
 * Loads and writes finish later, so m_writes counts the writes asked, and a load that was
 * overtaken by one leaves the fields alone.
 */
#include "settings/athlete_settings/athlete_settings_controller.h"

#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/settings_log.h"
#include "utils/then_in.h"

#include <QFuture>

namespace zavoriz {

namespace {

// The settings file code builds its exception texts with QString::toStdString(), which gives
// UTF-8, so decoding them as UTF-8 keeps non-ASCII letters in paths intact.
QString describe(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

AthleteSettingsController::AthleteSettingsController(StorageEnvironment environment, AthleteSettingsNotifier *notifier,
                                                     QObject *parent)
    : QObject(parent), m_environment(environment), m_notifier(notifier)
{
}

const std::vector<ZoneRowTexts> &AthleteSettingsController::rows(ZoneKind kind) const
{
    switch (kind) {
    case ZoneKind::HeartRate:
        return m_heartRateRows;
    case ZoneKind::Pace:
        return m_paceRows;
    // Power leaves the switch and is served by the return below it, which also gives a value
    // outside the enum a valid list to refer to.
    case ZoneKind::Power:
        break;
    }
    return m_powerRows;
}

std::vector<ZoneRowTexts> &AthleteSettingsController::rowsOf(ZoneKind kind)
{
    // Reuses the choice made in rows(), so the two cannot disagree about which list belongs to a
    // kind. Casting const away is allowed because this method is not const and the lists are plain
    // members.
    return const_cast<std::vector<ZoneRowTexts> &>(std::as_const(*this).rows(kind));
}

bool AthleteSettingsController::canCalculateZones() const
{
    const std::optional<qint64> value = tryParseInteger(m_maxHeartRate);
    return value && *value > 0;
}

bool AthleteSettingsController::canCalculatePowerZones() const
{
    const std::optional<qint64> value = tryParseInteger(m_ftp);
    return value && *value > 0;
}

void AthleteSettingsController::setRow(ZoneKind kind, size_t index, const ZoneRowTexts &row)
{
    std::vector<ZoneRowTexts> &rows = rowsOf(kind);
    // An index past the end, such as one from a row already removed, is ignored; rows are only
    // ever added through addNewZone().
    if (index < rows.size())
        rows[index] = row;
}

void AthleteSettingsController::onInit()
{
    loadSettings();
}

QFuture<void> AthleteSettingsController::loadSettings()
{
    // Taken before the load is queued and compared when it answers: if the counter went from 2 to
    // 3 in between, the loaded record is older than the one asked to be written.
    const quint64 writes = m_writes;
    return onFailedIn(
        thenIn(loadAthleteSettings(m_environment), this,
               [this, writes](AthleteSettings loaded) {
                   if (writes != m_writes) {
                       // A save or unit switch asked after this load holds newer settings: the
                       // fields keep them. Only a record never loaded is taken, in the current unit.
                       if (!m_settings)
                           m_settings = loaded.withSpeedUnit(m_speedUnit);
                       return;
                   }
                   m_settings = std::move(loaded);
                   initializeFields();
               }),
        this, [this, writes](const std::exception &e) {
            emit message(QStringLiteral("Error"), QStringLiteral("Error loading settings: ") + describe(e),
                         MessageKind::Error);
            // When a write was asked meanwhile and a record is already held, that record stays.
            // Otherwise the defaults stand in, so m_settings is set once a load has failed.
            if (writes == m_writes || !m_settings)
                m_settings = AthleteSettings::defaultSettings(); // the fields keep what they held
        });
}

void AthleteSettingsController::initializeFields()
{
    m_maxHeartRate = m_settings ? QString::number(m_settings->maxHeartRate) : QString();
    m_ftp = m_settings ? QString::number(m_settings->ftp) : QString();
    // An empty heart-rate list stays empty here, unlike the pace and power lists below.
    m_heartRateRows = m_settings ? zoneRows(m_settings->heartRateZones) : std::vector<ZoneRowTexts>();
    // Must be set before the pace rows are filled, because their defaults are made for
    // m_speedUnit.
    m_speedUnit = m_settings ? m_settings->speedUnit : SpeedUnit::Meters;
    m_acuteLoadMetric = m_settings ? m_settings->acuteLoadMetric : std::nullopt;
    m_chronicLoadMetric = m_settings ? m_settings->chronicLoadMetric : std::nullopt;
    // Defaults fill empty pace and power tables in the card only, until the user saves.
    const bool hasPace = m_settings && !m_settings->paceZones.empty();
    m_paceRows =
        zoneRows(hasPace ? m_settings->paceZones : AthleteSettings::getDefaultPaceZones(m_speedUnit));
    const bool hasPower = m_settings && !m_settings->powerZones.empty();
    m_powerRows = zoneRows(hasPower ? m_settings->powerZones : AthleteSettings::getDefaultPowerZones());
}

void AthleteSettingsController::addNewZone(ZoneKind kind)
{
    switch (kind) {
    case ZoneKind::HeartRate:
        m_heartRateRows.push_back(newHeartRateZoneRow());
        break;
    case ZoneKind::Pace:
        m_paceRows.push_back(newPaceZoneRow());
        break;
    case ZoneKind::Power:
        m_powerRows.push_back(newPowerZoneRow());
        break;
    }
    emit updated();
}

void AthleteSettingsController::removeZone(ZoneKind kind, size_t index)
{
    std::vector<ZoneRowTexts> &rows = rowsOf(kind);
    // Erasing at or past the end would be undefined behaviour, so such an index changes nothing
    // and sends no signal.
    if (index >= rows.size())
        return;
    rows.erase(rows.begin() + ptrdiff_t(index));
    emit updated();
}

void AthleteSettingsController::calculateAutomaticZones()
{
    const std::optional<qint64> max = tryParseInteger(m_maxHeartRate);
    if (!max) {
        emit message(QStringLiteral("Error"), QStringLiteral("Please enter a valid maximum heart rate"),
                     MessageKind::Error);
        return;
    }
    m_heartRateRows = zoneRows(automaticHeartRateZones(*max));
    emit updated();
}

void AthleteSettingsController::calculateAutomaticPowerZones()
{
    const std::optional<qint64> ftp = tryParseInteger(m_ftp);
    if (!ftp || *ftp < 1) {
        emit message(QStringLiteral("Error"), QStringLiteral("Please enter a valid FTP"), MessageKind::Error);
        return;
    }
    // The zones are percentages of the FTP, so the rows come out the same for an FTP of 200 or
    // 300; the number is only checked, not used.
    m_powerRows = zoneRows(AthleteSettings::getDefaultPowerZones());
    emit updated();
}

QFuture<void> AthleteSettingsController::setSpeedUnit(SpeedUnit unit)
{
    QFuture<void> written = QtFuture::makeReadyFuture();
    if (unit == m_speedUnit)
        return written;
    // The old unit is still needed after m_speedUnit has changed: a pace of 5.0 minutes per
    // kilometre is 5.0 × 1.609344 = 8.04672 minutes per mile.
    const SpeedUnit from = m_speedUnit;
    m_speedUnit = unit;
    m_paceRows = m_paceRows.empty() ? zoneRows(AthleteSettings::getDefaultPaceZones(unit))
                                    : convertPaceRows(std::move(m_paceRows), from, unit);
    // Without a record there is nothing to write: only the fields switch, and the ready future is
    // returned.
    if (m_settings) {
        // The file gets the unit with the zones as last loaded or saved, not the edited texts.
        m_settings = m_settings->withSpeedUnit(unit);
        // The record is switched before the write has finished and a failure is only logged, so
        // m_settings and the card keep the new unit either way.
        written = ifFailed(write(*m_settings), [](const std::exception &e) {
            settingslog::error("Athlete", "Error saving the speed unit: " + describe(e));
        });
    }
    emit updated();
    return written;
}

QFuture<void> AthleteSettingsController::write(const AthleteSettings &settings)
{
    // Counted when the write is asked, not when it ends, so a load that answers while the write is
    // still waiting already sees it.
    ++m_writes;
    // The callback runs after the write, when the caller's reference may be gone, so it holds its
    // own copy. The QPointer turns null if the notifier is destroyed first.
    return thenIn(saveAthleteSettings(settings, m_environment), this, [this, settings] {
        // The notifier writes the file again only when it held other settings.
        if (m_notifier)
            m_notifier->updateSettings(settings);
    });
}

AthleteSettings AthleteSettingsController::buildSettings() const
{
    AthleteSettings s;
    s.maxHeartRate = parseInteger(m_maxHeartRate);
    s.ftp = parseInteger(m_ftp);
    s.heartRateZones = heartRateZonesFromRows(m_heartRateRows);
    s.paceZones = paceZonesFromRows(m_paceRows);
    s.powerZones = powerZonesFromRows(m_powerRows);
    s.speedUnit = m_speedUnit;
    // The card has no fields for the zone sets per sport, so they are carried over from the last
    // record; without this a save would write them empty.
    if (m_settings) {
        s.sessionSpecificHeartRateZones = m_settings->sessionSpecificHeartRateZones;
        s.sessionSpecificPaceZones = m_settings->sessionSpecificPaceZones;
        s.sessionSpecificPowerZones = m_settings->sessionSpecificPowerZones;
    }
    s.acuteLoadMetric = m_acuteLoadMetric;
    s.chronicLoadMetric = m_chronicLoadMetric;
    return s;
}

QFuture<void> AthleteSettingsController::saveSettings()
{
    const auto fail = [this](const std::exception &e) {
        emit message(QStringLiteral("Error"), QStringLiteral("Failed to save settings: ") + describe(e),
                     MessageKind::Error);
    };
    AthleteSettings built;
    // Parsing comes before write(), so an unreadable text leaves the file and m_writes untouched.
    // The user gets the message, and the future returned is finished rather than failed.
    try {
        built = buildSettings();
    } catch (const std::exception &e) {
        fail(e);
        return QtFuture::makeReadyFuture();
    }
    return onFailedIn(thenIn(write(built), this,
                             [this, built] {
                                 // Taken only once the write has succeeded: after a failed save
                                 // m_settings still holds the earlier record while the fields keep
                                 // the typed texts.
                                 m_settings = built;
                                 emit message(QStringLiteral("Success"),
                                              QStringLiteral("Settings saved successfully"),
                                              MessageKind::Success);
                             }),
                      this, fail);
}

} // namespace zavoriz

#include "moc_athlete_settings_controller.cpp"
