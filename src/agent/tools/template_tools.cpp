/*
 * Lets the assistant propose, list and schedule training templates. Creating stores nothing by
 * itself: a checked proposal goes to an open editor or to a chat card, and only the card's confirm
 * callback writes it. Listing reads the store and returns short summaries. Scheduling checks its
 * arguments on the calling thread, writes the sessions in the background and then adds cards on
 * the UI thread. Stores are made per call from the data directory, and the tools report failures
 * as answer maps with "success" false.
 */
#include "agent/tools/template_tools.h"

#include "agent/tools/chat_card_actions.h"
#include "agent/tools/tool_arguments.h"
#include "agent/tools/widget_render_controller.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "planning/templates/file_training_session_template_repository.h"
#include "planning/templates/template_editor_updates.h"
#include "utils/future_chain.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/when_done.h"
#include "utils/then_in.h"

#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace zavoriz {

namespace {

Logger templateToolLog()
{
    return getLogger(QStringLiteral("MCP"));
}

// Marked as never returning, so a function that returns a value may end with a call to it.
[[noreturn]] void refuseTemplate(const QString &message)
{
    throw ToolArgumentError(message);
}

// The same kind of id serves for template proposals and for planned sessions; a random one needs
// no look at what is already stored.
QString newRandomId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A store instance made for one call; it lives until its last future has finished.
template <typename Store> std::shared_ptr<Store> storeFor(const QString &dataDirectory)
{
    // The last owner may let go on a thread other than the store's own. deleteLater leaves the
    // destruction to the event loop of the store's thread, so Store must derive from QObject.
    return std::shared_ptr<Store>(new Store(dataDirectory), [](QObject *o) { o->deleteLater(); });
}

// Optional fields without a value appear as null rather than being left out, so each summary has
// the same keys. The structure is reduced to its number of steps to keep the list short.
Value templateToolSummary(const TrainingSessionTemplate &t)
{
    ValueList tags;
    for (const QString &tag : t.tagIds)
        tags.push_back(tag);
    return Value::map({{QStringLiteral("id"), t.id},
                       {QStringLiteral("title"), t.title},
                       {QStringLiteral("description"), t.description ? Value(*t.description) : Value()},
                       {QStringLiteral("type"), workoutTypeName(t.workoutType)},
                       {QStringLiteral("time"), t.totalTimePlanned ? Value(*t.totalTimePlanned) : Value()},
                       {QStringLiteral("distance"), t.distancePlanned ? Value(*t.distancePlanned) : Value()},
                       {QStringLiteral("createdDate"), formatIsoDateTime(t.createdDate)},
                       {QStringLiteral("modifiedDate"),
                        t.modifiedDate ? Value(formatIsoDateTime(*t.modifiedDate)) : Value()},
                       {QStringLiteral("structureSteps"), qint64(t.structure.size())},
                       {QStringLiteral("tagIds"), Value(std::move(tags))}});
}

// Matches without regard to case and throws if nothing fits. The names gathered on the way serve
// the error message: it is reached only after the full loop, so the list is complete by then.
WorkoutType parseWorkoutType(const QString &text)
{
    const QString wanted = text.toLower();
    QStringList names;
    for (WorkoutType type : allWorkoutTypes) {
        names << workoutTypeName(type);
        if (workoutTypeName(type).toLower() == wanted)
            return type;
    }
    refuseTemplate(QStringLiteral("Invalid workoutType: %1. Valid types: %2")
                       .arg(text, names.join(QStringLiteral(", "))));
}

// Builds a template from the arguments, or throws at the first one that is missing or wrong.
// Nothing is stored or shown here, so a refusal leaves no trace. Title, type and at least one step
// are required; the planned numbers stay unset when absent.
TrainingSessionTemplate proposedTemplate(const ToolArguments &args, const QString &confirmationId)
{
    const QString title = args.text(QStringLiteral("title")).value_or(QString()).trimmed();
    if (title.isEmpty())
        refuseTemplate(QStringLiteral("Title is required and cannot be empty"));
    const std::optional<QString> typeText = args.text(QStringLiteral("workoutType"));
    if (!typeText || typeText->trimmed().isEmpty())
        refuseTemplate(QStringLiteral("WorkoutType is required"));
    const WorkoutType type = parseWorkoutType(*typeText);

    const ValueList structure = args.list(QStringLiteral("structure")).value_or(ValueList{});
    if (structure.empty())
        refuseTemplate(QStringLiteral("Structure is required and cannot be empty"));
    std::vector<WorkoutStep> steps;
    steps.reserve(structure.size());
    // One bad step refuses the whole proposal, so a template with missing steps is never shown.
    for (const Value &element : structure) {
        QString error;
        std::optional<WorkoutStep> step =
            element.isMap() ? WorkoutStep::fromMap(element, &error) : std::nullopt;
        // fromMap was not called for such an element, so the reason has to be supplied here.
        if (!element.isMap())
            error = QStringLiteral("a step must be a map");
        if (!step)
            refuseTemplate(QStringLiteral("Invalid structure format: ") + error);
        steps.push_back(std::move(*step));
    }

    TrainingSessionTemplate t;
    // The proposal carries the same id that the card gets and that the answer reports as
    // "confirmation_id".
    t.id = confirmationId;
    t.title = title;
    // An absent description stays unset, while one made of blanks becomes an empty text.
    if (const std::optional<QString> description = args.text(QStringLiteral("description")))
        t.description = description->trimmed();
    t.workoutType = type;
    t.totalTimePlanned = args.number(QStringLiteral("totalTimePlanned"));
    t.distancePlanned = args.number(QStringLiteral("distancePlanned"));
    t.tssPlanned = args.number(QStringLiteral("tssPlanned"));
    t.ifPlanned = args.number(QStringLiteral("ifPlanned"));
    t.caloriesPlanned = args.number(QStringLiteral("caloriesPlanned"));
    t.energyPlanned = args.number(QStringLiteral("energyPlanned"));
    t.elevationGainPlanned = args.number(QStringLiteral("elevationGainPlanned"));
    const QString unit = args.text(QStringLiteral("structureDisplayUnit")).value_or(QStringLiteral("meter"));
    t.tagIds = args.texts(QStringLiteral("tagIds")).value_or(QStringList());
    // The comparison is exact, so "Meter" is refused. The default "meter" is in the list, which
    // lets an absent unit pass the check below.
    static const QStringList units{QStringLiteral("meter"), QStringLiteral("mile"),
                                   QStringLiteral("kilometer"), QStringLiteral("yard")};
    if (!units.contains(unit))
        refuseTemplate(QStringLiteral("Invalid structureDisplayUnit: %1. Valid units: %2")
                           .arg(unit, units.join(QStringLiteral(", "))));
    t.structureDisplayUnit = unit;
    t.structure = std::move(steps);
    t.createdDate = QDateTime::currentDateTime();
    return t;
}

// Gives the bare error in "error" and the same text behind `prefix` in "message". It takes the
// exception as a pointer so that it also works after the catch block has ended.
Value failureAnswer(const QString &prefix, std::exception_ptr error)
{
    const QString text = describeException(error);
    return Value::map({{QStringLiteral("success"), false},
                       {QStringLiteral("error"), text},
                       {QStringLiteral("message"), prefix + text}});
}

// What one scheduling call stored, made off the UI thread; the chat cards are pushed after.
struct ScheduledBatch {
    // Grows in step with `entries`: each stored session adds one element to both, so equal
    // positions belong together.
    QList<PlannedTrainingSession> sessions;
    ValueList entries;
    // Whether the template was looked up, which decides if the card is given one.
    bool validateTemplate = true;
    // Set once the lookup has found the template, and empty when the lookup was skipped.
    std::optional<TrainingSessionTemplate> shownTemplate;
};

} // namespace

