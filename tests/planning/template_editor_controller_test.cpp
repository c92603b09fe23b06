// The template editor's state: phases, reordering, the title rule, the saved template in both
// modes, the assistant's updates and its message decorator.
#include "planning/templates/template_editor_controller.h"
#include "planning/templates/template_editor_updates.h"

#include "planning/template_store_answer.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <stdexcept>

namespace zavoriz {
namespace {

// A host that records what it was asked to store and answers as told.
class RecordingEditorHost final : public TemplateEditorHost, public testing::TemplateStoreAnswer {
public:
    // Handed to the editor by planningSettings() as a copy, so a change made here counts from the
    // next time the editor asks.
    PlanningSettings settings;
    // Both lists are filled before the reply is made, so a refused or failing store still leaves
    // its template here. A test tells a first save from an update by which list grew.
    std::vector<TrainingSessionTemplate> saved;
    std::vector<TrainingSessionTemplate> updated;

    PlanningSettings planningSettings() const override { return settings; }
    QFuture<bool> saveTemplate(const TrainingSessionTemplate &t) override
    {
        saved.push_back(t);
        // The result comes from the inherited answer and failure members, which a test sets before
        // it saves: answer = false gives a plain refusal, failure gives an error with that text.
        return reply();
    }
    QFuture<bool> updateTemplate(const TrainingSessionTemplate &t) override
    {
        updated.push_back(t);
        return reply();
    }
};

// The fixture for editing an existing template. Besides the title and one phase it holds fields
// the save must carry through untouched, such as garminWorkoutId and createdDate, so changing a
// value here breaks the expectations that repeat it.
TrainingSessionTemplate storedTemplate()
{
    QString error;
    auto t = TrainingSessionTemplate::fromMap(*Value::parseJson(R"({"id": "t1", "title": "Long Run", "workoutType": "run",
        "totalTimePlanned": 1.5, "structureDisplayUnit": "kilometer", "garminWorkoutId": "991", "tagIds": ["a"],
        "createdDate": 1700000000000, "structure": [{"name": "Steady", "length": {"value": 3600}}]})"), &error);
    EXPECT_TRUE(t.has_value()) << error.toStdString();
    return *t;
}

// Runs a save to its end. The spy's wait() spins the event loop, which lets queued work of the
// save proceed.
TemplateEditorController::SaveOutcome saveAndWait(TemplateEditorController &editor)
{
    QFuture<TemplateEditorController::SaveOutcome> f = editor.save();
    QSignalSpy done(&editor, &TemplateEditorController::savingChanged);
    // The future decides when to stop, not the signal: savingChanged may come before the result is
    // set, so each wake-up or 2-second timeout only leads to another check. A save that finished
    // at once skips the loop.
    while (!f.isFinished())
        done.wait(2000);
    return f.result();
}

// Names in display order, so one comparison checks order, count and naming together.
QStringList phaseNames(const TemplateEditorController &editor)
{
    QStringList names;
    for (const auto &p : editor.phases())
        names.append(p.step.name);
    return names;
}

TEST(TemplateEditorPhases, NewPhasesAreNumberedFiveActiveMinutes)
{
    // No template means a new one, and the host may be null because this test never saves.
    TemplateEditorController editor(std::nullopt, nullptr);
    for (int i = 0; i < 3; ++i)
        editor.addPhase();
    EXPECT_EQ(phaseNames(editor), (QStringList{"New Phase 1", "New Phase 2", "New Phase 3"}));
    // Lengths are held in seconds: 300 is five minutes.
    EXPECT_EQ(editor.phases()[1].step.length.value, 300.0);
    EXPECT_EQ(editor.phases()[1].step.intensityClass, IntensityClass::Active);
}

TEST(TemplateEditorPhases, DraggingTheFirstToTheEndLandsLast)
{
    TemplateEditorController editor(std::nullopt, nullptr);
    for (int i = 0; i < 3; ++i)
        editor.addPhase();
    // The target counts positions before the dragged phase is taken out. With three phases, 3
    // means behind the last one, and the phase ends at index 2 once its old place has closed up.
    editor.reorderPhases(0, 3);
    EXPECT_EQ(phaseNames(editor), (QStringList{"New Phase 2", "New Phase 3", "New Phase 1"}));
    EXPECT_EQ(editor.phases()[2].step.name, "New Phase 1");   // index 2
    // Moving towards the front needs no such shift, since removing index 2 leaves position 0 where
    // it was.
    editor.reorderPhases(2, 0);
    EXPECT_EQ(phaseNames(editor), (QStringList{"New Phase 1", "New Phase 2", "New Phase 3"}));
}

TEST(TemplateEditorPhases, ASubPhaseMakesARepetitionOfThree)
{
    TemplateEditorController editor(std::nullopt, nullptr);
    editor.addPhase();
    const quint64 key = editor.phases()[0].key;
    // Called on a plain phase, this turns the phase itself into a repetition and puts the new step
    // inside it, instead of adding a second phase.
    editor.addSubPhase(key);
    const WorkoutStep &step = editor.phases()[0].step;
    EXPECT_EQ(step.type, StepType::Repetition);
    EXPECT_EQ(step.repeatCondition->value, 3.0);
    EXPECT_EQ(step.repeatCondition->unit, QStringLiteral("repetitions"));
    ASSERT_EQ(step.steps->size(), 1u);
    EXPECT_EQ(step.steps->at(0).name, "Sub Phase 1");
    EXPECT_EQ(step.steps->at(0).length.value, 120.0);
    // The key is read afresh because the first call replaced it; a key is good for one change
    // only.
    editor.addSubPhase(editor.phases()[0].key);
    EXPECT_EQ(editor.phases()[0].step.steps->at(1).name, "Sub Phase 2");
    editor.addSubPhase(key);   // the old key is gone: nothing happens
    EXPECT_EQ(editor.phases()[0].step.steps->size(), 2u);
}

// Each update gives the phase a new key. An edit still holding the old key then matches nothing
// and cannot overwrite newer content or land on another phase.
TEST(TemplateEditorPhases, UpdatesOfDeletedPhasesAreDropped)
{
    TemplateEditorController editor(std::nullopt, nullptr);
    editor.addPhase();
    editor.addPhase();
    const quint64 first = editor.phases()[0].key;
    WorkoutStep renamed = editor.phases()[0].step;
    renamed.name = QStringLiteral("Warm up");
    editor.updatePhase(first, renamed);
    EXPECT_EQ(editor.phases()[0].step.name, "Warm up");
    EXPECT_NE(editor.phases()[0].key, first);
    // Deleting needs the current key, as the update above made the first one stale.
    editor.deletePhase(editor.phases()[0].key);
    editor.updatePhase(first, renamed);
    // The remaining phase keeps the number it was created with; names are not renumbered after a
    // deletion.
    EXPECT_EQ(phaseNames(editor), QStringList{"New Phase 2"});
}

TEST(TemplateEditorTitle, SaveIsOffWhileTheTitleIsBlankAndTheErrorFollowsAPause)
{
    TemplateEditorController editor(std::nullopt, nullptr);
    EXPECT_FALSE(editor.canSave());
    // A new editor has a blank title and cannot save, yet it shows no error until the user has
    // changed the title.
    EXPECT_FALSE(editor.titleError().has_value());
    editor.setTitle(QStringLiteral("Tempo"));
    EXPECT_TRUE(editor.canSave());
    // The spy must exist before the title is blanked, or an early signal would be missed.
    QSignalSpy error(&editor, &TemplateEditorController::titleErrorChanged);
    editor.setTitle(QStringLiteral("   "));
    // Saving is blocked at once, while the message arrives later through the signal, so the two
    // must be checked separately.
    EXPECT_FALSE(editor.canSave());
    ASSERT_TRUE(error.wait(10000));
    EXPECT_EQ(editor.titleError(), QStringLiteral("Please enter a template name"));
}

TEST(TemplateEditorSave, ANewTemplateGetsATimeIdAndNoModificationDate)
{
    RecordingEditorHost host;
    TemplateEditorController editor(std::nullopt, &host);
    // Outer spaces are trimmed on saving. A description of spaces alone becomes no description at
    // all, not an empty text.
    editor.setTitle(QStringLiteral("  Intervals #3 "));
    editor.setDescription(QStringLiteral("   "));
    editor.addPhase();
    editor.addTagId(QStringLiteral("x"));
    // Adding a tag that is already there changes nothing, so the saved list holds it once.
    editor.addTagId(QStringLiteral("x"));
    const auto outcome = saveAndWait(editor);
    EXPECT_TRUE(outcome.stored);
    ASSERT_EQ(host.saved.size(), 1u);
    const TrainingSessionTemplate &t = host.saved[0];
    EXPECT_TRUE(t.id.startsWith(QStringLiteral("template_")));
    EXPECT_EQ(t.title, "Intervals #3");
    EXPECT_FALSE(t.description.has_value());
    EXPECT_FALSE(t.modifiedDate.has_value());
    // No type was chosen, so this is the editor's default.
    EXPECT_EQ(t.workoutType, WorkoutType::Run);
    EXPECT_EQ(t.tagIds, QStringList{"x"});
    EXPECT_FALSE(editor.isSaving());
}

TEST(TemplateEditorSave, AnUpdateKeepsWhatTheEditorDoesNotEdit)
{
    RecordingEditorHost host;
    TemplateEditorController editor(storedTemplate(), &host);
    editor.setTitle(QStringLiteral("Longer Run"));
    editor.addPhase();
    ASSERT_TRUE(saveAndWait(editor).stored);
    // An editor opened on an existing template stores through updateTemplate, not saveTemplate.
    ASSERT_EQ(host.updated.size(), 1u);
    const TrainingSessionTemplate &t = host.updated[0];
    EXPECT_EQ(t.id, "t1");
    EXPECT_EQ(t.title, "Longer Run");
    EXPECT_EQ(t.garminWorkoutId, QStringLiteral("991"));
    EXPECT_EQ(t.totalTimePlanned, 1.5);
    EXPECT_EQ(t.structureDisplayUnit, "kilometer");
    EXPECT_EQ(t.createdDate.toMSecsSinceEpoch(), 1700000000000);
    // Set on updates only; a first save leaves it empty.
    EXPECT_TRUE(t.modifiedDate.has_value());
    // The stored phase plus the one added here.
    EXPECT_EQ(t.structure.size(), 2u);
}

TEST(TemplateEditorSave, AFailedStoreKeepsTheContent)
{
    RecordingEditorHost host;
    // The store answers without an error but says no, which must count as not stored.
    host.answer = false;
    TemplateEditorController editor(storedTemplate(), &host);
    EXPECT_FALSE(saveAndWait(editor).stored);
    EXPECT_EQ(editor.title(), "Long Run");
    EXPECT_FALSE(editor.isSaving());
}

TEST(TemplateEditorSave, AStoreFailingWithAnErrorGivesItsTextAndKeepsTheContent)
{
    RecordingEditorHost host;
    host.failure = QStringLiteral("disk full");
    TemplateEditorController editor(storedTemplate(), &host);
    // The capture has to be in place before the save starts, or the logged line would be lost.
    const zavoriz::testing::LogCapture log;
    const TemplateEditorController::SaveOutcome outcome = saveAndWait(editor);
    EXPECT_FALSE(outcome.stored);
    EXPECT_EQ(outcome.error, "disk full");
    EXPECT_TRUE(log.contains(QStringLiteral("Error saving template: disk full")));
    EXPECT_EQ(editor.title(), "Long Run");
    EXPECT_FALSE(editor.isSaving());
}

TEST(TemplateEditorSave, TagsThatCannotBeAttachedAreLoggedAndTheSaveStands)
{
    RecordingEditorHost host;
    TemplateEditorController editor(storedTemplate(), &host);
    // The template itself is stored normally; only the later tag step ends in an exception.
    editor.setTagSaver([](const QString &, const QStringList &) {
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("tags locked")));
    });
    const zavoriz::testing::LogCapture log;
    const TemplateEditorController::SaveOutcome outcome = saveAndWait(editor);
    // Tags are secondary: their failure goes to the log, and the outcome stays a success with an
    // empty error text.
    EXPECT_TRUE(outcome.stored);
    EXPECT_TRUE(outcome.error.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Error saving template tags: tags locked")));
    EXPECT_FALSE(editor.isSaving());
}

TEST(TemplateEditorSave, TagsOfTheSavedTemplateAreAttached)
{
    RecordingEditorHost host;
    TemplateEditorController editor(storedTemplate(), &host);
    QString taggedId;
    QStringList taggedIds;
    // The lambda writes to locals by reference, which works because saveAndWait returns only after
    // the save has finished.
    editor.setTagSaver([&](const QString &id, const QStringList &ids) {
        taggedId = id;
        taggedIds = ids;
        return QtFuture::makeReadyFuture();
    });
    saveAndWait(editor);
    EXPECT_EQ(taggedId, "t1");
    EXPECT_EQ(taggedIds, QStringList{"a"});
}

TEST(TemplateEditorAssistant, AnUpdateReplacesTheContentButKeepsTheId)
{
    RecordingEditorHost host;
    TemplateEditorController editor(storedTemplate(), &host);
    TrainingSessionTemplate proposed = storedTemplate();
    proposed.id = QStringLiteral("proposed");
    proposed.title = QStringLiteral("Hill Repeats");
    // Copying a vector's own element into itself is allowed for push_back, even when it
    // reallocates.
    proposed.structure.push_back(proposed.structure.front());
    proposed.tagIds = {QStringLiteral("hills")};
    // The editor is not passed in: it listens to the shared update controller itself. The title is
    // checked on the next line, so delivery must be immediate.
    templateEditorUpdateController().publish(proposed);
    EXPECT_EQ(editor.title(), "Hill Repeats");
    EXPECT_EQ(editor.phases().size(), 2);
    EXPECT_EQ(editor.tagIds(), QStringList{"hills"});
    ASSERT_TRUE(saveAndWait(editor).stored);
    // The id of the opened template wins over "proposed"; otherwise the update would address a
    // template the store does not know.
    EXPECT_EQ(host.updated.at(0).id, "t1");
}

TEST(TemplateEditorAssistant, TheMessageCarriesTheTemplateAndTheRequest)
{
    TemplateEditorController editor(storedTemplate(), nullptr);
    const QString json = editor.currentTemplateJson();
    EXPECT_TRUE(json.startsWith(QStringLiteral(R"({"id":"t1","title":"Long Run")")));
    const QString message = aiTemplateEditMessageDecorator(QStringLiteral("Add 10min warm-up"), json);
    const QStringList lines = message.split(QLatin1Char('\n'));
    // The checks below use fixed line numbers, so adding or removing a line in the decorator's
    // text shifts them. The count is asserted first to stop before an index runs out of range.
    ASSERT_EQ(lines.size(), 26);
    EXPECT_EQ(lines[0], "<extra_instructions>");
    EXPECT_EQ(lines[10], QStringLiteral("- \"\u2713 Added warm-up phase (600 seconds)\""));
    // The template must be JSON on a single line, or it would spread over several entries here.
    EXPECT_EQ(lines[18], json);
    EXPECT_EQ(lines[23], "Add 10min warm-up");
    EXPECT_EQ(lines[25], "</extra_instructions>");
    TemplateEditorController fresh(std::nullopt, nullptr);
    // Content that was never saved carries a temp_ id, unlike the template_ id given by a first
    // save.
    EXPECT_TRUE(fresh.currentTemplateJson().startsWith(QStringLiteral(R"({"id":"temp_)")));
}

}  // namespace
}  // namespace zavoriz
