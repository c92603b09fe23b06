/*
 * Shows one workout step as a card: a header built once, and below it a details panel that is torn
 * down and rebuilt whenever the step's state object reports a change. Input flows one way: fields
 * and selects pass their values to that state, which holds the step, and the panel is then drawn
 * from it again. Typed values wait for a pause or for the loss of focus before the step is
 * updated, so pending edits must be flushed before the step is read for saving. Sub-phases are
 * nested editors of the same class, whose updated steps are recorded in the parent's state.
 */
#include "planning/templates/views/phase_editor_widget.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_date_pickers.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "planning/templates/phase_colors.h"
#include "planning/templates/template_graph_data.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

// Tests for Time alone, so a value that is not Time reads as "Distance".
QString durationTypeText(DurationType type)
{
    return type == DurationType::Time ? QStringLiteral("Time") : QStringLiteral("Distance");
}

// The switch has no default label, which lets a compiler warn when an enumerator is added without
// a text. A number cast to the enum that matches none of the cases falls out of the switch and
// gives an empty string. The other text functions with a switch work the same way.
QString lengthUnitText(LengthUnit unit)
{
    switch (unit) {
    case LengthUnit::Second: return QStringLiteral("sec");
    case LengthUnit::Meter: return QStringLiteral("m");
    case LengthUnit::Mile: return QStringLiteral("mi");
    case LengthUnit::Kilometer: return QStringLiteral("km");
    case LengthUnit::Yard: return QStringLiteral("yd");
    case LengthUnit::Repetition: return QStringLiteral("reps");
    }
    return {};
}

// Also gives texts for Percent of Threshold HR and RPE, which the target select in renderDetails
// does not offer as choices.
QString intensityUnitText(IntensityUnit unit)
{
    switch (unit) {
    case IntensityUnit::PercentOfThresholdHr: return QStringLiteral("Percent of Threshold HR");
    case IntensityUnit::HeartRate: return QStringLiteral("Heart Rate BPM");
    case IntensityUnit::HeartRateZone: return QStringLiteral("Heart Rate Zone");
    case IntensityUnit::Pace: return QStringLiteral("Pace");
    case IntensityUnit::PaceZone: return QStringLiteral("Pace Zone");
    case IntensityUnit::Power: return QStringLiteral("Power");
    case IntensityUnit::Rpe: return QStringLiteral("RPE");
    case IntensityUnit::None: return QStringLiteral("No Target");
    }
    return {};
}

QString intensityClassText(IntensityClass c)
{
    switch (c) {
    case IntensityClass::WarmUp: return QStringLiteral("Warm Up");
    case IntensityClass::Active: return QStringLiteral("Active");
    case IntensityClass::Rest: return QStringLiteral("Rest");
    case IntensityClass::CoolDown: return QStringLiteral("Cool Down");
    }
    return {};
}

QString repeatTypeText(RepeatConditionType type)
{
    switch (type) {
    case RepeatConditionType::StepCount: return QStringLiteral("Repeat Count");
    case RepeatConditionType::Time: return QStringLiteral("Until Time");
    case RepeatConditionType::Distance: return QStringLiteral("Until Distance");
    case RepeatConditionType::Calories: return QStringLiteral("Until Calories");
    case RepeatConditionType::HeartRateBelow: return QStringLiteral("Until HR Below");
    }
    return {};
}

// The caption in front of the repeat value. It has to agree with repeatUnitText, which supplies
// the text after the value: for Time the row reads "Minutes", the number, "min", so the number
// typed there is in minutes, not seconds.
QString repeatValueLabel(RepeatConditionType type)
{
    switch (type) {
    case RepeatConditionType::StepCount: return QStringLiteral("Count");
    case RepeatConditionType::Time: return QStringLiteral("Minutes");
    case RepeatConditionType::Distance: return QStringLiteral("Distance");
    case RepeatConditionType::Calories: return QStringLiteral("Calories");
    case RepeatConditionType::HeartRateBelow: return QStringLiteral("HR (BPM)");
    }
    return {};
}

// The unit depends on the condition alone. A repeat distance is labelled km whatever the athlete's
// speed unit, unlike the distance of the phase itself, whose units come from
// availableDistanceUnits.
QString repeatUnitText(RepeatConditionType type)
{
    switch (type) {
    case RepeatConditionType::StepCount: return QStringLiteral("times");
    case RepeatConditionType::Time: return QStringLiteral("min");
    case RepeatConditionType::Distance: return QStringLiteral("km");
    case RepeatConditionType::Calories: return QStringLiteral("cal");
    case RepeatConditionType::HeartRateBelow: return QStringLiteral("bpm");
    }
    return {};
}