// Checks the proposal in both modes before anything is shown. In editor mode it goes to the open
// editor; otherwise a card asks the user, and the answer is returned without waiting for the
// decision. Both the callbacks and the posted update hold copies, since they run after this call
// has returned.
QFuture<Value> createTrainingTemplateTool(const QString &dataDirectory, const Value &arguments)
{
    templateToolLog().debug(QStringLiteral("Creating training template with args: ") + arguments.toString());
    try {
        const ToolArguments args(arguments);
        const bool editorMode = args.boolean(QStringLiteral("editor_mode")).value_or(false);
        const QString confirmationId = newRandomId();
        const TrainingSessionTemplate proposed = proposedTemplate(args, confirmationId);

        if (editorMode) {
            TemplateEditorUpdateController &editor = templateEditorUpdateController();
            // Publishing without a listener would be lost while the answer claimed success, so
            // this case becomes a failure.
            if (!editor.hasListeners())
                throw std::runtime_error("No template editor is open");
            // Posted to the event loop of the editor's thread, so listeners do not run inside this
            // call. The editor object as context also means the update is dropped if it is
            // destroyed first.
            QTimer::singleShot(0, &editor,
                               [proposed] { templateEditorUpdateController().publish(proposed); });
            templateToolLog().info(QStringLiteral("Template updated in editor mode: ") + proposed.title);
            return readyFuture(
                Value::map({{QStringLiteral("success"), true},
                            {QStringLiteral("editor_mode"), true},
                            {QStringLiteral("template_title"), proposed.title},
                            {QStringLiteral("message"),
                             QStringLiteral("Template updated in editor. Click Save when ready.")}}));
        }

        // The inner block only adds its own words to an error. If adding the card throws X, the
        // outer block answers "Failed to create training template: Failed to show confirmation
        // dialog: X".
        try {
            const QString title = proposed.title;
            // The only path in this tool that writes a template. It runs on confirmation, makes
            // its store then, and returns a future through which the card can learn how the write
            // ended.
            auto confirm = [dataDirectory, proposed, title]() -> QFuture<void> {
                templateToolLog().info(QStringLiteral("Template creation confirmed for: ") + title);
                auto templates = storeFor<FileTrainingSessionTemplateRepository>(dataDirectory);
                // The continuation holds `templates` although it never uses it: that reference
                // keeps the store alive until the write has finished.
                return andThen(
                    createConfirmedTemplate(*templates, proposed), [templates](QFuture<QString> done) {
                        QString id;
                        try {
                            // Reading the result throws what the write threw. It is logged and
                            // thrown on, so the returned future fails as well instead of looking
                            // like a success.
                            id = done.result();
                        } catch (...) {
                            templateToolLog().error(QStringLiteral("Creating the training template failed"),
                                                    describeException(std::current_exception()));
                            throw;
                        }
                        templateToolLog().info(QStringLiteral("Successfully created training template: ") +
                                               id);
                    });
            };
            // Nothing has been stored at this point, so there is nothing to undo.
            auto cancel = [title] {
                templateToolLog().info(QStringLiteral("Template creation cancelled for: ") + title);
            };
            WidgetRenderController::instance().add(
                templateConfirmationWidget(proposed, confirmationId, confirm, cancel));
        } catch (...) {
            throw std::runtime_error(
                ("Failed to show confirmation dialog: " + describeException(std::current_exception()))
                    .toStdString());
        }
        // Here "success" means that the card is shown, not that the template exists;
        // "requires_confirmation" tells the assistant the difference.
        return readyFuture(Value::map(
            {{QStringLiteral("success"), true},
             {QStringLiteral("requires_confirmation"), true},
             {QStringLiteral("template_title"), proposed.title},
             {QStringLiteral("confirmation_id"), confirmationId},
             {QStringLiteral("message"),
              QStringLiteral("Template preview displayed above. Please review the details and let me "
                             "know if you want to proceed with creating this template.")}}));
    } catch (...) {
        templateToolLog().error(QStringLiteral("Creating the training template failed"),
                                describeException(std::current_exception()));
        return readyFuture(
            failureAnswer(QStringLiteral("Failed to create training template: "), std::current_exception()));
    }
}

