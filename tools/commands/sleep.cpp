/*
 * Prints sleep from two sources as JSON lines: stored sleep read through the app's lookups, and a
 * HealthKit export run through the sleep processor without touching the database. Each command
 * checks its arguments first and then works inside a try block, so an exception from a lookup or
 * the reader becomes one JSON error. The stored-sleep commands share a database that is created on
 * first use, so a call with wrong arguments opens nothing.
 */
#include "commands/tool_commands.h"

#include "data/database.h"
#include "platform/health_kit_bridge.h"
#include "settings/settings_repository.h"
#include "sleep/apple_health/apple_health_sleep_processor.h"
#include "sleep/data/get_sleep_for_range_map.h"
#include "sleep/data/sleep_lookups.h"
#include "utils/iso_date_time.h"

#include <cstdio>
#include <optional>

namespace zavoriz::tool {

namespace {

// Returns nullopt for an impossible day or another format. Empty text gives nullopt as well, so
// callers use this to find options that were left out.
std::optional<QDate> sleepToolDate(const QString &text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// Date-times as local ISO-8601 texts with milliseconds, the rest as it is.
Value sleepToolRowValue(const Value &v)
{
    // The type is tested rather than the column name, so any column holding a date-time is
    // converted, whatever variables were asked for.
    if (v.isDateTime())
        return formatIsoDateTime(v.toDateTime().toLocalTime());
    return v;
}

// Created at the first call and kept until the program ends, so callers may hold the reference
// across lookups. The directory comes from a provider instead of being waited for here.
ZavorizDatabase &sleepToolDatabase()
{
    static ZavorizDatabase database{ZavorizDatabase::DirectoryProvider([] { return getZavorizAppDirectory(); })};
    return database;
}

} // namespace

// sleep-query (--date D | --start D --end D | --id ID | --search) [--integration NAME]
// [--long-sleep-only]: one JSON line per Sleep of the application directory's database; with
// --search one line per stored sleep as the sleep explorer lists it, newest first.
int sleepQuery(const QStringList &arguments)
{
    QString date, start, end, id;
    // Stays nullopt unless --integration is given, which lets the lookups tell "no choice" from a
    // named one.
    std::optional<QString> integration;
    bool longSleepOnly = false;
    bool search = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--search"))
            search = true;
        else if (a == QLatin1String("--date") && hasValue)
            date = arguments[++i];
        else if (a == QLatin1String("--start") && hasValue)
            start = arguments[++i];
        else if (a == QLatin1String("--end") && hasValue)
            end = arguments[++i];
        else if (a == QLatin1String("--id") && hasValue)
            id = arguments[++i];
        else if (a == QLatin1String("--integration") && hasValue)
            integration = arguments[++i];
        else if (a == QLatin1String("--long-sleep-only"))
            longSleepOnly = true;
        else
            return printJsonError(QStringLiteral("unexpected argument ") + a);
    }
    // Counts the ways of asking, with --start and --end together as one. --date with --id gives 2
    // and no form at all gives 0; both are refused.
    const int forms =
        int(!date.isEmpty()) + int(!start.isEmpty() || !end.isEmpty()) + int(!id.isEmpty()) + int(search);
    if (forms != 1)
        return printJsonError(QStringLiteral("give one of --date, --start with --end, --id or --search"));
    try {
        // Goes first because it prints another row type. It passes on neither the integration nor
        // the long-sleep option.
        if (search) {
            for (const SleepSessionSearchResult &r : getSleepSearchResults(sleepToolDatabase()).result())
                std::printf("%s\n", r.toJson().constData());
            return 0;
        }
        std::vector<Sleep> found;
        if (!id.isEmpty()) {
            // An unknown id is not an error: nothing is printed and the exit code is 0.
            if (const std::optional<Sleep> s = getSleepById(sleepToolDatabase(), id, integration).result())
                found.push_back(*s);
        } else if (!date.isEmpty()) {
            const std::optional<QDate> d = sleepToolDate(date);
            if (!d)
                return printJsonError(QStringLiteral("dates are written yyyy-MM-dd"));
            found = getSleepForDate(sleepToolDatabase(), *d, integration).result();
        } else {
            // A lone --start or --end passes the count above and is caught here, because the
            // missing one is empty and does not parse.
            const std::optional<QDate> from = sleepToolDate(start);
            const std::optional<QDate> to = sleepToolDate(end);
            if (!from || !to)
                return printJsonError(QStringLiteral("--start and --end are written yyyy-MM-dd"));
            // Both times are local, and the last day is included up to 23:59:59. This is the only
            // form that passes on longSleepOnly.
            found = getSleepForRange(sleepToolDatabase(), QDateTime(*from, QTime(0, 0)),
                                     QDateTime(*to, QTime(23, 59, 59)), integration, longSleepOnly)
                        .result();
        }
        for (const Sleep &s : found)
            std::printf("%s\n", s.toJson().constData());
        return 0;
    } catch (const std::exception &e) {
        return printJsonError(QString::fromUtf8(e.what()));
    }
}

// sleep-rows --start D --end D [--long-sleep-only] VARIABLE...: the metric rows of the range.
int sleepRows(const QStringList &arguments)
{
    QString start, end;
    bool longSleepOnly = false;
    QStringList variables;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--start") && hasValue)
            start = arguments[++i];
        else if (a == QLatin1String("--end") && hasValue)
            end = arguments[++i];
        else if (a == QLatin1String("--long-sleep-only"))
            longSleepOnly = true;
        else if (a.startsWith(QLatin1String("--")))
            return printJsonError(QStringLiteral("unexpected argument ") + a);
        else
            variables << a;
    }
    const std::optional<QDate> from = sleepToolDate(start);
    const std::optional<QDate> to = sleepToolDate(end);
    // Unlike sleep-query there is no other way to ask, so both dates are required. An empty
    // variable list is not refused here.
    if (!from || !to)
        return printJsonError(QStringLiteral("--start and --end are required, written yyyy-MM-dd"));
    try {
        // Uses the same day bounds as the range form of sleep-query, so both commands look at the
        // same span for the same dates.
        const ValueList rows = getSleepForRangeMap(sleepToolDatabase(), QDateTime(*from, QTime(0, 0)),
                                                   QDateTime(*to, QTime(23, 59, 59)), variables, longSleepOnly)
                                   .result();
        for (const Value &row : rows) {
            // Each row is rebuilt with the same keys, so only the printed copy has its date-times
            // turned into text.
            ValueMap out;
            for (const auto &[key, value] : row.asMap())
                out.insert(key, sleepToolRowValue(value));
            printJsonLine(Value(std::move(out)));
        }
        return 0;
    } catch (const std::exception &e) {
        return printJsonError(QString::fromUtf8(e.what()));
    }
}

