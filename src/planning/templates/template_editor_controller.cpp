/*
 * Holds the editable copy of a training template while the editor is open, and turns it into a
 * stored template or into JSON for the assistant. The constructor loads the original, the setters
 * and phase operations change the copy and signal real changes, and an assistant update overwrites
 * the copy in one go. The original stays untouched throughout: it decides between create and
 * update, and serves as the base for both outputs. Saving is a chain of futures, first the host's
 * store, then the tags, with the saving flag blocking a second save until the chain ends.
 */
#include "planning/templates/template_editor_controller.h"

#include "planning/templates/template_editor_updates.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"
#include "utils/when_done.h"
#include "utils/logging/zavoriz_logger.h"

#include <QPromise>
#include <QTimer>

#include <memory>

namespace zavoriz {
namespace {

Logger editorLogger()
{
    return getLogger(QStringLiteral("TemplateEditor"));
}

// Keeps the first occurrence of each id and the order, so a, b, a gives a, b. addTagId already
// refuses duplicates, but lists taken from the original or the assistant are copied as they come,
// so the save filters again.
QStringList withoutDuplicates(const QStringList &ids)
{
    QStringList unique;
    for (const QString &id : ids)
        if (!unique.contains(id))
            unique.append(id);
    return unique;
}

}  // namespace

QString aiTemplateEditMessageDecorator(const QString &userText, const QString &templateJson)
{
    // The entries are joined with newlines, so an empty QString yields a blank line. The template
    // comes before the request, and both sit between their own tags, which lets the model tell the
    // data from the instructions.
    const QStringList lines{
        QStringLiteral("<extra_instructions>"),
        QStringLiteral("You are helping edit a training template. The current template state is provided below."),
        QString(),
        QStringLiteral("Based on the user's request, call the 'create_training_template' tool with:"),
        QStringLiteral("1. **editor_mode: true** (REQUIRED - this updates the editor instead of creating a new template)"),
        QString(),
        QStringLiteral("IMPORTANT: Always include the complete template structure. If the user asks to modify one phase,"),
        QStringLiteral("include ALL phases in the structure array."),
        QString(),
        QStringLiteral("After calling the tool, respond with a brief, friendly confirmation. Examples:"),
        QStringLiteral("- \"\u2713 Added warm-up phase (600 seconds)\""),
        QStringLiteral("- \"\u2713 Updated main workout to 2000 meters\""),
        QStringLiteral("- \"\u2713 Changed workout type to running\""),
        QStringLiteral("- \"\u2713 Removed cool-down phase\""),
        QStringLiteral("- \"\u2713 Updated title to 'Long Easy Run'\""),
        QString(),
        QStringLiteral("Current template state:"),
        QStringLiteral("<current_template>"),
        templateJson,
        QStringLiteral("</current_template>"),
        QString(),
        QStringLiteral("User request:"),
        QStringLiteral("<user_input>"),
        userText,
        QStringLiteral("</user_input>"),
        QStringLiteral("</extra_instructions>"),
    };
    return lines.join(QLatin1Char('\n'));
}

TemplateEditorController::TemplateEditorController(std::optional<TrainingSessionTemplate> original,
                                                   TemplateEditorHost *host, QObject *parent)
    : QObject(parent), m_original(std::move(original)), m_host(host), m_titleTimer(new QTimer(this))
{
    // Single shot with a precise timer: setTitle restarts it on every change, so validateTitle
    // runs once, after typing has paused for the whole interval.
    m_titleTimer->setTimerType(Qt::PreciseTimer);
    m_titleTimer->setSingleShot(true);
    m_titleTimer->setInterval(titleValidationDelayMs);
    connect(m_titleTimer, &QTimer::timeout, this, &TemplateEditorController::validateTitle);
    // The members are filled directly instead of through the setters, so loading emits no signals
    // and does not start the title timer; a new template therefore shows no title error before the
    // first edit.
    if (m_original) {
        m_title = m_original->title;
        m_description = m_original->description.value_or(QString());
        m_workoutType = m_original->workoutType;
        for (const WorkoutStep &step : m_original->structure)
            m_phases.append(Phase{m_nextKey++, step});
        m_tagIds = m_original->tagIds;
    }
    // The update stream lives as long as the process, so the connection has this as its receiver:
    // Qt then drops it when the controller is destroyed.
    connect(&templateEditorUpdateController(), &TemplateEditorUpdateController::templateUpdated, this,
            &TemplateEditorController::applyAssistantTemplate);
}

TemplateEditorController::~TemplateEditorController() = default;

std::vector<WorkoutStep> TemplateEditorController::structure() const
{
    std::vector<WorkoutStep> steps;
    steps.reserve(size_t(m_phases.size()));
    for (const Phase &p : m_phases)
        steps.push_back(p.step);
    return steps;
}

PlanningSettings TemplateEditorController::planningSettings() const
{
    // Default settings stand in when there is no host, so the view can always ask.
    return m_host ? m_host->planningSettings() : PlanningSettings{};
}

void TemplateEditorController::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
    // Starting a running timer restarts its interval. With changes at 0 ms and 200 ms, validation
    // runs at about 500 ms, not at 300 ms.
    m_titleTimer->start();
}

