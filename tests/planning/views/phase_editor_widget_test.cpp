// The phase editor as a widget: the time picker's hh:mm:ss, the inputs each target type shows,
// zone option texts, the sub-phase list and its edits reaching the parent, and its look.
#include "planning/templates/views/phase_editor_widget.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "planning/views/planning_view_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

// Both results are dereferenced unchecked, so json must be valid and describe a step. The literals
// in this file are the callers.
WorkoutStep phaseStep(const char *json)
{
    return *WorkoutStep::fromMap(*Value::parseJson(QByteArray(json)));
}

// Default settings with known zones in place of the default ones, so option texts can be compared
// exactly. Pace bounds are decimal minutes with the slower one first: 6.5 is 6:30.
AthleteSettings zoneAthlete(SpeedUnit unit = SpeedUnit::Meters)
{
    AthleteSettings a = AthleteSettings::defaultSettings();
    a.speedUnit = unit;
    a.heartRateZones = {HeartRateZone{"Zone 1", 100, 118}, HeartRateZone{"Zone 2", 118, 135}};
    a.paceZones = {PaceZone{"Easy", 6.5, 5.5}, PaceZone{"Tempo", 5.5, 4.75}};
    return a;
}

// The settings are copied into the callback, so it can be called long after the argument is gone.
// An empty optional stands for an athlete whose settings are not available.
PhaseEditorState::AthleteSource source(std::optional<AthleteSettings> a)
{
    return [a] { return a; };
}

// A repetition with two sub-phases, Hard at index 0 and Easy at index 1; the tests below rely on
// that order. In the pace target minValue is the larger number, as the slower pace takes more
// time.
const char *intervalJson = R"({"name": "Intervals", "type": "repetition", "length": {}, "repeatCondition": {"value": 4},
    "steps": [{"name": "Hard", "length": {"value": 180}, "intensityTarget": {"unit": "pace", "value": 240, "minValue": 250, "maxValue": 230}},
              {"name": "Easy", "intensityClass": "rest", "length": {"value": 120}, "intensityTarget": {"unit": "heartRateZone", "value": 1}}]})";

