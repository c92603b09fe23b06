/*
 * Answers the local HTTP API by matching a request's method and path to a handler that returns
 * JSON. A handler first turns the request into checked values through the small helpers at the
 * top, then talks to the query service, the database or the planner's file stores, and finally
 * builds its answer from the results. Refused input travels out as an ApiException that already
 * holds its status, while other exceptions raised in a handler's try block are rewrapped there as
 * a 500 with their text as details. The two POST handlers finish checking the request before their
 * first save. Stores are opened per request, so handlers share nothing but the services passed in.
 */
#include "http_api/routes/http_api_routes.h"

#include "activity/polar/querable_polar_activity_variables.h"
#include "sensing/polar/querable_polar_sensing_data.h"
#include "stress/polar/querable_polar_stress_data.h"
#include "agent/tools/sport_types_tool.h"
#include "core/workout_type.h"
#include "http_api/models/api_error.h"
#include "http_api/services/query_service.h"
#include "integrations/garmin/garmin_querable_metrics.h"
#include "integrations/oura/oura_querable_metrics.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "planning/templates/file_training_session_template_repository.h"
#include "sleep/polar/querable_polar_sleep_variables.h"
#include "training/polar/polar_querable_training_columns.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QUuid>

#include <stdexcept>

namespace zavoriz {

namespace {

// Uses the same channel name as the query service, so a request's messages from both places appear
// under one logger.
Logger httpRoutesLog()
{
    return getLogger(QStringLiteral("HttpApi"));
}

// Ends the request with a 400. Because it is marked [[noreturn]] and throws, callers may
// dereference an optional directly after the check that refuses its empty state, with no else
// branch.
[[noreturn]] void refuse(const QString &message)
{
    throw http_api::ApiException(http_api::ApiError::badRequest(message));
}

// The status is fixed at 200 because failures never pass through here: they leave the handlers as
// exceptions.
ApiResponse jsonAnswer(const Value &value)
{
    return ApiResponse::json(200, value.toJsonText());
}

// An unset text becomes a default-constructed Value, so the summaries can name the key in their
// map literal whether or not the entry has a text.
Value optionalText(const std::optional<QString> &text)
{
    return text ? Value(*text) : Value();
}

Value optionalNumber(const std::optional<double> &n)
{
    return n ? Value(*n) : Value();
}

// Gives the 36-character form with hyphens. The ids of templates and sessions are both made here,
// so clients never choose them.
QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The body of a POST as a JSON object, or the two refusals.
Value bodyObject(const ApiRequest &request)
{
    // Tested before parsing so that a forgotten body and a malformed one get different messages.
    if (request.body.isEmpty())
        refuse(QStringLiteral("Request body is required"));
    const std::optional<Value> json = Value::parseJson(request.body);
    // Well-formed JSON of another kind, such as [1, 2], is refused with the same message as broken
    // text. Callers can therefore look up keys in the result without testing its kind again.
    if (!json || !json->isMap())
        refuse(QStringLiteral("Invalid JSON format in request body"));
    return *json;
}

// A present, non-null entry of a wrong kind is a server-side type error (answered 500).
std::optional<QString> textField(const Value &body, const char *key)
{
    // A key sent as null counts as not sent, so {"notes": null} leaves the notes unset.
    const Value &v = body[key];
    if (v.isNull())
        return std::nullopt;
    // This is not an ApiException, so callers need to be inside a try block whose last branch
    // catches everything; that branch supplies the status and puts this text into the details.
    if (!v.isString())
        throw std::runtime_error(std::string("Field ") + key + " must be a text");
    return v.toQString();
}

// Meant for the readable message of an answer and not for its data fields, which go through
// formatIsoDateTime. The conversion uses the server's time zone: 09:00 UTC reads 11:00:00 on a
// machine two hours ahead.
QString plainLocalTime(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The lookup against this list is case-sensitive, so "Meter" is refused while "meter" passes. The
// refusal message prints the units in this order. The default used when a template names no unit
// has to stay in the list.
const QStringList &displayUnits()
{
    static const QStringList units{"meter", "mile", "kilometer", "yard"};
    return units;
}

// Builds one entry of the template listing. It carries the number of steps instead of the steps
// themselves, which keeps the listing short, and of the planned figures it includes time and
// distance alone.
Value templateSummary(const TrainingSessionTemplate &t)
{
    ValueList tags;
    for (const QString &tag : t.tagIds)
        tags.push_back(tag);
    return Value::map({{QStringLiteral("id"), t.id},
                       {QStringLiteral("title"), t.title},
                       {QStringLiteral("description"), optionalText(t.description)},
                       {QStringLiteral("workoutType"), workoutTypeName(t.workoutType)},
                       {QStringLiteral("totalTimePlanned"), optionalNumber(t.totalTimePlanned)},
                       {QStringLiteral("distancePlanned"), optionalNumber(t.distancePlanned)},
                       {QStringLiteral("structureSteps"), qint64(t.structure.size())},
                       {QStringLiteral("tagIds"), Value(std::move(tags))},
                       {QStringLiteral("createdDate"), formatIsoDateTime(t.createdDate)}});
}

// Refers to the template by id without its title; a client that wants the title has to match the
// id against the template listing.
Value sessionSummary(const PlannedTrainingSession &s)
{
    return Value::map({{QStringLiteral("id"), s.id},
                       {QStringLiteral("templateId"), s.templateId},
                       {QStringLiteral("scheduledDate"), formatIsoDateTime(s.scheduledDate)},
                       {QStringLiteral("status"), plannedSessionStatusName(s.status)},
                       {QStringLiteral("notes"), optionalText(s.notes)},
                       {QStringLiteral("createdDate"), formatIsoDateTime(s.createdDate)}});
}

// Touches no store and no database. isQuickRoute promises this for "/health", so a check that
// reads either one would not belong here.
ApiResponse healthAnswer()
{
    return ApiResponse::json(200, QByteArrayLiteral("{\"status\": \"ok\"}"));
}

// Returned and not thrown, so the body holds just the "error" key and lacks the status code,
// message and timestamp that an ApiError writes.
ApiResponse notFoundAnswer()
{
    return ApiResponse::json(404, QByteArrayLiteral("{\"error\": \"Endpoint not found\"}"));
}

ApiResponse descriptionAnswer()
{
    // Built once and reused by later requests. The endpoint list is written by hand and is not
    // derived from the router, so a route that is added, moved or removed there needs the same
    // change in this text, both in "endpoints" and in "documentation".
    static const QByteArray body = QByteArrayLiteral(
        "{\n"
        "  \"name\": \"Zavoriz HTTP API\",\n"
        "  \"version\": \"2025.8.0\",\n"
        "  \"status\": \"running\",\n"
        "  \"endpoints\": {\n"
        "    \"query\": \"/api/v1/query\",\n"
        "    \"metrics\": \"/api/v1/metrics/{integration}\",\n"
        "    \"sport_types\": \"/api/v1/sport-types\",\n"
        "    \"create_template\": \"/api/v1/training/templates\",\n"
        "    \"list_templates\": \"/api/v1/training/templates\",\n"
        "    \"schedule_session\": \"/api/v1/training/sessions/schedule\",\n"
        "    \"list_sessions\": \"/api/v1/training/sessions\"\n"
        "  },\n"
        "  \"documentation\": \"GET /api/v1/query with query parameters: variables, start, end, and optional "
        "filters/rollup. GET /api/v1/metrics/{integration} to list available metrics for integration (oura, polar, "
        "garmin). GET /api/v1/sport-types to list sport types grouped by integration. POST /api/v1/training/templates "
        "to create training templates. GET /api/v1/training/templates to list templates. POST "
        "/api/v1/training/sessions/schedule to schedule sessions. GET /api/v1/training/sessions to list sessions.\"\n"
        "}\n"
        "      ");
    return ApiResponse::json(200, body);
}

// The list of the queryable variables of one catalogue list.
template <typename List>
void appendVariables(ValueList &out, const List &list)
{
    // A template because the catalogues may differ in element type; an element needs nothing but a
    // member named variable that a Value can hold. Entries are appended in catalogue order and
    // repeats are kept.
    for (const auto &metric : list)
        out.push_back(metric.variable);
}

}  // namespace

// Runs in three stages: the query string becomes a QueryRequest, the service checks and executes
// it, and the resulting Value is written as JSON. Refusals from the first two stages keep their
// own status and message.
ApiResponse handleQuery(const HttpApiServices &services, const ApiRequest &request)
{
    try {
        const QueryRequest query = QueryService::parseQueryParameters(request.query);
        // Constructed for this one request, so concurrent queries do not share a service object.
        const QueryService service(services.queryContext);
        return jsonAnswer(service.executeQuery(query));
    } catch (const http_api::ApiException &) {
        // This branch has to come before the catch-all. Without it a 400 for a missing parameter
        // would be caught below and leave as a 500.
        throw;
    } catch (...) {
        throw http_api::ApiException(http_api::ApiError::internalServerError(QStringLiteral("Failed to process query request"),
                                                         describeException(std::current_exception())));
    }
}

// Takes no services, as the catalogue functions need no arguments. The answer is a bare JSON array
// of variable names, without the "success" wrapper that the template and session routes use.
ApiResponse handleMetrics(const QString &integration)
{
    // The router does not route an empty name here, so this check serves direct callers.
    if (integration.isEmpty())
        refuse(QStringLiteral("Integration parameter is required"));
    try {
        // Only the comparison uses the lower-cased name, so "OURA" finds the same lists as "oura".
        // The 404 below quotes the name as the client spelled it.
        const QString name = integration.toLower();
        ValueList variables;
        // The order of the calls is the order of the names in the answer: sleep, then stress,
        // sensing and activity for this integration.
        if (name == QLatin1String("oura")) {
            appendVariables(variables, querableOuraSleepMetrics());
            appendVariables(variables, quearableOuraStressMetrics());
            appendVariables(variables, querableOuraSensingMetrics());
            appendVariables(variables, querableOuraActivityMetrics());
        } else if (name == QLatin1String("polar")) {
            appendVariables(variables, querablePolarSleepColumns());
            appendVariables(variables, polarQuerableStressColumns());
            appendVariables(variables, polarQuerableTrainingColumns());
            appendVariables(variables, polarQuerableSensingColumns());
            appendVariables(variables, polarQuerableActivityColumns());
        } else if (name == QLatin1String("garmin")) {
            appendVariables(variables, querableGarminSleepColumns());
            appendVariables(variables, querableGarminTrainingColumns());
        } else {
            throw http_api::ApiException(http_api::ApiError::notFound(QStringLiteral("Unknown integration: ") + integration));
        }
        // The list is moved because it is not needed again; in the branch for an unknown name this
        // line is never reached.
        return jsonAnswer(Value(std::move(variables)));
    } catch (const http_api::ApiException &) {
        throw;
    } catch (...) {
        throw http_api::ApiException(http_api::ApiError::internalServerError(QStringLiteral("Failed to retrieve metrics"),
                                                         describeException(std::current_exception())));
    }
}

// There is no separate branch for ApiException here, so whatever is thrown inside the try block
// becomes a 500, the missing database included.
ApiResponse handleSportTypes(const HttpApiServices &services)
{
    try {
        // The pointer is null by default in HttpApiServices, so it is tested before it is
        // dereferenced below. The throw lands in this function's own catch and shows up as the
        // details of the 500.
        if (!services.database)
            throw std::runtime_error("no database");
        return jsonAnswer(getUsersSportTypesTool(*services.database).result());
    } catch (...) {
        throw http_api::ApiException(http_api::ApiError::internalServerError(QStringLiteral("Failed to retrieve sport types"),
                                                         describeException(std::current_exception())));
    }
}

// Returns the stored templates in the order the repository gives them, without paging or filters.
// An empty store is a success with an empty list and a count of 0.
ApiResponse handleListTemplates(const HttpApiServices &services)
{
    try {
        FileTrainingSessionTemplateRepository templates(services.dataDirectory);
        ValueList list;
        for (const TrainingSessionTemplate &t : templates.getTemplates().result())
            list.push_back(templateSummary(t));
        // Read before the answer is built, because the map literal moves the list away. Asking for
        // the size inside the literal after that move would no longer give the number of
        // templates.
        const qint64 count = qint64(list.size());
        return jsonAnswer(Value::map({{QStringLiteral("success"), true},
                                      {QStringLiteral("templates"), Value(std::move(list))},
                                      {QStringLiteral("count"), count}}));
    } catch (...) {
        // The text is fetched once and used twice, in the log and in the details of the answer. It
        // has to be taken inside the catch block, where the current exception is still available.
        const QString error = describeException(std::current_exception());
        httpRoutesLog().error(QStringLiteral("HTTP API: listing the training templates failed"), error);
        throw http_api::ApiException(http_api::ApiError::internalServerError(QStringLiteral("Failed to list training templates"), error));
    }
}

// Works like the template listing: no filter by date or status, so past sessions are listed too if
// the store returns them.
ApiResponse handleListSessions(const HttpApiServices &services)
{
    try {
        FilePlannedTrainingSessionRepository sessions(services.dataDirectory);
        ValueList list;
        for (const PlannedTrainingSession &s : sessions.getPlannedSessions().result())
            list.push_back(sessionSummary(s));
        // Taken ahead of the move in the map literal, for the same reason as in the template
        // listing.
        const qint64 count = qint64(list.size());
        return jsonAnswer(Value::map({{QStringLiteral("success"), true},
                                      {QStringLiteral("sessions"), Value(std::move(list))},
                                      {QStringLiteral("count"), count}}));
    } catch (...) {
        const QString error = describeException(std::current_exception());
        httpRoutesLog().error(QStringLiteral("HTTP API: listing the planned sessions failed"), error);
        throw http_api::ApiException(http_api::ApiError::internalServerError(QStringLiteral("Failed to list planned training sessions"), error));
    }
}

// Reads the template id, the dates, the status and the notes, then looks the template up unless
// told not to, and only then saves one session per date. The order matters: a refusal anywhere
// before the save loop leaves the session store unchanged.
ApiResponse handleScheduleSession(const HttpApiServices &services, const ApiRequest &request)
{
    try {
        const Value body = bodyObject(request);
        const std::optional<QString> templateId = textField(body, "templateId");
        // A value made of spaces alone is refused like a missing one. A value of another kind
        // never gets this far, as textField has already thrown for it.
        if (!templateId || templateId->trimmed().isEmpty())
            refuse(QStringLiteral("Field \"templateId\" is required and cannot be empty"));
        const std::optional<QString> scheduledDate = textField(body, "scheduledDate");
        const Value &datesValue = body["scheduledDates"];
        // A missing or null entry passes and is treated below as an empty list. Anything else that
        // is not an array ends as a 500, in line with how textField treats a wrong kind.
        if (!datesValue.isNull() && !datesValue.isList())
            throw std::runtime_error("Field scheduledDates must be an array");
        const ValueList &dateList = datesValue.asList();
        // An empty array counts as no dates at all. So {"scheduledDates": []} alone is refused
        // here, while the same empty array next to a scheduledDate is accepted.
        if (!scheduledDate && dateList.empty())
            refuse(QStringLiteral("Either \"scheduledDate\" or \"scheduledDates\" must be provided"));
        if (scheduledDate && !dateList.empty())
            refuse(QStringLiteral("Provide either \"scheduledDate\" or \"scheduledDates\", not both"));
        // Exactly 366 dates are accepted and 367 are refused. The check stands before the parsing
        // and the saves, so an oversized list costs neither.
        if (dateList.size() > 366)
            refuse(QStringLiteral("At most 366 dates can be scheduled at once"));

        // Filled completely before anything is saved. If the fifth of ten dates does not parse,
        // the request is refused and the first four have not been stored. After this block it
        // holds at least one date.
        std::vector<QDateTime> dates;
        if (scheduledDate) {
            const std::optional<QDateTime> date = parseIsoDateTime(*scheduledDate);
            if (!date)
                refuse(QStringLiteral("Invalid scheduledDate format. Use ISO8601 format (e.g., \"2025-01-15T09:00:00Z\")"));
            dates.push_back(*date);
        } else {
            for (const Value &item : dateList) {
                // An entry that is not a text is converted to one and goes through the same
                // parser. If that fails, the refusal can quote the offending entry, where a type
                // error would not show it.
                const QString text = item.isString() ? item.toQString() : item.toString();
                const std::optional<QDateTime> date = parseIsoDateTime(text);
                if (!date)
                    refuse(QStringLiteral("Invalid date format in scheduledDates: %1. Use ISO8601 format "
                                          "(e.g., \"2025-01-15T09:00:00Z\")")
                               .arg(text));
                dates.push_back(*date);
            }
        }

        // A missing or null status means "scheduled". An empty text is not replaced by the default
        // and has to pass the lookup like other values.
        const QString statusText = textField(body, "status").value_or(QStringLiteral("scheduled"));
        // The client's spelling may differ in case; the answer uses the name derived from the enum
        // value and not the text that was sent.
        const std::optional<PlannedSessionStatus> status = plannedSessionStatusFromNameIgnoringCase(statusText);
        // Both texts go into one arg call, which fills the placeholders in a single pass. With two
        // chained calls, a "%2" inside the client's status would be replaced as well.
        if (!status)
            refuse(QStringLiteral("Invalid status: %1. Valid statuses: %2").arg(statusText, plannedSessionStatusNames().join(QStringLiteral(", "))));
        const std::optional<QString> notes = textField(body, "notes");
        const Value &validateValue = body["validateTemplate"];
        if (!validateValue.isNull() && !validateValue.isBool())
            throw std::runtime_error("Field validateTemplate must be a boolean");
        // Leaving the field out means the template is checked. With false the lookup is skipped,
        // and sessions can be stored for an id that the template store does not hold.
        const bool validateTemplate = validateValue.isNull() ? true : validateValue.toBool();

        if (validateTemplate) {
            FileTrainingSessionTemplateRepository templates(services.dataDirectory);
            // Kept in a local because it is used twice: for the search and, when that fails, for
            // the list of alternatives.
            const QList<TrainingSessionTemplate> all = templates.getTemplates().result();
            const bool found = std::any_of(all.begin(), all.end(), [&](const auto &t) { return t.id == *templateId; });
            if (!found) {
                QStringList available;
                for (const TrainingSessionTemplate &t : all)
                    available << QStringLiteral("%1 (%2)").arg(t.id, t.title);
                // A 404 and not a 400, with the known templates as "id (title)" in the details so
                // the client can correct the id. Being an ApiException, it passes through the
                // first catch branch unchanged.
                throw http_api::ApiException(http_api::ApiError::notFound(QStringLiteral("Template with ID \"%1\" not found").arg(*templateId),
                                                      QStringLiteral("Available templates: ") + available.join(QStringLiteral(", "))));
            }
        }

        // One repository instance serves all the saves of this request, and it is not opened until
        // the input has been accepted.
        FilePlannedTrainingSessionRepository sessions(services.dataDirectory);
        ValueList entries;
        for (const QDateTime &date : dates) {
            PlannedTrainingSession session;
            // Each date gets an id of its own, also when the same date occurs twice in the list;
            // repeated dates are not merged.
            session.id = newUuid();
            session.templateId = templateId->trimmed();
            session.scheduledDate = date;
            session.status = *status;
            // Absent notes stay unset, whereas notes of spaces alone become a set but empty text.
            session.notes = notes ? std::optional<QString>(notes->trimmed()) : std::nullopt;
            session.createdDate = QDateTime::currentDateTime();
            // The store reports a failure in its result, so it has to be checked explicitly.
            // Throwing hands the store's error text to the catch-all below, which logs it and
            // answers 500.
            const PlannedSessionStoreResult saved = sessions.savePlannedSession(session).result();
            if (!saved.ok())
                throw std::runtime_error(saved.error.toStdString());
            entries.push_back(Value::map({{QStringLiteral("sessionId"), session.id},
                                          {QStringLiteral("templateId"), *templateId},
                                          {QStringLiteral("scheduledDate"), formatIsoDateTime(date)},
                                          {QStringLiteral("status"), plannedSessionStatusName(*status)},
                                          {QStringLiteral("notes"), optionalText(notes)}}));
            httpRoutesLog().info(QStringLiteral("Successfully scheduled training session via HTTP API: %1 for %2")
                                     .arg(session.id, formatIsoDateTime(date)));
        }
        // The shape of the answer follows the number of sessions and not the field the client
        // used. One entry in scheduledDates gives the flat form with sessionId at the top level;
        // two or more give sessionsCreated and a sessions array.
        if (entries.size() == 1) {
            Value answer = Value::map({{QStringLiteral("success"), true}});
            // Lifts the fields of the only entry to the top level beside "success". An entry must
            // not have a key of that name, or it would overwrite the flag.
            for (const auto &[key, value] : entries.front().asMap())
                answer[key] = value;
            answer[QStringLiteral("message")] =
                QStringLiteral("Training session scheduled successfully for ") + plainLocalTime(dates.front());
            return jsonAnswer(answer);
        }
        // Needed as a copy because it appears twice in the answer, the second time after the
        // entries have been moved.
        const qint64 count = qint64(entries.size());
        return jsonAnswer(Value::map({{QStringLiteral("success"), true},
                                      {QStringLiteral("sessionsCreated"), count},
                                      {QStringLiteral("sessions"), Value(std::move(entries))},
                                      {QStringLiteral("templateId"), *templateId},
                                      {QStringLiteral("message"), QStringLiteral("Successfully scheduled %1 training sessions").arg(count)}}));
    } catch (const http_api::ApiException &) {
        // Passes the refusals and the 404 on without an error entry in the log; only unexpected
        // failures reach the branch that logs.
        throw;
    } catch (...) {
        const QString error = describeException(std::current_exception());
        httpRoutesLog().error(QStringLiteral("HTTP API: scheduling a training session failed"), error);
        throw http_api::ApiException(http_api::ApiError::internalServerError(QStringLiteral("Failed to schedule training session"), error));
    }
}

// Checks the title, workout type and steps first, then fills a template field by field and saves
// it as the last action. A field of a wrong kind may thus be noticed when the template is half
// filled, which does no harm as the object is local until the save.
ApiResponse handleCreateTemplate(const HttpApiServices &services, const ApiRequest &request)
{
    try {
        const Value body = bodyObject(request);
        const std::optional<QString> title = textField(body, "title");
        if (!title || title->trimmed().isEmpty())
            refuse(QStringLiteral("Field \"title\" is required and cannot be empty"));
        const std::optional<QString> typeText = textField(body, "workoutType");
        if (!typeText || typeText->trimmed().isEmpty())
            refuse(QStringLiteral("Field \"workoutType\" is required"));
        // The loop does not stop at a match because the refusal needs the names of all types. The
        // first match wins, since the test for an empty type skips the later ones.
        std::optional<WorkoutType> type;
        QStringList typeNames;
        for (WorkoutType t : allWorkoutTypes) {
            typeNames << workoutTypeName(t);
            if (!type && workoutTypeName(t).compare(*typeText, Qt::CaseInsensitive) == 0)
                type = t;
        }
        if (!type)
            refuse(QStringLiteral("Invalid workoutType: %1. Valid types: %2").arg(*typeText, typeNames.join(QStringLiteral(", "))));
        const Value &structureValue = body["structure"];
        if (!structureValue.isNull() && !structureValue.isList())
            throw std::runtime_error("Field structure must be an array");
        // Covers a missing field, a null and an empty array alike, so a stored template from this
        // route has at least one step.
        if (structureValue.asList().empty())
            refuse(QStringLiteral("Field \"structure\" is required and cannot be empty"));
        std::vector<WorkoutStep> structure;
        for (const Value &item : structureValue.asList()) {
            // Preset for items that are not objects: fromMap is not called for them, so nothing
            // else would supply a reason. For objects, fromMap receives the address of this text
            // to report its own.
            QString error = QStringLiteral("a step must be an object");
            // One step that cannot be read refuses the whole template; steps are neither skipped
            // nor repaired. Accepted steps keep the order of the array.
            const std::optional<WorkoutStep> step = item.isMap() ? WorkoutStep::fromMap(item, &error) : std::nullopt;
            if (!step)
                refuse(QStringLiteral("Invalid structure format: ") + error);
            structure.push_back(*step);
        }
        // The numeric counterpart of textField. Missing and null both give an unset value, and a
        // number sent as text, such as "60", is not converted but raises a type error. Zero and
        // negative numbers pass as they are.
        auto number = [&body](const char *key) -> std::optional<double> {
            const Value &v = body[key];
            if (v.isNull())
                return std::nullopt;
            if (!v.isNumber())
                throw std::runtime_error(std::string("Field ") + key + " must be a number");
            return v.toDouble();
        };
        TrainingSessionTemplate t;
        t.id = newUuid();
        t.title = title->trimmed();
        // Without a description the field stays unset; a given one loses its surrounding spaces.
        if (const std::optional<QString> description = textField(body, "description"))
            t.description = description->trimmed();
        t.workoutType = *type;
        t.totalTimePlanned = number("totalTimePlanned");
        t.distancePlanned = number("distancePlanned");
        t.tssPlanned = number("tssPlanned");
        t.ifPlanned = number("ifPlanned");
        t.caloriesPlanned = number("caloriesPlanned");
        t.energyPlanned = number("energyPlanned");
        t.elevationGainPlanned = number("elevationGainPlanned");
        // The local vector is not read after this move; the step count in the answer comes from
        // the template.
        t.structure = std::move(structure);
        // The fallback is one of the accepted units, so a request without this field passes the
        // unit check further down.
        t.structureDisplayUnit = textField(body, "structureDisplayUnit").value_or(QStringLiteral("meter"));
        const Value &tags = body["tagIds"];
        if (!tags.isNull() && !tags.isList())
            throw std::runtime_error("Field tagIds must be an array");
        // Tag ids are taken over as sent, in order and with repeats. They are not looked up, so an
        // unknown id is not refused here.
        for (const Value &tag : tags.asList()) {
            if (!tag.isString())
                throw std::runtime_error("Field tagIds must hold texts");
            t.tagIds << tag.toQString();
        }
        // Stands after the tag loop, so a request with both a wrong tag list and a wrong unit
        // reports the tags. It still comes before the save.
        if (!displayUnits().contains(t.structureDisplayUnit))
            refuse(QStringLiteral("Invalid structureDisplayUnit: %1. Valid units: %2")
                       .arg(t.structureDisplayUnit, displayUnits().join(QStringLiteral(", "))));
        // Set by the server at the moment of saving; a createdDate in the body is not read.
        t.createdDate = QDateTime::currentDateTime();
        FileTrainingSessionTemplateRepository templates(services.dataDirectory);
        const TemplateStoreResult saved = templates.saveTemplate(t).result();
        // As with sessions, a store failure arrives as a result and not as an exception, and is
        // turned into one so that it is logged and answered as a 500.
        if (!saved.ok())
            throw std::runtime_error(saved.error.toStdString());
        httpRoutesLog().info(QStringLiteral("Successfully created training template via HTTP API: ") + t.id);
        // Built from the template and not from the request, so the client sees the trimmed title
        // and the type's own spelling.
        return jsonAnswer(Value::map({{QStringLiteral("success"), true},
                                      {QStringLiteral("templateId"), t.id},
                                      {QStringLiteral("title"), t.title},
                                      {QStringLiteral("workoutType"), workoutTypeName(t.workoutType)},
                                      {QStringLiteral("structureSteps"), qint64(t.structure.size())},
                                      {QStringLiteral("createdAt"), formatIsoDateTime(t.createdDate)},
                                      {QStringLiteral("message"), QStringLiteral("Training template \"%1\" created successfully").arg(t.title)}}));
    } catch (const http_api::ApiException &) {
        throw;
    } catch (...) {
        const QString error = describeException(std::current_exception());
        httpRoutesLog().error(QStringLiteral("HTTP API: creating a training template failed"), error);
        throw http_api::ApiException(http_api::ApiError::internalServerError(QStringLiteral("Failed to create training template"), error));
    }
}

// Works on the raw target of the request line and needs no parsed request. It has to agree with
// the router: a path listed here must be answered there without a store or database. HEAD gives
// false, although the router answers it like GET.
bool isQuickRoute(std::string_view method, std::string_view target)
{
    // "/health?x=1" is cut to "/health". Without a question mark, find returns npos and substr
    // keeps the whole target.
    const std::string_view path = target.substr(0, target.find('?'));
    return method == "GET" && (path == "/health" || path == "/");
}

// The closure holds its own copy of the services and is not mutable, so calls from several threads
// read the same unchanged values. The database is held as a pointer, and the copy does not extend
// its life.
ApiHandler createHttpApiRouter(HttpApiServices services)
{
    return [services](const ApiRequest &request) -> ApiResponse {
        const QString &path = request.path;
        const QByteArray &method = request.method;
        // HEAD is routed like GET and gets the same ApiResponse, body included; this function does
        // not strip it.
        const bool get = method == "GET" || method == "HEAD";
        const bool post = method == "POST";
        // Initialised once, which C++ guarantees also when several workers arrive at the same
        // time, and constant afterwards.
        static const QString metricsPrefix = QStringLiteral("/api/v1/metrics/");
        // Fixed paths are compared exactly and with case, so "/api/v1/query/" with a trailing
        // slash falls through to the 404.
        if (get && path == QLatin1String("/api/v1/query"))
            return handleQuery(services, request);
        // The route needs its integration: "/api/v1/metrics/" names no route and gets the catch-all.
        if (get && path.startsWith(metricsPrefix) && path.size() > metricsPrefix.size() &&
            !path.mid(metricsPrefix.size()).contains(QLatin1Char('/')))
            return handleMetrics(path.mid(metricsPrefix.size()));
        // Also reached by a metrics path that the test above did not accept, such as
        // "/api/v1/metrics/oura/x", whose rest contains a slash; it matches none of the remaining
        // routes either.
        if (get && path == QLatin1String("/api/v1/sport-types"))
            return handleSportTypes(services);
        // This path occurs twice, and the method decides: POST creates a template, GET or HEAD
        // lists them.
        if (post && path == QLatin1String("/api/v1/training/templates"))
            return handleCreateTemplate(services, request);
        if (get && path == QLatin1String("/api/v1/training/templates"))
            return handleListTemplates(services);
        if (post && path == QLatin1String("/api/v1/training/sessions/schedule"))
            return handleScheduleSession(services, request);
        if (get && path == QLatin1String("/api/v1/training/sessions"))
            return handleListSessions(services);
        if (get && path == QLatin1String("/health"))
            return healthAnswer();
        if (get && path == QLatin1String("/"))
            return descriptionAnswer();
        // A known path with an unsupported method ends here too, so DELETE on the templates path
        // gives a 404 and not a 405.
        return notFoundAnswer();
    };
}

}  // namespace zavoriz
