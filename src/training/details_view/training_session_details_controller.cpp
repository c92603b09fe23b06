/*
 * Holds the state of a session's details page: the session, what is derived from it (lap colours,
 * available variables, chart data), the athlete's settings and the view choices such as hidden
 * variables, zone bands and the selected time range. onInit computes the derived parts and starts
 * the settings load; setSession repeats this for a newer copy of the session. Setters change a
 * member first and then emit its signal, so a handler reads the new value. Settings arrive
 * asynchronously, and until then speedUnit answers with metres.
 */
#include "training/details_view/training_session_details_controller.h"

#include "settings/athlete_settings/athlete_settings_file.h"
#include "utils/then_in.h"

#include <QPromise>

#include <cmath>
#include <memory>

namespace zavoriz {

// lapHasSamplesOf compares against these exact spellings and answers false for any other name, so
// a variable added here needs a branch there as well.
const QStringList &sessionSampleVariables()
{
    static const QStringList names{QStringLiteral("hr"),       QStringLiteral("speed"),   QStringLiteral("pace"),
                                   QStringLiteral("power"),    QStringLiteral("cadence"), QStringLiteral("distance"),
                                   QStringLiteral("altitude")};
    return names;
}

// Flattens the laps in stored order, sub-session by sub-session. The pointers refer into `session`
// and dangle once it is destroyed or its laps are changed.
std::vector<const Lap *> sessionLaps(const TrainingSession &session)
{
    std::vector<const Lap *> laps;
    for (const TrainingSubSession &sub : session.sessions)
        for (const Lap &lap : sub.laps)
            laps.push_back(&lap);
    return laps;
}

bool lapHasSamplesOf(const Lap &lap, const QString &variable)
{
    if (variable == QLatin1String("hr"))
        return !lap.hrSamples.isEmpty();
    if (variable == QLatin1String("speed"))
        return !lap.speedSamples.isEmpty();
    if (variable == QLatin1String("pace"))
        return !lap.paceSamples.isEmpty();
    if (variable == QLatin1String("power"))
        return !lap.powerSamples.isEmpty();
    if (variable == QLatin1String("cadence"))
        return !lap.cadenceSamples.isEmpty();
    if (variable == QLatin1String("distance"))
        return !lap.distanceSamples.isEmpty();
    if (variable == QLatin1String("altitude"))
        return !lap.altitudeSamples.isEmpty();
    return false;
}

const std::vector<QColor> &lapPalette()
{
    // red, pink, purple, deep purple, indigo, blue, light blue, cyan, teal, green, light green,
    // lime, yellow, amber, orange, deep orange, brown, blue grey
    static const std::vector<QColor> palette{
        QColor(0xFFF44336u), QColor(0xFFE91E63u), QColor(0xFF9C27B0u), QColor(0xFF673AB7u), QColor(0xFF3F51B5u),
        QColor(0xFF2196F3u), QColor(0xFF03A9F4u), QColor(0xFF00BCD4u), QColor(0xFF009688u), QColor(0xFF4CAF50u),
        QColor(0xFF8BC34Au), QColor(0xFFCDDC39u), QColor(0xFFFFEB3Bu), QColor(0xFFFFC107u), QColor(0xFFFF9800u),
        QColor(0xFFFF5722u), QColor(0xFF795548u), QColor(0xFF607D8Bu)};
    return palette;
}

// Returns the first sample in lap order that is close enough, not the nearest one. With one sample
// per second from 0 s, asking for 10 s gives the sample at 6 s: the one at 5 s is 5 whole seconds
// away and is passed over.
std::optional<GeoPosition> findPositionAtTime(const TrainingSession &session, const QDateTime &time)
{
    if (!time.isValid())
        return std::nullopt;
    const qint64 at = time.toMSecsSinceEpoch();
    for (const Lap *lap : sessionLaps(session)) {
        const auto &positions = lap->positionSamples;
        for (size_t i = 0; i < positions.size(); ++i) {
            // "Less than 5 whole seconds": the difference counts in whole seconds, cut towards 0.
            const qint64 wholeSeconds = std::llabs(positions.msecsAt(i) - at) / 1000;
            if (wholeSeconds < 5)
                return positions.entries()[i].second;
        }
    }
    return std::nullopt;
}

TrainingSessionDetailsController::TrainingSessionDetailsController(TrainingSession session,
                                                                   SettingsLoader loadSettings, QObject *parent)
    : QObject(parent), m_session(std::move(session)), m_loadSettings(std::move(loadSettings))
{
    // The qualified name is needed: inside the class, a plain loadAthleteSettings would find the
    // member function, not the free one that reads the settings.
    if (!m_loadSettings)
        m_loadSettings = [] { return zavoriz::loadAthleteSettings(); };
}

SpeedUnit TrainingSessionDetailsController::speedUnit() const
{
    return m_athleteSettings ? m_athleteSettings->speedUnit : SpeedUnit::Meters;
}

void TrainingSessionDetailsController::onInit()
{
    computeLapColors();
    computeAvailableVariables();
    loadAthleteSettings();
    clearSelection();
}

void TrainingSessionDetailsController::computeLapColors()
{
    const size_t count = sessionLaps(m_session).size();
    std::vector<QColor> colors;
    colors.reserve(count);
    // Colours repeat after the 18 of the palette: the lap at index 18 gets red again, like index
    // 0.
    for (size_t i = 0; i < count; ++i)
        colors.push_back(lapPalette()[i % lapPalette().size()]);
    m_lapColors = std::move(colors);
    emit lapColorsChanged();
}

void TrainingSessionDetailsController::computeAvailableVariables()
{
    m_availableVariables = availableSessionVariables(m_session);
    emit availableVariablesChanged();
}

// Built on first use and then shared, so a page that never draws a chart does not pay for it.
// setSession drops the cached pointer, while a chart still holding the old one keeps its data
// alive.
std::shared_ptr<const SessionChartData> TrainingSessionDetailsController::chartData() const
{
    if (!m_chartData)
        m_chartData = makeSessionChartData(m_session);
    return m_chartData;
}

void TrainingSessionDetailsController::setHiddenVariables(const QStringList &hidden)
{
    if (hidden == m_hiddenVariables)
        return;
    m_hiddenVariables = hidden;
    emit hiddenVariablesChanged();
}

// Takes effect once per controller, so defaults that arrive again cannot undo what the user has
// since shown or hidden. The flag is set even when the list equals the current one.
void TrainingSessionDetailsController::applyDefaultHiddenVariables(const QStringList &hidden)
{
    if (m_defaultHiddenApplied)
        return;
    m_defaultHiddenApplied = true;
    setHiddenVariables(hidden);
}

void TrainingSessionDetailsController::loadAthleteSettings()
{
    setLoadingSettings(true);
    // An error from an earlier load is cleared up front, so a reload that succeeds does not leave
    // the old message standing.
    if (!m_settingsError.isEmpty()) {
        m_settingsError.clear();
        emit athleteSettingsErrorChanged();
    }
    // QPromise can only be moved, while the `finish` lambda is copied into the continuation; the
    // shared pointer lets the copies complete the same promise.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_settingsLoaded = done->future();
    QFuture<AthleteSettings> load;
    // A loader can fail by throwing at once or through its future. A throw is wrapped into an
    // already failed future here, so both ways end in the same continuation below.
    try {
        load = m_loadSettings();
    } catch (const std::exception &error) {
        QPromise<AthleteSettings> failed;
        failed.start();
        failed.setException(std::make_exception_ptr(std::runtime_error(error.what())));
        failed.finish();
        load = failed.future();
    }
    // The order matters to observers: settings are in place and announced before the loading flag
    // drops, and m_settingsLoaded finishes last, so whoever waits on it sees the final state.
    // Without loaded settings the defaults are used, which also replaces settings from an earlier
    // load.
    auto finish = [this, done](std::optional<AthleteSettings> settings, const QString &error) {
        if (!error.isEmpty()) {
            m_settingsError = QStringLiteral("Failed to load athlete settings: ") + error;
            emit athleteSettingsErrorChanged();
        }
        m_athleteSettings = settings ? std::move(*settings) : AthleteSettings::defaultSettings();
        emit athleteSettingsChanged();
        setLoadingSettings(false);
        done->finish();
    };
    thenIn(load, this, [finish](QFuture<AthleteSettings> f) {
        try {
            // result() rethrows the exception a failed load stored, which is how the handlers
            // below get its message.
            finish(f.result(), {});
        } catch (const std::exception &error) {
            finish(std::nullopt, QString::fromUtf8(error.what()));
        } catch (...) {
            finish(std::nullopt, QStringLiteral("unknown error"));
        }
    });
}

void TrainingSessionDetailsController::setLoadingSettings(bool loading)
{
    if (m_loadingSettings == loading)
        return;
    m_loadingSettings = loading;
    emit isLoadingAthleteSettingsChanged();
}

void TrainingSessionDetailsController::toggleVariable(const QString &variable)
{
    const bool hidden = m_hiddenVariables.contains(variable);
    // With a single graph the last visible variable cannot be hidden, or the graph would be empty.
    // If hr and speed are available and speed is hidden, `visible` is 1 and toggling hr changes
    // nothing. Hidden names the session has no data for do not enter the count. With multiple
    // graphs there is no such limit.
    if (!m_showMultipleGraphs && !hidden) {
        qsizetype visible = 0;
        for (const QString &v : m_availableVariables)
            if (!m_hiddenVariables.contains(v))
                ++visible;
        if (visible <= 1)
            return;
    }
    if (hidden)
        m_hiddenVariables.removeAll(variable);
    else
        m_hiddenVariables.append(variable);
    emit hiddenVariablesChanged();
    if (hidden)
        return; // showing a variable never turns its bands on
    // Zone bands are drawn for their variable, so hiding it switches its bands off too;
    // setZoneFlag covers the opposite direction.
    if (variable == QLatin1String("hr") && m_showHrZones) {
        m_showHrZones = false;
        emit showHrZonesChanged();
    } else if (variable == QLatin1String("pace") && m_showPaceZones) {
        m_showPaceZones = false;
        emit showPaceZonesChanged();
    } else if (variable == QLatin1String("power") && m_showPowerZones) {
        m_showPowerZones = false;
        emit showPowerZonesChanged();
    }
}

void TrainingSessionDetailsController::toggleMultipleGraphs(bool multiple)
{
    if (m_showMultipleGraphs == multiple)
        return;
    m_showMultipleGraphs = multiple;
    emit showMultipleGraphsChanged();
}

// Shared by the three zone toggles: `flag` refers to the member to change and `changed` is the
// signal that belongs to it.
void TrainingSessionDetailsController::setZoneFlag(bool &flag, bool value, const QString &variable,
                                                   void (TrainingSessionDetailsController::*changed)())
{
    if (flag != value) {
        flag = value;
        emit(this->*changed)();
    }
    // Runs even when the flag already had this value, so asking for bands again brings back a
    // variable hidden in the meantime. Switching bands off leaves the variable's visibility alone.
    if (value && m_hiddenVariables.removeAll(variable) > 0)
        emit hiddenVariablesChanged();
}

void TrainingSessionDetailsController::toggleHRZones(bool show)
{
    setZoneFlag(m_showHrZones, show, QStringLiteral("hr"), &TrainingSessionDetailsController::showHrZonesChanged);
}

void TrainingSessionDetailsController::togglePaceZones(bool show)
{
    setZoneFlag(m_showPaceZones, show, QStringLiteral("pace"), &TrainingSessionDetailsController::showPaceZonesChanged);
}

void TrainingSessionDetailsController::togglePowerZones(bool show)
{
    setZoneFlag(m_showPowerZones, show, QStringLiteral("power"),
                &TrainingSessionDetailsController::showPowerZonesChanged);
}

// Both ends begin at the same time, so a selection that is never moved has zero length.
void TrainingSessionDetailsController::startSelection(const QDateTime &time)
{
    m_isSelecting = true;
    m_selectionStart = time;
    m_selectionEnd = time;
    emit selectionChanged();
}

void TrainingSessionDetailsController::updateSelection(const QDateTime &time)
{
    // Moves that arrive before startSelection or after endSelection are ignored, which keeps a
    // finished range unchanged.
    if (!m_isSelecting)
        return;
    m_selectionEnd = time;
    emit selectionChanged();
}

void TrainingSessionDetailsController::endSelection()
{
    m_isSelecting = false;
    // While selecting, the end may lie before the start, as when dragging backwards. Only here are
    // they put in order: a drag from 10:20 back to 10:05 ends as 10:05 to 10:20.
    if (m_selectionStart && m_selectionEnd && *m_selectionStart > *m_selectionEnd)
        std::swap(m_selectionStart, m_selectionEnd);
    emit selectionChanged();
}

void TrainingSessionDetailsController::clearSelection()
{
    // Noted before the reset, so clearing an already empty selection emits nothing.
    const bool changed = m_selectionStart || m_selectionEnd || m_isSelecting;
    m_selectionStart.reset();
    m_selectionEnd.reset();
    m_isSelecting = false;
    if (changed)
        emit selectionChanged();
}

void TrainingSessionDetailsController::updateCurrentTime(const QDateTime &time)
{
    if (m_currentTime && *m_currentTime == time)
        return;
    m_currentTime = time;
    emit currentTimeChanged();
}

void TrainingSessionDetailsController::setTemplateToShow(std::optional<PlannedWorkoutToShow> shown)
{
    m_templateToShow = std::move(shown);
    emit templateToShowChanged();
}

void TrainingSessionDetailsController::setSession(TrainingSession session)
{
    // An equal session stops here, so neither the selection nor the settings are touched by a
    // refresh that brought nothing new.
    if (session == m_session)
        return;
    m_session = std::move(session);
    // The cached chart data goes before the first signal is emitted; a handler calling chartData()
    // would otherwise get the old session's samples. The selection is cleared because its times
    // belong to the old copy. Hidden variables, zone flags and the shown plan are kept.
    m_chartData.reset();
    clearSelection();
    computeLapColors();
    computeAvailableVariables();
    emit sessionChanged();
    // The newer session was read in the athlete's unit of now (miles or kilometres): the
    // settings are read again so that the units shown beside its figures agree with them.
    loadAthleteSettings();
}

} // namespace zavoriz

#include "moc_training_session_details_controller.cpp"
