/*
 * Carries out the tool calls that open a day's activity, a training session or a sleep, return one
 * session as data, or show a widget in the chat. A tool reads its arguments through ToolArguments,
 * answers bad input at once with a finished future, and otherwise opens a view or starts a
 * database read whose continuation gives the answer. Exceptions become failure answers in two
 * places: the tool's own catch covers what is thrown before it returns, and recoverFailure covers
 * the read and what follows it. Views are opened through the callback in the services.
 */
#include "agent/tools/view_tools.h"

#include "agent/tools/tool_arguments.h"
#include "agent/tools/widget_render_controller.h"
#include "core/abstract_custom_script_repository.h"
#include "custom_metrics/custom_script_evaluator.h"
#include "sleep/data/sleep_lookups.h"
#include "training/data/queries/get_training_session_by_id_as_map.h"
#include "training/data/queries/get_training_sessions.h"
#include "utils/future_chain.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/when_done.h"
#include "utils/then_in.h"

#include <QDate>
#include <QLocale>

#include <stdexcept>

namespace zavoriz {

namespace {

Logger viewToolLog()
{
    return getLogger(QStringLiteral("MCP"));
}

// The error key is written only on failure, so an error passed along with success is dropped.
Value answer(bool success, const QString &message, const QString &error = {})
{
    Value out = Value::map({{QStringLiteral("success"), success}});
    if (!success)
        out[QStringLiteral("error")] = error;
    out[QStringLiteral("message")] = message;
    return out;
}

// The answer of an unexpected failure: the error's text and the tool's own message.
Value internalFailure(const QString &message, std::exception_ptr error)
{
    const QString text = describeException(error);
    viewToolLog().error(message, text);
    return answer(false, message, text);
}

// Returns an invalid date for empty text, for a missing zero as in "2025-1-5" and for a day that
// does not exist such as "2025-02-30". Callers test isValid before they use the day.
QDate parseDay(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// "Jan 05, 2025", in English whatever the system's language.
QString titleDate(const QDate &day)
{
    return QLocale(QLocale::English).toString(day, QStringLiteral("MMM dd, yyyy"));
}

// Throws when there is no window callback, so the tool answers with a failure and does not report
// a view that was never opened.
void open(const ViewToolServices &services, ViewRequest request)
{
    if (!services.openView)
        throw std::runtime_error("No window can be opened here");
    services.openView(request);
}

TrainingZones zonesOf(const ViewToolServices &services)
{
    return services.trainingZones.value_or(TrainingZones::defaults());
}

// The stored session scripts as the session read runs them (on the thread pool).
SessionScriptSource sessionScriptsFrom(AbstractCustomScriptRepository *repository)
{
    // Without a repository the source is empty, and the session is read with no scripts.
    if (!repository)
        return {};
    // Only the raw pointer is captured, so the repository has to outlive the read that calls this.
    return [repository]() {
        std::vector<SessionScript> out;
        // result() blocks until the scripts are loaded, which would freeze the window if this ran
        // on the UI thread.
        for (const CustomZavorizScript &script : repository->getScripts().result()) {
            if (script.scriptType != ScriptType::Session)
                continue;
            // Each function holds its own copy of the script, because the loaded list is gone by
            // the time the function is called. Script errors are returned next to the result.
            out.push_back(SessionScript{script.id, script.name, [script](const ValueMap &session) {
                                            const CustomScriptEvaluateResult result = CustomScriptEvaluator::evaluateSingle(script, session);
                                            return std::make_pair(result.originalResult, result.errors);
                                        }});
        }
        return out;
    };
}

}  // namespace

// Checks the date before opening anything. The integration is optional and is passed on as empty
// text when it is not given.
QFuture<Value> openDailyActivityTool(const ViewToolServices &services, const Value &arguments)
{
    viewToolLog().debug(QStringLiteral("Executing open daily activity tool with args: ") + arguments.toString());
    try {
        const ToolArguments args(arguments);
        const QString date = args.text(QStringLiteral("date")).value_or(QString());
        const std::optional<QString> integration = args.text(QStringLiteral("integration"));
        // An absent date, a null and an empty text all arrive here as empty, so one check answers
        // all three.
        if (date.isEmpty())
            return readyFuture(answer(false, QStringLiteral("Date parameter is required"), QStringLiteral("Missing date parameter")));
        const QDate day = parseDay(date);
        if (!day.isValid()) {
            viewToolLog().error(QStringLiteral("Could not parse the date of the daily activity"), date);
            return readyFuture(answer(false, QStringLiteral("Could not parse date \"%1\". Use YYYY-MM-DD format.").arg(date),
                                      QStringLiteral("Invalid date format")));
        }
        // The item id stays empty, since this view is found by its day and integration. For
        // "2025-01-05" the title is "Activity Jan 05, 2025".
        ViewRequest request{ViewSlot::ActivityDetails, {}, integration.value_or(QString()), day,
                            QStringLiteral("Activity ") + titleDate(day)};
        open(services, request);
        return readyFuture(answer(true, QStringLiteral("Activity details opened successfully")));
    } catch (...) {
        return readyFuture(internalFailure(QStringLiteral("Failed to open activity details due to an internal error"),
                                           std::current_exception()));
    }
}

// The sessionId may hold a session's id or its start time. A start time is looked up in the
// database first, while an id is passed to the view without checking that it exists.
QFuture<Value> openTrainingSessionTool(const ViewToolServices &services, const Value &arguments)
{
    viewToolLog().debug(QStringLiteral("Executing open training session tool with args: ") + arguments.toString());
    const QString failed = QStringLiteral("Failed to open training session due to an internal error");
    try {
        const ToolArguments args(arguments);
        const QString sessionId = args.text(QStringLiteral("sessionId")).value_or(QString());
        // Captures the services by value because the continuation can run after this function has
        // returned and its arguments are gone.
        const auto openSession = [services](const QString &id) {
            open(services, ViewRequest{ViewSlot::TrainingSessionDetails, id, {}, {}, QStringLiteral("Training Session")});
        };
        // A text counts as a start time only if it parses and begins with a digit, so an id that
        // happens to parse but starts with a letter is still used as an id. The empty test has to
        // stand before front(), which must not be called on empty text.
        if (const std::optional<QDateTime> start = parseIsoDateTime(sessionId); start && !sessionId.isEmpty() && sessionId.front().isDigit()) {
            if (!services.database)
                throw std::runtime_error("The database is not available");
            // For a start of 08:00:00 the read begins at 07:59:00. A session at 08:00:45 is 45,000
            // ms away and is opened; one at 08:01:01 is 61,000 ms away and is skipped. If two
            // sessions lie within the minute, both are opened. The continuation runs on the UI
            // thread because it opens views.
            return recoverFailure(
                thenIn(getTrainingSessionsForRange(*services.database, start->addSecs(-60),
                                                   start->addSecs(60), zonesOf(services)),
                       uiThread(),
                       [openSession, at = *start](const std::vector<TrainingSession> &sessions) {
                           // The read widens its end by a day: keep the sessions within a minute.
                           for (const TrainingSession &session : sessions)
                               if (qAbs(session.startTime.msecsTo(at)) <= 60 * 1000)
                                   openSession(session.id);
                           return answer(true, QStringLiteral("Training session opened successfully"));
                       }),
                [failed](const std::exception &) {
                    // The catch at the end of the function no longer applies once the future has
                    // been returned, so failures of the read or of the opening are answered here.
                    // std::current_exception() is null outside a handler, so this must be called
                    // while the exception is being handled.
                    return internalFailure(failed, std::current_exception());
                });
        }
        // This check can come after the start time branch because that branch turns empty text
        // away.
        if (sessionId.isEmpty())
            return readyFuture(answer(false, QStringLiteral("sessionId parameter is required"), QStringLiteral("Missing sessionId parameter")));
        openSession(sessionId);
        return readyFuture(answer(true, QStringLiteral("Training session opened successfully")));
    } catch (...) {
        return readyFuture(internalFailure(failed, std::current_exception()));
    }
}

// Opens a sleep by its id or, without one, by its date. When both are given the id decides and the
// date only shapes the title.
QFuture<Value> openSleepSessionTool(const ViewToolServices &services, const Value &arguments)
{
    viewToolLog().debug(QStringLiteral("Executing open sleep session tool with args: ") + arguments.toString());
    const QString failed = QStringLiteral("Failed to open sleep session due to an internal error");
    try {
        const ToolArguments args(arguments);
        const QString sessionId = args.text(QStringLiteral("sessionId")).value_or(QString());
        const QString date = args.text(QStringLiteral("date")).value_or(QString());
        const std::optional<QString> integration = args.text(QStringLiteral("integration"));
        if (sessionId.isEmpty() && date.isEmpty())
            return readyFuture(answer(false, QStringLiteral("Either sessionId or date must be provided"),
                                      QStringLiteral("Missing both sessionId and date parameters")));
        // The date is not rejected yet, because a call with an id can do without it. An empty or
        // unreadable date gives the plain title "Sleep Session".
        const QDate day = parseDay(date);
        const QString title = day.isValid() ? QStringLiteral("Sleep ") + titleDate(day) : QStringLiteral("Sleep Session");
        // Shared by the direct path and the continuation after the read, so it holds copies of all
        // it needs.
        auto openSleep = [services, integration, title](const QString &id) {
            // The direct path has already ruled out an empty id, so this catches a stored sleep
            // that has none.
            if (id.isEmpty())
                return answer(false, QStringLiteral("Could not determine session ID from parameters"), QStringLiteral("Invalid parameters"));
            open(services, ViewRequest{ViewSlot::SleepDetails, id, integration.value_or(QString()), {}, title});
            return answer(true, QStringLiteral("Sleep session opened successfully"));
        };
        if (!sessionId.isEmpty())
            return readyFuture(openSleep(sessionId));

        // One answer serves an unreadable date, an absent database and a failed read, which is why
        // its text names both causes.
        const auto fetchFailed = [date] {
            return answer(false, QStringLiteral("Could not parse date \"%1\" or fetch sleep data. Use YYYY-MM-DD format.").arg(date),
                          QStringLiteral("Invalid date format or fetch error"));
        };
        // Has to come before the read, which dereferences the database and needs a valid day.
        if (!day.isValid() || !services.database) {
            viewToolLog().error(QStringLiteral("Could not read the sleep date or the database"), date);
            return readyFuture(fetchFailed());
        }
        return recoverFailure(
            thenIn(getSleepForDate(*services.database, day, integration), uiThread(),
                   [openSleep, date, failed](const std::vector<Sleep> &sleeps) {
                       // A day without sleep is answered on its own, apart from a failed read. The
                       // test also protects front(), which is undefined on an empty list.
                       if (sleeps.empty())
                           return answer(false,
                                         QStringLiteral("No sleep data available for the date: ") + date,
                                         QStringLiteral("No sleep session found"));
                       // Without this inner catch, a failure to open the window would reach the
                       // handler below and be reported as a bad date or a failed fetch.
                       try {
                           // Only the first sleep is opened when the read returns several for the
                           // day.
                           return openSleep(sleeps.front().id);
                       } catch (...) {
                           return internalFailure(failed, std::current_exception());
                       }
                   }),
            [fetchFailed](const std::exception &e) {
                // The answer does not carry the cause, so the log is the only place where it is
                // kept.
                viewToolLog().error(QStringLiteral("Fetching the sleep of the day failed"), QString::fromUtf8(e.what()));
                return fetchFailed();
            });
    } catch (...) {
        return readyFuture(internalFailure(failed, std::current_exception()));
    }
}

// Returns the session's data to the caller and opens no view, so its continuation is not sent to
// the UI thread as in the opening tools.
QFuture<Value> getTrainingSessionByIdTool(const ViewToolServices &services, const Value &arguments)
{
    viewToolLog().debug(QStringLiteral("Executing get training session by ID tool with args: ") + arguments.toString());
    const QString failed = QStringLiteral("Failed to retrieve training session due to an internal error");
    try {
        const ToolArguments args(arguments);
        const QString sessionId = args.text(QStringLiteral("sessionId")).value_or(QString());
        if (sessionId.isEmpty())
            return readyFuture(answer(false, QStringLiteral("Session ID is required to fetch training session data"),
                                      QStringLiteral("Missing or empty sessionId parameter")));
        if (!services.database)
            throw std::runtime_error("The database is not available");
        return recoverFailure(
            andThen(
                getTrainingSessionByIdAsMap(*services.database, sessionId, zonesOf(services),
                                            sessionScriptsFrom(services.scripts)),
                [](const std::optional<Value> &session) {
                    // An empty result means the read worked but found no such session. A read that
                    // fails goes to the handler below and gets the internal error answer.
                    if (!session)
                        return answer(false,
                                      QStringLiteral("No training session found with the specified ID"),
                                      QStringLiteral("Training session not found"));
                    // Built by hand because answer() has no place for the data.
                    return Value::map({{QStringLiteral("success"), true},
                                       {QStringLiteral("data"), *session},
                                       {QStringLiteral("message"),
                                        QStringLiteral("Training session retrieved successfully")}});
                }),
            [failed](const std::exception &) { return internalFailure(failed, std::current_exception()); });
    } catch (...) {
        return readyFuture(internalFailure(failed, std::current_exception()));
    }
}

// Accepts the widget as a map or as JSON text, then either returns a marker for the caller to
// place in its markdown or adds the widget to the chat. Its answers use "message_to_user" where
// the other tools use "message".
QFuture<Value> showWidgetTool(const Value &arguments)
{
    try {
        const Value &raw = arguments[QStringLiteral("zavoriz_widget")];
        Value widget;
        if (raw.isNull())
            throw ToolArgumentError(QStringLiteral("zavoriz_widget parameter is required"));
        if (raw.isMap()) {
            widget = raw;
        } else if (raw.isString()) {
            QString error;
            const std::optional<Value> decoded = Value::parseJson(raw.toQString().toUtf8(), &error);
            // Text that does not parse reports the parser's error. Text such as [1, 2] parses but
            // is no object, so the parser has no error to give and a fixed text is used.
            if (!decoded || !decoded->isMap())
                throw ToolArgumentError(QStringLiteral("Invalid JSON string for zavoriz_widget parameter: ")
                                        + (decoded ? QStringLiteral("the JSON is not an object") : error));
            widget = *decoded;
        } else {
            throw ToolArgumentError(QStringLiteral("zavoriz_widget parameter must be either a Map or JSON string, got: ")
                                    + QLatin1String(kindName(raw)));
        }
        const ToolArguments args(arguments);
        // The options are read before anything is shown, so one of the wrong kind fails the call
        // with no widget added.
        const bool embed = args.boolean(QStringLiteral("embed_in_markdown")).value_or(false);
        const std::optional<QString> widgetId = args.text(QStringLiteral("widget_id"));
        // The value is not used. The call stays for its check, which throws when the explanation
        // is not text.
        args.text(QStringLiteral("explanation"));
        viewToolLog().debug(QStringLiteral("Building widget from ZavorizWidget JSON: ") + widget.toString());

        if (embed) {
            // The id is taken from "widget_id" first, then from the widget's own "id", and
            // otherwise made from the current time in milliseconds. An empty "widget_id" still
            // counts as given. A widget "id" that is a number throws and fails the call.
            QString id;
            if (widgetId)
                id = *widgetId;
            else if (widget.contains(QStringLiteral("id")) && !widget[QStringLiteral("id")].isNull())
                id = ToolArguments(widget).text(QStringLiteral("id")).value_or(QString());
            else
                id = QStringLiteral("widget_%1").arg(QDateTime::currentMSecsSinceEpoch());
            // Embedding adds nothing to the render controller, so the widget appears only if the
            // returned marker is put into the text.
            const QString marker = generateMarkdownSyntax(id, widget);
            viewToolLog().info(QStringLiteral("Generated markdown syntax for widget embedding: ") + id);
            return readyFuture(Value::map({{QStringLiteral("success"), true},
                                           {QStringLiteral("widget_id"), id},
                                           {QStringLiteral("markdown_syntax"), marker},
                                           {QStringLiteral("message_to_user"), QStringLiteral("Widget can be embedded using the generated markdown syntax")}}));
        }
        // The chat builds the view from the record (or shows its error card when it does not read).
        WidgetWithSchema shown;
        shown.widgetJson = widget;
        // The controller is a shared instance, and the record is moved into it, so shown must not
        // be read afterwards.
        WidgetRenderController::instance().add(std::move(shown));
        return readyFuture(Value::map({{QStringLiteral("success"), true},
                                       {QStringLiteral("message_to_user"), QStringLiteral("Widget displayed successfully")}}));
    } catch (...) {
        const QString error = describeException(std::current_exception());
        viewToolLog().error(QStringLiteral("Showing the widget failed"), error);
        return readyFuture(Value::map({{QStringLiteral("success"), false},
                                       {QStringLiteral("error"), error},
                                       {QStringLiteral("message_to_user"), QStringLiteral("Failed to show widget: ") + error}}));
    }
}

// Writes the marker as "@@widget[id] " followed by the widget's JSON, filling in the fields a
// short widget leaves out. Failures are caught here, so the caller gets a marker in either case.
QString generateMarkdownSyntax(const QString &widgetId, const Value &widgetMap)
{
    // Built before the try block because the fallback marker needs the same prefix and id.
    const QString prefix = QStringLiteral("@@widget[%1] ").arg(widgetId);
    try {
        // Works on a copy, so the caller's widget keeps its id and position. The id is dropped
        // from the JSON because the prefix already carries it.
        ValueMap copy = widgetMap.asMap();
        copy.remove(QStringLiteral("id"));
        copy.remove(QStringLiteral("x"));
        copy.remove(QStringLiteral("y"));
        // Fills a key that is absent or null and leaves any other value alone, even an empty text
        // or a zero.
        const auto orDefault = [&copy](const QString &key, Value fallback) {
            const Value *present = copy.find(key);
            if (!present || present->isNull())
                copy.insert(key, std::move(fallback));
        };
        orDefault(QStringLiteral("name"), QStringLiteral("Embedded Widget"));
        orDefault(QStringLiteral("width"), 2);
        orDefault(QStringLiteral("height"), 2);
        orDefault(QStringLiteral("filters"), Value(ValueList{}));
        orDefault(QStringLiteral("columns"), Value(ValueList{}));
        // Tests only for the key, unlike the defaults above, so a timeRange that is present is
        // left as it stands.
        if (!copy.contains(QStringLiteral("timeRange")))
            copy.insert(QStringLiteral("timeRange"), Value::map({{QStringLiteral("type"), QStringLiteral("past_days")},
                                                                 {QStringLiteral("value"), 7}}));
        // With id "w1", a widget of {"id": "w1", "x": 0, "type": "table"} becomes "@@widget[w1] "
        // and an object with type "table", name "Embedded Widget", width and height 2, empty
        // filters and columns, and a timeRange of 7 past days.
        return prefix + QString::fromUtf8(Value(std::move(copy)).toJsonText());
    } catch (...) {
        // The fallback keeps the marker's form and id, so the text around it still holds a widget,
        // now named "Error Widget". The cause goes only to the log.
        viewToolLog().error(QStringLiteral("Error generating markdown syntax: ") + describeException(std::current_exception()));
        return prefix + QStringLiteral("{\"type\": \"queryValue\", \"name\": \"Error Widget\"}");
    }
}

}  // namespace zavoriz
