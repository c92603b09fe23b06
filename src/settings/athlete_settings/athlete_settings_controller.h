#pragma once

#include "settings/athlete_settings/athlete_settings.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/athlete_settings/zone_text.h"
#include "settings/settings_repository.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

namespace zavoriz {

// The editing state of the desktop athlete settings card: maximum heart rate, FTP, the zone rows
// of the three kinds as editable texts, the speed unit and the load metrics, plus the settings
// last loaded or saved. The view edits the texts in place and calls the commands; outcomes for
// the user go out as message(). What it writes (a save, a unit switch) also goes to the views'
// AthleteSettingsNotifier when there is one, so the mobile pages never write older zones back.
// UI thread; owned by the service registry (it outlives its work).
class AthleteSettingsController final : public QObject {
    Q_OBJECT
public:
    enum class MessageKind { Error, Info, Success };
    enum class ZoneKind { HeartRate, Pace, Power };

    explicit AthleteSettingsController(StorageEnvironment environment = StorageEnvironment::system(),
                                       AthleteSettingsNotifier *notifier = nullptr, QObject *parent = nullptr);

    const std::optional<AthleteSettings> &settings() const { return m_settings; }
    const QString &maxHeartRateText() const { return m_maxHeartRate; }
    const QString &ftpText() const { return m_ftp; }
    const std::vector<ZoneRowTexts> &rows(ZoneKind kind) const;
    SpeedUnit speedUnit() const { return m_speedUnit; }
    const std::optional<QString> &acuteLoadMetric() const { return m_acuteLoadMetric; }
    const std::optional<QString> &chronicLoadMetric() const { return m_chronicLoadMetric; }
    bool canCalculateZones() const;      // the maximum heart rate is a whole number above 0
    bool canCalculatePowerZones() const; // the FTP is a whole number above 0

    // Typing: no update signal.
    void setMaxHeartRateText(const QString &text) { m_maxHeartRate = text; }
    void setFtpText(const QString &text) { m_ftp = text; }
    void setRow(ZoneKind kind, size_t index, const ZoneRowTexts &row);
    void setAcuteLoadMetric(const std::optional<QString> &metric) { m_acuteLoadMetric = metric; }
    void setChronicLoadMetric(const std::optional<QString> &metric) { m_chronicLoadMetric = metric; }

    void onInit();                // starts loadSettings
    // Reads the file and refills every field, unless a save or unit switch was asked meanwhile.
    QFuture<void> loadSettings();
    void addNewZone(ZoneKind kind);
    void removeZone(ZoneKind kind, size_t index);
    void calculateAutomaticZones();
    void calculateAutomaticPowerZones();
    // Switches the unit and writes it to the file at once (the one value saved without "Save"),
    // converting the pace bounds of the rows and of the last saved settings into the new unit.
    // The same unit changes nothing. The returned future is that write; its failure is logged.
    QFuture<void> setSpeedUnit(SpeedUnit unit);
    QFuture<void> saveSettings();

signals:
    void updated(); // rows, unit or calculated values changed: the card redraws
    void message(const QString &title, const QString &text, AthleteSettingsController::MessageKind kind);

private:
    std::vector<ZoneRowTexts> &rowsOf(ZoneKind kind);
    void initializeFields();
    AthleteSettings buildSettings() const; // throws on an unreadable text

    // Writes the settings, then hands them to the notifier; fails as the write fails.
    QFuture<void> write(const AthleteSettings &settings);

    StorageEnvironment m_environment;
    QPointer<AthleteSettingsNotifier> m_notifier;
    std::optional<AthleteSettings> m_settings;
    QString m_maxHeartRate;
    QString m_ftp;
    std::vector<ZoneRowTexts> m_heartRateRows;
    std::vector<ZoneRowTexts> m_paceRows;
    std::vector<ZoneRowTexts> m_powerRows;
    SpeedUnit m_speedUnit = SpeedUnit::Meters;
    std::optional<QString> m_acuteLoadMetric;
    std::optional<QString> m_chronicLoadMetric;
    quint64 m_writes = 0; // writes asked so far: a load answered after a later write is dropped
};

} // namespace zavoriz