void TemplateEditorController::validateTitle()
{
    // An empty optional means the title is fine. Comparing with the previous state keeps the
    // signal to real transitions between error and no error.
    std::optional<QString> error;
    if (m_title.trimmed().isEmpty())
        error = QStringLiteral("Please enter a template name");
    if (error == m_titleError)
        return;
    m_titleError = error;
    emit titleErrorChanged();
}

void TemplateEditorController::setDescription(const QString &description)
{
    if (description == m_description)
        return;
    m_description = description;
    emit descriptionChanged();
}

void TemplateEditorController::setWorkoutType(WorkoutType type)
{
    if (type == m_workoutType)
        return;
    m_workoutType = type;
    emit workoutTypeChanged();
}

// Finds the present position of a phase from its key. Positions shift when phases are deleted or
// moved, so callers pass keys; -1 means the phase was deleted or has since been given another key,
// and the callers then do nothing.
int TemplateEditorController::indexOf(quint64 key) const
{
    for (int i = 0; i < m_phases.size(); ++i)
        if (m_phases[i].key == key)
            return i;
    return -1;
}

void TemplateEditorController::addPhase()
{
    WorkoutStep step;
    step.name = QStringLiteral("New Phase %1").arg(m_phases.size() + 1);
    step.intensityClass = IntensityClass::Active;
    step.length = Length{LengthUnit::Second, 300};
    step.type = StepType::Step;
    // Keys come from a counter that only grows, so a key held by a screen element can never come
    // to mean a different phase. The name is derived from the count and is no identity.
    m_phases.append(Phase{m_nextKey++, step});
    emit phasesChanged();
}

void TemplateEditorController::addSubPhase(quint64 key)
{
    const int i = indexOf(key);
    if (i < 0)
        return;
    // This refers to the list element itself. Everything needed from it must be copied into the
    // replacement before the assignment below overwrites it.
    const WorkoutStep &phase = m_phases[i].step;
    // A plain phase has no steps yet and starts from an empty list, so its first child is Sub
    // Phase 1; a phase with two children gets Sub Phase 3.
    std::vector<WorkoutStep> children = phase.steps.value_or(std::vector<WorkoutStep>{});
    WorkoutStep child;
    child.name = QStringLiteral("Sub Phase %1").arg(children.size() + 1);
    child.intensityClass = IntensityClass::Active;
    child.length = Length{LengthUnit::Second, 120};
    children.push_back(child);
    WorkoutStep replaced;
    replaced.name = phase.name;
    replaced.intensityClass = phase.intensityClass;
    replaced.length = phase.length;
    replaced.intensityTarget = phase.intensityTarget;
    replaced.cadenceTarget = phase.cadenceTarget;
    replaced.type = StepType::Repetition;
    replaced.steps = std::move(children);
    replaced.repeatCondition = phase.repeatCondition ? *phase.repeatCondition : RepeatCondition::stepCount(3);
    // The phase gets a new key because its content changed outside its own editor; a caller still
    // holding the old key no longer finds it.
    m_phases[i] = Phase{m_nextKey++, replaced};
    emit phasesChanged();
}

