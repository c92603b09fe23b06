/*
 * Finds stored nights of sleep across the Oura, Polar and Garmin tables and merges them into one
 * list, one record or one set of averages. The range and id lookups return futures built by
 * chaining each provider's own asynchronous lookup. The workbench and search reads instead run
 * their statements one after another on a single connection inside database.read. Provider order
 * matters in the merged lists: Oura comes first, then Polar, then Garmin, and callers may rely on
 * the first entry for a day. Polar nights have no id column in these queries, so their id is the
 * date followed by "-polar", built in the search and taken apart again for the workbench.
 */
#include "sleep/data/sleep_lookups.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/garmin_sleep.h"
#include "data/tables/oura_sleep.h"
#include "data/tables/polar_sleep.h"
#include "sleep/garmin/garmin_sleep_entity.h"
#include "sleep/oura/oura_sleep_entity.h"
#include "sleep/oura/oura_sleep_entity_to_sleep_model.h"
#include "sleep/polar/polar_sleep_entity.h"
#include "sleep/polar/polar_sleep_entity_to_sleep_model.h"
#include "utils/data_utils.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QElapsedTimer>

#include <algorithm>

namespace zavoriz {

namespace {

Logger sleepLookupLog()
{
    return getLogger(QStringLiteral("sleep_lookups"));
}

// Builds the inside of an SQL IN list with one mark per bound value: 3 gives "?, ?, ?". The count
// must equal the number of values bound with the statement. Zero gives an empty text, and the
// callers here avoid that case by checking for an empty list first.
QString sleepSqlPlaceholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// Converts table rows with the given function and appends the results to what is already in the
// list, so several providers can share one output.
template <typename Row, typename Convert>
void appendConverted(std::vector<SleepWorkbenchData> &out, const std::vector<Row> &rows, Convert convert,
                     const char *provider)
{
    for (const Row &row : rows) {
        // The try sits inside the loop so that a row whose conversion throws costs only that
        // night; the rows before and after it are still delivered.
        try {
            out.push_back(SleepWorkbenchData::fromSleep(convert(row)));
        } catch (const std::exception &e) {
            sleepLookupLog().error(QStringLiteral("A %1 sleep could not be read; left out").arg(QLatin1String(provider)),
                                   QString::fromUtf8(e.what()));
        }
    }
}

// Columns of the search reads, by position; an empty cell reads as absent.
std::optional<qint64> searchInt(const Statement &st, int i)
{
    // Null is tested before the value is read, so that a missing measurement stays absent and is
    // not taken for 0.
    if (st.isNull(i))
        return std::nullopt;
    const Value v = st.columnValue(i);
    // A cell holding text, even text made of digits, counts as absent as well.
    if (!v.isNumber())
        return std::nullopt;
    // Truncation drops the fraction and does not round: 57.8 becomes 57.
    return qint64(v.toDouble());   // a real (Oura's average heart rate) is truncated
}

std::optional<QDateTime> searchTime(const Statement &st, int i)
{
    // The column holds whole seconds since the epoch; the result is expressed in local time,
    // matching the local midnights made by searchDay.
    const std::optional<qint64> secs = searchInt(st, i);
    if (!secs)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*secs);
}

QString searchText(const Statement &st, int i)
{
    return st.isNull(i) ? QString() : st.columnValue(i).toString();
}

// A stored day ("yyyy-MM-dd") at local midnight; invalid when the text is no date.
QDateTime searchDay(const QString &text)
{
    // Only the first ten characters are parsed, so "2024-03-05T07:10:00" gives the same day as
    // "2024-03-05".
    const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// Gatekeeper for the search list: the final sort compares dates, so a row whose day could not be
// parsed is logged and dropped here before it can reach the comparison.
void appendSearchRow(std::vector<SleepSessionSearchResult> &out, SleepSessionSearchResult r, const char *provider)
{
    if (!r.date.isValid()) {
        sleepLookupLog().warning(QStringLiteral("A %1 sleep without a readable date is not listed: %2")
                                     .arg(QLatin1String(provider), r.id));
        return;
    }
    out.push_back(std::move(r));
}

} // namespace

namespace {

// Only the date parts of start and end are used, and both days are included: a range from 4 March
// 18:00 to 5 March 06:00 returns all nights filed under either day. The comparison is between
// texts, which works because yyyy-MM-dd sorts in calendar order; the substr cuts off anything
// stored after the date.
QFuture<std::vector<Sleep>> getGarminSleepForRange(ZavorizDatabase &database, const QDateTime &start,
                                                   const QDateTime &end)
{
    // A night is filed under its calendar date, the morning it ends, as a Polar night is.
    return andThenAsync(selectRows(database, garminSleepsTable(),
                                   QStringLiteral("WHERE substr(calendar_date, 1, 10) BETWEEN ? AND ? "
                                                  "ORDER BY start_time DESC"),
                                   {start.date().toString(Qt::ISODate), end.date().toString(Qt::ISODate)}),
                        [](const std::vector<GarminSleep> &rows) {
                            std::vector<Sleep> sleeps;
                            sleeps.reserve(rows.size());
                            for (const GarminSleep &row : rows)
                                sleeps.push_back(sleepFromGarmin(row));
                            return sleeps;
                        });
}

} // namespace

// With a provider named, only that provider is read, and the name must match in lower case
// exactly; any other name gives an empty list, not an error. Without one, all three are read and
// joined. The longSleepOnly flag reaches the Oura lookup alone.
QFuture<std::vector<Sleep>> getSleepForRange(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                             const std::optional<QString> &integration, bool longSleepOnly)
{
    if (integration) {
        if (*integration == QLatin1String("oura"))
            return getOuraSleepForRange(database, start, end, longSleepOnly);
        if (*integration == QLatin1String("polar"))
            return getPolarSleepForRange(database, start, end);
        if (*integration == QLatin1String("garmin"))
            return getGarminSleepForRange(database, start, end);
        return QtFuture::makeReadyFuture(std::vector<Sleep>());
    }
    // All reads are started before any is awaited. Garmin's nights come last, so that where a
    // day has an Oura or a Polar night as well, the callers that take the first keep that one.
    QFuture<std::vector<Sleep>> oura = getOuraSleepForRange(database, start, end, longSleepOnly);
    QFuture<std::vector<Sleep>> polar = getPolarSleepForRange(database, start, end);
    QFuture<std::vector<Sleep>> garmin = getGarminSleepForRange(database, start, end);
    // Shared ownership keeps the timer alive after this function has returned, until the last step
    // of the chain reads it.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    const auto append = [](std::vector<Sleep> &sleeps, std::vector<Sleep> more) {
        sleeps.insert(sleeps.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
    };
    // Chained, not awaited: the rows are converted on workers of the global pool, and each step
    // runs there; waiting in one for a conversion queued on the same pool would wait forever on
    // a pool of one worker.
    return unwrapped(andThen(oura, [polar, garmin, timer, append](std::vector<Sleep> sleeps) mutable {
        // Each step returns another future, so unwrapped flattens the nesting into one future of
        // the list. The list gathered so far is moved from step to step, which is why the lambdas
        // are mutable.
        return unwrapped(andThen(polar, [sleeps = std::move(sleeps), garmin, timer,
                                         append](std::vector<Sleep> more) mutable {
            append(sleeps, std::move(more));
            // The innermost step returns the finished list itself, so this andThen needs no
            // unwrapping of its own; the enclosing one flattens it.
            return andThen(garmin, [sleeps = std::move(sleeps), timer,
                                    append](std::vector<Sleep> more) mutable {
                append(sleeps, std::move(more));
                sleepLookupLog().debug(
                    QStringLiteral("Time taken to get sleep data for date: %1 ms").arg(timer->elapsed()));
                return sleeps;
            });
        }));
    }));
}

// Asks for the range from local midnight to 23:59:59 of the same day. Both ends share one date, so
// the Garmin part matches exactly the nights filed under that day.
QFuture<std::vector<Sleep>> getSleepForDate(ZavorizDatabase &database, const QDate &day,
                                            const std::optional<QString> &integration)
{
    return getSleepForRange(database, QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59)), integration);
}

