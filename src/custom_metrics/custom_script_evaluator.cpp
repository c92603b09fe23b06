/*
 * Runs user-written Dart scripts on metric maps and turns what they return into app values. An
 * evaluation zero-fills the metrics the script names, converts its input to interpreter values and
 * hands them to runProgram, which generates the surrounding code, compiles it and calls the entry
 * function. The returned value is converted back while the compiled program is still alive,
 * because turning some values into text needs it. Failures travel as text in Run::error and end in
 * the result's errors, so originalResult alone does not show whether a script worked. The only
 * mutable static here is a per-thread depth counter in the result conversion.
 */
#include "custom_metrics/custom_script_evaluator.h"

#include "utils/logging/zavoriz_logger.h"
#include "utils/util.h"

#include "dart/script.h"

#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace zavoriz {
namespace {

Logger evaluatorLogger() { return getLogger(QStringLiteral("CustomScripts")); }

// Closes the error text when a session script fails to compile or run, so the user sees the
// expected signature. Date scripts have their own hint because they take a list of rows where a
// session script takes one map.
const char *const sessionHint =
    " Make sure you return a Map from the script, example : dynamic my_script(Map<String, dynamic> parameters, "
    "List<Map<String, dynamic>> preCalculatedMetrics) { return { \"my_key\": \"my_value\" }; }";
const char *const dateHint =
    " Make sure you return a Map or List<Map> from the script with signature: dynamic my_script(List<Map<String, dynamic>> "
    "historicalData, List<Map<String, dynamic>> preCalculatedMetrics) { return { \"my_key\": \"my_value\" }; }";

// The interpreter side holds text as UTF-8 in std::string, so a size() taken on the result counts
// bytes, not characters.
std::string utf8(const QString &s) { return s.toStdString(); }
QString qs(const std::string &s) { return QString::fromStdString(s); }

// Keys only: whole input maps (which can be large and personal) stay out of error texts.
QString describeKeys(const ValueMap &map)
{
    // A map holding hr = 60 is described as "{keys: [hr]}"; the 60 does not appear.
    QStringList keys;
    for (const auto &entry : map)
        keys.append(entry.first);
    return QStringLiteral("{keys: [%1]}").arg(keys.join(QStringLiteral(", ")));
}

// Gives the app-side type in Dart's terms, for the warning about list items that
// convertListForEval cannot convert. The return after the switch covers a value outside the listed
// types.
QString typeNameOf(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null: return QStringLiteral("Null");
    case Value::Type::Bool: return QStringLiteral("bool");
    case Value::Type::Int: return QStringLiteral("int");
    case Value::Type::Double: return QStringLiteral("double");
    case Value::Type::String: return QStringLiteral("String");
    case Value::Type::DateTime: return QStringLiteral("DateTime");
    case Value::Type::Duration: return QStringLiteral("Duration");
    case Value::Type::List: return QStringLiteral("List<dynamic>");
    case Value::Type::Map: return QStringLiteral("_Map<String, dynamic>");
    }
    return QStringLiteral("Object");
}

dart::Value dateTimeForEval(const QDateTime &t)
{
    // The interpreter counts microseconds while Qt gives milliseconds here, so 1500 ms becomes
    // 1500000. A time whose timeSpec is not Qt::UTC, such as one with a fixed offset, keeps its
    // instant but is passed as non-UTC.
    const int64_t us = t.toMSecsSinceEpoch() * 1000;
    return dart::Value::dateTime(us, t.timeSpec() == Qt::UTC);
}

// Accepts fewer types than convertValueForEval: maps, strings, numbers, bools and nulls are
// converted, while a date, a duration or a list directly inside a list becomes null. Maps go
// through convertMapForEval, so a date held by a map inside the list is kept.
dart::Value convertListForEval(const ValueList &list)
{
    std::vector<dart::Value> items;
    items.reserve(list.size());
    for (const Value &e : list) {
        switch (e.type()) {
        case Value::Type::Map: items.push_back(CustomScriptEvaluator::convertMapForEval(e.asMap())); break;
        case Value::Type::String: items.push_back(dart::Value::string(utf8(e.toQString()))); break;
        case Value::Type::Int: items.push_back(dart::Value::integer(e.toInt())); break;
        case Value::Type::Double: items.push_back(dart::Value::number(e.toDouble())); break;
        case Value::Type::Bool: items.push_back(dart::Value::boolean(e.toBool())); break;
        case Value::Type::Null: items.push_back(dart::Value::null()); break;
        default:
            evaluatorLogger().warning(QStringLiteral("Unsupported type in list within _convertMapForEval: %1. Mapping to null.")
                                 .arg(typeNameOf(e)));
            // A null is pushed instead of skipping the item, so the items after it keep their
            // index and the script sees a list of the original length.
            items.push_back(dart::Value::null());
        }
    }
    return dart::Value::list(std::move(items));
}

