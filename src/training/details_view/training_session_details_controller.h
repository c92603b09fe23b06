#pragma once

#include "settings/athlete_settings/athlete_settings.h"
#include "training/components/graph/session_chart_points.h"
#include "training/details_view/planned_workout_to_show.h"
#include "training/model/training_session_model.h"

#include <QColor>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zavoriz {

// The sample variables of a lap, always in this order: "hr", "speed", "pace", "power",
// "cadence", "distance", "altitude".
const QStringList &sessionSampleVariables();

// The laps of a session, sub-session by sub-session and lap by lap; a lap's position in this
// list is its lap index (colours, labels and bands of the chart).
std::vector<const Lap *> sessionLaps(const TrainingSession &session);

// Whether the lap has samples of the variable (one of sessionSampleVariables()).
bool lapHasSamplesOf(const Lap &lap, const QString &variable);

// The lap palette: the 18 primary Material colours (shade 500) in palette order; lap i takes
// colour i modulo 18.
const std::vector<QColor> &lapPalette();

// The route position at a time: the first position sample, in lap and sample order, whose time
// differs from `time` by less than 5 whole seconds (4.9 s matches, 5 s does not).
std::optional<GeoPosition> findPositionAtTime(const TrainingSession &session, const QDateTime &time);

// The shared state of one session's details view: the session, the time under the chart's
// cursor, the range selection, the plotted variables and chart mode, the zone bands, the lap
// colours, the athlete settings (units and zones) and the planned template shown under the
// header. The details view registers one per session id; the chart, map, laps table and header
// find it there. UI thread.
class TrainingSessionDetailsController final : public QObject {
    Q_OBJECT
public:
    // Reads the athlete settings; the default reads athlete_settings.json of the app directory.
    using SettingsLoader = std::function<QFuture<AthleteSettings>()>;

    explicit TrainingSessionDetailsController(TrainingSession session, SettingsLoader loadSettings = {},
                                              QObject *parent = nullptr);

    const TrainingSession &session() const { return m_session; }
    const std::optional<QDateTime> &currentTime() const { return m_currentTime; }
    const std::vector<QColor> &lapColors() const { return m_lapColors; }
    const std::optional<AthleteSettings> &athleteSettings() const { return m_athleteSettings; }
    bool isLoadingAthleteSettings() const { return m_loadingSettings; }
    const QString &athleteSettingsError() const { return m_settingsError; }
    const QStringList &hiddenVariables() const { return m_hiddenVariables; }
    bool showHrZones() const { return m_showHrZones; }
    bool showPaceZones() const { return m_showPaceZones; }
    bool showPowerZones() const { return m_showPowerZones; }
    bool showMultipleGraphs() const { return m_showMultipleGraphs; }
    const QStringList &availableVariables() const { return m_availableVariables; }
    const std::optional<PlannedWorkoutToShow> &templateToShow() const { return m_templateToShow; }
    const std::optional<QDateTime> &selectionStart() const { return m_selectionStart; }
    const std::optional<QDateTime> &selectionEnd() const { return m_selectionEnd; }
    bool isSelecting() const { return m_isSelecting; }
    bool hasSelection() const { return m_selectionStart && m_selectionEnd; }
    bool hasAnySamples() const { return m_session.hasAnySamples(); }
    // The speed unit of the loaded settings; meters while none are loaded.
    SpeedUnit speedUnit() const;
    // The chart points of the session, worked out at the first call after each session change
    // and shared by every chart of the page.
    std::shared_ptr<const SessionChartData> chartData() const;

    // Run once by the registry: lap colours, available variables, the settings load (not
    // awaited) and an empty selection. The returned future ends with the settings load.
    void onInit();
    QFuture<void> settingsLoaded() const { return m_settingsLoaded; }

    void toggleVariable(const QString &variable);
    // Replaces the hidden variables.
    void setHiddenVariables(const QStringList &hidden);
    // The chart's default choice of variables, taken once in the controller's life: a later
    // chart of the same session (its page opened again) keeps what the athlete chose since.
    void applyDefaultHiddenVariables(const QStringList &hidden);
    void toggleMultipleGraphs(bool multiple);
    void toggleHRZones(bool show);
    void togglePaceZones(bool show);
    void togglePowerZones(bool show);
    void startSelection(const QDateTime &time);
    void updateSelection(const QDateTime &time);
    void endSelection();
    void clearSelection();
    void updateCurrentTime(const QDateTime &time);
    void setTemplateToShow(std::optional<PlannedWorkoutToShow> shown);
    // A newer version of the same session (re-imported, notes edited): shown from now on, with
    // the lap colours and variables worked out again and the selection cleared.
    void setSession(TrainingSession session);

signals:
    void sessionChanged();
    void currentTimeChanged();
    void lapColorsChanged();
    void athleteSettingsChanged();
    void isLoadingAthleteSettingsChanged();
    void athleteSettingsErrorChanged();
    void hiddenVariablesChanged();
    void showHrZonesChanged();
    void showPaceZonesChanged();
    void showPowerZonesChanged();
    void showMultipleGraphsChanged();
    void availableVariablesChanged();
    void templateToShowChanged();
    void selectionChanged(); // selectionStart, selectionEnd or isSelecting

private:
    void computeLapColors();
    void computeAvailableVariables();
    void loadAthleteSettings();
    void setLoadingSettings(bool loading);
    void setZoneFlag(bool &flag, bool value, const QString &variable, void (TrainingSessionDetailsController::*changed)());

    TrainingSession m_session;
    SettingsLoader m_loadSettings;
    std::optional<QDateTime> m_currentTime;
    std::vector<QColor> m_lapColors;
    std::optional<AthleteSettings> m_athleteSettings;
    bool m_loadingSettings = true;
    QString m_settingsError;
    QStringList m_hiddenVariables;
    bool m_defaultHiddenApplied = false;
    bool m_showHrZones = false;
    bool m_showPaceZones = false;
    bool m_showPowerZones = false;
    bool m_showMultipleGraphs = false;
    QStringList m_availableVariables;
    std::optional<PlannedWorkoutToShow> m_templateToShow;
    std::optional<QDateTime> m_selectionStart;
    std::optional<QDateTime> m_selectionEnd;
    bool m_isSelecting = false;
    QFuture<void> m_settingsLoaded;
    mutable std::shared_ptr<const SessionChartData> m_chartData;
};

} // namespace zavoriz
