#pragma once

#include "settings/athlete_settings/athlete_settings.h"
#include "settings/athlete_settings/zone_text.h"

#include <QObject>
#include <QString>

#include <vector>

namespace zavoriz {

// The editable rows of one kind of zones while a zone sheet is open. The sheet edits the texts
// in place (setRow, no notification); adding, removing and calculating rows emit changed().
// Bad texts are reported only when read back: getZones and friends throw
// AthleteSettingsFormatError. UI thread; owned by the page that opened the sheet.
class ZoneEditingNotifier : public QObject {
    Q_OBJECT
public:
    const std::vector<ZoneRowTexts> &rows() const { return m_rows; }
    void setRow(size_t index, const ZoneRowTexts &row);

    void addNewZone();
    void removeZone(size_t index);

signals:
    void changed();

protected:
    explicit ZoneEditingNotifier(ZoneRowTexts newRow, QObject *parent);

    // Returns false when already initialised: a second call keeps the user's edits.
    bool beginInitialize();
    void setRows(std::vector<ZoneRowTexts> rows) { m_rows = std::move(rows); }

private:
    ZoneRowTexts m_newRow;
    std::vector<ZoneRowTexts> m_rows;
    bool m_initialized = false;
};

class HeartRateZoneNotifier final : public ZoneEditingNotifier {
    Q_OBJECT
public:
    explicit HeartRateZoneNotifier(QObject *parent = nullptr);

    const QString &maxHeartRateText() const { return m_maxHeartRate; }
    void setMaxHeartRateText(const QString &text) { m_maxHeartRate = text; }

    void initialize(qint64 maxHeartRate, const std::vector<HeartRateZone> &zones);
    std::vector<HeartRateZone> getZones() const;
    qint64 getMaxHeartRate() const;
    bool canCalculateZones() const;
    void calculateAutomaticZones(); // throws when the maximum heart rate is no whole number

private:
    QString m_maxHeartRate;
};

class PaceZoneNotifier final : public ZoneEditingNotifier {
    Q_OBJECT
public:
    explicit PaceZoneNotifier(QObject *parent = nullptr);

    // The speed unit is not used: pace texts are the same in either unit.
    void initialize(SpeedUnit unit, const std::vector<PaceZone> &zones);
    std::vector<PaceZone> getZones() const;
};

class PowerZoneNotifier final : public ZoneEditingNotifier {
    Q_OBJECT
public:
    explicit PowerZoneNotifier(QObject *parent = nullptr);

    const QString &ftpText() const { return m_ftp; }
    void setFtpText(const QString &text) { m_ftp = text; }

    void initialize(qint64 ftp, const std::vector<PowerZone> &zones);
    std::vector<PowerZone> getZones() const;
    qint64 getFtp() const;
    bool canCalculateZones() const;
    // The default percentage zones; throws when the FTP is no whole number or below 1
    // ("FTP must be greater than 0").
    void calculateAutomaticZones();

private:
    QString m_ftp;
};

} // namespace zavoriz