// Lets a script read its used metrics without first testing for missing keys. The test is for the
// key, not the value: with usedMetrics [hr, pace] and an input holding only hr = null, pace
// becomes 0.0 and hr stays null.
ValueMap zeroFilled(const ValueMap &parameters, const QStringList &usedMetrics)
{
    ValueMap copy = parameters;
    for (const QString &metric : usedMetrics)
        if (!copy.contains(metric))
            copy.insert(metric, 0.0);
    return copy;
}

dart::RunLimits runLimits(const ScriptRunLimits &limits)
{
    dart::RunLimits l;
    l.maxSteps = limits.maxSteps;
    l.timeLimit = limits.timeLimit;
    l.maxMemory = limits.maxMemory;
    return l;
}

// One run of the generated program: compile, call the entry function, collect logs.
struct Run {
    // Must stay alive while the result is converted: callers pass it to convertEvalResultToDart,
    // which asks it for the text of values that have no app type.
    std::unique_ptr<dart::Program> program;
    // Assigned only on the path that leaves error untouched, so callers test error before they
    // dereference it.
    std::optional<dart::Value> result;
    QString error;
    // Also carries the lines gathered before a failure during the call; it stays empty when the
    // name check or the compilation fails.
    QStringList logs;
};

// Does the work common to session and date scripts; the flag only picks which wrapper is
// generated. The stages run in a fixed order, name check, compile, implicit arguments, call, and
// the first one to fail fills error and returns. The evaluate methods add their own context to
// that text.
Run runProgram(const CustomZavorizScript &script, bool isDateScript, const dart::Value &argument,
               const dart::Value &preCalculated, const ScriptRunLimits &limits)
{
    Run run;
    // The name is pasted into the generated source as a function name and as a call, so it has to
    // be a plain identifier before any text is built from it.
    if (!isDartIdentifier(script.name)) {
        run.error = QStringLiteral("Script name \"%1\" is not a valid Dart identifier").arg(script.name);
        return run;
    }
    const auto generated = CustomScriptEvaluator::createScriptWithLoggerAndFunction(script.script, script.name, isDateScript);
    auto compiled = dart::Program::compile(utf8(generated.text));
    if (!compiled.program) {
        // Positions are reported in the user's own source: the wrapper adds 25 lines before it
        // and 4 columns on its first line. An error the parser only meets in the wrapper after
        // the source (a function left open) is placed just after the source's last character.
        dart::SourceError e = *compiled.error;
        // Errors within the first 25 generated lines keep their position, since there is no user
        // line to map them to.
        if (e.line > 25) {
            if (e.line == 26)
                e.column = std::max(1, e.column - 4);
            e.line -= 25;
            const QStringList sourceLines = script.script.split(QLatin1Char('\n'));
            if (e.line > sourceLines.size()) {
                e.line = int(sourceLines.size());
                e.column = int(utf8(sourceLines.last()).size()) + 1;
            }
        }
        run.error = qs(e.toString());
        return run;
    }
    // Ownership moves into run before the callback is built, because the callback keeps a raw
    // pointer to the program. Returning run moves the unique_ptr but not the program, so that
    // pointer stays valid.
    run.program = std::move(compiled.program);
    // The user's function may declare a second parameter for the pre-calculated metrics.
    if (run.program->positionalParameterCount(utf8(script.name)) >= 2)
        run.program->setImplicitArguments(utf8(script.name), {preCalculated});
    // Shared with the callback, which captures it by value. The script's global logger can hold on
    // to the callback after the call, so a reference to a local list could outlive that list.
    auto logs = std::make_shared<QStringList>();
    dart::Value callback = dart::Value::hostFunction(
        [logs, program = run.program.get()](const std::vector<dart::Value> &args) {
            // A call with no argument or with null adds no line. The generated Logger turns null
            // into the text 'null' before calling, so logger.log(null) in a script still leaves a
            // line.
            if (!args.empty() && !args[0].isNull())
                logs->append(args[0].isString() ? qs(args[0].str()) : qs(program->toText(args[0])));
            return dart::Value::null();
        },
        "logCallback");
    // The argument order has to match the generated entry function, which takes the callback first
    // and the data second.
    dart::RunResult r = run.program->call(utf8(generated.entryFunction), {callback, argument}, runLimits(limits));
    // This text is added after all the callback lines, so the order between the two kinds of
    // output is not kept. Empty lines are dropped.
    if (!r.output.empty()) {
        for (const QString &line : qs(r.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            logs->append(line);
    }
    if (!r.ok()) {
        run.error = qs(r.error);
        if (run.error.contains(QLatin1String("(line "))) {
            // Lines of the user's source, not of the generated program.
            const qsizetype at = run.error.lastIndexOf(QLatin1String("(line "));
            bool ok = false;
            const int line = run.error.mid(at + 6).chopped(1).toInt(&ok);
            if (ok && line > 25)
                run.error = run.error.left(at) + QStringLiteral("(line %1)").arg(line - 25);
        }
        // Copied on failure too, so the user can see what the script logged before it stopped.
        run.logs = *logs;
        return run;
    }
    run.result = r.value;
    run.logs = *logs;
    return run;
}

// Gives the list an explicit element type, Map<String, dynamic>, to agree with the
// List<Map<String, dynamic>> parameter that scripts are told to declare. The type is set for an
// empty list as well, which is what single and date runs pass. Values that are not maps are
// converted one by one and not dropped.
dart::Value preCalculatedForEval(const ValueList &values)
{
    std::vector<dart::Value> items;
    for (const Value &v : values)
        items.push_back(v.isMap() ? CustomScriptEvaluator::convertMapForEval(v.asMap()) : CustomScriptEvaluator::convertValueForEval(v));
    dart::TypeRef mapType = dart::TypeRef::of(dart::TypeRef::Base::Map);
    mapType.args = {dart::TypeRef::of(dart::TypeRef::Base::String), dart::TypeRef::dynamicType()};
    return dart::Value::list(std::move(items), mapType);
}

}  // namespace

// runProgram depends on this layout: it subtracts 25 lines and 4 columns from error positions. A
// line added to or removed from the header ahead of the source, or a change to the source's
// indent, must be matched there, or users are shown wrong positions.
CustomScriptEvaluator::GeneratedProgram CustomScriptEvaluator::createScriptWithLoggerAndFunction(const QString &source,
                                                                                                const QString &name,
                                                                                                bool isDateScript)
{
    // The source is concatenated and not passed through arg(), so a %1 inside a user script stays
    // as written. logger is a global that the entry function reassigns, which lets the script's
    // functions use it without taking it as a parameter.
    const QStringList header = {
        QStringLiteral("    // Logger class that uses callback to send logs to host"),
        QStringLiteral("    class Logger {"),
        QStringLiteral("      Function _logCallback;"),
        QStringLiteral("      "),
        QStringLiteral("      Logger(this._logCallback);"),
        QStringLiteral("      "),
        QStringLiteral("      void log(dynamic message) {"),
        QStringLiteral("        _logCallback(message?.toString() ?? 'null');"),
        QStringLiteral("      }"),
        QStringLiteral("      "),
        QStringLiteral("      void logAll(List<dynamic> messages) {"),
        QStringLiteral("        for (final msg in messages) {"),
        QStringLiteral("          _logCallback(msg?.toString() ?? 'null');"),
        QStringLiteral("        }"),
        QStringLiteral("      }"),
        QStringLiteral("      "),
        QStringLiteral("      void logWithLabel(String label, dynamic message) {"),
        QStringLiteral("        _logCallback('$label: ${message?.toString() ?? 'null'}');"),
        QStringLiteral("      }"),
        QStringLiteral("    }"),
        QStringLiteral("    "),
        QStringLiteral("    // Global logger variable with dummy callback (will be replaced)"),
        QStringLiteral("    Logger logger = Logger((message) {});"),
        QStringLiteral("    "),
        QStringLiteral("    // Original script (functions can now use the global logger)"),
        QStringLiteral("    ") + source,
        QStringLiteral("    "),
    };
    QStringList entry;
    if (!isDateScript) {
        // Session scripts may return something other than a map: a script returning 5 comes back
        // as {'result': 5}, so the value is merged into the output under the key result.
        entry = {
            QStringLiteral("          // Wrapper function for regular scripts"),
            QStringLiteral("      Map<String, dynamic> %1_with_logs(Function logCallback, dynamic params) {").arg(name),
            QStringLiteral("        // Initialize the global logger with the callback"),
            QStringLiteral("        logger = Logger(logCallback);"),
            QStringLiteral("        "),
            QStringLiteral("        // Call original function with logger available globally"),
            QStringLiteral("        final originalResult = %1(params);").arg(name),
            QStringLiteral("        "),
            QStringLiteral("        // Return just the original result - logs are captured via callback"),
            QStringLiteral("        if (originalResult is Map<String, dynamic>) {"),
            QStringLiteral("          return originalResult;"),
            QStringLiteral("        } else {"),
            QStringLiteral("          return {'result': originalResult};"),
            QStringLiteral("        }"),
            QStringLiteral("      }"),
            QStringLiteral("      "),
        };
    } else {
        // The value is handed back unwrapped because evaluateScriptWithHistoricalData tells maps,
        // lists and other values apart itself. The session form would hide a returned list inside
        // {'result': ...}.
        entry = {
            QStringLiteral("          // Wrapper function for date scripts with different signature"),
            QStringLiteral("      dynamic %1_with_logs(Function logCallback, dynamic historicalData) {").arg(name),
            QStringLiteral("        // Initialize the global logger with the callback"),
            QStringLiteral("        logger = Logger(logCallback);"),
            QStringLiteral("        "),
            QStringLiteral("        // Call original date function with historical data"),
            QStringLiteral("        final originalResult = %1(historicalData);").arg(name),
            QStringLiteral("        "),
            QStringLiteral("        // Return the result as-is for date scripts"),
            QStringLiteral("        return originalResult;"),
            QStringLiteral("      }"),
            QStringLiteral("      "),
        };
    }
    GeneratedProgram out;
    out.text = header.join(QLatin1Char('\n')) + QLatin1Char('\n') + entry.join(QLatin1Char('\n')) + QStringLiteral("\n    ");
    // Has to spell the same name as the function in entry: a script named load gives
    // load_with_logs, which runProgram looks up.
    out.entryFunction = name + QStringLiteral("_with_logs");
    return out;
}

// Recurses together with convertMapForEval and convertListForEval, so nested structures are
// converted in full depth. Unlike the list conversion, it keeps dates, durations and lists.
dart::Value CustomScriptEvaluator::convertValueForEval(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Map: return convertMapForEval(v.asMap());
    case Value::Type::List: return convertListForEval(v.asList());
    case Value::Type::String: return dart::Value::string(utf8(v.toQString()));
    case Value::Type::Int: return dart::Value::integer(v.toInt());
    case Value::Type::Double: return dart::Value::number(v.toDouble());
    case Value::Type::Bool: return dart::Value::boolean(v.toBool());
    case Value::Type::Null: return dart::Value::null();
    case Value::Type::DateTime: return dateTimeForEval(v.toDateTime());
    case Value::Type::Duration: return dart::Value::duration(v.toDuration().count());
    }
    return dart::Value::null();
}

