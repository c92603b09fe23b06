#include "commands/tool_commands.h"

#include "training/fit/codec/fit_file.h"

#include <nlohmann/json.hpp>

#include <QFile>

#include <cmath>
#include <cstdio>
#include <vector>

namespace zavoriz::tool {
namespace {

using Json = nlohmann::ordered_json;

Json toJson(const fit::FieldValue &value)
{
    if (const auto *i = std::get_if<int64_t>(&value))
        return *i;
    if (const auto *u = std::get_if<uint64_t>(&value))
        return *u;
    if (const auto *d = std::get_if<double>(&value))
        return std::isfinite(*d) ? Json(*d) : Json(nullptr);
    return std::get<std::string>(value);
}

Json fieldsOf(const fit::DataMessage &message)
{
    Json fields = Json::object();
    const bool generic = message.profile() == nullptr;
    for (const fit::Field &f : message.fields()) {
        if (f.size() == 0)
            continue;
        const std::string key = generic ? "field_" + std::to_string(f.id()) : std::string(f.name());
        if (f.type() != fit::BaseType::String && f.length() > 1) {
            Json list = Json::array();
            for (const fit::FieldValue &v : f.getValues())
                list.push_back(toJson(v));
            fields[key] = std::move(list);
        } else {
            const auto v = message.value(f.id());
            fields[key] = v ? toJson(*v) : Json(nullptr);
        }
    }
    return fields;
}

Json developerFieldsOf(const fit::DataMessage &message)
{
    Json fields = Json::object();
    for (const fit::DeveloperField &d : message.developerFields()) {
        const auto v = d.field.getValue();
        fields[std::to_string(d.developerDataIndex) + ":" + std::to_string(d.field.id())] =
            v ? toJson(*v) : Json(nullptr);
    }
    return fields;
}

void printLine(const Json &json)
{
    const std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

// Decodes each FIT file and prints its data messages as JSON lines, or with --summary one line
// per file with the count of each message. Exit status 1 when any file could not be decoded.
int fitDump(const QStringList &arguments)
{
    bool summary = false;
    QStringList paths;
    for (const QString &a : arguments) {
        if (a == QLatin1String("--summary"))
            summary = true;
        else
            paths.append(a);
    }
    if (paths.isEmpty()) {
        std::fprintf(stderr, "usage: zavoriz-tool fit-dump [--summary] FILE...\n");
        return 2;
    }
    int status = 0;
    for (const QString &path : paths) {
        const std::string name = path.toStdString();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            printLine(Json{{"file", name}, {"error", "cannot open: " + file.errorString().toStdString()}});
            status = 1;
            continue;
        }
        const QByteArray data = file.readAll();
        file.close();
        // Records are handled as they are decoded and not kept: a file of millions of tiny
        // records needs memory for its bytes and the counts only. The messages are printed in a
        // second pass, once the file is known to decode, so a broken file prints its error alone.
        Json counts = Json::object();
        const std::vector<uint8_t> bytes(data.begin(), data.end());
        auto decoded = fit::FitFile::decode(std::vector<uint8_t>(bytes), [&](const fit::FitRecord &record) {
            if (record.isDefinition())
                return;
            const std::string key(record.message.name());
            counts[key] = counts.contains(key) ? counts[key].get<int64_t>() + 1 : 1;
        });
        if (!decoded) {
            printLine(Json{{"file", name}, {"error", decoded.error().message}});
            status = 1;
            continue;
        }
        for (const std::string &warning : decoded->warnings)
            std::fprintf(stderr, "%s: %s\n", name.c_str(), warning.c_str());
        if (summary) {
            printLine(Json{{"file", name}, {"messages", std::move(counts)}});
            continue;
        }
        (void)fit::FitFile::decode(std::vector<uint8_t>(bytes), [&](const fit::FitRecord &record) {
            if (record.isDefinition())
                return;
            const fit::DataMessage &m = record.message;
            Json line{{"message", std::string(m.name())}, {"fields", fieldsOf(m)}};
            if (!m.developerFields().empty())
                line["developer_fields"] = developerFieldsOf(m);
            printLine(line);
        });
    }
    return status;
}

}  // namespace zavoriz::tool