// With a provider named, in any letter case, only its table is searched, and an unknown name finds
// nothing. Without one, the tables are tried in turn, Polar, Oura, then Garmin, and the first hit
// wins.
QFuture<std::optional<Sleep>> getSleepById(ZavorizDatabase &database, const QString &id,
                                           const std::optional<QString> &integration)
{
    if (integration) {
        const QString name = integration->toLower();
        if (name == QLatin1String("polar"))
            return getPolarSleepById(database, id);
        if (name == QLatin1String("oura"))
            return getOuraSleepById(database, id);
        if (name == QLatin1String("garmin")) {
            return andThen(getGarminSleepById(database, id),
                           [](const std::optional<GarminSleep> &row) -> std::optional<Sleep> {
                               return row ? std::optional<Sleep>(sleepFromGarmin(*row)) : std::nullopt;
                           });
        }
        return QtFuture::makeReadyFuture(std::optional<Sleep>());
    }
    // The later lookups start after this function has returned, so the lambdas hold a pointer to
    // the database, which must outlive the returned future.
    ZavorizDatabase *db = &database;
    return unwrapped(andThen(
        unwrapped(andThen(getPolarSleepById(database, id),
                          [db, id](const std::optional<Sleep> &polar) {
                              // A hit is wrapped in a ready future because both branches must
                              // return the same type; the Oura lookup is started only after Polar
                              // has found nothing.
                              if (polar)
                                  return QtFuture::makeReadyFuture(polar);
                              return getOuraSleepById(*db, id);
                          })),
        [db, id](const std::optional<Sleep> &found) {
            // Here a hit may come from either Polar or Oura, and it spares the Garmin read.
            if (found)
                return QtFuture::makeReadyFuture(found);
            return andThen(getGarminSleepById(*db, id),
                           [](const std::optional<GarminSleep> &row) -> std::optional<Sleep> {
                               return row ? std::optional<Sleep>(sleepFromGarmin(*row)) : std::nullopt;
                           });
        }));
}

