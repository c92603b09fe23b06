/*
 * Draws the card that asks before a proposed training template is created, and opens the template
 * editor for a closer look. The card moves from Proposed to Creating and then to Created, or back
 * to Proposed when the save fails. Each change of phase is followed by render(), which throws the
 * content away and builds it again from m_phase and m_template, so no widget is updated in place.
 * The save itself is the caller's future, started by handleConfirm(). "Open Details" goes through
 * one replaceable function shared by all cards of the process.
 */
#include "chat/views/training_template_confirmation.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "chat/views/chat_view_support.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_progress_spinner.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "data/database.h"
#include "planning/sessions/abstract_planned_training_session_repository.h"
#include "planning/state/planning_state.h"
#include "planning/templates/abstract_training_session_template_repository.h"
#include "planning/templates/views/complex_template_editor.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/settings_provider.h"
#include "settings/settings_repository.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

constexpr QRgb createdGreen = 0xFF43A047;

// Returns a reference to a function-local static, so the value is set up on first use and
// setOpenDetails() can assign to it. The change then holds for every card.
TrainingTemplateConfirmation::OpenDetails &openDetailsHook()
{
    static TrainingTemplateConfirmation::OpenDetails open = openTemplateDetailsWindow;
    return open;
}

}  // namespace

QString chatWorkoutTypeLabel(WorkoutType type)
{
    // The switch has no default, which lets a compiler warn when a new WorkoutType is not listed.
    // The return after it serves a value outside the enumerators.
    switch (type) {
    case WorkoutType::Swim: return QStringLiteral("Swim");
    case WorkoutType::Bike: return QStringLiteral("Bike");
    case WorkoutType::Run: return QStringLiteral("Run");
    case WorkoutType::XTrain: return QStringLiteral("Cross Training");
    case WorkoutType::Mtb: return QStringLiteral("Mountain Bike");
    case WorkoutType::Strength: return QStringLiteral("Strength");
    case WorkoutType::XcSki: return QStringLiteral("Cross Country Ski");
    case WorkoutType::Rowing: return QStringLiteral("Rowing");
    case WorkoutType::Walk: return QStringLiteral("Walk");
    case WorkoutType::Other: return QStringLiteral("Other");
    }
    return QStringLiteral("Other");
}

void openTemplateDetailsWindow(const TrainingSessionTemplate &t, QWidget *context)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    auto *windows = registry.find<ZavorizWindowManagerController>();
    auto *templates = registry.find<AbstractTrainingSessionTemplateRepository>();
    auto *sessions = registry.find<AbstractPlannedTrainingSessionRepository>();
    // The window manager and both repositories are required: if one is not registered, a warning
    // is logged and no window opens.
    if (!windows || !templates || !sessions) {
        getLogger(QStringLiteral("TrainingTemplateConfirmation")).warning(QStringLiteral("The template editor is not available"));
        return;
    }
    // The parameter is there so that the function fits the OpenDetails signature.
    Q_UNUSED(context);
    PlanningState::Services services;
    services.templates = templates;
    services.plannedSessions = sessions;
    services.appDirectory = [] { return getZavorizAppDirectory(); };
    // Created without a parent because the editor that will own it does not exist yet; the editor
    // needs the state first, as its host.
    auto *state = new PlanningState(std::move(services));
    TemplateEditorServices editorServices;
    editorServices.host = state;
    // Unlike the three services above, these are handed to the editor just as the registry returns
    // them, and their absence does not keep the window from opening.
    editorServices.settings = registry.find<SettingsNotifier>();
    editorServices.athleteSettings = registry.find<AthleteSettingsNotifier>();
    editorServices.database = registry.find<ZavorizDatabase>();
    auto *editor = new ComplexTemplateEditor(t, [] {}, editorServices);
    state->setParent(editor);   // the window's planning state goes with it
    windows->openInDetailView(editor, QStringLiteral("Template Details: ") + t.title);
}

TrainingTemplateConfirmation::TrainingTemplateConfirmation(TrainingSessionTemplate t, std::function<QFuture<void>()> onConfirm,
                                                           std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent), m_template(std::move(t)), m_onConfirm(std::move(onConfirm)), m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("templateConfirmation"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // render() adds its content to m_layout, so it has to come after the layout is created.
    render();
}

void TrainingTemplateConfirmation::setOpenDetails(OpenDetails open)
{
    // An empty function puts the default back, so a test can undo its replacement with
    // setOpenDetails({}).
    openDetailsHook() = open ? std::move(open) : OpenDetails(openTemplateDetailsWindow);
}