dart::Value CustomScriptEvaluator::convertMapForEval(const ValueMap &map)
{
    std::vector<std::pair<std::string, dart::Value>> entries;
    entries.reserve(map.size());
    for (const auto &[key, value] : map)
        entries.emplace_back(utf8(key), convertValueForEval(value));
    return dart::Value::stringMap(std::move(entries));
}

// Plain kinds are converted in the switch; the Object kind falls through to the tests below it. A
// value that fits none of them, such as an instance of a class from the script, ends as its text.
// program may be null, in which case the value's own toText() is used.
Value CustomScriptEvaluator::convertEvalResultToDart(const dart::Value &v, dart::Program *program)
{
    auto text = [&](const dart::Value &x) { return qs(program ? program->toText(x) : x.toText()); };
    // Results nested deeper than any real metric are cut off rather than recursed into.
    thread_local int depth = 0;
    // The outermost call sees depth 0, so 201 levels are converted and anything below becomes
    // "...". This also ends the recursion for a map or list that contains itself.
    if (depth > 200)
        return QStringLiteral("...");
    // The destructor lowers depth on every way out, exceptions included. A missed decrement would
    // stay on the pool thread and shorten later conversions there.
    struct Guard {
        Guard() { ++depth; }
        ~Guard() { --depth; }
    } guard;
    switch (v.kind()) {
    case dart::Value::Kind::Null: return Value();
    case dart::Value::Kind::Bool: return v.asBool();
    case dart::Value::Kind::Int: return Value(static_cast<long long>(v.asInt()));
    case dart::Value::Kind::Double: return v.asDouble();
    case dart::Value::Kind::Object: break;
    }
    if (v.isString())
        return qs(v.str());
    if (v.isList()) {
        ValueList out;
        for (const dart::Value &e : v.listItems())
            out.push_back(convertEvalResultToDart(e, program));
        return Value(out);
    }
    if (v.isMap()) {
        ValueMap out;
        for (const auto &[k, e] : v.mapEntries()) {
            QString key;
            if (k.isString()) {
                key = qs(k.str());
            } else {
                // App maps have string keys only, so a script's key 1 becomes "1" and is reported
                // as a warning, not as an error.
                key = text(k);
                evaluatorLogger().warning(QStringLiteral("Map key was not a String (type: %1), converted to String: \"%2\"")
                                     .arg(qs(k.typeName()), key));
            }
            out.insert(key, convertEvalResultToDart(e, program));
        }
        return Value(out);
    }
    if (v.isDateTime()) {
        // The app value has millisecond precision, so 1234567 µs becomes 1234 ms. toUTC() makes
        // timeSpec() return Qt::UTC, which dateTimeForEval tests, so a UTC time stays UTC if it is
        // passed to a script again.
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(v.dateTimeMicros() / 1000, v.dateTimeIsUtc() ? QTimeZone::utc() : QTimeZone::systemTimeZone());
        return v.dateTimeIsUtc() ? t.toUTC() : t.toLocalTime();
    }
    if (v.isDuration())
        return Value(Value::Duration(v.durationMicros()));
    return text(v);
}

