#pragma once

#include "planning/templates/training_session_template.h"
#include "settings/athlete_settings/athlete_settings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace zavoriz {

// The state of one phase editor: the fields of one step (a phase, or a sub-phase at depth > 0)
// as the user edits them, and the delivery of the steps built from them to the owner. It is
// given the owner's current copy of the step, fills its fields from it once, and after each
// change builds a new step from its fields and sends it with stepUpdated: a choice in a select
// at once (dropping any step still waiting), typing as a pending step 500 ms later, or, while
// one of the five text fields has the keyboard focus, when the focus leaves them. The name is
// taken 300 ms after the last keystroke. A destroyed state sends nothing more. UI thread; owned
// by its phase editor view.
class PhaseEditorState final : public QObject {
    Q_OBJECT
public:
    // The athlete's zones and speed unit, or none when they cannot be read.
    using AthleteSource = std::function<std::optional<AthleteSettings>()>;
    // The text fields whose focus holds back pending steps.
    enum class TextField { Name, Duration, RepeatValue, TargetMin, TargetMax };

    static constexpr int nameDelayMs = 300;
    static constexpr int parentUpdateDelayMs = 500;

    PhaseEditorState(WorkoutStep step, int depth, AthleteSource athlete, QObject *parent = nullptr);
    ~PhaseEditorState() override;

    const WorkoutStep &step() const { return m_step; }
    int depth() const { return m_depth; }
    bool hasSubSteps() const { return m_step.steps && !m_step.steps->empty(); }
    std::optional<AthleteSettings> athleteSettings() const;

    const QString &nameText() const { return m_name; }
    const QString &durationText() const { return m_durationText; }
    const QString &repeatValueText() const { return m_repeatValue; }
    const QString &targetMinText() const { return m_targetMin; }
    const QString &targetMaxText() const { return m_targetMax; }
    IntensityClass intensityClass() const { return m_intensityClass; }
    LengthUnit lengthUnit() const { return m_lengthUnit; }
    RepeatConditionType repeatConditionType() const { return m_repeatType; }
    IntensityUnit targetType() const { return m_targetType; }
    std::optional<int> selectedHeartRateZone() const { return m_heartRateZone; }
    std::optional<int> selectedPaceZone() const { return m_paceZone; }
    bool isDetailsExpanded() const { return m_detailsExpanded; }
    DurationType durationType() const { return m_durationType; }
    int durationSeconds() const { return m_durationSeconds; }   // the time picker's value
    // The pace pickers' values, in seconds per kilometre or per mile by the athlete's unit.
    int paceMinSeconds() const { return m_paceMinSeconds; }
    int paceMaxSeconds() const { return m_paceMaxSeconds; }
    bool isEditing() const { return m_editing; }
    const std::optional<WorkoutStep> &pendingStep() const { return m_pending; }

    // The step the fields describe now.
    WorkoutStep buildStep() const;

    // The owner's new copy: decides which blocks show; the fields keep their values.
    void setStep(WorkoutStep step);
    void toggleDetails();
    void requestDelete() { emit deleteRequested(); }
    void requestSubPhase() { emit addSubPhaseRequested(); }

    // Typing into a field stores its text; the field's block reports the pause after typing.
    void editName(const QString &text);   // its own 300 ms pause
    void setDurationText(const QString &text) { m_durationText = text; }
    void setRepeatValueText(const QString &text) { m_repeatValue = text; }
    void setTargetMinText(const QString &text) { m_targetMin = text; }
    void setTargetMaxText(const QString &text) { m_targetMax = text; }
    // A typed value settled (after its field's pause): pending.
    void typedValueSettled();

    void chooseIntensityClass(IntensityClass c);
    // A different type switches the length: time to 0:05:00 (300 s), distance to metres or yards.
    void chooseDurationType(DurationType type);
    // A time picked (after the picker's pause): the duration text becomes its seconds; pending.
    void pickDuration(int seconds);
    void chooseDistanceUnit(LengthUnit unit);
    // A different type resets the range texts, paces and zones; only "none" is sent at once.
    void chooseTargetType(IntensityUnit type);
    void chooseHeartRateZone(int index);
    void choosePaceZone(int index);
    // Both paces picked (after their pause), in seconds per the athlete's unit: the range
    // texts, in seconds per kilometre; pending.
    void pickPaceRange(int minSeconds, int maxSeconds);
    void chooseRepeatType(RepeatConditionType type);

    void setFieldFocused(TextField field, bool focused);
    // Sends a pending step now (the screen's save does this first).
    void flush();

    // A sub-phase editor's update (pending) and delete (at once).
    void updateSubPhase(int index, const WorkoutStep &subStep);
    void deleteSubPhase(int index);

    // Picker time conversions: hours, minutes, seconds of a whole number of seconds.
    static int toPickerSeconds(double seconds);
    static QString pickerText(int seconds);   // "1:02:05"

signals:
    void stepUpdated(const zavoriz::WorkoutStep &step);
    void deleteRequested();
    void addSubPhaseRequested();
    // Any field or flag changed; views redraw from the getters.
    void changed();

private:
    bool pacesInMiles() const;
    // A stored pace as the picker shows it, and a picked one as the template stores it.
    int pacePickerSeconds(double secondsPerKilometre) const;
    QString storedPaceText(int pickerSeconds) const;
    void updatePhase(bool immediate);
    void deliver(WorkoutStep step, bool immediate);
    void scheduleParentUpdate();
    void sendUpdateToParent();

    WorkoutStep m_step;
    int m_depth = 0;
    AthleteSource m_athlete;

    QString m_name;
    QString m_durationText;
    QString m_repeatValue;
    QString m_targetMin;
    QString m_targetMax;
    IntensityClass m_intensityClass = IntensityClass::Active;
    LengthUnit m_lengthUnit = LengthUnit::Second;
    RepeatConditionType m_repeatType = RepeatConditionType::StepCount;
    IntensityUnit m_targetType = IntensityUnit::None;
    std::optional<int> m_heartRateZone;
    std::optional<int> m_paceZone;
    // A target the editor cannot show (percent of threshold, RPE): kept until another is picked.
    std::optional<IntensityTarget> m_keptTarget;
    bool m_detailsExpanded = true;
    DurationType m_durationType = DurationType::Time;
    int m_durationSeconds = 300;
    int m_paceMinSeconds = 0;
    int m_paceMaxSeconds = 60;
    bool m_focused[5] = {false, false, false, false, false};
    bool m_editing = false;
    std::optional<WorkoutStep> m_pending;
    QTimer *m_nameTimer = nullptr;
    QTimer *m_parentTimer = nullptr;
};

}  // namespace zavoriz