// The smaller unit comes first in both lists, and the select shows them in this order. A speed
// unit other than Meters gets yards and miles.
std::vector<LengthUnit> availableDistanceUnits(SpeedUnit speedUnit)
{
    if (speedUnit == SpeedUnit::Meters)
        return {LengthUnit::Meter, LengthUnit::Kilometer};
    return {LengthUnit::Yard, LengthUnit::Mile};
}

// A zone named "Z2" with bounds 120 and 140 reads "Z2 (120-140 bpm)".
QString heartRateZoneOptionText(const HeartRateZone &zone)
{
    return QStringLiteral("%1 (%2-%3 bpm)").arg(zone.name).arg(zone.lowerBound).arg(zone.upperBound);
}

// The upper bound is printed first and the lower one second, the reverse of the heart rate text. A
// speed unit other than Miles is labelled min/km.
QString paceZoneOptionText(const PaceZone &zone, SpeedUnit speedUnit)
{
    // The bounds are decimal minutes, as the athlete settings hold them (5.5 is 5:30).
    return QStringLiteral("%1 (%2-%3 %4)")
        .arg(zone.name, formatPaceMinutes(zone.upperBound), formatPaceMinutes(zone.lowerBound),
             speedUnit == SpeedUnit::Miles ? QStringLiteral("min/mi") : QStringLiteral("min/km"));
}

namespace {

QLabel *phaseCaption(const QString &text, TextStyle style = TextStyle::MediumLabel, double opacity = 0.75)
{
    auto *label = new QLabel(text);
    label->setFont(textFont(style));
    // The colour is fixed in the style sheet when the label is made, so a caption takes on a new
    // theme only when it is built again. HexArgb is needed because the default name() format
    // leaves out the alpha, which would turn the faded caption fully opaque.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(withOpacity(currentTheme().onSurface, opacity).name(QColor::HexArgb)));
    return label;
}

QLabel *colouredNotice(const QString &text, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(textFont(TextStyle::SmallBody));
    // The plain name() drops alpha, which does no harm here because the callers pass opaque
    // colours.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

QWidget *horizontalDivider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(withOpacity(currentTheme().onSurface, 0.12).name(QColor::HexArgb)));
    return line;
}

// A restartable pause: each call of restart() postpones `settled` by the pause.
QTimer *pauseTimer(QObject *owner, std::function<void()> settled)
{
    // The owner is both the timer's parent and the context of the connection, so deleting the
    // owner also cancels a pause still running, and `settled` does not run on widgets that are
    // gone.
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    // The default coarse timer may be off by about five percent of the interval; a precise one
    // aims at the millisecond.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(PhaseEditor::inputPauseMs);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(settled));
    return timer;
}

// A select whose choice reaches `chosen` after the current event (the select may be rebuilt).
ZavorizDropdownButton *phaseSelect(QObject *context, const QString &objectName, QList<QVariant> items,
                                   std::optional<QVariant> value, ItemLabel label, std::function<void(const QVariant &)> chosen,
                                   const QString &placeholder = {}, int width = 180)
{
    ZavorizDropdownButton::Options options;
    options.items = std::move(items);
    options.value = std::move(value);
    options.itemLabel = std::move(label);
    options.placeholder = placeholder;
    options.width = width;
    // The queued call takes its own copies of the callback and the value, because the select that
    // holds these options may have been deleted by the time it runs. If `context` is destroyed
    // first, Qt drops the call.
    options.onChanged = [context, chosen = std::move(chosen)](const QVariant &v) {
        QMetaObject::invokeMethod(context, [chosen, v] { chosen(v); }, Qt::QueuedConnection);
    };
    auto *select = new ZavorizDropdownButton(options);
    select->setObjectName(objectName);
    return select;
}

// Expects a duration shorter than a day, because QTime wraps at midnight: 3725 seconds show as
// 01:02:05, but 90000 would show as 01:00:00.
QTimeEdit *pickerFor(int seconds, const QString &objectName)
{
    QTimeEdit *picker =
        ZavorizDatePickers::timeField(QTime(0, 0).addSecs(seconds), QStringLiteral("hh:mm:ss"));
    picker->setObjectName(objectName);
    picker->setFixedWidth(110);
    return picker;
}

// The inverse of pickerFor: a picker at 00:05:30 gives 330 seconds.
int pickerSeconds(const QTimeEdit *picker)
{
    return QTime(0, 0).secsTo(picker->time());
}

// The text field of a number, writing each change into `store`.
KitTextField *numberField(const QString &label, const QString &text, const QString &objectName,
                          std::function<void(const QString &)> changed, int width = 90)
{
    ZavorizTextFieldOptions options;
    options.label = label;
    options.text = text;
    options.numberKeyboard = true;
    options.width = width;
    // The callback receives the raw text, so an empty or half-typed number reaches it as it
    // stands; nothing is parsed here.
    options.onChanged = std::move(changed);
    auto *field = new ZavorizDenseTextField(options);
    field->setObjectName(objectName);
    return field;
}

}  // namespace

