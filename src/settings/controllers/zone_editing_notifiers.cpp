/*
 * Keeps heart-rate, pace and power zones as texts while they are edited and parses them only on
 * request. The first initialize fills the rows from stored zones, edits then change the texts, and
 * getZones reads them back. The heart-rate and power notifiers also hold the maximum heart rate or
 * the FTP as text, which must parse before the automatic calculation replaces the rows.
 */
#include "settings/controllers/zone_editing_notifiers.h"

namespace zavoriz {

ZoneEditingNotifier::ZoneEditingNotifier(ZoneRowTexts newRow, QObject *parent)
    : QObject(parent), m_newRow(std::move(newRow))
{
}

void ZoneEditingNotifier::setRow(size_t index, const ZoneRowTexts &row)
{
    // An index past the end is ignored, for instance one kept from before a row was removed.
    if (index < m_rows.size())
        m_rows[index] = row;
}

void ZoneEditingNotifier::addNewZone()
{
    m_rows.push_back(m_newRow);
    emit changed();
}

void ZoneEditingNotifier::removeZone(size_t index)
{
    if (index >= m_rows.size())
        return;
    // Later rows move down by one, so an index a view still holds may name another row until it
    // has handled changed().
    m_rows.erase(m_rows.begin() + ptrdiff_t(index));
    emit changed();
}

bool ZoneEditingNotifier::beginInitialize()
{
    if (m_initialized)
        return false;
    // The flag is never lowered again, so the initialize functions must stop on false before they
    // touch a text.
    m_initialized = true;
    return true;
}

HeartRateZoneNotifier::HeartRateZoneNotifier(QObject *parent)
    : ZoneEditingNotifier(newHeartRateZoneRow(), parent)
{
}

void HeartRateZoneNotifier::initialize(qint64 maxHeartRate, const std::vector<HeartRateZone> &zones)
{
    if (!beginInitialize())
        return;
    // Filling emits no changed(), so a view has to read the texts after this call.
    m_maxHeartRate = QString::number(maxHeartRate);
    setRows(zoneRows(zones));
}

std::vector<HeartRateZone> HeartRateZoneNotifier::getZones() const
{
    return heartRateZonesFromRows(rows());
}

qint64 HeartRateZoneNotifier::getMaxHeartRate() const
{
    return parseInteger(m_maxHeartRate);
}

bool HeartRateZoneNotifier::canCalculateZones() const
{
    // Uses the variant that does not throw, so it can be asked while the text is half typed: an
    // empty text, "0" and "-5" give false.
    const std::optional<qint64> value = tryParseInteger(m_maxHeartRate);
    return value && *value > 0;
}

void HeartRateZoneNotifier::calculateAutomaticZones()
{
    // Parsing comes before setRows, so a throw leaves the rows as they were and no signal goes
    // out.
    setRows(zoneRows(automaticHeartRateZones(parseInteger(m_maxHeartRate))));
    emit changed();
}

PaceZoneNotifier::PaceZoneNotifier(QObject *parent) : ZoneEditingNotifier(newPaceZoneRow(), parent) {}

void PaceZoneNotifier::initialize(SpeedUnit, const std::vector<PaceZone> &zones)
{
    if (!beginInitialize())
        return;
    setRows(zoneRows(zones));
}

std::vector<PaceZone> PaceZoneNotifier::getZones() const
{
    return paceZonesFromRows(rows());
}

PowerZoneNotifier::PowerZoneNotifier(QObject *parent) : ZoneEditingNotifier(newPowerZoneRow(), parent) {}

void PowerZoneNotifier::initialize(qint64 ftp, const std::vector<PowerZone> &zones)
{
    if (!beginInitialize())
        return;
    m_ftp = QString::number(ftp);
    setRows(zoneRows(zones));
}

std::vector<PowerZone> PowerZoneNotifier::getZones() const
{
    return powerZonesFromRows(rows());
}

qint64 PowerZoneNotifier::getFtp() const
{
    return parseInteger(m_ftp);
}

bool PowerZoneNotifier::canCalculateZones() const
{
    const std::optional<qint64> value = tryParseInteger(m_ftp);
    return value && *value > 0;
}

void PowerZoneNotifier::calculateAutomaticZones()
{
    // Text that is no number already throws inside parseInteger; this check adds 0 and negative
    // values. Both happen before the rows are replaced.
    if (parseInteger(m_ftp) < 1)
        throw AthleteSettingsFormatError("FTP must be greater than 0");
    // The FTP only permits the calculation and is not passed on: the default zones are
    // percentages, the same for any FTP.
    setRows(zoneRows(AthleteSettings::getDefaultPowerZones()));
    emit changed();
}

} // namespace zavoriz

#include "moc_zone_editing_notifiers.cpp"