void TemplateEditorController::deletePhase(quint64 key)
{
    const int i = indexOf(key);
    if (i < 0)
        return;
    m_phases.removeAt(i);
    emit phasesChanged();
}

void TemplateEditorController::updatePhase(quint64 key, const WorkoutStep &step)
{
    const int i = indexOf(key);
    if (i < 0)
        return;
    m_phases[i] = Phase{m_nextKey++, step};
    emit phasesChanged();
}

void TemplateEditorController::reorderPhases(int from, int to)
{
    if (from < 0 || from >= m_phases.size() || to < 0 || to > m_phases.size())
        return;
    // Taking the phase out shifts everything behind it down by one, so a target further back has
    // to be lowered first. With A B C D, moving 0 to 2 becomes an insert at 1 and gives B A C D.
    // Moving 0 to 1 becomes 0 to 0, which changes nothing and sends no signal.
    if (from < to)
        --to;
    if (from == to)
        return;
    const Phase moved = m_phases.takeAt(from);
    m_phases.insert(to, moved);
    emit phasesChanged();
}

void TemplateEditorController::setChatOpen(bool open)
{
    if (open == m_chatOpen)
        return;
    m_chatOpen = open;
    emit chatOpenChanged();
}

void TemplateEditorController::addTagId(const QString &tagId)
{
    if (tagId.isEmpty() || m_tagIds.contains(tagId))
        return;
    m_tagIds.append(tagId);
    emit tagIdsChanged();
}

void TemplateEditorController::removeTagId(const QString &tagId)
{
    // removeAll also clears repeated ids that came in with a loaded list, and its count tells
    // whether anything changed.
    if (m_tagIds.removeAll(tagId) > 0)
        emit tagIdsChanged();
}

void TemplateEditorController::applyAssistantTemplate(const TrainingSessionTemplate &t)
{
    editorLogger().debug(QStringLiteral("Template updated from AI: ") + t.title);
    // All fields are assigned before the first signal goes out, so a slot that reads several
    // properties never sees a mix of old and new content. The original is left alone, so in edit
    // mode a later save still updates the same template.
    m_title = t.title;
    m_description = t.description.value_or(QString());
    m_workoutType = t.workoutType;
    m_phases.clear();
    // The counter runs on instead of restarting, so keys of the replaced phases find nothing and
    // late edits from their editors are dropped.
    for (const WorkoutStep &step : t.structure)
        m_phases.append(Phase{m_nextKey++, step});
    m_tagIds = t.tagIds;
    emit titleChanged();
    emit descriptionChanged();
    emit workoutTypeChanged();
    emit phasesChanged();
    emit tagIdsChanged();
    // The setter is bypassed, so the title check has to be started here; it also clears an error
    // left from an earlier empty title.
    m_titleTimer->start();
    emit replacedByAssistant();
}

QString TemplateEditorController::currentTemplateJson() const
{
    const QDateTime now = QDateTime::currentDateTime();
    TrainingSessionTemplate t = m_original.value_or(TrainingSessionTemplate{});
    // A template not yet stored has no id, so the JSON gets a temporary one built from the current
    // time. It is made anew on each call and is not kept for the save.
    if (!m_original)
        t.id = QStringLiteral("temp_%1").arg(now.toMSecsSinceEpoch());
    t.title = m_title;
    t.description = m_description.isEmpty() ? std::nullopt : std::optional<QString>(m_description);
    t.workoutType = m_workoutType;
    t.structure = structure();
    t.structureDisplayUnit = QStringLiteral("meter");
    t.tagIds = m_tagIds;
    if (!t.createdDate.isValid())
        t.createdDate = now;
    // The dates are only filled in where missing, since describing the template to the assistant
    // is not a modification.
    if (!t.modifiedDate)
        t.modifiedDate = now;
    return QString::fromUtf8(t.toJson());
}