namespace {

// Checks the actual keys, not the map's declared type. An empty map passes, so a script returning
// {} is a success that adds nothing to the output.
bool isStringKeyedMap(const dart::Value &v)
{
    if (!v.isMap())
        return false;
    for (const auto &entry : v.mapEntries())
        if (!entry.first.isString())
            return false;
    return true;
}

}  // namespace

CustomScriptEvaluateResult CustomScriptEvaluator::evaluateSingle(const CustomZavorizScript &script, const ValueMap &parameters,
                                                                 const ScriptRunLimits &limits)
{
    evaluatorLogger().debug(QStringLiteral("Evaluating script (simplified signature): ") + script.name);
    CustomScriptEvaluateResult result;
    ValueMap output;
    // Serves as both the script's argument and the base of the output, so the result also holds
    // the inputs and the filled-in zeros that the script did not return.
    const ValueMap copy = zeroFilled(parameters, script.usedMetrics);
    output = copy;
    QStringList keys;
    for (const auto &entry : copy)
        keys.append(entry.first);
    evaluatorLogger().debug(QStringLiteral("eval script %1 with params: (%2), preCalculatedValues: []").arg(script.name, keys.join(QStringLiteral(", "))));
    // The pre-calculated list is empty, so a function that declares a second parameter can still
    // be called and finds no entries in it.
    Run run = runProgram(script, false, convertMapForEval(copy), preCalculatedForEval({}), limits);
    if (!run.error.isEmpty()) {
        // All three values go through one arg() call, so a %1 or %2 inside the error text is not
        // taken for a placeholder.
        const QString message = QStringLiteral("Failed to evaluate script \"%1\" for parameters: %2. Error: %3, ")
                                    .arg(script.name, describeKeys(parameters), run.error) +
                                QLatin1Char('\n') + QString::fromLatin1(sessionHint);
        evaluatorLogger().error(message);
        result.errors.append(message);
        result.logs = run.logs;
        // Even after a failure the caller gets a map with the inputs and the filled-in zeros.
        result.originalResult = Value(output);
        return result;
    }
    evaluatorLogger().debug(QStringLiteral("Captured %1 logs from single script").arg(run.logs.size()));
    result.logs = run.logs;
    if (isStringKeyedMap(*run.result)) {
        const Value converted = convertEvalResultToDart(*run.result, run.program.get());
        for (const auto &[k, v] : converted.asMap())
            output.insert(k, v);
    } else {
        const QString message = QStringLiteral("Script \"%1\" was expected to return a Map, but returned %2. Input parameter: %3")
                                    .arg(script.name, qs(run.result->typeName()), describeKeys(parameters));
        evaluatorLogger().error(message);
        result.errors.append(message);
    }
    result.originalResult = Value(output);
    return result;
}