PhaseEditor::PhaseEditor(WorkoutStep step, int depth, bool isLast, PhaseEditorState::AthleteSource athlete,
                         QWidget *parent)
    : QWidget(parent), m_state(new PhaseEditorState(std::move(step), depth, std::move(athlete), this)), m_isLast(isLast)
{
    auto *outer = new QHBoxLayout(this);
    // The left margin is the indent in which paintEvent draws the tree lines, and the bottom
    // margin of 8 is the gap that paintEvent subtracts from the height. Change these numbers
    // together with the ones there.
    outer->setContentsMargins(depth * indentPerLevel, 0, 0, 8);
    outer->setSpacing(0);
    auto *content = new QWidget;
    m_cardLayout = new QVBoxLayout(content);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(0);
    ZavorizCard::Options card;
    card.padding = 0;
    card.highlightOnHover = true;
    m_card = new ZavorizCard(content, card);
    outer->addWidget(m_card);
    // The header has to exist before the first renderDetails, which colours it and sets the glyph
    // of its toggle. The connection then repeats that rendering on each change the state reports.
    buildHeader();
    connect(m_state, &PhaseEditorState::changed, this, &PhaseEditor::renderDetails);
    renderDetails();
}

// The watched fields are descendants of this widget, and QWidget's destructor deletes them after
// this class's members are gone but while the connections still work. Without cutting the `forget`
// handlers first, a dying field would try to erase its entry from a vector that no longer exists.
// The pointers used here are live, since a field deleted earlier has already removed its own
// entry.
PhaseEditor::~PhaseEditor()
{
    for (const WatchedField &w : m_watched) {
        QObject::disconnect(w.forget);
        w.object->removeEventFilter(this);
    }
    m_watched.clear();
}

// Runs once, from the constructor. Later renderings change the header's colour and toggle in
// place, so the name field keeps its focus and caret while the details below are rebuilt.
void PhaseEditor::buildHeader()
{
    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("phaseHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground, true);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    if (depth() == 0) {
        m_dragHandle = new QLabel(QString(materialIcon("drag_indicator")));
        m_dragHandle->setFont(iconFont(18));
        m_dragHandle->setToolTip(QStringLiteral("Drag to reorder"));
        m_dragHandle->setCursor(Qt::OpenHandCursor);
        row->addWidget(m_dragHandle);
    }
    // Toggling runs directly from the click, which is possible because the rebuild it leads to
    // replaces the details panel and not this button.
    m_detailsToggle = new ZavorizIconButton(materialIcon("expand_less"), [this] { m_state->toggleDetails(); }, 16);
    m_detailsToggle->setObjectName(QStringLiteral("detailsToggle"));
    row->addWidget(m_detailsToggle);
    ZavorizTextFieldOptions name;
    name.label = QStringLiteral("Phase Name");
    name.text = m_state->nameText();
    name.onChanged = [this](const QString &text) { m_state->editName(text); };
    m_nameField = new ZavorizDenseTextField(name);
    m_nameField->setObjectName(QStringLiteral("phaseName"));
    row->addWidget(m_nameField, 1);
    // The name field lives as long as the header, so it is registered once, whereas the detail
    // fields are registered again by each renderDetails.
    watchFocus(m_nameField->editor(), PhaseEditorState::TextField::Name);
    auto *remove = new ZavorizIconButton(materialIcon("delete_outline"), [this] {
        // Queued so that the button's click handler has returned before the deletion is requested,
        // since carrying out the request can remove this editor and the button with it.
        QMetaObject::invokeMethod(this, [this] { m_state->requestDelete(); }, Qt::QueuedConnection);
    }, 16);
    remove->setTooltipText(QStringLiteral("Delete phase"));
    remove->setObjectName(QStringLiteral("deletePhase"));
    row->addWidget(remove);
    if (depth() == 0) {
        // A sub-phase cannot take sub-phases of its own, so only phases show the button.
        auto *sub = new ZavorizOutlinedIconButton(materialIcon("add"), QStringLiteral("Sub Phase"), [this] {
            QMetaObject::invokeMethod(this, [this] { m_state->requestSubPhase(); }, Qt::QueuedConnection);
        });
        sub->setObjectName(QStringLiteral("addSubPhase"));
        row->addWidget(sub);
    }
    m_cardLayout->addWidget(m_header);
}

// The handle is created at depth 0 alone, so callers must expect a sub-phase to have none.
QWidget *PhaseEditor::dragHandle() const
{
    return m_dragHandle;
}

