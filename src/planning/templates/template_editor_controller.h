#pragma once

#include "planning/templates/template_editor_host.h"
#include "planning/templates/training_session_template.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace zavoriz {

// The text sent to the assistant instead of the user's message while it edits a template: the
// instructions to call its template tool in editor mode, the current template as JSON and the
// user's request.
QString aiTemplateEditMessageDecorator(const QString &userText, const QString &templateJson);

// The state of the template editor screen: the properties, the phases (each with a key that
// stays with it while it lives, so the screen can keep one phase editor per phase), the tag ids,
// the chat panel and the save. It follows the assistant's editor updates while it lives. The
// host stores the template; an update keeps every field the editor does not edit (planned
// totals, the Garmin workout id, the display unit). UI thread; owned by the editor view.
class TemplateEditorController final : public QObject {
    Q_OBJECT
public:
    struct Phase {
        quint64 key = 0;
        WorkoutStep step;
    };
    struct SaveOutcome {
        bool stored = false;
        TrainingSessionTemplate saved;   // what was handed to the host
        QString error;                   // why the store failed, when it failed with an error
    };
    // Attaches the saved template's tags (the ids of existing tags only); may be unset.
    using TagSaver = std::function<QFuture<void>(const QString &templateId, const QStringList &tagIds)>;

    static constexpr int titleValidationDelayMs = 300;

    TemplateEditorController(std::optional<TrainingSessionTemplate> original, TemplateEditorHost *host,
                             QObject *parent = nullptr);
    ~TemplateEditorController() override;

    bool isEditMode() const { return m_original.has_value(); }
    const std::optional<TrainingSessionTemplate> &original() const { return m_original; }
    const QString &title() const { return m_title; }
    const QString &description() const { return m_description; }
    WorkoutType workoutType() const { return m_workoutType; }
    const QList<Phase> &phases() const { return m_phases; }
    std::vector<WorkoutStep> structure() const;
    const QStringList &tagIds() const { return m_tagIds; }
    bool isSaving() const { return m_saving; }
    const std::optional<QString> &titleError() const { return m_titleError; }
    bool isChatOpen() const { return m_chatOpen; }
    // Off while saving and while the trimmed title is empty (also before it was ever typed).
    bool canSave() const { return !m_saving && !m_title.trimmed().isEmpty(); }
    // Tags change the database at once, so they wait until the template has been saved.
    bool canEditTags() const { return isEditMode(); }
    PlanningSettings planningSettings() const;
    TemplateEditorHost *host() const { return m_host; }

    void setTagSaver(TagSaver saver) { m_tagSaver = std::move(saver); }

    void setTitle(const QString &title);   // validated 300 ms after the last change
    void setDescription(const QString &description);
    void setWorkoutType(WorkoutType type);

    // "New Phase <n + 1>": active, 300 seconds.
    void addPhase();
    // Makes the phase a repetition (its condition, else 3 repetitions) and appends "Sub Phase <k + 1>".
    void addSubPhase(quint64 key);
    void deletePhase(quint64 key);
    // Replaces the phase (a phase deleted meanwhile is not brought back); it gets a new key.
    void updatePhase(quint64 key, const WorkoutStep &step);
    // The phase at `from` moves so that it ends before the phase that was at `to` (to may be
    // the count, the end).
    void reorderPhases(int from, int to);

    void setChatOpen(bool open);
    void addTagId(const QString &tagId);
    void removeTagId(const QString &tagId);

    // Takes over what the assistant rewrote: title, description, type, phases and tag ids.
    void applyAssistantTemplate(const TrainingSessionTemplate &t);
    // The template as now edited, as JSON for the assistant ("{}" when it cannot be made).
    QString currentTemplateJson() const;
    // The template a save stores, at time `now`.
    TrainingSessionTemplate templateForSave(const QDateTime &now) const;
    // Stores the template through the host, then attaches its tags; never fails.
    QFuture<SaveOutcome> save();

signals:
    void titleChanged();
    void descriptionChanged();
    void workoutTypeChanged();
    void phasesChanged();
    void tagIdsChanged();
    void savingChanged();
    void titleErrorChanged();
    void chatOpenChanged();
    // The assistant replaced the editor's content.
    void replacedByAssistant();

private:
    void validateTitle();
    void setSaving(bool saving);
    int indexOf(quint64 key) const;

    std::optional<TrainingSessionTemplate> m_original;
    TemplateEditorHost *m_host = nullptr;
    TagSaver m_tagSaver;
    QString m_title;
    QString m_description;
    WorkoutType m_workoutType = WorkoutType::Run;
    QList<Phase> m_phases;
    quint64 m_nextKey = 1;
    QStringList m_tagIds;
    bool m_saving = false;
    std::optional<QString> m_titleError;
    bool m_chatOpen = false;
    QTimer *m_titleTimer = nullptr;
};

}  // namespace zavoriz
