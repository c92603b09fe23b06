/*
 * Gathers the stored daily activity records of Oura, Polar and Garmin into one list. The readers
 * run strictly one after another, and each continuation appends to a shared list before it starts
 * the next read, so the order follows the integrations and not the timing.
 * getDailyActivitySummariesForRange walks a list of names through ActivityReadChain.
 * getDailyActivitySummaryForDate covers one local day and either calls a single reader or chains
 * all three itself.
 */
#include "activity/get_activity_summaries_for_range.h"

#include "activity/activity_samples.h"
#include "activity/garmin/garmin_activity_reads.h"
#include "activity/oura/oura_activity_reads.h"
#include "activity/polar/polar_activity_reads.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <memory>

namespace zavoriz {

namespace {

Logger activityReadsLog()
{
    return getLogger(QStringLiteral("activity"));
}

using ActivityList = std::vector<DailyActivity>;

QFuture<ActivityList> garminRecordsOf(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end)
{
    // Garmin's reader gives table rows rather than records, so they are converted here. The
    // samples flag has no part in this: the conversion fills none.
    return andThen(getGarminActivitiesForRange(database, start, end),
                   [](const std::vector<GarminDailyActivity> &rows) {
                       ActivityList records;
                       records.reserve(rows.size());
                       for (const GarminDailyActivity &row : rows)
                           records.push_back(garminActivityToDailyActivity(row));
                       return records;
                   });
}

// Reads the integrations one after another and appends each group to the result.
struct ActivityReadChain {
    ZavorizDatabase *database;
    QDateTime start;
    QDateTime end;
    bool getSamples;
    QStringList names;
    // Shared by pointer because every step works on its own copy of the chain. With a plain
    // vector, records appended in one copy would be lost to the next.
    std::shared_ptr<ActivityList> result = std::make_shared<ActivityList>();

    QFuture<ActivityList> next(qsizetype index) const
    {
        // The end of the names gives the collected list. An empty list of names gets here at once
        // and yields no records.
        if (index >= names.size())
            return QtFuture::makeReadyFuture(*result);
        const QString &name = names.at(index);
        QFuture<ActivityList> read;
        const char *label = nullptr;
        if (name == QLatin1String("oura")) {
            read = getOuraActivitiesForRange(*database, start, end, getSamples);
            label = "Oura";
        } else if (name == QLatin1String("polar")) {
            read = getPolarDailyActivityForRange(*database, start, end, getSamples, names);
            label = "Polar";
        } else if (name == QLatin1String("garmin")) {
            read = garminRecordsOf(*database, start, end);
            label = "Garmin";
        } else {
            // An unknown name starts no read; the chain goes straight on to the following name.
            return next(index + 1);
        }
        // The continuation needs its own copy, since the first chain is a temporary that is gone
        // once the calling statement ends.
        const ActivityReadChain chain = *this;
        // Each next read is started from a worker, not the UI thread: the metric query, the tool and
        // the tests wait for the chain on threads that may be the UI thread.
        return unwrapped(andThenAsync(read, [chain, index, label](const ActivityList &records) {
            activityReadsLog().debug(
                QStringLiteral("%1 activities from db: %2").arg(QLatin1String(label)).arg(records.size()));
            chain.result->insert(chain.result->end(), records.begin(), records.end());
            return chain.next(index + 1);
        }));
    }
};

}  // namespace

QFuture<std::vector<DailyActivity>> getDailyActivitySummariesForRange(ZavorizDatabase &database,
                                                                      const QDateTime &start, const QDateTime &end,
                                                                      bool getSamples,
                                                                      const std::optional<QStringList> &integrations)
{
    QStringList names;
    if (integrations) {
        // A repeated name would add the same days twice. The first occurrence sets the place:
        // polar, oura, polar is read as polar, oura.
        for (const QString &name : *integrations)
            if (!names.contains(name))
                names << name;
    } else {
        // The default applies only when no list is given; a given but empty list stays empty.
        names = {QStringLiteral("oura"), QStringLiteral("polar"), QStringLiteral("garmin")};
    }
    return ActivityReadChain{&database, start, end, getSamples, names}.next(0);
}

QFuture<std::vector<DailyActivity>> getDailyActivitySummaryForDate(ZavorizDatabase &database, const QDateTime &date,
                                                                   const std::optional<QString> &integration)
{
    const QDateTime from = activityLocalMidnight(date);
    // Stored days at local midnight fall inside this range, while the next day's midnight, one
    // second later, does not.
    const QDateTime to = QDateTime(from.date(), QTime(23, 59, 59), Qt::LocalTime);
    // No integration becomes an empty name, which matches none of the three tests and so leads to
    // the combined read below.
    const QString name = integration.value_or(QString());
    if (name == QLatin1String("oura"))
        return getOuraActivitiesForRange(database, from, to, true);
    if (name == QLatin1String("polar"))
        return getPolarDailyActivityForRange(database, from, to, true);
    if (name == QLatin1String("garmin"))
        return garminRecordsOf(database, from, to);
    // The continuations run after this function may have returned, so they share the list by
    // pointer. The database is held by plain pointer and must outlive the returned future.
    auto all = std::make_shared<ActivityList>();
    ZavorizDatabase *db = &database;
    QFuture<ActivityList> polarRead = unwrapped(andThenAsync(
        getOuraActivitiesForRange(database, from, to, true), [db, from, to, all](const ActivityList &oura) {
            *all = oura;
            return getPolarDailyActivityForRange(*db, from, to, true);
        }));
    QFuture<ActivityList> garminRead =
        unwrapped(andThenAsync(polarRead, [db, from, to, all](const ActivityList &rows) {
            all->insert(all->end(), rows.begin(), rows.end());
            return garminRecordsOf(*db, from, to);
        }));
    return andThen(garminRead, [all](const ActivityList &garmin) {
        all->insert(all->end(), garmin.begin(), garmin.end());
        return *all;
    });
}

}  // namespace zavoriz
