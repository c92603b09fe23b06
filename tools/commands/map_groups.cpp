/*
 * Runs the session map's steps without a window: load the sessions, group them by route, then
 * colour them. The steps share one vector of sessions, and both the group members and the colours
 * refer to it by index, so its order must not change between them. Arguments are checked before
 * the database object is made, and bad ones return 2.
 */
#include "commands/tool_commands.h"

#include "core/value.h"
#include "data/database.h"
#include "settings/settings_repository.h"
#include "training/components/map/multi_session_map_model.h"
#include "training/components/map/multi_session_map_with_query_controller.h"

#include <QElapsedTimer>

#include <cmath>
#include <cstdio>

namespace zavoriz::tool {

namespace {

QString argbText(const QColor &colour)
{
    // Rebuilding the colour from red, green and blue alone sets alpha to 255, so the text always
    // starts with 0xFF: red 18, green 52, blue 86 gives 0xFF123456 whatever the alpha. The real
    // alpha is printed as its own field.
    const QRgb opaque = QColor(colour.red(), colour.green(), colour.blue()).rgba();
    return QStringLiteral("0x") + QString::number(opaque, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

size_t positionCount(const TrainingSession &session)
{
    // Sums over all laps of all sub-sessions; a session without laps gives 0.
    size_t n = 0;
    for (const TrainingSubSession &sub : session.sessions)
        for (const Lap &lap : sub.laps)
            n += lap.positionSamples.size();
    return n;
}

} // namespace

// Loads the sessions of a date range (local days, both included) as the dashboard's session map
// does, groups them by route and colours them as its map, and prints one JSON line per session,
// then one with the counts and the time taken.
int mapGroups(const QStringList &arguments)
{
    QString from, to, optionsText;
    std::optional<int> maxItems;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--from") && hasValue)
            from = arguments[++i];
        else if (a == QLatin1String("--to") && hasValue)
            to = arguments[++i];
        else if (a == QLatin1String("--max") && hasValue) {
            bool ok = false;
            const int n = arguments[++i].toInt(&ok);
            // Refuses 0, negative numbers and text that is no number; without --max the optional
            // stays empty.
            if (!ok || n < 1) {
                std::fprintf(stderr, "map-groups: --max takes a positive whole number\n");
                return 2;
            }
            maxItems = n;
        } else if (a == QLatin1String("--options") && hasValue)
            optionsText = arguments[++i];
        else {
            std::fprintf(stderr, "map-groups: unexpected argument %s\n", qPrintable(a));
            return 2;
        }
    }
    const QDate fromDate = QDate::fromString(from, QStringLiteral("yyyy-MM-dd"));
    const QDate toDate = QDate::fromString(to, QStringLiteral("yyyy-MM-dd"));
    // A date left out is an empty text, which parses to an invalid date, so this one check covers
    // missing and malformed dates.
    if (!fromDate.isValid() || !toDate.isValid()) {
        std::fprintf(stderr, "map-groups: --from and --to are dates written yyyy-MM-dd\n");
        return 2;
    }
    SessionMapOptions options;
    if (!optionsText.isEmpty()) {
        QString error;
        const std::optional<Value> map = Value::parseJson(optionsText.toUtf8(), &error);
        if (!map || !map->isMap()) {
            std::fprintf(stderr, "map-groups: --options is not a JSON object: %s\n", qPrintable(error));
            return 2;
        }
        try {
            options = SessionMapOptions::fromMap(*map);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "map-groups: --options: %s\n", e.what());
            return 2;
        }
    }
    ZavorizDatabase database{ZavorizDatabase::DirectoryProvider([] { return getZavorizAppDirectory(); })};
    QElapsedTimer timer;
    // Started before loading and read after colouring, so the time covers all three steps but not
    // the printing.
    timer.start();
    const std::vector<TrainingSessionWithTags> sessions =
        loadMapSessions(database, fromDate.startOfDay(), toDate.endOfDay(), {}, maxItems).result();
    const std::vector<RouteGroup> groups = groupSessionsByRoute(sessions, options);
    const std::vector<std::optional<QColor>> colors = generateSessionColors(sessions, groups, options, {}, {});
    const qint64 ms = timer.elapsed();
    // Turns the groups' member lists into a lookup by session: a group with members 0 and 2 sets
    // those two entries and leaves entry 1 null. The null test below relies on this to recognise a
    // session that is in no group.
    std::vector<QString> groupOf(sessions.size());
    for (const RouteGroup &group : groups)
        for (size_t member : group.members)
            groupOf[member] = group.key;
    for (size_t i = 0; i < sessions.size(); ++i) {
        // Alpha is rounded to two decimals, so 128 of 255, about 0.50196, is printed as 0.5. A
        // session without a colour gets a default Value for both colour and alpha.
        Value line = Value::map({{QStringLiteral("id"), sessions[i].trainingSession.id},
                                 {QStringLiteral("group"), groupOf[i].isNull() ? Value() : Value(groupOf[i])},
                                 {QStringLiteral("color"), colors[i] ? Value(argbText(*colors[i])) : Value()},
                                 {QStringLiteral("alpha"), colors[i] ? Value(std::round(colors[i]->alphaF() * 100) / 100) : Value()},
                                 {QStringLiteral("points"), qint64(positionCount(sessions[i].trainingSession))}});
        printJsonLine(line);
    }
    const Value summary = Value::map({{QStringLiteral("sessions"), qint64(sessions.size())},
                                      {QStringLiteral("groups"), qint64(groups.size())},
                                      {QStringLiteral("ms"), ms}});
    printJsonLine(summary);
    return 0;
}

} // namespace zavoriz::tool
