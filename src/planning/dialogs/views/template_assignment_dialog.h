#pragma once

#include "planning/sessions/planned_training_session.h"
#include "planning/templates/training_session_template.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTimeEdit;
class QVBoxLayout;

namespace zavoriz {

class KitButton;
class PlanningState;

// Puts a template on one day at a chosen time as a new planned session, or changes the time of
// an existing one. With a template given it is fixed; without one the user picks it from the
// planning state's templates. Nothing is stored before "Schedule". The completion callback runs
// after the save or update, whatever its outcome; then the dialog closes and reports the
// outcome in a snackbar. UI thread; shown with the kit's dialog.
class TemplateAssignmentDialog final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QDateTime dateTime;
        std::optional<TrainingSessionTemplate> fixedTemplate;
        std::optional<PlannedTrainingSession> existingSession;
        std::function<void()> onScheduled;
        QString datePattern = QStringLiteral("yyyy-MM-dd");   // the user's date format
    };

    TemplateAssignmentDialog(PlanningState &planning, Options options, QWidget *parent = nullptr);

    // Shows the dialog over the context's window; completes when it closes.
    static QFuture<void> open(QWidget *context, PlanningState &planning, Options options);

    const std::optional<TrainingSessionTemplate> &selectedTemplate() const { return m_selected; }
    QDateTime selectedDateTime() const { return m_selectedDateTime; }
    bool isBusy() const { return m_scheduling; }
    KitButton *scheduleButton() const { return m_schedule; }
    KitButton *cancelButton() const { return m_cancel; }
    // Picks a template of the list, as a click on its row does.
    void selectTemplate(const QString &templateId);
    // Sets the time, as the picker does (seconds 0).
    void setTime(const QTime &time);
    // "Schedule": stores, then closes. The future gives whether it was stored.
    QFuture<bool> scheduleSession();

    static QString description(const QDateTime &date, const QString &pattern);
    // The icon of a workout type: swim, bike, run, strength and walk have their own, every other
    // type shares one generic activity icon.
    static QChar workoutTypeIcon(WorkoutType type);

signals:
    void finished();

private:
    void render();
    void close();
    void finishScheduling(bool stored, bool update);
    QWidget *templateRow(const TrainingSessionTemplate &t, bool fixed);

    PlanningState &m_planning;
    Options m_options;
    std::optional<TrainingSessionTemplate> m_selected;
    QDateTime m_selectedDateTime;
    bool m_scheduling = false;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QTimeEdit *m_time = nullptr;
    KitButton *m_schedule = nullptr;
    KitButton *m_cancel = nullptr;
    QWidget *m_busy = nullptr; // the progress indicator in place of "Schedule" while it runs
};

}  // namespace zavoriz
