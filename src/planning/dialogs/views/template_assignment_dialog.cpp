/*
 * Shows a form that puts a workout template on a given day at a chosen time and stores the result
 * as a planned session. The constructor builds the controls, and render() brings the template list
 * and the buttons in line with m_selected and m_scheduling when a template is picked or a save
 * starts. scheduleSession() starts the save or update; its callback tells the caller, completes
 * the returned future and, if the dialog still exists, goes on to finishScheduling(), which shows
 * the outcome and closes. Cancel goes straight to close().
 */
#include "planning/dialogs/views/template_assignment_dialog.h"

#include "common_components/theme/theme_colors.h"
#include "utils/then_in.h"
#include "utils/uuid_generator.h"
#include "common_components/date_format_helper.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_date_pickers.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "planning/calendar/planning_calendar_style.h"
#include "planning/dialogs/views/clickable_card.h"
#include "planning/state/planning_state.h"
#include "utils/when_done.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {
namespace {

QLabel *assignmentLabel(const QString &text, QWidget *parent, int size = 12, QFont::Weight weight = QFont::DemiBold)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(size);
    f.setWeight(weight);
    label->setFont(f);
    return label;
}

QFrame *assignmentBox(QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("assignmentBox"));
    // The style is bound to the object name because the labels placed inside are QFrames too, and
    // an unqualified border rule would outline them as well. HexArgb keeps the opacity of 0.6 in
    // the colour text.
    box->setStyleSheet(QStringLiteral("#assignmentBox { border: 1px solid %1; border-radius: 6px; }")
                           .arg(withOpacity(currentTheme().outline, 0.6).name(QColor::HexArgb)));
    return box;
}

}  // namespace

// The initialisers depend on the declaration order in the header: m_options takes over the moved
// options first, then m_selected and m_selectedDateTime read from it. Seconds are cut, so 07:05:42
// starts as 07:05:00.
TemplateAssignmentDialog::TemplateAssignmentDialog(PlanningState &planning, Options options, QWidget *parent)
    : QWidget(parent), m_planning(planning), m_options(std::move(options)), m_selected(m_options.fixedTemplate),
      m_selectedDateTime(QDateTime(m_options.dateTime.date(), QTime(m_options.dateTime.time().hour(), m_options.dateTime.time().minute())))
{
    setObjectName(QStringLiteral("TemplateAssignmentDialog"));
    setFixedWidth(500);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // Only the free choice creates m_list and m_listLayout. With a fixed template both stay null,
    // which is how render() knows that there is no list to rebuild.
    if (!m_options.fixedTemplate) {
        layout->addWidget(assignmentLabel(QStringLiteral("Select Template"), this));
        auto *scroll = new QScrollArea(this);
        scroll->setFixedHeight(200);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *box = assignmentBox(this);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(1, 1, 1, 1);
        boxLayout->addWidget(scroll);
        // Created without a parent because setWidget() below hands it to the scroll area, which
        // then owns it.
        m_list = new QWidget;
        m_listLayout = new QVBoxLayout(m_list);
        m_listLayout->setContentsMargins(4, 4, 4, 4);
        m_listLayout->setSpacing(2);
        scroll->setWidget(m_list);
        layout->addWidget(box);
    } else {
        auto *box = assignmentBox(this);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(8, 8, 8, 8);
        // The fixed row is built once here and is not touched by render(), since its template
        // cannot change.
        boxLayout->addWidget(templateRow(*m_options.fixedTemplate, true));
        layout->addWidget(box);
    }

    layout->addWidget(assignmentLabel(QStringLiteral("Date"), this));
    auto *dateBox = assignmentBox(this);
    auto *dateLayout = new QHBoxLayout(dateBox);
    // The day is a plain label, not an input: only the time can be changed in this dialog.
    dateLayout->addWidget(assignmentLabel(DateFormatHelper::formatDateWithoutListening(m_options.datePattern, m_selectedDateTime), dateBox, 13, QFont::Normal));
    layout->addWidget(dateBox);

    layout->addWidget(assignmentLabel(QStringLiteral("Time"), this));
    m_time = ZavorizDatePickers::timeField(m_selectedDateTime.time(), QStringLiteral("HH:mm"), this);
    m_time->setMinimumHeight(40);
    // Connected after m_time is assigned and has its initial value, because setTime() reads and
    // writes m_time.
    connect(m_time, &QTimeEdit::timeChanged, this, [this](const QTime &time) { setTime(time); });
    layout->addWidget(m_time);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    m_cancel = new ZavorizOutlinedButton(QStringLiteral("Cancel"), [this] { close(); }, this);
    m_schedule = new ZavorizButton(QStringLiteral("Schedule"), [this] { scheduleSession(); }, this);
    m_busy = new ZavorizIconSvgBouncySpinAnimated(ZavorizSvgVariant::Bike, this);
    m_busy->setObjectName(QStringLiteral("schedulingIndicator"));
    m_busy->setFixedSize(16, 16);
    actions->addWidget(m_cancel);
    actions->addWidget(m_schedule);
    actions->addWidget(m_busy);
    layout->addSpacing(8);
    layout->addLayout(actions);
    // Has to come last: render() uses the schedule button and the busy indicator, and fills the
    // list when there is one.
    render();
}