// Compiles and runs the script once per map, so global variables in a script start afresh for
// each. The limits also apply per run: with the default 5 seconds, ten maps may take up to about
// 50 seconds of script time.
CustomScriptEvaluateResult CustomScriptEvaluator::evaluate(const CustomZavorizScript &script, const QList<ValueMap> &parameters,
                                                           const ValueList &preCalculatedMetricValues,
                                                           const ScriptRunLimits &limits)
{
    evaluatorLogger().debug(QStringLiteral("Evaluating script %1 ").arg(script.name) + QLatin1Char('\n') +
                   QStringLiteral(" params length: %1,preCalculatedMetricValues length: %2")
                       .arg(parameters.size())
                       .arg(preCalculatedMetricValues.size()));
    CustomScriptEvaluateResult result;
    ValueList outputs;
    // Converted once before the loop because it is the same for all maps.
    const dart::Value preCalculated = preCalculatedForEval(preCalculatedMetricValues);
    for (const ValueMap &parameter : parameters) {
        const ValueMap copy = zeroFilled(parameter, script.usedMetrics);
        ValueMap output = copy;
        Run run = runProgram(script, false, convertMapForEval(copy), preCalculated, limits);
        if (!run.error.isEmpty()) {
            result.errors.append(QStringLiteral("Failed to evaluate script \"%1\" Error: %2, ").arg(script.name, run.error) +
                                 QLatin1Char('\n') + QString::fromLatin1(sessionHint));
            // A failed map still adds its zero-filled input, which keeps outputs the same length
            // as parameters: entry 2 of the result belongs to input 2 whatever happened to the
            // others.
            outputs.push_back(Value(output));
            continue;
        }
        result.logs.append(run.logs);
        if (isStringKeyedMap(*run.result)) {
            const Value converted = convertEvalResultToDart(*run.result, run.program.get());
            for (const auto &[k, v] : converted.asMap())
                output.insert(k, v);
        } else {
            const QString message = QStringLiteral("Script \"%1\" was expected to return a Map, but returned %2. Input: %3")
                                        .arg(script.name, qs(run.result->typeName()), describeKeys(parameter));
            evaluatorLogger().error(message);
            result.errors.append(message);
        }
        outputs.push_back(Value(output));
    }
    // Run failures in the loop are not logged one by one; the log gets only this count, while
    // their texts are in result.errors.
    if (!result.errors.isEmpty())
        evaluatorLogger().error(QStringLiteral("Finished evaluating script \"%1\" for %2 items with %3 errors.")
                           .arg(script.name)
                           .arg(parameters.size())
                           .arg(result.errors.size()));
    result.originalResult = Value(outputs);
    return result;
}