QStringList TrainingTemplateConfirmation::chipTexts() const
{
    QStringList chips;
    // Reads the texts from the labels on show instead of computing them again. The search goes by
    // the object name that render() gives the chip labels, so both places must use the same one. A
    // card without metrics gives an empty list.
    for (QLabel *label : findChildren<QLabel *>(QStringLiteral("metricChip")))
        chips << label->text();
    return chips;
}

// Rebuilds the whole card for the current phase. Call it after each change of m_phase; nothing
// else brings the widgets in line with it.
void TrainingTemplateConfirmation::render()
{
    // On the first call m_content is null and the delete does nothing. Later it destroys the
    // buttons of the previous round as well, which is why m_details, m_confirm and m_cancel are
    // all set again further down.
    delete m_content;
    const ThemeColors &t = currentTheme();
    const bool created = m_phase == Phase::Created;
    const bool creating = m_phase == Phase::Creating;
    const QColor accent = created ? QColor::fromRgba(createdGreen) : t.primary;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new ZavorizIcon(materialIcon(created ? "check_circle" : creating ? "sync" : "edit_note"), 20, accent));
    QLabel *title = chatLabel(created ? QStringLiteral("Template Created Successfully")
                              : creating ? QStringLiteral("Creating Template...")
                                         : QStringLiteral("Confirm Template Creation"),
                              TextStyle::SmallTitle, 600, accent);
    title->setObjectName(QStringLiteral("confirmationTitle"));
    header->addWidget(title, 1);
    column->addLayout(header);

    QLabel *line = chatLabel(created ? QStringLiteral("Training template \"%1\" has been created successfully!").arg(m_template.title)
                             : creating ? QStringLiteral("Please wait while we create your training widget.template...")
                                        : QStringLiteral("Do you want to create this training template?"),
                             TextStyle::MediumBody, 0, created ? accent : chatOnSurface());
    line->setObjectName(QStringLiteral("confirmationText"));
    line->setWordWrap(true);
    column->addWidget(line);

    auto *box = new QWidget;
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new SportTypeIcon(m_template.workoutType, 16), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *name = chatLinesLabel(m_template.title, 2, TextStyle::MediumTitle, 600, chatOnSurface());
    name->setObjectName(QStringLiteral("templateTitle"));
    names->addWidget(name);
    QLabel *type = chatLabel(chatWorkoutTypeLabel(m_template.workoutType), TextStyle::SmallBody, 500,
                             SportTypeIcon::getDefaultColor(m_template.workoutType));
    type->setObjectName(QStringLiteral("workoutTypeLabel"));
    names->addWidget(type);
    titleRow->addLayout(names, 1);
    boxColumn->addLayout(titleRow);
    // An absent and an empty description are treated alike: no label, and so no blank gap in the
    // box.
    if (m_template.description && !m_template.description->isEmpty()) {
        QLabel *description =
            chatLinesLabel(*m_template.description, 3, TextStyle::MediumBody, 0, chatOnSurface(0.8));
        description->setObjectName(QStringLiteral("templateDescription"));
        boxColumn->addWidget(description);
    }
    // The two lists run in parallel: entry i of one belongs to entry i of the other, so each text
    // needs its icon appended with it.
    QStringList chips;
    QList<const char *> icons;
    // The test is for presence, not for a value above zero, so a planned time of 0 still gets a
    // "0min" chip.
    if (m_template.totalTimePlanned) {
        // Hours become whole minutes, and the fraction is cut off, not rounded: 1.5 gives "90min",
        // 1.26 gives 75.6 and so "75min".
        chips << QStringLiteral("%1min").arg(qint64(*m_template.totalTimePlanned * 60));
        icons << "timer";
    }
    if (m_template.distancePlanned) {
        // Metres become kilometres with one decimal: 42195 gives 42.195 and so "42.2km".
        chips << QStringLiteral("%1km").arg(*m_template.distancePlanned / 1000.0, 0, 'f', 1);
        icons << "straighten";
    }
    if (!m_template.structure.empty()) {
        chips << QStringLiteral("%1 steps").arg(m_template.structure.size());
        icons << "timeline";
    }
    if (!chips.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        for (qsizetype i = 0; i < chips.size(); ++i) {
            auto *chip = new QHBoxLayout;
            chip->setSpacing(4);
            chip->addWidget(new ZavorizIcon(materialIcon(icons[i]), 14,
                                            t.kitMutedForeground));
            QLabel *label = chatLabel(chips[i], TextStyle::MediumLabel, 0, t.kitMutedForeground);
            label->setObjectName(QStringLiteral("metricChip"));
            chip->addWidget(label);
            row->addLayout(chip);
        }
        // The stretch takes up the spare width, which keeps the chips together at the left.
        row->addStretch();
        boxColumn->addLayout(row);
    }
    column->addWidget(new ChatBox(box, withOpacity(t.onSurface, 0.04), withOpacity(t.outline, 0.2), 8, 12));

    // The button callbacks hold this guarded pointer, which turns null when the card is destroyed,
    // and do nothing in that case.
    QPointer<TrainingTemplateConfirmation> self(this);
    m_details = new ZavorizOutlinedIconButton(materialIcon("open_in_new"), QStringLiteral("Open Details"), [self] {
        // The function is looked up at the click, so a replacement made after the card was drawn
        // takes effect too.
        if (self)
            openDetailsHook()(self->m_template, self);
    });
    m_details->setObjectName(QStringLiteral("openDetails"));
    column->addWidget(m_details);
    // A created card has no such buttons. Without the reset, confirmButton() and cancelButton()
    // would go on returning the widgets deleted above.
    m_confirm = m_cancel = nullptr;
    if (!created) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        m_cancel = new ZavorizOutlinedButton(QStringLiteral("Cancel"), [self] {
            // Cancelling counts in the proposal phase alone. The card changes nothing of its own
            // here; what happens to it is up to the callback.
            if (self && self->m_phase == Phase::Proposed && self->m_onCancel)
                self->m_onCancel();
        });
        m_cancel->setObjectName(QStringLiteral("cancelTemplate"));
        m_cancel->setEnabledFlag(!creating);
        // While creating, the label is empty because the row laid out inside the button below
        // takes its place.
        m_confirm = new ZavorizButton(creating ? QString() : QStringLiteral("Create Template"), [self] {
            if (self)
                self->handleConfirm();
        });
        m_confirm->setObjectName(QStringLiteral("createTemplate"));
        m_confirm->setEnabledFlag(!creating);
        if (creating) {
            // The button shows a spinner followed by "Creating..." in place of its label, in the
            // colour of its label as the disabled button draws it.
            const QColor onButton = withOpacity(t.kitPrimaryForeground, 0.5);
            auto *busy = new QHBoxLayout(m_confirm);
            busy->setContentsMargins(0, 0, 0, 0);
            busy->setSpacing(8);
            busy->addStretch();
            auto *spinner = new ZavorizProgressSpinner(16, 2, onButton);
            // The spinner, like the label after it, lets mouse events through to the button it
            // lies on.
            spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
            busy->addWidget(spinner);
            auto *label = new QLabel(QStringLiteral("Creating..."));
            label->setFont(textFont(TextStyle::SmallLabel, m_confirm->isMobile() ? 14 : 11, 600));
            label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(onButton.name(QColor::HexArgb)));
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            busy->addWidget(label);
            busy->addStretch();
        }
        buttons->addWidget(m_cancel, 1);
        buttons->addWidget(m_confirm, 1);
        column->addLayout(buttons);
    }
    m_content = new ZavorizCard(inner, ZavorizCard::Options{std::nullopt, 0, 16, false, false});
    m_layout->addWidget(m_content);
}

void TrainingTemplateConfirmation::handleConfirm()
{
    // Lets one save run at a time: in Creating and in Created a further call ends here. Without a
    // confirm callback the card stays a proposal.
    if (m_phase != Phase::Proposed || !m_onConfirm)
        return;
    // The phase changes before the callback is started, so a second confirmation that arrives
    // while the save runs fails the check above.
    m_phase = Phase::Creating;
    render();
    // Turns the future without a value into a bool: true when the save finishes, false when it
    // fails, with the error logged on the way. The step below can then choose the phase without
    // handling exceptions.
    QFuture<bool> done = recoverFailure(andThen(m_onConfirm(), [] { return true; }), [] {
        getLogger(QStringLiteral("TrainingTemplateConfirmation"))
            .error(QStringLiteral("Error confirming template creation: ") + describeException(std::current_exception()));
        return false;
    });
    whenDone(done, this, [this](bool ok) {
        // Going back to Proposed enables the buttons again, so the user can retry after a failure.
        m_phase = ok ? Phase::Created : Phase::Proposed;
        render();
    });
}

}  // namespace zavoriz

#include "moc_training_template_confirmation.cpp"
