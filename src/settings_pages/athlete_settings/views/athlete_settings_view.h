#pragma once

#include "common_components/theme/views/application_theme.h"
#include "settings/athlete_settings/athlete_settings_controller.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class KitButton;
class ZavorizDenseTextField;

// The desktop editor of the athlete settings: maximum heart rate and heart-rate zones, FTP and
// power zones, the speed unit and pace zones, each table with "Add" and "Save", and "Refresh
// settings". It reads the file when first shown and on "Refresh settings" only, so redrawing
// the page never drops what was typed. The fields edit the controller's texts; the tables are
// rebuilt when the controller reports an update. The controller's messages appear as toasts.
// UI thread.
class AthleteSettingsView final : public QWidget, public KitControl {
    Q_OBJECT
public:
    using ZoneKind = AthleteSettingsController::ZoneKind;

    explicit AthleteSettingsView(AthleteSettingsController &controller, QWidget *parent = nullptr);

    // The fields of one zone row: name, lower, upper, and its remove button.
    struct RowWidgets {
        ZavorizDenseTextField *name = nullptr;
        ZavorizDenseTextField *lower = nullptr;
        ZavorizDenseTextField *upper = nullptr;
        KitButton *remove = nullptr;
    };
    int rowCount(ZoneKind kind) const;
    RowWidgets row(ZoneKind kind, int index) const;
    ZavorizDenseTextField *maxHeartRateField() const { return m_maxHeartRate; }
    ZavorizDenseTextField *ftpField() const { return m_ftp; }
    KitButton *calculateZonesButton() const { return m_calculateZones; }
    KitButton *calculatePowerZonesButton() const { return m_calculatePower; }
    KitButton *addButton(ZoneKind kind) const;
    QList<KitButton *> saveButtons() const { return m_saves; }
    KitButton *kilometresButton() const { return m_kilometres; }
    KitButton *milesButton() const { return m_miles; }
    KitButton *refreshButton() const { return m_refresh; }
    bool isLoading() const { return m_loading; }

    // Reads the file again and refills every field (unsaved edits are dropped).
    void refresh();
    void refreshKitStyle() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildTable(ZoneKind kind);
    void renderTables();
    void renderNumbers();
    void renderUnit();

    AthleteSettingsController &m_controller;
    bool m_loadedOnce = false;
    bool m_loading = false;
    ZavorizDenseTextField *m_maxHeartRate = nullptr;
    ZavorizDenseTextField *m_ftp = nullptr;
    KitButton *m_calculateZones = nullptr;
    KitButton *m_calculatePower = nullptr;
    KitButton *m_kilometres = nullptr;
    KitButton *m_miles = nullptr;
    KitButton *m_refresh = nullptr;
    QList<KitButton *> m_saves;
    QList<KitButton *> m_adds;               // heart rate, pace, power
    QList<QVBoxLayout *> m_tables;           // heart rate, pace, power
    QList<QList<RowWidgets>> m_rows;         // heart rate, pace, power
    QList<QLabel *> m_titles;
    QLabel *m_powerNote = nullptr;
};

} // namespace zavoriz