// apple-sleep FILE: the sleep sessions of a HealthKit export file, one line per row keyed by column.
int appleSleep(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return printJsonError(QStringLiteral("apple-sleep takes one FILE"));
    try {
        // Only samples of these types are asked for; the processor sees nothing else from the
        // export.
        const QStringList types = {QStringLiteral("SLEEP_ASLEEP"), QStringLiteral("SLEEP_AWAKE"),
                                   QStringLiteral("SLEEP_DEEP"),   QStringLiteral("SLEEP_LIGHT"),
                                   QStringLiteral("SLEEP_REM"),    QStringLiteral("SLEEP_IN_BED")};
        // The bounds run from the start of 1970 to the end of 9999, so in practice the whole
        // export is read.
        const std::vector<HealthDataPoint> points = ExportFileHealthKitBridge::readExport(
            arguments.front(), types, QDateTime::fromMSecsSinceEpoch(0), QDateTime(QDate(9999, 12, 31), QTime(0, 0)));
        // The processor gets all the points at once and returns finished rows, so nothing is
        // printed if reading or processing throws.
        for (const AppleHealthSleepsCompanion &row : AppleHealthSleepProcessor::processSleepData(points))
            printJsonLine(Value(row.toColumns()));
        return 0;
    } catch (const std::exception &e) {
        return printJsonError(QString::fromUtf8(e.what()));
    }
}

} // namespace zavoriz::tool