// Reads all templates and answers with their summaries, newest first. A failure while reading
// gives an answer of the same shape with an empty list and the count 0, so a reader of "templates"
// needs no special case.
QFuture<Value> listTrainingTemplatesTool(const QString &dataDirectory)
{
    auto templates = storeFor<FileTrainingSessionTemplateRepository>(dataDirectory);
    return recoverFailure(
        andThen(templates->getTemplates(),
                [templates](QList<TrainingSessionTemplate> all) {
                    templateToolLog().info(QStringLiteral("Found %1 training templates").arg(all.size()));
                    // The stable sort leaves templates with equal creation dates in the order the
                    // store gave them.
                    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
                        return a.createdDate > b.createdDate;
                    });
                    ValueList summaries;
                    for (const TrainingSessionTemplate &t : all)
                        summaries.push_back(templateToolSummary(t));
                    const qint64 count = all.size();
                    return Value::map(
                        {{QStringLiteral("success"), true},
                         {QStringLiteral("templates"), Value(std::move(summaries))},
                         {QStringLiteral("count"), count},
                         {QStringLiteral("message"),
                          QStringLiteral("Successfully retrieved %1 training templates").arg(count)}});
                }),
        [](const std::exception &e) {
            const QString error = QString::fromUtf8(e.what());
            templateToolLog().error(QStringLiteral("Listing the training templates failed"), error);
            return Value::map(
                {{QStringLiteral("success"), false},
                 {QStringLiteral("templates"), Value(ValueList{})},
                 {QStringLiteral("count"), 0},
                 {QStringLiteral("error"), error},
                 {QStringLiteral("message"), QStringLiteral("Failed to list training templates: ") + error}});
        });
}