CustomScriptEvaluateResult CustomScriptEvaluator::evaluateScriptWithHistoricalData(const CustomZavorizScript &script,
                                                                                   const QList<ValueMap> &rows,
                                                                                   const ScriptRunLimits &limits)
{
    CustomScriptEvaluateResult result;
    // Set before any check, so the early returns and an unusable script result leave an empty map
    // here.
    result.originalResult = Value(ValueMap());
    if (script.scriptType != ScriptType::Date) {
        result.errors.append(QStringLiteral("Script type must be date for historical data evaluation"));
        return result;
    }
    evaluatorLogger().debug(QStringLiteral("Evaluating date script with historical data: %1, data points: %2").arg(script.name).arg(rows.size()));
    // A copy is needed because rows is const and both the sort and the zero filling below change
    // the list.
    QList<ValueMap> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ValueMap &a, const ValueMap &b) {
        const auto da = getSuitableDateTimeFromDataPoint(a), db = getSuitableDateTimeFromDataPoint(b);
        if (!da || !db)
            return false;
        return *da < *db;
    });
    std::vector<dart::Value> items;
    for (ValueMap &row : sorted) {
        row = zeroFilled(row, script.usedMetrics);
        items.push_back(convertMapForEval(row));
    }
    evaluatorLogger().debug(QStringLiteral("eval date script %1 with historical points: %2").arg(script.name).arg(sorted.size()));
    Run run = runProgram(script, true, dart::Value::list(std::move(items)), preCalculatedForEval({}), limits);
    if (!run.error.isEmpty()) {
        const QString message = QStringLiteral("Failed to evaluate date script \"%1\" for data length: %2 Error: %3, ")
                                    .arg(script.name)
                                    .arg(rows.size())
                                    .arg(run.error) +
                                QLatin1Char('\n') + QString::fromLatin1(dateHint);
        evaluatorLogger().error(message);
        result.errors.append(message);
        result.logs = run.logs;
        return result;
    }
    evaluatorLogger().debug(QStringLiteral("Captured %1 logs from date script").arg(run.logs.size()));
    result.logs = run.logs;
    const dart::Value &value = *run.result;
    // Keys are not checked here, unlike in the session runs: a map with other keys is accepted and
    // the conversion turns them into strings.
    if (value.isMap()) {
        result.originalResult = convertEvalResultToDart(value, run.program.get());
    } else if (value.isList()) {
        ValueList kept;
        // Items that are not maps are left out and reported one by one, so the kept list can be
        // shorter than the script's: [{...}, 5] gives one map and one error. An empty list is
        // accepted without an error.
        for (const dart::Value &item : value.listItems()) {
            if (item.isMap())
                kept.push_back(convertEvalResultToDart(item, run.program.get()));
            else
                result.errors.append(QStringLiteral("List item in script result is not a Map<String, dynamic>: ") + qs(item.typeName()));
        }
        result.originalResult = Value(kept);
    } else {
        const QString message = QStringLiteral("Date script \"%1\" was expected to return a Map or List<Map>, but returned %2.")
                                    .arg(script.name, qs(value.typeName()));
        evaluatorLogger().error(message);
        result.errors.append(message);
    }
    return result;
}

