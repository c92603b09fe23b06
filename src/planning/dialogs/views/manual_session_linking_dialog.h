#pragma once

#include "common_components/theme/views/application_theme.h"
#include "planning/session_links/session_link.h"
#include "planning/sessions/planned_training_session.h"
#include "training/model/training_session_model.h"

#include <QColor>
#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QWidget>

#include <QPromise>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace zavoriz {

class KitButton;
class PlanningState;

// Links a planned session to the training session in which it was done, or shows the link it
// already has with an "Unlink" button. It reads the candidates and the current link through the
// planning state's linking service and writes through the planning state. Closes itself after a
// link or unlink attempt and reports the outcome in a snackbar. UI thread; shown with the kit's
// dialog.
class ManualSessionLinkingDialog final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Options {
        QString datePattern = QStringLiteral("yyyy-MM-dd");   // the user's date format
        std::function<void()> onChanged;                       // after a stored link or unlink
    };

    ManualSessionLinkingDialog(PlannedTrainingSession plannedSession, PlanningState &planning, Options options,
                               QWidget *parent = nullptr);

    // Shows the dialog over the context's window; completes when it closes.
    static QFuture<void> open(QWidget *context, PlanningState &planning, const PlannedTrainingSession &plannedSession,
                              Options options);

    bool isLoading() const { return m_loading; }
    const std::vector<TrainingSession> &availableSessions() const { return m_available; }
    const std::optional<TrainingSession> &selectedSession() const { return m_selected; }
    const std::optional<ExistingLinkDetails> &existingLinkDetails() const { return m_existing; }
    const std::optional<QString> &notes() const { return m_notes; }
    QString title() const;
    QString description() const;
    KitButton *linkButton() const { return m_link; }
    KitButton *unlinkButton() const { return m_unlink; }
    QPlainTextEdit *notesField() const { return m_notesField; }

    // A tap on a candidate: selects it, or clears the selection when it was selected.
    void toggleCandidate(const QString &trainingSessionId);
    // "Link Sessions" and "Unlink"; the futures give the planning state's answer.
    QFuture<bool> linkSessions();
    QFuture<bool> unlinkSession();

    // "07:05"; "45m", "1h 30m"; "10.46 km" (metres given; empty for 0); "150 bpm avg" (empty for 0).
    static QString timeText(const QDateTime &start);
    static QString durationText(qint64 seconds);
    static QString distanceText(double metres);
    static QString heartRateText(qint64 averageHeartRate);
    // The colour of a session type (any case): shade 400 in a dark theme, 600 in a light one.
    static QColor activityColor(const QString &type, bool dark);
    // The title of the planned session's template, "Unknown" when there is none.
    static QString templateTitle(const PlanningState &planning, const QString &templateId);

    void refreshKitStyle() override;

signals:
    void loaded();   // the link and the candidates are shown
    void finished();

private:
    void load();
    void render();
    // Restyles the candidate cards and the link button after a tap (the cards stay).
    void applySelection();
    void close();
    QWidget *candidateList(QWidget *parent, bool selectable);
    QWidget *emptyMessage(QWidget *parent);
    QWidget *linkCard(QWidget *parent);
    QWidget *sessionCard(const TrainingSession &session, bool selectable, QWidget *parent, bool linked = false);
    void report(QFuture<bool> answer, const QString &success, const QString &failure, const QString &thrown,
                const std::shared_ptr<QPromise<bool>> &promise);

    PlannedTrainingSession m_planned;
    PlanningState &m_planning;
    Options m_options;
    std::vector<TrainingSession> m_available;
    std::optional<TrainingSession> m_selected;
    std::optional<ExistingLinkDetails> m_existing;
    std::optional<QString> m_notes;
    bool m_loading = true;
    bool m_busy = false;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QPlainTextEdit *m_notesField = nullptr;
    std::vector<std::pair<QString, QWidget *>> m_cards;   // candidate id, its card
    KitButton *m_cancel = nullptr;
    KitButton *m_link = nullptr;
    KitButton *m_unlink = nullptr;
};

}  // namespace zavoriz