// Works in three stages: the checks here, the writes in the background, the cards and the answer
// on the UI thread. `now` is used only to notice past dates; creation dates come from the system
// clock.
QFuture<Value> scheduleTrainingSessionTool(const QString &dataDirectory, const Value &arguments,
                                           const QDateTime &now)
{
    // Bounds the work of one call, as each date costs a separate write and a card.
    static constexpr qsizetype maxDates = 366;
    const QString isoHint = QStringLiteral(". Use ISO8601 format (e.g., \"2025-01-15T09:00:00Z\")");
    templateToolLog().debug(QStringLiteral("Scheduling training session with args: ") + arguments.toString());

    // The checks, on the calling thread.
    QString templateId;
    std::vector<QDateTime> dates;
    PlannedSessionStatus status = PlannedSessionStatus::Scheduled;
    std::optional<QString> notes;
    bool validateTemplate = true;
    try {
        const ToolArguments args(arguments);
        templateId = args.text(QStringLiteral("templateId")).value_or(QString());
        if (templateId.trimmed().isEmpty())
            refuseTemplate(QStringLiteral("templateId is required and cannot be empty"));
        const std::optional<QString> single = args.text(QStringLiteral("scheduledDate"));
        const ValueList several = args.list(QStringLiteral("scheduledDates")).value_or(ValueList{});
        // Together with the next check this demands exactly one of the two forms. An empty
        // scheduledDates list counts as absent, so it may accompany a single date.
        if (!single && several.empty())
            refuseTemplate(QStringLiteral("Either scheduledDate or scheduledDates must be provided"));
        if (single && !several.empty())
            refuseTemplate(QStringLiteral("Provide either scheduledDate or scheduledDates, not both"));
        if (qsizetype(several.size()) > maxDates)
            refuseTemplate(QStringLiteral("At most %1 dates can be scheduled at once").arg(maxDates));
        if (single) {
            const std::optional<QDateTime> date = parseIsoDateTime(*single);
            if (!date)
                refuseTemplate(QStringLiteral("Invalid scheduledDate format") + isoHint);
            dates.push_back(*date);
        } else {
            // All dates are parsed before any is stored, so one malformed date refuses the whole
            // call and leaves no sessions behind.
            for (const Value &element : several) {
                const QString text = element.isString() ? element.toQString() : element.toString();
                const std::optional<QDateTime> date = parseIsoDateTime(text);
                if (!date)
                    refuseTemplate(QStringLiteral("Invalid date format in scheduledDates: ") + text +
                                   isoHint);
                dates.push_back(*date);
            }
        }
        // A past date is logged but still scheduled. The day of tolerance spares recent ones: with
        // `now` at noon on the 15th, 13:00 on the 14th passes quietly and 11:00 on the 14th is
        // logged.
        for (const QDateTime &date : dates)
            if (date < now.addSecs(-24 * 3600))
                templateToolLog().warning(QStringLiteral("Scheduling session for past date: ") +
                                          formatIsoDateTime(date));
        // An absent status means "scheduled"; an unknown one is refused with the list of valid
        // names.
        const QString statusText = args.text(QStringLiteral("status")).value_or(QStringLiteral("scheduled"));
        const std::optional<PlannedSessionStatus> parsed =
            plannedSessionStatusFromNameIgnoringCase(statusText);
        if (!parsed)
            refuseTemplate(QStringLiteral("Invalid status: %1. Valid statuses: %2")
                               .arg(statusText, plannedSessionStatusNames().join(QStringLiteral(", "))));
        status = *parsed;
        notes = args.text(QStringLiteral("notes"));
        validateTemplate = args.boolean(QStringLiteral("validateTemplate")).value_or(true);
    } catch (...) {
        templateToolLog().error(QStringLiteral("Scheduling the training session failed"),
                                describeException(std::current_exception()));
        return readyFuture(
            failureAnswer(QStringLiteral("Failed to schedule training session: "), std::current_exception()));
    }

    // The stores, off the UI thread: their futures finish on their own worker.
    auto stored = std::make_shared<ScheduledBatch>();
    // The batch needs no lock: the background work fills it, and the continuation reads it only
    // after that work has finished.
    stored->validateTemplate = validateTemplate;
    // This lambda blocks on the stores' futures, which would freeze the window on the UI thread.
    // It captures by copy because the caller's references may be gone when it runs.
    QFuture<void> work = runWaitingInBackground<void>([=]() {
        if (validateTemplate) {
            FileTrainingSessionTemplateRepository templates(dataDirectory);
            const QList<TrainingSessionTemplate> all = templates.getTemplates().result();
            const auto found =
                std::find_if(all.begin(), all.end(), [&](const auto &t) { return t.id == templateId; });
            // The message lists each known template with id and title, so the assistant can pick
            // an existing one on its next try.
            if (found == all.end()) {
                QStringList available;
                for (const TrainingSessionTemplate &t : all)
                    available << QStringLiteral("%1 (%2)").arg(t.id, t.title);
                throw std::runtime_error(
                    QStringLiteral("Template with ID \"%1\" not found. Available templates: %2")
                        .arg(templateId, available.join(QStringLiteral(", ")))
                        .toStdString());
            }
            stored->shownTemplate = *found;
        }
        FilePlannedTrainingSessionRepository sessions(dataDirectory);
        // The sessions are written one after the other and the first failure ends the loop. Those
        // written before it stay: if the second of three dates fails, one session is stored and
        // the third is not tried.
        for (const QDateTime &date : dates) {
            PlannedTrainingSession session;
            session.id = newRandomId();
            session.templateId = templateId.trimmed();
            session.scheduledDate = date;
            session.status = status;
            if (notes)
                session.notes = notes->trimmed();
            session.createdDate = QDateTime::currentDateTime();
            const PlannedSessionStoreResult result = sessions.savePlannedSession(session).result();
            if (!result.ok())
                throw std::runtime_error(result.error.toStdString());
            // The store's own version of the record wins when it returns one, so the card and the
            // answer show what was really kept.
            const PlannedTrainingSession &saved = result.record ? *result.record : session;
            // The entry repeats the ids and notes as the assistant sent them; the store keeps them trimmed.
            stored->sessions.push_back(saved);
            stored->entries.push_back(
                Value::map({{QStringLiteral("sessionId"), saved.id},
                            {QStringLiteral("templateId"), templateId},
                            {QStringLiteral("scheduledDate"), formatIsoDateTime(saved.scheduledDate)},
                            {QStringLiteral("status"), plannedSessionStatusName(saved.status)},
                            {QStringLiteral("notes"), notes ? Value(*notes) : Value()}}));
            templateToolLog().info(QStringLiteral("Successfully scheduled training session: %1 for %2")
                                       .arg(saved.id, formatIsoDateTime(saved.scheduledDate)));
        }
    });

    // Cards are added on the UI thread. The answer is built there too, after the cards, from the
    // batch and a possible failure.
    return thenIn(work, uiThread(), [stored, templateId](QFuture<void> done) {
        std::exception_ptr failure;
        // Waiting on a failed future throws its exception. It is kept for later, because the
        // sessions stored before the failure must get their cards first.
        try {
            done.waitForFinished();
        } catch (...) {
            failure = std::current_exception();
        }
        // Cards for what was stored, also when a later date failed.
        for (const PlannedTrainingSession &session : stored->sessions) {
            // Each card has its own guard: the session is already stored, so a card that cannot be
            // shown is only logged, and neither the other cards nor the answer suffer.
            try {
                std::optional<TrainingSessionTemplate> shown = stored->shownTemplate;
                if (stored->validateTemplate && !shown) {
                    TrainingSessionTemplate unknown;
                    unknown.id = templateId;
                    unknown.title = QStringLiteral("Unknown Template");
                    unknown.createdDate = QDateTime::currentDateTime();
                    shown = unknown;
                }
                const QString id = session.id;
                // Without validation no template was read, so the card is given none. The callback
                // copies the id, as it may run long after the batch is gone.
                WidgetRenderController::instance().add(
                    plannedSessionWidget(session, stored->validateTemplate ? shown : std::nullopt, [id] {
                        templateToolLog().info(QStringLiteral("Show More clicked for session: ") + id);
                    }));
                templateToolLog().info(
                    QStringLiteral("Planned session snippet sent to chat UI for session: ") + id);
            } catch (...) {
                templateToolLog().error(QStringLiteral("Error showing session snippet for ") + session.id,
                                        describeException(std::current_exception()));
            }
        }
        // Any failure makes the whole answer a failure, even if some dates were stored; their
        // cards are then the sign of them.
        if (failure) {
            templateToolLog().error(QStringLiteral("Scheduling the training session failed"),
                                    describeException(failure));
            return failureAnswer(QStringLiteral("Failed to schedule training session: "), failure);
        }
        // One session is answered flat, with "sessionId", "scheduledDate" and the other entry
        // fields beside "success". The number of stored sessions decides, so a scheduledDates list
        // with one date gets this form too.
        if (stored->entries.size() == 1) {
            Value answer = Value::map({{QStringLiteral("success"), true}});
            for (const auto &[key, value] : stored->entries.front().asMap())
                answer[key] = value;
            // The message gives the local time for people to read, while the entry's
            // "scheduledDate" keeps the ISO form.
            const QString when = stored->sessions.front().scheduledDate.toLocalTime().toString(
                QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            answer[QStringLiteral("message")] =
                QStringLiteral("Training session scheduled successfully for ") + when;
            return answer;
        }
        // At least two here: the checks demand a date, a success stores one entry per date, and a
        // single entry has returned above.
        const qint64 count = qint64(stored->entries.size());
        return Value::map({{QStringLiteral("success"), true},
                           {QStringLiteral("sessionsCreated"), count},
                           {QStringLiteral("sessions"), Value(stored->entries)},
                           {QStringLiteral("templateId"), templateId},
                           {QStringLiteral("message"),
                            QStringLiteral("Successfully scheduled %1 training sessions").arg(count)}});
    });
}

} // namespace zavoriz