// The lambda captures copies, since the task can start after this function has returned and the
// caller's objects are gone. The other two asynchronous forms do the same.
QFuture<CustomScriptEvaluateResult> CustomScriptEvaluator::runSingle(const CustomZavorizScript &script, const ValueMap &parameters,
                                                                     const ScriptRunLimits &limits)
{
    return QtConcurrent::run([script, parameters, limits] { return evaluateSingle(script, parameters, limits); });
}

QFuture<CustomScriptEvaluateResult> CustomScriptEvaluator::runMany(const CustomZavorizScript &script, const QList<ValueMap> &parameters,
                                                                   const ValueList &preCalculatedMetricValues,
                                                                   const ScriptRunLimits &limits)
{
    // All the maps are handled by one pool task, one after another, so the future finishes only
    // when the last map is done.
    return QtConcurrent::run(
        [script, parameters, preCalculatedMetricValues, limits] { return evaluate(script, parameters, preCalculatedMetricValues, limits); });
}

QFuture<CustomScriptEvaluateResult> CustomScriptEvaluator::runWithHistoricalData(const CustomZavorizScript &script,
                                                                                 const QList<ValueMap> &rows,
                                                                                 const ScriptRunLimits &limits)
{
    return QtConcurrent::run([script, rows, limits] { return evaluateScriptWithHistoricalData(script, rows, limits); });
}

}  // namespace zavoriz
