/*
 * Turns a JSON workout template into a FIT file on disk and prints a one-line JSON report. Data
 * passes through one chain, from file bytes to parsed value, template, encoded bytes and written
 * file, and the first stage that fails ends the command with its own error message.
 */
#include "commands/tool_commands.h"

#include "core/value.h"
#include "planning/export/garmin/garmin_fit_workout_exporter.h"
#include "utils/atomic_file.h"

#include <QDateTime>
#include <QFile>

#include <cstdio>

namespace zavoriz::tool {

// Writes the FIT workout file of one template (a JSON object in its map form), scheduled now or
// at --scheduled, as the planner's export does, and prints what was written.
int workoutExport(const QStringList &arguments)
{
    QStringList paths;
    QDateTime scheduled = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // An option's value is taken with ++i, so it never lands in paths. If --scheduled is
        // repeated the last one wins, and an unknown option counts as a path and so trips the
        // count check below.
        if (arguments.at(i) == QLatin1String("--scheduled")) {
            if (i + 1 >= arguments.size())
                return printJsonError(QStringLiteral("--scheduled needs an ISO-8601 date and time"));
            scheduled = QDateTime::fromString(arguments.at(++i), Qt::ISODateWithMs);
            if (!scheduled.isValid())
                return printJsonError(QStringLiteral("Not an ISO-8601 date and time: ") + arguments.at(i));
        } else {
            paths.append(arguments.at(i));
        }
    }
    if (paths.size() != 2) {
        std::fprintf(stderr, "usage: zavoriz-tool workout-export TEMPLATE_JSON OUT.fit [--scheduled ISO8601]\n");
        return 2;
    }
    QFile input(paths.at(0));
    if (!input.open(QIODevice::ReadOnly))
        return printJsonError(QStringLiteral("Cannot read %1: %2").arg(paths.at(0), input.errorString()));
    QString error;
    const std::optional<Value> json = Value::parseJson(input.readAll(), &error);
    if (!json)
        return printJsonError(QStringLiteral("%1 is not JSON: %2").arg(paths.at(0), error));
    const std::optional<TrainingSessionTemplate> t = TrainingSessionTemplate::fromMap(*json, &error);
    if (!t)
        return printJsonError(QStringLiteral("%1 is not a workout template: %2").arg(paths.at(0), error));

    // The session exists only in memory, to give the exporter an id and dates. A time given with
    // an offset is converted: 06:00Z becomes 08:00 where local time is UTC+2.
    PlannedTrainingSession session;
    session.id = QStringLiteral("temp-") + t->id;
    session.templateId = t->id;
    session.scheduledDate = scheduled.toLocalTime();
    session.createdDate = QDateTime::currentDateTime();
    // A template without a structure takes the basic exporter, and its report then gives
    // validSteps as a fixed 1.
    const bool full = !t->structure.empty();
    const std::optional<QByteArray> bytes = full ? GarminFitWorkoutExporter::createWorkoutFitFile(session, *t, &error)
                                                 : GarminFitWorkoutExporter::createBasicWorkoutFitFile(session, &*t, &error);
    if (!bytes)
        return printJsonError(QStringLiteral("The workout cannot be written: ") + error);
    // The bytes are complete before the output path is touched, so a failed encoding leaves an
    // existing file as it was. An empty string means success; otherwise it is the error text.
    const QString written = writeFileAtomically(paths.at(1), *bytes);
    if (!written.isEmpty())
        return printJsonError(written);
    const Value report = Value::map({{QStringLiteral("file"), paths.at(1)},
                                     {QStringLiteral("title"), t->title},
                                     {QStringLiteral("validSteps"), full ? GarminFitWorkoutExporter::calculateValidSteps(t->structure) : 1},
                                     {QStringLiteral("bytes"), qint64(bytes->size())}});
    printJsonLine(report);
    return 0;
}

}  // namespace zavoriz::tool