QChar TemplateAssignmentDialog::workoutTypeIcon(WorkoutType type)
{
    switch (type) {
    case WorkoutType::Swim:
        return materialIcon("pool");
    case WorkoutType::Bike:
        return materialIcon("directions_bike");
    case WorkoutType::Run:
        return materialIcon("directions_run");
    case WorkoutType::Strength:
        return materialIcon("fitness_center");
    case WorkoutType::Walk:
        return materialIcon("directions_walk");
    default:
        return materialIcon("sports"); // every other type shares the generic activity icon
    }
}

// Static because open() needs the text for the dialog's message before it has created the content
// widget.
QString TemplateAssignmentDialog::description(const QDateTime &date, const QString &pattern)
{
    return QStringLiteral("Schedule a training session for ") + DateFormatHelper::formatDateWithoutListening(pattern, date);
}

QWidget *TemplateAssignmentDialog::templateRow(const TrainingSessionTemplate &t, bool fixed)
{
    // A fixed row gets an empty callback. A selectable one captures a copy of the id, so the
    // callback does not depend on the reference t, which belongs to the caller's loop.
    auto *row = new ClickableCard(fixed ? std::function<void()>() : [this, id = t.id] { selectTemplate(id); }, this);
    // The name carries the template id because render() uses it as the style selector for
    // highlighting this one row.
    row->setObjectName(QStringLiteral("templateRow_") + t.id);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    auto *icon = new ZavorizIcon(workoutTypeIcon(t.workoutType), 18, workoutTypeColor(t.workoutType), row);
    icon->setObjectName(QStringLiteral("workoutTypeIcon"));
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(assignmentLabel(t.title, row, 13, QFont::Medium));
    QLabel *type = assignmentLabel(workoutTypeName(t.workoutType).toUpper(), row, 10, QFont::Normal);
    if (fixed)
        type->setStyleSheet(QStringLiteral("color: %1;").arg(workoutTypeColor(t.workoutType).name()));
    texts->addWidget(type);
    layout->addLayout(texts, 1);
    return row;
}

// Rebuilds the list from the planning state's current templates instead of patching rows, then
// sets the buttons. Rows are therefore short-lived, and pointers to them must not be kept across a
// call.
void TemplateAssignmentDialog::render()
{
    if (m_listLayout) {
        while (QLayoutItem *item = m_listLayout->takeAt(0)) {
            // takeAt() only detaches, so the widget and its layout item are both deleted here. The
            // stretch at the end has no widget, and deleting the null pointer does nothing.
            delete item->widget();
            delete item;
        }
        for (const TrainingSessionTemplate &t : m_planning.templates()) {
            QWidget *row = templateRow(t, false);
            // Compared by id because m_selected is a copy, not a reference into the template list.
            const bool selected = m_selected && m_selected->id == t.id;
            row->setStyleSheet(selected ? QStringLiteral("#%1 { background: %2; border-radius: 4px; }")
                                              .arg(row->objectName(), withOpacity(currentTheme().primary, 0.15).name(QColor::HexArgb))
                                        : QString());
            row->setProperty("selected", selected);
            m_listLayout->addWidget(row);
        }
        m_listLayout->addStretch();
    }
    // The button and the indicator swap places while a save runs. Cancel is left alone and can
    // still close the dialog in that time.
    m_schedule->setVisible(!m_scheduling);
    m_schedule->setEnabledFlag(m_selected.has_value());
    m_busy->setVisible(m_scheduling);
}

// Does nothing for a fixed template. An id that matches no template leaves the earlier selection
// in place; a match is copied, so it outlives later changes to the list.
void TemplateAssignmentDialog::selectTemplate(const QString &templateId)
{
    if (m_options.fixedTemplate)
        return;
    for (const TrainingSessionTemplate &t : m_planning.templates()) {
        if (t.id == templateId)
            m_selected = t;
    }
    render();
}

