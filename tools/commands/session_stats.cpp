// session-stats: the statistics of a range of one stored session, as its page shows them.
#include "commands/tool_commands.h"
#include "core/value.h"
#include "data/database.h"
#include "settings/settings_repository.h"
#include "training/components/graph/session_chart_points.h"
#include "training/data/queries/get_training_sessions.h"
#include "training/util/training_zones.h"

#include <QDateTime>

#include <cstdio>

namespace zavoriz::tool {
namespace {

// An ISO-8601 time; one without an offset is local time.
QDateTime parseSessionStatsTime(const QString &text)
{
    // Tries the form with milliseconds first, then plain ISO-8601. If neither fits, the returned
    // time is invalid and the caller has to check it.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    return time;
}

} // namespace

// session-stats SESSION_ID --from TIME --to TIME [--variables hr,speed,...]
int sessionStats(const QStringList &arguments)
{
    QString id, fromText, toText, variablesText;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--from") && hasValue)
            fromText = arguments[++i];
        else if (a == QLatin1String("--to") && hasValue)
            toText = arguments[++i];
        else if (a == QLatin1String("--variables") && hasValue)
            variablesText = arguments[++i];
        else if (id.isEmpty() && !a.startsWith(QLatin1String("--")))
            id = a;
        else
            return printJsonError(QStringLiteral("Unknown argument: ") + a);
    }
    if (id.isEmpty() || fromText.isEmpty() || toText.isEmpty())
        return printJsonError(QStringLiteral("session-stats needs SESSION_ID, --from and --to"));
    const QDateTime from = parseSessionStatsTime(fromText);
    const QDateTime to = parseSessionStatsTime(toText);
    // Checked before the database is opened, so a mistyped time costs no session read.
    if (!from.isValid() || !to.isValid())
        return printJsonError(QStringLiteral("--from and --to take ISO-8601 times"));

    const QString directory = getZavorizAppDirectory().result();
    if (directory.isEmpty())
        return printJsonError(QStringLiteral("No application directory"));
    ZavorizDatabase database(directory);
    std::optional<TrainingSession> session;
    // Only the read is guarded. A session that does not exist is not an exception but an empty
    // optional, and gets its own message after the block.
    try {
        session = getTrainingSessionById(database, id, loadTrainingZones().result()).result();
    } catch (const std::exception &e) {
        return printJsonError(QStringLiteral("Cannot read session %1: %2").arg(id, QString::fromUtf8(e.what())));
    }
    if (!session)
        return printJsonError(QStringLiteral("No training session with id ") + id);

    const SessionChartData data = prepareSessionChartData(*session);
    // Without --variables the statistics cover every variable the session has data for, as
    // prepareSessionChartData found them.
    QStringList variables = data.availableVariables;
    if (!variablesText.isEmpty()) {
        variables.clear();
        // Empty parts are skipped and blanks trimmed, so "hr, speed," gives "hr" and "speed".
        for (const QString &key : variablesText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString trimmed = key.trimmed();
            // The check is against the known variables, not those this session offers, so a known
            // one that it lacks is passed on to the statistics.
            if (sessionVariableIndex(trimmed) < 0)
                return printJsonError(QStringLiteral("Unknown variable: ") + trimmed);
            variables << trimmed;
        }
    }
    // Compared as milliseconds since the epoch, so times typed with different offsets name the
    // same moment: 10:00+02:00 and 08:00Z give the same bound.
    const auto inRange = data.pointsBetween(from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch());
    ValueList available;
    for (const QString &key : data.availableVariables)
        available.push_back(key);
    // The first line describes the session and the range; comparing "points" with "inRange" shows
    // how much of the session the times cover, and "available" which keys --variables can usefully
    // name.
    printJsonLine(Value::map({{"session", session->id},
                                      {"points", qint64(data.points.size())},
                                      {"inRange", qint64(inRange.size())},
                                      {"available", Value(available)}}));
    // One line follows for each statistic, in the order the function returns them, computed from
    // the same data and times as the count above.
    for (const SessionStatistic &s : sessionRangeStatistics(data, variables, from, to))
        printJsonLine(Value::map({{"label", s.label}, {"value", s.value}, {"unit", s.unit}}));
    return 0;
}

} // namespace zavoriz::tool