// Registers a field whose focus changes are to reach the state under the name `which`; a null
// field is ignored. The entry holds a raw pointer, so the field's destroyed signal removes it
// again, comparing nothing but the address. The connection is stored with the entry so that the
// destructor can cut it.
void PhaseEditor::watchFocus(QWidget *field, PhaseEditorState::TextField which)
{
    if (!field)
        return;
    field->installEventFilter(this);
    const QMetaObject::Connection forget = connect(field, &QObject::destroyed, this, [this, field] {
        std::erase_if(m_watched, [field](const WatchedField &w) { return w.object == field; });
    });
    m_watched.push_back({field, which, forget});
}

// Translates focus events of a watched field into setFieldFocused calls. The event is noted but
// not consumed: the result comes from the base class, so the field still handles its own focus.
// The state relies on these reports to hold back a step while the athlete is still typing.
bool PhaseEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (const WatchedField &w : m_watched) {
            if (w.object == watched) {
                m_state->setFieldFocused(w.field, event->type() == QEvent::FocusIn);
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Reports the four detail fields as unfocused whether or not the current panel shows them. The
// name field is left out because the header survives the rebuild and may really still have the
// focus.
void PhaseEditor::releaseDetailFocus()
{
    // Fields about to be rebuilt lose the focus without telling; their pending step goes now.
    for (PhaseEditorState::TextField f : {PhaseEditorState::TextField::Duration, PhaseEditorState::TextField::RepeatValue,
                                          PhaseEditorState::TextField::TargetMin, PhaseEditorState::TextField::TargetMax})
        m_state->setFieldFocused(f, false);
}

// Only hands the step to the state. The panel follows through the state's changed signal, not from
// here.
void PhaseEditor::setStep(WorkoutStep step)
{
    m_state->setStep(std::move(step));
}

// The flag affects nothing but the length of the tree line, so a repaint is enough and the panel
// need not be rebuilt.
void PhaseEditor::setIsLast(bool isLast)
{
    if (isLast == m_isLast)
        return;
    m_isLast = isLast;
    update();
}

// Sub-phases go first. Their flush emits stepUpdated, which the direct connection made in
// renderSubPhases records in this editor's state before the call returns. Flushing this state
// afterwards therefore sends a step that already contains the children's edits; in the reverse
// order they would come too late for it.
void PhaseEditor::flushPending()
{
    for (PhaseEditor *sub : m_subEditors)
        sub->flushPending();
    m_state->flush();
}

// Whether the list is open is kept in this widget and is not part of the step, so opening or
// closing it rebuilds the panel without changing the template.
void PhaseEditor::setSubPhaseListExpanded(bool expanded)
{
    if (expanded == m_subPhasesExpanded)
        return;
    m_subPhasesExpanded = expanded;
    renderDetails();
}

// Restyles the header, then replaces the whole details panel with one built from the current
// state. The inputs of the old panel are destroyed on the way, which is why selects and the
// sub-phase toggle pass on their actions by a queued call instead of leading here from inside
// their own handlers.
void PhaseEditor::renderDetails()
{
    const ThemeColors &theme = currentTheme();
    // The id selector limits the background to the header itself; a bare rule would also be
    // inherited by the widgets inside it.
    m_header->setStyleSheet(QStringLiteral("#phaseHeader { background: %1; border-top-left-radius: 8px; border-top-right-radius: 8px; }")
                                .arg(getPhaseIntensityClassColor(m_state->intensityClass(), 0.3).name(QColor::HexArgb)));
    m_detailsToggle->setGlyph(materialIcon(m_state->isDetailsExpanded() ? "expand_less" : "expand_more"));
    m_detailsToggle->setTooltipText(m_state->isDetailsExpanded() ? QStringLiteral("Collapse details")
                                                                 : QStringLiteral("Expand details"));
    if (m_details) {
        releaseDetailFocus();
        // Sub-phase editors survive the rebuild while their positions stay.
        for (PhaseEditor *sub : m_subEditors)
            sub->setParent(nullptr);
        // Deleted at once rather than later: its pause timers stop, and its fields drop out of
        // m_watched before the new ones are registered. The sub-phase editors were detached above,
        // so they are not deleted along with it.
        delete m_details;
        m_details = nullptr;
    }
    if (!m_state->isDetailsExpanded()) {
        // Detached from the old panel, these editors have no parent left to delete them, so a
        // collapsed phase has to dispose of them itself. They are created afresh when the details
        // open again.
        for (PhaseEditor *sub : m_subEditors)
            sub->deleteLater();
        m_subEditors.clear();
        return;
    }
    m_details = new QWidget;
    m_details->setObjectName(QStringLiteral("phaseDetails"));
    m_details->setAttribute(Qt::WA_StyledBackground, true);
    m_details->setStyleSheet(QStringLiteral("#phaseDetails { background: %1; border-top: 1px solid %2;"
                                            " border-bottom-left-radius: 8px; border-bottom-right-radius: 8px; }")
                                 .arg(theme.surface.name(QColor::HexArgb), withOpacity(theme.onSurface, 0.12).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(m_details);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    const std::optional<AthleteSettings> athlete = m_state->athleteSettings();
    // Without athlete settings the panel falls back to metric: distances in m and km, pace in
    // min/km.
    const SpeedUnit speed = athlete ? athlete->speedUnit : SpeedUnit::Meters;

    // Phase type.
    column->addWidget(phaseCaption(QStringLiteral("Phase Type")));
    // Enum values travel through the select as plain ints, and the label and choice callbacks cast
    // them back. The other enum selects do the same.
    QList<QVariant> classes;
    for (IntensityClass c : allValues<IntensityClass>())
        classes.append(int(c));
    column->addWidget(phaseSelect(
        this, QStringLiteral("phaseType"), classes, int(m_state->intensityClass()),
        [](const QVariant &v) { return intensityClassText(IntensityClass(v.toInt())); },
        [this](const QVariant &v) { m_state->chooseIntensityClass(IntensityClass(v.toInt())); }));

    // Duration.
    column->addWidget(phaseCaption(QStringLiteral("Duration"), TextStyle::SmallTitle, 1.0));
    auto *durationRow = new QHBoxLayout;
    durationRow->setSpacing(12);
    auto *typeColumn = new QVBoxLayout;
    typeColumn->addWidget(phaseCaption(QStringLiteral("Type")));
    typeColumn->addWidget(phaseSelect(
        this, QStringLiteral("durationType"), {int(DurationType::Time), int(DurationType::Distance)}, int(m_state->durationType()),
        [](const QVariant &v) { return durationTypeText(DurationType(v.toInt())); },
        [this](const QVariant &v) { m_state->chooseDurationType(DurationType(v.toInt())); }, {}, 130));
    durationRow->addLayout(typeColumn);
    auto *valueColumn = new QVBoxLayout;
    if (m_state->durationType() == DurationType::Time) {
        valueColumn->addWidget(phaseCaption(QStringLiteral("Duration")));
        QTimeEdit *picker = pickerFor(m_state->durationSeconds(), QStringLiteral("durationPicker"));
        // Owned by the picker, so a pause still running ends with it. The picker already has its
        // initial time when timeChanged is connected, so filling it in does not count as an edit.
        QTimer *pause = pauseTimer(picker, [this, picker] { m_state->pickDuration(pickerSeconds(picker)); });
        connect(picker, &QTimeEdit::timeChanged, pause, qOverload<>(&QTimer::start));
        // While the picker has the focus the new step waits, as for a typed value: the screen
        // gives an updated phase a fresh editor, which would take the picker from under the
        // athlete's next digit.
        watchFocus(picker, PhaseEditorState::TextField::Duration);
        valueColumn->addWidget(picker);
    } else {
        valueColumn->addWidget(phaseCaption(QStringLiteral("Distance")));
        auto *distanceRow = new QHBoxLayout;
        // Belongs to the panel rather than to the field, because the field's change callback needs
        // the timer before the field exists.
        QTimer *pause = pauseTimer(m_details, [this] { m_state->typedValueSettled(); });
        KitTextField *value = numberField(QStringLiteral("Value"), m_state->durationText(), QStringLiteral("distanceValue"),
                                          [this, pause](const QString &text) {
                                              // The text is stored on each change, while the pause
                                              // delays only the settling. A flush in the middle of
                                              // typing thus finds the latest text in the state.
                                              m_state->setDurationText(text);
                                              pause->start();
                                          });
        watchFocus(value->editor(), PhaseEditorState::TextField::Duration);
        distanceRow->addWidget(value);
        QList<QVariant> units;
        for (LengthUnit u : availableDistanceUnits(speed))
            units.append(int(u));
        distanceRow->addWidget(phaseSelect(
            this, QStringLiteral("distanceUnit"), units, int(m_state->lengthUnit()),
            [](const QVariant &v) { return lengthUnitText(LengthUnit(v.toInt())); },
            [this](const QVariant &v) { m_state->chooseDistanceUnit(LengthUnit(v.toInt())); }, {}, 90));
        valueColumn->addLayout(distanceRow);
    }
    durationRow->addLayout(valueColumn);
    durationRow->addStretch(1);
    column->addLayout(durationRow);

    // Target.
    column->addWidget(phaseCaption(QStringLiteral("Target"), TextStyle::SmallTitle, 1.0));
    column->addWidget(phaseCaption(QStringLiteral("Type")));
    // Written out by hand instead of taken from allValues, which sets the order and leaves out the
    // units that have no input here.
    QList<QVariant> targets;
    for (IntensityUnit u : {IntensityUnit::None, IntensityUnit::HeartRateZone, IntensityUnit::HeartRate, IntensityUnit::PaceZone,
                            IntensityUnit::Pace, IntensityUnit::Power})
        targets.append(int(u));
    column->addWidget(phaseSelect(
        this, QStringLiteral("targetType"), targets, int(m_state->targetType()),
        [](const QVariant &v) { return intensityUnitText(IntensityUnit(v.toInt())); },
        [this](const QVariant &v) { m_state->chooseTargetType(IntensityUnit(v.toInt())); }, QStringLiteral("No Target"), 200));
    // Chooses the inputs for the target. No Target, or a unit without a branch below, shows
    // nothing under the select.
    const IntensityUnit target = m_state->targetType();
    if (target == IntensityUnit::HeartRateZone || target == IntensityUnit::PaceZone) {
        const bool heart = target == IntensityUnit::HeartRateZone;
        column->addWidget(phaseCaption(heart ? QStringLiteral("Heart Rate Zone") : QStringLiteral("Pace Zone")));
        // Testing the athlete first keeps the empty optional from being dereferenced. Missing
        // settings and an empty zone list both give 0, so the branches below check for missing
        // settings first to show the right notice.
        const size_t zoneCount = !athlete ? 0 : heart ? athlete->heartRateZones.size() : athlete->paceZones.size();
        if (!athlete) {
            column->addWidget(colouredNotice(QStringLiteral("Athlete settings not available."), QColor(0xF4, 0x43, 0x36)));
        } else if (zoneCount == 0) {
            column->addWidget(colouredNotice(heart ? QStringLiteral("No heart rate zones configured. Please set up zones in athlete settings.")
                                                   : QStringLiteral("No pace zones configured. Please set up zones in athlete settings."),
                                             QColor(0xFF, 0x98, 0x00)));
        } else {
            // The items are positions in the athlete's zone list, starting at 0, and a choice is
            // passed to the state as such a position.
            QList<QVariant> zones;
            for (size_t i = 0; i < zoneCount; ++i)
                zones.append(int(i));
            const std::optional<int> chosen = heart ? m_state->selectedHeartRateZone() : m_state->selectedPaceZone();
            // A stored position can lie outside the current list, for instance after zones were
            // removed: with five zones, 4 is shown, but 5 leaves `shown` empty and the select gets
            // no value, just its placeholder.
            std::optional<QVariant> shown;
            if (chosen && *chosen >= 0 && size_t(*chosen) < zoneCount)
                shown = *chosen;
            // The label callback outlives this method inside the select, so it needs its own copy
            // of the settings. That copy also keeps the positions valid, as it holds the same
            // zones the items were counted from.
            const AthleteSettings a = *athlete;
            column->addWidget(phaseSelect(
                this, heart ? QStringLiteral("heartRateZone") : QStringLiteral("paceZone"), zones, shown,
                [a, heart](const QVariant &v) {
                    const size_t i = size_t(v.toInt());
                    return heart ? heartRateZoneOptionText(a.heartRateZones[i]) : paceZoneOptionText(a.paceZones[i], a.speedUnit);
                },
                [this, heart](const QVariant &v) {
                    heart ? m_state->chooseHeartRateZone(v.toInt()) : m_state->choosePaceZone(v.toInt());
                },
                QStringLiteral("Select Zone"), 260));
        }
    } else if (target == IntensityUnit::HeartRate || target == IntensityUnit::Power) {
        const bool heart = target == IntensityUnit::HeartRate;
        column->addWidget(phaseCaption(heart ? QStringLiteral("Heart Rate (BPM)") : QStringLiteral("Power")));
        auto *range = new QHBoxLayout;
        // Min and max have a pause each, so typing in one field does not postpone the settling of
        // the other. Both end in the same call, which takes its values from the texts stored in
        // the state.
        QTimer *minPause = pauseTimer(m_details, [this] { m_state->typedValueSettled(); });
        QTimer *maxPause = pauseTimer(m_details, [this] { m_state->typedValueSettled(); });
        KitTextField *min = numberField(QStringLiteral("Min"), m_state->targetMinText(), QStringLiteral("targetMin"),
                                        [this, minPause](const QString &text) {
                                            m_state->setTargetMinText(text);
                                            minPause->start();
                                        });
        KitTextField *max = numberField(QStringLiteral("Max"), m_state->targetMaxText(), QStringLiteral("targetMax"),
                                        [this, maxPause](const QString &text) {
                                            m_state->setTargetMaxText(text);
                                            maxPause->start();
                                        });
        watchFocus(min->editor(), PhaseEditorState::TextField::TargetMin);
        watchFocus(max->editor(), PhaseEditorState::TextField::TargetMax);
        range->addWidget(min);
        range->addWidget(phaseCaption(QStringLiteral("-")));
        range->addWidget(max);
        range->addWidget(phaseCaption(heart ? QStringLiteral("bpm") : QStringLiteral("watts")));
        range->addStretch(1);
        column->addLayout(range);
    } else if (target == IntensityUnit::Pace) {
        column->addWidget(phaseCaption(QStringLiteral("Pace (%1)").arg(speed == SpeedUnit::Miles ? QStringLiteral("min/mi")
                                                                                                 : QStringLiteral("min/km"))));
        QTimeEdit *minPicker = pickerFor(m_state->paceMinSeconds(), QStringLiteral("paceMin"));
        QTimeEdit *maxPicker = pickerFor(m_state->paceMaxSeconds(), QStringLiteral("paceMax"));
        // Sends both ends together whichever picker changed: with min set to 00:05:00 and max at
        // 00:06:00 the state receives 300 and 360. The raw pointers hold because both pickers live
        // in the same panel, and the timers that call this are children of the pickers.
        auto settle = [this, minPicker, maxPicker] { m_state->pickPaceRange(pickerSeconds(minPicker), pickerSeconds(maxPicker)); };
        watchFocus(minPicker, PhaseEditorState::TextField::TargetMin);
        watchFocus(maxPicker, PhaseEditorState::TextField::TargetMax);
        for (const auto &[caption, picker] : {std::pair{QStringLiteral("Min:"), minPicker}, std::pair{QStringLiteral("Max:"), maxPicker}}) {
            auto *row = new QHBoxLayout;
            row->addWidget(phaseCaption(caption));
            auto *icon = new QLabel(QString(materialIcon("speed")));
            icon->setFont(iconFont(16));
            row->addWidget(icon);
            row->addWidget(picker);
            row->addStretch(1);
            QTimer *pause = pauseTimer(picker, settle);
            connect(picker, &QTimeEdit::timeChanged, pause, qOverload<>(&QTimer::start));
            column->addLayout(row);
        }
    }

    // Repeat condition and sub-phases, for a repetition.
    if (m_state->hasSubSteps()) {
        column->addWidget(horizontalDivider());
        auto *repeat = new QWidget;
        repeat->setObjectName(QStringLiteral("repeatBlock"));
        repeat->setAttribute(Qt::WA_StyledBackground, true);
        repeat->setStyleSheet(QStringLiteral("#repeatBlock { background: %1; border-radius: 6px; }")
                                  .arg(withOpacity(theme.onSurface, 0.05).name(QColor::HexArgb)));
        auto *repeatColumn = new QVBoxLayout(repeat);
        repeatColumn->addWidget(phaseCaption(QStringLiteral("Repeat Condition"), TextStyle::SmallTitle, 1.0));
        repeatColumn->addWidget(phaseCaption(QStringLiteral("Type")));
        QList<QVariant> kinds;
        for (RepeatConditionType t : allValues<RepeatConditionType>())
            kinds.append(int(t));
        repeatColumn->addWidget(phaseSelect(
            this, QStringLiteral("repeatType"), kinds, int(m_state->repeatConditionType()),
            [](const QVariant &v) { return repeatTypeText(RepeatConditionType(v.toInt())); },
            [this](const QVariant &v) { m_state->chooseRepeatType(RepeatConditionType(v.toInt())); }, {}, 200));
        auto *valueRow = new QHBoxLayout;
        valueRow->addWidget(phaseCaption(repeatValueLabel(m_state->repeatConditionType())));
        QTimer *pause = pauseTimer(m_details, [this] { m_state->typedValueSettled(); });
        KitTextField *value = numberField(QStringLiteral("Value"), m_state->repeatValueText(), QStringLiteral("repeatValue"),
                                          [this, pause](const QString &text) {
                                              m_state->setRepeatValueText(text);
                                              pause->start();
                                          });
        watchFocus(value->editor(), PhaseEditorState::TextField::RepeatValue);
        valueRow->addWidget(value);
        valueRow->addWidget(phaseCaption(repeatUnitText(m_state->repeatConditionType())));
        valueRow->addStretch(1);
        repeatColumn->addLayout(valueRow);
        column->addWidget(repeat);
        renderSubPhases(column);
    } else {
        // The step no longer has sub-steps, so editors left over from the previous panel, detached
        // above, are disposed of here.
        for (PhaseEditor *sub : m_subEditors)
            sub->deleteLater();
        m_subEditors.clear();
    }
    m_cardLayout->addWidget(m_details);
}

// Fills in the list of nested editors. Existing ones are reused when the list is open and the
// number of children is unchanged, and they then receive the new step for their position. Going
// from three children to two discards all three editors and creates two new ones.
void PhaseEditor::renderSubPhases(QVBoxLayout *into)
{
    into->addWidget(horizontalDivider());
    auto *row = new QHBoxLayout;
    auto *toggle = new ZavorizIconButton(materialIcon(m_subPhasesExpanded ? "expand_less" : "expand_more"), [this] {
        // The toggle sits in the panel that this call deletes and rebuilds, so it has to wait
        // until the click has been handled.
        QMetaObject::invokeMethod(this, [this] { setSubPhaseListExpanded(!m_subPhasesExpanded); }, Qt::QueuedConnection);
    }, 16);
    toggle->setObjectName(QStringLiteral("subPhasesToggle"));
    toggle->setTooltipText(m_subPhasesExpanded ? QStringLiteral("Collapse sub-phases") : QStringLiteral("Expand sub-phases"));
    row->addWidget(toggle);
    row->addWidget(phaseCaption(QStringLiteral("Sub-phases"), TextStyle::SmallTitle, 1.0));
    row->addStretch(1);
    into->addLayout(row);

    const std::vector<WorkoutStep> &children = *m_state->step().steps;
    if (!m_subPhasesExpanded || m_subEditors.size() != children.size()) {
        // A new shape of the list starts its editors afresh.
        for (PhaseEditor *sub : m_subEditors)
            sub->deleteLater();
        m_subEditors.clear();
    }
    if (!m_subPhasesExpanded)
        return;
    // Asks this editor's state on each call instead of copying the settings, so a sub-phase sees
    // the same athlete settings as its parent, including later changes.
    const PhaseEditorState::AthleteSource athlete = [state = m_state] { return state->athleteSettings(); };
    for (size_t i = 0; i < children.size(); ++i) {
        const bool last = i + 1 == children.size();
        if (i < m_subEditors.size()) {
            m_subEditors[i]->setStep(children[i]);
            m_subEditors[i]->setIsLast(last);
        } else {
            auto *sub = new PhaseEditor(children[i], depth() + 1, last, athlete);
            // The first number is the depth of the parent, not of the sub-phase: the second child
            // of a top-level phase is subphase_0_1.
            sub->setObjectName(QStringLiteral("subphase_%1_%2").arg(depth()).arg(i));
            // Captured once for the editor's lifetime. It stays correct because an editor keeps
            // its position in the vector, and a change in the number of children replaces all the
            // editors.
            const int index = int(i);
            // At once: the parent only records it (a flush before saving relies on that).
            connect(&sub->state(), &PhaseEditorState::stepUpdated, this,
                    [this, index](const WorkoutStep &step) { m_state->updateSubPhase(index, step); });
            connect(&sub->state(), &PhaseEditorState::deleteRequested, this, [this, index] {
                // Removing the child changes the size of the list and so discards this sub-editor.
                // Queuing lets the sub-editor's signal return before that happens.
                QMetaObject::invokeMethod(this, [this, index] { m_state->deleteSubPhase(index); }, Qt::QueuedConnection);
            });
            m_subEditors.push_back(sub);
        }
        into->addWidget(m_subEditors[i]);
        m_subEditors[i]->show();   // a kept editor was hidden when its old panel went
    }
}

// Draws in the margin left free by the constructor, so a top-level phase, which has no indent,
// draws nothing.
void PhaseEditor::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (depth() <= 0)
        return;
    // Tree lines in the indent: this level's elbow, and a full line for each outer level.
    QPainter p(this);
    p.setPen(QPen(withOpacity(currentTheme().onSurface, 0.2), 1));
    const double w = depth() * indentPerLevel;
    const double h = height() - 8;   // without the gap to the next editor
    const double x = w - 12;
    // The last sibling's line stops at the middle, where the branch to the card leaves it; for the
    // others it runs on towards the next editor. With a height of 108, h is 100, so the line ends
    // at 50 for the last one and at 100 otherwise.
    p.drawLine(QPointF(x, 0), QPointF(x, m_isLast ? h / 2 : h));
    p.drawLine(QPointF(x, h / 2), QPointF(w, h / 2));
    // Starts at 1 and stops below the editor's own depth: no extra line at depth 1, one at depth
    // 2.
    for (int i = 1; i < depth(); ++i)
        p.drawLine(QPointF(indentPerLevel * i - 12, 0), QPointF(indentPerLevel * i - 12, h));
}

}  // namespace zavoriz

#include "moc_phase_editor_widget.cpp"