void TemplateAssignmentDialog::setTime(const QTime &time)
{
    m_selectedDateTime = QDateTime(m_selectedDateTime.date(), QTime(time.hour(), time.minute()));
    // Writing to the picker emits timeChanged, which leads back here. The comparison ends that
    // loop: 07:05:42 is stored as 07:05:00 and written back, and the second pass finds both equal.
    if (m_time->time() != m_selectedDateTime.time())
        m_time->setTime(m_selectedDateTime.time());
}

QFuture<bool> TemplateAssignmentDialog::scheduleSession()
{
    // Without a selection, or while a save is running, the answer is false at once and nothing is
    // stored, so a second click cannot create a second session.
    if (!m_selected || m_scheduling)
        return QtFuture::makeReadyFuture(false);
    m_scheduling = true;
    render();
    // An existing session gets only a new scheduled date and modification time; m_selected is not
    // read in that branch. Otherwise a new session is made under a fresh random id.
    const bool update = m_options.existingSession.has_value();
    QFuture<bool> stored;
    if (update) {
        stored = m_planning.updatePlannedSession(
            m_options.existingSession->copyWith({.scheduledDate = m_selectedDateTime, .modifiedDate = QDateTime::currentDateTime()}));
    } else {
        PlannedTrainingSession session;
        session.id = UuidGenerator().v4();
        session.templateId = m_selected->id;
        session.scheduledDate = m_selectedDateTime;
        session.status = PlannedSessionStatus::Scheduled;
        session.createdDate = QDateTime::currentDateTime();
        stored = m_planning.savePlannedSession(session);
    }
    // QPromise can be moved but not copied; the shared pointer lets the callback be copied and
    // keeps the promise alive until the answer arrives.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // The calendar reloads whatever became of the dialog: one dismissed while the export still
    // runs has stored the session all the same.
    whenDone(stored, &m_planning,
             [self = QPointer<TemplateAssignmentDialog>(this), onScheduled = m_options.onScheduled, update,
              promise](bool ok) {
                 // A copy taken from m_options, so it can be called when the dialog and its
                 // options are gone.
                 if (onScheduled)
                     onScheduled();
                 // The future is answered before the dialog is touched, so it completes for a
                 // dismissed dialog too.
                 promise->addResult(ok);
                 promise->finish();
                 // The QPointer turns null when the dialog is destroyed; then there is no snackbar
                 // and nothing to close.
                 if (self)
                     self->finishScheduling(ok, update);
             });
    return promise->future();
}

void TemplateAssignmentDialog::finishScheduling(bool ok, bool update)
{
    // The window is looked up and the snackbar shown before close(), which dismisses the dialog
    // around this widget.
    QWidget *snackbarOwner = window();
    if (ok)
        showZavorizSnackbar(
            snackbarOwner, QStringLiteral("Success"),
            QStringLiteral("Training session %1 successfully").arg(update ? "updated" : "scheduled"),
            SnackbarType::Success);
    else
        showZavorizSnackbar(
            snackbarOwner, QStringLiteral("Error"),
            QStringLiteral("Failed to %1 training session").arg(update ? "update" : "schedule"),
            SnackbarType::Error);
    m_scheduling = false;
    close();
}

// Emits finished(), then climbs the parent chain and dismisses the nearest ZavorizDialog. Outside
// such a dialog, only the signal is sent. A save already under way is not stopped.
void TemplateAssignmentDialog::close()
{
    emit finished();
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<ZavorizDialog *>(w)) {
            dialog->dismiss();
            return;
        }
    }
}

QFuture<void> TemplateAssignmentDialog::open(QWidget *context, PlanningState &planning, Options options)
{
    ZavorizDialogOptions dialog;
    dialog.title = QStringLiteral("Schedule Training Session");
    // Must be read before the options are moved into the content widget below.
    dialog.message = description(options.dateTime, options.datePattern);
    dialog.maxWidth = 560;
    auto *content = new TemplateAssignmentDialog(planning, std::move(options));
    // The dialog's result is dropped on purpose: the caller learns only that it closed, and hears
    // of a store attempt through onScheduled.
    return andThen(ZavorizDialog::show(content, context, std::move(dialog)), [](ZavorizDialog::Result) {});
}

}  // namespace zavoriz

#include "moc_template_assignment_dialog.cpp"
