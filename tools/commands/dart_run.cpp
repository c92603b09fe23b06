/*
 * Runs one top-level function of a script and prints its outcome as a single JSON object, holding
 * either a result or an error. The argument text is parsed as a JSON array and converted to script
 * values, the source is compiled, the function is called, and the returned value is converted back
 * to JSON. Whatever the script itself prints goes to stderr, which keeps stdout to that one
 * object. Usage and argument mistakes exit with 2; an unreadable file, a compile error or a failed
 * run exits with 1.
 */
#include "commands/tool_commands.h"

#include "core/json_reader.h"
#include "dart/script.h"

#include <nlohmann/json.hpp>

#include <QFile>

#include <cmath>
#include <cstdio>

namespace zavoriz::tool {
namespace {

using json = nlohmann::ordered_json;

// Converts recursively, and the ordered JSON type hands over object members in the order they were
// written, so the script's map is built in that order.
dart::Value fromJson(const json &j)
{
    switch (j.type()) {
    case json::value_t::null: return dart::Value::null();
    case json::value_t::boolean: return dart::Value::boolean(j.get<bool>());
    case json::value_t::number_integer: return dart::Value::integer(j.get<int64_t>());
    // The parser stores integers without a minus sign as unsigned, so a plain 7 arrives here and
    // becomes a script integer. One above the signed 64-bit maximum, such as 9223372036854775808,
    // becomes a double instead of wrapping to a negative number.
    case json::value_t::number_unsigned: {
        const uint64_t u = j.get<uint64_t>();
        return u > uint64_t(INT64_MAX) ? dart::Value::number(double(u)) : dart::Value::integer(int64_t(u));
    }
    case json::value_t::number_float: return dart::Value::number(j.get<double>());
    case json::value_t::string: return dart::Value::string(j.get<std::string>());
    case json::value_t::array: {
        std::vector<dart::Value> items;
        for (const json &e : j)
            items.push_back(fromJson(e));
        return dart::Value::list(std::move(items));
    }
    case json::value_t::object: {
        std::vector<std::pair<std::string, dart::Value>> entries;
        for (auto it = j.begin(); it != j.end(); ++it)
            entries.emplace_back(it.key(), fromJson(it.value()));
        return dart::Value::stringMap(std::move(entries));
    }
    default: return dart::Value::null();
    }
}

// Script lists and maps can contain themselves, and depth stops such a cycle: beyond 200 levels
// the text "..." takes the place of the value. The program is passed along because it supplies the
// text of values that have no JSON counterpart.
json toJson(dart::Program &program, const dart::Value &v, int depth = 0)
{
    if (depth > 200)
        return "...";
    switch (v.kind()) {
    case dart::Value::Kind::Null: return nullptr;
    case dart::Value::Kind::Bool: return v.asBool();
    case dart::Value::Kind::Int: return v.asInt();
    case dart::Value::Kind::Double:
        // JSON has no form for NaN or the infinities, and the library would write them as null, so
        // their text is returned as a string.
        if (!std::isfinite(v.asDouble()))
            return dart::formatDouble(v.asDouble());
        return v.asDouble();
    // Strings, lists, maps and other objects share this kind and are told apart by the tests
    // below.
    case dart::Value::Kind::Object: break;
    }
    if (v.isString())
        return v.str();
    if (v.isList()) {
        json a = json::array();
        for (const dart::Value &e : v.listItems())
            a.push_back(toJson(program, e, depth + 1));
        return a;
    }
    if (v.isMap()) {
        json o = json::object();
        // JSON member names must be strings, so other keys are replaced by their text. Two keys
        // with the same text end up as one member, and the later entry wins.
        for (const auto &[k, e] : v.mapEntries())
            o[k.isString() ? k.str() : program.toText(k)] = toJson(program, e, depth + 1);
        return o;
    }
    return program.toText(v);
}

}  // namespace

// Compiles a script file and calls one of its top-level functions with JSON arguments.
int dartRun(const QStringList &arguments)
{
    QString path, entry, argsText = QStringLiteral("[]");
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--entry") && i + 1 < arguments.size())
            entry = arguments.at(++i);
        else if (a == QLatin1String("--args") && i + 1 < arguments.size())
            argsText = arguments.at(++i);
        else if (path.isEmpty())
            path = a;
        else {
            std::fprintf(stderr, "dart-run: unexpected argument %s\n", qPrintable(a));
            return 2;
        }
    }
    if (path.isEmpty() || entry.isEmpty()) {
        std::fprintf(stderr, "usage: zavoriz-tool dart-run FILE --entry NAME [--args JSON]\n");
        return 2;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "dart-run: cannot open %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray source = file.readAll();

    std::vector<dart::Value> callArgs;
    {
        const std::string argsUtf8 = argsText.toStdString();
        QString error;
        const std::optional<json> parsed = readJsonDocument(argsUtf8, &error);
        if (!parsed) {
            std::fprintf(stderr, "dart-run: --args is not valid JSON: %s\n", qPrintable(error));
            return 2;
        }
        // The elements become the positional arguments of the call: [1,"a"] passes two. A single
        // value has to be wrapped in an array too.
        if (!parsed->is_array()) {
            std::fprintf(stderr, "dart-run: --args must be a JSON array\n");
            return 2;
        }
        for (const json &e : *parsed)
            callArgs.push_back(fromJson(e));
    }

    // The length is passed explicitly, so a zero byte in the source does not cut it short.
    auto compiled = dart::Program::compile(std::string_view(source.constData(), size_t(source.size())));
    if (!compiled.program) {
        std::printf("%s\n", json{{"error", compiled.error->toString()}}.dump().c_str());
        return 1;
    }
    dart::RunResult run = compiled.program->call(entry.toStdString(), callArgs);
    // Written before the outcome is tested, so what a failed run printed before its error is shown
    // as well.
    std::fputs(run.output.c_str(), stderr);
    if (!run.ok()) {
        // By default dump throws on invalid UTF-8. The replace handler substitutes the bad bytes,
        // so an error text or a script string cannot end the command with an exception.
        std::printf("%s\n", json{{"error", run.error}}.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
        return 1;
    }
    json out = json::object();
    out["result"] = toJson(*compiled.program, *run.value);
    std::printf("%s\n", out.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
    return 0;
}

}  // namespace zavoriz::tool