// 3725 seconds are 1 hour, 2 minutes and 5 seconds.
TEST(PhaseEditorWidget, TheTimePickerShowsHoursMinutesSeconds)
{
    PhaseEditor editor(phaseStep(R"({"name": "Long", "length": {"value": 3725}})"), 0, true, source(zoneAthlete()));
    auto *picker = editor.findChild<QTimeEdit *>(QStringLiteral("durationPicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->displayFormat(), "hh:mm:ss");
    EXPECT_EQ(picker->text(), "01:02:05");
}

// Digits typed into the duration picker, a section at a time: the phase goes out once the picker
// lets go of the focus, with the whole time typed, never while the athlete is still typing.
TEST(PhaseEditorWidget, ADurationTypedIntoThePickerGoesOutWhenThePickerLetsGo)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *editor = new PhaseEditor(phaseStep(R"({"name": "Warm up", "length": {"value": 300}})"), 0, true,
                                   source(zoneAthlete()));
    // Exists to take the focus away from the picker later on.
    auto *other = new QLineEdit;
    layout->addWidget(editor);
    layout->addWidget(other);
    window.show();
    // A widget can get the keyboard focus only in a window that is really shown, so the test waits
    // for that before asking for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy updates(&editor->state(), &PhaseEditorState::stepUpdated);
    auto *picker = editor->findChild<QTimeEdit *>(QStringLiteral("durationPicker"));
    ASSERT_NE(picker, nullptr);
    picker->setFocus();
    // Focus may arrive with a later event, and keys typed before it would not test what an athlete
    // does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->hasFocus(); }));
    picker->setSelectedSection(QDateTimeEdit::MinuteSection);
    // Two digits fill the minute section and the picker moves on to the seconds by itself, so the
    // next two land there: 00:05:00 becomes 00:12:30.
    QTest::keyClicks(picker, "12");
    QTest::keyClicks(picker, "30");
    EXPECT_EQ(picker->text(), "00:12:30");
    // Past the picker's pause and the delivery's: still held, the picker still the same one.
    EXPECT_FALSE(updates.wait(PhaseEditorState::parentUpdateDelayMs + 500));
    // The same pointer means the editor did not rebuild its fields during typing, which would have
    // cost the picker its focus.
    EXPECT_EQ(editor->findChild<QTimeEdit *>(QStringLiteral("durationPicker")), picker);
    other->setFocus();
    // The signal may already have come during setFocus(). The count is checked first, because
    // wait() would then look for another one.
    ASSERT_TRUE(updates.count() > 0 || updates.wait(2000));
    // 12 minutes and 30 seconds are 750 seconds, and the last update carries the whole time, not a
    // state between two sections.
    EXPECT_DOUBLE_EQ(updates.last().at(0).value<WorkoutStep>().length.value, 750);
}

// One target type, with the object names of the inputs its editor must and must not contain.
struct TargetInputsCase {
    const char *name;
    const char *target;           // the intensityTarget JSON
    std::vector<const char *> present;
    std::vector<const char *> absent;
};
class PhaseEditorTargetInputs : public ::testing::TestWithParam<TargetInputsCase> {};

TEST_P(PhaseEditorTargetInputs, ShowTheFieldsOfTheType)
{
    const TargetInputsCase &c = GetParam();
    // Wraps the target in a minimal step, so the cases differ in nothing but their target.
    const QByteArray json = QByteArray(R"({"name": "P", "length": {"value": 300}, "intensityTarget": )") + c.target + "}";
    PhaseEditor editor(*WorkoutStep::fromMap(*Value::parseJson(json)), 0, true, source(zoneAthlete()));
    // The search goes by object name and also finds hidden widgets. An absent name therefore means
    // the input was not created at all, not that it is merely out of sight.
    for (const char *name : c.present)
        EXPECT_NE(editor.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    for (const char *name : c.absent)
        EXPECT_EQ(editor.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
}

// The power target has no minValue or maxValue and still gets both fields. For rpe the type select
// stays, but no value input appears. The last argument names each test after its case; GoogleTest
// accepts no spaces or punctuation there, hence the run-together name.
INSTANTIATE_TEST_SUITE_P(
    Targets, PhaseEditorTargetInputs,
    ::testing::Values(
        TargetInputsCase{"heartRate", R"({"unit": "heartRate", "value": 145, "minValue": 140, "maxValue": 150})",
                         {"targetMin", "targetMax"}, {"paceMin", "heartRateZone"}},
        TargetInputsCase{"power", R"({"unit": "power", "value": 250})", {"targetMin", "targetMax"}, {"paceMin"}},
        TargetInputsCase{"pace", R"({"unit": "pace", "value": 300, "minValue": 310, "maxValue": 290})", {"paceMin", "paceMax"},
                         {"targetMin"}},
        TargetInputsCase{"heartRateZone", R"({"unit": "heartRateZone", "value": 1})", {"heartRateZone"}, {"targetMin", "paceZone"}},
        TargetInputsCase{"paceZone", R"({"unit": "paceZone", "value": 0})", {"paceZone"}, {"heartRateZone"}},
        TargetInputsCase{"rpeIsKeptButNotShown", R"({"unit": "rpe", "value": 7})", {"targetType"},
                         {"targetMin", "paceMin", "heartRateZone", "paceZone"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The distance select offers the units of the athlete's speed unit, and shows the step's own
// unit with its text also when that is not among them (a mile for an athlete in metres).
TEST(PhaseEditorWidget, TheDistanceSelectShowsTheStepsUnitEvenWhenItIsNotOffered)
{
    struct Case {
        const char *json;
        SpeedUnit athlete;
        QStringList offered;
        QString shown;
    };
    // The second and third rows are the mismatches: a mile for an athlete in metres, a kilometre
    // for one in miles. The last is a length that is no distance but still has a text to show.
    const Case cases[] = {
        {R"({"length": {"unit": "kilometer", "value": 5}})", SpeedUnit::Meters, {"m", "km"}, "km"},
        {R"({"length": {"unit": "mile", "value": 3}})", SpeedUnit::Meters, {"m", "km"}, "mi"},
        {R"({"length": {"unit": "kilometer", "value": 5}})", SpeedUnit::Miles, {"yd", "mi"}, "km"},
        {R"({"length": {"unit": "repetition", "value": 8}})", SpeedUnit::Meters, {"m", "km"}, "reps"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        PhaseEditor editor(phaseStep(c.json), 0, true, source(zoneAthlete(c.athlete)));
        editor.resize(1000, 700); // a desktop window: the select is a combo box
        editor.show();
        auto *select = editor.findChild<ZavorizDropdownButton *>(QStringLiteral("distanceUnit"));
        ASSERT_NE(select, nullptr);
        // The combo box is absent when the select takes another form, so this also confirms that
        // the size set above had its effect.
        ASSERT_NE(select->comboBox(), nullptr);
        QStringList offered;
        for (int i = 0; i < select->comboBox()->count(); ++i)
            offered << select->comboBox()->itemText(i);
        // The lists must match exactly, so the step's own foreign unit may not slip in as a
        // further choice.
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(select->shownText(), c.shown);
        // What the select reports and what its closed box displays are checked separately, since
        // the combo box holds no item for a unit that is not offered.
        EXPECT_EQ(select->closedSelectText(), c.shown);
    }
}

TEST(PhaseEditorWidget, ZoneChoicesReadTheirBounds)
{
    EXPECT_EQ(heartRateZoneOptionText(HeartRateZone{"Zone 2", 118, 135}), "Zone 2 (118-135 bpm)");
    // Decimal minutes: 5.5 is 5:30; the faster bound first.
    EXPECT_EQ(paceZoneOptionText(PaceZone{"Easy", 6.5, 5.5}, SpeedUnit::Meters), "Easy (5:30-6:30 min/km)");
    // The speed unit changes the label alone; the numbers are the same as for metres, so no
    // conversion takes place.
    EXPECT_EQ(paceZoneOptionText(PaceZone{"Easy", 6.5, 5.5}, SpeedUnit::Miles), "Easy (5:30-6:30 min/mi)");
}

// Tells two cases apart: settings that exist but hold no zones, and no settings at all. Each has
// its own message.
TEST(PhaseEditorWidget, ZoneTargetsWithoutZonesSayWhereToSetThemUp)
{
    AthleteSettings none = AthleteSettings::defaultSettings();
    // Cleared explicitly, so the test does not depend on whether the defaults bring zones along.
    none.heartRateZones.clear();
    PhaseEditor editor(phaseStep(R"({"name": "Z", "length": {"value": 300}, "intensityTarget": {"unit": "heartRateZone", "value": 0}})"),
                       0, true, source(none));
    // Once set, the flag stays true through the loop, so the message may be in whichever label; it
    // has to be reset before the second editor is searched.
    bool found = false;
    for (QLabel *label : editor.findChildren<QLabel *>())
        found = found || label->text() == "No heart rate zones configured. Please set up zones in athlete settings.";
    EXPECT_TRUE(found);

    PhaseEditor missing(phaseStep(R"({"name": "Z", "length": {"value": 300}, "intensityTarget": {"unit": "paceZone", "value": 0}})"),
                        0, true, source(std::nullopt));
    found = false;
    for (QLabel *label : missing.findChildren<QLabel *>())
        found = found || label->text() == "Athlete settings not available.";
    EXPECT_TRUE(found);
}

// The number after the step is the depth: 0 for a phase, 1 for a sub-phase. At depth 1 neither the
// grip nor the button is created, so sub-phases cannot be nested further from here.
TEST(PhaseEditorWidget, OnlyPhasesHaveAGripAndASubPhaseButton)
{
    PhaseEditor phase(phaseStep(intervalJson), 0, true, source(zoneAthlete()));
    EXPECT_NE(phase.dragHandle(), nullptr);
    EXPECT_NE(phase.findChild<KitButton *>(QStringLiteral("addSubPhase")), nullptr);
    PhaseEditor sub(phaseStep(R"({"name": "S", "length": {"value": 60}})"), 1, true, source(zoneAthlete()));
    EXPECT_EQ(sub.dragHandle(), nullptr);
    EXPECT_EQ(sub.findChild<KitButton *>(QStringLiteral("addSubPhase")), nullptr);
}

TEST(PhaseEditorWidget, ASubPhaseEditReachesTheParentOnFlush)
{
    PhaseEditor editor(phaseStep(intervalJson), 0, true, source(zoneAthlete()));
    EXPECT_TRUE(editor.subPhaseEditors().empty());   // the list starts collapsed
    // The editors of the sub-phases exist only while the list is expanded, so this has to come
    // before they are reached by index.
    editor.setSubPhaseListExpanded(true);
    ASSERT_EQ(editor.subPhaseEditors().size(), 2u);
    EXPECT_EQ(editor.subPhaseEditors()[0]->depth(), 1);
    EXPECT_FALSE(editor.subPhaseEditors()[0]->isLast());
    EXPECT_TRUE(editor.subPhaseEditors()[1]->isLast());

    // Listens to the parent's state, not the sub-phase's, because the point is that the edit
    // travels up.
    QSignalSpy sent(&editor.state(), &PhaseEditorState::stepUpdated);
    editor.subPhaseEditors()[1]->nameField()->setText(QStringLiteral("Jog"));
    // Sends held edits at once instead of waiting for the parent's delay. Exactly one signal is
    // expected, carrying the complete step.
    editor.flushPending();
    ASSERT_EQ(sent.count(), 1);
    const WorkoutStep step = sent.last().at(0).value<WorkoutStep>();
    ASSERT_TRUE(step.steps.has_value());
    ASSERT_EQ(step.steps->size(), 2u);
    EXPECT_EQ((*step.steps)[1].name, "Jog");
    // The untouched sibling has to survive, since the parent sends its whole list of steps again.
    EXPECT_EQ((*step.steps)[0].name, "Hard");
}

TEST(PhaseEditorWidget, DeletingASubPhaseShrinksTheList)
{
    PhaseEditor editor(phaseStep(intervalJson), 0, true, source(zoneAthlete()));
    editor.setSubPhaseListExpanded(true);
    // Index 0 is Hard, so Easy must remain and move up to its place.
    editor.subPhaseEditors()[0]->findChild<KitButton *>(QStringLiteral("deletePhase"))->click();
    // The list may be rebuilt through queued events, and handling one can post another, so the
    // queue is run several times before the widgets are read.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // The step and the widgets are checked separately: a deletion could reach the data and still
    // leave a stale editor on the screen.
    ASSERT_EQ(editor.state().step().steps->size(), 1u);
    EXPECT_EQ(editor.state().step().steps->at(0).name, "Easy");
    ASSERT_EQ(editor.subPhaseEditors().size(), 1u);
    EXPECT_EQ(editor.subPhaseEditors()[0]->nameField()->text(), "Easy");
}

// Writes pictures and compares nothing itself.
TEST(PhaseEditorWidget, LooksRightInBothThemes)
{
    testing::savePlanningScreenshots(
        "phase_editor",
        [] {
            auto *host = new QWidget;
            auto *column = new QVBoxLayout(host);
            column->addWidget(new PhaseEditor(phaseStep(R"({"name": "Warm up", "intensityClass": "warmUp", "length": {"value": 600},
                "intensityTarget": {"unit": "heartRate", "value": 120, "minValue": 110, "maxValue": 130}})"),
                                              0, false, source(zoneAthlete())));
            // Expanded by hand because the list starts collapsed and the sub-phases would be
            // missing from the picture.
            auto *repeat = new PhaseEditor(phaseStep(intervalJson), 0, true, source(zoneAthlete()));
            repeat->setSubPhaseListExpanded(true);
            column->addWidget(repeat);
            // The stretch takes up the height left over from 1500 pixels, so the editors are not
            // pulled apart to fill it.
            column->addStretch(1);
            return host;
        },
        QSize(760, 1500));
}

}  // namespace
}  // namespace zavoriz
