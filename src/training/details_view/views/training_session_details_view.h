#pragma once

#include "common_components/theme/views/application_theme.h"
#include "training/details_view/planned_workout_to_show.h"
#include "training/model/training_session_model.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace zavoriz {

class TrainingSessionDetailsController;
class ZavorizDatabase;

// The page of one training session: the route header, the title and summary, tags, notes and
// detailed metrics, the planned template when one is chosen, the sample chart, the time in
// zones and the laps table. Its state is the controller registered under the session's id
// (made here when none is); a newer version of the session replaces the controller's. UI thread.
class TrainingSessionDetails final : public QWidget {
    Q_OBJECT
public:
    // Makes a block of the page from the session's controller; nullptr leaves it out.
    using SectionFactory = std::function<QWidget *(TrainingSessionDetailsController &, QWidget *parent)>;

    TrainingSessionDetails(const TrainingSession &session, ZavorizDatabase &database,
                           QWidget *parent = nullptr);

    TrainingSessionDetailsController &controller() const { return m_controller; }
    // The labels of the blocks shown, top to bottom ("TRAINING DATA", "LAPS", ...).
    QStringList sectionHeadings() const;

    // Other features put their blocks on the page: the route map of the header and the sample
    // chart of "TRAINING DATA".
    static void setRouteMapFactory(SectionFactory factory);
    static void setSampleChartFactory(SectionFactory factory);
    // The planner draws the graph of the planned workout shown under the summary; without it the
    // block shows the workout's title alone.
    using PlannedWorkoutGraphFactory =
        std::function<QWidget *(const PlannedWorkoutToShow &, QWidget *parent)>;
    static void setPlannedWorkoutGraphFactory(PlannedWorkoutGraphFactory factory);

    // The controller of a session id, made and registered when none is.
    static TrainingSessionDetailsController &controllerFor(const TrainingSession &session);

private:
    void rebuild();
    // The summary figures and the time in zones, which read the athlete settings.
    void showSettingsBlocks();
    void showTemplateBlock();
    QWidget *buildZones(QWidget *parent);

    TrainingSessionDetailsController &m_controller;
    ZavorizDatabase &m_database;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    QPointer<QWidget> m_figures;
    QPointer<QWidget> m_zones;
    QPointer<QWidget> m_template;
};

// Loads a session by id, then shows its page, or a loading, error or not-found state. UI thread.
class TrainingSessionDetailsWithQuery final : public QWidget, public KitControl {
    Q_OBJECT
public:
    TrainingSessionDetailsWithQuery(const QString &sessionId, ZavorizDatabase &database,
                                    QWidget *parent = nullptr);

    enum class State { Loading, Failed, NotFound, Shown };
    State state() const { return m_state; }
    TrainingSessionDetails *details() const { return m_details; }
    // Ends when the load has ended and its state is shown.
    QFuture<void> loaded() const { return m_loaded; }

    // Loads again (the "Retry" button).
    void reload();
    // A loading, error or not-found state is drawn again in the theme's colours.
    void refreshKitStyle() override;

private:
    void showState(State state, const QString &error = {});

    QString m_sessionId;
    ZavorizDatabase &m_database;
    State m_state = State::Loading;
    QString m_error;
    TrainingSessionDetails *m_details = nullptr;
    QWidget *m_body = nullptr;
    quint64 m_request = 0;
    QFuture<void> m_loaded;
};

// Opens a session's page titled by its type, or by id titled "Training Session", through the
// navigator (a page on a mobile-size window, an in-app window otherwise).
void openTrainingSessionDetails(const TrainingSession &session);
void openTrainingSessionDetailsById(const QString &sessionId);

} // namespace zavoriz
