#pragma once

#include "common_components/theme/views/application_theme.h"
#include "settings/athlete_settings/athlete_settings.h"
#include "settings/settings_repository.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace zavoriz {

class AthleteSettingsNotifier;
class IosSettingsListTile;
class IosSettingsScrollView;

// The athlete settings of the mobile layout: maximum heart rate (with a reset to 190), FTP and
// speed unit as grouped rows changed through small dialogs, and the heart-rate, power and pace
// zones edited in bottom sheets. Everything goes through the athlete settings notifier; without
// one the rows show 180 bpm, 250 W and "/km" and nothing changes. A new speed unit converts the
// pace zones; choosing the same unit changes nothing. UI thread.
class AthleteSettingsMobile final : public QWidget, public KitControl {
    Q_OBJECT
public:
    enum class ZoneSheet { HeartRate, Power, Pace };

    explicit AthleteSettingsMobile(AthleteSettingsNotifier *notifier,
                                   StorageEnvironment environment = StorageEnvironment::system(),
                                   QWidget *parent = nullptr);
    // With the registry's notifier.
    static AthleteSettingsMobile *create();

    // The shown values: "180 bpm", "250 W", "/km".
    QString maxHeartRateText() const;
    QString ftpText() const;
    QString speedUnitText() const;

    // The rows' actions (a tap on the row does the same).
    void editMaxHeartRate();
    void resetMaxHeartRate();
    void editFtp();
    void editSpeedUnit();
    // Completes with true after a save, nothing when dismissed or when there is no notifier.
    QFuture<std::optional<bool>> openZoneSheet(ZoneSheet sheet);

    void refreshKitStyle() override;

private:
    void render();
    AthleteSettings current() const;
    void update(const AthleteSettings &settings);

    QPointer<AthleteSettingsNotifier> m_notifier;
    StorageEnvironment m_environment;
    IosSettingsScrollView *m_scroll = nullptr;
};

} // namespace zavoriz