// Takes ids of mixed providers and returns the nights found, grouped by provider and not in the
// order of the ids. An id that matches no row simply has no entry, and a repeated id does not
// repeat its night, since IN selects a row once.
QFuture<std::vector<SleepWorkbenchData>> getSleepForWorkbench(ZavorizDatabase &database, const QStringList &ids)
{
    if (ids.isEmpty())
        return QtFuture::makeReadyFuture(std::vector<SleepWorkbenchData>());
    QStringList polarDates;
    for (const QString &id : ids) {
        // The suffix is six characters long, so "2024-03-05-polar" leaves the date "2024-03-05",
        // the key used in the Polar table.
        if (id.endsWith(QLatin1String("-polar")))
            polarDates << id.chopped(6);
    }
    return database.read<std::vector<SleepWorkbenchData>>([ids, polarDates](Connection &c) {
        ValueList idValues;
        for (const QString &id : ids)
            idValues.push_back(id);
        ValueList dateValues;
        for (const QString &d : polarDates)
            dateValues.push_back(d);
        std::vector<SleepWorkbenchData> out;
        // The full id list is bound here and again for Garmin, Polar ids included; those add
        // nothing unless a row has that very id.
        appendConverted(out,
                        selectRows(c, ouraSleepsTable(),
                                   QStringLiteral("WHERE id IN (%1)").arg(sleepSqlPlaceholders(idValues.size())), idValues),
                        [](const OuraSleep &row) { return sleepFromOura(row); }, "Oura");
        // Ids without the Polar suffix leave this list empty even though ids is not, and the IN
        // list would then have no marks.
        if (!dateValues.empty()) {
            appendConverted(out,
                            selectRows(c, polarSleepsTable(),
                                       QStringLiteral("WHERE date IN (%1)").arg(sleepSqlPlaceholders(dateValues.size())),
                                       dateValues),
                            [](const PolarSleep &row) { return sleepFromPolar(row); }, "Polar");
        }
        appendConverted(out,
                        selectRows(c, garminSleepsTable(),
                                   QStringLiteral("WHERE summary_id IN (%1)").arg(sleepSqlPlaceholders(idValues.size())),
                                   idValues),
                        [](const GarminSleep &row) { return sleepFromGarmin(row); }, "Garmin");
        return out;
    });
}

// Averages each requested key over the nights of the last 28 days: 2419200 seconds is 28 × 86400.
// The result has an entry for every key, also when no night was found; its value is then whatever
// getAverageForVariable gives for no rows.
QFuture<ValueMap> getAverageForSleepFields(ZavorizDatabase &database, const QStringList &keys, const QDateTime &now)
{
    return andThen(getSleepForRange(database, now.addSecs(-2419200), now),
                   [keys](const std::vector<Sleep> &sleeps) {
                       // The nights are turned into maps once, and the same rows serve all the
                       // keys.
                       ValueList rows;
                       rows.reserve(sleeps.size());
                       for (const Sleep &s : sleeps)
                           rows.push_back(Value(s.toMap()));
                       ValueMap averages;
                       for (const QString &key : keys)
                           averages.insert(key, getAverageForVariable(key, rows));
                       return averages;
                   });
}

