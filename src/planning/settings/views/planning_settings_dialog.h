#pragma once

#include "common_components/theme/views/application_theme.h"
#include "planning/settings/planning_settings.h"
#include "planning/state/planning_notice.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class AthleteSettingsController;
class AthleteSettingsNotifier;
class KitButton;
class ZavorizCheckbox;

// The planner's settings dialog: the FIT-file switch with the export folder and how to copy the
// files onto a watch. Saving keeps the API-export and calendar flags as given, writes the file
// and closes with the saved settings; a failure shows a notice and keeps the dialog open. When
// the athlete-settings page's controller exists, its acute- and chronic-load metrics travel
// with the athlete settings. UI thread.
class PlanningSettingsDialog final : public QWidget, public KitControl {
    Q_OBJECT
public:
    // Writes the settings; answers with what else the save did that the user must hear of (the
    // files written when the FIT export is switched on), told in the one "saved" notice.
    using Saver = std::function<QFuture<QList<PlanningNotice>>(const PlanningSettings &)>;

    struct Services {
        std::optional<QString> appDirectory;                    // from the settings notifier
        Saver save;                                             // savePlanningSettings
        AthleteSettingsNotifier *athleteSettings = nullptr;     // provided above, may be missing
        AthleteSettingsController *athleteController = nullptr; // the registry's, may be missing
    };

    PlanningSettingsDialog(PlanningSettings settings, Services services, QWidget *parent = nullptr);

    // Opens the dialog over `context`; completes with the saved settings, or none when cancelled.
    static QFuture<std::optional<PlanningSettings>> open(QWidget *context, const PlanningSettings &settings,
                                                         Services services);

    bool isFitExportOn() const { return m_fitExport; }
    bool isSaving() const { return m_saving; }
    QString exportPath() const { return m_exportPath; }

    void setFitExport(bool on);
    void save();
    void cancel();
    void refreshKitStyle() override { render(); }
    // The whole body's size, up to the box's 600 by 700: the dialog grows with the export's
    // boxes instead of hiding "Save" below them.
    QSize sizeHint() const override;
    // The height at a width: its wrapped lines counted at that width (the hint's own width is
    // narrower, and its taller lines left an empty band above the buttons).
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // The dialog is done: the saved settings, or none.
    void finished(const std::optional<zavoriz::PlanningSettings> &saved);

private:
    void render();
    void close(const std::optional<PlanningSettings> &saved);

    PlanningSettings m_settings;
    Services m_services;
    QString m_exportPath;
    bool m_fitExport = false;
    bool m_saving = false;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
};

}  // namespace zavoriz
