#pragma once

#include "common_components/theme/views/application_theme.h"
#include "planning/templates/phase_editor_state.h"

#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class KitTextField;
class ZavorizIconButton;

// Texts the phase editor's inputs show for the enumerations.
QString durationTypeText(DurationType type);          // "Time", "Distance"
QString lengthUnitText(LengthUnit unit);               // "sec", "m", "mi", "km", "yd", "reps"
QString intensityUnitText(IntensityUnit unit);         // "Heart Rate BPM", ..., "No Target"
QString intensityClassText(IntensityClass c);          // "Warm Up", "Active", "Rest", "Cool Down"
QString repeatTypeText(RepeatConditionType type);      // "Repeat Count", "Until Time", ...
QString repeatValueLabel(RepeatConditionType type);    // "Count", "Minutes", ...
QString repeatUnitText(RepeatConditionType type);      // "times", "min", "km", "cal", "bpm"
// The distance units offered: metres and kilometres, or yards and miles.
std::vector<LengthUnit> availableDistanceUnits(SpeedUnit speedUnit);
// "Zone 2 (118-135 bpm)"; a pace zone as "Zone 2 (5:00-6:00 min/km)" from its decimal minutes.
QString heartRateZoneOptionText(const HeartRateZone &zone);
QString paceZoneOptionText(const PaceZone &zone, SpeedUnit speedUnit);

// One phase of a template (a step, with its sub-phases nested below it at depth + 1, indented
// 24 pixels a level and joined by tree lines): a header with the name, delete and "Sub Phase",
// and a details panel with the phase type, duration, target and, for a repetition, the repeat
// condition and the sub-phase list. Edits travel as new steps on state().stepUpdated. UI thread.
class PhaseEditor final : public QWidget, public KitControl {
    Q_OBJECT
public:
    static constexpr int inputPauseMs = 300;   // typing and picking settle after this
    static constexpr int indentPerLevel = 24;

    PhaseEditor(WorkoutStep step, int depth, bool isLast, PhaseEditorState::AthleteSource athlete,
                QWidget *parent = nullptr);
    ~PhaseEditor() override;

    PhaseEditorState &state() { return *m_state; }
    int depth() const { return m_state->depth(); }
    bool isLast() const { return m_isLast; }
    KitTextField *nameField() const { return m_nameField; }
    // The grip a phase (depth 0) is dragged by; nullptr for sub-phases.
    QWidget *dragHandle() const;
    // The sub-phase editors shown now (none while the list is collapsed).
    const std::vector<PhaseEditor *> &subPhaseEditors() const { return m_subEditors; }
    bool isSubPhaseListExpanded() const { return m_subPhasesExpanded; }

    // The owner's new copy of the step; the fields keep their values.
    void setStep(WorkoutStep step);
    void setIsLast(bool isLast);
    void setSubPhaseListExpanded(bool expanded);
    // Sends every pending edit of this phase and its sub-phases now (before a save).
    void flushPending();
    void refreshKitStyle() override { renderDetails(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    void renderDetails();
    void renderSubPhases(QVBoxLayout *into);
    void watchFocus(QWidget *field, PhaseEditorState::TextField which);
    void releaseDetailFocus();

    PhaseEditorState *m_state;
    bool m_isLast;
    bool m_subPhasesExpanded = false;
    QWidget *m_card = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_dragHandle = nullptr;
    KitTextField *m_nameField = nullptr;
    ZavorizIconButton *m_detailsToggle = nullptr;
    QWidget *m_details = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    std::vector<PhaseEditor *> m_subEditors;
    // The text fields whose focus the state follows. A field may go before this editor (a rebuild)
    // or with it (as its child, after this editor's own members are gone): the connection that
    // forgets a gone field is cut first in the destructor.
    struct WatchedField {
        QObject *object = nullptr;
        PhaseEditorState::TextField field{};
        QMetaObject::Connection forget;
    };
    std::vector<WatchedField> m_watched;
};

}  // namespace zavoriz