// Lists every stored night of the three tables, without a date limit, reading only the columns a
// search row shows and not whole sleep records.
QFuture<std::vector<SleepSessionSearchResult>> getSleepSearchResults(ZavorizDatabase &database)
{
    return database.read<std::vector<SleepSessionSearchResult>>([](Connection &c) {
        std::vector<SleepSessionSearchResult> out;
        {
            // Each statement has its own block, so it is destroyed before the next one is
            // prepared. The numbers passed to the search readers are positions in the SELECT list:
            // adding or moving a column means renumbering the reads below it.
            Statement st = c.prepare(QStringLiteral(
                "SELECT id, type, day, bedtime_start, bedtime_end, total_sleep_duration, sleep_score, "
                "readiness_score, average_heart_rate, average_hrv, rem_sleep_duration, deep_sleep_duration, "
                "light_sleep_duration FROM oura_sleeps ORDER BY day DESC"));
            while (st.step()) {
                SleepSessionSearchResult r;
                r.id = searchText(st, 0);
                r.type = searchText(st, 1);
                r.date = searchDay(searchText(st, 2));
                r.startTime = searchTime(st, 3);
                r.endTime = searchTime(st, 4);
                // A missing duration becomes 0, whereas the scores, averages and stage lengths
                // stay absent when null.
                r.duration = searchInt(st, 5).value_or(0);
                r.sleepScore = searchInt(st, 6);
                r.readinessScore = searchInt(st, 7);
                r.hrAvg = searchInt(st, 8);
                r.hrvAvg = searchInt(st, 9);
                r.remSleepDuration = searchInt(st, 10);
                r.deepSleepDuration = searchInt(st, 11);
                r.lightSleepDuration = searchInt(st, 12);
                r.integration = QStringLiteral("oura");
                appendSearchRow(out, std::move(r), "Oura");
            }
        }
        {
            Statement st = c.prepare(QStringLiteral(
                "SELECT date, start_time, end_time, deep_sleep, light_sleep, rem_sleep, sleep_score, "
                "heart_rate_avg, hrv_avg FROM polar_sleeps ORDER BY start_time DESC"));
            while (st.step()) {
                SleepSessionSearchResult r;
                const QString date = searchText(st, 0);
                // Must keep the form that getSleepForWorkbench takes apart, or a night picked from
                // this list could not be loaded there.
                r.id = date + QStringLiteral("-polar");
                r.type = QStringLiteral("sleep");
                r.date = searchDay(date);
                r.startTime = searchTime(st, 1);
                r.endTime = searchTime(st, 2);
                r.deepSleepDuration = searchInt(st, 3);
                r.lightSleepDuration = searchInt(st, 4);
                r.remSleepDuration = searchInt(st, 5);
                // The length is the sum of the three stages, with a missing stage counted as 0:
                // deep 5400, light 14400 and REM 6300 give 26100, and the same night without a
                // light value gives 11700.
                r.duration = r.deepSleepDuration.value_or(0) + r.lightSleepDuration.value_or(0)
                    + r.remSleepDuration.value_or(0);
                r.sleepScore = searchInt(st, 6);
                r.hrAvg = searchInt(st, 7);
                r.hrvAvg = searchInt(st, 8);
                r.integration = QStringLiteral("polar");
                appendSearchRow(out, std::move(r), "Polar");
            }
        }
        {
            Statement st = c.prepare(QStringLiteral(
                "SELECT summary_id, calendar_date, start_time, end_time, duration_in_seconds, sleep_score, "
                "rem_sleep_in_seconds, deep_sleep_duration_in_seconds, light_sleep_duration_in_seconds "
                "FROM garmin_sleeps ORDER BY start_time DESC"));
            while (st.step()) {
                SleepSessionSearchResult r;
                r.id = searchText(st, 0);
                r.type = QStringLiteral("sleep");
                r.date = searchDay(searchText(st, 1));
                r.startTime = searchTime(st, 2);
                r.endTime = searchTime(st, 3);
                // Garmin's length is the stored one, not a sum of stages as for Polar. Its query
                // selects no heart rate, HRV or readiness, so those fields keep their initial
                // state.
                r.duration = searchInt(st, 4).value_or(0);
                r.sleepScore = searchInt(st, 5);
                r.remSleepDuration = searchInt(st, 6);
                r.deepSleepDuration = searchInt(st, 7);
                r.lightSleepDuration = searchInt(st, 8);
                r.integration = QStringLiteral("garmin");
                appendSearchRow(out, std::move(r), "Garmin");
            }
        }
        // Newest day first; nights of one day keep the provider order (Oura, Polar, Garmin).
        std::stable_sort(out.begin(), out.end(), [](const SleepSessionSearchResult &a, const SleepSessionSearchResult &b) {
            // Each date is the midnight of its day, so two nights of one day compare equal
            // whatever their start times. The stable sort then leaves them as they were appended,
            // which makes the order of the three blocks above part of the result.
            return a.date > b.date;
        });
        return out;
    });
}

} // namespace zavoriz
