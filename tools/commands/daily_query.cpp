/*
 * Reads one kind of daily data for a range of local days and prints each item as a JSON line. The
 * options are checked first, then the database is set up from the application directory or from
 * the directory of the given file, and the kind picks the query. Each result passes through one
 * printing helper that turns nested date-times into numbers. Bad usage exits with 2, and an
 * exception from a query with 1 and its message on stderr.
 */
#include "commands/tool_commands.h"

#include "activity/get_activity_summaries_for_range.h"
#include "activity/get_activity_summaries_for_range_map.h"
#include "data/database.h"
#include "sensing/bio_sensing_queries.h"
#include "settings/settings_repository.h"
#include "stress/stress_queries.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace zavoriz::tool {

namespace {

// Date-times become epoch milliseconds, everywhere in the value.
Value dailyQueryJsonForm(const Value &value)
{
    // Lists and maps are rebuilt item by item through the same function, so depth does not matter:
    // a map holding a list with the instant one second after the epoch comes out with 1000 in that
    // list. Map keys are left as they are.
    if (value.isDateTime())
        return Value(value.toDateTime().toMSecsSinceEpoch());
    if (value.isList()) {
        ValueList list;
        for (const Value &item : value.asList())
            list.push_back(dailyQueryJsonForm(item));
        return Value(std::move(list));
    }
    if (value.isMap()) {
        ValueMap map;
        for (const auto &[key, item] : value.asMap())
            map.insert(key, dailyQueryJsonForm(item));
        return Value(std::move(map));
    }
    return value;
}

void printDailyQueryLine(const Value &value)
{
    printJsonLine(dailyQueryJsonForm(value));
}

// Empty text gives nullopt, which keeps "option not given" apart from a list. Empty parts are
// dropped, so "a,,b" gives two names, while "," gives a list that is present but has no names.
std::optional<QStringList> dailyQueryList(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

}  // namespace

// Prints the daily data of a date range from the database, one JSON line per item: the activity
// records (records), the activity query rows (activity), or the stress or sensing records in
// their domain-prefixed form. Dates are local days, both included.
int dailyQuery(const QStringList &arguments)
{
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "daily-query: name records, activity, stress or sensing\n");
        return 2;
    }
    const QString kind = arguments.first();
    QString from, to, db, integrations, variables;
    bool samples = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // A value option in last place fails its test and falls through to the unexpected argument
        // message. Only --samples stands without a value.
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--from") && hasValue)
            from = arguments[++i];
        else if (a == QLatin1String("--to") && hasValue)
            to = arguments[++i];
        else if (a == QLatin1String("--db") && hasValue)
            db = arguments[++i];
        else if (a == QLatin1String("--integrations") && hasValue)
            integrations = arguments[++i];
        else if (a == QLatin1String("--variables") && hasValue)
            variables = arguments[++i];
        else if (a == QLatin1String("--samples"))
            samples = true;
        else {
            std::fprintf(stderr, "daily-query: unexpected argument %s\n", qPrintable(a));
            return 2;
        }
    }
    const QDate fromDate = QDate::fromString(from, QStringLiteral("yyyy-MM-dd"));
    const QDate toDate = QDate::fromString(to, QStringLiteral("yyyy-MM-dd"));
    // An option left out leaves an empty string, which is no valid date, so this test also makes
    // both options required. A day that does not exist, such as 2024-02-30, is refused here as
    // well.
    if (!fromDate.isValid() || !toDate.isValid()) {
        std::fprintf(stderr, "daily-query: --from and --to are written yyyy-MM-dd\n");
        return 2;
    }
    // Only the directory of this path is passed on below, so a different file name would be
    // ignored without notice and another file opened in its place.
    if (!db.isEmpty() && QFileInfo(db).fileName() != getDatabaseFileName()) {
        std::fprintf(stderr, "daily-query: --db names a file called %s\n", qPrintable(getDatabaseFileName()));
        return 2;
    }
    // startOfDay gives the first moment that exists on that day, which matters in time zones where
    // a clock change skips midnight.
    const QDateTime start = fromDate.startOfDay();
    // The last day is included up to its last second: the same date for both options covers
    // 00:00:00 to 23:59:59 of that day.
    const QDateTime end = QDateTime(toDate, QTime(23, 59, 59), Qt::LocalTime);
    // Without --db the database gets a provider function for the application directory; with it,
    // the absolute directory of the named file, so a relative path is resolved against the working
    // directory.
    std::unique_ptr<ZavorizDatabase> database =
        db.isEmpty() ? std::make_unique<ZavorizDatabase>(
                           ZavorizDatabase::DirectoryProvider([] { return getZavorizAppDirectory(); }))
                     : std::make_unique<ZavorizDatabase>(QFileInfo(db).absolutePath());
    try {
        // The kind is compared only now, after the options and dates have passed, so a wrong kind
        // together with a bad date is reported as a bad date.
        if (kind == QLatin1String("records")) {
            for (const DailyActivity &record : awaitResult(getDailyActivitySummariesForRange(
                     *database, start, end, samples, dailyQueryList(integrations))))
                printDailyQueryLine(record.toMap());
        } else if (kind == QLatin1String("activity")) {
            for (const Value &row : awaitResult(getActivitySummariesForRangeMap(
                     *database, start, end, samples, dailyQueryList(integrations), dailyQueryList(variables))))
                printDailyQueryLine(row);
        } else if (kind == QLatin1String("stress")) {
            for (const StressModel &record : awaitResult(getStressForRange(*database, start, end)))
                printDailyQueryLine(record.toMapDomainPrefixed());
        } else if (kind == QLatin1String("sensing")) {
            for (const SensingModel &record : awaitResult(getSensingForRange(*database, start, end)))
                printDailyQueryLine(record.toMapDomainPrefixed());
        } else {
            std::fprintf(stderr, "daily-query: name records, activity, stress or sensing\n");
            return 2;
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}

}  // namespace zavoriz::tool