TrainingSessionTemplate TemplateEditorController::templateForSave(const QDateTime &now) const
{
    // An update starts from the stored template, so what the editor does not edit stays.
    TrainingSessionTemplate t = m_original.value_or(TrainingSessionTemplate{});
    // A new template gets its id from the time in milliseconds, its creation date and no
    // modification date. An update keeps id and creation date, filling the latter only if invalid,
    // and stamps the modification date.
    if (!m_original) {
        t.id = QStringLiteral("template_%1").arg(now.toMSecsSinceEpoch());
        t.createdDate = now;
        t.modifiedDate.reset();
        t.structureDisplayUnit = QStringLiteral("meter");
    } else {
        if (!t.createdDate.isValid())
            t.createdDate = now;
        t.modifiedDate = now;
    }
    t.title = m_title.trimmed();
    // A description of nothing but spaces is stored as absent, not as an empty text.
    const QString description = m_description.trimmed();
    t.description = description.isEmpty() ? std::nullopt : std::optional<QString>(description);
    t.workoutType = m_workoutType;
    t.structure = structure();
    t.tagIds = withoutDuplicates(m_tagIds);
    return t;
}

void TemplateEditorController::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

QFuture<TemplateEditorController::SaveOutcome> TemplateEditorController::save()
{
    // QPromise can only be moved, while the callbacks below are copied, hence the shared pointer.
    // If the last copy goes away before finish has run, QPromise cancels the future, so waiting
    // code should allow for a future without a result.
    auto promise = std::make_shared<QPromise<SaveOutcome>>();
    promise->start();
    QFuture<SaveOutcome> future = promise->future();
    auto finish = [promise](SaveOutcome outcome) {
        promise->addResult(std::move(outcome));
        promise->finish();
    };
    // A save that cannot start still answers with a finished future: not stored, no error text,
    // and the template as it would have been saved. This also covers a second call during a
    // running save.
    if (!canSave() || !m_host) {
        finish(SaveOutcome{false, templateForSave(QDateTime::currentDateTime())});
        return future;
    }
    setSaving(true);
    // This one snapshot is stored, tagged and reported, so edits made while the store is running
    // do not leak into the outcome.
    const TrainingSessionTemplate t = templateForSave(QDateTime::currentDateTime());
    struct Stored {
        bool ok = false;
        QString error;
    };
    QFuture<bool> answer = isEditMode() ? m_host->updateTemplate(t) : m_host->saveTemplate(t);
    // The plain answer is wrapped so that a refusal and an exception share one type: a refusal has
    // an empty error, an exception carries its text.
    QFuture<Stored> answered = andThen(answer, [](bool ok) { return Stored{ok, {}}; });
    QFuture<Stored> stored = recoverFailure(answered, [](const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        editorLogger().error(QStringLiteral("Error saving template: ") + error);
        return Stored{false, error};
    });
    // The controller lives with its view: the watchers end with it, and so does the work.
    whenDone(stored, this, [this, t, finish](const Stored &outcome) {
        const bool ok = outcome.ok;
        // Tags are attached by template id, so this step needs a successful store, an id, at least
        // one tag and a saver. Otherwise the save ends here with the store's own result.
        if (!(ok && !t.id.isEmpty() && !t.tagIds.isEmpty() && m_tagSaver)) {
            setSaving(false);
            finish(SaveOutcome{ok, t, outcome.error});
            return;
        }
        editorLogger().debug(QStringLiteral("Saving template tags for template: %1, tagIds: %2").arg(t.id, t.tagIds.join(QStringLiteral(", "))));
        // The void future is turned into a bool so that recoverFailure can give a value for the
        // failed case, and the completion below runs either way.
        QFuture<bool> tagged = recoverFailure(
            andThen(m_tagSaver(t.id, t.tagIds), [] { return true; }), [](const std::exception &e) {
                editorLogger().error(QStringLiteral("Error saving template tags: ") +
                                     QString::fromUtf8(e.what()));
                return false;
            });
        // The tag result is ignored on purpose of the outcome: the template is already stored, so
        // a tag failure appears in the log and the save still reports success.
        whenDone(tagged, this, [this, ok, t, finish](bool) {
            // Saving is switched off before the result is delivered, so code that reacts to the
            // result already finds the controller ready for another save.
            setSaving(false);
            finish(SaveOutcome{ok, t});
        });
    });
    return future;
}

}  // namespace zavoriz

#include "moc_template_editor_controller.cpp"
