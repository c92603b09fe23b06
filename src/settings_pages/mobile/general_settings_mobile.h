#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QString>
#include <QWidget>

namespace zavoriz {

class IosSettingsListTile;
class IosSettingsScrollView;
class SettingsController;

// The general settings of the mobile layout: the storage location, the iCloud backup frequency
// (only with iCloud Drive) and the date format as grouped rows. A tap opens a picker with the
// desktop page's choices and hands the choice to the settings controller; the rows follow the
// controller's settings. UI thread.
class GeneralSettingsMobile final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit GeneralSettingsMobile(SettingsController &controller, QWidget *parent = nullptr);

    // The values the rows show: "Local Storage", "After Sync", "2024-03-21 14:30"; the
    // frequency is empty while its section is hidden.
    QString storageText() const;
    QString backupFrequencyText() const;
    QString dateFormatText() const;
    bool isBackupSectionShown() const;
    bool isICloudFooterShown() const;

    // The rows' actions.
    void pickStorage();
    void pickBackupFrequency();
    void pickDateFormat();

    void refreshKitStyle() override { render(); }

private:
    void render();

    SettingsController &m_controller;
    IosSettingsScrollView *m_scroll = nullptr;
};

} // namespace zavoriz
